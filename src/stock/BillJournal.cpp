/*
 * Reads a stored bill into compact JSON. The header comes from MDocument, each detail row becomes
 * one array with its material and store names joined in, and the totals are summed while the rows
 * are read. JournalBill puts a before and an after snapshot of this kind into the detail of a
 * journal note.
 */
#include "BillJournal.h"

#include "TCurrency.h"
#include "TOpJournal.h"

#include <QJsonArray>
#include <QSqlQuery>

QJsonObject StoredBillSnapshot(TDBAgent& agent, int billId) {
  QJsonObject bill;
  // A non-positive id, or a bill without a header row, gives an empty object, and JournalBill
  // leaves such an object out.
  if (billId <= 0) return bill;
  agent.ForEachRow(QStringLiteral("select BillCode, BillDate, MainRemark from MDocument where BillId=%1").arg(billId),
                   [&](const QSqlQuery& q) {
                     bill.insert(QStringLiteral("code"), q.value(0).toString());
                     bill.insert(QStringLiteral("date"), TDBAgent::VarToStr(q.value(1)));
                     if (!q.value(2).isNull()) bill.insert(QStringLiteral("remark"), q.value(2).toString());
                   });
  if (bill.isEmpty()) return bill;
  QJsonArray lines;
  double amount = 0;
  // The money is summed as TCurrency over price times amount. Each line keeps its price to four
  // decimals, and the total is printed to two; for example, 2 at 1.2500 plus 3 at 0.5000 gives
  // amount 5 and money "4.00".
  TCurrency money;
  agent.ForEachRow(QStringLiteral("select d.ItemNo, m.MaterialCode, m.MaterialName, s.StoreName, d.DebitCredit, d.Amount, d.Price "
                                  "from MDocumentDetail d left join Material m on m.MaterialId=d.MaterialId "
                                  "left join MStore s on s.StoreId=d.StoreId where d.BillId=%1 order by d.ItemNo, d.DetailId")
                       .arg(billId),
                   [&](const QSqlQuery& q) {
                     const double a = q.value(5).toDouble();
                     const TCurrency price = TCurrency::FromVariant(q.value(6));
                     // The values go in by position, in the order the header lists, so readers
                     // depend on this order.
                     lines.append(QJsonArray{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                             q.value(4).toString(), a, price.ToString(4)});
                     amount += a;
                     money += price * a;
                   });
  bill.insert(QStringLiteral("lines"), lines);
  bill.insert(QStringLiteral("count"), lines.size());
  bill.insert(QStringLiteral("amount"), amount);
  bill.insert(QStringLiteral("money"), money.ToString(2));
  return bill;
}

void JournalBill(TDBAgent& agent, const QString& action, const QString& kindCaption, const QString& billCode, const QJsonObject& before,
                 const QJsonObject& after) {
  QJsonObject detail;
  // Only non-empty snapshots are kept, so a note for a newly created bill carries just "after" and
  // a note for a deleted bill just "before".
  if (!before.isEmpty()) detail.insert(QStringLiteral("before"), before);
  if (!after.isEmpty()) detail.insert(QStringLiteral("after"), after);
  JournalNote(agent, action, kindCaption, billCode, detail);
}
