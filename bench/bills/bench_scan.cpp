// A scan at the till among 100,000 materials, as the cashier sees it: the barcode typed
// into the barcode box, the till's Enter handling (find the material, merge or fill the
// row, append the next one), then the turn of the event loop that shows the row and the
// totals; against the raw indexed lookup of that barcode.
#include "BillWindowSupport.h"
#include "TfrmMatRetail.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include "BenchSupport.h"

namespace {
constexpr int kMaterials = 100000;
std::unique_ptr<TTestDatabase> gDb;
TDBAgent* gAgent = nullptr;

QString BarcodeOf(int n) { return QStringLiteral("69%1").arg(n, 10, 10, QLatin1Char('0')); }

TDBAgent* Agent() {
  if (gAgent) return gAgent;
  gDb = std::make_unique<TTestDatabase>(QXDBT_SQLITE);
  if (!gDb->ok()) return nullptr;
  gAgent = PrepareBillTest(*gDb);
  if (!gAgent) return nullptr;
  QSqlDatabase db = gAgent->Connection();
  db.transaction();
  QSqlQuery q(db);
  q.prepare(QStringLiteral("insert into Material (MaterialCode, MaterialName, Barcode, UnitId, PurchasePrice, RetailPrice, MassPrice, "
                           "StandardCost, AverageCost, CreatorId, CreateDate) values (?, ?, ?, 1, 5, 8, 7, 4, 0, 1, '2026-01-01 00:00:00')"));
  for (int i = 0; i < kMaterials; ++i) {
    q.addBindValue(QStringLiteral("M%1").arg(i));
    q.addBindValue(QStringLiteral("商品%1").arg(i));
    q.addBindValue(BarcodeOf(i));
    q.exec();
  }
  db.commit();
  return gAgent;
}

// A different material each time, a sale of at most 20 lines.
void Scan(benchmark::State& state) {
  if (!Agent()) { state.SkipWithError("database not available"); return; }
  TfrmMatRetail w;
  w.show();
  if (!QTest::qWaitForWindowExposed(&w)) { state.SkipWithError("the till was not shown"); return; }
  w.edtStore->setText(QStringLiteral("一号库"));
  w.edtClient->setText(QStringLiteral("零售客户"));
  QRandomGenerator random(7);
  int lines = 0;
  for (auto _ : state) {
    if (++lines > 20) {
      state.PauseTiming();
      w.VTableDetail()->EmptyTable();
      lines = 1;
      state.ResumeTiming();
    }
    w.edtBarcode->setText(BarcodeOf(int(random.bounded(kMaterials))));
    w.Scan();
    w.edtBarcode->clear();
    // the grid's row and the totals follow one turn of the event loop later: drawn here
    QCoreApplication::processEvents();
  }
  if (w.VTableDetail()->FieldIsNull(QStringLiteral("MaterialId")) && w.VTableDetail()->RecordCount() < 2)
    state.SkipWithError("the scan filled no row");
  if (w.ledtSumMoney->text().isEmpty() || w.ledtSumMoney->text() == QLatin1String("0") ||
      w.dbgDetail->currentIndex().row() != w.VTableDetail()->RecNo())
    state.SkipWithError("the totals or the grid did not follow the scans");
  w.hide();
}

void Lookup(benchmark::State& state) {
  if (!Agent()) { state.SkipWithError("database not available"); return; }
  QRandomGenerator random(7);
  QSqlQuery q(gAgent->Connection());
  for (auto _ : state) {
    q.exec(QStringLiteral("select MaterialId from Material where Barcode = '%1'").arg(BarcodeOf(int(random.bounded(kMaterials)))));
    if (!q.next()) state.SkipWithError("barcode not found");
    q.finish();
  }
}
}  // namespace

BENCHMARK(Scan)->Name("Scan/sqlite_till")->Unit(benchmark::kMicrosecond);
BENCHMARK(Lookup)->Name("Scan/sqlite_lookup")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TScriptedMessages messages;
  // the machine's other work makes single runs wander: medians of interleaved repeats
  RunRepeatedBenchmarks(argc, argv, {{"Scan/sqlite_till_median", "Scan/sqlite_lookup_median", "scan 100k sqlite"}});
  gAgent = nullptr;
  gDb.reset();
  return 0;
}
