#pragma once
// Row entry of the bill grid without the grid: finding a material by a typed value,
// merging a material entered twice, default price, cost and amount, the row's store
// and the calculated columns. The bill window calls these on its detail table.
#include "BillKinds.h"
#include "KorvathLookup.h"
#include "TDBAgent.h"
#include "TMemTable.h"

// The catalogue size of a text column of the bill grid (the stored row's, else the
// material's); 0 for columns that are not text.
int BillColumnMaxLength(const QString& field);
// Columns in which Enter looks a material up.
bool IsMaterialLookupColumn(const QString& field);
// Adds the input amount to every other row with the same material, batch and store;
// when there was one, the current row is deleted and true is returned. storeId is the
// store the current row gets (its own, else the header's).
bool RepeatMatAdd(TMemTable& detail, int materialId, int batchId, int storeId, int inputAmount);
// The store a row goes to: its own, else the header's (0 when none).
int RowStoreId(const TMemTable& detail, int headerStoreId);
// The price a new row gets in this kind of bill (massClient: the client box names a client
// who buys at the mass price).
TCurrency DefaultRowPrice(const TBillKind& kind, const TMaterialInfo& info, bool massClient);
// Fills the current row from a material: its columns, price, cost and (when empty) amount.
void FillRowFromMaterial(TMemTable& detail, const TBillKind& kind, const TMaterialInfo& info, bool massClient);

// What row entry asks the database again and again while one bill is typed in: the id of
// the store the header names and whether the client buys at the mass price. Each is asked
// once per name; Clear() forgets the answers (the window does before it saves, so that a
// save sees the database as it is then).
class TBillEntryLookups {
public:
  int StoreId(TDBAgent& agent, const QString& storeName);  // 0 when no store has the name
  bool MassClient(TDBAgent& agent, const QString& clientName);
  void Clear();

private:
  QHash<QString, int> FStores;
  QHash<QString, bool> FClients;
};
// Σ of a money column, exact to the ten-thousandth; NULL cells count as 0.
TCurrency SumMoney(const TMemTable* detail, const QString& field);
// Price × amount of a row, rounded to four decimals; NULL when the row has no price.
QVariant RowMoney(const QVariant& price, double amount);
// What a recalculation reads from the database besides the row itself.
enum TRowLookup { rlNone = 0, rlStoreName = 1, rlSecondUnit = 2, rlAll = 3 };
// Recomputes the calculated columns of a row: MoneySubtotal and WeightSubtotal always,
// StoreName and the second unit (Unit2Amount, Unit2Name) when asked to look them up.
void RecalcRow(TDBAgent& agent, TMemTable& detail, int row, int lookups = rlAll);
// A row without a store takes the header's store (its id and name). Returns false when the
// header names no existing store (headerStoreId 0).
bool ApplyHeaderStore(TMemTable& detail, int headerStoreId, const QString& headerStoreName);
