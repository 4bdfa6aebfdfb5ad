/*
 * Implements the transfer and stock-count documents by overriding how a grid row becomes stored
 * rows, how stock is posted and what loading does with each row. A transfer grid row is stored as
 * an "H" row out of the row's store and an "S" row into the receiving store. Loading keeps only
 * the "H" rows and takes the receiving store's name from the others. A stock-count row's sign
 * picks shortage or surplus, and loading makes a stored shortage negative again.
 */
#include "KindDocuments.h"

#include "KorvathUtils.h"
#include "TDM.h"

#include <QSqlRecord>

namespace {
const QString kAmount = QStringLiteral("Amount");
const QString kStoreId = QStringLiteral("StoreId");
}  // namespace

// ---- transfer

QList<TStoredRow> TMatTransferDocument::StoredRows(TDBAgent&, int gridRow) {
  // Both stored rows carry the same amount: e.g. 5 moved from store 3 gives H/3/5 and
  // S/receiving/5.
  const double amount = Detail()->Value(gridRow, kAmount).toDouble();
  const int source = Detail()->Value(gridRow, kStoreId).toInt();
  return {TStoredRow{mvTransfer, source, QStringLiteral("H"), amount}, TStoredRow{mvTransfer, ReceivingStoreId(), QStringLiteral("S"), amount}};
}

void TMatTransferDocument::PostStock(TDBAgent& agent) {
  const TMemTable* rows = Detail();
  PostDetailStock(agent, *rows, true);
  // the same rows once more, all arriving in the receiving store
  TMemTable arriving;
  // The arriving copy uses the bill's detail layout, so PostDetailStock can read it like the grid.
  // Blank rows (no material) are skipped.
  MakeBillDetailTable(arriving);
  for (int r = 0; r < rows->RecordCount(); ++r) {
    if (rows->Value(r, QStringLiteral("MaterialId")).isNull()) continue;
    arriving.Append();
    for (const char* f : {"MaterialId", "BatchId", "Amount"})
      arriving.SetFieldValue(QLatin1String(f), rows->Value(r, QLatin1String(f)));
    arriving.SetFieldValue(kStoreId, ReceivingStoreId());
    arriving.Post();
  }
  PostDetailStock(agent, arriving, false);
}

bool TMatTransferDocument::KeepLoadedRow(const QSqlRecord& row) {
  // An "S" row is not shown. It only sets the header's receiving store name, and only when the
  // data module has an agent.
  if (row.value(QStringLiteral("DebitCredit")).toString().trimmed() == QLatin1String("H")) return true;
  if (TDBAgent* a = DM ? DM->DBAgent() : nullptr)
    Header.ToStoreName = a->GetFieldStr(QStringLiteral("MStore"), kStoreId, row.value(kStoreId).toInt(), QStringLiteral("StoreName"), {}, QString());
  return false;
}

// ---- stock count

QList<TStoredRow> TMatCheckDocument::StoredRows(TDBAgent&, int gridRow) {
  const double difference = Detail()->Value(gridRow, kAmount).toDouble();
  const int store = Detail()->Value(gridRow, kStoreId).toInt();
  // A difference of -2 is stored as a shortage of 2; zero or more is stored as a surplus.
  if (difference < 0) return {TStoredRow{mvCountShortage, store, QStringLiteral("H"), -difference}};
  return {TStoredRow{mvCountSurplus, store, QStringLiteral("S"), difference}};
}

void TMatCheckDocument::LoadedRow(int gridRow) {
  TMemTable* t = Detail();
  if (t->Value(gridRow, QStringLiteral("DebitCredit")).toString().trimmed() != QLatin1String("H")) return;
  const double amount = t->Value(gridRow, kAmount).toDouble();
  // Only a positive "H" amount is negated, so a row already negative is left as it is.
  if (amount > 0) t->SetValue(gridRow, t->FieldIndex(kAmount), -amount);
}

// Chosen by window class; other kinds return nullptr and use the generic document.
TBillDocument* MakeKindDocument(const TBillKind& kind, QObject* parent) {
  if (kind.FormClass == QLatin1String("TfrmMatTransfer")) return new TMatTransferDocument(kind, parent);
  if (kind.FormClass == QLatin1String("TfrmMatCheck")) return new TMatCheckDocument(kind, parent);
  return nullptr;
}
