// The payment and receipt windows and the four finance lists, driven as a user drives
// them, on SQLite and MariaDB: picking the vendor, the automatic allocation in the grid,
// a line typed by hand, refusals that leave the window and the database as they were,
// 开单 and 删除; the lists opened from the 财务 menu with the month of today, the
// detail list following the current payable and sorting on its own, and the deletes.
#include "BillWindowSupport.h"
#include "FinanceFixture.h"
#include "FinanceReports.h"
#include "KorvathApp.h"
#include "TListPanel.h"
#include "TLoginLogic.h"
#include "TfrmMain.h"
#include "TfrmPay.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

class TestFinanceWindows : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void paymentFromPickerToDelete();
  void refusedSaveKeepsTheWindow();
  void receiptWindowKeepsEveryLine();
  void enterKeys();
  void payablesListWithDetail();
  void paymentListOpensAndDeletes();
  void receivableWithOnlyEmptyLinesIsDeleted();
  // Rows from this function run financeMenuOpensTheLists once each, and QFETCH reads the columns
  // by name and type.
  void financeMenuOpensTheLists_data();
  void financeMenuOpensTheLists();
  void savedPaymentIsListedAtOnce();

private:
  // The text of a cell of the allocation grid.
  static QString GridText(TfrmPay& w, int row, int col) { return w.dbgDetail->model()->index(row, col).data().toString(); }
  // Makes the cell current, opens its editor and types into that editor inside the viewport, so
  // the text goes through the same delegate a user's typing would. A failed QVERIFY here only
  // returns from this helper; the calling test goes on to its next check.
  static void TypeInGrid(QTableView* grid, int row, int col, const QString& text) {
    const QModelIndex idx = grid->model()->index(row, col);
    QVERIFY(idx.isValid());
    grid->setFocus();
    grid->setCurrentIndex(idx);
    grid->edit(idx);
    TypeInOpenEditor(grid->viewport(), text);
  }
  // Looks up a child QAction by object name and requires it to be enabled before triggering it, so
  // a greyed-out button fails the test instead of silently doing nothing.
  static void Click(QWidget* w, const char* action) {
    auto* a = w->findChild<QAction*>(QLatin1String(action));
    QVERIFY2(a, action);
    QVERIFY2(a->isEnabled(), action);
    a->trigger();
  }
  // An empty result means the variable is unset, and every screenshot step is skipped.
  static QString Screens() { return qEnvironmentVariable("KORVATH_SCREENSHOT_DIR"); }
  // Triggers the named item of the main window and returns the report hosted in the active MDI
  // subwindow. The result is null when no subwindow is active or its widget is not a
  // TfrmFinanceReport.
  TfrmFinanceReport* OpenList(TfrmMain& w, const char* item) {
    w.Item(QLatin1String(item))->trigger();
    QMdiSubWindow* sub = w.MDIClient->activeSubWindow();
    return sub ? qobject_cast<TfrmFinanceReport*>(sub->widget()) : nullptr;
  }
  // Linear search of the list by the BillId column; -1 is what the tests compare with to prove a
  // bill is not listed.
  static int RowOf(TListPanel* list, int billId) {
    for (int i = 0; i < list->RowCount(); ++i)
      if (list->Value(i, QStringLiteral("BillId")).toInt() == billId) return i;
    return -1;
  }

  // Rebuilt and refilled in init, so every test starts from the same partners.
  TFinanceFixture F;
  // Prepared answers for modal windows. cleanup fails the test when a modal window came up with no
  // answer ready.
  std::unique_ptr<TModalAnswers> FModal;
  // Set in init from today's date: the first day at midnight, the last day at 23:59:59, and noon
  // on the day before the month starts.
  QDateTime thisMonth, lastDay, lastMonth;
};

void TestFinanceWindows::init() {
  StartSchemaTest();
  // With no agent from StartSchemaTest, nothing else is prepared.
  if (!A) return;
  CopyTestResources(FDb->Folder(), {QStringLiteral("GridFormat")});
  // Assigning a fresh fixture before Fill keeps ids from the previous test out of F.
  F = TFinanceFixture();
  F.Fill(*A);
  StartSession(QStringLiteral("Admin"), QString());
  App->FEnableFinance = true;
  FModal = std::make_unique<TModalAnswers>();
  const QDate today = QDate::currentDate();
  // A timestamp at the very end of the month checks that the month filter includes the whole last
  // day, not just its midnight.
  thisMonth = QDateTime(FirstDayOfMonth(today), QTime(0, 0));
  lastDay = QDateTime(LastDayOfMonth(today), QTime(23, 59, 59));
  // One day before the first of the month always falls in the previous month, so it is outside the
  // current-month lists.
  lastMonth = QDateTime(FirstDayOfMonth(today).addDays(-1), QTime(12, 0));
}

void TestFinanceWindows::cleanup() {
  // Any modal window that arrived without a prepared answer is listed by name in the failure
  // message.
  if (FModal) QVERIFY2(FModal->unexpected.isEmpty(), qPrintable(FModal->unexpected.join(QLatin1Char(','))));
  FModal.reset();
  FinishSchemaTest();
}

void TestFinanceWindows::paymentFromPickerToDelete() {
  // Two payables of the chosen vendor plus one of another vendor; the picker must list only the
  // first two.
  const int p1 = TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("100"), QStringLiteral("JC0001"));
  const int p2 = TFinanceFixture::Item(*A, PaySide(), F.vendor, lastDay, QStringLiteral("80"), QStringLiteral("JC0002"));
  TFinanceFixture::Item(*A, PaySide(), F.otherVendor, thisMonth, QStringLiteral("70"), QStringLiteral("JC0003"));
  // Makes p2 part-paid in a consistent way: PaidMoney 30 is backed by a payment line of 30, so the
  // paid amount still equals the sum of its lines. That leaves 50 open on p2.
  A->ExecSQL(QStringLiteral("update FPayable set PaidMoney=30 where BillId=%1").arg(p2));
  A->ExecSQL(QStringLiteral("insert into FPayDetail (BillId, ItemNo, PayableId, PayMoney) values (999, 1, %1, 30)").arg(p2));

  TfrmPay w;
  w.show();
  QCOMPARE(w.windowTitle(), QStringLiteral("付款单"));
  QCOMPARE(w.lblTitle->text(), QStringLiteral("付   款   单"));
  QVERIFY(!w.tbNewBill->isEnabled() && w.tbSave->isEnabled() && !w.tbDeleteBill->isEnabled());
  QCOMPARE(w.dbedtBillDate->date(), QDate::currentDate());
  auto* auto_ = w.findChild<QCheckBox*>(QStringLiteral("cbxAutoPay"));
  QVERIFY(auto_ && auto_->isChecked());
  // the vendor from the picker lists its open payables, oldest first
  FModal->answers << ChooseInSelector(QStringLiteral("VendorName"), F.vendorName);
  QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnVendor")), Qt::LeftButton);
  QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("edtVendor"))->text(), F.vendorName);
  QCOMPARE(w.dbgDetail->model()->rowCount(), 2);
  QCOMPARE(w.dbgDetail->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("已款金额"));
  // Row 0 is JC0001 because its date comes before p2's end-of-month date.
  QCOMPARE(GridText(w, 0, 2), QStringLiteral("JC0001"));
  // typing the amount spreads it
  TypeText(w.findChild<QLineEdit*>(QStringLiteral("dbedtPayMoney")), QStringLiteral("150"));
  QCOMPARE(GridText(w, 0, 5), QStringLiteral("100"));
  QCOMPARE(GridText(w, 1, 5), QStringLiteral("50"));
  // a line by hand
  TypeInGrid(w.dbgDetail, 1, 5, QStringLiteral("40.5"));
  QCOMPARE(GridText(w, 1, 5), QStringLiteral("40.5"));
  // The quote character must come back unchanged from FPay.Summary.
  TypeText(w.ebedtSummary, QStringLiteral("五月'货款"));
  Click(&w, "tbSave");
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  QVERIFY(w.FBillId > 0);
  // The displayed code is derived from the side and the new BillId.
  QCOMPARE(w.dbedtBillCode->text(), FinanceBillCode(PaySide(), w.FBillId));
  QVERIFY(w.tbNewBill->isEnabled() && !w.tbSave->isEnabled() && w.tbDeleteBill->isEnabled());
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p1), Cur("100"));
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p2), Cur("70.5"));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select Summary from FPay where BillId=%1").arg(w.FBillId), QString()), QStringLiteral("五月'货款"));
  // After saving, the paid column is reloaded and includes this payment: 30 + 40.5.
  QCOMPARE(GridText(w, 1, 4), QStringLiteral("70.5"));
  if (!Screens().isEmpty()) w.grab().save(Screens() + QStringLiteral("/payment.png"));

  // 删除 after the question returns the payables to what they were
  const int saved = w.FBillId;
  // With No to the question the bill stays, and FPay still has its one row.
  FMsgs->answers << TMsgAnswer::No;
  Click(&w, "tbDeleteBill");
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPay")), 1);
  FMsgs->answers << TMsgAnswer::Yes;
  Click(&w, "tbDeleteBill");
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), (QStringList{QStringLiteral("确定要删除该单据吗？"), QStringLiteral("确定要删除该单据吗？")}));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPay where BillId=%1").arg(saved)), 0);
  // Deleting takes back only this bill's lines: p1 drops to 0, and p2 returns to the 30 held by
  // the earlier line.
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p1), Cur("0"));
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p2), Cur("30"));
  QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("edtVendor"))->text(), QString());
  QCOMPARE(w.dbgDetail->model()->rowCount(), 0);
  // After a delete the window is empty; only 开单 is enabled.
  QVERIFY(w.tbNewBill->isEnabled() && !w.tbSave->isEnabled() && !w.tbDeleteBill->isEnabled());
  // 开单 starts the next bill in the same window
  Click(&w, "tbNewBill");
  QVERIFY(!w.tbNewBill->isEnabled() && w.tbSave->isEnabled());
  QCOMPARE(w.dbedtBillCode->text(), QString());
  // An empty string from InvariantFault means every paid amount still matches its lines.
  QCOMPARE(TFinanceFixture::InvariantFault(*A, PaySide()), QString());
}

void TestFinanceWindows::refusedSaveKeepsTheWindow() {
  // 80 owed and 30 already paid leaves 50 open, so a line of 60 is over the limit.
  const int p = TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("80"), QStringLiteral("JC0001"));
  A->ExecSQL(QStringLiteral("update FPayable set PaidMoney=30 where BillId=%1").arg(p));
  A->ExecSQL(QStringLiteral("insert into FPayDetail (BillId, ItemNo, PayableId, PayMoney) values (999, 1, %1, 30)").arg(p));
  TfrmPay w;
  w.show();
  auto* vendor = w.findChild<QLineEdit*>(QStringLiteral("edtVendor"));
  TypeText(vendor, F.vendorName);
  QCOMPARE(w.dbgDetail->model()->rowCount(), 1);
  // With automatic allocation off, typing the total must leave every line at 0.
  w.findChild<QCheckBox*>(QStringLiteral("cbxAutoPay"))->setChecked(false);
  TypeText(w.findChild<QLineEdit*>(QStringLiteral("dbedtPayMoney")), QStringLiteral("60"));
  QCOMPARE(GridText(w, 0, 5), QStringLiteral("0"));  // no automatic allocation
  TypeInGrid(w.dbgDetail, 0, 5, QStringLiteral("60"));
  Click(&w, "tbSave");
  // The refusal leaves everything as it was: no BillId, no code, Save still enabled, the typed 60
  // still in the grid, no FPay row and the payable unchanged.
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("付款金额错误")});
  QCOMPARE(w.FBillId, 0);
  QCOMPARE(w.dbedtBillCode->text(), QString());
  QVERIFY(w.tbSave->isEnabled() && !w.tbDeleteBill->isEnabled());
  QCOMPARE(GridText(w, 0, 5), QStringLiteral("60"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPay")), 0);
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p), Cur("30"));
  // corrected, the same window saves
  FMsgs->Clear();
  // 50 is exactly the open amount, so the same window saves and the payable becomes fully paid at
  // 80.
  TypeInGrid(w.dbgDetail, 0, 5, QStringLiteral("50"));
  Click(&w, "tbSave");
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p), Cur("80"));
  // a vendor name that names nobody
  Click(&w, "tbNewBill");
  // A name that matches no vendor is refused on save, and the earlier payment is still the only
  // FPay row.
  TypeText(vendor, QStringLiteral("无此供应商"));
  Click(&w, "tbSave");
  QCOMPARE(FMsgs->Last(), QStringLiteral("供应商错误!"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPay")), 1);
}

void TestFinanceWindows::receiptWindowKeepsEveryLine() {
  // Three receivables of one client; a receipt of 40 covers only the first and leaves 0 on the
  // other two.
  const int r1 = TFinanceFixture::Item(*A, ReceiveSide(), F.client, thisMonth, QStringLiteral("40"), QStringLiteral("CC0001"));
  TFinanceFixture::Item(*A, ReceiveSide(), F.client, thisMonth, QStringLiteral("50"), QStringLiteral("CC0002"));
  TFinanceFixture::Item(*A, ReceiveSide(), F.client, lastDay, QStringLiteral("60"), QStringLiteral("CC0003"));
  TfrmReceive w;
  w.show();
  QCOMPARE(w.windowTitle(), QStringLiteral("收款单"));
  QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("cbxAutoReceive")));
  TypeText(w.findChild<QLineEdit*>(QStringLiteral("edtClient")), F.clientName);
  QCOMPARE(w.dbgDetail->model()->rowCount(), 3);
  TypeText(w.findChild<QLineEdit*>(QStringLiteral("dbedtReceiveMoney")), QStringLiteral("40"));
  Click(&w, "tbSave");
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  QCOMPARE(w.dbedtBillCode->text(), FinanceBillCode(ReceiveSide(), w.FBillId));
  QVERIFY(w.dbedtBillCode->text().startsWith(QLatin1Char('R')));
  // Zero lines are stored too: three detail rows, two of them with ReceiveMoney 0.
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FReceiveDetail where BillId=%1").arg(w.FBillId)), 3);
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FReceiveDetail where BillId=%1 and ReceiveMoney=0").arg(w.FBillId)), 2);
  QCOMPARE(TFinanceFixture::Paid(*A, ReceiveSide(), r1), Cur("40"));
  // 开单 after saving starts an empty receipt
  Click(&w, "tbNewBill");
  QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("edtClient"))->text(), QString());
  QCOMPARE(w.dbgDetail->model()->rowCount(), 0);
}

void TestFinanceWindows::enterKeys() {
  TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("100"), QStringLiteral("JC0001"));
  TfrmPay w;
  w.show();
  // Activating the window and waiting for it makes the key clicks below reach the focused widget.
  QApplication::setActiveWindow(&w);
  QVERIFY(QTest::qWaitForWindowActive(&w));
  auto* vendor = w.findChild<QLineEdit*>(QStringLiteral("edtVendor"));
  auto* money = w.findChild<QLineEdit*>(QStringLiteral("dbedtPayMoney"));
  // Enter in the empty vendor box opens the picker
  FModal->answers << ChooseInSelector(QStringLiteral("VendorName"), F.vendorName);
  vendor->setFocus();
  // Return in the empty vendor box opens the picker; the answer queue being empty afterwards shows
  // it was used.
  QTest::keyClick(vendor, Qt::Key_Return);
  QCOMPARE(vendor->text(), F.vendorName);
  QVERIFY(FModal->answers.isEmpty());
  // an empty amount keeps the focus; a typed one moves on to the summary
  money->setFocus();
  QTest::keyClick(money, Qt::Key_Return);
  QCOMPARE(QApplication::focusWidget(), money);
  TypeText(money, QStringLiteral("5"));
  // Return after an amount moves focus to the summary and allocates the 5 to the only open
  // payable.
  QTest::keyClick(money, Qt::Key_Return);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ebedtSummary));
  QCOMPARE(GridText(w, 0, 5), QStringLiteral("5"));
}

void TestFinanceWindows::payablesListWithDetail() {
  // p1 and p2 are this month's, free belongs to the other vendor, and old is from last month,
  // outside the default list.
  const int p1 = TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("100"), QStringLiteral("JC0001"));
  const int p2 = TFinanceFixture::Item(*A, PaySide(), F.vendor, lastDay, QStringLiteral("80"), QStringLiteral("JC0002"));
  const int free = TFinanceFixture::Item(*A, PaySide(), F.otherVendor, thisMonth, QStringLiteral("70"), QStringLiteral("JC0003"));
  const int old = TFinanceFixture::Item(*A, PaySide(), F.vendor, lastMonth, QStringLiteral("10"), QStringLiteral("JC0000"));
  // oldest first: 10 on last month's, 20 on the first; then 80 on the first, 40 on the second
  QList<int> bills;
  for (const char* money : {"30", "120"}) {
    // The bill is built without a window, in the order used throughout this file: NewBill,
    // partner, ListItems, amount, AutoAllocateText, Save.
    TFinanceBill b(PaySide(), *A);
    b.NewBill();
    b.PartnerName = F.vendorName;
    b.ListItems();
    b.MoneyText = QString::fromLatin1(money);
    QVERIFY(b.AutoAllocateText(b.MoneyText));
    b.Save();
    bills << b.BillId;
  }
  TfrmMain main;
  main.show();
  TfrmFinanceReport* r = OpenList(main, "miPayable");
  QVERIFY(r);
  QVERIFY(qobject_cast<TfrmPayableReport*>(r));
  // Report windows open maximized in the MDI area.
  QVERIFY(main.MDIClient->activeSubWindow()->isMaximized());
  QCOMPARE(r->windowTitle(), QStringLiteral("应付账款"));
  // The payables list offers only delete; payables are not created or edited here.
  QVERIFY(!r->tbNew->isVisible() && !r->tbEdit->isVisible() && r->tbDelete->isVisible());
  QCOMPARE(r->fplBase->actions().first(), r->tbFind);
  // this month only, its last day included
  QCOMPARE(r->FList->RowCount(), 3);
  QCOMPARE(RowOf(r->FList, old), -1);
  QVERIFY(RowOf(r->FList, p2) >= 0);
  QVERIFY(r->dbgDetail);
  // the detail follows the current payable
  r->FList->SetCurrentRow(RowOf(r->FList, p1));
  // p1 shows both payments in bill order: 20 from the first and 80 from the second.
  QCOMPARE(r->dbgDetail->RowCount(), 2);
  QCOMPARE(r->dbgDetail->Value(0, QStringLiteral("BillCode")).toString(), FinanceBillCode(PaySide(), bills[0]));
  QCOMPARE(TCurrency::FromVariant(r->dbgDetail->Value(0, QStringLiteral("PayDetailMoney"))), Cur("20"));
  QCOMPARE(TCurrency::FromVariant(r->dbgDetail->Value(1, QStringLiteral("PayDetailMoney"))), Cur("80"));
  r->FList->SetCurrentRow(RowOf(r->FList, p2));
  QCOMPARE(r->dbgDetail->RowCount(), 1);
  QCOMPARE(TCurrency::FromVariant(r->dbgDetail->Value(0, QStringLiteral("PayDetailMoney"))), Cur("40"));
  r->FList->SetCurrentRow(RowOf(r->FList, p1));
  if (!Screens().isEmpty()) {
    main.resize(1000, 600);
    main.grab().save(Screens() + QStringLiteral("/payables.png"));
  }
  // a title click in the detail sorts the detail (descending first), not the main list
  QList<int> mainOrder;
  for (int i = 0; i < r->FList->RowCount(); ++i) mainOrder << r->FList->Value(i, QStringLiteral("BillId")).toInt();
  QTableView* detailGrid = r->dbgDetail->Grid();
  const int moneyCol = r->dbgDetail->GridColumn(QStringLiteral("PayDetailMoney"));
  QVERIFY(moneyCol >= 0);
  // Clicks 5 pixels into the money column's header section so the click lands on that column.
  QTest::mouseClick(detailGrid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(detailGrid->horizontalHeader()->sectionViewportPosition(moneyCol) + 5, 5));
  // The first click sorts descending, so 80 comes before 20.
  QCOMPARE(TCurrency::FromVariant(detailGrid->model()->index(0, moneyCol).data()), Cur("80"));
  QList<int> after;
  for (int i = 0; i < r->FList->RowCount(); ++i) after << r->FList->Value(i, QStringLiteral("BillId")).toInt();
  QCOMPARE(after, mainOrder);

  // a payable with a payment is kept; one without goes at once
  r->FList->SetCurrentRow(RowOf(r->FList, p1));
  // p1 has payment lines, so the delete is refused with a message and the row stays.
  Click(r, "tbDelete");
  QCOMPARE(FMsgs->Last(), QStringLiteral("已付款不删除单据！"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPayable where BillId=%1").arg(p1)), 1);
  FMsgs->Clear();
  r->FList->SetCurrentRow(RowOf(r->FList, free));
  // free has no payments and is deleted without a question; two rows remain.
  Click(r, "tbDelete");
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPayable where BillId=%1").arg(free)), 0);
  QCOMPARE(r->FList->RowCount(), 2);
}

void TestFinanceWindows::paymentListOpensAndDeletes() {
  // A payment of 100 is split as 60 on p1 and 40 on p2.
  const int p1 = TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("60"), QStringLiteral("JC0001"));
  const int p2 = TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("40"), QStringLiteral("JC0002"));
  TFinanceBill b(PaySide(), *A);
  b.NewBill();
  b.PartnerName = F.vendorName;
  b.ListItems();
  b.MoneyText = QStringLiteral("100");
  QVERIFY(b.AutoAllocateText(b.MoneyText));
  b.Save();
  TfrmMain main;
  main.show();
  TfrmFinanceReport* r = OpenList(main, "miPay");
  QVERIFY(qobject_cast<TfrmPayReport*>(r));
  // the main window hosts modal windows itself: the test answers them from here on
  FModal.reset();
  FModal = std::make_unique<TModalAnswers>();
  QCOMPARE(r->windowTitle(), QStringLiteral("付款报表"));
  QVERIFY(r->tbNew->isVisible() && r->tbEdit->isVisible() && r->tbDelete->isVisible());
  QCOMPARE(r->FList->RowCount(), 1);
  QCOMPARE(r->FList->Value(0, QStringLiteral("VendorName")).toString(), F.vendorName);
  // 修改 opens the bill with its lines; 新增 an empty one
  QStringList seen;
  // The handler receives the modal window, shows it, records what it displays and closes it, which
  // ends the modal call.
  FModal->answers << [&](QWidget* w) {
    auto* pay = qobject_cast<TfrmPay*>(w);
    QVERIFY(pay);
    pay->show();
    seen << pay->dbedtBillCode->text() << pay->findChild<QLineEdit*>(QStringLiteral("edtVendor"))->text()
         << QString::number(pay->dbgDetail->model()->rowCount()) << pay->dbgDetail->model()->index(1, 5).data().toString();
    pay->close();
  };
  Click(r, "tbEdit");
  QCOMPARE(seen, (QStringList{b.BillCode, F.vendorName, QStringLiteral("2"), QStringLiteral("40")}));
  FModal->answers << [&](QWidget* w) {
    auto* pay = qobject_cast<TfrmPay*>(w);
    QVERIFY(pay);
    pay->show();
    // A new bill has BillId 0 and no code until it is saved.
    seen = {QString::number(pay->FBillId), pay->dbedtBillCode->text()};
    pay->close();
  };
  Click(r, "tbNew");
  QCOMPARE(seen, (QStringList{QStringLiteral("0"), QString()}));
  // 删除 undoes the allocation
  FMsgs->answers << TMsgAnswer::Yes;
  Click(r, "tbDelete");
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p1), Cur("0"));
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p2), Cur("0"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPayDetail")), 0);
  QCOMPARE(r->FList->RowCount(), 0);
}

void TestFinanceWindows::receivableWithOnlyEmptyLinesIsDeleted() {
  const int r1 = TFinanceFixture::Item(*A, ReceiveSide(), F.client, thisMonth, QStringLiteral("40"), QStringLiteral("CC0001"));
  const int r2 = TFinanceFixture::Item(*A, ReceiveSide(), F.client, thisMonth, QStringLiteral("50"), QStringLiteral("CC0002"));
  TFinanceBill b(ReceiveSide(), *A);
  b.NewBill();
  b.PartnerName = F.clientName;
  b.ListItems();
  b.MoneyText = QStringLiteral("40");
  QVERIFY(b.AutoAllocateText(b.MoneyText));
  // r2 ends up with only a zero line from this receipt.
  b.Save();  // 40 on the first, a line of 0 on the second
  TfrmMain main;
  main.show();
  TfrmFinanceReport* r = OpenList(main, "miReceivable");
  QVERIFY(qobject_cast<TfrmReceivableReport*>(r));
  r->FList->SetCurrentRow(RowOf(r->FList, r2));
  QCOMPARE(r->dbgDetail->RowCount(), 1);  // the receipt shows with 0
  // A receivable whose only lines are 0 is deleted without any message.
  Click(r, "tbDelete");
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FReceivable where BillId=%1").arg(r2)), 0);
  r->FList->SetCurrentRow(RowOf(r->FList, r1));
  Click(r, "tbDelete");
  // r1 holds the 40, so its delete is refused.
  QCOMPARE(FMsgs->Last(), QStringLiteral("已收款不删除单据！"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FReceivable where BillId=%1").arg(r1)), 1);
  QCOMPARE(TFinanceFixture::InvariantFault(*A, ReceiveSide()), QString());
}

void TestFinanceWindows::financeMenuOpensTheLists_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("formClass");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("details");
  QTest::newRow("应付账款") << "miPayable" << "TfrmPayableReport" << "应付账款" << true;
  QTest::newRow("供应商付款") << "miPay" << "TfrmPayReport" << "付款报表" << false;
  QTest::newRow("应收账款") << "miReceivable" << "TfrmReceivableReport" << "应收账款" << true;
  QTest::newRow("客户收款") << "miReceive" << "TfrmReceiveReport" << "收款报表" << false;
}

void TestFinanceWindows::financeMenuOpensTheLists() {
  QFETCH(QString, item);
  QFETCH(QString, formClass);
  QFETCH(QString, caption);
  QFETCH(bool, details);
  // One receivable and one payable of 10 on the month's last day, and no payments or receipts.
  TFinanceFixture::Item(*A, ReceiveSide(), F.client, lastDay, QStringLiteral("10"), QStringLiteral("CC0001"));
  TFinanceFixture::Item(*A, PaySide(), F.vendor, lastDay, QStringLiteral("10"), QStringLiteral("JC0001"));
  TfrmMain main;
  main.show();
  // The row's name is converted to Latin-1 because OpenList takes a plain char pointer.
  TfrmFinanceReport* r = OpenList(main, item.toLatin1().constData());
  QVERIFY(r);
  QCOMPARE(QString::fromLatin1(r->metaObject()->className()), formClass);
  QCOMPARE(r->windowTitle(), caption);
  QVERIFY(main.MDIClient->activeSubWindow()->isMaximized());
  QCOMPARE(r->dbgDetail != nullptr, details);
  // Only the payables and receivables lists show the one item; no payment or receipt exists, so
  // those lists are empty.
  QCOMPARE(r->FList->RowCount(), details ? 1 : 0);
  // the status bar adds up the items' or the payments' amounts
  QCOMPARE(r->sbMoneyTotal->text(), details ? QStringLiteral("10") : QStringLiteral("0"));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

void TestFinanceWindows::savedPaymentIsListedAtOnce() {
  TFinanceFixture::Item(*A, PaySide(), F.vendor, thisMonth, QStringLiteral("60"), QStringLiteral("JC0001"));
  TfrmMain main;
  main.show();
  TfrmFinanceReport* r = OpenList(main, "miPay");
  QVERIFY(r);
  FModal.reset();
  FModal = std::make_unique<TModalAnswers>();
  // The list is empty before the payment, so the row and the total afterwards come from the save
  // made in the modal window.
  QCOMPARE(r->FList->RowCount(), 0);
  FModal->answers << [&](QWidget* w) {
    auto* pay = qobject_cast<TfrmPay*>(w);
    QVERIFY(pay);
    pay->show();
    TypeText(pay->findChild<QLineEdit*>(QStringLiteral("edtVendor")), F.vendorName);
    TypeText(pay->findChild<QLineEdit*>(QStringLiteral("dbedtPayMoney")), QStringLiteral("25"));
    // 25 against a single payable of 60 is within its open amount, so the save is accepted.
    Click(pay, "tbSave");
    QVERIFY(pay->FBillId > 0);
    pay->close();
  };
  Click(r, "tbNew");
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // listed without 刷新, and in the total
  QCOMPARE(r->FList->RowCount(), 1);
  QCOMPARE(r->sbMoneyTotal->text(), QStringLiteral("25"));
}

QTEST_MAIN(TestFinanceWindows)
#include "test_finance_windows.moc"
