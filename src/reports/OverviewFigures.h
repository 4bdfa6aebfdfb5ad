#pragma once
// The figures of the overview (首页) and the stock trend of one material in one store,
// without the window. Every figure is read from aggregate statements on the database
// (grouped by store, month or material); no bill line is carried into the program.
#include "TCurrency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <limits>

class TDBAgent;

struct TOverviewOptions {
  QDate Today;                    // the day the figures are for
  QList<int> Stores;              // the stores the operator may see (none: no stock figure)
  bool AverageCost = false;       // the cost of the stock reports: AverageCost, else StandardCost
  int LeadDays = 14;              // days until the next expected receipt
  bool LowStock = true;           // the operator may see the stock warning list
  bool Stock = true;              // … stock on hand (value, in and out, top ten)
  bool Payables = false;          // finance on and the payable list open to him
  bool Receivables = false;       // … the receivable list
  int OpenItemRows = 100;         // open items listed (the totals cover all)
};

// The days of issues the daily average is taken over.
inline constexpr int OverviewIssueDays = 90;
// Months of the value and in/out charts (the current month last).
inline constexpr int OverviewMonths = 12;

struct TLowStockRow {
  int StoreId = 0;
  QString StoreName;
  int MaterialId = 0;
  QString MaterialCode, MaterialName, UnitName;
  double Amount = 0;      // on hand, all batches
  double MinStock = 0;    // warning level
  double Issued = 0;      // issued in the last 90 days
  double DailyIssue = 0;  // Issued / 90
  // What to order so that the stock is back at its warning level when the goods arrive:
  // the shortage now plus what is issued until then (daily issue × lead days), rounded up
  // to two decimals.
  double Suggested = 0;
  // Days until the stock is gone at the daily issue; infinity without issues.
  double DaysLeft = std::numeric_limits<double>::infinity();
};

struct TStoreValue {
  int StoreId = 0;
  QString StoreName;
  TCurrency Value;
};

// One month of one store: the stock value at the month's end, received and issued value.
struct TMonthFigure {
  int Month = 0;  // yyyymm
  int StoreId = 0;
  TCurrency EndValue, InValue, OutValue;
};

struct TMovedMaterial {
  int MaterialId = 0;
  QString MaterialName, UnitName;
  double InAmount = 0, OutAmount = 0;
  TCurrency Value;  // received and issued value together
};

struct TOpenItem {
  int BillId = 0;
  QString BillCode, SourceCode, Partner;
  QDate BillDate;
  TCurrency Money, Paid;
  TCurrency Open() const { return Money - Paid; }
};

struct TOverviewData {
  QList<TLowStockRow> LowStock;           // soonest run out first
  QList<TStoreValue> StoreValues;         // per store, StoreId order
  TCurrency StockValue;                   // all listed stores
  QList<int> Months;                      // the twelve months, oldest first (yyyymm)
  QList<TMonthFigure> MonthFigures;       // per store and month, Months order then StoreId
  QList<TMovedMaterial> TopMoved;         // the ten that moved most (by value) in the twelve months
  QList<TOpenItem> Payables, Receivables; // open items, oldest first
  TCurrency PayableTotal, ReceivableTotal;
  int PayableCount = 0, ReceivableCount = 0;

  // Sums over the stores of one month.
  TCurrency EndValue(int month) const;
  TCurrency InValue(int month) const;
  TCurrency OutValue(int month) const;
};

// Reads every figure the options allow. Throws the database's error.
TOverviewData LoadOverview(TDBAgent& agent, const TOverviewOptions& options);

// The statements LoadOverview runs for these options, in order (the benchmark runs them
// raw to compare).
QStringList OverviewStatements(TDBAgent& agent, const TOverviewOptions& options);

// ---- the stock of one material in one store over time

struct TTrendPoint {
  QDateTime Date;
  QString BillCode;
  QString MovementName;
  double Change = 0;   // signed
  double Balance = 0;  // after this movement
};
struct TTrendSettlement {
  int Period = 0;         // yyyymm
  QDate Date;             // the period's last day
  double Amount = 0;      // closing quantity of the settlement
};
struct TStockTrend {
  int StoreId = 0, MaterialId = 0;
  QString StoreName, MaterialName, UnitName;
  double Current = 0;  // on hand now
  QList<TTrendPoint> Points;            // every movement, oldest first
  QList<TTrendSettlement> Settlements;  // oldest first
};
// The balance after each movement runs back from the stock on hand, so stock that came
// in without a bill (an opening balance) is counted too.
TStockTrend LoadStockTrend(TDBAgent& agent, int storeId, int materialId);
