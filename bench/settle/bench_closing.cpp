// The stock rebuild over 1,000,000 bill lines (3 stores, 20,000 materials, every tenth
// material in batches, December 2025 settled for every store) and the settlement of one
// store's June 2026, each against the same result computed by one set-based SQL
// statement in the same run. KORVATH_BENCH_LINES sets another number of lines.
#include "BenchSupport.h"
#include "MonthSettle.h"
#include "SchemaSupport.h"
#include "StallWatch.h"
#include "StockRebuild.h"
#include "TLongJob.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// Fill creates exactly this many Material rows, and each detail line's MaterialId is n %
// kMaterials + 1, which gives ids 1 to 20000.
constexpr int kMaterials = 20000;
// Each detail line's StoreId is n % kStores + 1. With 3 stores the lines rotate over stores 1, 2,
// 3.
constexpr int kStores = 3;

// Holds one database per driver, built at most once per process.
struct TBenchDb {
  std::unique_ptr<TTestDatabase> db;
  TDBAgent* agent = nullptr;
  TDM* dm = nullptr;
  // Set when the schema or the fill fails, and never cleared. Every later benchmark on that driver
  // skips at once instead of rebuilding a million lines again.
  bool failed = false;
};
// Keyed by TDBType. It is cleared in main while the application object still exists.
std::map<int, TBenchDb> gDbs;
std::unique_ptr<TScriptedMessages> gMsgs;

// The line count used by Fill. A missing, non-numeric, zero or negative KORVATH_BENCH_LINES falls
// back to 1,000,000.
int Lines() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("KORVATH_BENCH_LINES", &ok);
  return ok && n > 0 ? n : 1000000;
}

// n = 0 .. 10^k - 1 from a table of digits
QString Numbers(int digits) {
  // Cross-joins `digits` copies of BenchDigits and weights copy i by 10^i. With 2 digits this
  // gives "(select d0.d*1+d1.d*10 as n from BenchDigits d0,BenchDigits d1)", which yields the rows
  // 0 to 99.
  QStringList from, sum;
  int weight = 1;
  for (int i = 0; i < digits; ++i, weight *= 10) {
    from << QStringLiteral("BenchDigits d%1").arg(i);
    sum << QStringLiteral("d%1.d*%2").arg(i).arg(weight);
  }
  return QStringLiteral("(select %1 as n from %2)").arg(sum.join(QLatin1Char('+')), from.join(QLatin1Char(',')));
}

void Fill(TDBAgent& a) {
  const bool mysql = a.DBType() == QXDBT_MYSQL;
  a.ExecSQL(QStringLiteral("create table BenchDigits (d integer)"));
  // These ten rows, 0 to 9, are the digit values that Numbers combines.
  for (int i = 0; i < 10; ++i) a.ExecSQL(QStringLiteral("insert into BenchDigits values (%1)").arg(i));
  const int lines = Lines();
  int digits = 1;
  // Picks the smallest digit count whose 10^digits covers every line. For 1,000,000 lines, p runs
  // 10 to 100,000, giving 6 digits and n from 0 to 999,999. For 1,000 lines it gives 3 digits.
  for (int p = 10; p < lines; p *= 10) ++digits;
  // The detail lines below refer to stores 1 to kStores.
  for (int s = 1; s <= kStores; ++s)
    a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('库%1',0,%1,1)").arg(s));
  // Numbers(5) yields 0 to 99,999, and the filter n < 20000 keeps exactly kMaterials rows.
  a.ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, StandardCost, AverageCost, CreatorId, CreateDate) "
                           "select 'm', 1, 2, 3, 1, '2025-01-01 00:00:00' from %1 q where n < %2")
                .arg(Numbers(5))
                .arg(kMaterials));
  // two batches of every tenth material
  a.ExecSQL(QStringLiteral("insert into MBatch (MaterialId) select MaterialId from Material where MaterialId % 10 = 0"));
  // Repeating the statement gives each material whose id is a multiple of ten a second batch row.
  // That makes 4,000 batch rows for 20,000 materials.
  a.ExecSQL(QStringLiteral("insert into MBatch (MaterialId) select MaterialId from Material where MaterialId % 10 = 0"));
  // ten lines a bill, dates over eighteen months from January 2025
  const int bills = (lines + 9) / 10;
  // Bill n is dated n % 547 days after the start, so consecutive bills walk through the dates and
  // repeat.
  const QString date = mysql ? QStringLiteral("DATE_ADD('2025-01-01 10:00:00', INTERVAL (n % 547) DAY)")
                             : QStringLiteral("datetime('2025-01-01 10:00:00', '+' || (n % 547) || ' days')");
  a.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) select 'B', %1, 1, %1 from %2 q where n < %3 order by n")
                .arg(date, Numbers(digits))
                .arg(bills));
  const int firstBill = a.GetFieldInt(QStringLiteral("select min(BillId) from MDocument"), 1);
  // Gives a BatchId only when the line's material id is a multiple of ten. For example, n = 9
  // gives material 10. The case has no else, so every other line gets a null BatchId.
  const QString batch = QStringLiteral("case when (n % %1) % 10 = 9 then (select min(b.BatchId) from MBatch b where b.MaterialId = n % %1 + 1) + (n % 2) end")
                            .arg(kMaterials);
  // Every fourth line is an issue (movement 601, 'H') and the rest are receipts (101, 'S'). For
  // example, n = 4 gives bill firstBill, item 5, material 5, store 2, 'H', amount 4.25.
  a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, BatchId, StoreId, DebitCredit, Amount) "
                           "select %1 + n / 10, n % 10 + 1, case when n % 4 = 0 then 601 else 101 end, n % %2 + 1, %3, n % %4 + 1, "
                           "case when n % 4 = 0 then 'H' else 'S' end, (n % 7) + 0.25 from %5 q where n < %6")
                .arg(firstBill)
                .arg(kMaterials)
                .arg(batch)
                .arg(kStores)
                .arg(Numbers(digits))
                .arg(lines));
  // Settles December 2025 for each store before the stock is rebuilt. Both rebuilds and the
  // settlement baseline start from these period-202512 settlements.
  for (int s = 1; s <= kStores; ++s) SettleMonth(a, s, {2025, 12}, 1, false);
  // Fills MStock once during setup, before any benchmark runs.
  RebuildStock(a);
}

// Returns the filled database for a driver, building it on first use. It returns null when the
// database, schema or fill failed.
TDBAgent* Agent(TDBType type) {
  TBenchDb& b = gDbs[type];
  if (b.failed) return nullptr;
  if (!b.db) {
    b.db = std::make_unique<TTestDatabase>(type);
    b.agent = b.db->ok() ? PrepareTestSchema(*b.db) : nullptr;
    // Captures the data module current right after this database's schema was prepared. RebuildJob
    // restores it, because another driver's database may have been opened since.
    b.dm = DM;
    if (!b.agent) {
      b.failed = true;
      return nullptr;
    }
    try {
      // The fill throws on a failing statement. The message goes to stderr and the driver is
      // marked failed.
      Fill(*b.agent);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fixture failed: %s\n", e.what());
      b.failed = true;
      return nullptr;
    }
  }
  return b.agent;
}

// ---- the rebuild

const char* kRebuildBaseline =
    "insert into MStock(StoreId, MaterialId, BatchId, Amount) "
    "select StoreId, MaterialId, BatchId, round(sum(Qty),2) from ("
    "select se.StoreId, sd.MaterialId, sd.BatchId, sd.Amount as Qty from MSettleDetail sd inner join MSettle se on se.SettleId=sd.SettleId "
    "where se.Period=202512 "
    "union all "
    "select d.StoreId, d.MaterialId, d.BatchId, case when d.DebitCredit='S' then d.Amount else -d.Amount end "
    "from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId where h.BillDate >= '2026-01-01 00:00:00') q "
    "group by StoreId, MaterialId, BatchId";

// Times RebuildStock on the fixture's own connection. The rows counter is read after the last
// iteration.
void Rebuild(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  for (auto _ : state) RebuildStock(*a);
  state.counters["rows"] = a->RecordCount(QStringLiteral("select * from MStock"));
}

// 同步库存 as the main window runs it: a long job on a connection of its own, while a
// 10 ms timer of the window's thread measures its longest stall.
void RebuildJob(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  // RunLongJob works through the global data module, so it must point at this driver's database
  // before the job starts.
  DM = gDbs[type].dm;
  // Keeps the largest stall of all iterations. Each iteration uses a fresh watch.
  qint64 stall = 0;
  for (auto _ : state) {
    TStallWatch watch;
    // The job rebuilds through the agent it is given, job.Agent(), not through `a`.
    RunLongJob(QStringLiteral("同步库存"), TJobMode::Write, [](TJobContext& job) { RebuildStock(job.Agent()); });
    stall = std::max(stall, watch.Stop());
  }
  // The label matches the one used for the rebuild ratio in main's comparisons.
  PrintStall(type == QXDBT_MYSQL ? "rebuild 1M mysql" : "rebuild 1M sqlite", stall);
  state.counters["stall_ms"] = double(stall);
}

// The set-based reference for RebuildStock. The delete and the insert run in one transaction so
// the two timings cover the same work.
void RebuildBaseline(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  for (auto _ : state) {
    TTransaction tr(*a);
    a->ExecSQL(QStringLiteral("delete from MStock"));
    // Adds store-level December 2025 closing quantities to every line dated from 2026-01-01, where
    // 'S' counts plus and 'H' minus, and rounds the sum to 2 decimals. For example, closing 5 plus
    // a 3 'S' line and a 4.25 'H' line gives 3.75.
    a->ExecSQL(QLatin1String(kRebuildBaseline));
    tr.Commit();
  }
  state.counters["rows"] = a->RecordCount(QStringLiteral("select * from MStock"));
}

// ---- the settlement of store 1, June 2026 (undone outside the timing)

void Unsettle(TDBAgent& a) { UnsettleMonth(a, 1, {2026, 6}); }

// Times the program's settlement of store 1 for June 2026.
void Settle(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  for (auto _ : state) {
    SettleMonth(*a, 1, {2026, 6}, 1, false);
    // The undo is left out of the timing, but it is needed so every iteration settles the same
    // month from the same unsettled state.
    state.PauseTiming();
    Unsettle(*a);
    state.ResumeTiming();
  }
}

// The one-statement reference for Settle, with the header and details in one transaction.
void SettleBaseline(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  for (auto _ : state) {
    TTransaction tr(*a);
    a->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202606, 1, '2026-07-01 00:00:00')"));
    // The new settlement's id becomes the SettleId of every detail row inserted next.
    const int id = a->GetIdentity();
    // `b` holds one row per material with a null batch and one per batch. `c` is store 1's
    // December 2025 closing and `m` its 2026 lines up to June. The key K = MaterialId*4294967296 +
    // coalesce(BatchId,0) lets null batches join, since null = null never matches. Material 10
    // without a batch gives 42949672960, and with batch 3 gives 42949672963. Closing 5, January to
    // May net 2, June in 3 and out 1 give LastAmount 7, Amount 9 and, at StandardCost 2, Cost 18.
    a->ExecSQL(QStringLiteral(
                   "insert into MSettleDetail (SettleId, MaterialId, BatchId, LastAmount, InAmount, OutAmount, Amount, Cost) "
                   "select %1, b.MaterialId, b.BatchId, coalesce(c.Amount,0)+coalesce(m.PriorQty,0), coalesce(m.InQty,0), coalesce(m.OutQty,0), "
                   "coalesce(c.Amount,0)+coalesce(m.PriorQty,0)+coalesce(m.InQty,0)-coalesce(m.OutQty,0), "
                   "(coalesce(c.Amount,0)+coalesce(m.PriorQty,0)+coalesce(m.InQty,0)-coalesce(m.OutQty,0))*b.StandardCost "
                   "from (select mt.MaterialId, NULL as BatchId, mt.StandardCost from Material mt union all "
                   "select bt.MaterialId, bt.BatchId, mt.StandardCost from MBatch bt inner join Material mt on mt.MaterialId=bt.MaterialId) b "
                   "left join (select sd.MaterialId*4294967296+coalesce(sd.BatchId,0) as K, sum(sd.Amount) as Amount from MSettleDetail sd "
                   "inner join MSettle se on se.SettleId=sd.SettleId where se.StoreId=1 and se.Period=202512 "
                   "group by sd.MaterialId*4294967296+coalesce(sd.BatchId,0)) c on c.K=b.MaterialId*4294967296+coalesce(b.BatchId,0) "
                   "left join (select d.MaterialId*4294967296+coalesce(d.BatchId,0) as K, "
                   "sum(case when h.BillDate >= '2026-06-01 00:00:00' and d.DebitCredit='S' then d.Amount else 0 end) as InQty, "
                   "sum(case when h.BillDate >= '2026-06-01 00:00:00' and d.DebitCredit='H' then d.Amount else 0 end) as OutQty, "
                   "sum(case when h.BillDate < '2026-06-01 00:00:00' then case when d.DebitCredit='S' then d.Amount else -d.Amount end else 0 end) as PriorQty "
                   "from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId "
                   "where d.StoreId=1 and h.BillDate >= '2026-01-01 00:00:00' and h.BillDate < '2026-07-01 00:00:00' "
                   "group by d.MaterialId*4294967296+coalesce(d.BatchId,0)) m on m.K=b.MaterialId*4294967296+coalesce(b.BatchId,0)")
                   .arg(id));
    tr.Commit();
    state.PauseTiming();
    // The same undo Settle uses, so both benchmarks start each iteration alike.
    Unsettle(*a);
    state.ResumeTiming();
  }
}
}  // namespace

// One iteration repeated three times produces the "_median" rows that main compares.
BENCHMARK_CAPTURE(Rebuild, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(RebuildBaseline, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(RebuildJob, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(Settle, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(SettleBaseline, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(Rebuild, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(RebuildBaseline, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(RebuildJob, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(Settle, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(SettleBaseline, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Created before InitApp and released only after the databases are closed.
  gMsgs = std::make_unique<TScriptedMessages>();
  InitApp();
  // each figure three times (set on every benchmark), interleaved, medians compared
  std::vector<char*> args(argv, argv + argc);
  // The string must outlive RunBenchmarks, because args holds a pointer into it.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int n = int(args.size());
  // Each triple names a measured median, its baseline median and the label printed for their
  // ratio. Both RebuildJob and Rebuild are compared with RebuildBaseline.
  RunBenchmarks(n, args.data(),
                {{"Rebuild/sqlite/iterations:1/repeats:3_median", "RebuildBaseline/sqlite/iterations:1/repeats:3_median", "rebuild 1M sqlite"},
                 {"Rebuild/mysql/iterations:1/repeats:3_median", "RebuildBaseline/mysql/iterations:1/repeats:3_median", "rebuild 1M mysql"},
                 {"RebuildJob/sqlite/iterations:1/repeats:3_median", "RebuildBaseline/sqlite/iterations:1/repeats:3_median", "rebuild job 1M sqlite"},
                 {"RebuildJob/mysql/iterations:1/repeats:3_median", "RebuildBaseline/mysql/iterations:1/repeats:3_median", "rebuild job 1M mysql"},
                 {"Settle/sqlite/iterations:1/repeats:3_median", "SettleBaseline/sqlite/iterations:1/repeats:3_median", "settlement 20k sqlite"},
                 {"Settle/mysql/iterations:1/repeats:3_median", "SettleBaseline/mysql/iterations:1/repeats:3_median", "settlement 20k mysql"}});
  // Closes the databases while the application object still exists.
  gDbs.clear();
  gMsgs.reset();
  return 0;
}
