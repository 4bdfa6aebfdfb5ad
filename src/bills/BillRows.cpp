/*
 * Helpers for entering and computing detail grid rows. They cover column length limits, filling a
 * row from a material with its default price, merging a repeated material into an existing row,
 * subtotal and second-unit values, money sums, and store and client lookups cached during entry.
 */
#include "BillRows.h"

#include "Entities.h"
#include "KorvathApp.h"
#include "TCurrency.h"

namespace {
int Col(const TMemTable& t, const char* f) { return t.FieldIndex(QLatin1String(f)); }
}

// The first entity meta that knows the field wins, searched in the listed order. A non-text field
// or an unknown field gives 0.
int BillColumnMaxLength(const QString& field) {
  for (const TEntityMeta* m : {&TMDocumentDetailEntity::Meta(), &TMaterialEntity::Meta(), &TMPModelEntity::Meta(), &TMPUnitEntity::Meta()}) {
    const int i = m->IndexOf(field);
    if (i < 0) continue;
    const TFieldAttribute& f = m->Fields().at(i);
    return f.IsText() ? f.Size() : 0;
  }
  return 0;
}

bool IsMaterialLookupColumn(const QString& field) {
  static const QStringList columns{QStringLiteral("MaterialId"), QStringLiteral("BatchId"), QStringLiteral("Barcode"),
                                   QStringLiteral("MaterialCode"), QStringLiteral("MaterialName"), QStringLiteral("ModelName")};
  return columns.contains(field);
}

// The current row's own store if it has one, otherwise the header's store.
int RowStoreId(const TMemTable& detail, int headerStoreId) {
  if (!detail.FieldIsNull(QStringLiteral("StoreId"))) return detail.FieldValue(QStringLiteral("StoreId")).toInt();
  return headerStoreId;
}

// The cache is keyed by the exact name. A miss is cached as 0 too, so an unknown name is not
// queried again until Clear.
int TBillEntryLookups::StoreId(TDBAgent& agent, const QString& storeName) {
  auto it = FStores.constFind(storeName);
  if (it != FStores.constEnd()) return *it;
  const QList<QSqlRecord> rows = agent.ReadPrepared(QStringLiteral("select StoreId from MStore where StoreName=?"), {storeName});
  const int id = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
  FStores.insert(storeName, id);
  return id;
}

// Keyed by the trimmed name. A missing client counts as not mass and is cached as such.
bool TBillEntryLookups::MassClient(TDBAgent& agent, const QString& clientName) {
  const QString name = clientName.trimmed();
  auto it = FClients.constFind(name);
  if (it != FClients.constEnd()) return *it;
  const QList<QSqlRecord> rows = agent.ReadPrepared(QStringLiteral("select IsMass from Client where ClientName=?"), {name});
  const bool mass = !rows.isEmpty() && TDBAgent::VarToBool(rows.first().value(0));
  FClients.insert(name, mass);
  return mass;
}

void TBillEntryLookups::Clear() {
  FStores.clear();
  FClients.clear();
}

// Posts the current row, then adds inputAmount to every other row with the same material, batch
// and store; batch and store are compared only when those columns exist. If any row matched, the
// current row is deleted, otherwise it is reopened for editing. Example: row 0 has material 7,
// store 1 and amount 3, and the current row 2 repeats it with input 2; row 0 becomes 5 and row 2
// is removed.
bool RepeatMatAdd(TMemTable& detail, int materialId, int batchId, int storeId, int inputAmount) {
  if (detail.IsEmpty()) return false;
  detail.Post();
  const int current = detail.RecNo();
  const int cMat = Col(detail, "MaterialId"), cBatch = Col(detail, "BatchId"), cAmount = Col(detail, "Amount");
  const int cStore = Col(detail, "StoreId");
  bool found = false;
  for (int r = 0; r < detail.RecordCount(); ++r) {
    if (r == current) continue;
    if (detail.Value(r, cMat).toInt() != materialId || detail.Value(r, cMat).isNull()) continue;
    if (cBatch >= 0 && detail.Value(r, cBatch).toInt() != batchId) continue;
    if (cStore >= 0 && detail.Value(r, cStore).toInt() != storeId) continue;
    detail.SetRecNo(r);
    detail.SetFieldValue(QStringLiteral("Amount"), detail.Value(r, cAmount).toDouble() + inputAmount);
    detail.Post();
    found = true;
  }
  detail.SetRecNo(current);
  if (found) detail.Delete();
  else detail.Edit();
  return found;
}

// Purchase kinds take the purchase price, retail-or-mass kinds choose by the client, and every
// other kind takes the standard cost.
TCurrency DefaultRowPrice(const TBillKind& kind, const TMaterialInfo& info, bool massClient) {
  switch (kind.Price) {
    case TBillPrice::Purchase: return info.PurchasePrice;
    case TBillPrice::RetailOrMass: return massClient ? info.MassPrice : info.RetailPrice;
    default: return info.StandardCost;
  }
}

void FillRowFromMaterial(TMemTable& t, const TBillKind& kind, const TMaterialInfo& info, bool massClient) {
  QList<QPair<QString, QVariant>> values{{QStringLiteral("MaterialId"), info.MaterialId}};
  // The batch is set only when positive, and model and unit only when not empty, so existing grid
  // values stay otherwise.
  if (info.BatchId > 0) values.append({QStringLiteral("BatchId"), info.BatchId});
  values.append({{QStringLiteral("MaterialCode"), info.MaterialCode},
                 {QStringLiteral("MaterialName"), info.MaterialName},
                 {QStringLiteral("Barcode"), info.Barcode},
                 {QStringLiteral("Weight"), info.Weight},
                 {QStringLiteral("Spec"), info.Spec},
                 {QStringLiteral("Element"), info.Element}});
  if (!info.ModelName.isEmpty()) values.append({QStringLiteral("ModelName"), info.ModelName});
  if (!info.UnitName.isEmpty()) values.append({QStringLiteral("UnitName"), info.UnitName});
  // money columns hold the exact four-decimal value as a double: no detour through text
  values.append({QStringLiteral("Price"), DefaultRowPrice(kind, info, massClient).ToDouble()});
  // Cost is the average cost when the application enables it, otherwise the standard cost.
  values.append({QStringLiteral("Cost"), (App && App->FEnableAverageCost ? info.AverageCost : info.StandardCost).ToDouble()});
  // The default amount is applied only with no current row or an empty Amount, so picking another
  // material keeps a typed amount.
  if (t.RecNo() < 0 || t.FieldIsNull(QStringLiteral("Amount"))) values.append({QStringLiteral("Amount"), App ? App->FMatInputAmount : 1});
  t.SetFieldValues(values);
}

TCurrency SumMoney(const TMemTable* t, const QString& field) {
  TCurrency sum;
  const int c = t ? t->FieldIndex(field) : -1;
  if (c < 0) return sum;
  // Summed in TCurrency, so many rows do not accumulate floating-point drift. A null table or
  // missing column gives zero.
  for (int r = 0; r < t->RecordCount(); ++r) sum += TCurrency::FromVariant(t->Value(r, c));
  return sum;
}

// A null price gives a null subtotal instead of zero. Price 2.5 with amount 4 gives 10.0.
QVariant RowMoney(const QVariant& price, double amount) {
  if (price.isNull()) return {};
  return (TCurrency::FromVariant(price) * amount).ToDouble();
}

// An out-of-range row is ignored. The money and weight subtotals are always recomputed, while the
// store name and second unit only when their flags are in lookups.
void RecalcRow(TDBAgent& agent, TMemTable& t, int row, int lookups) {
  if (row < 0 || row >= t.RecordCount()) return;
  const double amount = t.Value(row, Col(t, "Amount")).toDouble();
  const QVariant price = t.Value(row, Col(t, "Price"));
  const QVariant weight = t.Value(row, Col(t, "Weight"));
  t.SetValue(row, Col(t, "MoneySubtotal"), RowMoney(price, amount));
  t.SetValue(row, Col(t, "WeightSubtotal"), weight.isNull() ? QVariant() : QVariant(weight.toDouble() * amount));
  if (lookups & rlStoreName) {
    const QVariant store = t.Value(row, Col(t, "StoreId"));
    t.SetValue(row, Col(t, "StoreName"),
               store.isNull() ? QVariant() : QVariant(agent.GetFieldStr(QStringLiteral("MStore"), QStringLiteral("StoreId"), store.toInt(), QStringLiteral("StoreName"), {}, QString())));
  }
  const QVariant material = t.Value(row, Col(t, "MaterialId"));
  if ((lookups & rlSecondUnit) && !material.isNull()) {
    // one prepared statement for every row: a scan asks it once per line
    QVariantList unit2;
    agent.ForEachPrepared(QStringLiteral("select m.Unit2Rate, u.UnitName from Material m left join MPUnit u on u.UnitId=m.Unit2Id where m.MaterialId=?"),
                          {material.toInt()}, [&unit2](const QVariantList& values) { unit2 = values; });
    const double rate = unit2.isEmpty() ? 0 : unit2.value(0).toDouble();
    // Amount divided by the material's second-unit rate, e.g. 12 / 6 = 2. A zero or missing rate
    // leaves Unit2Amount null.
    t.SetValue(row, Col(t, "Unit2Amount"), rate != 0 ? QVariant(amount / rate) : QVariant());
    // The unit name becomes an empty string, never null, when the material has no second unit.
    t.SetValue(row, Col(t, "Unit2Name"), unit2.isEmpty() || unit2.value(1).isNull() ? QVariant(QString()) : unit2.value(1));
  }
}

// Keeps a row's own store. Otherwise it fills in the header store when that id is positive, and
// returns false when neither is available.
bool ApplyHeaderStore(TMemTable& t, int headerStoreId, const QString& headerStoreName) {
  if (!t.FieldIsNull(QStringLiteral("StoreId"))) return true;
  if (headerStoreId <= 0) return false;
  t.SetFieldValue(QStringLiteral("StoreId"), headerStoreId);
  if (t.FieldIndex(QStringLiteral("StoreName")) >= 0) t.SetFieldValue(QStringLiteral("StoreName"), headerStoreName);
  return true;
}
