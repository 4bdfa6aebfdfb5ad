// Posting a goods receipt of 20 and 200 rows through the stock engine (header, rows,
// average cost of every row, stock upsert, under the stock lock in one transaction) against a
// baseline that inserts the same rows with one prepared statement in one transaction.
// The ratios compare medians of repeated, interleaved runs.
#include "StockFixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "BenchSupport.h"
#include "DetailBaseline.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
// A failed setup leaves `db` set and `agent` null, so later calls return null without retrying.
struct TBenchDb {
  std::unique_ptr<TTestDatabase> db;
  TDBAgent* agent = nullptr;
};
std::map<int, TBenchDb> gDbs;

TDBAgent* Agent(TDBType type) {
  TBenchDb& b = gDbs[type];
  if (!b.db) {
    b.db = std::make_unique<TTestDatabase>(type);
    if (!b.db->ok()) return nullptr;
    b.agent = PrepareTestSchema(*b.db);
    if (!b.agent) return nullptr;
    FillStockFixture(*b.agent);
    for (int i = 0; i < 300; ++i)
      b.agent->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, AverageCost, CreatorId, CreateDate) values ('m%1', 1, 0, 1, '2026-01-01 00:00:00')").arg(i));
  }
  return b.agent;
}

void MakeRows(TMemTable& t, int rows) {
  MakeDetail(t);
  // The second argument, 3 + r, differs on every row, while the others cycle with periods 2, 7 and
  // 3. For example, r = 4 gives (1, 7, 0, 5, 3.5).
  for (int r = 0; r < rows; ++r) AddRow(t, 1 + r % 2, 3 + r, 0, 1 + r % 7, 2.5 + r % 3);
}

// One statement per row, with item numbers from 1. Column 0 is read as StoreId, 1 as MaterialId, 3
// as Amount and 4 as Price.
void InsertDetail(TDBAgent& a, int bill, const TMemTable& t) {
  for (int r = 0; r < t.RecordCount(); ++r)
    a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,StoreId,DebitCredit,VendorId,Amount,Price) values (%1,%2,101,%3,%4,'S',1,%5,%6)")
                  .arg(bill)
                  .arg(r + 1)
                  .arg(t.Value(r, 1).toInt())
                  .arg(t.Value(r, 0).toInt())
                  .arg(SqlNum(t.Value(r, 3).toDouble()))
                  .arg(SqlNum(t.Value(r, 4).toDouble())));
}

// Each iteration posts a whole new bill, so the tables grow across iterations.
void Engine(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  TMemTable t;
  MakeRows(t, int(state.range(0)));
  for (auto _ : state) {
    RunStockAction(*a, [&] {
      // The header is inserted without a code, because the code is built from the identity it
      // receives.
      a->ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values (NULL,'2026-01-02 00:00:00',1,'2026-01-02 00:00:00')"));
      const int bill = a->GetIdentity();
      InsertDetail(*a, bill, t);
      // Works from the same in-memory rows as the detail insert, before stock is posted.
      UpdateAverageCosts(*a, t);
      a->ExecSQL(QStringLiteral("update MDocument set BillCode='JC%1' where BillId=%2").arg(PadLeftZero(bill, 8)).arg(bill));
      PostDetailStock(*a, t, false);
    });
  }
  // Counts detail rows, so 20 or 200 per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Inserts only the detail rows through one prepared statement. There is no header, cost or stock
// work.
void Baseline(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  TMemTable t;
  MakeRows(t, int(state.range(0)));
  for (auto _ : state) InsertDetailPrepared(a->Connection(), t);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

// Arg adds "/20" and "/200" to the names that main compares.
BENCHMARK_CAPTURE(Engine, sqlite, QXDBT_SQLITE)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Baseline, sqlite, QXDBT_SQLITE)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Engine, mysql, QXDBT_MYSQL)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Baseline, mysql, QXDBT_MYSQL)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);


int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Compares the "_median" rows for each size and driver, pairing engine and baseline.
  RunRepeatedBenchmarks(argc, argv,
                {{"Engine/sqlite/20_median", "Baseline/sqlite/20_median", "sqlite 20 rows engine/baseline"},
                 {"Engine/sqlite/200_median", "Baseline/sqlite/200_median", "sqlite 200 rows engine/baseline"},
                 {"Engine/mysql/20_median", "Baseline/mysql/20_median", "mysql 20 rows engine/baseline"},
                 {"Engine/mysql/200_median", "Baseline/mysql/200_median", "mysql 200 rows engine/baseline"}});
  // Closes the databases before the application object goes.
  gDbs.clear();
  return 0;
}
