// The overview (首页) over 1,000,000 bill lines (3 stores, 2,000 materials, fourteen months
// up to today, open payables and receivables): LoadOverview against its
// own aggregate statements run raw in the same run, and the time to open the window
// (median printed). KORVATH_BENCH_LINES sets another number of lines; the MariaDB figures
// need the server of the test script (KORVATH_MYSQL_* in the environment).
#include "BenchSupport.h"
#include "OverviewFigures.h"
#include "SchemaSupport.h"
#include "QXUtils.h"
#include "TLoginLogic.h"
#include "TfrmOverview.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {
// 2000 materials and 3 stores. Overview checks that exactly kStores store values come back.
constexpr int kMaterials = 2000;
constexpr int kStores = 3;
// the figures are for today, as the window opens them
const QDate kToday = QDate::currentDate();

// One entry per database type: the database, the data module it opened, a flag that stops a failed
// setup from being retried, and the window opening times in ms.
struct TBenchDb {
  std::unique_ptr<TTestDatabase> db;
  TDM* dm = nullptr;
  bool failed = false;
  std::vector<double> opens;  // ms
};
std::map<int, TBenchDb> gDbs;
std::unique_ptr<TScriptedMessages> gMsgs;

// A missing, non-numeric, zero or negative value falls back to 1,000,000.
int Lines() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("KORVATH_BENCH_LINES", &ok);
  return ok && n > 0 ? n : 1000000;
}

// every number 0 .. 10^digits - 1, from a table of the ten digits
QString Numbers(int digits) {
  // The copies of BenchDigits are cross-joined and weighted by powers of ten. For digits=2 this
  // gives (select d0.d*1+d1.d*10 as n from BenchDigits d0,BenchDigits d1), which yields 0 to 99.
  QStringList from, sum;
  qint64 weight = 1;
  for (int i = 0; i < digits; ++i, weight *= 10) {
    from << QStringLiteral("BenchDigits d") + QString::number(i);
    sum << QStringLiteral("d%1.d*%2").arg(QString::number(i), QString::number(weight));
  }
  return QStringLiteral("(select %1 as n from %2)").arg(sum.join(QLatin1Char('+')), from.join(QLatin1Char(',')));
}

void Fill(TDBAgent& a) {
  const bool mysql = a.DBType() == QXDBT_MYSQL;
  const int lines = Lines();
  int digits = 1;
  // digits is the smallest count with 10^digits >= lines. For 1,000,000, p stops at 1,000,000,
  // giving digits=6 and numbers 0 to 999,999. For lines=1 the loop does not run and digits stays
  // 1.
  for (int p = 10; p < lines; p *= 10) ++digits;
  // The whole fixture is written in one transaction, bulk inserts through insert ... select.
  TTransaction tr(a);
  a.ExecSQL(QStringLiteral("create table BenchDigits (d integer)"));
  a.ExecSQL(QStringLiteral("insert into BenchDigits values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
  for (int s = 1; s <= kStores; ++s) {
    a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values (%1, 0, %2, 1)")
                  .arg(QuotedStr(QStringLiteral("库") + QString::number(s)), QString::number(s)));
    a.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, 1)").arg(QString::number(s)));
  }
  a.ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('甲')"));
  a.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('乙', 0)"));
  // Numbers(4) is cut to n<2000. Every fifth material (n%5=0) gets MinStock 2000 and the rest get
  // null.
  a.ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, StandardCost, AverageCost, MinStock, CreatorId, CreateDate) "
                           "select 'm', 1, 2.5, 3.25, case when n % 5 = 0 then 2000 end, 1, '2025-01-01 00:00:00' from %1 q where n < %2")
                .arg(Numbers(4), QString::number(kMaterials)));
  // ten lines a bill over the fourteen months up to the day of the figures
  const QDate first = FirstDayOfMonth(kToday).addMonths(-13);
  // The dates run from the first day of the month thirteen months back up to today, both ends
  // included. The expression spreads rows over those days by n % days, with SQL that differs
  // between MariaDB and SQLite.
  const int days = int(first.daysTo(kToday)) + 1;
  const QString start = first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
  const QString date = mysql ? QStringLiteral("DATE_ADD('%1', INTERVAL (n % %2) DAY)").arg(start, QString::number(days))
                             : QStringLiteral("datetime('%1', '+' || (n % %2) || ' days')").arg(start, QString::number(days));
  // Bills are rounded up at ten lines each: 1,000,000 lines give 100,000 bills, and 15 lines give
  // 2.
  a.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) select 'B', %1, 1, %1 from %2 q where n < %3")
                .arg(date, Numbers(digits), QString::number((lines + 9) / 10)));
  const int firstBill = a.GetFieldInt(QStringLiteral("select min(BillId) from MDocument"), 1);
  // Line n goes to bill firstBill + n/10 as item n%10+1. When n%3=0 the line is movement 201 and
  // 'H', otherwise 101 and 'S'. The material is n%2000+1, the store n%3+1 and the amount n%7+1.
  a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount, Price) "
                           "select %1 + (n - n % 10) / 10, n % 10 + 1, case when n % 3 = 0 then 201 else 101 end, n % %2 + 1, n % %3 + 1, "
                           "case when n % 3 = 0 then 'H' else 'S' end, n % 7 + 1, 1 from %4 q where n < %5")
                .arg(QString::number(firstBill), QString::number(kMaterials), QString::number(kStores), Numbers(digits), QString::number(lines)));
  // Stock is derived from the lines: 'S' adds the amount and any other side subtracts it.
  a.ExecSQL(QStringLiteral("insert into MStock (StoreId, MaterialId, Amount) select StoreId, MaterialId, "
                           "sum(case when DebitCredit='S' then Amount else -Amount end) from MDocumentDetail group by StoreId, MaterialId"));
  // The column list is completed by the format string. This writes 5000 payables and 5000
  // receivables of 100, with 0, 50 or 100 paid according to n%3.
  for (const char* side : {"FPayable (BillCode, BillDate, VendorId, SourceCode, PayableMoney, PaidMoney",
                           "FReceivable (BillCode, BillDate, ClientId, SourceCode, ReceivableMoney, ReceivedMoney"})
    a.ExecSQL(QStringLiteral("insert into %1, CreatorId, CreateDate) select 'P', %2, 1, 'JC', 100, n % 3 * 50, 1, %2 from %3 q where n < 5000")
                  .arg(QLatin1String(side), date, Numbers(4)));
  tr.Commit();
}

TDBAgent* Agent(TDBType type) {
  TBenchDb& b = gDbs[type];
  // A failed setup is remembered, so later benchmarks of that type skip at once.
  if (b.failed) return nullptr;
  if (!b.db) {
    b.db = std::make_unique<TTestDatabase>(type);
    TDBAgent* agent = b.db->ok() ? PrepareTestSchema(*b.db) : nullptr;
    if (!agent) {
      b.failed = true;
      return nullptr;
    }
    // PrepareTestSchema leaves its data module in DM, and that module is kept per type.
    b.dm = DM;
    try {
      Fill(*agent);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fixture failed: %s\n", e.what());
      b.failed = true;
      return nullptr;
    }
  }
  // Because runs of both types are interleaved, every call puts back this type's data module and
  // starts the session again before returning its agent.
  DM = b.dm;
  StartSession(QStringLiteral("Admin"), QString());
  App->FEnableFinance = true;
  return DM->DBAgent();
}

TOverviewOptions Options() {
  TOverviewOptions o = SessionOverviewOptions(kToday);
  return o;
}

void Overview(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  const TOverviewOptions o = Options();
  for (auto _ : state) {
    const TOverviewData d = LoadOverview(*a, o);
    benchmark::DoNotOptimize(d.StockValue);
    // Checked on every iteration; the low-stock list relies on the materials given MinStock 2000.
    if (d.StoreValues.size() != kStores || d.LowStock.isEmpty()) state.SkipWithError("figures missing");
  }
}

// the same statements, read raw to the last column of the last row
void OverviewRaw(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  // The statements come from the same options as Overview, so both sides query the same figures.
  const QStringList statements = OverviewStatements(*a, Options());
  bool first = true;
  for (auto _ : state) {
    qint64 cells = 0;
    for (const QString& sql : statements) {
      // Per-statement times are printed on the first iteration of each call. With one iteration a
      // repetition, that is once for each of the three repetitions.
      const auto start = std::chrono::steady_clock::now();
      QSqlQuery q(a->Connection());
      q.setForwardOnly(true);
      if (!q.exec(sql)) return state.SkipWithError("statement failed");
      // Counting the non-null cells makes the loop read every value of every row.
      const int columns = q.record().count();
      while (q.next())
        for (int c = 0; c < columns; ++c) cells += q.value(c).isNull() ? 0 : 1;
      // each statement's share, once
      if (first)
        std::printf("  %8.1f ms  %s\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                    qPrintable(sql.left(90)));
    }
    first = false;
    benchmark::DoNotOptimize(cells);
  }
  state.counters["statements"] = double(statements.size());
}

// the window as the tool bar opens it: built, figures read and shown
void OpenWindow(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) return state.SkipWithError("database not available");
  for (auto _ : state) {
    // The opening is timed with the program's own clock and kept for the median in main;
    // destroying the window is left out of the timed part.
    const auto start = std::chrono::steady_clock::now();
    auto w = std::make_unique<TfrmOverview>();  // reads and shows the figures of today
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    gDbs[type].opens.push_back(ms);
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
}  // namespace

// One iteration and three repetitions each; this produces the "iterations:1/repeats:3" part of the
// names used in main.
BENCHMARK_CAPTURE(Overview, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(OverviewRaw, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(OpenWindow, sqlite, QXDBT_SQLITE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(Overview, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(OverviewRaw, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(OpenWindow, mysql, QXDBT_MYSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KORVATH_SOURCE_DIR")) qputenv("KORVATH_SOURCE_DIR", KORVATH_SOURCE_DIR_DEFAULT);
  QApplication app(argc, argv);
  gMsgs = std::make_unique<TScriptedMessages>();
  InitApp();
  std::printf("bill lines: %d\n", Lines());
  // Only interleaving is added here, because the repetitions are fixed by the registrations.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int n = int(args.size());
  RunBenchmarks(n, args.data(),
                {{"Overview/sqlite/iterations:1/repeats:3_median", "OverviewRaw/sqlite/iterations:1/repeats:3_median", "overview 1M sqlite"},
                 {"Overview/mysql/iterations:1/repeats:3_median", "OverviewRaw/mysql/iterations:1/repeats:3_median", "overview 1M mysql"}});
  for (const auto& [type, b] : gDbs) {
    if (b.opens.empty()) continue;
    std::vector<double> t = b.opens;
    std::sort(t.begin(), t.end());
    // The median is the middle of the sorted times: with three openings it is t[1], and with an
    // even count the upper middle one.
    std::printf("median open overview 1M %s: %.1f ms\n", type == QXDBT_MYSQL ? "mysql" : "sqlite", t[t.size() / 2]);
  }
  // DM is cleared before the databases that opened it are destroyed, and the message catcher is
  // released last.
  DM = nullptr;
  gDbs.clear();
  gMsgs.reset();
  return 0;
}
