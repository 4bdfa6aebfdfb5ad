#pragma once
// The raw-SQL baseline of bill posting: the bill's detail rows inserted with one
// prepared statement in one transaction.
#include "TMemTable.h"

#include <QSqlDatabase>
#include <QSqlQuery>

inline void InsertDetailPrepared(QSqlDatabase db, const TMemTable& t) {
  db.transaction();
  QSqlQuery q(db);
  q.prepare(QStringLiteral("insert into MDocumentDetail (BillId,ItemNo,MovementId,MaterialId,StoreId,DebitCredit,VendorId,Amount,Price) values (?,?,101,?,?,'S',1,?,?)"));
  for (int r = 0; r < t.RecordCount(); ++r) {
    q.addBindValue(1);
    q.addBindValue(r + 1);
    q.addBindValue(t.Value(r, QStringLiteral("MaterialId")).toInt());
    q.addBindValue(t.Value(r, QStringLiteral("StoreId")).toInt());
    q.addBindValue(t.Value(r, QStringLiteral("Amount")).toDouble());
    q.addBindValue(t.Value(r, QStringLiteral("Price")).toDouble());
    q.exec();
  }
  db.commit();
}
