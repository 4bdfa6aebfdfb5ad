// The stock engine on a real database: negative-stock rule, upsert, posting and
// reversal, moving average cost, payables and receivables.
#include "KorvathError.h"
#include "StockFixture.h"

#include <QSemaphore>
#include <QThread>

class TestStock : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void outgoingLimitedByStock_data();
  void outgoingLimitedByStock();
  void rowsOfOneBillOnTheSameStockAreTestedTogether();
  void negativeStockAllowed();
  void batchlessRowBesideBatchRows();
  void deltasRoundedToTwoDecimals();
  void postReverseAndRollback();
  void movingAverage();
  void payableAndReceivable();
  void billPostedInBulk();
  void averageCostsOfAReceipt();
  void sqlErrorCarriesTheAction();
  void openReadDoesNotBlockTheStockAction();

private:
  double Stock(int store, int material, int batch = 0) { return StockOnHand(*A, store, material, batch); }
  int StockRows() { return A->RecordCount(QStringLiteral("select * from MStock")); }
  void Expect(const std::function<void()>& f, const QString& message);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
};

void TestStock::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  App->FOprID = 1;
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  FillStockFixture(*A);
}

void TestStock::cleanup() {
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

void TestStock::Expect(const std::function<void()>& f, const QString& message) {
  try {
    f();
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), message);
    return;
  }
  QFAIL(qPrintable(QStringLiteral("expected: ") + message));
}

void TestStock::outgoingLimitedByStock_data() {
  QTest::addColumn<double>("onHand");
  QTest::addColumn<double>("out");
  QTest::addColumn<bool>("passes");
  QTest::newRow("equal to stock") << 5.0 << 5.0 << true;
  QTest::newRow("one unit more") << 5.0 << 6.0 << false;
  QTest::newRow("never stocked") << 0.0 << 1.0 << false;
  QTest::newRow("a hundredth more") << 5.0 << 5.01 << false;
  QTest::newRow("beyond two decimals") << 5.0 << 5.004 << true;
}

void TestStock::outgoingLimitedByStock() {
  QFETCH(double, onHand);
  QFETCH(double, out);
  QFETCH(bool, passes);
  if (onHand > 0) UpdateStock(*A, 2, 1, 0, onHand);
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 2, 1, 0, out);
  if (passes) {
    RunStockAction(*A, [&] { CheckDetailStock(*A, t, true); PostDetailStock(*A, t, true); });
    QCOMPARE(Stock(2, 1), 0.0);
  } else {
    Expect([&] { RunStockAction(*A, [&] { CheckDetailStock(*A, t, true); PostDetailStock(*A, t, true); }); },
           QStringLiteral("物料【螺丝】在仓库【O'Brien库】中的库存不足！"));
    QCOMPARE(Stock(2, 1), onHand);  // nothing moved
  }
  // an incoming movement is never tested
  CheckStock(*A, 1, 2, 0, 1000);
}

void TestStock::rowsOfOneBillOnTheSameStockAreTestedTogether() {
  UpdateStock(*A, 1, 1, 0, 5);
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 1, 1, 0, 3);
  AddRow(t, 1, 1, 0, 3);  // 6 of 5 in all
  Expect([&] { CheckDetailStock(*A, t, true); }, QStringLiteral("物料【螺丝】在仓库【一号库】中的库存不足！"));
  // the same amounts on different keys pass
  t.SetRecNo(1);
  t.SetFieldValue(QStringLiteral("MaterialId"), 2);
  t.Post();
  UpdateStock(*A, 1, 2, 0, 3);
  CheckDetailStock(*A, t, true);
  // a stock of 0.30 − 0.10 covers an issue of 0.20
  UpdateStock(*A, 2, 2, 0, 0.30);
  UpdateStock(*A, 2, 2, 0, -0.10);
  CheckStock(*A, 2, 2, 0, -0.20);
}

void TestStock::negativeStockAllowed() {
  App->FEnableNegative = true;
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 1, 2, 0, 4);
  RunStockAction(*A, [&] { CheckDetailStock(*A, t, true); PostDetailStock(*A, t, true); });
  QCOMPARE(Stock(1, 2), -4.0);
}

void TestStock::batchlessRowBesideBatchRows() {
  UpdateStock(*A, 1, 1, 1, 7);
  UpdateStock(*A, 1, 1, 0, 2);
  QCOMPARE(StockRows(), 2);
  QCOMPARE(Stock(1, 1, 1), 7.0);
  QCOMPARE(Stock(1, 1, 0), 2.0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MStock where BatchId is null")), 1);
  // a zero delta still creates the row, and never a second one for the same key
  UpdateStock(*A, 2, 2, 0, 0);
  UpdateStock(*A, 2, 2, 0, 0);
  UpdateStock(*A, 1, 1, 1, 0);
  QCOMPARE(StockRows(), 3);
  // batch stock is tested on its own key
  Expect([&] { CheckStock(*A, 1, 1, 0, -3); }, QStringLiteral("物料【螺丝】在仓库【一号库】中的库存不足！"));
  CheckStock(*A, 1, 1, 1, -7);
}

void TestStock::deltasRoundedToTwoDecimals() {
  UpdateStock(*A, 1, 1, 0, 1.234);
  QCOMPARE(Stock(1, 1), 1.23);
  UpdateStock(*A, 1, 2, 0, 1.236);
  QCOMPARE(Stock(1, 2), 1.24);
}

void TestStock::postReverseAndRollback() {
  // a stored bill: two rows in, one out
  A->ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values ('JC00000001','2026-01-02 00:00:00',1,'2026-01-02 00:00:00')"));
  const int bill = A->GetIdentity();
  const char* rows[] = {"(%1,1,101,1,NULL,1,'S',10,2)", "(%1,2,101,1,1,1,'S',4,2)", "(%1,3,601,2,NULL,1,'H',1,2)",
                        "(%1,4,999,2,NULL,2,'x',1,2)"};
  for (const char* r : rows)
    A->ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,BatchId,StoreId,DebitCredit,Amount,Price) values ") +
               QString::fromLatin1(r).arg(bill));
  UpdateStock(*A, 1, 1, 0, 10);
  UpdateStock(*A, 1, 1, 1, 4);
  UpdateStock(*A, 1, 2, 0, 5);
  RunStockAction(*A, [&] { ReverseBillStock(*A, bill); });
  QCOMPARE(Stock(1, 1, 0), 0.0);
  QCOMPARE(Stock(1, 1, 1), 0.0);
  QCOMPARE(Stock(1, 2, 0), 6.0);  // the "H" row comes back; the unknown direction changes nothing
  QCOMPARE(Stock(2, 2, 0), 0.0);
  // a bill with no rows left, and a new bill, change nothing
  ReverseBillStock(*A, 9999);
  ReverseBillStock(*A, 0);
  QCOMPARE(Stock(1, 2, 0), 6.0);
  // a failure inside the action rolls back every change made before it
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 1, 2, 0, 2);
  AddRow(t, 1, 1, 0, 1);  // nothing of material 1 left
  Expect([&] {
    RunStockAction(*A, [&] {
      UpdateStock(*A, 2, 2, 0, 50);
      CheckDetailStock(*A, t, true);
      PostDetailStock(*A, t, true);
    });
  }, QStringLiteral("物料【螺丝】在仓库【一号库】中的库存不足！"));
  QCOMPARE(Stock(2, 2, 0), 0.0);
  QCOMPARE(Stock(1, 2, 0), 6.0);
  // and the lock is released: the next action runs
  RunStockAction(*A, [&] { PostDetailStock(*A, t, false); });
  QCOMPARE(Stock(1, 2, 0), 8.0);
}

void TestStock::movingAverage() {
  auto avg = [&](int m) { return A->GetFieldStr(QStringLiteral("select AverageCost from Material where MaterialId=%1").arg(m), {}).toDouble(); };
  UpdateAverageCost(*A, 1, TCurrency::FromInt(5), 10);
  UpdateStock(*A, 1, 1, 0, 10);
  QCOMPARE(avg(1), 5.0);
  UpdateAverageCost(*A, 1, TCurrency::FromInt(7), 10);
  UpdateStock(*A, 2, 1, 1, 10);
  QCOMPARE(avg(1), 6.0);
  // the total over stores and batches counts (10 + 10 at 6), and earlier rows of the same receipt
  UpdateAverageCost(*A, 1, TCurrency::FromInt(9), 20, 0);
  QCOMPARE(avg(1), 7.5);
  UpdateAverageCost(*A, 1, TCurrency::FromInt(3), 40, 20);  // (40 + 20) at 7.5 and 40 at 3
  QCOMPARE(avg(1), 5.25);
  // a receipt that brings the stock to zero takes its price; a zero amount changes nothing
  UpdateStock(*A, 1, 2, 0, -4);
  UpdateAverageCost(*A, 2, TCurrency::FromString(QStringLiteral("2.5")), 4);
  QCOMPARE(avg(2), 2.5);
  UpdateAverageCost(*A, 2, TCurrency::FromInt(100), 0);
  QCOMPARE(avg(2), 2.5);
  // four decimals, halves to even: (0 × 0 + 1 × 3) / 3 = 0.3333…
  UpdateStock(*A, 1, 2, 0, 4);
  A->ExecSQL(QStringLiteral("update Material set AverageCost=0 where MaterialId=2"));
  UpdateStock(*A, 1, 2, 0, 3);
  UpdateAverageCost(*A, 2, TCurrency::FromInt(1), 6);  // (0 × 3 + 1 × 6) / 9
  QCOMPARE(avg(2), 0.6667);
}

void TestStock::payableAndReceivable() {
  App->FOprID = 7;
  auto bill = [&](const QString& code) {
    A->ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values (%1,'2026-01-02 00:00:00',1,'2026-01-02 00:00:00')")
                   .arg(QuotedStr(code)));
    return A->GetIdentity();
  };
  const int receipt = bill(QStringLiteral("JC00000001"));
  for (const char* r : {"(%1,1,101,1,1,'S',3,'12.3456',5)", "(%1,2,101,2,1,'S',0.5,'0.01',5)"})
    A->ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,StoreId,DebitCredit,Amount,Price,VendorId) values ") +
               QString::fromLatin1(r).arg(receipt));
  int id = 0;
  RunStockAction(*A, [&] { id = CreatePayable(*A, receipt); });
  QVERIFY(id > 0);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from FPayable where BillId=%1").arg(id), {}), QStringLiteral("PA") + PadLeftZero(id, 8));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select SourceCode from FPayable where BillId=%1").arg(id), {}), QStringLiteral("JC00000001"));
  QCOMPARE(A->GetFieldInt(QStringLiteral("select VendorId from FPayable where BillId=%1").arg(id), 0), 5);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select CreatorId from FPayable where BillId=%1").arg(id), 0), 7);
  QCOMPARE(TCurrency::FromString(A->GetFieldStr(QStringLiteral("select PayableMoney from FPayable where BillId=%1").arg(id), {})).ToString(4),
           QStringLiteral("37.0418"));  // 3 × 12.3456 + 0.5 × 0.01
  QCOMPARE(TCurrency::FromString(A->GetFieldStr(QStringLiteral("select PaidMoney from FPayable where BillId=%1").arg(id), {})).ToString(2),
           QStringLiteral("0.00"));
  QVERIFY(A->GetFieldStr(QStringLiteral("select BillDate from FPayable where BillId=%1").arg(id), {}).endsWith(QStringLiteral("00:00:00")) ||
          !A->GetFieldStr(QStringLiteral("select BillDate from FPayable where BillId=%1").arg(id), {}).contains(QLatin1Char(':')));
  QVERIFY(BillHasPayable(*A, QStringLiteral("JC00000001")));
  // a second posting is refused inside its own transaction and writes nothing
  Expect([&] { RunStockAction(*A, [&] { CreatePayable(*A, receipt); }); }, QStringLiteral("已记账不能修改"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from FPayable")), 1);
  // a bill without rows writes nothing
  const int empty = bill(QStringLiteral("CC00000002"));
  RunStockAction(*A, [&] { QCOMPARE(CreateReceivable(*A, empty), 0); });
  QCOMPARE(A->RecordCount(QStringLiteral("select * from FReceivable")), 0);
  QVERIFY(!BillHasReceivable(*A, QStringLiteral("CC00000002")));
  // the receivable of an issue
  A->ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,StoreId,DebitCredit,Amount,Price,ClientId) values (%1,1,601,1,1,'H',2,'1.5',9)").arg(empty));
  RunStockAction(*A, [&] { id = CreateReceivable(*A, empty); });
  QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from FReceivable where BillId=%1").arg(id), {}), QStringLiteral("RA") + PadLeftZero(id, 8));
  QCOMPARE(A->GetFieldDou(QStringLiteral("select ReceivableMoney from FReceivable where BillId=%1").arg(id), -1), 3.0);
}

void TestStock::billPostedInBulk() {
  UpdateStock(*A, 1, 2, 0, 5);
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 1, 1, 0, 1.236);  // each row is rounded as it is posted: 1.24 + 1.24
  AddRow(t, 1, 2, 0, 2);
  AddRow(t, 1, 1, 0, 1.236);
  AddRow(t, 2, 1, 1, 3);
  AddRow(t, 2, 2, 0, 0);      // a zero row still makes its stock row
  t.Append();                 // a row without a material is not posted
  t.SetFieldValue(QStringLiteral("Amount"), 9);
  t.Post();
  RunStockAction(*A, [&] { PostDetailStock(*A, t, false); });
  QCOMPARE(Stock(1, 1), 2.48);
  QCOMPARE(Stock(1, 2), 7.0);
  QCOMPARE(Stock(2, 1, 1), 3.0);
  QCOMPARE(Stock(2, 1, 0), 0.0);
  QCOMPARE(Stock(2, 2), 0.0);
  QCOMPARE(StockRows(), 4);
  // the same rows going out: back to where it was, no second row for any key
  RunStockAction(*A, [&] { CheckDetailStock(*A, t, true); PostDetailStock(*A, t, true); });
  QCOMPARE(Stock(1, 1), 0.0);
  QCOMPARE(Stock(1, 2), 5.0);
  QCOMPARE(Stock(2, 1, 1), 0.0);
  QCOMPARE(StockRows(), 4);
  QCOMPARE(A->RecordCount(QStringLiteral("select StoreId, MaterialId, BatchId from MStock group by StoreId, MaterialId, BatchId having count(*) > 1")), 0);
}

void TestStock::averageCostsOfAReceipt() {
  auto avg = [&](int m) { return TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select AverageCost from Material where MaterialId=%1").arg(m))).ToString(4); };
  UpdateStock(*A, 1, 1, 0, 6);
  UpdateStock(*A, 2, 1, 1, 4);  // 10 over stores and batches, at 6
  A->ExecSQL(QStringLiteral("update Material set AverageCost=6 where MaterialId=1"));
  UpdateStock(*A, 1, 2, 0, -4);
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 1, 1, 0, 20, 9);   // (10 × 6 + 20 × 9) / 30 = 8
  AddRow(t, 1, 2, 0, 4, 2.5);  // brings material 2 to zero: its price
  AddRow(t, 2, 1, 0, 40, 3);   // (30 × 8 + 40 × 3) / 70 = 5.142857…
  AddRow(t, 1, 1, 0, 0, 100);  // a zero amount changes nothing
  RunStockAction(*A, [&] { UpdateAverageCosts(*A, t); });
  QCOMPARE(avg(1), QStringLiteral("5.1429"));
  QCOMPARE(avg(2), QStringLiteral("2.5000"));
  // the same as one row at a time
  A->ExecSQL(QStringLiteral("update Material set AverageCost=6 where MaterialId=1"));
  UpdateAverageCost(*A, 1, TCurrency::FromInt(9), 20, 0);
  UpdateAverageCost(*A, 1, TCurrency::FromInt(3), 40, 20);
  QCOMPARE(avg(1), QStringLiteral("5.1429"));
  // a receipt without rows writes nothing
  TMemTable empty;
  MakeDetail(empty);
  UpdateAverageCosts(*A, empty);
  QCOMPARE(avg(1), QStringLiteral("5.1429"));
}

void TestStock::sqlErrorCarriesTheAction() {
  const QString bad = QStringLiteral("update NoSuchTable set Amount=1");
  for (const QString& action : {QStringLiteral("保存单据"), QString()}) {
    FMsgs->Clear();
    try {
      if (action.isEmpty()) RunStockAction(*A, [&] { A->ExecSQL(bad); });
      else RunStockAction(*A, [&] { A->ExecSQL(bad); }, action);
      QFAIL("the statement must fail");
    } catch (const ESqlError& e) {
      QCOMPARE(e.Action(), action.isEmpty() ? QStringLiteral("过账库存") : action);
      QCOMPARE(e.Sql(), bad);
      QVERIFY(!e.Message().isEmpty());
    }
    // the error box keeps its text
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("错误002：SQL语句错误！\n\r") + bad});
  }
  // outside an action no action is named
  try {
    A->ExecSQL(bad, true, false);
    QFAIL("the statement must fail");
  } catch (const ESqlError& e) {
    QCOMPARE(e.Action(), QString());
  }
}

void TestStock::openReadDoesNotBlockTheStockAction() {
  // Another user holds the stock lock and is about to commit a change of their own.
  QSemaphore holding, done;
  QString otherError;
  const TConnectionInfo info = FDb->Info();
  QThread* other = QThread::create([&] {
    try {
      {
        QSqlDatabase db = OpenDatabaseConnection(info, QStringLiteral("other_user"));
        TDBAgent agent(db, info.type);
        RunStockAction(agent, [&] {
          UpdateStock(agent, 1, 1, 0, 5);
          holding.release();
          QThread::msleep(500);
        });
        db.close();
      }
      QSqlDatabase::removeDatabase(QStringLiteral("other_user"));
    } catch (const EKorvathError& e) {
      otherError = e.Message();
      holding.release();
    }
    done.release();
  });
  other->start();
  holding.acquire();
  // a window has just loaded: the shared query is in the middle of its rows
  QVERIFY(A->GetFieldVar(QStringLiteral("select MaterialId from Material order by MaterialId")).isValid());
  TMemTable t;
  MakeDetail(t);
  AddRow(t, 1, 1, 0, 2);
  QString error;
  try {
    RunStockAction(*A, [&] { PostDetailStock(*A, t, false); });
  } catch (const EKorvathError& e) {
    error = e.Message();
  }
  done.acquire();
  other->wait();
  delete other;
  QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
  QVERIFY2(error.isEmpty(), qPrintable(error));  // waited for the other user instead of "数据库忙"
  QCOMPARE(Stock(1, 1), 7.0);
}

QTEST_MAIN(TestStock)
#include "test_stock.moc"
