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
// The material whose column equals the typed value exactly, when exactly one does; 0 otherwise.
int FindMaterialByColumn(TDBAgent& agent, const QString& field, const QVariant& value);
// Adds the input amount to every other row with the same material, batch and store;
// when there was one, the current row is deleted and true is returned. storeId is the
// store the current row gets (its own, else the header's).
bool RepeatMatAdd(TMemTable& detail, int materialId, int batchId, int storeId, int inputAmount);
// The store a row goes to: its own, else the one the header names (0 when none).
int RowStoreId(TDBAgent& agent, const TMemTable& detail, const QString& headerStoreName);
// The price a new row gets in this kind of bill (partyName: the client box).
TCurrency DefaultRowPrice(TDBAgent& agent, const TBillKind& kind, const TMaterialInfo& info, const QString& partyName);
// Fills the current row from a material: its columns, price, cost and (when empty) amount.
void FillRowFromMaterial(TDBAgent& agent, TMemTable& detail, const TBillKind& kind, const TMaterialInfo& info,
                         const QString& partyName);
// Σ of a money column, exact to the ten-thousandth; NULL cells count as 0.
TCurrency SumMoney(const TMemTable* detail, const QString& field);
// Price × amount of a row, rounded to four decimals; NULL when the row has no price.
QVariant RowMoney(const QVariant& price, double amount);
// What a recalculation reads from the database besides the row itself.
enum TRowLookup { rlNone = 0, rlStoreName = 1, rlSecondUnit = 2, rlAll = 3 };
// Recomputes the calculated columns of a row: MoneySubtotal and WeightSubtotal always,
// StoreName and the second unit (Unit2Amount, Unit2Name) when asked to look them up.
void RecalcRow(TDBAgent& agent, TMemTable& detail, int row, int lookups = rlAll);
// A row without a store takes the header's store. Returns false when the header names
// no existing store.
bool ApplyHeaderStore(TDBAgent& agent, TMemTable& detail, const QString& headerStoreName);
