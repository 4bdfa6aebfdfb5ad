// The agent's reads and statements against raw QSqlQuery on the same statements.
// Runs on SQLite, and on MariaDB when the test server is up (KORVATH_MYSQL_* set).
// The database carries the whole catalogue, as the program's does (the data module
// reads its lookup lists from it); a statement that fails anywhere in the run, the
// agent's or a raw one, ends the run with status 1, so only working statements count.
#include "SchemaSupport.h"
#include "TDBAgent.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "BenchSupport.h"

namespace {
struct TFixture {
  std::unique_ptr<TTestDatabase> db;
  TDBAgent* agent = nullptr;
};

std::map<int, std::unique_ptr<TFixture>> fixtures;

TFixture* Fixture(TDBType type) {
  auto& f = fixtures[type];
  if (!f) {
    f = std::make_unique<TFixture>();
    f->db = std::make_unique<TTestDatabase>(type);
    f->agent = PrepareTestSchema(*f->db);
    if (!f->agent) return nullptr;
    TDBAgent* a = f->agent;
    const QString id = type == QXDBT_MYSQL ? QStringLiteral("Id Integer NOT NULL auto_increment Primary Key")
                                           : QStringLiteral("Id Integer NOT NULL Primary Key autoincrement");
    a->ExecSQL(QStringLiteral("create table B (%1, Name VarChar(50), Qty %2)").arg(id, a->Dialect().ColumnType(QStringLiteral("Double"), 0)));
    TTransaction tr(*a);
    for (int i = 0; i < 1000; ++i) a->ExecSQL(QStringLiteral("insert into B (Name,Qty) values ('n%1',%1)").arg(i));
    tr.Commit();
  }
  return f->agent ? f.get() : nullptr;
}

bool gRawFailed = false;

void Read(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  TDBAgent* a = f->agent;
  QSqlQuery q(a->Connection());
  int i = 0;
  for (auto _ : state) {
    const QString sql = QStringLiteral("select Qty from B where Id=%1").arg(1 + (i++ % 1000));
    if (raw) {
      if (!q.exec(sql) || !q.next()) gRawFailed = true;
      benchmark::DoNotOptimize(q.value(0).toDouble());
    } else {
      benchmark::DoNotOptimize(a->GetFieldDou(sql, 0));
    }
  }
}

void Exec(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  TDBAgent* a = f->agent;
  QSqlQuery q(a->Connection());
  int i = 0;
  for (auto _ : state) {
    const QString sql = QStringLiteral("update B set Qty=Qty+1 where Id=%1").arg(1 + (i++ % 1000));
    if (raw) {
      if (!q.exec(sql)) gRawFailed = true;
    } else {
      a->ExecSQL(sql);
    }
  }
}
}  // namespace

BENCHMARK_CAPTURE(Read, sqlite_agent, QXDBT_SQLITE, false);
BENCHMARK_CAPTURE(Read, sqlite_raw, QXDBT_SQLITE, true);
BENCHMARK_CAPTURE(Exec, sqlite_agent, QXDBT_SQLITE, false);
BENCHMARK_CAPTURE(Exec, sqlite_raw, QXDBT_SQLITE, true);
BENCHMARK_CAPTURE(Read, mysql_agent, QXDBT_MYSQL, false);
BENCHMARK_CAPTURE(Read, mysql_raw, QXDBT_MYSQL, true);
BENCHMARK_CAPTURE(Exec, mysql_agent, QXDBT_MYSQL, false);
BENCHMARK_CAPTURE(Exec, mysql_raw, QXDBT_MYSQL, true);

// Prints agent/raw ratios after the runs.

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TScriptedMessages msgs;  // every box the agent would show is kept, not printed
  RunBenchmarks(argc, argv, RatiosByName({"Read", "Exec"}, {"sqlite", "mysql"}, "agent", "raw"));
  fixtures.clear();
  int status = 0;
  for (const TMsgRecord& r : msgs.records) {
    std::fprintf(stderr, "[%s] %s\n", qPrintable(r.kind), qPrintable(r.text));
    status = 1;
  }
  if (gRawFailed) {
    std::fprintf(stderr, "a raw statement failed\n");
    status = 1;
  }
  return status;
}
