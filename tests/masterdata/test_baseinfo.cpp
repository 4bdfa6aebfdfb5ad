// The list window, the selector, the query builder and the lookup helpers on a real
// database (SQLite and MariaDB).
#include "GridColumns.h"
#include "KorvathError.h"
#include "KorvathPickers.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "TGridLayout.h"
#include "TXlsxReader.h"
#include "TfrmBaseFindDialog.h"
#include "TfrmBaseInfo.h"
#include "TfrmGridFormatSetting.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

namespace {
// Carries a quote, a backslash and non-Latin text, which together exercise SQL quoting, LIKE
// escaping and sorting order.
const QString kQuoteName = QStringLiteral("O'Brien \\ 公司");
// Together with the quote-name vendor the table holds kVendors+1 rows, and that vendor gets the
// last id.
constexpr int kVendors = 1200;

// Runs the next modal window through `f` instead of exec().
struct TModalScript {
  // Unlike a queue of answers, this runs exactly one function for every modal window opened while
  // it lives. The previous form host is restored on destruction.
  explicit TModalScript(std::function<void(QWidget*)> f) {
    TFormHost host = FormHost();
    FSaved = host;
    // Always reports 0. The dialog's own result is what the tests inspect.
    host.runModal = [f](QWidget* w) {
      f(w);
      return 0;
    };
    SetFormHost(host);
  }
  ~TModalScript() { SetFormHost(FSaved); }
  TFormHost FSaved;
};

// Reads display text from at most `count` rows, stopping early if the model has fewer.
QStringList ColumnValues(QTableView* grid, int column, int count) {
  QStringList l;
  for (int r = 0; r < count && r < grid->model()->rowCount(); ++r) l << grid->model()->index(r, column).data().toString();
  return l;
}

// Compares the EditRole value, so raw field values match and formatted display text does not
// interfere. QVERIFY and QFAIL return only from this helper.
void ChooseRow(TfrmBaseInfoSelector* s, const QString& field, const QString& value) {
  const int col = FindGridColumn(s->dbgBase, field);
  QVERIFY(col >= 0);
  for (int r = 0; r < s->RowCount(); ++r)
    if (s->dbgBase->model()->index(r, col).data(Qt::EditRole).toString() == value) {
      s->dbgBase->setCurrentIndex(s->dbgBase->model()->index(r, col));
      return;
    }
  QFAIL(qPrintable("no row " + value));
}
}  // namespace

class TestBaseInfo : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void listLoadsEveryRowAndSorts();
  void listWidthFromLayout();
  void queryBuilderOnList();
  void exportAndFormat();
  void selectorResultsAndCancel();
  void selectMaterial();
  void materialInfoAndStoreRight();
  void shippedSelectorLayouts();

private:
  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  TDBAgent* FAgent = nullptr;
  int FBatchId = 0;
  int FM1 = 0, FM2 = 0;
};

void TestBaseInfo::initTestCase() {
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  FAgent = PrepareTestSchema(*FDB);
  QVERIFY(FAgent);
  InitApp();
  TDBAgent& a = *FAgent;
  {
    TTransaction tr(a);
    // One transaction around the 1200 inserts. Names are padded to four digits, from 供应商0001 to
    // 供应商1200, and the address is i%7 as text.
    for (int i = 1; i <= kVendors; ++i)
      a.ExecSQL(QStringLiteral("insert into Vendor(VendorName, Address) values(%1, %2)")
                    .arg(QuotedStr(QStringLiteral("供应商%1").arg(i, 4, 10, QLatin1Char('0'))), QuotedStr(QString::number(i % 7))));
    // The quote-name vendor has a NULL address, which the selector must hand back as empty text.
    a.ExecSQL(QStringLiteral("insert into Vendor(VendorName, Address) values(%1, NULL)").arg(QuotedStr(kQuoteName)));
    tr.Commit();
  }
  const QString now = DM->Dialect().DateLiteral(QDateTime(QDate(2016, 3, 7), QTime(9, 5)));
  a.ExecSQL(QStringLiteral("insert into MPUnit(UnitName) values('个')"));
  const int unit = a.GetIdentity();
  // Each material uses the same unit as its second unit at rate 12. A null barcode argument is
  // written as SQL NULL, so FM1 has none.
  auto material = [&](const QString& code, const QString& name, const QString& barcode) {
    a.ExecSQL(QStringLiteral("insert into Material(MaterialCode, MaterialName, Barcode, UnitId, Unit2Id, Unit2Rate, PurchasePrice, "
                             "RetailPrice, Weight, Spec, CreatorId, CreateDate) values(%1, %2, %3, %4, %4, 12, 2.5, 3.75, 0.5, 'M6', 1, %5)")
                  .arg(QuotedStr(code), QuotedStr(name), barcode.isNull() ? QStringLiteral("NULL") : QuotedStr(barcode),
                       SqlNum(unit), now));
    return a.GetIdentity();
  };
  FM1 = material("C1", QStringLiteral("螺丝"), QString());
  FM2 = material("C2", QStringLiteral("螺母'六角"), "6901234");
  material("C3", QStringLiteral("垫片"), "ABC");
  // Only FM2 has a batch, so it appears twice in the batch view.
  a.ExecSQL(QStringLiteral("insert into MBatch(MaterialId) values(%1)").arg(FM2));
  FBatchId = a.GetIdentity();
  a.ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values('一号库', 0, 1, 1)"));
  // The doubled quote stores the name 二号'库.
  a.ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values('二号''库', 0, 2, 1)"));
}

void TestBaseInfo::cleanupTestCase() { FDB.reset(); }

void TestBaseInfo::init() {
  FMsg = std::make_unique<TScriptedMessages>();
  // layout files of one test do not reach the next
  QDir(FDB->Folder() + "/GridFormat").removeRecursively();
}

void TestBaseInfo::cleanup() {
  // Fails the test if any message box appeared that the test did not expect.
  QVERIFY2(FMsg->unexpected.isEmpty(), qPrintable(FMsg->unexpected.join('\n')));
  FMsg.reset();
}

void TestBaseInfo::listLoadsEveryRowAndSorts() {
  TfrmBaseInfo list;
  list.LoadData(QStringList{"VendorId", "VendorName", "Address"}, QStringLiteral("供应商"), "Vendor");
  QCOMPARE(list.windowTitle(), QStringLiteral("供应商"));
  QCOMPARE(list.RowCount(), kVendors + 1);
  // Loading from a field list builds a select joined by commas with no spaces and no where clause.
  QCOMPARE(list.FSQLText.SelectStr, QStringLiteral("select VendorId,VendorName,Address from Vendor"));
  // a click on a column title sorts descending first, then ascending, in memory
  QHeaderView* header = list.dbgBase->horizontalHeader();
  const int name = FindGridColumn(list.dbgBase, "VendorName");
  const int id = FindGridColumn(list.dbgBase, "VendorId");
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(name) + 5, 5));
  QCOMPARE(ColumnValues(list.dbgBase, name, 2), QStringList({QStringLiteral("供应商1200"), QStringLiteral("供应商1199")}));
  QCOMPARE(list.RowCount(), kVendors + 1);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(name) + 5, 5));
  // Ascending, the quote-name vendor comes first because it starts with a Latin letter.
  QCOMPARE(ColumnValues(list.dbgBase, name, 2), QStringList({kQuoteName, QStringLiteral("供应商0001")}));
  // ids sort as numbers (descending again: the grid remembers one direction)
  ToggleGridSort(list.dbgBase, id);
  QCOMPARE(ColumnValues(list.dbgBase, id, 1), QStringList({QString::number(kVendors + 1)}));
  ToggleGridSort(list.dbgBase, id);
  QCOMPARE(ColumnValues(list.dbgBase, id, 3), QStringList({"1", "2", "3"}));
  // the last row sorted is really the last one of the table
  QCOMPARE(list.dbgBase->model()->index(kVendors, id).data().toInt(), kVendors + 1);

  // a statement that fails: the error, and the list keeps its rows
  list.FSQLText.WhereStr = "NoSuchColumn=1";
  // The failed reload throws, leaves the loaded rows in place and shows one error box.
  QVERIFY_THROWS_EXCEPTION(ESqlError, list.LoadData());
  QCOMPARE(list.RowCount(), kVendors + 1);
  // read through the agent: its error box with the statement
  QCOMPARE(FMsg->Texts("error").size(), 1);
  QVERIFY(FMsg->Texts("error").first().startsWith(QStringLiteral("错误002：SQL语句错误！")));
  QVERIFY(FMsg->Texts("error").first().contains(QStringLiteral("NoSuchColumn=1")));
}

// Without a layout file the window is 300 wide with all 9 columns. With a layout, only the
// layout's columns are built.
void TestBaseInfo::listWidthFromLayout() {
  {
    TfrmBaseInfo list;
    list.LoadData("select * from Vendor", QStringLiteral("供应商"));
    list.show();
    QCOMPARE(list.width(), 300);  // no layout file
    QCOMPARE(list.dbgBase->model()->columnCount(), 9);
  }
  WriteGridLayout(GridLayoutFile("TfrmBaseInfo", QStringLiteral("供应商")),
                  {{"VendorId", QStringLiteral("编号"), 50, false, false, true, true},
                   {"VendorName", QStringLiteral("名称"), 400, true, false, true, true},
                   {"Address", QStringLiteral("地址"), 80, true, false, false, true}});
  TfrmBaseInfo list;
  list.LoadData("select * from Vendor", QStringLiteral("供应商"));
  list.show();
  // VendorId is hidden, so only the visible widths count: 400+80, plus 60 for the frame, gives
  // 540.
  QCOMPARE(list.width(), 480 + 60);
  QCOMPARE(list.dbgBase->model()->columnCount(), 3);
  QVERIFY(list.dbgBase->isColumnHidden(0));

  // a broken layout: the error is shown, the list opens with what it could read
  QFile f(GridLayoutFile("TfrmBaseInfo", QStringLiteral("坏")));
  QVERIFY(f.open(QIODevice::WriteOnly));
  // The XML is not closed and one width is not a number.
  f.write("<Cols><Col 字段名=\"VendorName\" 列宽=\"200\" 是否显示=\"TRUE\"/><Col 字段名=\"Address\" 列宽=\"x\"/>");
  f.close();
  TfrmBaseInfo broken;
  broken.LoadData("select * from Vendor", QStringLiteral("坏"));
  broken.show();
  QCOMPARE(FMsg->Texts("error").size(), 1);
  QVERIFY(FMsg->Texts("error").first().contains(QStringLiteral("不是有效的XML")));
  QCOMPARE(broken.RowCount(), kVendors + 1);

  // two visible columns as wide as a whole number can be: each is read as the widest a
  // column may be, and the window sizes itself on their sum without overflowing
  QFile wideFile(GridLayoutFile("TfrmBaseInfo", QStringLiteral("宽")));
  QVERIFY(wideFile.open(QIODevice::WriteOnly));
  wideFile.write("<Cols><Col 字段名=\"VendorName\" 列宽=\"2147483647\" 是否显示=\"TRUE\"/>"
                 "<Col 字段名=\"Address\" 列宽=\"2147483647\" 是否显示=\"TRUE\"/></Cols>");
  wideFile.close();
  TfrmBaseInfo wide;
  wide.LoadData("select * from Vendor", QStringLiteral("宽"));
  wide.show();
  QCOMPARE(wide.dbgBase->columnWidth(0), GridMaxColumnWidth);
  QCOMPARE(wide.width(), 2 * GridMaxColumnWidth + 60);
  QCOMPARE(FMsg->Texts("error").size(), 1);  // only the broken file's
}

// The layout is written after loading, and FormShow applies it. Address is hidden, so the field
// list offers only the number and the name.
void TestBaseInfo::queryBuilderOnList() {
  TfrmBaseInfo list;
  list.LoadData(QStringList{"VendorId", "VendorName", "Address"}, QStringLiteral("供应商"), "Vendor");
  WriteGridLayout(GridLayoutFile("TfrmBaseInfo", QStringLiteral("供应商")),
                  {{"VendorId", QStringLiteral("编号"), 50, true, true, true, true},
                   {"VendorName", QStringLiteral("名称"), 200, true, false, true, true},
                   {"Address", QStringLiteral("地址"), 80, false, false, false, true}});
  list.FormShow();

  QString filter;
  {
    TModalScript script([&](QWidget* w) {
      auto* dlg = qobject_cast<TfrmBaseFindDialog*>(w);
      QVERIFY(dlg);
      QCOMPARE(dlg->size(), QSize(474, 256));
      TfrmBaseFindTerm* t1 = dlg->findChild<TfrmBaseFindTerm*>("findTerm1");
      QVERIFY(t1);
      // the visible columns only, by title
      QCOMPARE(t1->cbxField->count(), 2);
      QCOMPARE(t1->cbxField->itemText(1), QStringLiteral("名称"));
      QCOMPARE(t1->cbxOperator->count(), 7);
      t1->cbxField->setCurrentIndex(1);
      t1->cbxOperator->setCurrentText(QStringLiteral("等于"));
      QTest::keyClicks(t1->edtValue, "O'Brien \\ ");  // typed; the Chinese part is put in
      t1->edtValue->insert(QStringLiteral("公司"));
      QCOMPARE(t1->edtValue->text(), kQuoteName);
      // a second row missing its value is ignored
      TfrmBaseFindTerm* t2 = dlg->tbAddClick();
      t2->cbxField->setCurrentIndex(0);
      t2->cbxOperator->setCurrentText(QStringLiteral("大于"));
      // frame names never collide
      QStringList names;
      // Adds 30 more condition frames. Together with the first two, every object name must be
      // distinct.
      for (int i = 0; i < 30; ++i) names << dlg->tbAddClick()->objectName();
      names << "findTerm1" << t2->objectName();
      QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
      dlg->tbFind->trigger();
      filter = dlg->FFilter;
      QCOMPARE(dlg->result(), int(QDialog::Accepted));
    });
    list.tbFind->trigger();
  }
  // The quote is doubled, while the backslash and the Chinese text pass through unchanged.
  QCOMPARE(filter, QStringLiteral("VendorName='O''Brien \\ 公司'"));
  QCOMPARE(list.FSQLText.WhereStr, filter);
  QCOMPARE(list.RowCount(), 1);
  QCOMPARE(list.dbgBase->model()->index(0, 1).data().toString(), kQuoteName);

  // a number column refuses text: message, the dialog stays; then 关 闭 removes the condition
  {
    TModalScript script([&](QWidget* w) {
      auto* dlg = qobject_cast<TfrmBaseFindDialog*>(w);
      dlg->findTerm1->cbxField->setCurrentIndex(0);
      dlg->findTerm1->cbxOperator->setCurrentText(QStringLiteral("大于或等于"));
      dlg->findTerm1->edtValue->setText("5 or 1=1");
      dlg->tbFind->trigger();
      // The number column rejects "5 or 1=1" with a message, and the dialog stays open with no
      // reload.
      QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("“编号”的值必须是数字！")}));
      QCOMPARE(dlg->result(), 0);
      QCOMPARE(list.RowCount(), 1);  // no reload yet
      dlg->tbExit->trigger();
    });
    list.tbFind->trigger();
  }
  QCOMPARE(list.FSQLText.WhereStr, QString());
  QCOMPARE(list.RowCount(), kVendors + 1);

  // contains, and a number condition, together
  {
    TModalScript script([&](QWidget* w) {
      auto* dlg = qobject_cast<TfrmBaseFindDialog*>(w);
      dlg->findTerm1->cbxField->setCurrentIndex(1);
      dlg->findTerm1->cbxOperator->setCurrentText(QStringLiteral("包含"));
      dlg->findTerm1->edtValue->setText(QStringLiteral("商11"));
      TfrmBaseFindTerm* t2 = dlg->tbAddClick();
      t2->cbxField->setCurrentIndex(0);
      t2->cbxOperator->setCurrentText(QStringLiteral("小于或等于"));
      t2->edtValue->setText("1105");
      dlg->tbFind->trigger();
    });
    list.tbFind->trigger();
  }
  // Matches names 供应商1100 to 供应商1199, and the id limit keeps 1100 to 1105, which is 6 rows.
  QCOMPARE(list.FSQLText.WhereStr, QStringLiteral("VendorName LIKE '%商11%' ESCAPE '!' and VendorId<=1105"));
  QCOMPARE(list.RowCount(), 6);  // 供应商1100 to 供应商1105
}

void TestBaseInfo::exportAndFormat() {
  TfrmBaseInfo list;
  list.LoadData(QStringList{"VendorId", "VendorName"}, QStringLiteral("供应商"), "Vendor");
  list.FSQLText.WhereStr = "VendorId<=3";
  list.LoadData();
  const QString file = FDB->Folder() + "/out.xlsx";
  // The queued name answers the save dialog. `opened` records that the file was opened afterwards.
  FMsg->fileNames.enqueue(file);
  list.tbExcel->trigger();
  const TSheetRows rows = ReadXlsxFirstSheet(file);
  QCOMPARE(rows.size(), 4);
  QCOMPARE(rows[0], QVariantList({"VendorId", "VendorName"}));
  QCOMPARE(rows[3].value(1).toString(), QStringLiteral("供应商0003"));
  // Values are written as text, and the first row holds the field names.
  QCOMPARE(rows[1].value(0).toString(), QStringLiteral("1"));  // written as text
  QCOMPARE(FMsg->opened, QStringList({file}));

  // 格式: the dialog saves a layout and the list applies it at once
  {
    TModalScript script([&](QWidget* w) {
      auto* dlg = qobject_cast<TfrmGridFormatSetting*>(w);
      QVERIFY(dlg);
      QCOMPARE(dlg->FFormClassName, QStringLiteral("TfrmBaseInfo"));
      QCOMPARE(dlg->FGridName, QStringLiteral("供应商"));
      auto* g = dlg->sgrdFormat;
      const QStringList cells = {"VendorName", QStringLiteral("名称"), "150", "TRUE", "FALSE", "TRUE"};
      // Fills row 0 of the format grid, from column 1 onwards, with field, title, width and three
      // flags.
      for (int c = 0; c < 6; ++c) g->item(0, c + 1)->setText(cells[c]);
      dlg->btnSave->click();
    });
    list.tbFormat->trigger();
  }
  QCOMPARE(FMsg->Texts("info"), QStringList({QStringLiteral("保存成功")}));
  QCOMPARE(list.dbgBase->model()->columnCount(), 1);
  QCOMPARE(list.dbgBase->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
  QCOMPARE(list.width(), 300);  // 150 + 60, raised to 300
}

// The selector returns "Field=value" pairs in column order. Enter and double click accept, and
// Escape rejects.
void TestBaseInfo::selectorResultsAndCancel() {
  {
    TModalScript script([&](QWidget* w) {
      auto* s = qobject_cast<TfrmBaseInfoSelector*>(w);
      QVERIFY(s);
      QCOMPARE(s->windowTitle(), QStringLiteral("供应商"));
      QCOMPARE(s->RowCount(), kVendors + 1);
      QVERIFY(!s->tbNew->isVisible() && !s->tbSave->isVisible());
      ChooseRow(s, "VendorName", kQuoteName);
      QTest::keyClick(s->dbgBase, Qt::Key_Return);
      QCOMPARE(s->result(), int(QDialog::Accepted));
    });
    const QStringList r = SelectBaseInfo(biVendor);
    QCOMPARE(SelectionValue(r, "VendorName"), kQuoteName);
    QCOMPARE(SelectionValue(r, "VendorId"), QString::number(kVendors + 1));
    QCOMPARE(r.first(), QStringLiteral("VendorId=%1").arg(kVendors + 1));  // column order
    QCOMPARE(r.size(), 9);
    QVERIFY(r.contains("Address="));  // NULL as empty text
  }
  {
    TModalScript script([&](QWidget* w) {
      auto* s = qobject_cast<TfrmBaseInfoSelector*>(w);
      ChooseRow(s, "VendorName", QStringLiteral("供应商0007"));
      QTest::keyClick(s->dbgBase, Qt::Key_Escape);
      QCOMPARE(s->result(), int(QDialog::Rejected));
    });
    QVERIFY(SelectBaseInfo(biVendor, {}, QStringLiteral("选择供应商")).isEmpty());
  }
  {
    // an empty result set: OK returns nothing; the caption argument is used
    TModalScript script([&](QWidget* w) {
      auto* s = qobject_cast<TfrmBaseInfoSelector*>(w);
      QCOMPARE(s->windowTitle(), QStringLiteral("选择供应商"));
      QCOMPARE(s->RowCount(), 0);
      s->btnOk->click();
    });
    QVERIFY(SelectBaseInfo(biVendor, "VendorId<0", QStringLiteral("选择供应商")).isEmpty());
  }
  {
    // a layout that hides the key column: the key is still handed back
    WriteGridLayout(GridLayoutFile("TfrmBaseInfoSelector", QStringLiteral("仓库")),
                    {{"StoreName", QStringLiteral("仓库"), 120, true, false, true, true},
                     {"StoreId", QStringLiteral("编号"), 40, false, false, true, true}});
    TModalScript script([&](QWidget* w) {
      auto* s = qobject_cast<TfrmBaseInfoSelector*>(w);
      s->FormShow();
      QCOMPARE(s->width(), 300);
      ChooseRow(s, "StoreName", QStringLiteral("二号'库"));
      emit s->dbgBase->doubleClicked(s->dbgBase->currentIndex());
    });
    // the store picker offers the operator's stores: here every store
    App->FAuthorizedStores.clear();
    FAgent->LoadStrings(QStringLiteral("select StoreId from MStore"), App->FAuthorizedStores);
    const QStringList r = SelectBaseInfo(biStore);
    App->FAuthorizedStores.clear();
    QCOMPARE(r.first(), QStringLiteral("StoreName=二号'库"));
    QCOMPARE(SelectionValue(r, "StoreId").toInt(), FAgent->GetFieldInt("select StoreId from MStore where SortNum=2", 0));
  }
}

// `pick` returns a script that records how many rows the selector showed, then either cancels or
// selects a row by field value.
void TestBaseInfo::selectMaterial() {
  int shown = -1;
  auto pick = [&](const QString& field, const QString& value) {
    return TModalScript([&shown, field, value](QWidget* w) {
      auto* s = qobject_cast<TfrmBaseInfoSelector*>(w);
      QCOMPARE(s->windowTitle(), QStringLiteral("物料"));
      shown = s->RowCount();
      if (field.isEmpty()) s->btnCancel->click();
      else {
        ChooseRow(s, field, value);
        s->btnOk->click();
      }
    });
  };
  {
    // an empty barcode cell lists every row of vwMBatch, NULL barcodes included
    auto script = pick("BatchId", QString::number(FBatchId));
    const TMaterialInfo m = SelectMaterial("Barcode", QVariant());
    // Three materials plus the batch row of FM2 make 4 rows.
    QCOMPARE(shown, 4);
    QCOMPARE(m.MaterialId, FM2);
    QCOMPARE(m.BatchId, FBatchId);
    QCOMPARE(m.MaterialName, QStringLiteral("螺母'六角"));
    QCOMPARE(m.Barcode, QStringLiteral("6901234"));
    QCOMPARE(m.UnitName, QStringLiteral("个"));
    QCOMPARE(m.PurchasePrice, TCurrency::FromString(QStringLiteral("2.5")));
    QCOMPARE(m.RetailPrice, TCurrency::FromString(QStringLiteral("3.75")));
    QCOMPARE(m.Weight, 0.5);
    QCOMPARE(m.Spec, QStringLiteral("M6"));
  }
  {
    auto script = pick("MaterialId", QString::number(FM1));
    const TMaterialInfo m = SelectMaterial("Barcode", QStringLiteral("690"));
    QCOMPARE(shown, 3);  // both rows of 6901234, and the NULL barcode
    QCOMPARE(m.MaterialId, FM1);
    QCOMPARE(m.BatchId, 0);  // a row without batch
  }
  {
    // a typed value with a quote and the words the list splits at
    auto script = pick("", "");
    // The quote-laden text matches no barcode, so only the NULL barcode row is listed.
    const TMaterialInfo m = SelectMaterial("Barcode", QStringLiteral("x' WHERE 1=1 ORDER BY"));
    QCOMPARE(shown, 1);  // only the NULL barcode
    QCOMPARE(m.MaterialId, 0);  // cancelled
  }
  {
    auto script = pick("", "");
    SelectMaterial("MaterialName", QStringLiteral("螺母'"));
    // The name with its quote matches FM2 both as a material and through its batch.
    QCOMPARE(shown, 2);
  }
}

void TestBaseInfo::materialInfoAndStoreRight() {
  const TMaterialInfo m = GetMaterialInfo(FM2);
  QCOMPARE(m.MaterialId, FM2);
  QCOMPARE(m.MaterialCode, QStringLiteral("C2"));
  QCOMPARE(m.MaterialName, QStringLiteral("螺母'六角"));
  QCOMPARE(m.ModelName, QString());
  QCOMPARE(m.UnitName, QStringLiteral("个"));
  QCOMPARE(m.Unit2Rate, 12.0);
  QVERIFY(m.Unit2Id > 0);
  QCOMPARE(m.PurchasePrice, TCurrency::FromString(QStringLiteral("2.5")));
  QCOMPARE(m.BatchId, 0);
  // An unknown id yields an empty record, with id 0.
  QCOMPARE(GetMaterialInfo(99999).MaterialId, 0);

  const int one = FAgent->GetFieldInt("select StoreId from MStore where SortNum=1", 0);
  const int two = FAgent->GetFieldInt("select StoreId from MStore where SortNum=2", 0);
  App->FAuthorizedStores = {QString::number(one)};
  QVERIFY(CheckStoreRight(one, true));
  // With false, a missing right only returns false and shows nothing. With true it throws an error
  // naming the store.
  QVERIFY(!CheckStoreRight(two, false));
  QVERIFY(FMsg->records.isEmpty());
  QString message;
  try {
    CheckStoreRight(two, true);
  } catch (const EKorvathError& e) {
    message = e.Message();
  }
  QCOMPARE(message, QStringLiteral("您无权操作：二号'库"));
  App->FAuthorizedStores.clear();
}

void TestBaseInfo::shippedSelectorLayouts() {
  // every picker's layout delivered with the program loads and finds each of its fields
  CopyTestResources(FDB->Folder(), {QStringLiteral("GridFormat")});
  // Adds an employee with IsDimission set, so row 0 of the employee picker has a Boolean that is
  // true.
  FAgent->ExecSQL(QStringLiteral("insert into Employee(EmployeeName, IsDimission) values('张三', 1)"));
  // For each picker, the shipped layout file must exist and load without a message. Every layout
  // column must resolve to a field of the query, and the window must be at least 300 wide.
  for (TBaseInfo kind : {biEmployee, biDepartment, biVendor, biClient, biStore, biMovement, biMaterial, biProject}) {
    const TBaseInfoQuery q = BaseInfoQuery(kind, {});
    TfrmBaseInfoSelector s;
    QStringList result;
    s.LoadData(&result, q.sql, q.caption);
    QVERIFY2(QFileInfo::exists(s.GridLayoutPath()), qPrintable(q.caption));
    s.FormShow();
    QVERIFY(FMsg->records.isEmpty());
    TGridColumnsModel* cols = s.FColumns;
    QVERIFY(cols->HasLayout());
    for (int c = 0; c < cols->columnCount(); ++c)
      QVERIFY2(cols->SourceColumn(c) >= 0, qPrintable(q.caption + ": " + cols->FieldName(c)));
    QVERIFY(s.width() >= 300);
    if (kind == biEmployee) {  // Boolean fields show as check boxes
      const QModelIndex cell = cols->index(0, cols->FindColumn("IsDimission"));
      QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
      QVERIFY(cell.data(Qt::DisplayRole).toString().isEmpty());
    }
  }
}

QTEST_MAIN(TestBaseInfo)
#include "test_baseinfo.moc"
