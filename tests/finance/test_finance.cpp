// Payments and receipts against open items on SQLite and MariaDB: the allocation, the
// codes, saving an opened bill again, refusals that write nothing, a stale listing
// stopped by the database, four decimals, receipts that keep lines without money,
// deleting bills and items, and the month of the lists.
#include "FinanceFixture.h"
#include "KorvathError.h"

// Each test gets a fresh database from the TSchemaTest base and works through the agent A. Fixture
// items are written straight into the item tables, bills are driven through TFinanceBill, and each
// test ends by checking the rows those bills left behind.
class TestFinance : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void autoAllocation_data();
  void autoAllocation();
  void listingOldestFirstAndThisBillsAmounts();
  void codesResaveAndDelete_data();
  void codesResaveAndDelete();
  void refusedSavesWriteNothing_data();
  void refusedSavesWriteNothing();
  void staleListingIsStoppedByTheDatabase();
  void fourDecimalsSurvive();
  void receiptKeepsLinesWithoutMoney();
  void deletingOpenItems_data();
  void deletingOpenItems();
  void monthRangeCountsTheLastDay();

private:
  // The partner name has to be set before ListItems, because the listing fills Lines with that
  // partner's open items only. The listing test shows that another vendor's item is left out.
  TFinanceBill NewBill(const TFinanceSide& side, const QString& partner) {
    TFinanceBill b(side, *A);
    b.NewBill();
    b.PartnerName = partner;
    b.ListItems();
    return b;
  }
  // Collects the line amounts in Lines order, so a whole allocation can be compared in one
  // QCOMPARE.
  static QList<TCurrency> Amounts(const TFinanceBill& b) {
    QList<TCurrency> l;
    for (const TAllocationLine& line : b.Lines) l << line.Amount;
    return l;
  }
  // Any name other than "pay" selects the receiving side, so the data rows use "pay" and
  // "receive".
  const TFinanceSide& SideOf(const QString& name) { return name == QLatin1String("pay") ? PaySide() : ReceiveSide(); }
  // Sides are compared by address. This works only because every side here comes by reference from
  // PaySide() or ReceiveSide(), as SideOf hands it out.
  int PartnerOf(const TFinanceSide& side) { return &side == &PaySide() ? F.vendor : F.client; }
  QString PartnerNameOf(const TFinanceSide& side) { return &side == &PaySide() ? F.vendorName : F.clientName; }

  // Rebuilt in init for every test function, so the ids always belong to the current database.
  TFinanceFixture F;
  // The two item dates differ, which lets the tests place a line by age: may1 items are listed
  // before may3 items.
  const QDateTime may1{QDate(2016, 5, 1), QTime(0, 0)};
  const QDateTime may3{QDate(2016, 5, 3), QTime(9, 30)};
};

// Runs before each test function. When StartSchemaTest leaves A null, init returns before touching
// the database, and the fixture and FOprID are left as they were.
void TestFinance::init() {
  StartSchemaTest();
  if (!A) return;
  // Resets the ids and names before Fill writes new partners and reads their identities back.
  F = TFinanceFixture();
  F.Fill(*A);
  App->FOprID = 1;
}

void TestFinance::cleanup() { FinishSchemaTest(); }

// The two items leave 100 and 50 open, in that order. Allocation fills the older one first, up to
// its open balance, then the next. For 150 that gives 100, then the remaining 50. For 1000 it
// gives 100 and 50, and the other 850 is not allocated. For "100.0001" it gives 100 and 0.0001.
void TestFinance::autoAllocation_data() {
  QTest::addColumn<QString>("money");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  // open items 100 (nothing paid) and 80 (30 paid), in that order
  QTest::newRow("covers the first, part of the second") << "150" << "100" << "50";
  QTest::newRow("less than the first") << "20" << "20" << "0";
  QTest::newRow("exactly the first") << "100" << "100" << "0";
  QTest::newRow("more than everything") << "1000" << "100" << "50";
  QTest::newRow("empty text is nothing") << "" << "0" << "0";
  QTest::newRow("four decimals") << "100.0001" << "100" << "0.0001";
}

void TestFinance::autoAllocation() {
  QFETCH(QString, money);
  QFETCH(QString, first);
  QFETCH(QString, second);
  TFinanceFixture::Item(*A, PaySide(), F.vendor, may1, QStringLiteral("100"), QStringLiteral("JC1"));
  const int b = TFinanceFixture::Item(*A, PaySide(), F.vendor, may3, QStringLiteral("80"), QStringLiteral("JC2"));
  // Marks 30 of the second item as paid with no detail line behind it, so its open balance becomes
  // 80 − 30 = 50.
  A->ExecSQL(QStringLiteral("update FPayable set PaidMoney=30 where BillId=%1").arg(b));
  TFinanceBill bill = NewBill(PaySide(), F.vendorName);
  QCOMPARE(bill.Lines.size(), 2);
  // Empty text is still accepted and allocates nothing, as the "empty text is nothing" row shows.
  QVERIFY(bill.AutoAllocateText(money));
  QCOMPARE(Amounts(bill), (QList<TCurrency>{TCurrency::FromString(first), TCurrency::FromString(second)}));
  // a text that is no amount changes nothing
  QVERIFY(!bill.AutoAllocateText(QStringLiteral("12x")));
  QCOMPARE(Amounts(bill), (QList<TCurrency>{TCurrency::FromString(first), TCurrency::FromString(second)}));
}

void TestFinance::listingOldestFirstAndThisBillsAmounts() {
  // written newest first: the listing puts the older one first all the same
  const int later = TFinanceFixture::Item(*A, PaySide(), F.vendor, may3, QStringLiteral("80"), QStringLiteral("JC2"));
  const int older = TFinanceFixture::Item(*A, PaySide(), F.vendor, may1, QStringLiteral("100"), QStringLiteral("JC1"));
  // Has the same date as older but was written after it, and it is listed after it.
  const int paidUp = TFinanceFixture::Item(*A, PaySide(), F.vendor, may1, QStringLiteral("10"), QStringLiteral("JC3"));
  TFinanceFixture::Item(*A, PaySide(), F.otherVendor, may1, QStringLiteral("70"), QStringLiteral("JC4"));

  TFinanceBill first = NewBill(PaySide(), F.vendorName);
  QCOMPARE(first.Lines.size(), 3);
  QCOMPARE(first.Lines.at(0).ItemId, older);
  QCOMPARE(first.Lines.at(1).ItemId, paidUp);
  QCOMPARE(first.Lines.at(2).ItemId, later);
  // Paying the whole 10 of paidUp takes that item off the next listing.
  first.MoneyText = QStringLiteral("10");
  first.Lines[1].Amount = Cur("10");
  first.Save();
  TFinanceBill second = NewBill(PaySide(), F.vendorName);
  // the item paid up is no longer open
  QCOMPARE(second.Lines.size(), 2);
  // Lines[0] is older and Lines[1] is later, now that paidUp is gone.
  second.MoneyText = QStringLiteral("60");
  second.Lines[0].Amount = Cur("25");
  second.Lines[1].Amount = Cur("35");
  second.Save();
  // a third bill on the older item
  TFinanceBill third = NewBill(PaySide(), F.vendorName);
  // After this bill, older is paid 25 + 5 = 30. That is the Paid value the opened second bill
  // shows for it on the later line.
  third.MoneyText = QStringLiteral("5");
  third.Lines[0].Amount = Cur("5");
  third.Save();

  // an opened bill lists every item of its vendor with its own money only
  TFinanceBill opened(PaySide(), *A);
  QVERIFY(opened.LoadBill(second.BillId));
  QCOMPARE(opened.PartnerName, F.vendorName);
  QCOMPARE(opened.MoneyText, QStringLiteral("60"));
  QCOMPARE(opened.Lines.size(), 3);
  // The item that is paid up comes back on the opened bill, with 0 from this bill. The amounts are
  // this bill's only: 25 of older's 30 paid.
  QCOMPARE(Amounts(opened), (QList<TCurrency>{Cur("25"), Cur("0"), Cur("35")}));
  QCOMPARE(opened.Lines.at(0).Paid, Cur("30"));
  // typing another amount on an opened bill changes no line
  QVERIFY(!opened.AutoAllocateText(QStringLiteral("1000")));
  QCOMPARE(Amounts(opened), (QList<TCurrency>{Cur("25"), Cur("0"), Cur("35")}));
  QCOMPARE(TFinanceFixture::InvariantFault(*A, PaySide()), QString());
}

void TestFinance::codesResaveAndDelete_data() {
  QTest::addColumn<QString>("side");
  QTest::addColumn<int>("takenId");
  QTest::addColumn<QString>("code");
  // The header row written with BillId 36 makes the bill take id 37. Its code is the side's letter
  // followed by the id padded to 8 digits: "P00000037".
  QTest::newRow("payment") << "pay" << 36 << "P00000037";
  QTest::newRow("receipt") << "receive" << 4 << "R00000005";
}

void TestFinance::codesResaveAndDelete() {
  QFETCH(QString, side);
  QFETCH(int, takenId);
  QFETCH(QString, code);
  const TFinanceSide& s = SideOf(side);
  const TSqlDialect& d = A->Dialect();
  // the next bill gets the id after this one
  A->ExecSQL(QStringLiteral("insert into %1 (BillId, BillDate, %2, CreatorId, CreateDate) values (%3, %4, 0, 1, %4)")
                 .arg(s.HeaderTable, s.MoneyField)
                 .arg(takenId)
                 .arg(d.DateLiteral(may1)));
  const int i1 = TFinanceFixture::Item(*A, s, PartnerOf(s), may1, QStringLiteral("100"), QStringLiteral("D1"));
  const int i2 = TFinanceFixture::Item(*A, s, PartnerOf(s), may3, QStringLiteral("80"), QStringLiteral("D2"));

  TFinanceBill earlier = NewBill(s, PartnerNameOf(s));
  // Leaves 30 paid on i2 from another bill. Later checks use this to show that editing or deleting
  // one bill keeps the other bill's money.
  earlier.MoneyText = QStringLiteral("30");
  earlier.Lines[1].Amount = Cur("30");
  earlier.Save();
  QCOMPARE(earlier.BillId, takenId + 1);
  QCOMPARE(earlier.BillCode, code);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from %1 where BillId=%2").arg(s.HeaderTable).arg(takenId + 1), QString()), code);

  TFinanceBill bill = NewBill(s, PartnerNameOf(s));
  // With i2 at 50 open, 150 goes as 100 to i1 and 50 to i2, so both items end fully paid.
  QVERIFY(bill.AutoAllocateText(QStringLiteral("150")));
  bill.MoneyText = QStringLiteral("150");
  // The apostrophe and the backslash test that the text is quoted correctly on both SQLite and
  // MariaDB.
  bill.Summary = QStringLiteral("it's \\ 付清");
  bill.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, s, i1), Cur("100"));
  QCOMPARE(TFinanceFixture::Paid(*A, s, i2), Cur("80"));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select Summary from %1 where BillId=%2").arg(s.HeaderTable).arg(bill.BillId), QString()), bill.Summary);
  QCOMPARE(TFinanceFixture::InvariantFault(*A, s), QString());

  // saved again as it stands, in the same window and after opening it
  bill.Save();
  TFinanceBill opened(s, *A);
  QVERIFY(opened.LoadBill(bill.BillId));
  QCOMPARE(Amounts(opened), (QList<TCurrency>{Cur("100"), Cur("50")}));
  opened.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, s, i1), Cur("100"));
  QCOMPARE(TFinanceFixture::Paid(*A, s, i2), Cur("80"));
  QCOMPARE(TFinanceFixture::InvariantFault(*A, s), QString());
  // a smaller line on the second item
  opened.Lines[1].Amount = Cur("20");
  opened.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, s, i2), Cur("50"));
  QCOMPARE(TFinanceFixture::InvariantFault(*A, s), QString());

  // deleting returns each item to what it was before the bill
  opened.Delete();
  // After Delete, the object counts as a new bill again. Only the earlier bill's 30 stays on i2.
  QVERIFY(opened.IsNew());
  QCOMPARE(TFinanceFixture::Paid(*A, s, i1), Cur("0"));
  QCOMPARE(TFinanceFixture::Paid(*A, s, i2), Cur("30"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1 where BillId=%2").arg(s.HeaderTable).arg(bill.BillId)), 0);
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1 where BillId=%2").arg(s.DetailTable).arg(bill.BillId)), 0);
  QCOMPARE(TFinanceFixture::InvariantFault(*A, s), QString());
}

// The items leave 100 and 50 open. In the refused rows: 60 on the second item is more than its 50
// open; 40 + 20 is more than the bill's 50; and a negative line or amount, amount text that is not
// a number, or an unknown partner name each stop the save.
void TestFinance::refusedSavesWriteNothing_data() {
  QTest::addColumn<QString>("side");
  QTest::addColumn<QString>("partner");
  QTest::addColumn<QString>("money");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  QTest::addColumn<QString>("message");
  // items 100 (nothing paid) and 80 (30 paid)
  QTest::newRow("line above the open balance") << "pay" << "vendor" << "60" << "0" << "60" << "付款金额错误";
  QTest::newRow("negative line") << "pay" << "vendor" << "10" << "-1" << "0" << "付款金额错误";
  QTest::newRow("lines above the amount") << "pay" << "vendor" << "50" << "40" << "20" << "付款金额错误";
  QTest::newRow("negative amount") << "pay" << "vendor" << "-5" << "0" << "0" << "付款金额错误";
  QTest::newRow("amount not a number") << "pay" << "vendor" << "12a" << "0" << "0" << "付款金额错误";
  QTest::newRow("unknown vendor") << "pay" << "nobody" << "10" << "10" << "0" << "供应商错误!";
  QTest::newRow("receipt line above") << "receive" << "client" << "60" << "0" << "60" << "收款金额错误";
  QTest::newRow("unknown client") << "receive" << "nobody" << "10" << "10" << "0" << "客户错误!";
}

void TestFinance::refusedSavesWriteNothing() {
  QFETCH(QString, side);
  QFETCH(QString, partner);
  QFETCH(QString, money);
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(QString, message);
  const TFinanceSide& s = SideOf(side);
  const int i1 = TFinanceFixture::Item(*A, s, PartnerOf(s), may1, QStringLiteral("100"), QStringLiteral("D1"));
  const int i2 = TFinanceFixture::Item(*A, s, PartnerOf(s), may3, QStringLiteral("80"), QStringLiteral("D2"));
  A->ExecSQL(QStringLiteral("update %1 set %2=30 where BillId=%3").arg(s.ItemTable, s.ItemPaidField).arg(i2));
  TFinanceBill bill = NewBill(s, PartnerNameOf(s));
  bill.Lines[0].Amount = TCurrency::FromString(first);
  bill.Lines[1].Amount = TCurrency::FromString(second);
  bill.MoneyText = money;
  // The unknown name contains an apostrophe, so the partner lookup must quote it and still find
  // nothing.
  if (partner == QLatin1String("nobody")) bill.PartnerName = QStringLiteral("没有这个'名字");
  try {
    bill.Save();
    QFAIL("the save went through");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), message);
  }
  // A refused save writes no header, no line and no paid money. The bill stays new, and both items
  // keep their paid values of 0 and 30.
  QVERIFY(bill.IsNew());
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1").arg(s.HeaderTable)), 0);
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1").arg(s.DetailTable)), 0);
  QCOMPARE(TFinanceFixture::Paid(*A, s, i1), Cur("0"));
  QCOMPARE(TFinanceFixture::Paid(*A, s, i2), Cur("30"));
}

void TestFinance::staleListingIsStoppedByTheDatabase() {
  // two bookkeepers list the same open item; the second save finds it paid
  const int item = TFinanceFixture::Item(*A, PaySide(), F.vendor, may1, QStringLiteral("100"), QStringLiteral("D1"));
  TFinanceBill one = NewBill(PaySide(), F.vendorName);
  // Both bills list the item while 100 is still open. The second bill's 70 is refused once the
  // first bill has left only 30 open.
  TFinanceBill two = NewBill(PaySide(), F.vendorName);
  one.MoneyText = two.MoneyText = QStringLiteral("70");
  QVERIFY(one.AutoAllocateText(one.MoneyText));
  QVERIFY(two.AutoAllocateText(two.MoneyText));
  one.Save();
  try {
    two.Save();
    QFAIL("the item was paid twice");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), QStringLiteral("付款金额错误"));
  }
  QVERIFY(two.IsNew());
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), item), Cur("70"));
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPay")), 1);
  QCOMPARE(TFinanceFixture::InvariantFault(*A, PaySide()), QString());
  // listed again, the rest goes through
  two.ListItems();
  QVERIFY(two.AutoAllocateText(QStringLiteral("30")));
  two.MoneyText = QStringLiteral("30");
  two.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), item), Cur("100"));
}

void TestFinance::fourDecimalsSurvive() {
  // The item's money has four decimals. Every step below is checked to the last ten-thousandth.
  const int item = TFinanceFixture::Item(*A, PaySide(), F.vendor, may1, QStringLiteral("50.1234"), QStringLiteral("D1"));
  TFinanceBill a = NewBill(PaySide(), F.vendorName);
  a.MoneyText = QStringLiteral("12.3456");
  QVERIFY(a.AutoAllocateText(a.MoneyText));
  a.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), item), Cur("12.3456"));
  QCOMPARE(TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select PayMoney from FPay where BillId=%1").arg(a.BillId))), Cur("12.3456"));
  // Saving the same bill with 12.3457 replaces its line. The item ends at 12.3457 paid, not
  // 12.3456 + 12.3457.
  a.MoneyText = QStringLiteral("12.3457");
  a.Lines[0].Amount = Cur("12.3457");
  a.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), item), Cur("12.3457"));
  TFinanceBill b = NewBill(PaySide(), F.vendorName);
  // The open balance is 50.1234 − 12.3457 = 37.7777. Paying it leaves the item paid in full.
  QCOMPARE(b.Lines.at(0).Open(), Cur("37.7777"));
  b.MoneyText = QStringLiteral("37.7777");
  QVERIFY(b.AutoAllocateText(b.MoneyText));
  b.Save();
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), item), Cur("50.1234"));
  // not one ten-thousandth more
  TFinanceBill c = NewBill(PaySide(), F.vendorName);
  QCOMPARE(c.Lines.size(), 0);
  // Deleting bill a removes its 12.3457, which leaves b's 37.7777 as the item's paid money.
  a.Delete();
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), item), Cur("37.7777"));
  QCOMPARE(TFinanceFixture::InvariantFault(*A, PaySide()), QString());
}

void TestFinance::receiptKeepsLinesWithoutMoney() {
  const int r1 = TFinanceFixture::Item(*A, ReceiveSide(), F.client, may1, QStringLiteral("40"), QStringLiteral("CC1"));
  const int r2 = TFinanceFixture::Item(*A, ReceiveSide(), F.client, may3, QStringLiteral("50"), QStringLiteral("CC2"));
  const int r3 = TFinanceFixture::Item(*A, ReceiveSide(), F.client, may3, QStringLiteral("60"), QStringLiteral("CC3"));
  // The receipt's 40 covers r1 exactly. r2 and r3 still get detail rows with 0, in listing order
  // by ItemNo, and their paid money stays 0.
  TFinanceBill bill = NewBill(ReceiveSide(), F.clientName);
  bill.MoneyText = QStringLiteral("40");
  QVERIFY(bill.AutoAllocateText(bill.MoneyText));
  bill.Save();
  QList<QPair<int, TCurrency>> rows;
  for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select ReceivableId, ReceiveMoney from FReceiveDetail where BillId=%1 order by ItemNo").arg(bill.BillId)))
    rows << qMakePair(r.value(0).toInt(), TCurrency::FromVariant(r.value(1)));
  QCOMPARE(rows, (QList<QPair<int, TCurrency>>{{r1, Cur("40")}, {r2, Cur("0")}, {r3, Cur("0")}}));
  QCOMPARE(TFinanceFixture::Paid(*A, ReceiveSide(), r2), Cur("0"));
  QCOMPARE(TFinanceFixture::InvariantFault(*A, ReceiveSide()), QString());
  // a payment, by contrast, writes only the lines that carry money
  const int p1 = TFinanceFixture::Item(*A, PaySide(), F.vendor, may1, QStringLiteral("40"), QStringLiteral("JC1"));
  TFinanceFixture::Item(*A, PaySide(), F.vendor, may3, QStringLiteral("50"), QStringLiteral("JC2"));
  // The same 40 against items of 40 and 50 writes one detail row here, for the item that gets
  // money.
  TFinanceBill pay = NewBill(PaySide(), F.vendorName);
  pay.MoneyText = QStringLiteral("40");
  QVERIFY(pay.AutoAllocateText(pay.MoneyText));
  pay.Save();
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from FPayDetail where BillId=%1").arg(pay.BillId)), 1);
  QCOMPARE(TFinanceFixture::Paid(*A, PaySide(), p1), Cur("40"));
}

void TestFinance::deletingOpenItems_data() {
  QTest::addColumn<QString>("side");
  QTest::addColumn<QString>("allocated");  // empty: no bill at all
  QTest::addColumn<QString>("message");    // empty: deleted
  QTest::newRow("payable without payment") << "pay" << "" << "";
  QTest::newRow("payable with a payment") << "pay" << "10" << "已付款不删除单据！";
  QTest::newRow("receivable with only lines of 0") << "receive" << "0" << "";
  QTest::newRow("receivable with a receipt") << "receive" << "10" << "已收款不删除单据！";
}

void TestFinance::deletingOpenItems() {
  QFETCH(QString, side);
  QFETCH(QString, allocated);
  QFETCH(QString, message);
  const TFinanceSide& s = SideOf(side);
  const int item = TFinanceFixture::Item(*A, s, PartnerOf(s), may1, QStringLiteral("100"), QStringLiteral("D1"));
  if (!allocated.isEmpty()) {
    TFinanceBill bill = NewBill(s, PartnerNameOf(s));
    bill.MoneyText = allocated;
    QVERIFY(bill.AutoAllocateText(allocated));
    bill.Save();
  }
  const int linesBefore = TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1").arg(s.DetailTable));
  // With no bill there are no lines. A bill of "0" writes a line only on a side whose
  // WritesZeroLines is set, which makes one line for the receivable row.
  QCOMPARE(linesBefore, allocated.isEmpty() || (allocated == QLatin1String("0") && !s.WritesZeroLines) ? 0 : 1);
  QString shown;
  try {
    // An item with money from a bill is refused, with a message for its side. An item with only
    // zero lines is deleted along with those lines, so the detail table ends empty.
    DeleteOpenItem(*A, s, item);
  } catch (const EKorvathError& e) {
    shown = e.Message();
  }
  QCOMPARE(shown, message);
  const int left = TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1 where BillId=%2").arg(s.ItemTable).arg(item));
  QCOMPARE(left, message.isEmpty() ? 0 : 1);
  QCOMPARE(TFinanceFixture::Count(*A, QStringLiteral("select count(*) from %1").arg(s.DetailTable)), message.isEmpty() ? 0 : linesBefore);
}

void TestFinance::monthRangeCountsTheLastDay() {
  // The lists are built for 2016-05-20, so the month runs from May 1 through May 31. The four
  // items sit one second on either side of each boundary.
  const TFinanceReportDesc& payables = *FindFinanceReport(QStringLiteral("TfrmPayableReport"));
  const QList<QDateTime> dates{QDateTime(QDate(2016, 4, 30), QTime(23, 59, 59)), QDateTime(QDate(2016, 5, 1), QTime(0, 0)),
                               QDateTime(QDate(2016, 5, 31), QTime(23, 59, 59)), QDateTime(QDate(2016, 6, 1), QTime(0, 0))};
  QList<int> ids;
  for (const QDateTime& dt : dates) ids << TFinanceFixture::Item(*A, PaySide(), F.vendor, dt, QStringLiteral("10"), QStringLiteral("D"));
  auto listed = [&](const QString& filter) {
    QList<int> l;
    for (const QSqlRecord& r : A->ReadRows(FinanceReportSQL(payables, filter, A->Dialect(), QDate(2016, 5, 20)))) l << r.value(QStringLiteral("BillId")).toInt();
    return l;
  };
  // Only the items of May 1 00:00 and May 31 23:59:59 fall inside. The items of April 30 and June
  // 1 are left out.
  QCOMPARE(listed(QString()), (QList<int>{ids[1], ids[2]}));
  // a find condition narrows the month further
  QCOMPARE(listed(QStringLiteral("FPayable.BillId=%1").arg(ids[2])), (QList<int>{ids[2]}));
  // A filter that matches only the June item lists nothing, because the month condition still
  // applies.
  QCOMPARE(listed(QStringLiteral("FPayable.BillId=%1").arg(ids[3])), (QList<int>{}));
}

QTEST_MAIN(TestFinance)
#include "test_finance.moc"
