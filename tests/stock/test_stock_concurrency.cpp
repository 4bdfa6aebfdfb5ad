// Several processes post on one SQLite file and on one MariaDB database at once. Each
// writer works as the bill save does: a read is still open on the shared query when
// the action starts, and inside the transaction the stock (or the average cost) is read
// before anything is written. Afterwards every stock row equals the sum of its stored
// movements, no stock key has two rows, nothing is below zero and no movement is lost.
// Then several processes post the SAME bills to accounts (记账) through the bill
// document: every bill ends with exactly one payable or receivable.
#include "BillDocument.h"
#include "KorvathError.h"
#include "StockFixture.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {
constexpr int kWriters = 4;
constexpr int kActions = 100;  // each action is a bill of one to three rows
constexpr int kPosters = 3;

struct TWorkResult {
  int done = 0;     // bills written / accounts created
  int rows = 0;
  int refused = 0;  // 库存不足 / 已记账不能修改
  QString error;
};

TConnectionInfo WorkerConnection(const QString& kind, const QString& database) {
  if (kind == QLatin1String("mysql")) return TestMySQLServer(database);
  TConnectionInfo info;
  info.type = QXDBT_SQLITE;
  info.database = database;
  return info;
}

TWorkResult RunWriter(const TConnectionInfo& info, quint32 seed, int actions) {
  TWorkResult result;
  const QString name = QStringLiteral("writer_%1").arg(seed);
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
          AddRow(t, 1 + rnd.bounded(2), material, material == 1 ? rnd.bounded(2) : 0, (1 + rnd.bounded(20)) * 0.25, 1 + rnd.bounded(9));
        }
        // a window has just loaded something: the shared query is in the middle of its rows
        agent.GetFieldVar(QStringLiteral("select MaterialId from Material order by MaterialId"));
        try {
          RunStockAction(agent, [&] {
            // the save reads before it writes
            if (outgoing) CheckDetailStock(agent, t, true);
            else UpdateAverageCosts(agent, t);
            agent.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values (NULL, '2026-01-02 00:00:00', %1, '2026-01-02 00:00:00')").arg(seed));
            const int bill = agent.GetIdentity();
            for (int r = 0; r < t.RecordCount(); ++r) {
              const QVariant batch = t.Value(r, QStringLiteral("BatchId"));
              agent.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,BatchId,StoreId,DebitCredit,%1,Amount,Price) values (%2,%3,%4,%5,%6,%7,%8,1,%9,%10)")
                                .arg(outgoing ? QStringLiteral("ClientId") : QStringLiteral("VendorId"))
                                .arg(bill)
                                .arg(r + 1)
                                .arg(outgoing ? 601 : 101)
                                .arg(t.Value(r, QStringLiteral("MaterialId")).toInt())
                                .arg(batch.isNull() ? QStringLiteral("NULL") : batch.toString())
                                .arg(t.Value(r, QStringLiteral("StoreId")).toInt())
                                .arg(outgoing ? QStringLiteral("'H'") : QStringLiteral("'S'"))
                                .arg(SqlNum(t.Value(r, QStringLiteral("Amount")).toDouble()))
                                .arg(SqlNum(t.Value(r, QStringLiteral("Price")).toDouble())));
            }
            agent.ExecSQL(QStringLiteral("update MDocument set BillCode=%1 where BillId=%2").arg(QuotedStr((outgoing ? QStringLiteral("WC") : QStringLiteral("WJ")) + PadLeftZero(bill, 8))).arg(bill));
            PostDetailStock(agent, t, outgoing);
          });
          ++result.done;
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

// Posts every bill the writers made, as the bill window's 记账 does. Every poster goes
// through the bills in the same order, so they keep meeting on the same bill.
TWorkResult RunPoster(const TConnectionInfo& info) {
  TWorkResult result;
  TScriptedMessages msgs;
  InitApp();
  App->FOprID = 1;
  try {
    TDM dm(info);
    DM = &dm;
    if (!dm.Connected()) throw EKorvathError(QStringLiteral("no connection"));
    TIdNameList bills;
    dm.DBAgent()->LoadStrings(QStringLiteral("select BillId, BillCode from MDocument where BillCode like 'W%' order by BillId"), bills);
    for (const TIdName& b : bills) {
      TBillDocument doc(BillKind(b.name.startsWith(QLatin1String("WJ")) ? QStringLiteral("TfrmMatIn") : QStringLiteral("TfrmMatOut")));
      if (!doc.LoadData(b.id)) throw EKorvathError(QStringLiteral("bill %1 not found").arg(b.id));
      try {
        doc.PostToAccounts();
        ++result.done;
      } catch (const EKorvathError& e) {
        if (e.Message() != QStringLiteral("已记账不能修改")) throw;
        ++result.refused;
      }
    }
    DM = nullptr;
  } catch (const EKorvathError& e) {
    DM = nullptr;
    result.error = e.Message();
  }
  return result;
}

// Starts the workers, waits for them and reads their "done <n> <rows> <refused>" lines.
QList<TWorkResult> RunProcesses(const QList<QStringList>& arguments) {
  QList<QProcess*> procs;
  for (const QStringList& args : arguments) {
    auto* p = new QProcess;
    p->start(QCoreApplication::applicationFilePath(), args);
    procs << p;
  }
  QList<TWorkResult> results;
  for (QProcess* p : procs) {
    TWorkResult r;
    if (!p->waitForFinished(600000)) {
      r.error = QStringLiteral("worker did not finish");
      p->kill();
      p->waitForFinished();
    } else {
      const QStringList parts = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
      if (p->exitCode() == 0 && parts.size() == 4 && parts[0] == QLatin1String("done")) {
        r.done = parts[1].toInt();
        r.rows = parts[2].toInt();
        r.refused = parts[3].toInt();
      } else {
        r.error = QStringLiteral("worker failed: ") + QString::fromUtf8(p->readAllStandardError()) + parts.join(QLatin1Char(' '));
      }
    }
    results << r;
    delete p;
  }
  return results;
}
}  // namespace

class TestStockConcurrency : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void severalProcessesKeepStockExactAndPostOnce();
};

void TestStockConcurrency::severalProcessesKeepStockExactAndPostOnce() {
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  QVERIFY(a);
  FillStockFixture(*a);
  const TConnectionInfo info = db.Info();
  const QString kind = info.type == QXDBT_MYSQL ? QStringLiteral("mysql") : QStringLiteral("sqlite");

  QList<QStringList> writers;
  for (int w = 0; w < kWriters; ++w)
    writers << QStringList{QStringLiteral("--writer"), kind, info.database, QString::number(1000 + w), QString::number(kActions)};
  int bills = 0, rows = 0, refused = 0;
  for (const TWorkResult& r : RunProcesses(writers)) {
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    bills += r.done;
    rows += r.rows;
    refused += r.refused;
  }
  QCOMPARE(bills + refused, kWriters * kActions);
  QVERIFY2(bills > kWriters * kActions / 2, "most actions must go through");
  // no movement lost, none half-written
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MDocument where BillCode like 'W%'")), bills);
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MDocumentDetail")), rows);
  // one row per stock key
  QCOMPARE(a->RecordCount(QStringLiteral("select StoreId, MaterialId, BatchId from MStock group by StoreId, MaterialId, BatchId having count(*) > 1")), 0);
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MStock where Amount < 0")), 0);
  // every stock row equals the sum of its movements
  const QString sums = QStringLiteral(
      "select s.StockId, s.Amount, (select sum(case when d.DebitCredit='S' then d.Amount else -d.Amount end) from MDocumentDetail d "
      "where d.StoreId=s.StoreId and d.MaterialId=s.MaterialId and ((d.BatchId is null and s.BatchId is null) or d.BatchId=s.BatchId)) "
      "from MStock s");
  int stockRows = 0;
  for (const QSqlRecord& r : a->ReadRows(sums)) {
    ++stockRows;
    QCOMPARE(qRound(r.value(1).toDouble() * 100), qRound(r.value(2).toDouble() * 100));
  }
  QVERIFY(stockRows >= 3);
  QCOMPARE(a->RecordCount(QStringLiteral("select distinct StoreId, MaterialId, BatchId from MDocumentDetail")), stockRows);

  // several instances post the same bills to accounts
  QList<QStringList> posters;
  for (int p = 0; p < kPosters; ++p) posters << QStringList{QStringLiteral("--poster"), kind, info.database, QString::number(2000 + p)};
  int posted = 0, postRefused = 0;
  for (const TWorkResult& r : RunProcesses(posters)) {
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    posted += r.done;
    postRefused += r.refused;
  }
  QCOMPARE(posted, bills);
  QCOMPARE(postRefused, bills * (kPosters - 1));
  const int receipts = a->RecordCount(QStringLiteral("select * from MDocument where BillCode like 'WJ%'"));
  QCOMPARE(a->RecordCount(QStringLiteral("select * from FPayable")), receipts);
  QCOMPARE(a->RecordCount(QStringLiteral("select * from FReceivable")), bills - receipts);
  // exactly one account per bill, of the bill's own kind
  QCOMPARE(a->RecordCount(QStringLiteral("select BillId from MDocument d where BillCode like 'W%' and "
                                         "(select count(*) from FPayable p where p.SourceCode=d.BillCode and d.BillCode like 'WJ%') + "
                                         "(select count(*) from FReceivable r where r.SourceCode=d.BillCode and d.BillCode like 'WC%') <> 1")),
           0);
}

int main(int argc, char** argv) {
  if (argc >= 5 && (qstrcmp(argv[1], "--writer") == 0 || qstrcmp(argv[1], "--poster") == 0)) {
    QCoreApplication app(argc, argv);
    const TConnectionInfo info = WorkerConnection(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    const quint32 seed = QString::fromLatin1(argv[4]).toUInt();
    const TWorkResult r = qstrcmp(argv[1], "--writer") == 0 && argc == 6 ? RunWriter(info, seed, QString::fromLatin1(argv[5]).toInt())
                                                                         : RunPoster(info);
    if (!r.error.isEmpty()) {
      fprintf(stderr, "%s\n", r.error.toUtf8().constData());
      return 1;
    }
    printf("done %d %d %d\n", r.done, r.rows, r.refused);
    return 0;
  }
  QApplication app(argc, argv);
  TestStockConcurrency t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_stock_concurrency.moc"
