// Entity operations against the raw statements they stand for, on the same database.
// Runs on SQLite, and on MariaDB when the test server is up (KORVATH_MYSQL_* set).
#include "Entities.h"
#include "SchemaSupport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "BenchSupport.h"
#include <map>

namespace {
struct TFixture {
  std::unique_ptr<TTestDatabase> db;
  TDBAgent* agent = nullptr;
};
std::map<int, std::unique_ptr<TFixture>> fixtures;
constexpr int kRows = 1000;

TFixture* Fixture(TDBType type) {
  auto& f = fixtures[type];
  if (!f) {
    f = std::make_unique<TFixture>();
    f->db = std::make_unique<TTestDatabase>(type);
    f->agent = PrepareTestSchema(*f->db);
    if (!f->agent) return nullptr;
    TTransaction tr(*f->agent);
    for (int i = 0; i < kRows; ++i)
      f->agent->ExecSQL(QStringLiteral("insert into Vendor (VendorName, Address) values ('v%1', 'a%1')").arg(i));
    tr.Commit();
  }
  return f->agent ? f.get() : nullptr;
}

// Load by id: the entity against "select * from Vendor where VendorId=n" read by hand.
void Load(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  TVendorEntity v(f->agent);
  QSqlQuery q(f->agent->Connection());
  int i = 0;
  for (auto _ : state) {
    const int id = 1 + (i++ % kRows);
    if (raw) {
      q.exec(QStringLiteral("select * from Vendor where VendorId=%1").arg(id));
      q.next();
      benchmark::DoNotOptimize(q.value(1).toString());
    } else {
      v.Load(id);
      benchmark::DoNotOptimize(v.VendorName());
    }
  }
}

// Save of a loaded row: the entity's existence test and update against the raw update.
void Save(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  TVendorEntity v(f->agent);
  v.Load(1);
  QSqlQuery q(f->agent->Connection());
  int i = 0;
  for (auto _ : state) {
    const QString addr = QStringLiteral("addr %1").arg(i++);
    if (raw) {
      q.exec(QStringLiteral("update Vendor set VendorName='v0', Address=%1 where VendorId=1").arg(QuotedStr(addr)));
    } else {
      v.SetAddress(addr);
      v.Save();
    }
  }
}

// Insert with the generated key read back.
void Insert(benchmark::State& state, TDBType type, bool raw) {
  TFixture* f = Fixture(type);
  if (!f) { state.SkipWithError("database not available"); return; }
  QSqlQuery q(f->agent->Connection());
  const QString identity = f->agent->Dialect().IdentityQuery();
  for (auto _ : state) {
    if (raw) {
      q.exec(QStringLiteral("insert into MPBrand (BrandName) values ('b')"));
      q.exec(identity);
      q.next();
      benchmark::DoNotOptimize(q.value(0).toInt());
    } else {
      TMPBrandEntity b(f->agent);
      b.SetBrandName(QStringLiteral("b"));
      b.Insert();
      benchmark::DoNotOptimize(b.BrandId());
    }
  }
}
}  // namespace

BENCHMARK_CAPTURE(Load, sqlite_entity, QXDBT_SQLITE, false);
BENCHMARK_CAPTURE(Load, sqlite_raw, QXDBT_SQLITE, true);
BENCHMARK_CAPTURE(Save, sqlite_entity, QXDBT_SQLITE, false);
BENCHMARK_CAPTURE(Save, sqlite_raw, QXDBT_SQLITE, true);
BENCHMARK_CAPTURE(Insert, sqlite_entity, QXDBT_SQLITE, false);
BENCHMARK_CAPTURE(Insert, sqlite_raw, QXDBT_SQLITE, true);
BENCHMARK_CAPTURE(Load, mysql_entity, QXDBT_MYSQL, false);
BENCHMARK_CAPTURE(Load, mysql_raw, QXDBT_MYSQL, true);
BENCHMARK_CAPTURE(Save, mysql_entity, QXDBT_MYSQL, false);
BENCHMARK_CAPTURE(Save, mysql_raw, QXDBT_MYSQL, true);
BENCHMARK_CAPTURE(Insert, mysql_entity, QXDBT_MYSQL, false);
BENCHMARK_CAPTURE(Insert, mysql_raw, QXDBT_MYSQL, true);

// Prints entity/raw ratios after the runs.

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TScriptedMessages messages;
  RunBenchmarks(argc, argv, RatiosByName({"Load", "Save", "Insert"}, {"sqlite", "mysql"}, "entity", "raw"));
  fixtures.clear();
  return 0;
}
