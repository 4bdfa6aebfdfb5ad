/*
 * Builds the SQL fragments that differ between MSSQL, Access, MySQL, SQLite and an unknown
 * database kind. Free helpers quote text and format numbers the same way for every kind. The base
 * class supplies shared defaults for dates, LIKE searches and transaction statements. One final
 * subclass per kind overrides the rest. Callers get the single shared instance for a kind from For
 * and call its methods.
 */
#include "TSqlDialect.h"

#include "KorvathError.h"

#include <QLocale>

QString QuotedStr(const QString& text) {
  // SQLite ends a statement's text at a NUL character and MariaDB keeps it: refuse it
  // the same on every kind, before anything is written
  if (text.contains(QChar(0))) throw EKorvathError(NulCharacterText());
  QString s = text;
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString NulCharacterText() { return QStringLiteral("文本中含有空字符（NUL），请删除后再保存！"); }

QString SqlNum(double value) {
  // Only NaN is unequal to itself, so a NaN is written as 0 rather than as text that SQL cannot
  // read.
  if (value != value) return QStringLiteral("0");
  QString s = QString::number(value, 'f', 10);
  // Zeros are chopped only when there is a decimal point, so an integral text such as "100" keeps
  // its zeros.
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

QString SqlNum(qint64 value) { return QString::number(value); }

QString TSqlDialect::DateLiteral(const QDateTime& dt) const {
  return QuotedStr(DateTimeToFullStr(dt));
}

// Example: from 2016-03-01 to 2016-03-31 gives "field >= '2016-03-01 00:00:00' and field <
// '2016-04-01 00:00:00'". Any time on the last day is included, and the first moment of the next
// day is not.
QString TSqlDialect::DateRange(const QString& field, const QDate& from, const QDate& to) const {
  return field + QStringLiteral(" >= ") + DateLiteral(from) + QStringLiteral(" and ") + field + QStringLiteral(" < ") +
         DateLiteral(to.addDays(1));
}

// Example: the text 50%_off becomes "expr LIKE '%50!%!_off%' ESCAPE '!'". The '!' itself is
// doubled, so a typed '!' also matches only itself.
QString TSqlDialect::ContainsLike(const QString& expr, const QString& text) const {
  // '!' as the escape character: unlike '\\' it means the same with and without
  // NO_BACKSLASH_ESCAPES, and SQL Server's '[' classes are neutralised as well.
  QString escaped;
  // The extra room covers a few escape characters. A longer escaped text simply grows the string.
  escaped.reserve(text.size() + 4);
  for (QChar c : text) {
    if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[')) escaped += QLatin1Char('!');
    escaped += c;
  }
  return expr + QStringLiteral(" LIKE ") + QuotedStr(QLatin1Char('%') + escaped + QLatin1Char('%')) + QStringLiteral(" ESCAPE '!'");
}

// These defaults are used by the kinds that do not override them, Access and the unknown kind, so
// their stock actions rely on the driver's transaction calls alone.
QStringList TSqlDialect::BeginStatements(bool, const QString&) const { return {}; }
QStringList TSqlDialect::ReleaseStatements(bool, const QString&) const { return {}; }

namespace {
// Maps a catalogue type name to the column type of a kind. The kind-specific names for money,
// floating point and boolean are passed in. Example: ("String", 40) gives "VarChar (40)". A name
// not listed, such as "Integer", passes through unchanged.
QString CommonType(const QString& typeName, int size, const char* currency, const char* dbl, const char* boolean) {
  if (typeName == QLatin1String("String")) return QStringLiteral("VarChar (%1)").arg(size);
  if (typeName == QLatin1String("TDateTime")) return QStringLiteral("DateTime");
  if (typeName == QLatin1String("Boolean")) return QLatin1String(boolean);
  if (typeName == QLatin1String("Double")) return QLatin1String(dbl);
  if (typeName == QLatin1String("Currency")) return QLatin1String(currency);
  return typeName;
}

// SQL Server. The stock lock is an application lock owned by the transaction, so it ends with the
// commit or rollback, and no release statement is needed.
class TMSSQLDialect final : public TSqlDialect {
public:
  TDBType Kind() const override { return QXDBT_MSSQL; }
  QString QuoteIdent(const QString& n) const override { return QLatin1Char('[') + n + QLatin1Char(']'); }
  QString ColumnType(const QString& t, int size) const override { return CommonType(t, size, "Money", "Float", "Bit"); }
  QString YearMonth(const QString& e) const override { return QStringLiteral("CONVERT(varchar(6), %1, 112)").arg(e); }
  QString TopN(const QString& s, int n) const override { return QStringLiteral("select top %1 %2").arg(QString::number(n), s); }
  QString IfNull(const QString& e, const QString& f) const override { return QStringLiteral("IsNull(%1,%2)").arg(e, f); }
  QStringList TruncateStatements(const QString& t, const QString&) const override {
    return {QStringLiteral("Truncate Table %1").arg(t)};
  }
  QString IdentityQuery() const override { return QStringLiteral("select @@Identity"); }
  QStringList BeginStatements(bool lock, const QString&) const override {
    if (!lock) return {};
    // The wait for the lock is at most 30000 ms, and the resource name is the same for every
    // database on the server.
    return {QStringLiteral("exec sp_getapplock @Resource='Korvath.stock', @LockMode='Exclusive', @LockOwner='Transaction', @LockTimeout=30000")};
  }
};

// Access. Dates are delimited by '#' and are not passed through QuotedStr. Emptying a table is a
// delete followed by reseeding the counter.
class TAccessDialect final : public TSqlDialect {
public:
  TDBType Kind() const override { return QXDBT_ACCESS; }
  QString QuoteIdent(const QString& n) const override { return QLatin1Char('[') + n + QLatin1Char(']'); }
  QString ColumnType(const QString& t, int size) const override { return CommonType(t, size, "Currency", "Float", "Bit"); }
  QString DateLiteral(const QDateTime& dt) const override { return QLatin1Char('#') + DateTimeToFullStr(dt) + QLatin1Char('#'); }
  // Access knows no ESCAPE clause: the wildcards go into bracket classes.
  QString ContainsLike(const QString& expr, const QString& text) const override {
    QString escaped;
    for (QChar c : text) {
      // Besides SQL's % and _, Access's own wildcards * ? # and the '[' that opens a class are
      // each wrapped in brackets. Example: "a_b#" becomes "a[_]b[#]".
      if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
          c == QLatin1Char('#'))
        escaped += QLatin1Char('[') + c + QLatin1Char(']');
      else
        escaped += c;
    }
    return expr + QStringLiteral(" LIKE ") + QuotedStr(QLatin1Char('%') + escaped + QLatin1Char('%'));
  }
  QString YearMonth(const QString& e) const override { return QStringLiteral("Format(%1,'yyyymm')").arg(e); }
  QString TopN(const QString& s, int n) const override { return QStringLiteral("select top %1 %2").arg(QString::number(n), s); }
  QString IfNull(const QString& e, const QString& f) const override { return QStringLiteral("IIF(IsNull(%1),%2,%1)").arg(e, f); }
  QStringList TruncateStatements(const QString& t, const QString& id) const override {
    QStringList l{QStringLiteral("Delete from %1").arg(t)};
    // counter(1,1) restarts the AutoNumber at 1. This is done only when the caller names the
    // identity column.
    if (!id.isEmpty()) l << QStringLiteral("Alter Table %1 Alter column %2 counter(1,1)").arg(t, id);
    return l;
  }
  QString IdentityQuery() const override { return QStringLiteral("select @@Identity"); }
};

// MySQL and MariaDB. The stock lock is a named session lock, database.stock, with a 30-second
// wait. Because it is not tied to the transaction, ReleaseStatements must free it after the commit
// or rollback.
class TMySQLDialect final : public TSqlDialect {
public:
  TDBType Kind() const override { return QXDBT_MYSQL; }
  QString QuoteIdent(const QString& n) const override { return QLatin1Char('`') + n + QLatin1Char('`'); }
  QString ColumnType(const QString& t, int size) const override { return CommonType(t, size, "DECIMAL(19,4)", "DOUBLE", "tinyint(1)"); }
  QString YearMonth(const QString& e) const override { return QStringLiteral("DATE_FORMAT(%1,'%Y%m')").arg(e); }
  QString TopN(const QString& s, int n) const override { return QStringLiteral("select %1 limit %2").arg(s, QString::number(n)); }
  QString IfNull(const QString& e, const QString& f) const override { return QStringLiteral("IfNull(%1,%2)").arg(e, f); }
  QStringList TruncateStatements(const QString& t, const QString&) const override {
    return {QStringLiteral("Truncate Table `%1`").arg(t)};
  }
  QString IdentityQuery() const override { return QStringLiteral("select last_insert_id()"); }
  QStringList BeginStatements(bool lock, const QString& db) const override {
    if (!lock) return {};
    return {QStringLiteral("select GET_LOCK(%1, 30)").arg(QuotedStr(db + QStringLiteral(".stock")))};
  }
  QStringList ReleaseStatements(bool lock, const QString& db) const override {
    if (!lock) return {};
    return {QStringLiteral("select RELEASE_LOCK(%1)").arg(QuotedStr(db + QStringLiteral(".stock")))};
  }
};

// SQLite. Identifiers use brackets, and the key of the last insert comes from last_insert_rowid.
class TSQLiteDialect final : public TSqlDialect {
public:
  TDBType Kind() const override { return QXDBT_SQLITE; }
  QString QuoteIdent(const QString& n) const override { return QLatin1Char('[') + n + QLatin1Char(']'); }
  QString ColumnType(const QString& t, int size) const override { return CommonType(t, size, "Currency", "Float", "Bit"); }
  QString YearMonth(const QString& e) const override { return QStringLiteral("strftime('%Y%m', %1)").arg(e); }
  QString TopN(const QString& s, int n) const override { return QStringLiteral("select %1 limit %2").arg(s, QString::number(n)); }
  QString IfNull(const QString& e, const QString& f) const override { return QStringLiteral("IfNull(%1,%2)").arg(e, f); }
  QStringList TruncateStatements(const QString& t, const QString&) const override {
    // The table's row in sqlite_sequence holds its AUTOINCREMENT counter, so deleting that row
    // restarts the keys.
    return {QStringLiteral("Delete from [%1]").arg(t),
            QStringLiteral("Delete from sqlite_sequence where name=%1").arg(QuotedStr(t))};
  }
  QString IdentityQuery() const override { return QStringLiteral("select last_insert_rowid()"); }
  // SQLite: the write lock of the whole file is taken by BEGIN IMMEDIATE.
  QStringList BeginStatements(bool, const QString&) const override { return {QStringLiteral("BEGIN IMMEDIATE")}; }
  // The commit or rollback ends the BEGIN IMMEDIATE transaction and with it the file lock, so
  // there is nothing to release.
  QStringList ReleaseStatements(bool, const QString&) const override { return {}; }
};

// Fallback for an unknown kind. YearMonth returns the expression unchanged, TopN adds no limit and
// IdentityQuery always yields 0.
class TNoneDialect final : public TSqlDialect {
public:
  TDBType Kind() const override { return QXDBT_NONE; }
  QString QuoteIdent(const QString& n) const override { return QLatin1Char('[') + n + QLatin1Char(']'); }
  QString ColumnType(const QString& t, int size) const override { return CommonType(t, size, "Currency", "Float", "Bit"); }
  QString YearMonth(const QString& e) const override { return e; }
  QString TopN(const QString& s, int) const override { return QStringLiteral("select ") + s; }
  QString IfNull(const QString& e, const QString& f) const override { return QStringLiteral("IfNull(%1,%2)").arg(e, f); }
  QStringList TruncateStatements(const QString& t, const QString&) const override { return {QStringLiteral("Delete from ") + t}; }
  QString IdentityQuery() const override { return QStringLiteral("select 0"); }
};
}  // namespace

// The instances are function-local statics, built once on first use and living to program end, so
// callers may keep the returned reference. Any kind not listed gets the fallback.
const TSqlDialect& TSqlDialect::For(TDBType type) {
  static const TMSSQLDialect mssql;
  static const TAccessDialect access;
  static const TMySQLDialect mysql;
  static const TSQLiteDialect sqlite;
  static const TNoneDialect none;
  switch (type) {
    case QXDBT_MSSQL: return mssql;
    case QXDBT_ACCESS: return access;
    case QXDBT_MYSQL: return mysql;
    case QXDBT_SQLITE: return sqlite;
    default: return none;
  }
}
