// Month-end settlement and the stock rebuild on a real database: the rebuild gives the
// stock that posting the bills gave, from each store's latest closing; a failure leaves
// the stock as it was.
#include "KorvathError.h"
#include "SettleFixture.h"
#include "StockRebuild.h"

class TestSettlementAndRebuild : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup() { FinishSchemaTest(); }
  void rebuildGivesThePostedStock_data();
  void rebuildGivesThePostedStock();
  void rebuildStartsFromTheLatestClosing();
  void failedRebuildLeavesTheStock();
  void periodDates_data();
  void periodDates();

private:
  // The April closing of store 1, as a settlement of April would write it.
  void InsertAprilClosing();
};

void TestSettlementAndRebuild::init() {
  StartSchemaTest();
  if (!A) return;
  App->FOprID = 1;
  FillSettleMasterData(*A);
  AddMarchAprilBills(*A);
}

void TestSettlementAndRebuild::InsertAprilClosing() {
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202604, 1, '2026-05-01 00:00:00')"));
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
  QTest::newRow("never settled, stock emptied") << false << QStringLiteral("delete from MStock");
  QTest::newRow("settled April, stock changed") << true << QStringLiteral("update MStock set Amount=Amount+1");
  QTest::newRow("settled April, rows doubled") << true
                                               << QStringLiteral("insert into MStock (StoreId, MaterialId, BatchId, Amount) select StoreId, MaterialId, BatchId, Amount from MStock");
}

void TestSettlementAndRebuild::rebuildGivesThePostedStock() {
  QFETCH(bool, settled);
  QFETCH(QString, damage);
  if (settled) InsertAprilClosing();
  AddMayToJulyBills(*A);
  const auto posted = StockSnapshot(*A);
  QVERIFY(!posted.isEmpty());
  A->ExecSQL(damage);
  QVERIFY(StockSnapshot(*A) != posted);

  QVERIFY(SyncStock(*A));
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已同步库存数据！")});
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(posted));
  // one row per stock key, and the batch-less line of the batch material apart from its batches
  QCOMPARE(A->RecordCount(QStringLiteral("select StoreId, MaterialId, BatchId from MStock group by StoreId, MaterialId, BatchId")),
           A->RecordCount(QStringLiteral("select * from MStock")));
  const QMap<TStockKeyTuple, QString> expected{{{1, 1, 0}, QStringLiteral("4.00")},   {{1, 1, 1}, QStringLiteral("8.00")},
                                               {{1, 1, 2}, QStringLiteral("4.00")},   {{1, 2, 0}, QStringLiteral("10.75")},
                                               {{2, 2, 0}, QStringLiteral("12.50")}};
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(expected));
}

void TestSettlementAndRebuild::rebuildStartsFromTheLatestClosing() {
  // A closing that disagrees with the bills shows that the bills of the settled month
  // and before are not counted again, and that only the latest period counts.
  InsertAprilClosing();
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202603, 1, '2026-04-01 00:00:00')"));
  A->ExecSQL(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, BatchId, Amount) values (%1, 2, NULL, 500)").arg(A->GetIdentity()));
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
  FailInsertsInto(*A, QStringLiteral("MStock"), QStringLiteral("NEW.MaterialId=2"));
  FMsgs->Clear();
  QVERIFY(!SyncStock(*A));
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("同步库存数据失败！")});
  QCOMPARE(StockText(StockSnapshot(*A)), StockText(before));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MStock")), rows);
  // RebuildStock itself hands the failure on
  QVERIFY_THROWS_EXCEPTION(EKorvathError, RebuildStock(*A));
  StopFailingInserts(*A, QStringLiteral("MStock"));
  RebuildStock(*A);
  QCOMPARE(StockSnapshot(*A).value({1, 2, 0}), QStringLiteral("10.75"));
}

void TestSettlementAndRebuild::periodDates_data() {
  QTest::addColumn<int>("period");
  QTest::addColumn<QDate>("first");
  QTest::newRow("May") << 202605 << QDate(2026, 5, 1);
  QTest::newRow("December") << 202612 << QDate(2026, 12, 1);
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

QTEST_MAIN(TestSettlementAndRebuild)
#include "test_settlement_and_rebuild.moc"
