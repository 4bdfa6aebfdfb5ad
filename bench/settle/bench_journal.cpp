// 校验 of an operation journal of one million entries (every entry read in id order, its
// hash recomputed over its fields and the previous hash) against a raw read of the same
// rows and columns through the same driver.
#include "BenchSupport.h"
#include "SchemaSupport.h"
#include "TOpJournal.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSqlQuery>

namespace {
constexpr int kEntries = 1000000;
std::unique_ptr<TTestDatabase> gDb;

TDBAgent* Agent() {
  if (!gDb) {
    gDb = std::make_unique<TTestDatabase>(QXDBT_SQLITE);
    TDBAgent* a = PrepareTestSchema(*gDb);
    if (!a) return nullptr;
    // entries like a bill's: an object and a compact change, written as the program
    // writes them, fifty thousand to a transaction
    const QJsonObject change{{QStringLiteral("before"), QJsonObject{{QStringLiteral("StoreName"), QStringLiteral("一号库")}}},
                             {QStringLiteral("after"), QJsonObject{{QStringLiteral("StoreName"), QStringLiteral("二号库")}}}};
    for (int done = 0; done < kEntries;) {
      TTransaction tr(*a);
      for (int i = 0; i < 50000 && done < kEntries; ++i, ++done)
        JournalNote(*a, QStringLiteral("修改资料"), QStringLiteral("仓库"), QStringLiteral("库%1").arg(done), change);
      tr.Commit();
    }
  }
  return gDb->ok() ? DM->DBAgent() : nullptr;
}

void Check(benchmark::State& state) {
  TDBAgent* a = Agent();
  if (!a) { state.SkipWithError("database not available"); return; }
  for (auto _ : state) {
    const TJournalCheck r = CheckJournal(*a);
    if (!r.ok || r.entries != kEntries) state.SkipWithError(qPrintable(r.message));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void RawRead(benchmark::State& state) {
  TDBAgent* a = Agent();
  if (!a) { state.SkipWithError("database not available"); return; }
  for (auto _ : state) {
    qint64 bytes = 0;
    QSqlQuery q(a->Connection());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select JournalId, Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, "
                          "PrevHash, Hash from OpJournal order by JournalId"));
    while (q.next())
      for (int c = 0; c < 12; ++c) bytes += q.value(c).toString().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
}  // namespace

BENCHMARK(Check)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InitApp();
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  RunBenchmarks(argc, argv, {{"Check/iterations:3", "RawRead/iterations:3", "journal check 1M (target at most 3)"}});
  gDb.reset();
  return 0;
}
