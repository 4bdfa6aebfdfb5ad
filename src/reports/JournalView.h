#pragma once
// What the 操作日志 window shows of an entry, without the window: the condition of its
// filters, a one-line summary of what changed, and the before/after of a bill or a row.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TSqlDialect;

// The filters of the window; empty texts do not filter.
struct TJournalFilter {
  QDate from, to;  // both days included; invalid: open
  QString operatorName;
  QString action;
  QString object;  // contained in the object kind or the object
};
// "OpTime >= ... And ..." (empty when nothing filters). Texts are quoted.
QString JournalFilterWhere(const TJournalFilter& filter, const TSqlDialect& dialect);

// "2 行 → 3 行，金额 100.00 → 150.00" for a bill, "StoreName：甲 → 乙；…" for a row.
QString JournalDetailSummary(const QString& detail);

// A bill as an entry keeps it (one side: before or after).
struct TJournalBillSide {
  bool present = false;
  QString code, date, remark, count, amount, money;
  QList<QStringList> lines;  // 序号, 物料编码, 物料名称, 仓库, 借贷, 数量, 单价
};
// Whether the entry holds a bill; the two sides when it does.
bool JournalBillSides(const QString& detail, TJournalBillSide& before, TJournalBillSide& after);
// The changed columns of a row entry: column, before, after.
QList<QStringList> JournalFieldChanges(const QString& detail);
