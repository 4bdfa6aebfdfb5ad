#pragma once
// The stock engine: the negative-stock test, the stock upsert, posting and reversing a
// bill's stock, the moving average cost, and the payables and receivables of bills.
//
// Direction: a stored bill row with DebitCredit "S" adds its Amount to its store,
// "H" takes it out. Batch 0 means "no batch" (BatchId Is Null).
//
// Every routine works on the agent it is given (the data module's by default) and
// takes no lock of its own: callers run one user action through RunStockAction, which
// takes the database-wide stock lock, begins, runs, commits or rolls back, releases.
#include "TCurrency.h"
#include "TDBAgent.h"

#include <QString>
#include <functional>

class TMemTable;

// Movement types of bill rows (kept here for the code that reads them with the engine).
#include "Movements.h"

// Runs one stock-changing user action as a single transaction under the stock lock.
// A read still open on the agent's query is finished before the transaction begins.
// Any exception rolls everything back and reaches the caller; an SQL error carries
// actionName (e.g. "保存单据", "删除单据", "记账") as the action that failed.
void RunStockAction(TDBAgent& agent, const std::function<void()>& action, const QString& actionName = QStringLiteral("过账库存"));
void RunStockAction(const std::function<void()>& action, const QString& actionName = QStringLiteral("过账库存"));  // on DM's agent

// Raises "物料【%s】在仓库【%s】中的库存不足！" when an outgoing delta exceeds the stock
// on hand (compared at two decimals). Incoming deltas, and everything while negative
// stock is allowed, pass.
void CheckStock(TDBAgent& agent, int storeId, int materialId, int batchId, double delta);
// Tests a bill's rows: the outgoing quantities of all rows with the same store,
// material and batch are added up and tested together.
void CheckDetailStock(TDBAgent& agent, const TMemTable& detail, bool outgoing);

// Adds delta (rounded to two decimals) to the stock row, creating it when missing.
void UpdateStock(TDBAgent& agent, int storeId, int materialId, int batchId, double delta);
// UpdateStock for every row: -Amount when outgoing, +Amount otherwise (each row rounded
// to two decimals). The rows of one stock key are added up and the whole bill is
// written in a few statements.
void PostDetailStock(TDBAgent& agent, const TMemTable& detail, bool outgoing);
// Undoes the stock effect of the rows stored for the bill (nothing for none). A bill in a
// frozen period is refused first (CheckBillNotFrozen), so no re-save or delete reaches it.
void ReverseBillStock(TDBAgent& agent, int billId);

// A settled period P freezes every period up to P for its store. The refusal's text:
// "<P>以前的会计期间已冻结，请先反结账！".
QString FrozenPeriodText(int latestPeriod);
// Raises FrozenPeriodText when the stored bill (its date as stored, the stores of its
// stored rows, both stores of a transfer) falls in a frozen period of one of its stores.
// Call it inside the action's transaction, under the stock lock: once for what was
// stored before a re-save or delete, once for what the save wrote.
void CheckBillNotFrozen(TDBAgent& agent, int billId);

// Moving weighted average of a receipt row. Q is the material's stock over all stores
// and batches plus pendingAmount (earlier rows of the same receipt not yet posted).
// Q + amount = 0 gives the row's price; amount 0 leaves the average unchanged.
void UpdateAverageCost(TDBAgent& agent, int materialId, const TCurrency& price, double amount, double pendingAmount = 0);
// UpdateAverageCost for every row of a receipt (MaterialId, Amount, Price), in row order,
// each row after the earlier rows of the bill: one read of the stock and the averages,
// one write. Call it before the receipt's stock is posted.
void UpdateAverageCosts(TDBAgent& agent, const TMemTable& detail);

// Writes the payable ("PA" + id) of a goods receipt / the receivable ("RA" + id) of a
// goods issue. Returns the new record's id, or 0 when the bill has no rows.
// Raises "已记账不能修改" when the bill already has one.
int CreatePayable(TDBAgent& agent, int billId);
int CreateReceivable(TDBAgent& agent, int billId);
// Whether a payable / receivable exists for the bill code.
bool BillHasPayable(TDBAgent& agent, const QString& billCode);
bool BillHasReceivable(TDBAgent& agent, const QString& billCode);

// Stock on hand of one store, material and batch (0 when there is no row).
double StockOnHand(TDBAgent& agent, int storeId, int materialId, int batchId);
