#pragma once
// Month-end settlement of a store: for every material and batch the quantity at the
// start of the month, the quantities received and issued in it, the closing quantity and
// its cost, written as one MSettle header with its MSettleDetail lines. A settled month
// freezes every month up to it for that store.
#include "KorvathError.h"
#include "TDBAgent.h"

#include <QString>
#include <optional>

// A settlement period: year and month, written yyyymm.
struct TSettlePeriod {
  int Year = 0;
  int Month = 0;
  int Period() const { return Year * 100 + Month; }
  QString YearText() const { return QString::number(Year); }
  QString MonthText() const { return QStringLiteral("%1").arg(Month, 2, 10, QLatin1Char('0')); }
};

// Year 1900–9999 and month 1–12 from the texts typed (blanks around them ignored);
// nothing when they form no such period.
std::optional<TSettlePeriod> ParseSettlePeriod(const QString& yearText, const QString& monthText);
// The period a new settlement window offers: the month before `today`, with its own year.
TSettlePeriod DefaultSettlePeriod(const QDate& today);

// The latest settled period of a store (0: none; store 0 stands for all stores together).
int LatestSettledPeriod(TDBAgent& agent, int storeId);

// Thrown when the period is not after the store's latest settlement; nothing was written.
class EPeriodFrozen : public EKorvathError {
public:
  explicit EPeriodFrozen(int latest)
      : EKorvathError(QString::number(latest) + QStringLiteral("以前的会计期间已冻结，请先反结账！")), FLatest(latest) {}
  int Latest() const { return FLatest; }

private:
  int FLatest;
};

// Settles the month of a store in one transaction under the stock lock and returns the
// new SettleId. The lines (one per row of vwMBatch) get
//   LastAmount: the previous settlement's closing quantity plus the store's net movements
//               after that month and before this one (every earlier movement when the
//               store was never settled),
//   InAmount / OutAmount: the month's receipts and issues,
//   Amount = LastAmount + InAmount − OutAmount, Cost = Amount × the material's average
//   cost (averageCost) or standard cost.
// A line without batch counts only bill lines without batch. Quantities at two decimals.
// Throws EPeriodFrozen, or the database's error (everything rolled back).
int SettleMonth(TDBAgent& agent, int storeId, const TSettlePeriod& period, int creatorId, bool averageCost);

// Deletes the settlement of the store's period with its lines, in one transaction under
// the stock lock. False (nothing deleted) when the period was not settled.
bool UnsettleMonth(TDBAgent& agent, int storeId, const TSettlePeriod& period);

// The user's texts.
QString SettlePeriodErrorText();                           // 会计年度、会计期间计设错误！
QString UnsettledText(const TSettlePeriod& period);        // 2016年05月已反结账
QString NotSettledText(const TSettlePeriod& period);        // 2016年05月未结账！
