// A list window loading every row of a table (query, fetch of all rows, in-memory sort
// model, column model with a layout) against a baseline that reads the same rows with
// one forward-only query into a list; and sorting the loaded list by a column title.
#include "BenchSupport.h"
#include "GridColumns.h"
#include "SchemaSupport.h"
#include "TGridLayout.h"
#include "TfrmBaseInfo.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <map>

namespace {
// One entry per database type; rows is how many vendors have been inserted so far.
struct TBenchDb {
  std::unique_ptr<TTestDatabase> db;
  TDBAgent* agent = nullptr;
  int rows = 0;
};
std::map<int, TBenchDb> gDbs;

// The vendor table only grows. A call for 2000 inserts rows 0 to 1999, and a later call for 20000
// adds rows 2000 to 19999. A 2000-row run after a 20000-row run still finds 20000 rows, which is
// why every statement is limited with VendorId<=N.
TDBAgent* Agent(TDBType type, int rows) {
  TBenchDb& b = gDbs[type];
  if (!b.db) {
    b.db = std::make_unique<TTestDatabase>(type);
    if (!b.db->ok()) return nullptr;
    b.agent = PrepareTestSchema(*b.db);
    if (!b.agent) return nullptr;
    // The grid layout of the Vendor list is written once per database, before any window reads it.
    WriteGridLayout(GridLayoutFile("TfrmBaseInfo", "Vendor"),
                    {{"VendorId", "Id", 40, false, true, true, true},
                     {"VendorName", "Name", 160, true, false, true, true},
                     {"Contact", "Contact", 80, true, false, true, true},
                     {"Address", "Address", 160, true, false, true, true}});
  }
  if (b.rows < rows) {
    TTransaction tr(*b.agent);
    for (int i = b.rows; i < rows; ++i)
      b.agent->ExecSQL(QStringLiteral("insert into Vendor(VendorName, Contact, Address) values('v%1', 'c%2', 'a%3')")
                           .arg(i, 6, 10, QLatin1Char('0')).arg(i % 97).arg(i % 13));
    tr.Commit();
    b.rows = rows;
  }
  return b.agent;
}

void ListWindow(benchmark::State& state, TDBType type) {
  if (!Agent(type, int(state.range(0)))) { state.SkipWithError("database not available"); return; }
  TfrmBaseInfo list;
  // The statement is set and the window shown outside the loop. Each iteration then reloads with
  // LoadData() and no argument, so only the reload is timed.
  list.LoadData(QStringLiteral("select * from Vendor WHERE VendorId<=%1").arg(state.range(0)), "Vendor");
  list.FormShow();
  for (auto _ : state) {
    list.LoadData();
    benchmark::DoNotOptimize(list.RowCount());
  }
  // The row count is checked once, after the timed loop.
  if (list.RowCount() != state.range(0)) state.SkipWithError("wrong row count");
}

void RawQuery(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type, int(state.range(0)));
  if (!a) { state.SkipWithError("database not available"); return; }
  for (auto _ : state) {
    QSqlQuery q(a->Connection());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select * from Vendor  WHERE VendorId<=%1").arg(state.range(0)));
    QList<QVariantList> rows;
    while (q.next()) {
      QVariantList r;
      // Each row's first nine columns are copied into the list.
      for (int c = 0; c < 9; ++c) r << q.value(c);
      rows << r;
    }
    benchmark::DoNotOptimize(rows.size());
  }
}

void SortByTitle(benchmark::State& state, TDBType type) {
  if (!Agent(type, int(state.range(0)))) { state.SkipWithError("database not available"); return; }
  TfrmBaseInfo list;
  list.LoadData(QStringLiteral("select * from Vendor WHERE VendorId<=%1").arg(state.range(0)), "Vendor");
  list.FormShow();
  const int column = FindGridColumn(list.dbgBase, "Contact");
  // Each iteration toggles the sort of the Contact column once.
  for (auto _ : state) ToggleGridSort(list.dbgBase, column);
}

BENCHMARK_CAPTURE(RawQuery, sqlite, QXDBT_SQLITE)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListWindow, sqlite, QXDBT_SQLITE)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortByTitle, sqlite, QXDBT_SQLITE)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawQuery, mysql, QXDBT_MYSQL)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListWindow, mysql, QXDBT_MYSQL)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TScriptedMessages messages;
  std::vector<TBenchRatio> ratios;
  // The pairs have no _median suffix because this executable does not repeat its runs. For
  // example, "ListWindow/sqlite/2000" is compared with "RawQuery/sqlite/2000".
  for (const char* kind : {"sqlite", "mysql"})
    for (const char* rows : {"2000", "20000"})
      ratios.push_back({std::string("ListWindow/") + kind + "/" + rows, std::string("RawQuery/") + kind + "/" + rows,
                        std::string("list load ") + kind + " " + rows + " rows window/raw"});
  RunBenchmarks(argc, argv, ratios);
  gDbs.clear();
  return 0;
}
