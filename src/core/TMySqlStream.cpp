/*
 * Runs a statement through the MySQL/MariaDB client library's own calls on the session Qt's driver
 * already holds, fetching rows unbuffered. Client() resolves the needed functions once from the
 * first candidate library that loads and exports them all, and Handle() takes the session pointer
 * out of the driver's handle variant. For each result, DecodeType() maps every column header to a
 * Qt type once. Value() then turns each row's cells into variants of that type before the row
 * callback sees them. Run() relies on the function table and handle that Available() has
 * confirmed.
 */
#include "TMySqlStream.h"

#include <QDate>
#include <QDateTime>
#include <QLibrary>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlField>
#include <QTime>

namespace {
// The few calls of the client library (MariaDB Connector/C, libmysqlclient) used here.
struct MYSQL;
struct MYSQL_RES;
using MYSQL_ROW = char**;
// The leading part of MYSQL_FIELD, the same in Connector/C 3 and libmysqlclient.
struct MYSQL_FIELD_HEAD {
  // Only name, table, flags, charsetnr and type are read. The members before them keep the offsets
  // of the library's own struct, so removing or reordering any of them shifts every field read
  // after it.
  char* name;
  char* org_name;
  char* table;
  char* org_table;
  char* db;
  char* catalog;
  char* def;
  unsigned long length;
  unsigned long max_length;
  unsigned int name_length;
  unsigned int org_name_length;
  unsigned int table_length;
  unsigned int org_table_length;
  unsigned int db_length;
  unsigned int catalog_length;
  unsigned int def_length;
  unsigned int flags;
  unsigned int decimals;
  unsigned int charsetnr;
  int type;
};

// Function pointers resolved by name from the client library; ok is true only when all ten
// resolved.
struct TClient {
  int (*real_query)(MYSQL*, const char*, unsigned long) = nullptr;
  MYSQL_RES* (*use_result)(MYSQL*) = nullptr;
  unsigned int (*num_fields)(MYSQL_RES*) = nullptr;
  MYSQL_ROW (*fetch_row)(MYSQL_RES*) = nullptr;
  unsigned long* (*fetch_lengths)(MYSQL_RES*) = nullptr;
  void (*free_result)(MYSQL_RES*) = nullptr;
  unsigned int (*err_no)(MYSQL*) = nullptr;
  const char* (*error)(MYSQL*) = nullptr;
  MYSQL_FIELD_HEAD* (*fetch_field_direct)(MYSQL_RES*, unsigned int) = nullptr;
  unsigned int (*field_count)(MYSQL*) = nullptr;
  bool ok = false;
};

// The table is built once, in a function-local static. The first candidate library that loads and
// exports all ten functions wins. When none does, ok stays false and the pointers keep whatever
// the last loaded library gave.
const TClient& Client() {
  static const TClient client = [] {
    TClient c;
    // the library Qt's driver has loaded already: resolving takes no second copy
    for (const auto& [name, version] : {std::pair{"mariadb", 3}, std::pair{"mysqlclient", 21}, std::pair{"libmariadb", -1}}) {
      // QLibrary's destructor leaves the library loaded, so the resolved pointers stay valid after
      // lib goes out of scope.
      QLibrary lib(QString::fromLatin1(name), version);
      if (!lib.load()) continue;
      auto get = [&lib](const char* symbol) { return lib.resolve(symbol); };
      c.real_query = reinterpret_cast<decltype(c.real_query)>(get("mysql_real_query"));
      c.use_result = reinterpret_cast<decltype(c.use_result)>(get("mysql_use_result"));
      c.num_fields = reinterpret_cast<decltype(c.num_fields)>(get("mysql_num_fields"));
      c.fetch_row = reinterpret_cast<decltype(c.fetch_row)>(get("mysql_fetch_row"));
      c.fetch_lengths = reinterpret_cast<decltype(c.fetch_lengths)>(get("mysql_fetch_lengths"));
      c.free_result = reinterpret_cast<decltype(c.free_result)>(get("mysql_free_result"));
      c.err_no = reinterpret_cast<decltype(c.err_no)>(get("mysql_errno"));
      c.error = reinterpret_cast<decltype(c.error)>(get("mysql_error"));
      c.fetch_field_direct = reinterpret_cast<decltype(c.fetch_field_direct)>(get("mysql_fetch_field_direct"));
      c.field_count = reinterpret_cast<decltype(c.field_count)>(get("mysql_field_count"));
      c.ok = c.real_query && c.use_result && c.num_fields && c.fetch_row && c.fetch_lengths && c.free_result && c.err_no && c.error &&
             c.fetch_field_direct && c.field_count;
      if (c.ok) break;
    }
    return c;
  }();
  return client;
}

// The driver's handle is a variant holding the session pointer, and its type name is accepted
// under either spelling. A closed connection, a missing driver or any other handle type gives
// nullptr. The pointer itself is copied out of the variant's storage.
MYSQL* Handle(const QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant h = db.driver()->handle();
  if (!h.isValid() || (qstrcmp(h.typeName(), "MYSQL*") != 0 && qstrcmp(h.typeName(), "st_mysql*") != 0)) return nullptr;
  return *static_cast<MYSQL* const*>(h.constData());
}

// The field types as Qt's driver decodes them.
enum : int {
  // Only the codes DecodeType tells apart; any other code falls to text.
  tDecimal = 0, tTiny = 1, tShort = 2, tLong = 3, tFloat = 4, tDouble = 5, tNull = 6, tTimestamp = 7, tLongLong = 8, tInt24 = 9,
  tDate = 10, tTime = 11, tDateTime = 12, tYear = 13, tNewDate = 14, tVarChar = 15, tBit = 16, tTimestamp2 = 17, tDateTime2 = 18,
  tTime2 = 19, tNewDecimal = 246, tTinyBlob = 249, tMediumBlob = 250, tLongBlob = 251, tBlob = 252, tGeometry = 255
};
constexpr unsigned kUnsigned = 32;
constexpr unsigned kBinaryCharset = 63;

// Integer widths follow the kUnsigned flag bit, YEAR is always a signed int, and every decimal and
// float kind becomes double. Blob, geometry and bit columns are bytes only under kBinaryCharset
// and text otherwise. Example: a tLong column with flags 32 gives UInt, and with flags 0 gives
// Int.
QMetaType::Type DecodeType(const MYSQL_FIELD_HEAD& f) {
  const bool isUnsigned = f.flags & kUnsigned;
  switch (f.type) {
    case tTiny: return isUnsigned ? QMetaType::UChar : QMetaType::Char;
    case tShort: return isUnsigned ? QMetaType::UShort : QMetaType::Short;
    case tLong:
    case tInt24: return isUnsigned ? QMetaType::UInt : QMetaType::Int;
    case tYear: return QMetaType::Int;
    case tLongLong: return isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong;
    case tFloat:
    case tDouble:
    case tDecimal:
    case tNewDecimal: return QMetaType::Double;
    case tDate:
    case tNewDate: return QMetaType::QDate;
    case tTime:
    case tTime2: return QMetaType::QTime;
    case tDateTime:
    case tDateTime2:
    case tTimestamp:
    case tTimestamp2: return QMetaType::QDateTime;
    case tTinyBlob:
    case tMediumBlob:
    case tLongBlob:
    case tBlob:
    case tGeometry:
    case tBit: return f.charsetnr == kBinaryCharset ? QMetaType::QByteArray : QMetaType::QString;
    default: return QMetaType::QString;
  }
}

// A null data pointer is SQL NULL and gives a null variant of the column's type. Cells are read by
// length rather than up to a terminator, so binary data with zero bytes stays whole. Numbers parse
// from the UTF-8 text, and a failed parse yields 0. Char and Short come back as int variants and
// UChar and UShort as uint, wider than the field's own type.
QVariant Value(QMetaType::Type type, const char* data, unsigned long length) {
  if (!data) return QVariant(QMetaType(type));
  if (type == QMetaType::QByteArray) return QByteArray(data, qsizetype(length));
  const QString text = QString::fromUtf8(data, qsizetype(length));
  switch (type) {
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int: return QVariant(text.toInt());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt: return QVariant(text.toUInt());
    case QMetaType::LongLong: return QVariant(text.toLongLong());
    case QMetaType::ULongLong: return QVariant(text.toULongLong());
    case QMetaType::Double: return QVariant(text.toDouble());
    case QMetaType::QDate: return QVariant(QDate::fromString(text, Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(text, Qt::ISODate));
    case QMetaType::QDateTime: return QVariant(QDateTime::fromString(text, Qt::ISODate));
    default: return QVariant(text);
  }
}

// Reads of the same session never overlap (one thread per connection), but the library's
// table is shared: it is filled once.
QMutex gLoad;
}  // namespace

// Checks in order: the driver name, then a usable session handle, then a complete function table.
// The first call to Client() happens under gLoad.
bool TMySqlStream::Available(const QSqlDatabase& db) {
  if (db.driverName() != QLatin1String("QMYSQL") && db.driverName() != QLatin1String("QMARIADB")) return false;
  if (!Handle(db)) return false;
  QMutexLocker lock(&gLoad);
  return Client().ok;
}

// Because the result is unbuffered, its rows stay on the connection until free_result drains them.
// The session cannot take another statement before that. For this reason every exit after
// use_result frees the result, including a throw from row.
bool TMySqlStream::Run(const QSqlDatabase& db, const QString& sql, QSqlRecord* fields, const std::function<void(const QVariantList&)>& row,
                       const std::function<bool()>& stop, QString* error, QString* code) {
  const TClient& c = Client();
  MYSQL* my = Handle(db);
  // fail reads the session's last error, so it must run right after the failing library call,
  // before anything else uses the session.
  auto fail = [&] {
    if (error) *error = QString::fromUtf8(c.error(my));
    if (code) *code = QString::number(c.err_no(my));
    return false;
  };
  // The statement is sent as UTF-8 with an explicit length, so embedded zero bytes do not cut it
  // short.
  const QByteArray text = sql.toUtf8();
  if (c.real_query(my, text.constData(), static_cast<unsigned long>(text.size())) != 0) return fail();
  MYSQL_RES* result = c.use_result(my);
  if (!result) {
    // No result handle with a zero field count is a statement that returns no rows. With a nonzero
    // count a result was expected but could not be fetched, and that is reported as a failure.
    if (c.field_count(my) != 0) return fail();
    if (fields) *fields = QSqlRecord();  // a statement without rows
    return true;
  }
  const unsigned count = c.num_fields(result);
  QList<QMetaType::Type> types;
  QSqlRecord record;
  // Column types are decoded once here and reused for every row, in the same order as the row's
  // cells.
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD_HEAD* f = c.fetch_field_direct(result, i);
    types << DecodeType(*f);
    QSqlField field(QString::fromUtf8(f->name, f->name_length), QMetaType(types.last()), QString::fromUtf8(f->table, f->table_length));
    record.append(field);
  }
  if (fields) *fields = record;
  QVariantList values;
  values.reserve(count);
  bool ok = true;
  while (true) {
    // stop is asked before each fetch. Stopping returns true with the rows handed over so far, and
    // free_result discards the rest.
    if (stop && stop()) break;
    MYSQL_ROW r = c.fetch_row(result);
    if (!r) {
      // A null row ends the set, and only a nonzero error number turns that into a failure. An
      // empty result therefore returns true without calling row.
      if (c.err_no(my) != 0) ok = fail();
      break;
    }
    const unsigned long* lengths = c.fetch_lengths(result);
    // values is refilled for each row, so row must copy it if it keeps the values beyond the call.
    values.clear();
    for (unsigned i = 0; i < count; ++i) values << Value(types[int(i)], r[i], lengths[i]);
    try {
      row(values);
    } catch (...) {
      c.free_result(result);
      throw;
    }
  }
  // an unbuffered result is read to its end (or its error) before the session is free
  c.free_result(result);
  return ok;
}
