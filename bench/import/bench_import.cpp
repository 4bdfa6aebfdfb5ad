// The material import of 20,000 rows with opening stock in three stores (each row its own
// transaction, units, brands and stores found or made by name, the previous month's
// settlement) against a baseline that inserts the same materials and settlement lines
// with prepared statements, one transaction a row as well, the units, brands, stores and
// settlement headers made once beforehand. With SQLite's default synchronous writes both
// sides spend nearly all their time waiting for the disk at each commit (about 250 s for
// 20,000 commits on the development machine, the same for both), so the database runs
// with synchronous=OFF here for both: the figure compares the work of the program, not
// of the disk.
#include "BenchSupport.h"
#include "SchemaSupport.h"
#include "StallWatch.h"
#include "TLongJob.h"
#include "TMaterialImport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <map>

namespace {
std::map<int, std::unique_ptr<TTestDatabase>> gDbs;

TDBAgent* Agent(TDBType type) {
  auto& db = gDbs[type];
  if (!db) db = std::make_unique<TTestDatabase>(type);
  if (!db->ok()) return nullptr;
  if (!DM || !DM->Connected()) {
    TDBAgent* a = PrepareTestSchema(*db);
    if (a && type == QXDBT_SQLITE) a->ExecSQL(QStringLiteral("PRAGMA synchronous = OFF"));
    return a;
  }
  return DM->DBAgent();
}

void Empty(TDBAgent& a) {
  for (const char* t : {"MSettleDetail", "MSettle", "Material", "PV_StoreOperator", "MStore", "MPBrand", "MPUnit"})
    a.ExecSQL(QStringLiteral("delete from %1").arg(QLatin1String(t)));
}

QString Unit(int i) { return QStringLiteral("单位%1").arg(i % 10); }
QString Brand(int i) { return QStringLiteral("品牌%1").arg(i % 20); }
QString Store(int i) { return QStringLiteral("仓库%1").arg(i % 3); }

TSheetRows Sheet(int rows) {
  TSheetRows sheet;
  sheet << QVariantList{QStringLiteral("物料编码"), QStringLiteral("物料名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                        QStringLiteral("品牌"), QStringLiteral("采购价"), QStringLiteral("期初仓库"), QStringLiteral("期初库存")};
  for (int i = 0; i < rows; ++i)
    sheet << QVariantList{QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("物料%1").arg(i), QStringLiteral("M%1").arg(i % 50),
                          Unit(i), Brand(i), 1.25 + i % 100, Store(i), double(1 + i % 7)};
  return sheet;
}

void Import(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  App->FOprID = 1;
  const TSheetRows sheet = Sheet(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Empty(*a);
    state.ResumeTiming();
    TMaterialImport import(*a, sheet);
    const TImportResult r = import.Run();
    if (r.Imported != state.range(0)) state.SkipWithError(qPrintable(QStringLiteral("imported %1: %2").arg(r.Imported).arg(r.StopMessage)));
  }
}

// The import as its window runs it: a long job with a transaction per row, while a 10 ms
// timer of the window's thread measures its longest stall.
void ImportJob(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  App->FOprID = 1;
  const TSheetRows sheet = Sheet(int(state.range(0)));
  qint64 stall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Empty(*a);
    state.ResumeTiming();
    TImportResult r;
    TStallWatch watch;
    RunLongJob(QStringLiteral("导入数据"), TJobMode::Steps, [&](TJobContext& job) {
      TMaterialImport import(job.Agent(), sheet);
      r = import.Run([&job](int done, int total) { job.Progress(done, total); });
    });
    stall = std::max(stall, watch.Stop());
    if (r.Imported != state.range(0)) state.SkipWithError(qPrintable(QStringLiteral("imported %1: %2").arg(r.Imported).arg(r.StopMessage)));
  }
  PrintStall("import 20k sqlite", stall);
  state.counters["stall_ms"] = double(stall);
}

void Prepared(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  const int rows = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Empty(*a);
    // the looked-up rows, made beforehand
    std::map<QString, int> units, brands, settles;
    for (int i = 0; i < 20; ++i) {
      if (!units.count(Unit(i))) { a->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values (%1)").arg(QuotedStr(Unit(i)))); units[Unit(i)] = a->GetIdentity(); }
      if (!brands.count(Brand(i))) { a->ExecSQL(QStringLiteral("insert into MPBrand (BrandName) values (%1)").arg(QuotedStr(Brand(i)))); brands[Brand(i)] = a->GetIdentity(); }
      if (!settles.count(Store(i))) {
        a->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values (%1, 0, 0, 1)").arg(QuotedStr(Store(i))));
        a->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, 202611, 1, '2026-12-01 00:00:00')").arg(a->GetIdentity()));
        settles[Store(i)] = a->GetIdentity();
      }
    }
    state.ResumeTiming();
    QSqlDatabase c = a->Connection();
    QSqlQuery material(c), line(c);
    material.prepare(QStringLiteral("insert into Material (MaterialCode, MaterialName, Spec, UnitId, BrandId, PurchasePrice, CreatorId, CreateDate) "
                                    "values (?, ?, ?, ?, ?, ?, 1, '2026-12-13 08:00:00')"));
    line.prepare(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, Amount) values (?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
      c.transaction();
      material.addBindValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
      material.addBindValue(QStringLiteral("物料%1").arg(i));
      material.addBindValue(QStringLiteral("M%1").arg(i % 50));
      material.addBindValue(units[Unit(i)]);
      material.addBindValue(brands[Brand(i)]);
      material.addBindValue(1.25 + i % 100);
      if (!material.exec()) { state.SkipWithError("insert failed"); return; }
      line.addBindValue(settles[Store(i)]);
      line.addBindValue(material.lastInsertId().toInt());
      line.addBindValue(double(1 + i % 7));
      if (!line.exec()) { state.SkipWithError("insert failed"); return; }
      c.commit();
    }
  }
}

BENCHMARK_CAPTURE(Prepared, sqlite, QXDBT_SQLITE)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, sqlite, QXDBT_SQLITE)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportJob, sqlite, QXDBT_SQLITE)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TScriptedMessages messages;
  InitApp();
  RunBenchmarks(argc, argv, {{"Import/sqlite/20000/iterations:1", "Prepared/sqlite/20000/iterations:1", "import 20k sqlite"}});
  gDbs.clear();
  return 0;
}
