// Month-end settlement and the stock rebuild on a real database: the rebuild gives the
// stock that posting the bills gave, from each store's latest closing; a failure leaves
// the stock as it was.
#include "KorvathError.h"
#include "MonthSettle.h"
#include "SettleFixture.h"
#include "StockRebuild.h"
#include "TfrmMonthSettle.h"
#include "TfrmSettleReport.h"
#include "TListPanel.h"
#include "TTreeUtils.h"

#include <QTreeWidget>
#include <QToolButton>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Test class for month-end settlement, the stock rebuild and their windows; each test starts from
// the master data and the March/April bills that init loads into a fresh schema.
class TestSettlementAndRebuild : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  // FinishSchemaTest runs after every test, so no settlement or stock row carries over from one
  // test to the next.
  void cleanup() { FinishSchemaTest(); }
  void rebuildGivesThePostedStock_data();
  void rebuildGivesThePostedStock();
  void rebuildStartsFromTheLatestClosing();
  void failedRebuildLeavesTheStock();
  void periodDates_data();
  void periodDates();
  void settleMayFromApril();
  void frozenPeriods();
  void undoAndSettleAgain();
  void undoOfAPeriodNeverSettled();
  void wrongYearOrMonth_data();
  void wrongYearOrMonth();
  void startIncludesSkippedMonthsAndEarlierBills_data();
  void startIncludesSkippedMonthsAndEarlierBills();
  void failedSettlementWritesNothing();
  void rebuildAfterSettlementsGivesThePostedStock();
  void defaultPeriod_data();
  void defaultPeriod();
  void settleReportShowsThePeriodTyped();
  void storeTreeCarriesTheStoreId();

private:
  // The settlement window on store 1 with year and month typed in.
  std::unique_ptr<TfrmMonthSettle> Window(int store, const QString& storeName, const QString& year, const QString& month);
  // Clears the recorded messages before clicking, so each check of FMsgs->Texts() sees only what
  // that one click produced.
  void Click(TfrmMonthSettle& w, QPushButton* button);
  // Lines of the store's settlement of the period: "material/batch:last/in/out/amount/cost".
  QString Lines(int store, int period);
  // Counts every row of the table. Tests take this count before and after an action to show the
  // action wrote or deleted nothing.
  int Count(const QString& table) { return A->RecordCount(QStringLiteral("select * from ") + table); }
  // The April closing of store 1, as a settlement of April would write it.
  void InsertAprilClosing();
};

// Every test starts from the same data: the settlement master data plus the bills of March and
// April.
void TestSettlementAndRebuild::init() {
  StartSchemaTest();
  // When A is null the fill steps are skipped, since both of them write through A.
  if (!A) return;
  // Operator 1 is the creator that settleMayFromApril later expects in MSettle.CreatorId.
  App->FOprID = 1;
  FillSettleMasterData(*A);
  AddMarchAprilBills(*A);
}

// Writes only the header and detail lines, without running a settlement. Tests can then change the
// closing amounts and see whether the rebuild really starts from them.
void TestSettlementAndRebuild::InsertAprilClosing() {
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202604, 1, '2026-05-01 00:00:00')"));
  // The detail lines below need the new header's SettleId, so the identity is read right after the
  // header insert, before any other insert.
  const int id = A->GetIdentity();
  struct {
    int material, batch;
    double amount;
  } const rows[] = {{1, 0, 0}, {1, 1, 7}, {1, 2, 5}, {2, 0, 16}};
  for (const auto& r : rows)
    A->ExecSQL(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, BatchId, Amount) values (%1, %2, %3, %4)")
                   .arg(id)
                   .arg(r.material)
                   .arg(r.batch ? QString::number(r.batch) : QStringLiteral("NULL"))
                   .arg(SqlNum(r.amount)));
}

void TestSettlementAndRebuild::rebuildGivesThePostedStock_data() {
  QTest::addColumn<bool>("settled");
  QTest::addColumn<QString>("damage");
  // One row rebuilds from the bills alone, and two rows rebuild from the April closing. The damage
  // is either emptied, shifted or duplicated stock.
  QTest::newRow("never settled, stock emptied") << false << QStringLiteral("delete from MStock");
  QTest::newRow("settled April, stock changed") << true << QStringLiteral("update MStock set Amount=Amount+1");
  QTest::newRow("settled April, rows doubled") << true
                                               << QStringLiteral("insert into MStock (StoreId, MaterialId, BatchId, Amount) select StoreId, MaterialId, BatchId, Amount from MStock");
}

void TestSettlementAndRebuild::rebuildGivesThePostedStock() {
  QFETCH(bool, settled);
  QFETCH(QString, damage);
  if (settled) InsertAprilClosing();
  // The May to July bills are added after the closing, so the rebuild has to add them on top of
  // it.
  AddMayToJulyBills(*A);
  // Taken before the damage: this is the stock that posting the bills produced, which the rebuild
  // must reproduce.
  const auto posted = StockSnapshot(*A);
  QVERIFY(!posted.isEmpty());
  A->ExecSQL(damage);
  // Makes sure the damage really changed the stock; otherwise the final compare would prove
  // nothing.
  QVERIFY(StockSnapshot(*A) != posted);

  QVERIFY(SyncStock(*A));
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已同步库存数据！")});
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(posted));
  // one row per stock key, and the batch-less line of the batch material apart from its batches
  QCOMPARE(A->RecordCount(QStringLiteral("select StoreId, MaterialId, BatchId from MStock group by StoreId, MaterialId, BatchId")),
           A->RecordCount(QStringLiteral("select * from MStock")));
  // Fixed amounts, so a rebuild and a posting that were both wrong in the same way would still
  // fail. Store 1 material 2: April closing 16, plus May in 1.75, minus out 6, then 9.75 + 1 =
  // 10.75 after June and July.
  const QMap<TStockKeyTuple, QString> expected{{{1, 1, 0}, QStringLiteral("4.00")},   {{1, 1, 1}, QStringLiteral("8.00")},
                                               {{1, 1, 2}, QStringLiteral("4.00")},   {{1, 2, 0}, QStringLiteral("10.75")},
                                               {{2, 2, 0}, QStringLiteral("12.50")}};
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(expected));
}

void TestSettlementAndRebuild::rebuildStartsFromTheLatestClosing() {
  // A closing that disagrees with the bills shows that the bills of the settled month
  // and before are not counted again, and that only the latest period counts.
  InsertAprilClosing();
  // A March closing of 500 for material 2 is older than April. If the rebuild used it instead of
  // the latest closing, the result would be near 500.
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202603, 1, '2026-04-01 00:00:00')"));
  A->ExecSQL(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, BatchId, Amount) values (%1, 2, NULL, 500)").arg(A->GetIdentity()));
  // Sets the April closing of material 2 to 100. The bills up to April add up to 16, so a base of
  // 100 shows that the closing was used and the bills were not counted twice.
  A->ExecSQL(QStringLiteral("update MSettleDetail set Amount=100 where MaterialId=2 and SettleId=(select SettleId from MSettle where Period=202604)"));
  AddMayToJulyBills(*A);
  QVERIFY(SyncStock(*A));
  const auto stock = StockSnapshot(*A);
  QCOMPARE(stock.value({1, 2, 0}), QStringLiteral("94.75"));  // 100 + 1.25 + 0.5 - 6 - 2 + 1
  QCOMPARE(stock.value({2, 2, 0}), QStringLiteral("12.50"));  // never settled: every bill
  // lines of a month-end evening belong to that month
  QCOMPARE(stock.value({1, 1, 2}), QStringLiteral("4.00"));
}

void TestSettlementAndRebuild::failedRebuildLeavesTheStock() {
  InsertAprilClosing();
  AddMayToJulyBills(*A);
  A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+1"));
  const auto before = StockSnapshot(*A);
  const int rows = A->RecordCount(QStringLiteral("select * from MStock"));
  // From here on, every insert into MStock for material 2 fails, so the rebuild breaks after it
  // has already deleted or written other rows.
  FailInsertsInto(*A, QStringLiteral("MStock"), QStringLiteral("NEW.MaterialId=2"));
  FMsgs->Clear();
  // SyncStock reports the failure through a message and returns false rather than throwing.
  QVERIFY(!SyncStock(*A));
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("同步库存数据失败！")});
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(before));
  // Stock amounts and row count are both as before, so the rebuild's delete was undone together
  // with its inserts.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MStock")), rows);
  // RebuildStock itself hands the failure on
  QVERIFY_THROWS_EXCEPTION(EKorvathError, RebuildStock(*A));
  StopFailingInserts(*A, QStringLiteral("MStock"));
  // Once the fault is removed, the same call succeeds and gives the posted 10.75 for store 1
  // material 2.
  RebuildStock(*A);
  QCOMPARE(StockSnapshot(*A).value({1, 2, 0}), QStringLiteral("10.75"));
}

void TestSettlementAndRebuild::periodDates_data() {
  QTest::addColumn<int>("period");
  QTest::addColumn<QDate>("first");
  QTest::newRow("May") << 202605 << QDate(2026, 5, 1);
  QTest::newRow("December") << 202612 << QDate(2026, 12, 1);
  // Months 13 and 0, and a five-digit number, give no first day: PeriodFirstDay returns a null
  // QDate.
  QTest::newRow("month 13") << 202613 << QDate();
  QTest::newRow("month 0") << 202600 << QDate();
  QTest::newRow("five digits") << 20265 << QDate();
}

void TestSettlementAndRebuild::periodDates() {
  QFETCH(int, period);
  QFETCH(QDate, first);
  QCOMPARE(PeriodFirstDay(period), first);
  // the condition selects exactly the bills after the period's month
  const QString cond = AfterPeriodCondition(A->Dialect(), QStringLiteral("BillDate"), period);
  const int after = A->RecordCount(QStringLiteral("select * from MDocument where ") + cond);
  const int expected = A->RecordCount(QStringLiteral("select * from MDocument where %1 > %2")
                                          .arg(A->Dialect().YearMonth(QStringLiteral("BillDate")), QuotedStr(QString::number(period))));
  QCOMPARE(after, expected);
}

std::unique_ptr<TfrmMonthSettle> TestSettlementAndRebuild::Window(int store, const QString& storeName, const QString& year, const QString& month) {
  auto w = std::make_unique<TfrmMonthSettle>();
  // The test owns the window through unique_ptr. Without this, closing the window would let Qt
  // delete it as well as the pointer.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  if (store) w->StoreSelected(store, storeName);
  w->ledtYear->setText(year);
  w->ledtMonth->clear();
  // The month is typed key by key rather than set, so the window reacts as it does to a user. For
  // example, "5" shows as "05" after settling.
  QTest::keyClicks(w->ledtMonth, month);
  return w;
}

void TestSettlementAndRebuild::Click(TfrmMonthSettle& w, QPushButton* button) {
  FMsgs->Clear();
  QTest::mouseClick(button, Qt::LeftButton);
  Q_UNUSED(w);
}

// Builds one text for the whole settlement: lines are ordered by material and batch and joined by
// spaces, so a compare shows every difference at once.
QString TestSettlementAndRebuild::Lines(int store, int period) {
  QStringList lines;
  for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select sd.MaterialId, sd.BatchId, sd.LastAmount, sd.InAmount, sd.OutAmount, sd.Amount, sd.Cost "
                                                        "from MSettleDetail sd inner join MSettle se on se.SettleId=sd.SettleId "
                                                        "where se.StoreId=%1 and se.Period=%2 order by sd.MaterialId, sd.BatchId")
                                             .arg(store)
                                             .arg(period))) {
    QStringList q;
    // Columns 2 to 6 are LastAmount, InAmount, OutAmount, Amount and Cost, each with two decimals,
    // e.g. "7.00".
    for (int c = 2; c <= 6; ++c) q << QString::number(r.value(c).toDouble(), 'f', 2);
    // A NULL BatchId reads as 0 through toInt, so the batch-less line prints as "1/0".
    lines << QStringLiteral("%1/%2:").arg(r.value(0).toInt()).arg(r.value(1).toInt()) + q.join(QLatin1Char('/'));
  }
  return lines.join(QLatin1Char(' '));
}

// April of store 1, then May typed as "5" with the average cost switched on.
void TestSettlementAndRebuild::settleMayFromApril() {
  auto w = Window(1, QStringLiteral("一号库"), QStringLiteral("2026"), QStringLiteral("04"));
  // "0" means the store has no earlier settlement.
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：0"));
  Click(*w, w->btnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：202604"));
  // first settlement: no opening quantity; cost at the standard cost 2
  QCOMPARE(Lines(1, 202604), QStringLiteral("1/0:0.00/0.00/0.00/0.00/0.00 1/1:0.00/10.00/3.00/7.00/14.00 "
                                            "1/2:0.00/5.00/0.00/5.00/10.00 2/0:0.00/20.00/4.00/16.00/32.00"));

  AddMayToJulyBills(*A);
  // Switched on only before May, so April's lines above keep the standard cost.
  App->FEnableAverageCost = true;
  w->ledtMonth->clear();
  QTest::keyClicks(w->ledtMonth, QStringLiteral("5"));
  Click(*w, w->btnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
  QCOMPARE(w->ledtMonth->text(), QStringLiteral("05"));
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：202605"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettle where StoreId=1 and Period=202605")), 1);
  // the batch-less line of material 1 counts no batch; a line at 23:30 on the 31st is May's;
  // the transfer leaves store 1; cost at the average cost 3
  QCOMPARE(Lines(1, 202605), QStringLiteral("1/0:0.00/0.00/0.00/0.00/0.00 1/1:7.00/2.50/0.50/9.00/27.00 "
                                            "1/2:5.00/0.00/1.00/4.00/12.00 2/0:16.00/1.75/6.00/11.75/35.25"));
  QCOMPARE(A->GetFieldInt(QStringLiteral("select CreatorId from MSettle where Period=202605"), 0), 1);
}

void TestSettlementAndRebuild::frozenPeriods() {
  // Settling May directly, with no earlier settlement, is enough to freeze every period up to May.
  QVERIFY(SettleMonth(*A, 1, {2026, 5}, 1, false) > 0);
  const int headers = Count(QStringLiteral("MSettle")), lines = Count(QStringLiteral("MSettleDetail"));
  // April lies before May and May is the settled period itself; the window refuses both.
  for (const char* month : {"04", "05"}) {
    auto w = Window(1, QStringLiteral("一号库"), QStringLiteral("2026"), QLatin1String(month));
    Click(*w, w->btnSettle);
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("202605以前的会计期间已冻结，请先反结账！")});
  }
  // the logic refuses too (another user settled while the window was open)
  QVERIFY_THROWS_EXCEPTION(EPeriodFrozen, SettleMonth(*A, 1, {2026, 5}, 1, false));
  QCOMPARE(Count(QStringLiteral("MSettle")), headers);
  QCOMPARE(Count(QStringLiteral("MSettleDetail")), lines);
  // another store is not frozen
  QVERIFY(SettleMonth(*A, 2, {2026, 4}, 1, false) > 0);
}

void TestSettlementAndRebuild::undoAndSettleAgain() {
  SettleMonth(*A, 1, {2026, 4}, 1, false);
  AddMayToJulyBills(*A);
  auto w = Window(1, QStringLiteral("一号库"), QStringLiteral("2026"), QStringLiteral("05"));
  Click(*w, w->btnSettle);
  const QString first = Lines(1, 202605);
  QVERIFY(!first.isEmpty());
  // Counted before the undo, to show that undoing May leaves April's lines alone.
  const int aprilLines = A->RecordCount(QStringLiteral("select * from vwMSettle where Period=202604"));
  Click(*w, w->btnUnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("2026年05月已反结账")});
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：202604"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettle where Period=202605")), 0);
  // No detail line is left without its header after the undo.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettleDetail where SettleId not in (select SettleId from MSettle)")), 0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from vwMSettle where Period=202604")), aprilLines);
  Click(*w, w->btnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
  // Settling again after the undo gives exactly the first result.
  QCOMPARE(Lines(1, 202605), first);
}

void TestSettlementAndRebuild::undoOfAPeriodNeverSettled() {
  SettleMonth(*A, 1, {2026, 4}, 1, false);
  const int headers = Count(QStringLiteral("MSettle")), lines = Count(QStringLiteral("MSettleDetail"));
  // another store's period, and a period of this store that was never settled
  for (int store : {2, 1}) {
    auto w = Window(store, store == 1 ? QStringLiteral("一号库") : QStringLiteral("二号库"), QStringLiteral("2026"), QStringLiteral("3"));
    Click(*w, w->btnUnSettle);
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("2026年03月未结账！")});
  }
  QCOMPARE(Count(QStringLiteral("MSettle")), headers);
  QCOMPARE(Count(QStringLiteral("MSettleDetail")), lines);
}

void TestSettlementAndRebuild::wrongYearOrMonth_data() {
  QTest::addColumn<QString>("year");
  QTest::addColumn<QString>("month");
  QTest::newRow("month 13") << QStringLiteral("2026") << QStringLiteral("13");
  QTest::newRow("month 0") << QStringLiteral("2026") << QStringLiteral("0");
  QTest::newRow("two-digit year") << QStringLiteral("26") << QStringLiteral("05");
  QTest::newRow("no year") << QString() << QStringLiteral("05");
  QTest::newRow("letters") << QStringLiteral("2026") << QStringLiteral("o5");
  QTest::newRow("sign") << QStringLiteral("2026") << QStringLiteral("-5");
  QTest::newRow("quote") << QStringLiteral("2026") << QStringLiteral("5'");
  QTest::newRow("full-width digits") << QString::fromUtf8("２０２６") << QStringLiteral("05");
}

void TestSettlementAndRebuild::wrongYearOrMonth() {
  QFETCH(QString, year);
  QFETCH(QString, month);
  // The parser itself rejects each input, and the window must agree with it below.
  QVERIFY(!ParseSettlePeriod(year, month));
  auto w = Window(1, QStringLiteral("一号库"), year, QString());
  // Set directly rather than typed, so the window sees exactly the text of the data row.
  w->ledtMonth->setText(month);
  // Both settling and undoing check the period first, and both show the same message.
  for (QPushButton* b : {w->btnSettle, w->btnUnSettle}) {
    Click(*w, b);
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("会计年度、会计期间计设错误！")});
  }
  QCOMPARE(Count(QStringLiteral("MSettle")), 0);
}

void TestSettlementAndRebuild::startIncludesSkippedMonthsAndEarlierBills_data() {
  QTest::addColumn<int>("store");
  QTest::addColumn<int>("month");
  QTest::addColumn<QString>("lines");
  // store 1 closed April and skips May and June; store 2 was never settled but had bills
  // since March; store 0 sums every store
  QTest::newRow("skipped months") << 1 << 7
                                  << QStringLiteral("1/0:0.00/4.00/0.00/4.00/8.00 1/1:8.00/0.00/0.00/8.00/16.00 "
                                                    "1/2:4.00/0.00/0.00/4.00/8.00 2/0:9.75/1.00/0.00/10.75/21.50");
  // Store 2 has no closing, so the opening of June takes in every bill from March on: 15 - 3.5 =
  // 11.5, at cost 23.00.
  QTest::newRow("first settlement") << 2 << 6
                                    << QStringLiteral("1/0:0.00/0.00/0.00/0.00/0.00 1/1:0.00/0.00/0.00/0.00/0.00 "
                                                      "1/2:0.00/0.00/0.00/0.00/0.00 2/0:15.00/0.00/3.50/11.50/23.00");
  // Store 0 sums the stores. Material 2 opens at 25 for both stores together: 25 + 7.75 - 6 =
  // 26.75.
  QTest::newRow("all stores") << 0 << 5
                              << QStringLiteral("1/0:0.00/0.00/0.00/0.00/0.00 1/1:7.00/2.50/0.50/9.00/18.00 "
                                                "1/2:5.00/0.00/1.00/4.00/8.00 2/0:25.00/7.75/6.00/26.75/53.50");
}

void TestSettlementAndRebuild::startIncludesSkippedMonthsAndEarlierBills() {
  QFETCH(int, store);
  QFETCH(int, month);
  QFETCH(QString, lines);
  SettleMonth(*A, 1, {2026, 4}, 1, false);
  AddMayToJulyBills(*A);
  auto w = Window(store, store ? QStringLiteral("库") : QString(), QStringLiteral("2026"), QString::number(month));
  // Store 1 has already settled April, but "all stores" keeps a period of its own, which is still
  // 0.
  if (store == 0) QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：0"));
  Click(*w, w->btnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
  QCOMPARE(Lines(store, 202600 + month), lines);
}

void TestSettlementAndRebuild::failedSettlementWritesNothing() {
  SettleMonth(*A, 1, {2026, 4}, 1, false);
  AddMayToJulyBills(*A);
  const int headers = Count(QStringLiteral("MSettle")), lines = Count(QStringLiteral("MSettleDetail"));
  const auto stock = StockSnapshot(*A);
  FailInsertsInto(*A, QStringLiteral("MSettleDetail"), QStringLiteral("NEW.MaterialId=2"));
  auto w = Window(1, QStringLiteral("一号库"), QStringLiteral("2026"), QStringLiteral("05"));
  Click(*w, w->btnSettle);
  // The first message says the settlement failed, and the second carries the database error text.
  QVERIFY(FMsgs->Texts().size() == 2);
  QCOMPARE(FMsgs->Texts().first(), QStringLiteral("月结失败"));
  QVERIFY2(FMsgs->Texts().last().contains(QLatin1String("injected failure")), qPrintable(FMsgs->Texts().last()));
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：202604"));
  QCOMPARE(Count(QStringLiteral("MSettle")), headers);
  QCOMPARE(Count(QStringLiteral("MSettleDetail")), lines);
  // The failure also leaves the stock as it was.
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(stock));
  // once the fault is gone the same window settles the month
  StopFailingInserts(*A, QStringLiteral("MSettleDetail"));
  // The window stays usable after a failure: it needs no reopening to settle.
  Click(*w, w->btnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettle where Period=202605")), 1);
}

void TestSettlementAndRebuild::rebuildAfterSettlementsGivesThePostedStock() {
  SettleMonth(*A, 1, {2026, 4}, 1, false);
  AddMayToJulyBills(*A);
  SettleMonth(*A, 1, {2026, 5}, 1, false);
  SettleMonth(*A, 0, {2026, 6}, 1, false);  // all stores together: not a start of any store
  const auto posted = StockSnapshot(*A);
  // Store 2 has no closing of its own, because the store 0 settlement does not count as one. Its
  // stock must therefore come back from the bills alone.
  A->ExecSQL(QStringLiteral("delete from MStock where StoreId=2"));
  A->ExecSQL(QStringLiteral("update MStock set Amount=0"));
  QVERIFY(SyncStock(*A));
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(posted));
}

void TestSettlementAndRebuild::defaultPeriod_data() {
  QTest::addColumn<QDate>("today");
  QTest::addColumn<QString>("year");
  QTest::addColumn<QString>("month");
  // The default period is the month before today: June 15 gives 2026/05.
  QTest::newRow("mid-year") << QDate(2026, 6, 15) << QStringLiteral("2026") << QStringLiteral("05");
  // January rolls back to December of the year before.
  QTest::newRow("January") << QDate(2026, 1, 3) << QStringLiteral("2025") << QStringLiteral("12");
  // March 31 gives February, even though February has no 31st day.
  QTest::newRow("31st") << QDate(2026, 3, 31) << QStringLiteral("2026") << QStringLiteral("02");
}

void TestSettlementAndRebuild::defaultPeriod() {
  QFETCH(QDate, today);
  QFETCH(QString, year);
  QFETCH(QString, month);
  const TSettlePeriod p = DefaultSettlePeriod(today);
  QCOMPARE(p.YearText(), year);
  QCOMPARE(p.MonthText(), month);
}

void TestSettlementAndRebuild::settleReportShowsThePeriodTyped() {
  SettleMonth(*A, 1, {2026, 4}, 1, false);
  AddMayToJulyBills(*A);
  SettleMonth(*A, 1, {2026, 5}, 1, false);
  SettleMonth(*A, 2, {2026, 5}, 1, false);
  TfrmSettleReport r;
  QCOMPARE(r.windowTitle(), QStringLiteral("月结报表"));
  r.show();
  // The report is read-only, so its toolbar hides new, delete and edit.
  QVERIFY(r.tbNew->isVisible() == false && r.tbDelete->isVisible() == false && r.tbEdit->isVisible() == false);
  auto enter = [&](QLineEdit* e, const QString& text) {
    FMsgs->Clear();
    e->clear();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
  };
  enter(r.ledtYear, QStringLiteral("2026"));
  // Enter in the month field loads the list. No message means the period "2026/5" was accepted.
  enter(r.ledtMonth, QStringLiteral("5"));
  QCOMPARE(FMsgs->Texts(), QStringList());
  QCOMPARE(r.FList->RowCount(), 8);  // four lines of each store
  QCOMPARE(r.FList->RowCount(), A->RecordCount(QStringLiteral("select * from vwMSettle where Period=202605")));
  for (int i = 0; i < r.FList->RowCount(); ++i) QCOMPARE(r.FList->Value(i, QStringLiteral("Period")).toInt(), 202605);
  // The rows come back ordered by material, so the first row's MaterialId is never above the last
  // row's.
  QVERIFY(r.FList->Value(0, QStringLiteral("MaterialId")).toInt() <= r.FList->Value(7, QStringLiteral("MaterialId")).toInt());
  // a user filter is dropped by Enter in the period
  r.FSQLText.WhereStr = QStringLiteral("MaterialId=2");
  r.LoadData();
  QCOMPARE(r.FList->RowCount(), 2);
  enter(r.ledtMonth, QStringLiteral("04"));
  // Enter on the period drops the filter again. April shows 4 lines because only store 1 settled
  // April.
  QCOMPARE(r.FList->RowCount(), 4);
  // a wrong month is said, and what the list shows stays
  enter(r.ledtMonth, QStringLiteral("1'"));
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("会计年度、会计期间计设错误！")});
  // The list still shows April's 4 rows after the refused period.
  QCOMPARE(r.FList->RowCount(), 4);
}

void TestSettlementAndRebuild::storeTreeCarriesTheStoreId() {
  // two stores of the same name, the second below the first: the choice is made by id
  A->ExecSQL(QStringLiteral("update MStore set StoreName='一号库', TopId=1 where StoreId=2"));
  // A March settlement of store 2 makes its "last period" differ from store 1's, so the status bar
  // shows which store was chosen.
  SettleMonth(*A, 2, {2026, 3}, 1, false);
  auto w = Window(0, QString(), QStringLiteral("2026"), QStringLiteral("04"));
  w->show();
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：0"));
  QTest::mouseClick(w->btnStore, Qt::LeftButton);
  auto* tree = w->findChild<TTreeSelector*>(QStringLiteral("tsStore"));
  QVERIFY(tree);
  QList<QTreeWidgetItem*> nodes = tree->tvSelector->findItems(QStringLiteral("一号库"), Qt::MatchRecursive);
  QCOMPARE(nodes.size(), 2);
  // Picks the node whose parent has a parent, that is the store sitting under the other one: store
  // 2.
  QTreeWidgetItem* child = nodes.first()->parent() && nodes.first()->parent()->parent() ? nodes.first() : nodes.last();
  tree->tvSelector->setCurrentItem(child);
  tree->Choose();
  QCOMPARE(w->StoreId(), 2);
  QCOMPARE(w->ledtStore->text(), QStringLiteral("一号库"));
  // The period shown comes from the chosen store's id. A lookup by name could not separate the two
  // stores.
  QCOMPARE(w->sbPeriod->text(), QStringLiteral("上一期间：202603"));
  Click(*w, w->btnSettle);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettle where StoreId=2 and Period=202604")), 1);
  // The settlement is written under store 2 only, and nothing is written for store 1.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettle where StoreId=1")), 0);
}

QTEST_MAIN(TestSettlementAndRebuild)
#include "test_settlement_and_rebuild.moc"
