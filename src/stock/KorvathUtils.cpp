/*
 * Posts bills to stock and keeps material costs and accounts inside transactions. RunStockAction
 * wraps an action in a transaction, labels it with agent.FAction and restores the outer label
 * afterwards. Bills become net changes per (store, material, batch) key through DetailDeltas or
 * ReverseBillStock. CheckDetailStock tests those changes against stock on hand, and
 * ApplyStockDeltas writes them. On SQLite and MySQL the writes fold into one update and one
 * insert; elsewhere UpdateStock runs per key. Moving averages are recomputed per material, and
 * CreateAccount turns a bill into a payable or receivable row with a generated code.
 */
#include "KorvathUtils.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "TBooksEvents.h"
#include "TDM.h"
#include "TMemTable.h"
#include "TMessages.h"

#include <QHash>
#include <QSqlRecord>
#include <cmath>
#include <tuple>

namespace {
QString BatchCondition(int batchId) {
  // Batch 0 stands for a NULL BatchId column.
  return batchId == 0 ? QStringLiteral("BatchId Is Null") : QStringLiteral("BatchId=%1").arg(batchId);
}

QString Delta2(double delta) {
  // A tiny negative such as -0.001 prints as "-0.00" and is normalised here, so that the "0.00"
  // test in ApplyStockDeltas also catches it.
  QString s = QString::number(delta, 'f', 2);
  if (s == QLatin1String("-0.00")) s = QStringLiteral("0.00");
  return s;
}

// std::round rounds half away from zero at cents. This is used only for comparisons, never for
// written values.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// A missing column has index -1 and reads as 0.
int FieldInt(const TMemTable& t, int row, int col) { return col < 0 ? 0 : t.Value(row, col).toInt(); }

bool NegativeAllowed() { return App && App->FEnableNegative; }

struct TStockKey {
  int store, material, batch;
  bool operator==(const TStockKey& o) const { return store == o.store && material == o.material && batch == o.batch; }
};
// All three fields go into the hash, so keys that differ only in batch stay distinct.
size_t qHash(const TStockKey& k, size_t seed = 0) { return qHashMulti(seed, k.store, k.material, k.batch); }

// The net stock change of a bill per stock key, keys in the order they first appear.
struct TStockDeltas {
  QList<TStockKey> order;
  QHash<TStockKey, double> delta;
  // The first Add of a key fixes its place in order, and later adds sum onto it: +5 and then -2 on
  // one key give a single entry of 3.
  void Add(const TStockKey& key, double d) {
    auto it = delta.find(key);
    if (it == delta.end()) {
      order << key;
      delta.insert(key, d);
    } else {
      *it += d;
    }
  }
  bool IsEmpty() const { return order.isEmpty(); }
};

// A delta as UpdateStock writes it: rounded to two decimals.
double Rounded2(double delta) { return Delta2(delta).toDouble(); }

QString IdList(const QList<int>& ids) {
  QStringList parts;
  parts.reserve(ids.size());
  for (int id : ids) parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// The member pointer picks which field to collect; values are kept distinct, in first-seen order.
QList<int> Distinct(const QList<TStockKey>& keys, int TStockKey::*field) {
  QList<int> ids;
  for (const TStockKey& k : keys)
    if (!ids.contains(k.*field)) ids << k.*field;
  return ids;
}

// The stock rows of the given keys, read in one statement: the ids of each key's rows
// and the key's amount on hand.
struct TStockRows {
  QHash<TStockKey, QList<int>> ids;
  QHash<TStockKey, double> onHand;
};

TStockRows ReadStockRows(TDBAgent& agent, const QList<TStockKey>& keys) {
  TStockRows result;
  if (keys.isEmpty()) return result;
  // The filter reads every material-by-store combination, a superset of the keys; the extra rows
  // are collected but never looked up. A NULL BatchId reads as 0, which matches the batch-0 keys.
  const QList<QSqlRecord> rows = agent.ReadRows(QStringLiteral("select StockId, StoreId, MaterialId, BatchId, Amount from MStock where MaterialId in (%1) and StoreId in (%2)")
                                                    .arg(IdList(Distinct(keys, &TStockKey::material)), IdList(Distinct(keys, &TStockKey::store))));
  for (const QSqlRecord& r : rows) {
    const TStockKey key{r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt()};
    // One key may have several stock rows; all their ids are kept, and onHand is their sum.
    result.ids[key] << r.value(0).toInt();
    result.onHand[key] += r.value(4).toDouble();
  }
  return result;
}

// SQLite and MariaDB take a whole bill's stock in two statements (one update with a
// CASE over the stock ids, one insert of several rows); other kinds go key by key.
bool PostsInBulk(const TDBAgent& agent) { return agent.DBType() == QXDBT_SQLITE || agent.DBType() == QXDBT_MYSQL; }

// Adds every key's delta to its stock rows, creating the rows that are missing.
// Runs under the stock lock, so no other writer adds a row between the read and the insert.
void ApplyStockDeltas(TDBAgent& agent, const TStockDeltas& deltas) {
  if (deltas.IsEmpty()) return;
  if (!PostsInBulk(agent)) {
    // Without bulk posting, each key costs one update plus an insert when no row exists.
    for (const TStockKey& k : deltas.order) UpdateStock(agent, k.store, k.material, k.batch, deltas.delta.value(k));
    return;
  }
  const TStockRows stock = ReadStockRows(agent, deltas.order);
  QString cases, inserts;
  QList<int> changed;
  for (const TStockKey& k : deltas.order) {
    const QString d = Delta2(deltas.delta.value(k));
    const auto it = stock.ids.constFind(k);
    // A key with no stock row is inserted even when its delta is "0.00".
    if (it == stock.ids.constEnd()) {
      if (!inserts.isEmpty()) inserts += QLatin1Char(',');
      inserts += QStringLiteral("(%1,%2,%3,%4)").arg(k.store).arg(k.material).arg(k.batch == 0 ? QStringLiteral("NULL") : QString::number(k.batch), d);
      continue;
    }
    // Existing rows are left alone when the delta is zero.
    if (d == QLatin1String("0.00")) continue;
    // Each of the key's rows gets the delta, as UpdateStock's where clause does.
    for (int id : *it) {
      cases += QStringLiteral(" when %1 then %2").arg(id).arg(d);
      changed << id;
    }
  }
  if (!changed.isEmpty())
    agent.ExecSQL(QStringLiteral("update MStock set Amount=Amount+case StockId%1 end where StockId in (%2)").arg(cases, IdList(changed)));
  // A multi-row insert, for example "(1,2,NULL,5.00),(1,3,4,2.00)".
  if (!inserts.isEmpty()) agent.ExecSQL(QStringLiteral("insert into MStock(StoreId, MaterialId, BatchId, Amount) values ") + inserts);
}

// The stock change of a bill's rows: -Amount when outgoing, +Amount otherwise; each row
// rounded to two decimals as it is posted, or left as it is for the stock test.
TStockDeltas DetailDeltas(const TMemTable& detail, bool outgoing, bool roundRows) {
  const int cStore = detail.FieldIndex(QStringLiteral("StoreId"));
  const int cMat = detail.FieldIndex(QStringLiteral("MaterialId"));
  const int cBatch = detail.FieldIndex(QStringLiteral("BatchId"));
  const int cAmount = detail.FieldIndex(QStringLiteral("Amount"));
  TStockDeltas deltas;
  for (int r = 0; r < detail.RecordCount(); ++r) {
    // Rows without a material produce no delta.
    if (detail.Value(r, cMat).isNull()) continue;  // rows without a material are not saved
    const double amount = detail.Value(r, cAmount).toDouble();
    const double d = outgoing ? -amount : amount;
    // Posting rounds each row before summing, so the total matches what is written. The stock test
    // sums the raw amounts.
    deltas.Add({FieldInt(detail, r, cStore), FieldInt(detail, r, cMat), FieldInt(detail, r, cBatch)}, roundRows ? Rounded2(d) : d);
  }
  return deltas;
}

[[noreturn]] void RaiseShortage(TDBAgent& agent, int storeId, int materialId) {
  // The names are read only for the message; a missing row gives an empty name.
  const QString material = agent.GetFieldStr(QStringLiteral("Material"), QStringLiteral("MaterialId"), materialId,
                                             QStringLiteral("MaterialName"), {}, QString());
  const QString store = agent.GetFieldStr(QStringLiteral("MStore"), QStringLiteral("StoreId"), storeId, QStringLiteral("StoreName"), {}, QString());
  throw EKorvathError(QStringLiteral("物料【%1】在仓库【%2】中的库存不足！").arg(material, store));
}

// Only takes can be short. The rounded size of the take is compared with the rounded stock: taking
// 5.004 from 5.00 passes, taking 5.01 does not, and with negative stock any take is short.
bool Short(double delta, double onHand) { return delta < 0 && Round2(std::fabs(delta)) > Round2(onHand); }
}  // namespace

void RunStockAction(TDBAgent& agent, const std::function<void()>& action, const QString& actionName) {
  // A read left open on the shared query would keep SQLite from taking the write lock
  // (it refuses at once instead of waiting out the busy timeout): finish it first.
  agent.Query().finish();
  // The outer label is saved so that every exit path, normal or by exception, puts it back for an
  // enclosing action.
  const QString outer = agent.FAction;
  agent.FAction = actionName;
  try {
    TTransaction tr(agent, true);
    action();
    tr.Commit();
  } catch (ESqlError& e) {
    agent.FAction = outer;
    // An SQL error that carries no action is labelled with this one and then rethrown.
    if (e.Action().isEmpty()) e.SetAction(actionName);
    throw;
  } catch (...) {
    agent.FAction = outer;
    throw;
  }
  agent.FAction = outer;
  // Listeners are notified only after the commit and the restored label; a failed action notifies
  // no one.
  BooksEvents().NotifyCommitted(actionName);
}

void RunStockAction(const std::function<void()>& action, const QString& actionName) {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  RunStockAction(*DM->DBAgent(), action, actionName);
}

double StockOnHand(TDBAgent& agent, int storeId, int materialId, int batchId) {
  return agent.GetFieldDou(QStringLiteral("select sum(Amount) from MStock where StoreId=%1 and MaterialId=%2 and %3")
                               .arg(storeId)
                               .arg(materialId)
                               .arg(BatchCondition(batchId)),
                           0);
}

void CheckStock(TDBAgent& agent, int storeId, int materialId, int batchId, double delta) {
  // Nothing is checked when negatives are allowed or when the delta is not a take.
  if (NegativeAllowed() || !(delta < 0)) return;
  if (Short(delta, StockOnHand(agent, storeId, materialId, batchId))) RaiseShortage(agent, storeId, materialId);
}

void CheckDetailStock(TDBAgent& agent, const TMemTable& detail, bool outgoing) {
  if (NegativeAllowed()) return;
  // The check works on unrounded net changes per key, so a bill that takes 5 and returns 2 of one
  // key is tested for 3.
  const TStockDeltas deltas = DetailDeltas(detail, outgoing, false);
  QList<TStockKey> taken;
  for (const TStockKey& k : deltas.order)
    if (deltas.delta.value(k) < 0) taken << k;
  if (taken.isEmpty()) return;
  // every key's stock in one read
  const TStockRows stock = ReadStockRows(agent, taken);
  for (const TStockKey& k : taken)
    if (Short(deltas.delta.value(k), stock.onHand.value(k))) RaiseShortage(agent, k.store, k.material);
}

void UpdateStock(TDBAgent& agent, int storeId, int materialId, int batchId, double delta) {
  const QString d = Delta2(delta);
  const QString where = QStringLiteral(" where StoreId=%1 and MaterialId=%2 and %3").arg(storeId).arg(materialId).arg(BatchCondition(batchId));
  agent.ExecSQL(QStringLiteral("update MStock set Amount=Amount+%1").arg(d) + where);
  // The affected count is read from the agent's shared query; when no row was updated, the row is
  // inserted.
  if (agent.Query().numRowsAffected() > 0) return;
  if (batchId == 0)
    agent.ExecSQL(QStringLiteral("insert into MStock(StoreId, MaterialId, Amount) values(%1, %2, %3)").arg(storeId).arg(materialId).arg(d));
  else
    agent.ExecSQL(QStringLiteral("insert into MStock(StoreId, MaterialId, BatchId, Amount) values(%1, %2, %3, %4)")
                      .arg(storeId)
                      .arg(materialId)
                      .arg(batchId)
                      .arg(d));
}

void PostDetailStock(TDBAgent& agent, const TMemTable& detail, bool outgoing) {
  ApplyStockDeltas(agent, DetailDeltas(detail, outgoing, true));
}

QString FrozenPeriodText(int latestPeriod) { return QString::number(latestPeriod) + QStringLiteral("以前的会计期间已冻结，请先反结账！"); }

void CheckBillNotFrozen(TDBAgent& agent, int billId) {
  if (billId <= 0) return;
  const QVariant stored = agent.GetFieldVar(QStringLiteral("select BillDate from MDocument where BillId=%1").arg(billId));
  if (stored.isNull() || !stored.isValid()) return;
  // The stored date may arrive as a QDateTime, a QDate or text, depending on the driver.
  const QDate date = stored.typeId() == QMetaType::QDateTime ? stored.toDateTime().date()
                     : stored.typeId() == QMetaType::QDate   ? stored.toDate()
                                                             : StrToDateTime(stored.toString()).date();
  if (!date.isValid()) return;
  // The period is year times 100 plus month, so months compare in order across years.
  const int period = date.year() * 100 + date.month();
  // Any settled period at or after the bill's period, in a store the bill touches, freezes the
  // bill.
  const int latest = agent.GetFieldInt(QStringLiteral("select max(Period) from MSettle where Period>=%1 and StoreId in "
                                                      "(select StoreId from MDocumentDetail where BillId=%2)")
                                           .arg(QString::number(period), QString::number(billId)),
                                       0);
  if (latest > 0) throw EKorvathError(FrozenPeriodText(latest));
}

void ReverseBillStock(TDBAgent& agent, int billId) {
  // Id 0 means an unsaved bill with nothing to reverse.
  if (billId == 0) return;
  CheckBillNotFrozen(agent, billId);
  TStockDeltas deltas;
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select StoreId, MaterialId, BatchId, Amount, DebitCredit from MDocumentDetail where BillId=%1").arg(billId))) {
    const QString dc = r.value(4).toString().trimmed();
    const double amount = r.value(3).toDouble();
    double d;
    // Undoing means the opposite direction: an S row's amount is taken back out and an H row's
    // amount is put back in.
    if (dc == QLatin1String("S")) d = -amount;
    else if (dc == QLatin1String("H")) d = amount;
    else continue;  // an unknown direction moves nothing
    // A NULL BatchId reads as 0, the no-batch key.
    deltas.Add({r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()}, Rounded2(d));
  }
  ApplyStockDeltas(agent, deltas);
}

namespace {
// The moving average after a receipt row: c the average so far over q on hand.
TCurrency MovedAverage(const TCurrency& c, double q, const TCurrency& price, double amount) {
  // When stock after the receipt rounds to zero, the average is simply the price, with no division
  // by a near-zero quantity.
  if (Round2(q + amount) == 0) return price;
  // Weighted in raw TCurrency units and rounded to the nearest raw unit. For example, average
  // 10.0000 over 4 plus 2 at 13.0000 gives (40+26)/6 = 11.0000.
  const long double value = (static_cast<long double>(c.Raw()) * q + static_cast<long double>(price.Raw()) * amount) / (q + amount);
  return TCurrency::FromRaw(static_cast<int64_t>(std::nearbyint(static_cast<double>(value))));
}
}  // namespace

void UpdateAverageCost(TDBAgent& agent, int materialId, const TCurrency& price, double amount, double pendingAmount) {
  if (amount == 0) return;
  // q counts the material in every store and batch, plus pendingAmount that is not yet in MStock.
  const double q = agent.GetFieldDou(QStringLiteral("select sum(Amount) from MStock where MaterialId=%1").arg(materialId), 0) + pendingAmount;
  TCurrency average = price;
  // The stored average is read only when it will be weighted; otherwise MovedAverage returns the
  // price anyway.
  if (Round2(q + amount) != 0)
    average = TCurrency::FromVariant(agent.GetFieldVar(QStringLiteral("select AverageCost from Material where MaterialId=%1").arg(materialId)));
  average = MovedAverage(average, q, price, amount);
  agent.ExecSQL(QStringLiteral("update Material set AverageCost=%1 where MaterialId=%2").arg(average.ToString(4)).arg(materialId));
}

void UpdateAverageCosts(TDBAgent& agent, const TMemTable& detail) {
  const int cMat = detail.FieldIndex(QStringLiteral("MaterialId"));
  const int cAmount = detail.FieldIndex(QStringLiteral("Amount"));
  const int cPrice = detail.FieldIndex(QStringLiteral("Price"));
  QList<int> materials;
  // Each material is listed once, in first-seen order; rows with zero amount are skipped.
  for (int r = 0; r < detail.RecordCount(); ++r)
    if (!detail.Value(r, cMat).isNull() && detail.Value(r, cAmount).toDouble() != 0 && !materials.contains(detail.Value(r, cMat).toInt()))
      materials << detail.Value(r, cMat).toInt();
  if (materials.isEmpty()) return;
  const QString list = IdList(materials);
  // each material's average and its stock over all stores and batches, in one read;
  // the stock then grows by the rows already taken
  QHash<int, double> onHand;
  QHash<int, TCurrency> average;
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select m.MaterialId, m.AverageCost, (select sum(s.Amount) from MStock s where s.MaterialId=m.MaterialId) "
                                                           "from Material m where m.MaterialId in (%1)")
                                                .arg(list))) {
    average[r.value(0).toInt()] = TCurrency::FromVariant(r.value(1));
    onHand[r.value(0).toInt()] = r.value(2).toDouble();
  }
  for (int r = 0; r < detail.RecordCount(); ++r) {
    if (detail.Value(r, cMat).isNull()) continue;
    const double amount = detail.Value(r, cAmount).toDouble();
    if (amount == 0) continue;
    const int m = detail.Value(r, cMat).toInt();
    // Rows chain in bill order. From no stock, 2 at 5 gives 5; then 2 at 7 gives (5×2+7×2)/4 = 6.
    average[m] = MovedAverage(average.value(m), onHand.value(m), TCurrency::FromVariant(detail.Value(r, cPrice)), amount);
    onHand[m] += amount;
  }
  if (!PostsInBulk(agent)) {
    for (int m : materials)
      agent.ExecSQL(QStringLiteral("update Material set AverageCost=%1 where MaterialId=%2").arg(average.value(m).ToString(4)).arg(m));
    return;
  }
  QString cases;
  for (int m : materials) cases += QStringLiteral(" when %1 then %2").arg(m).arg(average.value(m).ToString(4));
  // One update with a CASE over the material ids, written with four decimals.
  agent.ExecSQL(QStringLiteral("update Material set AverageCost=case MaterialId%1 end where MaterialId in (%2)").arg(cases, list));
}

namespace {
// Table and column names and the code prefix of one account kind, pasted into the SQL as literals.
struct TAccountKind {
  const char* table;
  const char* partner;
  const char* money;
  const char* paid;
  const char* prefix;
};
constexpr TAccountKind kPayable{"FPayable", "VendorId", "PayableMoney", "PaidMoney", "PA"};
constexpr TAccountKind kReceivable{"FReceivable", "ClientId", "ReceivableMoney", "ReceivedMoney", "RA"};

bool HasAccount(TDBAgent& agent, const TAccountKind& k, const QString& billCode) {
  // An account belongs to a bill through SourceCode equal to the bill's code.
  return agent.RecordExist(QStringLiteral("select BillId from %1 where SourceCode=%2").arg(QLatin1String(k.table), QuotedStr(billCode)));
}

int CreateAccount(TDBAgent& agent, int billId, const TAccountKind& k) {
  const QString billCode = agent.GetFieldStr(QStringLiteral("MDocument"), QStringLiteral("BillId"), billId, QStringLiteral("BillCode"), {}, QString());
  // CreateAccount never inserts a second account of the same kind for a bill.
  if (HasAccount(agent, k, billCode)) throw EKorvathError(QStringLiteral("已记账不能修改"));
  // The first row's partner; the money of the rows with that partner, each row's
  // amount times price kept to four decimals.
  QVariant partner;
  bool havePartner = false;
  TCurrency money;
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select %1, Amount, Price from MDocumentDetail where BillId=%2 order by ItemNo, DetailId")
                                                 .arg(QLatin1String(k.partner))
                                                 .arg(billId))) {
    if (!havePartner) { partner = r.value(0); havePartner = true; }
    // Rows whose partner differs from the first row's are skipped, a null and a non-null partner
    // counting as different: vendors 3, 3, 5 give the money of the first two rows.
    if (r.value(0).isNull() != partner.isNull() || (!partner.isNull() && r.value(0).toInt() != partner.toInt())) continue;
    money += TCurrency::FromVariant(r.value(2)) * r.value(1).toDouble();
  }
  // A bill without detail rows creates nothing and returns 0.
  if (!havePartner) return 0;
  const QDateTime now = Msg().Now();
  const TSqlDialect& d = agent.Dialect();
  // The account starts with nothing paid and an empty summary. Both dates come from Msg().Now(),
  // and CreatorId is 0 without App.
  agent.ExecSQL(QStringLiteral("insert into %1 (BillDate, %2, SourceCode, Summary, %3, %4, CreatorId, CreateDate) values(%5, %6, %7, '', %8, 0, %9, %10)")
                    .arg(QLatin1String(k.table), QLatin1String(k.partner), QLatin1String(k.money), QLatin1String(k.paid), d.DateLiteral(now.date()),
                         partner.isNull() ? QStringLiteral("NULL") : QString::number(partner.toInt()), QuotedStr(billCode), money.ToString(4),
                         QString::number(App ? App->FOprID : 0), d.DateLiteral(now)));
  const int id = agent.GetIdentity();
  // The code is the prefix plus the new id padded to eight digits: id 42 gives "PA00000042".
  agent.ExecSQL(QStringLiteral("update %1 set BillCode=%2 where BillId=%3")
                    .arg(QLatin1String(k.table), QuotedStr(QLatin1String(k.prefix) + PadLeftZero(id, 8)), QString::number(id)));
  return id;
}
}  // namespace

int CreatePayable(TDBAgent& agent, int billId) { return CreateAccount(agent, billId, kPayable); }
int CreateReceivable(TDBAgent& agent, int billId) { return CreateAccount(agent, billId, kReceivable); }
bool BillHasPayable(TDBAgent& agent, const QString& billCode) { return HasAccount(agent, kPayable, billCode); }
bool BillHasReceivable(TDBAgent& agent, const QString& billCode) { return HasAccount(agent, kReceivable, billCode); }
