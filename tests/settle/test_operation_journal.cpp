// The operation journal: each user action that writes leaves one entry (operator,
// object, before/after) in its own transaction; failed, refused and rolled-back actions
// leave none; 校验 names the first entry changed, removed or inserted by hand; 初始化
// keeps the journal.
#include "BillDocument.h"
#include "DatabaseMaintenance.h"
#include "FinanceLogic.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "MonthSettle.h"
#include "SchemaSupport.h"
#include "StockRebuild.h"
#include "TBaseInfoCatalog.h"
#include "TLoginLogic.h"
#include "TMaterialImport.h"
#include "TOpJournal.h"
#include "TRightsLogic.h"
#include "TTreeTable.h"
#include "TListPanel.h"
#include "TfrmOperationJournal.h"
#include "TfrmParameter.h"

#include <QCheckBox>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QtTest>

namespace {
// Holds one OpJournal row as EntriesAfter reads it. If the Detail column is not a JSON object,
// detail stays an empty object.
struct TEntry {
  qint64 id = 0;
  QString oprName, computer, action, kind, code;
  QJsonObject detail;
};
}  // namespace

// Each test builds its own database in init. A points into FDb's database, and the bill documents
// in FDocs are kept alive until cleanup.
class TestOperationJournal : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void everyActionWritesItsEntry();
  void failedRefusedAndRolledBackActionsWriteNothing();
  void journalWindowFiltersViewsAndChecks();
  void checkNamesTheFirstBrokenEntry_data();
  void checkNamesTheFirstBrokenEntry();

private:
  QList<TEntry> EntriesAfter(qint64 id);
  qint64 LastId() { return A->GetFieldInt(QStringLiteral("select max(JournalId) from OpJournal"), 0); }
  int Count() { return A->RecordCount(QStringLiteral("select * from OpJournal")); }
  TBillDocument* NewReceipt(double amount, double price);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
  // Owns every document made by NewReceipt, so the raw pointers handed out stay valid for the
  // whole test function.
  std::vector<std::unique_ptr<TBillDocument>> FDocs;
};

void TestOperationJournal::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  // Every entry must name the operator "Admin" (checked in everyActionWritesItsEntry), so the
  // session's operator is set before any action.
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, MaterialCode, UnitId, AverageCost, CreatorId, CreateDate) "
                            "values ('螺丝', 'M-01', 1, 0, 1, '2026-01-01 00:00:00')"));
  // The doubled quote makes the vendor name O'Brien供应, which checks that quoting survives into
  // bills and journal details.
  A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('O''Brien供应')"));
  // The PV_StoreOperator row and FAuthorizedStores together give the operator store 1, which the
  // receipts use.
  A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (1, 1)"));
  App->FAuthorizedStores = {QStringLiteral("1")};
}

void TestOperationJournal::cleanup() {
  // Documents are released before the database they use. Then any error message shown during the
  // test fails it. A is cleared before FDb is reset because it belongs to that database.
  FDocs.clear();
  if (FMsgs) QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

QList<TEntry> TestOperationJournal::EntriesAfter(qint64 id) {
  QList<TEntry> list;
  // Returns the entries with a JournalId above id, in ascending order, so the first item is the
  // oldest new entry.
  for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select JournalId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail "
                                                         "from OpJournal where JournalId > %1 order by JournalId")
                                             .arg(id))) {
    TEntry e;
    e.id = r.value(0).toLongLong();
    e.oprName = r.value(1).toString();
    e.computer = r.value(2).toString();
    e.action = r.value(3).toString();
    e.kind = r.value(4).toString();
    e.code = r.value(5).toString();
    e.detail = QJsonDocument::fromJson(r.value(6).toString().toUtf8()).object();
    list << e;
  }
  return list;
}

TBillDocument* TestOperationJournal::NewReceipt(double amount, double price) {
  // Creates a receipt (kind TfrmMatIn) for store 一号库 from the vendor above, with one line of
  // material 1. Its money is amount × price, so NewReceipt(10, 5) gives 50.00.
  FDocs.push_back(std::unique_ptr<TBillDocument>(CreateBillDocument(BillKind(QStringLiteral("TfrmMatIn")))));
  TBillDocument* doc = FDocs.back().get();
  doc->InitBill(QStringLiteral("一号库"));
  doc->Header.PartyName = QStringLiteral("O'Brien供应");
  TMemTable* t = doc->Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), 1);
  t->SetFieldValue(QStringLiteral("StoreId"), 1);
  t->SetFieldValue(QStringLiteral("Amount"), amount);
  t->SetFieldValue(QStringLiteral("Price"), price);
  t->Post();
  return doc;
}

void TestOperationJournal::everyActionWritesItsEntry() {
  if (!A) return;
  TBillDocument* bill = nullptr;
  TFinanceBill pay(PaySide(), *A);
  TTreeTable stores(A, QStringLiteral("MStore"), QStringLiteral("StoreId"), QStringLiteral("StoreName"), QStringLiteral("TopId"),
                    QStringLiteral("SortNum"));
  int storeId = 0, operatorId = 0;
  // Looks up the privilege that opens the journal window, which the "privilege taken" case later
  // revokes from the admin role.
  const int journalRight = A->GetFieldInt(QStringLiteral("select p.PrivilegeId from PV_Privilege p inner join PV_Form f on f.FormId=p.FormId "
                                                         "where f.FormCode='TfrmOperationJournal'"),
                                          0);
  QVERIFY(journalRight > 0);
  const int adminRole = A->GetFieldInt(QStringLiteral("select RoleId from PV_Role"), 0);

  struct TCase {
    const char* name;
    std::function<void()> act;
    QString action, kind, code;  // code "*": not compared
    std::function<void(const QJsonObject&)> detail;
  };
  auto billLines = [](const QJsonObject& side) { return side.value(QStringLiteral("lines")).toArray(); };
  // The cases run in order and share state: bill, pay, storeId and operatorId are set by earlier
  // cases and used by later ones.
  const QList<TCase> cases{
      {"new receipt",
       [&] {
         bill = NewReceipt(10, 5);
         bill->Save();
       },
       QStringLiteral("新增单据"), QStringLiteral("进仓单"), QStringLiteral("*"),
       [&](const QJsonObject& d) {
         QVERIFY(!d.contains(QStringLiteral("before")));
         const QJsonObject after = d.value(QStringLiteral("after")).toObject();
         QCOMPARE(after.value(QStringLiteral("code")).toString(), bill->Header.BillCode);
         QCOMPARE(billLines(after).size(), 1);
         // Each line is a JSON array whose element 1 is the material code.
         QCOMPARE(billLines(after).at(0).toArray().at(1).toString(), QStringLiteral("M-01"));
         QCOMPARE(after.value(QStringLiteral("money")).toString(), QStringLiteral("50.00"));
       }},
      {"receipt saved again",
       [&] {
         // Changes the amount from 10 to 12, so the money becomes 12 × 5 = 60.00 and the entry
         // records both amounts.
         bill->Detail()->SetRecNo(0);
         bill->Detail()->SetFieldValue(QStringLiteral("Amount"), 12);
         bill->Detail()->Post();
         bill->Save();
       },
       QStringLiteral("修改单据"), QStringLiteral("进仓单"), QStringLiteral("*"),
       [&](const QJsonObject& d) {
         QCOMPARE(d.value(QStringLiteral("before")).toObject().value(QStringLiteral("amount")).toDouble(), 10.0);
         QCOMPARE(d.value(QStringLiteral("after")).toObject().value(QStringLiteral("amount")).toDouble(), 12.0);
         QCOMPARE(d.value(QStringLiteral("after")).toObject().value(QStringLiteral("money")).toString(), QStringLiteral("60.00"));
       }},
      {"记账", [&] { bill->PostToAccounts(); }, QStringLiteral("记账"), QStringLiteral("进仓单"), QStringLiteral("*"), {}},
      {"payment",
       [&] {
         pay.NewBill();
         pay.PartnerName = QStringLiteral("O'Brien供应");
         pay.ListItems();
         // Allocates 20 of payment against what is owed to the vendor, which requires the receipt
         // to have been posted in the case before.
         QVERIFY(pay.AutoAllocateText(QStringLiteral("20")));
         pay.MoneyText = QStringLiteral("20");
         pay.Save();
       },
       QStringLiteral("新增付款单"), QStringLiteral("付款单"), QStringLiteral("*"),
       [&](const QJsonObject& d) {
         const QJsonObject after = d.value(QStringLiteral("after")).toObject();
         QCOMPARE(after.value(QStringLiteral("BillCode")).toString(), pay.BillCode);
         QCOMPARE(after.value(QStringLiteral("lines")).toArray().size(), 1);
       }},
      {"payment deleted", [&] { pay.Delete(); }, QStringLiteral("删除付款单"), QStringLiteral("付款单"), QStringLiteral("*"),
       [&](const QJsonObject& d) {
         QVERIFY(d.contains(QStringLiteral("before")));
         QVERIFY(!d.contains(QStringLiteral("after")));
       }},
      {"settlement", [&] { SettleMonth(*A, 1, TSettlePeriod{2020, 1}, 1, false); }, QStringLiteral("结账"), QStringLiteral("会计期间"),
       QStringLiteral("一号库 2020年01月"), {}},
      {"settlement undone", [&] { QVERIFY(UnsettleMonth(*A, 1, TSettlePeriod{2020, 1})); }, QStringLiteral("反结账"),
       QStringLiteral("会计期间"), QStringLiteral("一号库 2020年01月"), {}},
      {"stock rebuild", [&] { RebuildStock(*A); }, QStringLiteral("同步库存"), QString(), QString(), {}},
      {"store created", [&] { storeId = stores.Insert(0, QStringLiteral("二号库")); }, QStringLiteral("新增资料"), QStringLiteral("仓库"),
       QStringLiteral("二号库"), [&](const QJsonObject& d) {
         QCOMPARE(d.value(QStringLiteral("after")).toObject().value(QStringLiteral("StoreName")).toString(), QStringLiteral("二号库"));
       }},
      {"store renamed", [&] { stores.Rename(storeId, QStringLiteral("二号库'B")); }, QStringLiteral("修改资料"), QStringLiteral("仓库"),
       QStringLiteral("二号库'B"), [&](const QJsonObject& d) {
         QCOMPARE(d.value(QStringLiteral("before")).toObject().value(QStringLiteral("StoreName")).toString(), QStringLiteral("二号库"));
         QCOMPARE(d.value(QStringLiteral("after")).toObject().value(QStringLiteral("StoreName")).toString(), QStringLiteral("二号库'B"));
         // Only the renamed field is stored, so the after object has exactly one key.
         QCOMPARE(d.value(QStringLiteral("after")).toObject().size(), 1);  // only what changed
       }},
      {"store deleted", [&] { stores.DeleteSubtree(storeId); }, QStringLiteral("删除资料"), QStringLiteral("仓库"), QStringLiteral("二号库'B"),
       {}},
      {"operator created", [&] { operatorId = SaveOperator(*A, 0, QStringLiteral("张三"), QStringLiteral("s3cret"), QStringLiteral("s3cret")); },
       QStringLiteral("新增用户"), QStringLiteral("用户"), QStringLiteral("张三"),
       [&](const QJsonObject& d) {
         // Neither the password field name nor its value may appear anywhere in the detail JSON.
         QVERIFY(!QJsonDocument(d).toJson().contains("Password"));
         QVERIFY(!QJsonDocument(d).toJson().contains("s3cret"));
       }},
      {"rights assigned", [&] { AssignRights(*A, operatorId, {adminRole}, {1}); }, QStringLiteral("分配权限"), QStringLiteral("用户"),
       QStringLiteral("张三"), [&](const QJsonObject& d) {
         QCOMPARE(d.value(QStringLiteral("after")).toObject().value(QStringLiteral("stores")).toString(), QStringLiteral("一号库"));
       }},
      {"privilege taken", [&] { SetRolePrivilege(*A, adminRole, journalRight, false); }, QStringLiteral("收回权限"), QStringLiteral("角色"),
       AdminRoleName(), [&](const QJsonObject& d) { QCOMPARE(d.value(QStringLiteral("privilege")).toString(), QStringLiteral("操作日志 打开")); }},
      {"refused login", [&] { QCOMPARE(CheckUser(QStringLiteral("张三"), QStringLiteral("wrong")), 0); }, QStringLiteral("登录被拒绝"),
       QStringLiteral("用户"), QStringLiteral("张三"), {}},
      {"login", [&] { StartSession(QStringLiteral("Admin"), QString()); }, QStringLiteral("登录"), QStringLiteral("用户"), QStringLiteral("Admin"), {}},
      {"operator deleted", [&] { DeleteOperator(*A, operatorId); }, QStringLiteral("删除用户"), QStringLiteral("用户"), QStringLiteral("张三"), {}},
      {"material import",
       [&] {
         // The sheet is a heading row followed by one row in which only the name and the unit are
         // filled.
         TSheetRows sheet{QVariantList(TMaterialImport::Headings().cbegin(), TMaterialImport::Headings().cend())};
         QVariantList row(TMaterialImport::Headings().size());
         row[TMaterialImport::Headings().indexOf(QStringLiteral("物料名称"))] = QStringLiteral("垫片");
         row[TMaterialImport::Headings().indexOf(QStringLiteral("单位"))] = QStringLiteral("个");
         sheet << row;
         TMaterialImport import(*A, sheet);
         QCOMPARE(import.Run().Imported, 1);
       },
       QStringLiteral("导入物料"), QStringLiteral("物料档案"), QStringLiteral("1 行"),
       [&](const QJsonObject& d) { QCOMPARE(d.value(QStringLiteral("imported")).toInt(), 1); }},
      {"bill deleted",
       [&] {
         // Saving and deleting produce two entries, the save first; the loop drops it before
         // comparing.
         TBillDocument* other = NewReceipt(3, 1);
         other->Save();
         other->Delete();
       },
       QStringLiteral("删除单据"), QStringLiteral("进仓单"), QStringLiteral("*"),
       [&](const QJsonObject& d) { QCOMPARE(d.value(QStringLiteral("before")).toObject().value(QStringLiteral("amount")).toDouble(), 3.0); }},
      {"parameters",
       [&] {
         TfrmParameter p;
         // Flips the negative-stock option. The expected before value "" and after value "1"
         // assume the option starts off.
         p.cbxEnableNegative->setChecked(!p.cbxEnableNegative->isChecked());
         QVERIFY(p.btnSaveClick());
       },
       QStringLiteral("修改参数"), QStringLiteral("参数设置"), QStringLiteral("Korvath.ini"),
       [&](const QJsonObject& d) {
         QCOMPARE(d.value(QStringLiteral("after")).toObject().value(QStringLiteral("允许负库存")).toString(), QStringLiteral("1"));
         QCOMPARE(d.value(QStringLiteral("before")).toObject().value(QStringLiteral("允许负库存")).toString(), QString());
       }},
      {"初始化", [&] { InitializeDatabase(*A); }, QStringLiteral("初始化"), QString(), QString(), {}},
  };
  for (const TCase& c : cases) {
    // Keeping both the last id and the row count lets the check below catch entries that did not
    // get a higher JournalId.
    const qint64 before = LastId();
    const int countBefore = Count();
    try {
      c.act();
    } catch (const EKorvathError& e) {
      // A Korvath error is turned into a failure that names the case.
      QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), e.Message())));
    }
    QList<TEntry> added = EntriesAfter(before);
    QCOMPARE(Count(), countBefore + int(added.size()));
    if (QByteArray(c.name) == "bill deleted" && added.size() == 2) added.removeFirst();  // its save comes first
    QVERIFY2(added.size() == 1, c.name);
    const TEntry& e = added.first();
    QVERIFY2(e.action == c.action, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), e.action)));
    QCOMPARE(e.kind, c.kind);
    if (c.code != QStringLiteral("*")) QCOMPARE(e.code, c.code);
    else QVERIFY2(!e.code.isEmpty(), c.name);
    QCOMPARE(e.oprName, QStringLiteral("Admin"));
    QVERIFY(!e.computer.isEmpty());
    if (c.detail) c.detail(e.detail);
    // Later cases depend on earlier ones, so the first failing case is named and the loop stops.
    if (QTest::currentTestFailed()) {
      qWarning() << "case" << c.name;
      return;
    }
  }
  // 初始化 emptied the books but kept every entry, and the chain holds
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  QVERIFY(Count() >= int(cases.size()));
  // CheckJournal must pass over the whole journal, counting every row, even after 初始化.
  const TJournalCheck check = CheckJournal(*A);
  QVERIFY2(check.ok, qPrintable(check.message));
  QCOMPARE(check.entries, qint64(Count()));
}

void TestOperationJournal::failedRefusedAndRolledBackActionsWriteNothing() {
  if (!A) return;
  TBillDocument* bill = NewReceipt(5, 2);
  bill->Save();
  bill->PostToAccounts();
  const int count = Count();
  // Returns the error's message, or "(no error)" when the action did not throw.
  auto refused = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const EKorvathError& e) {
      return e.Message();
    }
    return QStringLiteral("(no error)");
  };
  // a posted bill cannot be deleted, nor posted twice
  QCOMPARE(refused([&] { bill->Delete(); }), QStringLiteral("已记账不能删除"));
  QCOMPARE(refused([&] { bill->PostToAccounts(); }), QStringLiteral("已记账不能修改"));
  // a settlement of an earlier period than the last one, the undo of a month never settled
  SettleMonth(*A, 1, TSettlePeriod{2020, 2}, 1, false);
  const int afterSettle = Count();
  QCOMPARE(afterSettle, count + 1);
  QVERIFY(refused([&] { SettleMonth(*A, 1, TSettlePeriod{2020, 1}, 1, false); }) != QStringLiteral("(no error)"));
  QVERIFY(!UnsettleMonth(*A, 1, TSettlePeriod{2019, 5}));
  // a duplicate operator, a receipt with a failing statement after its entry was noted
  QCOMPARE(refused([&] { SaveOperator(*A, 0, QStringLiteral("admin"), {}, {}); }), MsgDuplicateOperatorName());
  // The entry is noted before the statement fails, so the failure must take the noted entry back
  // with it.
  QVERIFY(refused([&] {
            RunStockAction(*A, [&] {
              JournalNote(*A, QStringLiteral("测试"), QStringLiteral("单据"), QStringLiteral("X"));
              A->ExecSQL(QStringLiteral("insert into NoSuchTable values (1)"), true, false);
            });
          }) != QStringLiteral("(no error)"));
  // a transaction rolled back by its guard takes its entry along
  {
    TTransaction tr(*A);
    A->ExecSQL(QStringLiteral("update MStore set StoreName='改' where StoreId=1"));
    JournalNote(*A, QStringLiteral("修改资料"), QStringLiteral("仓库"), QStringLiteral("改"));
  }
  QCOMPARE(Count(), afterSettle);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select StoreName from MStore where StoreId=1"), {}), QStringLiteral("一号库"));
  // Clearing the failing statement's error box keeps cleanup's error check from failing.
  FMsgs->Clear();  // the failing statement's error box
}

void TestOperationJournal::journalWindowFiltersViewsAndChecks() {
  if (!A) return;
  TBillDocument* bill = NewReceipt(10, 5);
  bill->Save();
  bill->Detail()->SetRecNo(0);
  bill->Detail()->SetFieldValue(QStringLiteral("Amount"), 12);
  bill->Detail()->Post();
  // Adds a second line of 3 × 4, so the bill goes from 1 line, 50.00, to 2 lines, 12 × 5 + 3 × 4 =
  // 72.00.
  bill->Detail()->Append();
  bill->Detail()->SetFieldValue(QStringLiteral("MaterialId"), 1);
  bill->Detail()->SetFieldValue(QStringLiteral("StoreId"), 1);
  bill->Detail()->SetFieldValue(QStringLiteral("Amount"), 3);
  bill->Detail()->SetFieldValue(QStringLiteral("Price"), 4);
  bill->Detail()->Post();
  bill->Save();
  // This hand-made entry carries a before/after change. Back-dating it afterwards keeps it out of
  // the default range, and it is also the edit that 校验 must find.
  JournalNote(*A, QStringLiteral("修改资料"), QStringLiteral("仓库"), QStringLiteral("一号库"),
              JournalChange({{QStringLiteral("StoreName"), QStringLiteral("旧库")}}, {{QStringLiteral("StoreName"), QStringLiteral("一号库")}}));
  // an entry of last year stays outside the default range of the last month
  A->ExecSQL(QStringLiteral("update OpJournal set OpTime='2000-01-01 00:00:00' where Action='修改资料'"));

  // Copies the GridFormat resources into the database folder before the window is opened.
  CopyTestResources(FDb->Folder(), {QStringLiteral("GridFormat")});
  TfrmOperationJournal w;
  w.resize(1100, 500);
  w.show();
  // the shipped layout: Chinese titles, the summary shown in place of the raw change
  QStringList titles;
  for (int c = 0; c < w.dbgMain->model()->columnCount(); ++c)
    if (!w.dbgMain->isColumnHidden(c)) titles << w.dbgMain->model()->headerData(c, Qt::Horizontal).toString();
  QCOMPARE(titles, (QStringList{QStringLiteral("编号"), QStringLiteral("时间"), QStringLiteral("操作员"), QStringLiteral("计算机"), QStringLiteral("操作"),
                                QStringLiteral("对象类别"), QStringLiteral("对象"), QStringLiteral("变更内容")}));
  QCOMPARE(w.FList->RowCount(), 2);  // newest first: the save again, the new bill
  QCOMPARE(w.FList->Value(0, QStringLiteral("Action")).toString(), QStringLiteral("修改单据"));
  QCOMPARE(w.FList->Value(0, QStringLiteral("Summary")).toString(), QStringLiteral("1 行，金额 50.00 → 2 行，金额 72.00"));
  // filters: object, action, operator, date range (texts with quotes stay texts)
  w.edtObject->setText(QStringLiteral("x'\\%"));
  QTest::mouseClick(w.btnQuery, Qt::LeftButton);
  QCOMPARE(w.FList->RowCount(), 0);
  w.edtObject->setText(bill->Header.BillCode);
  w.cbxAction->setCurrentIndex(w.cbxAction->findData(QStringLiteral("新增单据")));
  QTest::mouseClick(w.btnQuery, Qt::LeftButton);
  QCOMPARE(w.FList->RowCount(), 1);
  w.cbxAction->setCurrentIndex(0);
  w.cbxOperator->setCurrentIndex(w.cbxOperator->findData(QStringLiteral("Admin")));
  w.edtObject->clear();
  // Moving the start back to 1999-12-01 brings in the back-dated note. It still appears in row 0,
  // so its row order does not follow OpTime.
  w.dtpBegin->setDate(QDate(1999, 12, 1));
  QTest::mouseClick(w.btnQuery, Qt::LeftButton);
  QCOMPARE(w.FList->RowCount(), 3);
  QCOMPARE(w.FList->Value(0, QStringLiteral("Summary")).toString(), QStringLiteral("StoreName：旧库 → 一号库"));

  // 查看 of the bill saved again: its lines and totals before and after
  w.FList->SetCurrentRow(1);
  // Row 1 is the bill saved again. Column 5 holds the amount and column 2 the material name.
  std::unique_ptr<QDialog> view(w.tbViewClick(false));
  auto* entry = qobject_cast<TfrmJournalEntry*>(view.get());
  QVERIFY(entry && entry->dbgBefore && entry->dbgAfter);
  QCOMPARE(entry->dbgBefore->rowCount(), 1);
  QCOMPARE(entry->dbgAfter->rowCount(), 2);
  QCOMPARE(entry->dbgBefore->item(0, 5)->text(), QStringLiteral("10"));
  QCOMPARE(entry->dbgAfter->item(0, 5)->text(), QStringLiteral("12"));
  QCOMPARE(entry->dbgAfter->item(1, 2)->text(), QStringLiteral("螺丝"));
  QVERIFY(entry->findChild<QLabel*>(QStringLiteral("lblAfter"))->text().contains(QStringLiteral("金额 72.00")));
  // Screenshots are saved only when KORVATH_SHOT_DIR is set.
  const QString shots = qEnvironmentVariable("KORVATH_SHOT_DIR");
  if (!shots.isEmpty()) {
    w.grab().save(shots + QStringLiteral("/operation_journal.png"));
    entry->resize(900, 560);
    entry->show();
    QTest::qWait(50);
    entry->grab().save(shots + QStringLiteral("/operation_journal_entry.png"));
  }
  // 查看 of a row's change
  w.FList->SetCurrentRow(0);
  // Row 0 is the store note, whose view shows a field grid with the old and new value of each
  // changed field.
  std::unique_ptr<QDialog> row(w.tbViewClick(false));
  auto* fields = qobject_cast<TfrmJournalEntry*>(row.get());
  QVERIFY(fields && fields->dbgFields);
  QCOMPARE(fields->dbgFields->rowCount(), 1);
  QCOMPARE(fields->dbgFields->item(0, 1)->text(), QStringLiteral("旧库"));
  QCOMPARE(fields->dbgFields->item(0, 2)->text(), QStringLiteral("一号库"));

  // 校验: the hand-made date change is found and its row made current
  w.tbCheck->trigger();
  QVERIFY2(FMsgs->Last().startsWith(QStringLiteral("操作日志校验未通过：操作日志第 ")), qPrintable(FMsgs->Last()));
  QCOMPARE(w.FList->CurrentRow(), 0);
  // a wrong range is refused with a message
  w.dtpBegin->setDate(QDate(2030, 1, 1));
  w.dtpEnd->setDate(QDate(2029, 1, 1));
  QTest::mouseClick(w.btnQuery, Qt::LeftButton);
  QCOMPARE(FMsgs->Last(), QStringLiteral("开始日期不能晚于结束日期！"));
  QCOMPARE(w.FList->RowCount(), 3);
  FMsgs->Clear();
}

void TestOperationJournal::checkNamesTheFirstBrokenEntry_data() {
  QTest::addColumn<QString>("tamper");
  // Each tamper statement uses %1 to %5 for the ids of the five entries the test writes. A
  // brokenEntry of 6 means the row the tamper itself inserts.
  QTest::addColumn<int>("brokenEntry");  // 1-based position of the entry named; 0: the end
  QTest::addColumn<QString>("says");
  QTest::newRow("changed") << "update OpJournal set ObjectCode='假' where JournalId=%3" << 3 << "内容已被改动";
  QTest::newRow("changed time") << "update OpJournal set OpTime='2000-01-01 00:00:00' where JournalId=%2" << 2 << "内容已被改动";
  // Removing entry 3 is reported at entry 4, the first one whose predecessor is gone.
  QTest::newRow("removed") << "delete from OpJournal where JournalId=%3" << 4 << "有 1 条记录被删除";
  QTest::newRow("removed at the end") << "delete from OpJournal where JournalId=%5" << 0 << "末尾有 1 条记录被删除";
  QTest::newRow("inserted copy")
      << "insert into OpJournal (Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, PrevHash, Hash) "
         "select Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, PrevHash, Hash from OpJournal where JournalId=%2"
      << 6 << "后来插入";
  // The fake row takes Seq+1 and entry 5's Hash as PrevHash, but it copies the Hash unchanged
  // while changing the Action.
  QTest::newRow("inserted new")
      << "insert into OpJournal (Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, PrevHash, Hash) "
         "select Seq+1, OpTime, OperatorId, OperatorName, Computer, '删除单据', ObjectKind, ObjectCode, Detail, Hash, Hash from OpJournal where JournalId=%5"
      << 6 << "后来插入";
}

void TestOperationJournal::checkNamesTheFirstBrokenEntry() {
  if (!A) return;
  QFETCH(QString, tamper);
  QFETCH(int, brokenEntry);
  QFETCH(QString, says);
  QList<qint64> ids;
  for (int i = 1; i <= 5; ++i) {
    // The stored names contain a quote and a backslash, so the hashed detail includes characters
    // that need escaping.
    JournalNote(*A, QStringLiteral("修改资料"), QStringLiteral("仓库"), QStringLiteral("库%1").arg(i),
                QJsonObject{{QStringLiteral("after"), QJsonObject{{QStringLiteral("StoreName"), QStringLiteral("库'%1\\").arg(i)}}}});
    ids << LastId();
  }
  const qint64 before = Count();
  const TJournalCheck ok = CheckJournal(*A);
  QVERIFY2(ok.ok, qPrintable(ok.message));
  QCOMPARE(ok.entries, before);
  // An untouched journal must pass, with the message stating the total count.
  QCOMPARE(ok.message, QStringLiteral("操作日志完整：共 %1 条记录，校验通过。").arg(before));

  // positions count from the first of the five entries
  QString sql = tamper;
  // QStringLiteral("%%1").arg(3) yields "%3", which is then replaced by the id of the third entry.
  for (int i = 0; i < 5; ++i) sql.replace(QStringLiteral("%%1").arg(i + 1), QString::number(ids[i]));
  A->ExecSQL(sql);
  const TJournalCheck broken = CheckJournal(*A);
  QVERIFY(!broken.ok);
  QVERIFY2(broken.message.contains(says), qPrintable(broken.message));
  // 0 stands for the end of the journal, 1 to 5 index the five ids, and 6 is the inserted row,
  // which has the highest JournalId. For example, the "removed" row expects ids[3].
  const qint64 expectedId = brokenEntry == 0 ? 0 : brokenEntry <= 5 ? ids[brokenEntry - 1] : LastId();
  QCOMPARE(broken.brokenId, expectedId);
  // When a particular entry is named, the message must give its id as "第 id 号".
  if (expectedId) QVERIFY2(broken.message.contains(QStringLiteral("第 %1 号").arg(expectedId)), qPrintable(broken.message));
}

QTEST_MAIN(TestOperationJournal)
#include "test_operation_journal.moc"
