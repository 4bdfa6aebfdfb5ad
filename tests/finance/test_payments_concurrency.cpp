// Several bookkeepers at once on MariaDB: each thread has its own connection and keeps
// listing the same vendor's open payables, paying what its listing shows as open,
// saving opened payments again with other amounts and deleting some. However the saves
// interleave, no payable ends above its money and every paid amount equals the sum of
// the payment lines on it.
#include "FinanceFixture.h"
#include "KorvathError.h"
#include "TDM.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>

namespace {
// Messages may come from every thread; they are kept under a lock.
class TLockedMessages final : public TMessages {
public:
  TLockedMessages() { SetMessages(this); }
  ~TLockedMessages() override { SetMessages(nullptr); }
  void Error(const QString& t) override { Add(t); }
  void Warning(const QString& t) override { Add(t); }
  void Info(const QString& t) override { Add(t); }
  TMsgAnswer Ask(const QString& t, TMsgButtons) override {
    Add(QStringLiteral("unexpected question: ") + t);
    return TMsgAnswer::No;
  }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  bool OpenDocument(const QString&) override { return false; }
  QStringList Texts() {
    QMutexLocker l(&FLock);
    return FTexts;
  }

private:
  void Add(const QString& t) {
    QMutexLocker l(&FLock);
    FTexts << t;
  }
  QMutex FLock;
  QStringList FTexts;
};

struct TWorkerResult {
  int saved = 0, refused = 0, resaved = 0, deleted = 0;
  QStringList faults;  // anything other than the refusal of a stale listing
};
}  // namespace

class TestPaymentsConcurrency : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void noPayableIsPaidTwice();
};

void TestPaymentsConcurrency::noPayableIsPaidTwice() {
  TLockedMessages msgs;
  TTestDatabase db(QXDBT_MYSQL);
  KORVATH_REQUIRE_DB(db);
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  QVERIFY(a);
  App->FOprID = 1;
  TFinanceFixture f;
  f.Fill(*a);
  // few payables, so the threads keep meeting on the same ones
  const QDateTime day(QDate(2016, 5, 1), QTime(8, 0));
  for (const char* money : {"100", "80.5", "60.25", "45.0001", "30"})
    TFinanceFixture::Item(*a, PaySide(), f.vendor, day, QString::fromLatin1(money), QStringLiteral("JC"));

  const TConnectionInfo info = db.Info();
  const QString vendorName = f.vendorName;
  constexpr int kThreads = 4;
  constexpr int kRounds = 25;
  std::atomic<int> ready{0};
  QList<TWorkerResult> results(kThreads);
  QList<QThread*> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads << QThread::create([&, t] {
      TWorkerResult& out = results[t];
      const QString name = QStringLiteral("payments_%1").arg(t);
      {
        QSqlDatabase conn;
        try {
          conn = OpenDatabaseConnection(info, name);
        } catch (const EKorvathError& e) {
          out.faults << e.Message();
          return;
        }
        TDBAgent agent(conn, QXDBT_MYSQL);
        QRandomGenerator rng(1000 + t);
        QList<int> mine;
        ++ready;
        while (ready < kThreads) QThread::yieldCurrentThread();
        for (int round = 0; round < kRounds; ++round) {
          try {
            const int choice = int(rng.bounded(10));
            if (choice < 6 || mine.isEmpty()) {
              // a new payment over what the listing shows as open
              TFinanceBill bill(PaySide(), agent);
              bill.NewBill();
              bill.PartnerName = vendorName;
              bill.ListItems();
              if (bill.Lines.isEmpty()) continue;
              bill.MoneyText = QStringLiteral("%1.%2").arg(1 + rng.bounded(90)).arg(rng.bounded(10000), 4, 10, QLatin1Char('0'));
              bill.AutoAllocateText(bill.MoneyText);
              QThread::usleep(rng.bounded(3000));  // others save meanwhile
              bill.Save();
              mine << bill.BillId;
              ++out.saved;
            } else if (choice < 8) {
              // an opened payment with a line raised to its limit as listed
              TFinanceBill bill(PaySide(), agent);
              if (!bill.LoadBill(mine.at(int(rng.bounded(mine.size()))))) continue;
              TCurrency sum;
              for (TAllocationLine& l : bill.Lines) {
                if (rng.bounded(2)) l.Amount = l.Limit();
                sum += l.Amount;
              }
              bill.MoneyText = sum.ToString(4);
              QThread::usleep(rng.bounded(3000));
              bill.Save();
              ++out.resaved;
            } else {
              const int id = mine.takeAt(int(rng.bounded(mine.size())));
              DeleteFinanceBill(agent, PaySide(), id);
              ++out.deleted;
            }
          } catch (const EKorvathError& e) {
            if (e.Message() == PaySide().MoneyError) ++out.refused;
            else out.faults << e.Message();
          }
        }
      }
      QSqlDatabase::removeDatabase(name);
    });
  }
  for (QThread* th : threads) th->start();
  for (QThread* th : threads) {
    QVERIFY(th->wait(240000));
    delete th;
  }

  int saved = 0, refused = 0, resaved = 0, deleted = 0;
  for (const TWorkerResult& r : results) {
    QVERIFY2(r.faults.isEmpty(), qPrintable(r.faults.join(QLatin1Char('\n'))));
    saved += r.saved;
    refused += r.refused;
    resaved += r.resaved;
    deleted += r.deleted;
  }
  qInfo("saved %d, saved again %d, deleted %d, refused %d", saved, resaved, deleted, refused);
  QVERIFY(saved > 0);
  // stale listings did happen, and the database stopped them
  QVERIFY(refused > 0);
  QCOMPARE(TFinanceFixture::InvariantFault(*a, PaySide()), QString());
  // the payment headers that are left are exactly the ones with lines or none at all
  QCOMPARE(TFinanceFixture::Count(*a, QStringLiteral("select count(*) from FPayDetail d left join FPay p on p.BillId=d.BillId where p.BillId is null")), 0);
  QVERIFY2(msgs.Texts().isEmpty(), qPrintable(msgs.Texts().join(QLatin1Char('\n'))));
  db.CloseDM();
}

QTEST_MAIN(TestPaymentsConcurrency)
#include "test_payments_concurrency.moc"
