// Saving a payment over 10 and 100 open payables and deleting it again (each one
// transaction under the stock lock: header, code, lines, one limited relative update per
// payable; then the undo) against a baseline that writes and removes the same rows with
// prepared statements in two plain transactions. The ratios compare medians of
// repeated, interleaved runs.
#include "FinanceFixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "BenchSupport.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
// One entry per database type, shared by Engine and Baseline and kept across repetitions, so each
// type's database, fixture and vendors are built once for the whole run.
struct TBenchDb {
  std::unique_ptr<TTestDatabase> db;
  TDBAgent* agent = nullptr;
  TFinanceFixture fixture;
  // Filled by VendorWith; an entry means that vendor and its payables already exist in this
  // database.
  std::map<int, QString> vendorOfSize;  // payables per vendor → vendor name
};
std::map<int, TBenchDb> gDbs;

// The first call for a type opens the database, prepares the schema and fills the fixture; later
// calls return the same entry without rebuilding anything.
TBenchDb* Db(TDBType type) {
  TBenchDb& b = gDbs[type];
  if (!b.db) {
    b.db = std::make_unique<TTestDatabase>(type);
    if (!b.db->ok()) return nullptr;
    InitApp();
    b.agent = PrepareTestSchema(*b.db);
    if (!b.agent) return nullptr;
    App->FOprID = 1;
    b.fixture.Fill(*b.agent);
  }
  return &b;
}

// A vendor with `items` open payables of 100 each.
QString VendorWith(TBenchDb& b, int items) {
  // Cached per payable count. For example, the first call with 10 inserts one vendor and ten
  // payables of 100, and the next call with 10 only returns the name.
  auto it = b.vendorOfSize.find(items);
  if (it != b.vendorOfSize.end()) return it->second;
  const QString name = QStringLiteral("供应商%1").arg(items);
  b.agent->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values (%1)").arg(QuotedStr(name)));
  // GetIdentity is read straight after the vendor insert, before any other insert, so it yields
  // that vendor's id.
  const int vendor = b.agent->GetIdentity();
  for (int i = 0; i < items; ++i)
    TFinanceFixture::Item(*b.agent, PaySide(), vendor, QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i), QStringLiteral("100"), QStringLiteral("JC"));
  b.vendorOfSize[items] = name;
  return name;
}

// The bill is set up once, outside the timed loop: for 10 payables the money is 500, and every
// line is then forced to 50, half of each payable of 100.
void Engine(benchmark::State& state, TDBType type) {
  TBenchDb* b = Db(type);
  if (!b) { state.SkipWithError("database not available"); return; }
  const int items = int(state.range(0));
  const QString vendor = VendorWith(*b, items);
  TFinanceBill bill(PaySide(), *b->agent);
  bill.NewBill();
  bill.PartnerName = vendor;
  bill.ListItems();
  bill.MoneyText = QString::number(items * 50);
  bill.AutoAllocateText(QString::number(items * 50));
  for (TAllocationLine& l : bill.Lines) l.Amount = TCurrency::FromInt(50);
  for (auto _ : state) {
    // Clearing the bill id and each line's paid and stored amounts gives every Save the same
    // starting values as the first one.
    bill.BillId = 0;
    for (TAllocationLine& l : bill.Lines) { l.Paid = TCurrency(); l.Stored = TCurrency(); }
    bill.Save();
    // The delete is part of the timed work and leaves the payables as they were, so every
    // iteration repeats the same work.
    DeleteFinanceBill(*b->agent, PaySide(), bill.BillId);
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void Baseline(benchmark::State& state, TDBType type) {
  TBenchDb* b = Db(type);
  if (!b) { state.SkipWithError("database not available"); return; }
  const int items = int(state.range(0));
  const QString vendor = VendorWith(*b, items);
  // Baseline resolves the same vendor and its payable ids, in date then id order, outside the
  // loop.
  const int vendorId = b->agent->GetFieldInt(QStringLiteral("select VendorId from Vendor where VendorName=%1").arg(QuotedStr(vendor)), 0);
  QList<int> ids;
  for (const QSqlRecord& r : b->agent->ReadRows(QStringLiteral("select BillId from FPayable where VendorId=%1 order by BillDate, BillId").arg(vendorId)))
    ids << r.value(0).toInt();
  QSqlDatabase db = b->agent->Connection();
  for (auto _ : state) {
    db.transaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert into FPay (BillDate, VendorId, Summary, PayMoney, CreatorId, CreateDate) values ('2026-01-02 00:00:00', %1, '', %2, 1, "
                          "'2026-01-02 00:00:00')")
               .arg(vendorId)
               .arg(items * 50));
    // The new header's id comes from lastInsertId. The bill code is written by a second statement,
    // because it is built from that id padded to eight digits.
    const int bill = q.lastInsertId().toInt();
    q.exec(QStringLiteral("update FPay set BillCode='P%1' where BillId=%2").arg(PadLeftZero(bill, 8)).arg(bill));
    QSqlQuery ins(db), upd(db);
    // The statements are prepared inside the timed loop, so the cost of preparing them is counted
    // on each iteration.
    ins.prepare(QStringLiteral("insert into FPayDetail (BillId, ItemNo, PayableId, PayMoney) values (?, ?, ?, 50)"));
    upd.prepare(QStringLiteral("update FPayable set PaidMoney=PaidMoney+50 where BillId=?"));
    for (int i = 0; i < ids.size(); ++i) {
      ins.addBindValue(bill);
      ins.addBindValue(i + 1);
      ins.addBindValue(ids[i]);
      ins.exec();
      upd.addBindValue(ids[i]);
      upd.exec();
    }
    db.commit();
    // The undo runs in a second transaction: each payable's PaidMoney goes back by 50, then the
    // lines are deleted before their header.
    db.transaction();
    QSqlQuery back(db);
    back.prepare(QStringLiteral("update FPayable set PaidMoney=PaidMoney-50 where BillId=?"));
    for (int id : ids) {
      back.addBindValue(id);
      back.exec();
    }
    q.exec(QStringLiteral("delete from FPayDetail where BillId=%1").arg(bill));
    q.exec(QStringLiteral("delete from FPay where BillId=%1").arg(bill));
    db.commit();
  }
  state.SetItemsProcessed(state.iterations() * items);
}
}  // namespace

BENCHMARK_CAPTURE(Engine, sqlite, QXDBT_SQLITE)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Baseline, sqlite, QXDBT_SQLITE)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Engine, mysql, QXDBT_MYSQL)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Baseline, mysql, QXDBT_MYSQL)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The names carry _median because RunRepeatedBenchmarks repeats each figure, by default five
  // times; the ratios compare those medians.
  RunRepeatedBenchmarks(argc, argv,
                {{"Engine/sqlite/10_median", "Baseline/sqlite/10_median", "sqlite 10 payables save+delete/baseline"},
                 {"Engine/sqlite/100_median", "Baseline/sqlite/100_median", "sqlite 100 payables save+delete/baseline"},
                 {"Engine/mysql/10_median", "Baseline/mysql/10_median", "mysql 10 payables save+delete/baseline"},
                 {"Engine/mysql/100_median", "Baseline/mysql/100_median", "mysql 100 payables save+delete/baseline"}});
  // The databases are closed while the application object still exists.
  gDbs.clear();
  return 0;
}
