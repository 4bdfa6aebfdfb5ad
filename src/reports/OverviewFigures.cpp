/*
 * Builds and runs the queries of the stock and money overview: low-stock warnings with suggested
 * quantities, stock value per store and per chart month, the ten most moved materials, and open
 * payables and receivables. `Compose` writes every statement from the options through the SQL
 * dialect. `OverviewStatements` returns the non-empty ones in run order, and `LoadOverview` runs
 * them and derives the figures, rebuilding month-end values backwards from today's stock value.
 * `LoadStockTrend` separately reads one material's movements, running balance and settlements in
 * one store.
 */
#include "OverviewFigures.h"

#include "QXUtils.h"
#include "TDBAgent.h"
#include "TSqlDialect.h"

#include <QHash>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace {
// Stock count differences move stock but are neither received nor issued; transfers
// move it between the firm's own stores.
const QString kNotInOut = QStringLiteral("(311, 701, 702)");
// Excluded only from the issued quantity behind the low-stock suggestion.
const QString kCountMoves = QStringLiteral("(701, 702)");
// the month bucket of the lines after the last month of the charts
constexpr int kLaterMonth = 999999;

// Builds an SQL list such as "(1,2,3)". An empty list would give "()", which is why `Compose`
// builds the store queries only when stores are given.
QString StoreList(const QList<int>& stores) {
  QStringList ids;
  for (int id : stores) ids << SqlNum(id);
  return QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString CostColumn(bool averageCost) {
  return averageCost ? QStringLiteral("m.AverageCost") : QStringLiteral("m.StandardCost");
}

// The first day of the oldest chart month; for six months, any day of the sixth month gives the
// first day of the first.
QDate FirstChartDay(const QDate& today) { return FirstDayOfMonth(today).addMonths(-(OverviewMonths - 1)); }
// The first day of the month after today's, used as an exclusive end.
QDate AfterChartDay(const QDate& today) { return FirstDayOfMonth(today).addMonths(1); }

// `year*100+month`, for example 1999 and 12 give 199912, so the values sort in calendar order.
int MonthOf(const QDate& d) { return d.year() * 100 + d.month(); }

// The statement texts; each stays empty when its option is off or, for the stock statements, when
// no store is selected.
struct TStatements {
  QString LowStock, StoreValues, Months, TopMoved, Payables, PayableTotal, Receivables, ReceivableTotal;
};

TStatements Compose(const TSqlDialect& d, const TOverviewOptions& o) {
  TStatements s;
  const QString stores = StoreList(o.Stores);
  // Materials without a cost count with cost 0.
  const QString cost = d.IfNull(CostColumn(o.AverageCost), QStringLiteral("0"));
  const bool anyStore = !o.Stores.isEmpty();
  // Warning rows for the selected stores, each with the quantity issued (H lines, stock counts
  // left out) over the last `OverviewIssueDays` days. The left join leaves `Issued` null for
  // materials with no such issues.
  if (o.LowStock && anyStore) {
    // Today is included in the window, so for 30 days the range starts 29 days before today.
    const QDate from = o.Today.addDays(-(OverviewIssueDays - 1));
    s.LowStock =
        QStringLiteral("select w.StoreId, w.StoreName, w.MaterialId, w.MaterialCode, w.MaterialName, w.UnitName, w.Amount, w.MinStock, "
                       "u.Issued from vwMStockWarning w left join (select d.StoreId, d.MaterialId, sum(d.Amount) as Issued "
                       "from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId where d.DebitCredit='H' and d.MovementId not in ") +
        kCountMoves + QStringLiteral(" and d.StoreId in ") + stores + QStringLiteral(" and ") + d.DateRange(QStringLiteral("h.BillDate"), from, o.Today) +
        QStringLiteral(" group by d.StoreId, d.MaterialId) u on u.StoreId=w.StoreId and u.MaterialId=w.MaterialId where w.StoreId in ") + stores;
  }
  if (o.Stock && anyStore) {
    s.StoreValues = QStringLiteral("select st.StoreId, s.StoreName, sum(st.Amount*") + cost +
                    QStringLiteral(") from MStock st inner join Material m on m.MaterialId=st.MaterialId left join MStore s on s.StoreId=st.StoreId "
                                   "where st.StoreId in ") +
                    stores + QStringLiteral(" group by st.StoreId, s.StoreName order by st.StoreId");
    // the month of a line by comparisons with the months' first days (no date function
    // per line); lines after the last month share one bucket
    QString month = QStringLiteral("case");
    // With chart months January to June, this yields "when BillDate < Feb 1 then January … when
    // BillDate < Jul 1 then June". The first matching branch wins, and the query's `where` drops
    // lines before the first chart day.
    for (QDate m = FirstChartDay(o.Today).addMonths(1); m <= AfterChartDay(o.Today); m = m.addMonths(1))
      month += QStringLiteral(" when h.BillDate<") + d.DateLiteral(m) + QStringLiteral(" then ") + SqlNum(MonthOf(m.addMonths(-1)));
    month += QStringLiteral(" else ") + SqlNum(kLaterMonth) + QStringLiteral(" end");
    // The month query returns the bucket, the store, the net value change (S adds, H subtracts),
    // the value received and the value issued; the last two leave out the `kNotInOut` movements,
    // and the grouping repeats the bucket expression.
    const QString from = d.DateLiteral(FirstChartDay(o.Today));
    // every line from the first month on (later dates too: they explain today's stock)
    s.Months = QStringLiteral("select ") + month +
               QStringLiteral(" as YM, d.StoreId, sum(case when d.DebitCredit='S' then d.Amount else -d.Amount end*") + cost +
               QStringLiteral("), sum(case when d.DebitCredit='S' and d.MovementId not in ") + kNotInOut + QStringLiteral(" then d.Amount*") + cost +
               QStringLiteral(" else 0 end), sum(case when d.DebitCredit='H' and d.MovementId not in ") + kNotInOut + QStringLiteral(" then d.Amount*") +
               cost +
               QStringLiteral(" else 0 end) from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId inner join Material m on "
                              "m.MaterialId=d.MaterialId where h.BillDate>=") +
               from + QStringLiteral(" and d.StoreId in ") + stores + QStringLiteral(" group by ") + month + QStringLiteral(", d.StoreId");
    // the ten by value first, their names afterwards
    const QString ranked = d.TopN(
        QStringLiteral("d.MaterialId, sum(case when d.DebitCredit='S' then d.Amount else 0 end) as InAmount, "
                       "sum(case when d.DebitCredit='H' then d.Amount else 0 end) as OutAmount, sum(d.Amount*") +
            cost +
            QStringLiteral(") as MovedValue from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId inner join Material m on "
                           "m.MaterialId=d.MaterialId where d.MovementId not in ") +
            kNotInOut + QStringLiteral(" and d.StoreId in ") + stores + QStringLiteral(" and ") +
            d.DateRange(QStringLiteral("h.BillDate"), FirstChartDay(o.Today), AfterChartDay(o.Today).addDays(-1)) +
            QStringLiteral(" group by d.MaterialId order by MovedValue desc, d.MaterialId"),
        10);
    // The outer query keeps the ranking order itself, because the order of the ranked subquery
    // does not carry through the join. Moved value counts both directions as positive.
    s.TopMoved = QStringLiteral("select t.MaterialId, m.MaterialName, un.UnitName, t.InAmount, t.OutAmount, t.MovedValue from (") + ranked +
                 QStringLiteral(") t inner join Material m on m.MaterialId=t.MaterialId left join MPUnit un on un.UnitId=m.UnitId "
                                "order by t.MovedValue desc, t.MaterialId");
  }
  // An item is open while its money exceeds the paid amount, with an unpaid amount counted as 0.
  // The list holds the oldest `OpenItemRows` open items, with the partner left-joined so items
  // without a partner still appear.
  auto items = [&](const char* table, const char* money, const char* paid, const char* partnerTable, const char* partnerId,
                   const char* partnerName, QString& list, QString& total) {
    const QString t = QLatin1String(table), m = QLatin1String(money), p = d.IfNull(QStringLiteral("i.") + QLatin1String(paid), QStringLiteral("0"));
    const QString open = QStringLiteral(" where i.") + m + QStringLiteral(">") + p;
    list = d.TopN(QStringLiteral("i.BillId, i.BillCode, i.BillDate, i.SourceCode, pt.") + QLatin1String(partnerName) + QStringLiteral(", i.") + m +
                      QStringLiteral(", ") + p + QStringLiteral(" from ") + t + QStringLiteral(" i left join ") + QLatin1String(partnerTable) +
                      QStringLiteral(" pt on pt.") + QLatin1String(partnerId) + QStringLiteral("=i.") + QLatin1String(partnerId) + open +
                      QStringLiteral(" order by i.BillDate, i.BillId"),
                  o.OpenItemRows);
    // The total counts and sums all open items, not just the listed ones.
    total = QStringLiteral("select count(*), sum(i.") + m + QStringLiteral("-") + p + QStringLiteral(") from ") + t + QStringLiteral(" i") + open;
  };
  if (o.Payables) items("FPayable", "PayableMoney", "PaidMoney", "Vendor", "VendorId", "VendorName", s.Payables, s.PayableTotal);
  if (o.Receivables)
    items("FReceivable", "ReceivableMoney", "ReceivedMoney", "Client", "ClientId", "ClientName", s.Receivables, s.ReceivableTotal);
  return s;
}

double Num(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
// A null value gives a default `TCurrency`.
TCurrency Money(const QVariant& v) { return v.isNull() ? TCurrency() : TCurrency::FromDouble(v.toDouble()); }

// The column order must match the list statement from `Compose`: id, code, date, source code,
// partner name, money, paid. An empty statement (option off) gives an empty list.
QList<TOpenItem> ReadItems(TDBAgent& agent, const QString& sql) {
  QList<TOpenItem> items;
  if (sql.isEmpty()) return items;
  for (const QSqlRecord& r : agent.ReadRows(sql)) {
    TOpenItem i;
    i.BillId = r.value(0).toInt();
    i.BillCode = r.value(1).toString();
    i.BillDate = StrToDateTime(TDBAgent::VarToStr(r.value(2))).date();
    i.SourceCode = r.value(3).toString();
    i.Partner = r.value(4).toString();
    i.Money = TCurrency::FromVariant(r.value(5));
    i.Paid = TCurrency::FromVariant(r.value(6));
    items << i;
  }
  return items;
}

// With an empty statement or no result row, `count` and `total` keep whatever the caller put in
// them.
void ReadTotal(TDBAgent& agent, const QString& sql, int& count, TCurrency& total) {
  if (sql.isEmpty()) return;
  const QList<QSqlRecord> rows = agent.ReadRows(sql);
  if (rows.isEmpty()) return;
  count = rows.first().value(0).toInt();
  total = TCurrency::FromVariant(rows.first().value(1));
}
}  // namespace

// Sums over all stores for one month; a month with no figures gives zero.
TCurrency TOverviewData::EndValue(int month) const {
  TCurrency sum;
  for (const TMonthFigure& f : MonthFigures)
    if (f.Month == month) sum += f.EndValue;
  return sum;
}
TCurrency TOverviewData::InValue(int month) const {
  TCurrency sum;
  for (const TMonthFigure& f : MonthFigures)
    if (f.Month == month) sum += f.InValue;
  return sum;
}
TCurrency TOverviewData::OutValue(int month) const {
  TCurrency sum;
  for (const TMonthFigure& f : MonthFigures)
    if (f.Month == month) sum += f.OutValue;
  return sum;
}

// Empty statements are left out; the order is the order in which `LoadOverview` runs them.
QStringList OverviewStatements(TDBAgent& agent, const TOverviewOptions& options) {
  const TStatements s = Compose(agent.Dialect(), options);
  QStringList all;
  for (const QString& q : {s.LowStock, s.StoreValues, s.Months, s.TopMoved, s.Payables, s.PayableTotal, s.Receivables, s.ReceivableTotal})
    if (!q.isEmpty()) all << q;
  return all;
}

TOverviewData LoadOverview(TDBAgent& agent, const TOverviewOptions& o) {
  const TStatements s = Compose(agent.Dialect(), o);
  TOverviewData data;
  // The chart months, oldest first, in `MonthOf` form.
  for (QDate m = FirstChartDay(o.Today); m < AfterChartDay(o.Today); m = m.addMonths(1)) data.Months << MonthOf(m);

  if (!s.LowStock.isEmpty()) {
    for (const QSqlRecord& r : agent.ReadRows(s.LowStock)) {
      TLowStockRow row;
      row.StoreId = r.value(0).toInt();
      row.StoreName = r.value(1).toString();
      row.MaterialId = r.value(2).toInt();
      row.MaterialCode = r.value(3).toString();
      row.MaterialName = r.value(4).toString();
      row.UnitName = r.value(5).toString();
      row.Amount = Num(r.value(6));
      row.MinStock = Num(r.value(7));
      row.Issued = Num(r.value(8));
      row.DailyIssue = row.Issued / OverviewIssueDays;
      // Example: minimum 10, stock 4, 30 units issued over 30 days gives a daily issue of 1; with
      // 3 lead days, need is 10 - 4 + 3 = 9.
      const double need = row.MinStock - row.Amount + row.DailyIssue * o.LeadDays;
      // Rounds up to hundredths, with the 1e-6 keeping float noise on an exact cent from adding a
      // cent: a need of 2.001 gives 2.01, while 2.00000000001 gives 2.00. A negative need gives 0.
      row.Suggested = std::max(0.0, std::ceil(need * 100 - 1e-6) / 100);
      // Without stock, 0 days are left; with issues, stock divided by daily issue; with stock but
      // no issues, the row keeps its default.
      if (row.Amount <= 0) row.DaysLeft = 0;
      else if (row.DailyIssue > 0) row.DaysLeft = row.Amount / row.DailyIssue;
      data.LowStock << row;
    }
    // The materials that run out soonest come first, then by store and material.
    std::stable_sort(data.LowStock.begin(), data.LowStock.end(), [](const TLowStockRow& a, const TLowStockRow& b) {
      if (a.DaysLeft != b.DaysLeft) return a.DaysLeft < b.DaysLeft;
      if (a.StoreId != b.StoreId) return a.StoreId < b.StoreId;
      return a.MaterialId < b.MaterialId;
    });
  }

  if (!s.StoreValues.isEmpty()) {
    for (const QSqlRecord& r : agent.ReadRows(s.StoreValues)) {
      TStoreValue v{r.value(0).toInt(), r.value(1).toString(), Money(r.value(2))};
      data.StockValue += v.Value;
      data.StoreValues << v;
    }
    // the change of each store's value per month, and what came in and went out
    struct TRaw { TCurrency net, in, out; };
    // For example, month 199912 and store 5 give the key 199912000005. Taking the key modulo and
    // divided by 1,000,000 recovers the store and month only while store ids stay below 1,000,000.
    QHash<qint64, TRaw> raw;  // month * 1e6 + store
    QList<int> stores;
    for (const TStoreValue& v : data.StoreValues) stores << v.StoreId;
    for (const QSqlRecord& r : agent.ReadRows(s.Months)) {
      const int month = r.value(0).toInt();
      const int store = r.value(1).toInt();
      raw.insert(qint64(month) * 1000000 + store, {Money(r.value(2)), Money(r.value(3)), Money(r.value(4))});
      // Stores with movements but no current stock row get figures too, with a current value of
      // zero.
      if (!stores.contains(store)) stores << store;
    }
    std::sort(stores.begin(), stores.end());
    for (int store : stores) {
      TCurrency now;
      for (const TStoreValue& v : data.StoreValues)
        if (v.StoreId == store) now = v.Value;
      // the value at the end of a month is today's value less every change after it
      TCurrency later;
      // The starting `later` is the net change after the last chart month, which is the 999999
      // bucket.
      for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        if (it.key() % 1000000 == store && it.key() / 1000000 > data.Months.last()) later += it.value().net;
      QList<TMonthFigure> figures;
      // Walking back: today 1000, later bucket +100, June net +50, May net -30 give June end 900,
      // May end 850 and April end 880. Each month also carries its own in and out values.
      for (int i = data.Months.size() - 1; i >= 0; --i) {
        const int month = data.Months[i];
        const TRaw r = raw.value(qint64(month) * 1000000 + store);
        figures.prepend({month, store, now - later, r.in, r.out});
        later += r.net;
      }
      data.MonthFigures << figures;
    }
    std::stable_sort(data.MonthFigures.begin(), data.MonthFigures.end(),
                     [](const TMonthFigure& a, const TMonthFigure& b) { return a.Month != b.Month ? a.Month < b.Month : a.StoreId < b.StoreId; });
    // This runs only inside the stock block, so the top-moved list stays empty when stock is off.
    for (const QSqlRecord& r : agent.ReadRows(s.TopMoved)) {
      TMovedMaterial m;
      m.MaterialId = r.value(0).toInt();
      m.MaterialName = r.value(1).toString();
      m.UnitName = r.value(2).toString();
      m.InAmount = Num(r.value(3));
      m.OutAmount = Num(r.value(4));
      m.Value = Money(r.value(5));
      data.TopMoved << m;
    }
  }

  // `ReadItems` and `ReadTotal` skip empty statements, so turned-off sections keep their defaults.
  data.Payables = ReadItems(agent, s.Payables);
  ReadTotal(agent, s.PayableTotal, data.PayableCount, data.PayableTotal);
  data.Receivables = ReadItems(agent, s.Receivables);
  ReadTotal(agent, s.ReceivableTotal, data.ReceivableCount, data.ReceivableTotal);
  return data;
}

TStockTrend LoadStockTrend(TDBAgent& agent, int storeId, int materialId) {
  TStockTrend t;
  t.StoreId = storeId;
  t.MaterialId = materialId;
  const QString store = SqlNum(storeId), material = SqlNum(materialId);
  t.StoreName = agent.GetFieldStr(QStringLiteral("select StoreName from MStore where StoreId=") + store, {});
  // If no row comes back, the material and unit names stay empty.
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select m.MaterialName, u.UnitName from Material m left join MPUnit u on "
                                                           "u.UnitId=m.UnitId where m.MaterialId=") +
                                            material)) {
    t.MaterialName = r.value(0).toString();
    t.UnitName = r.value(1).toString();
  }
  // Sums every stock row of the pair; no stock gives null, read as 0.
  t.Current = Num(agent.GetFieldVar(QStringLiteral("select sum(Amount) from MStock where StoreId=") + store + QStringLiteral(" and MaterialId=") +
                                    material));
  const QString where = QStringLiteral(" where d.StoreId=") + store + QStringLiteral(" and d.MaterialId=") + material;
  // The signed changes come back in date, bill and item order, so the backward pass below can give
  // each movement the balance after it.
  for (const QSqlRecord& r : agent.ReadRows(
           QStringLiteral("select h.BillDate, h.BillCode, mv.MovementName, case when d.DebitCredit='S' then d.Amount else -d.Amount end "
                          "from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId left join MMovement mv on "
                          "mv.MovementId=d.MovementId") +
           where + QStringLiteral(" order by h.BillDate, d.BillId, d.ItemNo"))) {
    TTrendPoint p;
    p.Date = StrToDateTime(TDBAgent::VarToStr(r.value(0)));
    p.BillCode = r.value(1).toString();
    p.MovementName = r.value(2).toString();
    p.Change = Num(r.value(3));
    t.Points << p;
  }
  double balance = t.Current;
  // Example: current stock 20 and a last movement of +5 give that movement a balance of 20 and the
  // movement before it 15.
  for (qsizetype i = t.Points.size() - 1; i >= 0; --i) {
    t.Points[i].Balance = balance;
    balance -= t.Points[i].Change;
  }
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select s.Period, sum(sd.Amount) from MSettleDetail sd inner join MSettle s on "
                                                           "s.SettleId=sd.SettleId where s.StoreId=") +
                                            store + QStringLiteral(" and sd.MaterialId=") + material +
                                            QStringLiteral(" group by s.Period order by s.Period"))) {
    TTrendSettlement s;
    s.Period = r.value(0).toInt();
    // The period is `year*100+month`, and its date is that month's last day: 199912 gives December
    // 31, 1999.
    s.Date = LastDayOfMonth(QDate(s.Period / 100, s.Period % 100, 1));
    s.Amount = Num(r.value(1));
    t.Settlements << s;
  }
  return t;
}
