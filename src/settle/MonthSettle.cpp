/*
 * Settles and unsettles one store's month of stock movements in MSettle headers and MSettleDetail
 * lines. SettleMonth works under RunStockAction: it re-reads the last settled period and requires
 * the new period to be later. It then replaces any leftover header of the period and writes one
 * detail line per row of vwMBatch. Each line carries the previous settlement's quantity, movements
 * since then, and the new closing quantity and cost. UnsettleMonth deletes a period's headers and
 * lines under the same action. The text helpers build the messages and the journal names.
 */
#include "MonthSettle.h"
#include "TOpJournal.h"

#include "KorvathUtils.h"
#include "StockRebuild.h"
#include "TMessages.h"

#include <QDate>
#include <QSqlRecord>

namespace {
// Only ASCII digits count, after trimming: "12" gives 12, while "-1", "+5", "1.0" and full-width
// digits are refused. Empty text is refused, and so is a number too large for int, because toInt
// then clears *ok.
int WholeNumber(const QString& text, bool* ok) {
  const QString t = text.trimmed();
  *ok = !t.isEmpty();
  for (QChar c : t)
    if (!c.isDigit() || c.unicode() > 127) *ok = false;
  return *ok ? t.toInt(ok) : 0;
}

QString StoreCondition(const QString& column, int storeId) {
  // A store id of 0 or less adds no condition, so every store's movements are counted.
  return storeId > 0 ? QStringLiteral(" and %1=%2").arg(column).arg(storeId) : QString();
}

// One number per material and batch (no batch: 0), so the joins of the settlement
// lines to their figures compare one column: the databases then look the figures up by
// an index of their own instead of scanning them for every line.
QString LineKey(const QString& alias) {
  // The material id fills the high 32 bits and the batch id the low ones. MaterialId 5 with
  // BatchId 3 gives 5*4294967296+3 = 21474836483, and no batch gives 21474836480. The keys stay
  // distinct while batch ids are below 4294967296.
  return QStringLiteral("%1MaterialId*4294967296+coalesce(%1BatchId,0)").arg(alias);
}

// the newest header of a store's period; 0 when none
int SettleIdOf(TDBAgent& agent, int storeId, int period) {
  // Takes the highest id when a store's period has more than one header.
  return agent.GetFieldInt(QStringLiteral("select max(SettleId) from MSettle where StoreId=%1 and Period=%2").arg(storeId).arg(period), 0);
}
}  // namespace

std::optional<TSettlePeriod> ParseSettlePeriod(const QString& yearText, const QString& monthText) {
  bool okYear = false, okMonth = false;
  const int year = WholeNumber(yearText, &okYear);
  const int month = WholeNumber(monthText, &okMonth);
  // The year must be 1900 to 9999 and the month 1 to 12, or no period is returned.
  if (!okYear || !okMonth || year < 1900 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  return TSettlePeriod{year, month};
}

TSettlePeriod DefaultSettlePeriod(const QDate& today) {
  // The month before `today`, so in January it gives December of the year before.
  const QDate d = today.addMonths(-1);
  return TSettlePeriod{d.year(), d.month()};
}

int LatestSettledPeriod(TDBAgent& agent, int storeId) {
  // Returns 0 when the store has no settlement at all.
  return agent.GetFieldInt(QStringLiteral("select Max(Period) from MSettle where StoreId=%1").arg(storeId), 0);
}

QString SettlePeriodErrorText() { return QStringLiteral("会计年度、会计期间计设错误！"); }
QString UnsettledText(const TSettlePeriod& p) { return p.YearText() + QStringLiteral("年") + p.MonthText() + QStringLiteral("月已反结账"); }
QString NotSettledText(const TSettlePeriod& p) { return p.YearText() + QStringLiteral("年") + p.MonthText() + QStringLiteral("月未结账！"); }

namespace {
// The journal's name of a settled month: "<store> <year>年<month>月".
QString SettleObjectName(TDBAgent& agent, int storeId, const TSettlePeriod& period) {
  return agent.GetFieldStr(QStringLiteral("MStore"), QStringLiteral("StoreId"), storeId, QStringLiteral("StoreName"), {}, QString::number(storeId)) +
         QLatin1Char(' ') + period.YearText() + QStringLiteral("年") + period.MonthText() + QStringLiteral("月");
}
}  // namespace

int SettleMonth(TDBAgent& agent, int storeId, const TSettlePeriod& period, int creatorId, bool averageCost) {
  const int p = period.Period();
  int settleId = 0;
  RunStockAction(
      agent,
      [&] {
        const TSqlDialect& d = agent.Dialect();
        // read again under the lock: another user may have settled meanwhile
        const int previous = LatestSettledPeriod(agent, storeId);
        // A period not later than the last settled one is refused with that period.
        if (previous >= p) throw EPeriodFrozen(previous);
        const int previousId = previous > 0 ? SettleIdOf(agent, storeId, previous) : 0;

        // a header of this period left by an earlier failed attempt, with its lines
        const QString stale = QStringLiteral("select SettleId from MSettle where StoreId=%1 and Period=%2").arg(storeId).arg(p);
        // Details are deleted before their headers, because the subquery finds them through the
        // header rows.
        agent.ExecSQL(QStringLiteral("delete from MSettleDetail where SettleId in (%1)").arg(stale), true, false);
        agent.ExecSQL(QStringLiteral("delete from MSettle where StoreId=%1 and Period=%2").arg(storeId).arg(p), true, false);

        agent.ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, %2, %3, %4)")
                          .arg(storeId)
                          .arg(p)
                          .arg(creatorId)
                          .arg(d.DateLiteral(Msg().Now())),
                      true, false);
        // The new header's id, which every detail line inserted below carries.
        settleId = agent.GetIdentity();

        const QDate first(period.Year, period.Month, 1);
        const QString monthStart = d.DateLiteral(first);
        // The end bound is the first day of the next month, and it is exclusive in the query
        // below.
        const QString monthEnd = d.DateLiteral(first.addMonths(1));
        // 'S' quantities count as incoming and positive, 'H' as outgoing and negative, and any
        // other mark as 0.
        const QString signedQty = QStringLiteral("case when d.DebitCredit='S' then round(d.Amount,2) when d.DebitCredit='H' then -round(d.Amount,2) else 0 end");
        // the store's movements up to the end of the month, after the previous settlement
        QString moves = QStringLiteral(
                            "select %4 as LineKey, "
                            "sum(case when h.BillDate >= %1 and d.DebitCredit='S' then round(d.Amount,2) else 0 end) as InQty, "
                            "sum(case when h.BillDate >= %1 and d.DebitCredit='H' then round(d.Amount,2) else 0 end) as OutQty, "
                            "sum(case when h.BillDate < %1 then %2 else 0 end) as PriorQty "
                            "from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId "
                            "where d.MaterialId is not null and h.BillDate < %3")
                            .arg(monthStart, signedQty, monthEnd, LineKey(QStringLiteral("d."))) +
                        StoreCondition(QStringLiteral("d.StoreId"), storeId);
        // Only movements after the previous settled period count, because its closing quantities
        // already include everything before it.
        if (previous > 0) moves += QStringLiteral(" and ") + AfterPeriodCondition(d, QStringLiteral("h.BillDate"), previous);
        moves += QStringLiteral(" group by ") + LineKey(QStringLiteral("d."));
        // With no previous settlement, previousId is 0 and the join finds no closing quantities.
        const QString closing = QStringLiteral("select %1 as LineKey, sum(Amount) as Qty from MSettleDetail where SettleId=%2 group by %1")
                                    .arg(LineKey(QString()))
                                    .arg(previousId);
        const QString unitCost = averageCost ? QStringLiteral("b.AverageCost") : QStringLiteral("b.StandardCost");
        // Every row of vwMBatch gets a line, even without movements. For example, a closing of 10,
        // prior movements of 2, incoming 5 and outgoing 3 give LastAmount 12 and Amount 14, and
        // Cost is 14 times the unit cost rounded to 4 places.
        agent.ExecSQL(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, BatchId, LastAmount, InAmount, OutAmount, Amount, Cost) "
                                     "select %1, x.MaterialId, x.BatchId, x.LastQty, x.InQty, x.OutQty, round(x.LastQty+x.InQty-x.OutQty,2), "
                                     "round(round(x.LastQty+x.InQty-x.OutQty,2)*x.UnitCost,4) from ("
                                     "select b.MaterialId, b.BatchId, round(coalesce(c.Qty,0)+coalesce(m.PriorQty,0),2) as LastQty, "
                                     "round(coalesce(m.InQty,0),2) as InQty, round(coalesce(m.OutQty,0),2) as OutQty, coalesce(%2,0) as UnitCost "
                                     "from vwMBatch b "
                                     "left join (%3) c on c.LineKey=%5 "
                                     "left join (%4) m on m.LineKey=%5) x")
                          .arg(QString::number(settleId), unitCost, closing, moves, LineKey(QStringLiteral("b."))),
                      true, false);
        JournalNote(agent, QStringLiteral("结账"), QStringLiteral("会计期间"), SettleObjectName(agent, storeId, period));
      },
      QStringLiteral("结账"));
  return settleId;
}

bool UnsettleMonth(TDBAgent& agent, int storeId, const TSettlePeriod& period) {
  bool found = false;
  RunStockAction(
      agent,
      [&] {
        const QString ids = QStringLiteral("select SettleId from MSettle where StoreId=%1 and Period=%2").arg(storeId).arg(period.Period());
        // With no header for the period, only JournalNothing runs and the method returns false.
        found = agent.RecordExist(ids, false);
        if (!found) return JournalNothing(agent);
        // The month is journaled before its rows are deleted.
        JournalNote(agent, QStringLiteral("反结账"), QStringLiteral("会计期间"), SettleObjectName(agent, storeId, period));
        agent.ExecSQL(QStringLiteral("delete from MSettleDetail where SettleId in (%1)").arg(ids), true, false);
        agent.ExecSQL(QStringLiteral("delete from MSettle where StoreId=%1 and Period=%2").arg(storeId).arg(period.Period()), true, false);
      },
      QStringLiteral("反结账"));
  return found;
}
