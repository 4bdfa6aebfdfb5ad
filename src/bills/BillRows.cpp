#include "BillRows.h"

#include "Entities.h"
#include "KorvathApp.h"
#include "TCurrency.h"

namespace {
int Col(const TMemTable& t, const char* f) { return t.FieldIndex(QLatin1String(f)); }
}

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

int FindMaterialByColumn(TDBAgent& agent, const QString& field, const QVariant& value) {
  if (value.isNull() || value.toString().trimmed().isEmpty()) return 0;
  QString literal;
  if (field == QLatin1String("MaterialId")) {
    bool ok = false;
    const int id = value.toString().trimmed().toInt(&ok);
    if (!ok) return 0;
    literal = QString::number(id);
  } else if (IsMaterialLookupColumn(field) && field != QLatin1String("BatchId")) {
    literal = QuotedStr(value.toString());
  } else {
    return 0;
  }
  TIdNameList rows;
  agent.LoadStrings(QStringLiteral("select MaterialId from vwMat where %1 = %2 ").arg(field, literal), rows);
  return rows.size() == 1 ? rows.first().name.toInt() : 0;
}

int RowStoreId(TDBAgent& agent, const TMemTable& detail, const QString& headerStoreName) {
  if (!detail.FieldIsNull(QStringLiteral("StoreId"))) return detail.FieldValue(QStringLiteral("StoreId")).toInt();
  return agent.GetFieldInt(QStringLiteral("MStore"), QStringLiteral("StoreName"), headerStoreName, QStringLiteral("StoreId"), {}, 0);
}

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

TCurrency DefaultRowPrice(TDBAgent& agent, const TBillKind& kind, const TMaterialInfo& info, const QString& partyName) {
  switch (kind.Price) {
    case TBillPrice::Purchase: return info.PurchasePrice;
    case TBillPrice::RetailOrMass: {
      const bool mass = agent.GetFieldBool(QStringLiteral("select IsMass from Client where ClientName=") + QuotedStr(partyName.trimmed()), false);
      return mass ? info.MassPrice : info.RetailPrice;
    }
    default: return info.StandardCost;
  }
}

void FillRowFromMaterial(TDBAgent& agent, TMemTable& t, const TBillKind& kind, const TMaterialInfo& info, const QString& partyName) {
  t.SetFieldValue(QStringLiteral("MaterialId"), info.MaterialId);
  if (info.BatchId > 0) t.SetFieldValue(QStringLiteral("BatchId"), info.BatchId);
  t.SetFieldValue(QStringLiteral("MaterialCode"), info.MaterialCode);
  t.SetFieldValue(QStringLiteral("MaterialName"), info.MaterialName);
  t.SetFieldValue(QStringLiteral("Barcode"), info.Barcode);
  t.SetFieldValue(QStringLiteral("Weight"), info.Weight);
  t.SetFieldValue(QStringLiteral("Spec"), info.Spec);
  t.SetFieldValue(QStringLiteral("Element"), info.Element);
  if (!info.ModelName.isEmpty()) t.SetFieldValue(QStringLiteral("ModelName"), info.ModelName);
  if (!info.UnitName.isEmpty()) t.SetFieldValue(QStringLiteral("UnitName"), info.UnitName);
  t.SetFieldValue(QStringLiteral("Price"), DefaultRowPrice(agent, kind, info, partyName).ToString(4));
  t.SetFieldValue(QStringLiteral("Cost"), (App && App->FEnableAverageCost ? info.AverageCost : info.StandardCost).ToString(4));
  if (t.FieldIsNull(QStringLiteral("Amount"))) t.SetFieldValue(QStringLiteral("Amount"), App ? App->FMatInputAmount : 1);
}

TCurrency SumMoney(const TMemTable* t, const QString& field) {
  TCurrency sum;
  const int c = t ? t->FieldIndex(field) : -1;
  if (c < 0) return sum;
  for (int r = 0; r < t->RecordCount(); ++r) sum += TCurrency::FromVariant(t->Value(r, c));
  return sum;
}

QVariant RowMoney(const QVariant& price, double amount) {
  if (price.isNull()) return {};
  return (TCurrency::FromVariant(price) * amount).ToString(4);
}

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
    const QList<QSqlRecord> unit2 = agent.ReadRows(
        QStringLiteral("select m.Unit2Rate, u.UnitName from Material m left join MPUnit u on u.UnitId=m.Unit2Id where m.MaterialId=%1").arg(material.toInt()));
    const double rate = unit2.isEmpty() ? 0 : unit2.first().value(0).toDouble();
    t.SetValue(row, Col(t, "Unit2Amount"), rate != 0 ? QVariant(amount / rate) : QVariant());
    t.SetValue(row, Col(t, "Unit2Name"), unit2.isEmpty() || unit2.first().value(1).isNull() ? QVariant(QString()) : unit2.first().value(1));
  }
}

bool ApplyHeaderStore(TDBAgent& agent, TMemTable& t, const QString& headerStoreName) {
  if (!t.FieldIsNull(QStringLiteral("StoreId"))) return true;
  const int id = agent.GetFieldInt(QStringLiteral("MStore"), QStringLiteral("StoreName"), headerStoreName, QStringLiteral("StoreId"), {}, 0);
  if (id <= 0) return false;
  t.SetFieldValue(QStringLiteral("StoreId"), id);
  return true;
}
