// The agent's reads and statements against raw QSqlQuery on the same statements.
// Runs on SQLite, and on MariaDB when the test server is up (KORVATH_MYSQL_* set).
#include "TDBAgent.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "BenchSupport.h"

namespace {
struct TFixture {
  std::unique_ptr<TTestDatabase> db;
  TDM* dm = nullptr;
};

std::map<int, std::unique_ptr<TFixture>> fixtures;

TFixture* Fixture(TDBType type) {
  auto& f = fixtures[type];
  if (!f) {
    f = std::make_unique<TFixture>();
    f->db = std::make_unique<TTestDatabase>(type);
    if (!f->db->ok()) return nullptr;
    f->dm = new TDM(f->db->Info());
    TDBAgent* a = f->dm->DBAgent();
    const QString id = type == QXDBT_MYSQL ? QStringLiteral("Id Integer NOT NULL auto_increment Primary Key")
                                           : QStringLiteral("Id Integer NOT NULL Primary Key autoincrement");
    a->ExecSQL(QStringLiteral("create table B (%1, Name VarChar(50), Qty %2)").arg(id, a->Dialect().ColumnType(QStringLiteral("Double"), 0)));
    TTransaction tr(*a);
    for (int i = 0; i < 1000; ++i) a->ExecSQL(QStringLiteral("insert into B (Name,Qty) values ('n%1',%1)").arg(i));
    tr.Commit();
  }
  return f.get();
}

void Read(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  TDBAgent* a = f->dm->DBAgent();
  QSqlQuery q(f->dm->Database());
  int i = 0;
  for (auto _ : state) {
    const QString sql = QStringLiteral("select Qty from B where Id=%1").arg(1 + (i++ % 1000));
    if (raw) {
      q.exec(sql);
      q.next();
      benchmark::DoNotOptimize(q.value(0).toDouble());
    } else {
      benchmark::DoNotOptimize(a->GetFieldDou(sql, 0));
    }
  }
}

void Exec(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  TDBAgent* a = f->dm->DBAgent();
  QSqlQuery q(f->dm->Database());
  int i = 0;
  for (auto _ : state) {
    const QString sql = QStringLiteral("update B set Qty=Qty+1 where Id=%1").arg(1 + (i++ % 1000));
    if (raw) q.exec(sql);
    else a->ExecSQL(sql);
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
  RunBenchmarks(argc, argv, RatiosByName({"Read", "Exec"}, {"sqlite", "mysql"}, "agent", "raw"));
  for (auto& f : fixtures) {
    if (f.second) delete f.second->dm;
  }
  fixtures.clear();
  return 0;
}
