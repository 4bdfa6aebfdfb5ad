/*
 * Rebuilds MStock from scratch. ReadStoreStarts sorts every store into never settled, or grouped
 * by its latest settled period along with that period's newest settlement header. RebuildStock
 * then, inside one RunStockAction, deletes MStock and inserts one grouped sum over the union of
 * those settlements' closing quantities and the signed bill lines each store still counts.
 * SyncStock wraps the rebuild with messages to the user.
 */
#include "StockRebuild.h"

#include "KorvathError.h"
#include "KorvathUtils.h"
#include "TMessages.h"

#include <QMap>
#include <QSqlRecord>
#include <QStringList>

// For example, 202403 gives year 2024 and month 3, so 2024-03-01; 202413 has month 13 and yields
// an invalid QDate.
QDate PeriodFirstDay(int period) {
  const int year = period / 100;
  const int month = period % 100;
  if (year < 1 || year > 9999 || month < 1 || month > 12) return {};
  return QDate(year, month, 1);
}

QString AfterPeriodCondition(const TSqlDialect& dialect, const QString& dateExpr, int period) {
  const QDate first = PeriodFirstDay(period);
  // addMonths rolls the year over: for 202412 the condition becomes dateExpr >= 2025-01-01.
  if (first.isValid()) return QStringLiteral("%1 >= %2").arg(dateExpr, dialect.DateLiteral(first.addMonths(1)));
  // The fallback compares year-month text against the period's text, as strings.
  return QStringLiteral("%1 > %2").arg(dialect.YearMonth(dateExpr), QuotedStr(QString::number(period)));
}

namespace {
QString Join(const QList<int>& ids) {
  QStringList parts;
  for (int id : ids) parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// Every store with the settlement its stock starts from (0: never settled). Among
// several headers of a store's latest period the newest counts.
struct TStoreStart {
  QList<int> unsettled;
  QMap<int, QList<int>> storesByPeriod;  // latest period -> its stores
  QList<int> settleIds;
};

// The left join keeps stores that were never settled: their period comes back null, becomes 0 and
// puts the store in unsettled.
TStoreStart ReadStoreStarts(TDBAgent& agent) {
  TStoreStart s;
  const QList<QSqlRecord> rows = agent.ReadRows(
      QStringLiteral("select st.StoreId, lp.Period, (select max(x.SettleId) from MSettle x where x.StoreId=st.StoreId and x.Period=lp.Period) "
                     "from MStore st left join (select StoreId, max(Period) as Period from MSettle group by StoreId) lp on lp.StoreId=st.StoreId"),
      false);
  for (const QSqlRecord& r : rows) {
    const int store = r.value(0).toInt();
    const int period = r.value(1).isNull() ? 0 : r.value(1).toInt();
    // A store counts as settled only when both its latest period and a settlement header for it
    // exist.
    if (period > 0 && !r.value(2).isNull()) {
      s.storesByPeriod[period] << store;
      s.settleIds << r.value(2).toInt();
    } else {
      s.unsettled << store;
    }
  }
  return s;
}
}  // namespace

void RebuildStock(TDBAgent& agent) {
  RunStockAction(
      agent,
      [&agent] {
        const TSqlDialect& d = agent.Dialect();
        const TStoreStart start = ReadStoreStarts(agent);
        // The delete runs inside the transaction, so a later failure rolls it back and MStock
        // keeps its old rows.
        agent.ExecSQL(QStringLiteral("delete from MStock"), true, false);

        // which bill lines count: every line of a store never settled, the lines after
        // the settled month of the others
        QStringList lineStores;
        if (!start.unsettled.isEmpty()) lineStores << QStringLiteral("d.StoreId in (%1)").arg(Join(start.unsettled));
        for (auto it = start.storesByPeriod.cbegin(); it != start.storesByPeriod.cend(); ++it)
          lineStores << QStringLiteral("(d.StoreId in (%1) and %2)").arg(Join(it.value()), AfterPeriodCondition(d, QStringLiteral("h.BillDate"), it.key()));
        // With no stores, MStock is simply left empty by the delete.
        if (lineStores.isEmpty()) return;  // no store

        QStringList parts;
        // nullif turns batch 0 into null on both sides of the union, so settlement and bill
        // quantities land in the same group.
        if (!start.settleIds.isEmpty())
          parts << QStringLiteral("select se.StoreId, sd.MaterialId, nullif(sd.BatchId,0) as BatchId, coalesce(sd.Amount,0) as Qty "
                                  "from MSettleDetail sd inner join MSettle se on se.SettleId=sd.SettleId where sd.SettleId in (%1)")
                       .arg(Join(start.settleIds));
        // each line as posting moves it: rounded to two decimals, S in, H out
        parts << QStringLiteral("select d.StoreId, d.MaterialId, nullif(d.BatchId,0) as BatchId, "
                                "case when d.DebitCredit='S' then round(d.Amount,2) else -round(d.Amount,2) end as Qty "
                                "from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId "
                                "where d.MaterialId is not null and d.DebitCredit in ('S','H') and (%1)")
                     .arg(lineStores.join(QStringLiteral(" or ")));
        // union all keeps rows with equal values, so a settlement quantity and each line of the
        // same key are all summed.
        agent.ExecSQL(QStringLiteral("insert into MStock(StoreId, MaterialId, BatchId, Amount) "
                                     "select StoreId, MaterialId, BatchId, round(sum(Qty),2) from (%1) q group by StoreId, MaterialId, BatchId")
                          .arg(parts.join(QStringLiteral(" union all "))),
                      true, false);
      },
      QStringLiteral("同步库存"));
}

// Every failure is caught and reported here, so callers see only false.
bool SyncStock(TDBAgent& agent) {
  try {
    RebuildStock(agent);
  } catch (const std::exception& e) {
    qWarning("stock rebuild failed: %s", e.what());
    // a lost connection says so (once) before the failure
    if (dynamic_cast<const EConnectionLost*>(&e)) ShowException(e);
    Msg().Info(QStringLiteral("同步库存数据失败！"));
    return false;
  } catch (...) {
    Msg().Info(QStringLiteral("同步库存数据失败！"));
    return false;
  }
  Msg().Info(QStringLiteral("已同步库存数据！"));
  return true;
}
