// Saving a goods receipt of 200 rows through the bill document (the window's save:
// stock lock, header, rows, average cost, code, stock, operation journal) against a
// baseline that inserts the same rows with one prepared statement in one transaction,
// and against the same save with the operation journal switched off.
#include "BillDocument.h"
#include "StockFixture.h"
#include "TOpJournal.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "BenchSupport.h"
#include "DetailBaseline.h"
#include <map>

namespace {
std::map<int, std::unique_ptr<TTestDatabase>> gDbs;

TDBAgent* Agent(TDBType type) {
  auto& db = gDbs[type];
  if (!db) {
    db = std::make_unique<TTestDatabase>(type);
    if (!db->ok()) return nullptr;
  }
  TDBAgent* a = PrepareTestSchema(*db);  // DM on this database
  if (!a) return nullptr;
  if (a->RecordCount(QStringLiteral("select * from MStore")) == 0) {
    FillStockFixture(*a);
    a->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('供应商')"));
    TTransaction tr(*a);
    for (int i = 0; i < 300; ++i)
      a->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, AverageCost, CreatorId, CreateDate) values ('m%1', 1, 0, 1, '2026-01-01 00:00:00')").arg(i));
    tr.Commit();
  }
  return a;
}

void FillRows(TMemTable& t, int rows) {
  for (int r = 0; r < rows; ++r) {
    t.Append();
    t.SetFieldValue(QStringLiteral("MaterialId"), 3 + r);
    t.SetFieldValue(QStringLiteral("StoreId"), 1 + r % 2);
    t.SetFieldValue(QStringLiteral("Amount"), 1 + r % 7);
    t.SetFieldValue(QStringLiteral("Price"), 2.5 + r % 3);
    t.Post();
  }
}

void SaveReceipt(benchmark::State& state, TDBType type, bool journal) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  SetJournalEnabled(journal);
  for (auto _ : state) {
    state.PauseTiming();
    TBillDocument doc(BillKind(QStringLiteral("TfrmMatIn")));
    doc.InitBill(QStringLiteral("一号库"));
    doc.Header.PartyName = QStringLiteral("供应商");
    FillRows(*doc.Detail(), int(state.range(0)));
    state.ResumeTiming();
    doc.Save();
  }
  SetJournalEnabled(true);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Baseline(benchmark::State& state, TDBType type) {
  TDBAgent* a = Agent(type);
  if (!a) { state.SkipWithError("database not available"); return; }
  TMemTable t;
  MakeBillDetailTable(t);
  FillRows(t, int(state.range(0)));
  for (auto _ : state) InsertDetailPrepared(a->Connection(), t);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK_CAPTURE(SaveReceipt, sqlite, QXDBT_SQLITE, true)->Arg(200)->Unit(benchmark::kMillisecond);
// the same save without the operation journal
BENCHMARK_CAPTURE(SaveReceipt, sqlite_nojournal, QXDBT_SQLITE, false)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Baseline, sqlite, QXDBT_SQLITE)->Arg(200)->Unit(benchmark::kMillisecond);


int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InitApp();
  App->FOprID = 1;
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};
  // medians of interleaved runs: the journal's share is small beside the disk's commit
  RunRepeatedBenchmarks(argc, argv,
                        {{"SaveReceipt/sqlite/200_median", "Baseline/sqlite/200_median", "sqlite 200 rows receipt save/baseline (target at most 5)"},
                         {"SaveReceipt/sqlite/200_median", "SaveReceipt/sqlite_nojournal/200_median", "journal on/off 200 rows (target at most 1.2)"}});
  // Each test database owns the data module it opened: closing them closes DM, before
  // the application goes away.
  gDbs.clear();
  return 0;
}
