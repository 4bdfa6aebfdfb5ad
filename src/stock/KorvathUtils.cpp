#include "KorvathUtils.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "TDM.h"
#include "TMemTable.h"
#include "TMessages.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <tuple>

namespace {
QString BatchCondition(int batchId) {
  return batchId == 0 ? QStringLiteral("BatchId Is Null") : QStringLiteral("BatchId=%1").arg(batchId);
}

QString Delta2(double delta) {
  QString s = QString::number(delta, 'f', 2);
  if (s == QLatin1String("-0.00")) s = QStringLiteral("0.00");
  return s;
}

double Round2(double v) { return std::round(v * 100.0) / 100.0; }

int FieldInt(const TMemTable& t, int row, int col) { return col < 0 ? 0 : t.Value(row, col).toInt(); }

bool NegativeAllowed() { return App && App->FEnableNegative; }

struct TStockKey {
  int store, material, batch;
  bool operator==(const TStockKey& o) const { return store == o.store && material == o.material && batch == o.batch; }
};
size_t qHash(const TStockKey& k, size_t seed = 0) { return qHashMulti(seed, k.store, k.material, k.batch); }

QSqlQuery OpenRows(TDBAgent& agent, const QString& sql) {
  QSqlQuery q(agent.Connection());
  q.setForwardOnly(true);
  if (!q.exec(sql)) {
    Msg().Error(QStringLiteral("错误002：SQL语句错误！\n\r") + sql);
    throw ESqlError(q.lastError().text(), sql);
  }
  return q;
}
}  // namespace

void RunStockAction(TDBAgent& agent, const std::function<void()>& action) {
  TTransaction tr(agent, true);
  action();
  tr.Commit();
}

void RunStockAction(const std::function<void()>& action) {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  RunStockAction(*DM->DBAgent(), action);
}

double StockOnHand(TDBAgent& agent, int storeId, int materialId, int batchId) {
  return agent.GetFieldDou(QStringLiteral("select sum(Amount) from MStock where StoreId=%1 and MaterialId=%2 and %3")
                               .arg(storeId)
                               .arg(materialId)
                               .arg(BatchCondition(batchId)),
                           0);
}

void CheckStock(TDBAgent& agent, int storeId, int materialId, int batchId, double delta) {
  if (NegativeAllowed() || !(delta < 0)) return;
  const double onHand = StockOnHand(agent, storeId, materialId, batchId);
  if (Round2(std::fabs(delta)) > Round2(onHand)) {
    const QString material = agent.GetFieldStr(QStringLiteral("Material"), QStringLiteral("MaterialId"), materialId,
                                               QStringLiteral("MaterialName"), {}, QString());
    const QString store = agent.GetFieldStr(QStringLiteral("MStore"), QStringLiteral("StoreId"), storeId, QStringLiteral("StoreName"), {}, QString());
    throw EKorvathError(QStringLiteral("物料【%1】在仓库【%2】中的库存不足！").arg(material, store));
  }
}

void CheckDetailStock(TDBAgent& agent, const TMemTable& detail, bool outgoing) {
  if (NegativeAllowed()) return;
  const int cStore = detail.FieldIndex(QStringLiteral("StoreId"));
  const int cMat = detail.FieldIndex(QStringLiteral("MaterialId"));
  const int cBatch = detail.FieldIndex(QStringLiteral("BatchId"));
  const int cAmount = detail.FieldIndex(QStringLiteral("Amount"));
  // Net change per stock key, in the order the keys first appear.
  QHash<TStockKey, double> sums;
  QList<TStockKey> order;
  for (int r = 0; r < detail.RecordCount(); ++r) {
    if (detail.Value(r, cMat).isNull()) continue;
    const TStockKey key{FieldInt(detail, r, cStore), FieldInt(detail, r, cMat), FieldInt(detail, r, cBatch)};
    const double amount = detail.Value(r, cAmount).toDouble();
    if (!sums.contains(key)) order << key;
    sums[key] += outgoing ? -amount : amount;
  }
  for (const TStockKey& k : order) CheckStock(agent, k.store, k.material, k.batch, sums.value(k));
}

void UpdateStock(TDBAgent& agent, int storeId, int materialId, int batchId, double delta) {
  const QString d = Delta2(delta);
  const QString where = QStringLiteral(" where StoreId=%1 and MaterialId=%2 and %3").arg(storeId).arg(materialId).arg(BatchCondition(batchId));
  agent.ExecSQL(QStringLiteral("update MStock set Amount=Amount+%1").arg(d) + where);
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
  const int cStore = detail.FieldIndex(QStringLiteral("StoreId"));
  const int cMat = detail.FieldIndex(QStringLiteral("MaterialId"));
  const int cBatch = detail.FieldIndex(QStringLiteral("BatchId"));
  const int cAmount = detail.FieldIndex(QStringLiteral("Amount"));
  for (int r = 0; r < detail.RecordCount(); ++r) {
    if (detail.Value(r, cMat).isNull()) continue;  // rows without a material are not saved
    const double amount = detail.Value(r, cAmount).toDouble();
    UpdateStock(agent, FieldInt(detail, r, cStore), FieldInt(detail, r, cMat), FieldInt(detail, r, cBatch), outgoing ? -amount : amount);
  }
}

void ReverseBillStock(TDBAgent& agent, int billId) {
  if (billId == 0) return;
  struct TRow { int store, material, batch; double amount; QString dc; };
  QList<TRow> rows;
  {
    QSqlQuery q = OpenRows(agent, QStringLiteral("select StoreId, MaterialId, BatchId, Amount, DebitCredit from MDocumentDetail where BillId=%1").arg(billId));
    while (q.next())
      rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble(), q.value(4).toString().trimmed()});
  }
  for (const TRow& r : rows) {
    if (r.dc == QLatin1String("S")) UpdateStock(agent, r.store, r.material, r.batch, -r.amount);
    else if (r.dc == QLatin1String("H")) UpdateStock(agent, r.store, r.material, r.batch, r.amount);
  }
}

void UpdateAverageCost(TDBAgent& agent, int materialId, const TCurrency& price, double amount, double pendingAmount) {
  if (amount == 0) return;
  const double q = agent.GetFieldDou(QStringLiteral("select sum(Amount) from MStock where MaterialId=%1").arg(materialId), 0) + pendingAmount;
  TCurrency average;
  if (Round2(q + amount) == 0) {
    average = price;
  } else {
    const TCurrency c = TCurrency::FromVariant(agent.GetFieldVar(QStringLiteral("select AverageCost from Material where MaterialId=%1").arg(materialId)));
    const long double value = (static_cast<long double>(c.Raw()) * q + static_cast<long double>(price.Raw()) * amount) / (q + amount);
    average = TCurrency::FromRaw(static_cast<int64_t>(std::nearbyint(static_cast<double>(value))));
  }
  agent.ExecSQL(QStringLiteral("update Material set AverageCost=%1 where MaterialId=%2").arg(average.ToString(4)).arg(materialId));
}

namespace {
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
  return agent.RecordExist(QStringLiteral("select BillId from %1 where SourceCode=%2").arg(QLatin1String(k.table), QuotedStr(billCode)));
}

int CreateAccount(TDBAgent& agent, int billId, const TAccountKind& k) {
  const QString billCode = agent.GetFieldStr(QStringLiteral("MDocument"), QStringLiteral("BillId"), billId, QStringLiteral("BillCode"), {}, QString());
  if (HasAccount(agent, k, billCode)) throw EKorvathError(QStringLiteral("已记账不能修改"));
  // The first row's partner; the money of the rows with that partner, each row's
  // amount times price kept to four decimals.
  QVariant partner;
  bool havePartner = false;
  TCurrency money;
  {
    QSqlQuery q = OpenRows(agent, QStringLiteral("select %1, Amount, Price from MDocumentDetail where BillId=%2 order by ItemNo, DetailId")
                                      .arg(QLatin1String(k.partner))
                                      .arg(billId));
    while (q.next()) {
      if (!havePartner) { partner = q.value(0); havePartner = true; }
      if (q.value(0).isNull() != partner.isNull() || (!partner.isNull() && q.value(0).toInt() != partner.toInt())) continue;
      money += TCurrency::FromVariant(q.value(2)) * q.value(1).toDouble();
    }
  }
  if (!havePartner) return 0;
  const QDateTime now = Msg().Now();
  const TSqlDialect& d = agent.Dialect();
  agent.ExecSQL(QStringLiteral("insert into %1 (BillDate, %2, SourceCode, Summary, %3, %4, CreatorId, CreateDate) values(%5, %6, %7, '', %8, 0, %9, %10)")
                    .arg(QLatin1String(k.table), QLatin1String(k.partner), QLatin1String(k.money), QLatin1String(k.paid))
                    .arg(d.DateLiteral(now.date()), partner.isNull() ? QStringLiteral("NULL") : QString::number(partner.toInt()),
                         QuotedStr(billCode), money.ToString(4))
                    .arg(App ? App->FOprID : 0)
                    .arg(d.DateLiteral(now)));
  const int id = agent.GetIdentity();
  agent.ExecSQL(QStringLiteral("update %1 set BillCode=%2 where BillId=%3")
                    .arg(QLatin1String(k.table), QuotedStr(QLatin1String(k.prefix) + PadLeftZero(id, 8)))
                    .arg(id));
  return id;
}
}  // namespace

int CreatePayable(TDBAgent& agent, int billId) { return CreateAccount(agent, billId, kPayable); }
int CreateReceivable(TDBAgent& agent, int billId) { return CreateAccount(agent, billId, kReceivable); }
bool BillHasPayable(TDBAgent& agent, const QString& billCode) { return HasAccount(agent, kPayable, billCode); }
bool BillHasReceivable(TDBAgent& agent, const QString& billCode) { return HasAccount(agent, kReceivable, billCode); }
