#pragma once
// The stock rebuild (同步库存): MStock computed again from the documents. Each store
// starts from the closing quantities of its latest settlement (none: from nothing) and
// adds the receipts and takes the issues of the bill lines dated after that month.
#include "TDBAgent.h"

#include <QDate>
#include <QString>

// Rebuilds MStock for every store in one transaction under the stock lock, with a few
// set-based statements. Any failure rolls back (MStock keeps what it held) and is thrown.
void RebuildStock(TDBAgent& agent);
// RebuildStock, reported to the user: "已同步库存数据！" or "同步库存数据失败！".
// Returns whether the rebuild succeeded.
bool SyncStock(TDBAgent& agent);

// ---- periods (yyyymm) shared by the rebuild and the settlement
// The first day of the period's month; an invalid date when the number is no yyyymm.
QDate PeriodFirstDay(int period);
// A condition on a date expression: the date lies after the period's month. For a number
// that is no yyyymm, the month text of the date is compared with the number's text.
QString AfterPeriodCondition(const TSqlDialect& dialect, const QString& dateExpr, int period);
