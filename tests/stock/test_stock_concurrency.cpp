// Several writers post receipts and issues on shared stores and materials at once:
// threads with their own connections on MariaDB, separate processes on one SQLite
// file. Afterwards every stock row equals the sum of its stored movements, no stock
// key has two rows, nothing is below zero and no movement is lost.
#include "KorvathError.h"
#include "StockFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>

namespace {
constexpr int kWriters = 4;
constexpr int kActions = 150;  // each action is a bill of one to three rows

struct TWorkResult {
  int bills = 0;
  int rows = 0;
  int refused = 0;
  QString error;
};

TWorkResult RunWriter(const TConnectionInfo& info, quint32 seed, int actions) {
  TWorkResult result;
  const QString name = QStringLiteral("writer_%1_%2").arg(seed).arg(quintptr(QThread::currentThreadId()));
  try {
    {
      QSqlDatabase db = OpenDatabaseConnection(info, name);
      TDBAgent agent(db, info.type);
      QRandomGenerator rnd(seed);
      for (int i = 0; i < actions; ++i) {
        const bool outgoing = rnd.bounded(100) < 45;
        TMemTable t;
        MakeDetail(t);
        const int rows = 1 + rnd.bounded(3);
        for (int r = 0; r < rows; ++r) {
          const int material = 1 + rnd.bounded(2);
          AddRow(t, 1 + rnd.bounded(2), material, material == 1 ? rnd.bounded(2) : 0, (1 + rnd.bounded(20)) * 0.25);
        }
        try {
          RunStockAction(agent, [&] {
            agent.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values ('W', '2026-01-02 00:00:00', %1, '2026-01-02 00:00:00')").arg(seed));
            const int bill = agent.GetIdentity();
            for (int r = 0; r < t.RecordCount(); ++r) {
              const QVariant batch = t.Value(r, QStringLiteral("BatchId"));
              agent.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,BatchId,StoreId,DebitCredit,Amount) values (%1,%2,%3,%4,%5,%6,%7,%8)")
                                .arg(bill)
                                .arg(r + 1)
                                .arg(outgoing ? 601 : 101)
                                .arg(t.Value(r, QStringLiteral("MaterialId")).toInt())
                                .arg(batch.isNull() ? QStringLiteral("NULL") : batch.toString())
                                .arg(t.Value(r, QStringLiteral("StoreId")).toInt())
                                .arg(outgoing ? QStringLiteral("'H'") : QStringLiteral("'S'"))
                                .arg(SqlNum(t.Value(r, QStringLiteral("Amount")).toDouble())));
            }
            if (outgoing) CheckDetailStock(agent, t, true);
            PostDetailStock(agent, t, outgoing);
          });
          ++result.bills;
          result.rows += rows;
        } catch (const EKorvathError& e) {
          if (!e.Message().contains(QStringLiteral("库存不足"))) throw;
          ++result.refused;
        }
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(name);
  } catch (const EKorvathError& e) {
    result.error = e.Message();
  }
  return result;
}
}  // namespace

class TestStockConcurrency : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void severalWritersKeepStockExact();
};

void TestStockConcurrency::severalWritersKeepStockExact() {
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  QVERIFY(a);
  FillStockFixture(*a);
  const TConnectionInfo info = db.Info();
  QList<TWorkResult> results;

  if (info.type == QXDBT_SQLITE) {
    // separate processes on one file
    QList<QProcess*> procs;
    for (int w = 0; w < kWriters; ++w) {
      auto* p = new QProcess(this);
      p->start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--writer"), info.database, QString::number(1000 + w), QString::number(kActions)});
      procs << p;
    }
    for (QProcess* p : procs) {
      QVERIFY(p->waitForFinished(600000));
      const QStringList parts = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
      QVERIFY2(parts.size() == 4 && parts[0] == QLatin1String("done"), qPrintable(QString::fromUtf8(p->readAllStandardError()) + parts.join(QLatin1Char(' '))));
      TWorkResult r;
      r.bills = parts[1].toInt();
      r.rows = parts[2].toInt();
      r.refused = parts[3].toInt();
      results << r;
    }
  } else {
    QList<QThread*> threads;
    results.resize(kWriters);
    for (int w = 0; w < kWriters; ++w)
      threads << QThread::create([&results, info, w] { results[w] = RunWriter(info, 1000 + w, kActions); });
    for (QThread* t : threads) t->start();
    for (QThread* t : threads) {
      QVERIFY(t->wait(600000));
      delete t;
    }
  }

  int bills = 0, rows = 0, refused = 0;
  for (const TWorkResult& r : results) {
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    bills += r.bills;
    rows += r.rows;
    refused += r.refused;
  }
  QCOMPARE(bills + refused, kWriters * kActions);
  QVERIFY2(bills > kWriters * kActions / 2, "most actions must go through");
  // no movement lost, none half-written
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MDocument where BillCode='W'")), bills);
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MDocumentDetail")), rows);
  // one row per stock key
  QCOMPARE(a->RecordCount(QStringLiteral("select StoreId, MaterialId, BatchId from MStock group by StoreId, MaterialId, BatchId having count(*) > 1")), 0);
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MStock where Amount < 0")), 0);
  // every stock row equals the sum of its movements
  const QString sums = QStringLiteral(
      "select s.StockId, s.Amount, (select sum(case when d.DebitCredit='S' then d.Amount else -d.Amount end) from MDocumentDetail d "
      "where d.StoreId=s.StoreId and d.MaterialId=s.MaterialId and ((d.BatchId is null and s.BatchId is null) or d.BatchId=s.BatchId)) "
      "from MStock s");
  QSqlQuery q(a->Connection());
  QVERIFY(q.exec(sums));
  int stockRows = 0;
  while (q.next()) {
    ++stockRows;
    QCOMPARE(qRound(q.value(1).toDouble() * 100), qRound(q.value(2).toDouble() * 100));
  }
  QVERIFY(stockRows >= 3);
  QCOMPARE(a->RecordCount(QStringLiteral("select distinct StoreId, MaterialId, BatchId from MDocumentDetail")), stockRows);
}

int main(int argc, char** argv) {
  if (argc == 5 && qstrcmp(argv[1], "--writer") == 0) {
    QCoreApplication app(argc, argv);
    TConnectionInfo info;
    info.type = QXDBT_SQLITE;
    info.database = QString::fromLocal8Bit(argv[2]);
    const TWorkResult r = RunWriter(info, QString::fromLatin1(argv[3]).toUInt(), QString::fromLatin1(argv[4]).toInt());
    if (!r.error.isEmpty()) {
      fprintf(stderr, "%s\n", r.error.toUtf8().constData());
      return 1;
    }
    printf("done %d %d %d\n", r.bills, r.rows, r.refused);
    return 0;
  }
  QApplication app(argc, argv);
  TestStockConcurrency t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_stock_concurrency.moc"
