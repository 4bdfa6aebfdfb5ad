// Moving a SQLite file with a million bill lines onto the MariaDB server, against the
// server's own bulk load (LOAD DATA LOCAL INFILE) of the same rows into new tables.
// Needs the test server (KORVATH_MYSQL_*); skipped without it.
#include "DatabaseMigration.h"
#include "Entities.h"
#include "SchemaSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <string>
#include <vector>
#include "BenchSupport.h"

namespace {
// 1,000,000 lines at kLinesPerBill per bill give 100,000 bills.
constexpr int kLines = 1000000;
constexpr int kLinesPerBill = 10;

// Built once by Fixture and shared by both benchmarks. ok is set only after the SQLite file and
// both TSV files exist.
struct TFixture {
  std::unique_ptr<TTestDatabase> db;
  QString file;                                   // the SQLite file
  QString bills, lines;                           // the same rows as tab-separated files
  bool ok = false;
};
std::unique_ptr<TFixture> fixture;

// \N is the marker LOAD DATA reads as NULL.
QString Field(const QVariant& v) {
  if (v.isNull()) return QStringLiteral("\\N");
  return v.toString();
}

// Writes every row of a statement as a tab-separated file (NULL as \N).
void WriteRows(QSqlDatabase& db, const QString& sql, const QString& path) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  QTextStream out(&f);
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.exec(sql);
  // The column count is read once, before the first row.
  const int n = q.record().count();
  while (q.next()) {
    for (int i = 0; i < n; ++i) {
      if (i) out << '\t';
      out << Field(q.value(i));
    }
    out << '\n';
  }
}

TFixture* Fixture() {
  // A failed build leaves a fixture with ok false, so later calls return null without trying
  // again.
  if (fixture) return fixture->ok ? fixture.get() : nullptr;
  fixture = std::make_unique<TFixture>();
  // the server must be there
  try {
    QSqlDatabase probe = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("bench_probe"));
    probe.close();
  } catch (const EKorvathError&) {
    return nullptr;
  }
  // Removed only after probe has left its scope, so no live handle still uses the connection name.
  QSqlDatabase::removeDatabase(QStringLiteral("bench_probe"));
  fixture->db = std::make_unique<TTestDatabase>(QXDBT_SQLITE);
  TDBAgent* a = PrepareTestSchema(*fixture->db);
  if (!a) return nullptr;
  fixture->file = fixture->db->Info().database;
  {
    // One transaction, so the million inserts commit together.
    TTransaction tr(*a);
    a->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
    a->ExecSQL(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<1000) "
                              "insert into Material (MaterialName, UnitId, AverageCost, CreatorId, CreateDate) "
                              "select '物料' || i, 1, 1.5, 1, '2026-01-01 00:00:00' from n"));
    // BillCode pads i to eight digits: i = 42 gives '000000042', and substr(…, -8) makes it
    // 'JC00000042'. The doubled quote puts a single quote into each MainRemark.
    a->ExecSQL(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                              "insert into MDocument (BillId, BillCode, BillDate, MainRemark, CreatorId, CreateDate) "
                              "select i, 'JC' || substr('0000000' || i, -8), '2026-01-15 09:30:00', '备注 ''' || i, 1, '2026-01-15 09:30:00' from n")
                   .arg(kLines / kLinesPerBill));
    // i runs from 0 to kLines-1. Line i goes to bill i/10 + 1 as item i%10 + 1: i = 0 gives bill
    // 1, item 1, and i = 999,999 gives bill 100,000, item 10.
    a->ExecSQL(QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) "
                              "insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, VendorId, Amount, Cost, Price, DetailRemark) "
                              "select i/%2+1, i % %2+1, 101, i % 1000+1, 1, 'S', 1, (i % 97)+0.25, 1.2345, 2.5, 'x' || i from n")
                   .arg(kLines - 1)
                   .arg(kLinesPerBill));
    // Stock is summed from the lines, per store and material.
    a->ExecSQL(QStringLiteral("insert into MStock (StoreId, MaterialId, Amount) select StoreId, MaterialId, sum(Amount) from MDocumentDetail group by StoreId, MaterialId"));
    tr.Commit();
  }
  QSqlDatabase db = a->Connection();
  fixture->bills = fixture->db->Folder() + QStringLiteral("/bills.tsv");
  fixture->lines = fixture->db->Folder() + QStringLiteral("/lines.tsv");
  // Dumped with select *, so each file's columns come in the SQLite table's column order.
  WriteRows(db, QStringLiteral("select * from MDocument"), fixture->bills);
  WriteRows(db, QStringLiteral("select * from MDocumentDetail"), fixture->lines);
  fixture->db->CloseDM();
  fixture->ok = true;
  return fixture.get();
}

// A random suffix below 10^11, such as kbm_1234567, gives each iteration a database of its own.
// Each one is dropped after the iteration.
QString NewName() { return QStringLiteral("kbm_%1").arg(QRandomGenerator::global()->generate64() % 100000000000ULL); }

TLaunchSettings Target(const QString& name) {
  const TConnectionInfo i = TestMySQLServer(name);
  return TLaunchSettings{QXDBT_MYSQL, i.server, i.database, i.user, i.password};
}

void Migrate(benchmark::State& state) {
  TFixture* f = Fixture();
  if (!f) { state.SkipWithError("MariaDB not available"); return; }
  const QString ini = f->db->Folder() + QStringLiteral("/Korvath.ini");
  for (auto _ : state) {
    const QString name = NewName();
    try {
      QElapsedTimer clock;
      clock.start();
      QString last;
      // Each time the reported table or stage changes, and KORVATH_BENCH_STAGES is set, the
      // elapsed seconds are printed. The callback returns true on every call.
      TDatabaseMigration::MigrateToServer(f->file, Target(name), ini, [&](const TMigrationProgress& p) {
        const QString now = p.table.isEmpty() ? p.stage : p.table;
        if (qEnvironmentVariableIsSet("KORVATH_BENCH_STAGES") && now != last) std::printf("%8.1f s %s\n", clock.elapsed() / 1000.0, qPrintable(now));
        last = now;
        return true;
      });
    } catch (const EKorvathError& e) {
      // A failed migration marks the run skipped. The drop below still runs for the half-made
      // database.
      state.SkipWithError(e.what());
    }
    // The drop is outside the timing, as in BulkLoad.
    state.PauseTiming();
    TLaunchConfig::DropServerDatabase(Target(name));
    state.ResumeTiming();
  }
  state.counters["rows"] = kLines;
}

// The server's own bulk load: a new database with the two tables, then LOAD DATA of the
// same bill headers and lines.
void BulkLoad(benchmark::State& state) {
  TFixture* f = Fixture();
  if (!f) { state.SkipWithError("MariaDB not available"); return; }
  for (auto _ : state) {
    const QString name = NewName();
    {
      // Opened without a database name, to create the new database.
      QSqlDatabase admin = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("bench_bulk_admin"));
      QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
      admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_bulk_admin"));
    {
      TConnectionInfo info = TestMySQLServer(name);
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench_bulk"));
      // server is "host" or "host:port". Without a port, 3306 is used.
      const QStringList hostPort = info.server.split(QLatin1Char(':'));
      db.setHostName(hostPort.value(0));
      db.setPort(hostPort.value(1, QStringLiteral("3306")).toInt());
      db.setDatabaseName(name);
      db.setUserName(info.user);
      db.setPassword(info.password);
      if (!db.open()) state.SkipWithError(qPrintable(db.lastError().text()));
      QSqlQuery q(db);
      q.exec(QStringLiteral("SET NAMES utf8mb4"));
      // The tables come from the same catalogue that the migration builds from.
      for (const TEntityMeta* meta : {CatalogueTable(QStringLiteral("MDocument")), CatalogueTable(QStringLiteral("MDocumentDetail"))})
        q.exec(CreateTableSQL(*meta, QXDBT_MYSQL));
      // LOAD DATA without a column list takes the fields in table order. The MariaDB tables must
      // therefore list their columns as the SQLite ones do.
      for (auto [table, path] : {std::pair{QStringLiteral("MDocument"), f->bills}, {QStringLiteral("MDocumentDetail"), f->lines}})
        if (!q.exec(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE `%2` CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n'")
                        .arg(path, table)))
          state.SkipWithError(qPrintable(q.lastError().text()));
      // Every line must have arrived, or the run is skipped.
      q.exec(QStringLiteral("select count(*) from MDocumentDetail"));
      if (!q.next() || q.value(0).toInt() != kLines) state.SkipWithError("the bulk load did not load every line");
      q.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_bulk"));
    state.PauseTiming();
    TLaunchConfig::DropServerDatabase(Target(name));
    state.ResumeTiming();
  }
  state.counters["rows"] = kLines;
}
}  // namespace

// Real time, because most of the work happens in the server process and this process's CPU time
// would miss it.
BENCHMARK(Migrate)->Name("Migrate1M/mysql_migrate")->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BulkLoad)->Name("Migrate1M/mysql_bulk")->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // each three times, interleaved, medians compared: the server's disk is shared with
  // the machine's other work
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int n = int(args.size());
  RunBenchmarks(n, args.data(),
                {{"Migrate1M/mysql_migrate/iterations:1/repeats:3/real_time_median", "Migrate1M/mysql_bulk/iterations:1/repeats:3/real_time_median",
                  "migrate 1M mysql"}});
  // Reset before the application object is destroyed, with the test database it holds.
  fixture.reset();
  return 0;
}
