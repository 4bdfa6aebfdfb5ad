// The running-account report loading a million bill lines through the report window
// (composed statement, every row read, five calculated columns, totals), against a
// forward-only raw query reading the same rows and columns; and the export of 100,000
// lines against writing the same cells with the xlsx library directly.
// KORVATH_BENCH_LINES changes the number of lines (default 1,000,000).
#include "BenchSupport.h"
#include "StallWatch.h"
#include "SchemaSupport.h"
#include "StockReports.h"
#include "TDBAgent.h"
#include "TJobProgress.h"
#include "TListPanel.h"
#include "TListRows.h"
#include "KorvathApp.h"
#include "QXWidgets.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace {
// SQLite agent returned by PrepareTestSchema in main. The raw path of BM_ReportLoad reads through
// its connection, and main reads the store ids through it.
TDBAgent* gAgent = nullptr;
// DM as PrepareTestSchema leaves it for each database. A benchmark assigns one of these to DM
// before it builds a report, so the global DM decides which database the report reads.
TDM* gSqliteDM = nullptr;
// Stays null when no server answers, when its schema fails or when Generate throws on it.
// BM_ReportLoadMySql then skips.
TDM* gMySqlDM = nullptr;
// Detail lines made on each database and the row count every report load is checked against. main
// overwrites it from KORVATH_BENCH_LINES before Generate runs.
qint64 gLines = 1000000;
QString gExportSql;
// Set once in main. BM_Export queues the answer for the save-file prompt on it.
TScriptedMessages* gMsgs = nullptr;
QTemporaryDir* gDir = nullptr;

// VmHWM in /proc/self/status is given in kB, so dividing by 1024 gives MB: "VmHWM:  524288 kB"
// gives 512. Returns -1 where the file can't be read or has no such line.
long PeakMemoryMB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
  return -1;
}

// On Linux, writing 5 to clear_refs resets the VmHWM high-water mark. Each printed peak then
// covers only the read that follows, not the data generation before it. Where the file can't be
// opened, nothing is reset.
void ResetPeakMemory() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The detail rows refer to material ids 1–100, store ids 1–3 and client 1. So the stores,
// materials and client are inserted first. Recursive CTEs make every series inside the database
// rather than with one statement per row.
void Generate(TDBAgent& a, qint64 lines) {
  const bool mysql = a.DBType() == QXDBT_MYSQL;
  // Without this the recursive series could stop before it reaches a million rows.
  if (mysql) a.ExecSQL(QStringLiteral("set session max_recursive_iterations = 100000000"));
  // text joined and a day number written with two digits, in each kind's words
  auto join = [mysql](const QStringList& parts) { return mysql ? QStringLiteral("CONCAT(%1)").arg(parts.join(QStringLiteral(", "))) : parts.join(QStringLiteral(" || ")); };
  // i % 28 + 1 keeps the day in 01..28, so every bill falls in January 2026, the range Report
  // sets. For example, i = 29 gives 29 % 28 + 1 = 2, written as '02'.
  const QString day = mysql ? QStringLiteral("LPAD(i % 28 + 1, 2, '0')") : QStringLiteral("printf('%02d', i % 28 + 1)");
  for (int s = 1; s <= 3; ++s)
    a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('库%1', 0, %1, 1)").arg(s));
  a.ExecSQL(QStringLiteral("insert into MPType (TypeName, TopId, SortNum, Active) values ('五金', 0, 0, 1)"));
  a.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('张三', 0)"));
  a.ExecSQL(QStringLiteral("INSERT INTO Material (MaterialName, TypeId, UnitId, StandardCost, AverageCost, Unit2Rate, Weight, CreatorId, CreateDate) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                           "SELECT %1, 1, 1, i * 0.37, i * 0.41, i % 4, i * 0.013, 1, '2026-01-01 00:00:00' FROM n")
                .arg(join({QStringLiteral("'物料'"), QStringLiteral("i")})));
  // Ten lines per bill, rounded up: 1,000,000 lines give 100,000 bills, and 15 lines give 2.
  const qint64 bills = (lines + 9) / 10;
  a.ExecSQL(QStringLiteral("INSERT INTO MDocument (BillCode, BillDate, MainRemark, CreatorId, CreateDate) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT %2, %3, %4, 1, '2026-01-01 08:00:00' FROM n")
                .arg(bills)
                .arg(join({QStringLiteral("'CC'"), QStringLiteral("i")}), join({QStringLiteral("'2026-01-'"), day, QStringLiteral("' 08:30:00'")}),
                     join({QStringLiteral("'备注'"), QStringLiteral("i")})));
  // Line i goes to bill (i-1 - (i-1)%10)/10 + 1 as item (i-1)%10 + 1. i=1 gives bill 1, item 1;
  // i=10 gives bill 1, item 10; i=11 gives bill 2, item 1. Even lines get movement 101, 'S' and a
  // null client; odd lines get 601, 'H' and client 1.
  a.ExecSQL(QStringLiteral("INSERT INTO MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, ClientId, Amount, Price) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT (i - 1 - (i - 1) % 10) / 10 + 1, (i - 1) % 10 + 1, CASE WHEN i % 2 = 0 THEN 101 ELSE 601 END, i % 100 + 1, i % 3 + 1, "
                           "CASE WHEN i % 2 = 0 THEN 'S' ELSE 'H' END, CASE WHEN i % 2 = 0 THEN NULL ELSE 1 END, i % 7 + 1, (i % 13) * 0.25 FROM n")
                .arg(lines));
}

// The date range 1–31 January 2026 covers every generated bill. The filter goes into WhereStr, and
// an empty filter loads every line.
std::unique_ptr<TfrmRunningAccountReport> Report(const QString& filter) {
  auto r = std::make_unique<TfrmRunningAccountReport>();
  r->dtpBegin->setDate(QDate(2026, 1, 1));
  r->dtpEnd->setDate(QDate(2026, 1, 31));
  r->FSQLText.WhereStr = filter;
  return r;
}

// With raw set, the window's composed statement is run by hand. Otherwise LoadData fills the list,
// whose row count must equal gLines.
void BM_ReportLoad(benchmark::State& state, bool raw) {
  DM = gSqliteDM;
  auto r = Report({});
  // Composed once, from the same window, so the raw read fetches exactly the rows and columns the
  // report shows.
  const QString sql = r->ComposedSQL();
  for (auto _ : state) {
    if (raw) {
      // Paused so that writing clear_refs is not part of the timed read.
      state.PauseTiming();
      ResetPeakMemory();
      state.ResumeTiming();
      QSqlQuery q(gAgent->Connection());
      // Forward-only, so QSqlQuery need not keep rows it has passed.
      q.setForwardOnly(true);
      q.exec(sql);
      const int columns = q.record().count();
      qint64 n = 0;
      while (q.next())
        for (int c = 0; c < columns; ++c) n += q.value(c).isNull() ? 0 : 1;
      benchmark::DoNotOptimize(n);
      state.PauseTiming();
      // what the process holds anyway while reading, for comparing the list's figure
      std::printf("peak memory raw read 1M sqlite: %ld MB\n", PeakMemoryMB());
      state.ResumeTiming();
    } else {
      ResetPeakMemory();
      TStallWatch watch;
      r->LoadData();
      const qint64 stall = watch.Stop();
      state.PauseTiming();
      PrintStall("report load 1M sqlite", stall);
      // The empty filter and the January range include every line, so any other count is a
      // failure.
      if (r->FList->RowCount() != gLines) state.SkipWithError("wrong row count");
      std::printf("peak memory report load 1M sqlite: %ld MB\n", PeakMemoryMB());
      r->FList->Clear();  // the next load starts from an empty list, as a new window does
      state.ResumeTiming();
    }
  }
}

// Walks the header in visual order and maps each position to its logical column, skipping hidden
// sections. The exported columns therefore follow the order on screen, each with its title and
// width.
QList<TExportColumn> VisibleColumns(QTableView* grid) {
  QList<TExportColumn> columns;
  QHeaderView* header = grid->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int logical = header->logicalIndex(v);
    if (!header->isSectionHidden(logical))
      columns.append({logical, grid->model()->headerData(logical, Qt::Horizontal).toString(), header->sectionSize(logical)});
  }
  return columns;
}

// The report on MariaDB, read by its long job; the window thread's longest stall.
void BM_ReportLoadMySql(benchmark::State& state) {
  if (!gMySqlDM) return state.SkipWithError("MariaDB not available");
  DM = gMySqlDM;
  auto r = Report({});
  r->resize(1000, 640);
  r->show();  // a shown window starts on this month: the range again
  r->dtpBegin->setDate(QDate(2026, 1, 1));
  r->dtpEnd->setDate(QDate(2026, 1, 31));
  // Emptied so that the first timed load starts from an empty list, as in the SQLite benchmark.
  r->FList->Clear();
  for (auto _ : state) {
    // KORVATH_BENCH_SHOT=<name>: pictures <name>-1.png, -2.png, … of the report with its
    // progress, one every KORVATH_BENCH_SHOT_MS milliseconds (default 3000) of the load
    const QString shot = qEnvironmentVariable("KORVATH_BENCH_SHOT");
    // Lives for one iteration. A QTimer fires only while events are processed, so pictures are
    // taken only while LoadData lets the event loop run.
    QTimer shots;
    int taken = 0;
    if (!shot.isEmpty()) {
      const int every = qEnvironmentVariableIntValue("KORVATH_BENCH_SHOT_MS");
      shots.setInterval(every > 0 ? every : 3000);
      // Any visible progress window is painted at the centre of the report's picture. A 1000×640
      // grab with a 400×120 dialog draws it at (300, 260).
      QObject::connect(&shots, &QTimer::timeout, [shot, &r, &taken] {
        QPixmap picture = r->grab();
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == QLatin1String("JobProgress") && w->isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap((picture.width() - w->width()) / 2, (picture.height() - w->height()) / 2, w->grab());
          }
        picture.save(QStringLiteral("%1-%2.png").arg(shot).arg(++taken));
      });
      shots.start();
    }
    TStallWatch watch;
    r->LoadData();
    const qint64 stall = watch.Stop();
    state.PauseTiming();
    PrintStall("report load 1M mysql", stall);
    // Taken before Clear empties the list. The skip comes after ResumeTiming so the pause and
    // resume stay paired.
    const bool wrong = r->FList->RowCount() != gLines;
    if (wrong) std::printf("report rows on MariaDB: %d of %lld\n", r->FList->RowCount(), static_cast<long long>(gLines));
    r->FList->Clear();
    state.ResumeTiming();
    if (wrong) state.SkipWithError("wrong row count");
  }
  // Restored so that the benchmarks after this one run on SQLite.
  DM = gSqliteDM;
}

void BM_Export(benchmark::State& state, bool raw) {
  DM = gSqliteDM;
  auto r = Report(gExportSql);
  // Loaded once, outside the loop. The filter from gExportSql keeps only the first bills, so both
  // variants write the same rows.
  r->LoadData();
  QAbstractItemModel* model = r->dbgMain->model();
  const QList<TExportColumn> columns = VisibleColumns(r->dbgMain);
  // the baseline writes the same cells, taken out of the list beforehand
  std::vector<std::vector<QVariant>> cells;
  // Cells are copied before timing, with their EditRole types kept. The raw variant then times
  // only the xlsx writing, and numbers can still be told from text.
  if (raw) {
    cells.resize(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
      for (const TExportColumn& c : columns) cells[row].push_back(model->data(model->index(row, c.column), Qt::EditRole));
  }
  const QString file = gDir->filePath(raw ? QStringLiteral("raw.xlsx") : QStringLiteral("report.xlsx"));
  for (auto _ : state) {
    if (!raw) {
      // 另存为 of the window: written on a job's thread while the window's thread runs on
      gMsgs->fileNames.enqueue(file);
      TStallWatch watch;
      const QString written = ExportGridToExcel(r->dbgMain);
      const qint64 stall = watch.Stop();
      state.PauseTiming();
      PrintStall("export 100k", stall);
      if (written != file) state.SkipWithError("export failed");
      state.ResumeTiming();
      continue;
    }
    // encodeName gives the local 8-bit file name that the C library expects.
    lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    // The titles fill row 0, so data row r is written to sheet row r + 1.
    for (int c = 0; c < columns.size(); ++c) worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), nullptr);
    for (size_t row = 0; row < cells.size(); ++row)
      for (size_t c = 0; c < cells[row].size(); ++c) {
        const QVariant& v = cells[row][c];
        if (v.isNull()) continue;
        // Double, LongLong and Int become numeric cells. Anything else, a date for instance, is
        // written as its toString text. Nulls were skipped above and stay empty cells.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
          worksheet_write_number(ws, lxw_row_t(row + 1), lxw_col_t(c), v.toDouble(), nullptr);
        else
          worksheet_write_string(ws, lxw_row_t(row + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
      }
    // Writes the file to disk and frees the workbook and its sheet.
    workbook_close(wb);
  }
  state.counters["rows"] = model->rowCount();
}
}  // namespace

int main(int argc, char** argv) {
  // Lets windows be created, shown and grabbed without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KORVATH_SOURCE_DIR")) qputenv("KORVATH_SOURCE_DIR", KORVATH_SOURCE_DIR_DEFAULT);
  // A value that is not a number converts to 0, and 0 lines are then generated.
  if (!qEnvironmentVariableIsEmpty("KORVATH_BENCH_LINES")) gLines = qEnvironmentVariable("KORVATH_BENCH_LINES").toLongLong();
  QApplication app(argc, argv);
  TScriptedMessages msgs;
  gMsgs = &msgs;
  SetJobViewFactory(JobProgressDialogs());  // the progress dialog repaints as in the program
  InitApp();
  TTestDatabase db(QXDBT_SQLITE);
  QTemporaryDir dir;
  gDir = &dir;
  // PrepareTestSchema leaves DM on the new database's module, so DM is captured right after.
  gAgent = PrepareTestSchema(db);
  if (!gAgent) return 1;
  gSqliteDM = DM;
  Generate(*gAgent, gLines);
  // the same lines on MariaDB when a server is there, for the stall of its report
  TTestDatabase server(QXDBT_MYSQL);
  if (server.ok()) {
    TDBAgent* a = PrepareTestSchema(server);
    if (a) {
      gMySqlDM = DM;
      try {
        // If generation throws, gMySqlDM goes back to null and the MariaDB report benchmark skips
        // instead of reading partial data.
        Generate(*a, gLines);
        std::printf("MariaDB lines: %d\n", a->GetFieldInt(QStringLiteral("select count(*) from vwMDocument"), -1));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "MariaDB lines failed: %s\n", e.what());
        gMySqlDM = nullptr;
      }
    }
  }
  // Back to SQLite, since preparing the server schema changed DM.
  DM = gSqliteDM;
  // the reports show the stores the operator may see: all of them here
  for (const QSqlRecord& store : gAgent->ReadRows(QStringLiteral("select StoreId from MStore"))) App->FAuthorizedStores << store.value(0).toString();
  std::printf("bill lines: %lld\n", static_cast<long long>(gLines));
  // 100,000 lines: the first tenth of the bills
  gExportSql = QStringLiteral("BillId <= %1").arg(qMin<qint64>(100000, gLines) / 10);

  // One load per repetition and two repetitions. ReportAggregatesOnly(false) keeps each
  // repetition's row beside the mean.
  benchmark::RegisterBenchmark("ReportLoad/sqlite_raw", BM_ReportLoad, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->ReportAggregatesOnly(false);
  benchmark::RegisterBenchmark("ReportLoad/sqlite_report", BM_ReportLoad, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
  benchmark::RegisterBenchmark("ReportLoad/mysql_report", BM_ReportLoadMySql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
  benchmark::RegisterBenchmark("Export100k/raw", BM_Export, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
  benchmark::RegisterBenchmark("Export100k/report", BM_Export, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
  // Each pair compares a report mean with its raw mean. The names must match the generated ones
  // exactly, including iterations:1/repeats:2_mean.
  RunBenchmarks(argc, argv,
                {{"ReportLoad/sqlite_report/iterations:1/repeats:2_mean", "ReportLoad/sqlite_raw/iterations:1/repeats:2_mean", "report load 1M sqlite"},
                 {"Export100k/report/iterations:1/repeats:2_mean", "Export100k/raw/iterations:1/repeats:2_mean", "export 100k"}});
  return 0;
}
