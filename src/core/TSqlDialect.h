#pragma once
// What differs between the database kinds, rendered in one place.
#include "KorvathApp.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A text value as an SQL literal: single quotes, embedded quotes doubled.
// A text refuses a NUL character (EKorvathError with NulCharacterText()).
QString QuotedStr(const QString& text);
QString NulCharacterText();
// Numbers for SQL text: C locale, no exponent, no thousands separators.
QString SqlNum(double value);
QString SqlNum(qint64 value);
inline QString SqlNum(int value) { return SqlNum(qint64(value)); }

class TSqlDialect {
public:
  virtual ~TSqlDialect() = default;
  static const TSqlDialect& For(TDBType type);

  virtual TDBType Kind() const = 0;
  // [name] or `name`
  virtual QString QuoteIdent(const QString& name) const = 0;
  // Column type of the catalogue type names "Integer", "String", "Double",
  // "Currency", "Boolean", "TDateTime".
  virtual QString ColumnType(const QString& typeName, int size) const = 0;
  // A date-time as a literal: '2016-03-07 09:05:30' (Access: #2016-03-07 09:05:30#).
  virtual QString DateLiteral(const QDateTime& dt) const;
  QString DateLiteral(const QDate& d) const { return DateLiteral(QDateTime(d, QTime(0, 0))); }
  // Half-open day range: field >= first day and field < day after the last day.
  QString DateRange(const QString& field, const QDate& from, const QDate& to) const;
  // Expression giving "yyyymm" of a date column.
  virtual QString YearMonth(const QString& expr) const = 0;
  // "select ..." limited to n rows.
  virtual QString TopN(const QString& selectWithoutKeyword, int n) const = 0;
  // "expr LIKE '%text%'" for text a user typed: %, _, [ and \ in the text match only
  // themselves on every kind (an explicit escape character where the kind has one).
  virtual QString ContainsLike(const QString& expr, const QString& text) const;
  // Expression for "value of expr, or fallback when NULL".
  virtual QString IfNull(const QString& expr, const QString& fallback) const = 0;
  // Statements that empty a table and restart its counter.
  virtual QStringList TruncateStatements(const QString& table, const QString& identityField) const = 0;
  // Statement giving the key of the last insert on this connection.
  virtual QString IdentityQuery() const = 0;
  // Statements around a stock action: lock, then begin; commit or roll back, then unlock.
  // Empty list: use the driver's own transaction calls.
  virtual QStringList BeginStatements(bool stockLock, const QString& database) const;
  virtual QStringList ReleaseStatements(bool stockLock, const QString& database) const;
};
