// The workspace 基本资料管理 on a real database: its catalogue and shipped layouts, the
// status line above 256 rows, a search cleared by choosing the entry again, a material
// deleted with its batches in one write, and the export.
#include "GridColumns.h"
#include "MasterDataSupport.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "TGridLayout.h"
#include "TListPanel.h"
#include "TXlsxReader.h"
#include "TfrmBaseFindDialog.h"
#include "TfrmMainBaseInfo.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTableView>

// Qt Test fixture whose slots share one test database, one scripted message recorder and one
// agent, all set up once in initTestCase; init empties the recorded messages before every slot, so
// each slot's checks on FMsg->Texts see only the message boxes it caused.
class TestWorkspace : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  // Runs before each test slot, so messages from an earlier slot never reach a later QCOMPARE on
  // FMsg->Texts.
  void init() { FMsg->Clear(); }
  void catalogueAndLayouts();
  void countsAndSearch();
  void materialDeletedWithBatches();
  void exportWritesRows();

private:
  // Owned here and released in cleanupTestCase; its Folder() also receives the copied GridFormat
  // layouts and the export file.
  std::unique_ptr<TTestDatabase> FDB;
  // Stands in for the message boxes: it records their texts and hands out queued answers and file
  // names.
  std::unique_ptr<TScriptedMessages> FMsg;
  // Returned by PrepareTestSchema and only borrowed; this class never deletes it.
  TDBAgent* FAgent = nullptr;
};

void TestWorkspace::initTestCase() {
  FMsg = std::make_unique<TScriptedMessages>();
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  InitApp();
  FAgent = PrepareTestSchema(*FDB);
  QVERIFY(FAgent);
  // Puts the shipped GridFormat layouts beside the database; catalogueAndLayouts expects each
  // entry's layout at GridFormat/TfrmMainBaseInfo/<entry>.xml below that folder.
  CopyTestResources(FDB->Folder(), {QStringLiteral("GridFormat")});
  // Operator id 1, the same id the material rows in materialDeletedWithBatches give as CreatorId.
  App->FOprID = 1;
  TDBAgent& a = *FAgent;
  // The 300 inserts and the rows after them are committed together in one transaction.
  TTransaction tr(a);
  // 300 vendors, more than 256 rows; the names are padded to three digits, so i = 7 gives 供应商007,
  // the row the search finds, and i = 300 gives 供应商300, the last exported row.
  for (int i = 1; i <= 300; ++i)
    a.ExecSQL(QStringLiteral("insert into Vendor(VendorName) values(%1)").arg(QuotedStr(QStringLiteral("供应商%1").arg(i, 3, 10, QLatin1Char('0')))));
  // The only unit row; the Material inserts below refer to UnitId 1.
  a.ExecSQL(QStringLiteral("insert into MPUnit(UnitName) values('个')"));
  // IsDimission = 1 is the value catalogueAndLayouts expects to see as a checked box in row 0 of
  // 员工.
  a.ExecSQL(QStringLiteral("insert into Employee(EmployeeName, IsDimission) values('张三', 1)"));
  // The date goes through the dialect's literal so the same statement works on whichever backend
  // the test database uses.
  a.ExecSQL(QStringLiteral("insert into Project(ProjectName, BeginDate) values('一期', %1)").arg(DM->Dialect().DateLiteral(QDate(2026, 1, 5))));
  tr.Commit();
}

void TestWorkspace::cleanupTestCase() {
  FDB.reset();
  FMsg.reset();
}

void TestWorkspace::catalogueAndLayouts() {
  // Two passes: without the project option the catalogue ends at 员工; with it, 工程 is appended and
  // the layouts of every entry are checked.
  for (bool project : {false, true}) {
    App->FEnableProject = project;
    TfrmMainBaseInfo w;
    w.show();
    QStringList entries;
    for (int i = 0; i < w.olCatalog->count(); ++i) entries << w.olCatalog->item(i)->text();
    QStringList expected{"物料类型", "计量单位", "型号", "品牌", "物料", "仓库", "供应商", "客户", "部门", "员工"};
    if (project) expected << QStringLiteral("工程");
    QCOMPARE(entries, expected);
    // shown first: 物料类型
    QCOMPARE(w.FCurInfoStr, QStringLiteral("biMaterialType"));
    // Layout checks run only in the second pass, which lists every entry, 工程 included.
    if (!project) continue;
    // every entry lists with its shipped layout, each layout field found in the list
    for (const QString& e : entries) {
      w.ChooseEntry(e);
      // The entry name is the failure message, so a missing layout shows which entry lacks it.
      QVERIFY2(QFileInfo::exists(w.FList->LayoutPath()), qPrintable(e));
      QVERIFY(w.FList->LayoutPath().endsWith(QStringLiteral("GridFormat/TfrmMainBaseInfo/") + w.FCurInfoStr + QStringLiteral(".xml")));
      TGridColumnsModel* cols = w.FList->Columns();
      QVERIFY2(cols->HasLayout(), qPrintable(e));
      // A negative SourceColumn marks a layout field that the listed data does not contain.
      for (int c = 0; c < cols->columnCount(); ++c) QVERIFY2(cols->SourceColumn(c) >= 0, qPrintable(e + ": " + cols->FieldName(c)));
    }
    w.ChooseEntry(QStringLiteral("员工"));
    // Row 0 is the single employee inserted in initTestCase.
    const QModelIndex cell = w.FList->Columns()->index(0, w.FList->Columns()->FindColumn(QStringLiteral("IsDimission")));
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  }
  // Both passes together must not raise a single message box.
  QCOMPARE(FMsg->Texts(), QStringList());
  // Restores the default so later slots see the catalogue without 工程.
  App->FEnableProject = false;
}

void TestWorkspace::countsAndSearch() {
  TfrmMainBaseInfo w;
  w.show();
  w.ChooseEntry(QStringLiteral("供应商"));
  QCOMPARE(w.RowCount(), 300);
  // The status text is the entry caption, two spaces, then the row count and 条记录.
  QCOMPARE(w.sbPanel0->text(), QStringLiteral("供应商:  300条记录"));
  // The answer below handles the modal find dialog that tbFind opens; anything it cannot handle
  // ends up in modal.unexpected.
  TModalScript modal;
  modal.answers << [](QWidget* f) {
    auto* dlg = qobject_cast<TfrmBaseFindDialog*>(f);
    QVERIFY(dlg);
    TfrmBaseFindTerm* t = dlg->findChild<TfrmBaseFindTerm*>(QStringLiteral("findTerm1"));
    QVERIFY(t);
    // findText gives -1 when the caption is missing, which the next check catches.
    t->cbxField->setCurrentIndex(t->cbxField->findText(QStringLiteral("供应商名称")));
    QVERIFY(t->cbxField->currentIndex() >= 0);
    t->cbxOperator->setCurrentText(QStringLiteral("等于"));
    t->edtValue->setText(QStringLiteral("供应商007"));
    dlg->tbFind->trigger();
  };
  // Opens the find dialog modally; the scripted answer fills the first term and presses its find
  // button.
  w.tbFind->trigger();
  QVERIFY(modal.unexpected.isEmpty());
  // Only 供应商007 equals the value out of the 300 vendors.
  QCOMPARE(w.RowCount(), 1);
  QCOMPARE(w.sbPanel0->text(), QStringLiteral("供应商:  1条记录"));
  // choosing the entry again clears the condition
  w.ChooseEntry(QStringLiteral("供应商"));
  QCOMPARE(w.RowCount(), 300);
  QCOMPARE(FMsg->Texts(), QStringList());
}

void TestWorkspace::materialDeletedWithBatches() {
  TDBAgent& a = *FAgent;
  // Inserts one material and two batches that point at it, and returns the material's id.
  auto material = [&a](const char* name) {
    a.ExecSQL(QStringLiteral("insert into Material(MaterialName, UnitId, CreatorId, CreateDate) values(%1, 1, 1, '2026-01-01 00:00:00')")
                  .arg(QuotedStr(QString::fromUtf8(name))));
    // Read straight after the material insert, before the batch inserts run.
    const int id = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into MBatch(MaterialId) values(%1)").arg(id));
    a.ExecSQL(QStringLiteral("insert into MBatch(MaterialId) values(%1)").arg(id));
    return id;
  };
  const int free = material("空闲料");
  const int stocked = material("有库存料");
  // A stock row of 3 in store 1 puts the second material in use, so its deletion must be refused.
  a.ExecSQL(QStringLiteral("insert into MStock(StoreId, MaterialId, Amount) values(1, %1, 3)").arg(stocked));
  TfrmMainBaseInfo w;
  w.show();
  w.ChooseEntry(QStringLiteral("物料"));
  // Makes the row with the given MaterialId current by scanning every listed row, then checks the
  // selection actually landed on it.
  auto select = [&w](int id) {
    for (int r = 0; r < w.RowCount(); ++r)
      if (w.FList->Value(r, QStringLiteral("MaterialId")).toInt() == id) w.FList->SetCurrentRow(r);
    QCOMPARE(w.FList->CurrentValue(QStringLiteral("MaterialId")).toInt(), id);
  };
  // No keeps everything
  select(free);
  // The confirmation is answered No.
  FMsg->answers.enqueue(TMsgAnswer::No);
  w.tbDel->trigger();
  // Both batches are still there after the refused confirmation.
  QCOMPARE(a.RecordCount(QStringLiteral("select * from MBatch where MaterialId=%1").arg(free)), 2);
  // in stock: refused, nothing deleted
  select(stocked);
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  w.tbDel->trigger();
  // The refusal names the material in the error text.
  QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList{QStringLiteral("物料“有库存料”已被库存使用，不能删除！")});
  QCOMPARE(a.RecordCount(QStringLiteral("select * from MBatch where MaterialId=%1").arg(stocked)), 2);
  // Both materials are still listed.
  QCOMPARE(w.RowCount(), 2);
  // the free one goes with its batches
  FMsg->Clear();
  select(free);
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  w.tbDel->trigger();
  QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList());
  // The batches go together with their material.
  QCOMPARE(a.RecordCount(QStringLiteral("select * from MBatch where MaterialId=%1").arg(free)), 0);
  QCOMPARE(a.RecordCount(QStringLiteral("select * from Material where MaterialId=%1").arg(free)), 0);
  // The list is refreshed after the deletion: one material remains.
  QCOMPARE(w.RowCount(), 1);
  QCOMPARE(w.sbPanel0->text(), QStringLiteral("物料:  1条记录"));
}

void TestWorkspace::exportWritesRows() {
  TfrmMainBaseInfo w;
  w.show();
  w.ChooseEntry(QStringLiteral("供应商"));
  const QString file = FDB->Folder() + QStringLiteral("/vendors.xlsx");
  // Queued as the answer to the save dialog that tbExport asks for.
  FMsg->fileNames.enqueue(file);
  w.tbExport->trigger();
  QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList());
  const TSheetRows rows = ReadXlsxFirstSheet(file);
  // One header row plus the 300 vendors.
  QCOMPARE(rows.size(), 301);
  QVERIFY(rows[0].contains(QStringLiteral("供应商名称")));
  // The last row holds the 300th vendor.
  QVERIFY(rows[300].contains(QStringLiteral("供应商300")));
}

QTEST_MAIN(TestWorkspace)
#include "test_workspace.moc"
