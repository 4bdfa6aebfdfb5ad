// The transfer, the stock count and the project and department bills as a storekeeper
// uses them: typed into their windows, saved, loaded again and deleted.
#include "BillWindowSupport.h"
#include "BillWindows.h"
#include "KorvathUtils.h"
#include "TLoginLogic.h"
#include "TfrmMain.h"
#include "TfrmMatCheck.h"
#include "TfrmMatTransfer.h"
#include "TfrmPartyBills.h"

#include "TTreeUtils.h"

#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

// With KORVATH_SNAPSHOT_DIR set, the windows are saved as pictures and their print-outs
// as PDF files there, to be looked at.
static void Snapshot(TfrmBaseBill& w, const QString& name, bool print) {
  // Snapshot does nothing unless KORVATH_SNAPSHOT_DIR is set and non-empty, so ordinary runs write
  // no files; the window picture is saved before any printing is prepared.
  const QString dir = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
  if (dir.isEmpty()) return;
  w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  if (!print) return;
  // The report is filled by PreparePrintReport first, as the tests also do before reading its
  // texts, so the exported PDF carries the bill's values.
  w.PreparePrintReport();
  w.frxReport1.ExportPdf(dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
}

// Each private slot is one test, and QTest runs init before and cleanup after every one of them,
// so each test starts from the same rows seeded in init.
class KindWindows : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void eachKindHasItsWindow();
  void mainWindowOpensThemWithTheRightsCheck();
  void transferMovesBetweenStores();
  void transferToForbiddenStoreWritesNothing();
  void countBooksSignedDifferences();
  void treePickersFillTheirOwnBox();
  void partyBills_data();
  void partyBills();

private:
  // Stock gives the on-hand quantity of a material in a store through StockOnHand, and Count gives
  // how many rows a query returns; together they check what a save or a delete wrote.
  double Stock(int store, int material) { return StockOnHand(*A, store, material, 0); }
  int Count(const QString& sql) { return A->RecordCount(sql); }
};

// When Start leaves A null, init returns before seeding anything.
void KindWindows::init() {
  Start();
  if (!A) return;
  // The doubled apostrophe is SQL quoting, so the stored project name is 一号'工程, the same text that
  // partyBills types as the party.
  A->ExecSQL(QStringLiteral("insert into Project (ProjectName, BeginDate) values ('一号''工程', %1)").arg(A->Dialect().DateLiteral(QDateTime(QDate(2026, 1, 1), QTime(0, 0)))));
  A->ExecSQL(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('维修部', 0, 0, 1)"));
  A->ExecSQL(QStringLiteral("insert into Employee (DepartmentId, EmployeeName, IsDimission) values (1, '张三', 0)"));
  // Store 1 holds 10 of material 1 and 3 of material 2; later checks depend on these numbers: a
  // transfer of 5 leaves 5 in each store, and an issue of 12 leaves −2.
  UpdateStock(*A, 1, 1, 0, 10);  // 螺丝
  UpdateStock(*A, 1, 2, 0, 3);   // 垫片
}

void KindWindows::cleanup() { Finish(); }

// For every kind, the factory must exist and must build a widget of exactly the kind's class that
// is a TfrmBaseBill, with matching caption and title and every header box reachable by its edit
// name; unique_ptr destroys each window before the next kind is made.
void KindWindows::eachKindHasItsWindow() {
  for (const TBillKind& k : BillKinds()) {
    auto make = BillWindowFactory(k.FormClass);
    QVERIFY2(make, qPrintable(k.FormClass));
    std::unique_ptr<QWidget> w(make());
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), k.FormClass);
    auto* bill = qobject_cast<TfrmBaseBill*>(w.get());
    QVERIFY(bill);
    QCOMPARE(bill->windowTitle(), k.Caption);
    QCOMPARE(bill->lblTitle->text(), k.Title);
    for (const TBillHeaderBox& box : k.HeaderBoxes) QVERIFY2(bill->HeaderEdit(box.EditName), qPrintable(box.EditName));
  }
}

void KindWindows::mainWindowOpensThemWithTheRightsCheck() {
  // The project and department flags are set before TfrmMain is built, and the check below
  // requires each of their menu items to be enabled.
  App->FEnableProject = App->FEnableDepartment = true;
  TfrmMain frmMain;
  frmMain.show();
  StartSession(QStringLiteral("Admin"), QString());
  TModalAnswers modal;  // the main window has set up its own form host: answer after it
  QStringList opened;
  auto record = [&opened](QWidget* f) { opened << QString::fromLatin1(f->metaObject()->className()); };
  // menu items of the 仓库 menu and the tool bar's 工程 buttons
  const QList<std::pair<const char*, const char*>> entries{
      {"N16", "TfrmMatTransfer"},           {"N42", "TfrmMatCheck"},
      {"miProjectIssue", "TfrmProjectIssue"}, {"miProjectReturn", "TfrmProjectReturn"},
      {"miProjectIn", "TfrmProjectIn"},       {"miDepartmentIssue", "TfrmDepartmentIssue"},
      {"miDepartmentReturn", "TfrmDepartmentReturn"}};
  QStringList expected;
  for (const auto& [item, formClass] : entries) {
    QAction* a = frmMain.Item(QLatin1String(item));
    QVERIFY2(a && a->isEnabled(), item);
    // One answer is queued before each trigger, so the modal window that the trigger opens is
    // handed to record, which appends its class name; the order of opened must then match
    // expected.
    modal.answers << record;
    a->trigger();
    expected << QLatin1String(formClass);
  }
  for (const char* tool : {"tbProjectIssue", "tbProjectReturn", "tbProjectIn"}) {
    QToolButton* b = frmMain.ToolButton(QLatin1String(tool));
    QVERIFY2(b && b->isEnabled(), tool);
    modal.answers << record;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The three tool buttons open the same project forms as their menu items, and they come after
  // the seven menu entries, which makes ten expected windows in all.
  expected << QStringLiteral("TfrmProjectIssue") << QStringLiteral("TfrmProjectReturn") << QStringLiteral("TfrmProjectIn");
  QCOMPARE(opened, expected);
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")), QStringList());

  // an operator without the right to open the transfer is refused, and no window opens
  A->ExecSQL(QStringLiteral("delete from PV_RolePrivilege where PrivilegeId in (select PrivilegeId from PV_Privilege where FormId in "
                            "(select FormId from PV_Form where FormCode='TfrmMatTransfer'))"));
  // No answer is queued for this trigger; with the transfer's privileges deleted, the check
  // expects the rights warning, and opened keeps its size because no window is recorded.
  frmMain.Item(QStringLiteral("N16"))->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")), QStringList{QStringLiteral("对不起,你没有操作“打开”功能的权限!")});
  QCOMPARE(opened.size(), expected.size());
  QCOMPARE(modal.unexpected, QStringList());
}

// The first window lives in its own block, so it is destroyed before the stock is checked and
// before the bill is opened again.
void KindWindows::transferMovesBetweenStores() {
  int billId = 0;
  {
    TfrmMatTransfer w;
    Open(w);
    QVERIFY(!w.tbAccount->isVisible());
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblFromStore"))->text(), QStringLiteral("收货仓库："));
    TypeText(w.edtStore, QStringLiteral("一号库"));
    TypeText(w.edtToStore, QStringLiteral("二号库"));
    EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("5"));
    // The row's store is taken from the header's source store, not from the receiving store.
    QCOMPARE(Cell(w, 0, QStringLiteral("StoreName")), QStringLiteral("一号库"));
    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
    billId = w.FBillId;
    QVERIFY(billId > 0);
    // The bill code is DC followed by the id padded with zeros to eight digits, so id 7 gives
    // DC00000007.
    QCOMPARE(w.dbedtBillCode->text(), QStringLiteral("DC%1").arg(billId, 8, 10, QLatin1Char('0')));
    // printed without a template of its own: the receiving store beside the source store
    w.PreparePrintReport();
    QCOMPARE(w.frxReport1.FindText(QStringLiteral("meFromStoreName"))->Text, QStringLiteral("二号库"));
    QCOMPARE(w.frxReport1.FindText(QStringLiteral("meStoreName"))->Text, QStringLiteral("一号库"));
    Snapshot(w, QStringLiteral("transfer"), true);
    w.close();
  }
  // Moving 5 of material 1 leaves 10 − 5 = 5 in store 1 and 0 + 5 = 5 in store 2. The save stores
  // two detail rows, an H row for the source store and an S row for the receiving store.
  QCOMPARE(Stock(1, 1), 5.0);
  QCOMPARE(Stock(2, 1), 5.0);
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail where MovementId=311 and DebitCredit='H' and StoreId=1 and Amount=5")), 1);
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail where MovementId=311 and DebitCredit='S' and StoreId=2 and Amount=5")), 1);

  // opened again: one grid row, both stores in the header; 删除 gives both stores back
  TfrmMatTransfer w;
  // FBillId is set before Open, so the window loads the stored bill and does not start a new one.
  w.FBillId = billId;
  Open(w);
  QCOMPARE(w.VTableDetail()->RecordCount(), 1);
  QCOMPARE(w.edtStore->text(), QStringLiteral("一号库"));
  QCOMPARE(w.edtToStore->text(), QStringLiteral("二号库"));
  QVERIFY(w.tbDeleteBill->isEnabled());
  // Yes is queued before the delete because the delete asks a question first; after it, both
  // stocks are back to 10 and 0 and both tables are empty.
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  w.tbDeleteBill->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("确定要删除该单据吗？")});
  QCOMPARE(Stock(1, 1), 10.0);
  QCOMPARE(Stock(2, 1), 0.0);
  QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail")), 0);
  w.close();
}

void KindWindows::transferToForbiddenStoreWritesNothing() {
  // Only store 1 is authorized, so the receiving store 二号库 is refused by name. Nothing is written
  // and both stocks stay as seeded.
  App->FAuthorizedStores = {QStringLiteral("1")};
  TfrmMatTransfer w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtToStore, QStringLiteral("二号库"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("4"));
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("您无权操作：二号库")});
  QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail")), 0);
  QCOMPARE(Stock(1, 1), 10.0);
  QCOMPARE(Stock(2, 1), 0.0);
  // still the new bill it was, the rows kept for another try
  QCOMPARE(w.FBillId, 0);
  QVERIFY(!w.tbDeleteBill->isEnabled());
  QCOMPARE(Cell(w, 0, QStringLiteral("MaterialCode")), QStringLiteral("A001"));
  // a receiving store that does not exist
  FMsgs->Clear();
  // The box is cleared first, because TypeText would otherwise add to the old store name.
  w.edtToStore->clear();
  TypeText(w.edtToStore, QStringLiteral("三号库"));
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("收货仓库错误!")});
  QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
  // No is queued because the window still holds unsaved rows and asks before it closes.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

// The amounts of a count are signed differences: +2 adds to the stock and −5 takes away. The first
// save is refused because 5 cannot come out of the 3 on hand, and nothing is written.
void KindWindows::countBooksSignedDifferences() {
  UpdateStock(*A, 1, 3, 0, 1);  // 垫圈
  int billId = 0;
  {
    TfrmMatCheck w;
    Open(w);
    QVERIFY(!w.tbPriview->isVisible());
    QVERIFY(!w.tbPrint->isVisible());
    QVERIFY(!w.tbAccount->isVisible());
    QVERIFY(!w.ledtSumMoney->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.edtStore);
    TypeText(w.edtStore, QStringLiteral("一号库"));
    EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("2"));
    EnterRow(w, 1, QStringLiteral("A002"), QStringLiteral("-5"));
    // a shortage of 5 where 3 are on hand
    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("物料【垫片】在仓库【一号库】中的库存不足！")});
    QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
    QCOMPARE(Stock(1, 1), 10.0);
    QCOMPARE(Stock(1, 2), 3.0);
    FMsgs->Clear();
    TypeInCell(w, 1, QStringLiteral("Amount"), QStringLiteral("-2"), false);
    TypeInCell(w, 2, QStringLiteral("MaterialName"), QStringLiteral("垫圈"));
    TypeInCell(w, 2, QStringLiteral("Amount"), QStringLiteral("0"), false);
    // The shown sum adds the signed rows: 2 + (−2) + 0 = 0.
    QCOMPARE(w.ledtSumAmount->text(), QStringLiteral("0"));
    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
    billId = w.FBillId;
    QVERIFY(billId > 0);
    Snapshot(w, QStringLiteral("stockcount"), false);
    w.close();
  }
  // After the save the stocks are 10 + 2 = 12, 3 − 2 = 1, and 1 + 0 = 1.
  QCOMPARE(Stock(1, 1), 12.0);
  QCOMPARE(Stock(1, 2), 1.0);
  QCOMPARE(Stock(1, 3), 1.0);
  const QList<QSqlRecord> rows =
      A->ReadRows(QStringLiteral("select MaterialId, MovementId, DebitCredit, Amount from MDocumentDetail where BillId=%1 order by ItemNo").arg(billId));
  QCOMPARE(rows.size(), 3);
  // Each row is stored with a non-negative amount: the expected data pairs the +2 and 0 rows with
  // 701 and S, and the −2 row with 702 and H.
  const QList<std::tuple<int, int, QString, double>> expected{{1, 701, "S", 2.0}, {2, 702, "H", 2.0}, {3, 701, "S", 0.0}};
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(rows[i].value(0).toInt(), std::get<0>(expected[i]));
    QCOMPARE(rows[i].value(1).toInt(), std::get<1>(expected[i]));
    // DebitCredit is trimmed before the comparison, so padding in the stored value does not affect
    // it.
    QCOMPARE(rows[i].value(2).toString().trimmed(), std::get<2>(expected[i]));
    QCOMPARE(rows[i].value(3).toDouble(), std::get<3>(expected[i]));
  }

  // loaded again the shortage shows as −2; saved unchanged it moves nothing more
  TfrmMatCheck w;
  // On reload the H row shows again as −2. Saving it unchanged leaves the stock at 12 and 1, so a
  // resave replaces the bill's movement and does not add it again. The delete then restores 10, 3
  // and 1.
  w.FBillId = billId;
  Open(w);
  QCOMPARE(w.VTableDetail()->RecordCount(), 3);
  QCOMPARE(w.VTableDetail()->Value(1, QStringLiteral("Amount")).toDouble(), -2.0);
  QCOMPARE(w.ledtSumAmount->text(), QStringLiteral("0"));
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  QCOMPARE(Stock(1, 1), 12.0);
  QCOMPARE(Stock(1, 2), 1.0);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  w.tbDeleteBill->trigger();
  QCOMPARE(Stock(1, 1), 10.0);
  QCOMPARE(Stock(1, 2), 3.0);
  QCOMPARE(Stock(1, 3), 1.0);
  w.close();
}

void KindWindows::treePickersFillTheirOwnBox() {
  // choose requires a visible selector, searches the whole tree for an exact match, makes the
  // first hit current and presses Return to pick it.
  auto choose = [](TTreeSelector* s, const QString& text) {
    QVERIFY(s && s->isVisible());
    const QList<QTreeWidgetItem*> found = s->tvSelector->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    s->tvSelector->setCurrentItem(found.first());
    QTest::keyClick(s->tvSelector, Qt::Key_Return);
  };
  // 二号库 below 一号库: the receiving store is chosen from the tree, below the source box
  A->ExecSQL(QStringLiteral("update MStore set TopId=1 where StoreId=2"));
  {
    TfrmMatTransfer w;
    Open(w);
    TypeText(w.edtStore, QStringLiteral("一号库"));
    w.findChild<QToolButton*>(QStringLiteral("btnToStore"))->click();
    TTreeSelector* s = w.findChild<TTreeSelector*>(QStringLiteral("edtToStoreTree"));
    QVERIFY(s);
    // The selector is 180×200 and opens just below the source box, in global coordinates; picking
    // fills only edtToStore.
    QCOMPARE(s->size(), QSize(180, 200));
    QCOMPARE(s->geometry().topLeft(), w.edtStore->mapToGlobal(QPoint(0, w.edtStore->height())));
    choose(s, QStringLiteral("二号库"));
    QCOMPARE(w.edtToStore->text(), QStringLiteral("二号库"));
    QCOMPARE(w.edtStore->text(), QStringLiteral("一号库"));
    w.close();  // no rows: nothing to ask
  }
  // a department below another: its own name goes into the department box
  A->ExecSQL(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('电工组', 1, 0, 1)"));
  TfrmDepartmentIssue w;
  Open(w);
  w.findChild<QToolButton*>(QStringLiteral("btnDepartment"))->click();
  // findChild with no name takes the first TTreeSelector found under the window.
  choose(w.findChild<TTreeSelector*>(), QStringLiteral("电工组"));
  QCOMPARE(w.edtParty->text(), QStringLiteral("电工组"));
  w.close();
  QCOMPARE(FMsgs->unexpected, QStringList());
}

// The issued amount is 12 against the 10 on hand, so stockAfter is 10 − 12 = −2 for the project
// issue, 10 + 12 = 22 for the returns and the project in, and 10 for the refused department issue.
void KindWindows::partyBills_data() {
  QTest::addColumn<QString>("formClass");
  QTest::addColumn<QString>("party");
  QTest::addColumn<QString>("employee");
  QTest::addColumn<QString>("error");  // of an issue of 12 where 10 are on hand
  QTest::addColumn<double>("stockAfter");
  // a project issue may take the store below zero; a department issue may not
  QTest::newRow("工程发料单") << "TfrmProjectIssue" << "一号'工程" << "张三" << "" << -2.0;
  QTest::newRow("工程退料单") << "TfrmProjectReturn" << "一号'工程" << "" << "" << 22.0;
  QTest::newRow("工程入库单 无此员工") << "TfrmProjectIn" << "一号'工程" << "李四" << "" << 22.0;
  QTest::newRow("部门发料单") << "TfrmDepartmentIssue" << "维修部" << "张三" << "物料【螺丝】在仓库【一号库】中的库存不足！" << 10.0;
  QTest::newRow("部门退料单") << "TfrmDepartmentReturn" << "维修部" << "李四" << "" << 22.0;
}

// Each row first saves with no party and expects the kind's PartyError with nothing written. It
// then sets amount 12, the party and the employee, and saves again.
void KindWindows::partyBills() {
  QFETCH(QString, formClass);
  QFETCH(QString, party);
  QFETCH(QString, employee);
  QFETCH(QString, error);
  QFETCH(double, stockAfter);
  const TBillKind& kind = BillKind(formClass);
  std::unique_ptr<QWidget> made(BillWindowFactory(formClass)());
  auto* w = qobject_cast<TfrmPartyBill*>(made.get());
  QVERIFY(w);
  Open(*w);
  QVERIFY(!w->tbAccount->isVisible());
  QCOMPARE(QApplication::focusWidget(), w->edtParty);
  // without the project or department nothing is written
  TypeText(w->edtStore, QStringLiteral("一号库"));
  EnterRow(*w, 0, QStringLiteral("A001"), QStringLiteral("1"));
  w->tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{kind.PartyError});
  QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
  FMsgs->Clear();
  TypeInCell(*w, 0, QStringLiteral("Amount"), QStringLiteral("12"), false);
  TypeText(w->edtParty, party);
  TypeText(w->edtEmployee, employee);
  w->tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), error.isEmpty() ? QStringList() : QStringList{error});
  QCOMPARE(Stock(1, 1), stockAfter);
  // A refused save writes no bill; No is queued so that closing with unsaved rows does not keep
  // the window open.
  if (!error.isEmpty()) {
    QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
    FMsgs->answers.enqueue(TMsgAnswer::No);
    w->close();
    return;
  }
  const int billId = w->FBillId;
  QCOMPARE(w->dbedtBillCode->text(), kind.Prefix + QStringLiteral("%1").arg(billId, 8, 10, QLatin1Char('0')));
  const TPartyTable p = PartyTable(kind.Party);
  // 张三 is the only seeded employee, with id 1; 李四 matches no one, so the detail row is expected to
  // hold 0.
  const int employeeId = employee == QStringLiteral("张三") ? 1 : 0;  // a name that matches nobody is stored as 0
  // The party's id field must equal 1, the id of the single seeded project or department, together
  // with the kind's movement id and debit or credit mark.
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail where BillId=%1 and %2=1 and EmployeeId=%3 and MovementId=%4 and DebitCredit='%5'")
                     .arg(billId)
                     .arg(p.idField)
                     .arg(employeeId)
                     .arg(int(kind.MovementId))
                     .arg(kind.DebitCredit)),
           1);
  // the print-out: the party in the kind's memo, the total as "#.00" where the kind prints one
  w->PreparePrintReport();
  TPrintObject* partyMemo = w->frxReport1.FindText(kind.PartyMemo);
  QVERIFY2(partyMemo, qPrintable(kind.PartyMemo));
  QCOMPARE(partyMemo->Text, party);
  QCOMPARE(w->frxReport1.FindText(QStringLiteral("meStoreName"))->Text, QStringLiteral("一号库"));
  const TPrintObject* total = w->frxReport1.FindText(QStringLiteral("meTotal"));
  const TPrintObject* great = w->frxReport1.FindText(QStringLiteral("meTotalGreat"));
  if (kind.TotalFormat == TBillTotalFormat::Fixed2) {
    QVERIFY(total && great);
    // 12 × 4 = 48, printed as 48.00, with the same sum written in words beside it.
    QCOMPARE(total->Text, QStringLiteral("48.00"));  // 12 at the standard cost 4
    QCOMPARE(great->Text, QStringLiteral("肆拾捌元整"));
  } else {
    QVERIFY(!total || total->Text.isEmpty());
  }
  if (formClass == QLatin1String("TfrmProjectIssue")) Snapshot(*w, QStringLiteral("projectissue"), true);
  w->close();

  // loaded again: the party and the employee by name (none for 0)
  std::unique_ptr<QWidget> again(BillWindowFactory(formClass)());
  auto* l = qobject_cast<TfrmPartyBill*>(again.get());
  l->FBillId = billId;
  Open(*l);
  QCOMPARE(l->edtParty->text(), party);
  // An employee id of 0 loads as an empty employee box.
  QCOMPARE(l->edtEmployee->text(), employeeId ? employee : QString());
  QCOMPARE(l->edtStore->text(), QStringLiteral("一号库"));
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  l->tbDeleteBill->trigger();
  // Deleting the bill takes back the movement, so material 1 in store 1 returns to 10.
  QCOMPARE(Stock(1, 1), 10.0);
  l->close();
}

// QTEST_MAIN supplies main and runs the slots in order; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(KindWindows)
#include "test_kind_windows.moc"
