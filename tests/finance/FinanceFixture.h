#pragma once
// Vendors and clients with open items written as 记账 writes them, and the invariant of
// the finance tables: an item's paid money is the sum of the lines on it and never more
// than the item's money.
#include "../schema/SchemaSupport.h"
#include "FinanceLogic.h"
#include "QXUtils.h"
#include "TDBAgent.h"
#include "TSqlDialect.h"

#include <QtTest>

struct TFinanceFixture {
  int vendor = 0, otherVendor = 0, client = 0;
  QString vendorName = QStringLiteral("O'Neil五金\\行");
  QString otherVendorName = QStringLiteral("乙供应商");
  QString clientName = QStringLiteral("甲客户");

  void Fill(TDBAgent& a) {
    a.ExecSQL(QStringLiteral("insert into Vendor (VendorName) values (%1)").arg(QuotedStr(vendorName)));
    vendor = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into Vendor (VendorName) values (%1)").arg(QuotedStr(otherVendorName)));
    otherVendor = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values (%1, 0)").arg(QuotedStr(clientName)));
    client = a.GetIdentity();
  }

  // An open item of the side (payable for a vendor, receivable for a client).
  static int Item(TDBAgent& a, const TFinanceSide& side, int partner, const QDateTime& date, const QString& money, const QString& source) {
    const TSqlDialect& d = a.Dialect();
    a.ExecSQL(QStringLiteral("insert into %1 (BillDate, %2, SourceCode, Summary, %3, %4, CreatorId, CreateDate) values (%5, %6, %7, '', %8, 0, 1, %5)")
                  .arg(side.ItemTable, side.PartnerIdField, side.ItemMoneyField, side.ItemPaidField, d.DateLiteral(date))
                  .arg(partner)
                  .arg(QuotedStr(source), money));
    const int id = a.GetIdentity();
    a.ExecSQL(QStringLiteral("update %1 set BillCode=%2 where BillId=%3").arg(side.ItemTable, QuotedStr(QStringLiteral("PA") + PadLeftZero(id, 8))).arg(id));
    return id;
  }

  static TCurrency Paid(TDBAgent& a, const TFinanceSide& side, int item) {
    return TCurrency::FromVariant(a.GetFieldVar(QStringLiteral("select %1 from %2 where BillId=%3").arg(side.ItemPaidField, side.ItemTable).arg(item)));
  }
  static int Count(TDBAgent& a, const QString& sql) { return a.GetFieldInt(sql, -1); }

  // Every item: paid = Σ lines, 0 <= paid <= money. Returns the first fault, empty when none.
  static QString InvariantFault(TDBAgent& a, const TFinanceSide& side) {
    for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select BillId, %1, %2 from %3").arg(side.ItemMoneyField, side.ItemPaidField, side.ItemTable))) {
      const int id = r.value(0).toInt();
      const TCurrency money = TCurrency::FromVariant(r.value(1)), paid = TCurrency::FromVariant(r.value(2));
      TCurrency lines;
      for (const QSqlRecord& l : a.ReadRows(QStringLiteral("select %1 from %2 where %3=%4").arg(side.MoneyField, side.DetailTable, side.ItemIdField).arg(id)))
        lines += TCurrency::FromVariant(l.value(0));
      if (paid != lines) return QStringLiteral("item %1: paid %2, lines %3").arg(id).arg(paid.ToShortString(), lines.ToShortString());
      if (paid > money || paid < TCurrency())
        return QStringLiteral("item %1: paid %2 outside 0..%3").arg(id).arg(paid.ToShortString(), money.ToShortString());
    }
    return {};
  }
};

inline TCurrency Cur(const char* text) { return TCurrency::FromString(QString::fromLatin1(text)); }
