#pragma once
// Two stores, a material kept in batches and a plain one, bills of every kind from
// March to July 2026, posted through the stock engine as the bill windows post them.
//
// Stores 1 "一号库", 2 "二号库"; material 1 "螺丝" with batches 1 and 2, material 2 "垫片".
// Store 1 closes April with: material 1 batch 1: 7, batch 2: 5, without batch 0;
// material 2: 16. Store 2 is never settled.
#include "KorvathUtils.h"
#include "SchemaSupport.h"
#include "TMemTable.h"

#include <QMap>
#include <QtTest>
#include <tuple>

struct TFixtureLine {
  int movement;
  const char* dc;
  int store, material, batch;
  double amount;
};

using TStockKeyTuple = std::tuple<int, int, int>;  // store, material, batch (0: none)

// One bill: header and lines stored, then its stock posted in one stock action.
inline int AddPostedBill(TDBAgent& a, const QString& date, const QList<TFixtureLine>& lines) {
  static int counter = 0;
  int billId = 0;
  RunStockAction(a, [&] {
    a.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values (%1, %2, 1, %2)")
                  .arg(QuotedStr(QStringLiteral("FX%1").arg(++counter, 6, 10, QLatin1Char('0'))), QuotedStr(date)));
    billId = a.GetIdentity();
    TMemTable in, out;
    for (TMemTable* t : {&in, &out}) {
      t->AddField(QStringLiteral("StoreId"), TFieldType::Integer);
      t->AddField(QStringLiteral("MaterialId"), TFieldType::Integer);
      t->AddField(QStringLiteral("BatchId"), TFieldType::Integer);
      t->AddField(QStringLiteral("Amount"), TFieldType::Float);
    }
    int item = 0;
    for (const TFixtureLine& l : lines) {
      a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, BatchId, StoreId, DebitCredit, Amount) "
                               "values (%1, %2, %3, %4, %5, %6, '%7', %8)")
                    .arg(billId)
                    .arg(++item)
                    .arg(l.movement)
                    .arg(l.material)
                    .arg(l.batch ? QString::number(l.batch) : QStringLiteral("NULL"))
                    .arg(l.store)
                    .arg(QLatin1String(l.dc))
                    .arg(SqlNum(l.amount)));
      TMemTable& t = QLatin1String(l.dc) == QLatin1String("S") ? in : out;
      t.Append();
      t.SetFieldValue(QStringLiteral("StoreId"), l.store);
      t.SetFieldValue(QStringLiteral("MaterialId"), l.material);
      t.SetFieldValue(QStringLiteral("BatchId"), l.batch ? QVariant(l.batch) : QVariant());
      t.SetFieldValue(QStringLiteral("Amount"), l.amount);
      t.Post();
    }
    PostDetailStock(a, in, false);
    PostDetailStock(a, out, true);
  });
  return billId;
}

inline void FillSettleMasterData(TDBAgent& a) {
  a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('二号库',0,1,1)"));
  // the session may use both stores: pickers and reports show the operator's stores only
  if (App) App->FAuthorizedStores = QStringList{QStringLiteral("1"), QStringLiteral("2")};
  for (const char* name : {"螺丝", "垫片"})
    a.ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, StandardCost, AverageCost, CreatorId, CreateDate) values (%1, 1, 2, 3, 1, '2026-01-01 00:00:00')")
                  .arg(QuotedStr(QString::fromUtf8(name))));
  a.ExecSQL(QStringLiteral("insert into MBatch (MaterialId) values (1)"));
  a.ExecSQL(QStringLiteral("insert into MBatch (MaterialId) values (1)"));
}

// March and April: store 2 has a March receipt; store 1 ends April as described above.
inline void AddMarchAprilBills(TDBAgent& a) {
  AddPostedBill(a, QStringLiteral("2026-03-15 10:00:00"), {{mvReceipt, "S", 2, 2, 0, 2}});
  AddPostedBill(a, QStringLiteral("2026-04-03 09:00:00"),
                {{mvReceipt, "S", 1, 1, 1, 10}, {mvReceipt, "S", 1, 1, 2, 5}, {mvReceipt, "S", 1, 2, 0, 20}, {mvReceipt, "S", 2, 2, 0, 7}});
  AddPostedBill(a, QStringLiteral("2026-04-20 09:00:00"), {{mvSalesIssue, "H", 1, 1, 1, 3}, {mvSalesIssue, "H", 1, 2, 0, 4}});
}

// May to July, every kind of bill: transfer, receipt, department issue and return,
// stock count surplus and shortage, project issue and return, sales, scrap.
inline void AddMayToJulyBills(TDBAgent& a) {
  AddPostedBill(a, QStringLiteral("2026-05-02 08:00:00"), {{mvTransfer, "H", 1, 2, 0, 6}, {mvTransfer, "S", 2, 2, 0, 6}});
  AddPostedBill(a, QStringLiteral("2026-05-10 08:00:00"), {{mvReceipt, "S", 1, 1, 1, 2.5}, {mvReceipt, "S", 1, 2, 0, 1.25}});
  AddPostedBill(a, QStringLiteral("2026-05-15 08:00:00"), {{mvCountSurplus, "S", 1, 2, 0, 0.5}, {mvCountShortage, "H", 1, 1, 1, 0.5}});
  AddPostedBill(a, QStringLiteral("2026-05-31 23:30:00"), {{mvDeptIssue, "H", 1, 1, 2, 1}});
  AddPostedBill(a, QStringLiteral("2026-06-01 00:00:00"), {{mvProjectIssue, "H", 1, 2, 0, 2}, {mvProjectIssue, "H", 2, 2, 0, 3}});
  AddPostedBill(a, QStringLiteral("2026-06-12 08:00:00"), {{mvSalesIssue, "H", 1, 1, 1, 1}, {mvScrapIssue, "H", 2, 2, 0, 0.5}});
  AddPostedBill(a, QStringLiteral("2026-07-05 08:00:00"), {{mvProjectReturn, "S", 1, 2, 0, 1}, {mvDeptReturn, "S", 2, 2, 0, 1}});
  AddPostedBill(a, QStringLiteral("2026-07-06 08:00:00"), {{mvReceipt, "S", 1, 1, 0, 4}});
}

// Stock per key as MStock holds it, rows of zero left out, amounts at two decimals.
inline QMap<TStockKeyTuple, QString> StockSnapshot(TDBAgent& a) {
  QMap<TStockKeyTuple, double> sum;
  for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select StoreId, MaterialId, BatchId, Amount from MStock")))
    sum[{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()}] += r.value(3).toDouble();
  QMap<TStockKeyTuple, QString> result;
  for (auto it = sum.cbegin(); it != sum.cend(); ++it) {
    QString v = QString::number(it.value(), 'f', 2);
    if (v == QLatin1String("0.00") || v == QLatin1String("-0.00")) continue;
    result.insert(it.key(), v);
  }
  return result;
}

inline QString StockText(const QMap<TStockKeyTuple, QString>& s) {
  QStringList parts;
  for (auto it = s.cbegin(); it != s.cend(); ++it)
    parts << QStringLiteral("%1/%2/%3=%4").arg(std::get<0>(it.key())).arg(std::get<1>(it.key())).arg(std::get<2>(it.key())).arg(it.value());
  return parts.join(QLatin1Char(' '));
}

// Makes the next insert into a table fail on the database itself (a trigger), for the
// tests of what a failure midway leaves behind.
inline void FailInsertsInto(TDBAgent& a, const QString& table, const QString& condition) {
  if (a.DBType() == QXDBT_MYSQL)
    a.ExecSQL(QStringLiteral("create trigger trFail%1 before insert on %1 for each row begin if %2 then "
                             "signal sqlstate '45000' set message_text='injected failure'; end if; end")
                  .arg(table, condition));
  else
    a.ExecSQL(QStringLiteral("create trigger trFail%1 before insert on %1 when %2 begin select raise(abort, 'injected failure'); end").arg(table, condition));
}

inline void StopFailingInserts(TDBAgent& a, const QString& table) { a.ExecSQL(QStringLiteral("drop trigger trFail%1").arg(table)); }
