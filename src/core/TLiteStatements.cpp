/*
 * Runs SQL on the raw SQLite session beneath a Qt connection, keeping one prepared statement per
 * SQL text for reuse. Run finds the session through the driver's handle and finalizes the cached
 * statements if the session changed. It then reuses or prepares a statement, binds the values,
 * steps through the rows and hands each to the callback. Guards reset the statement on every way
 * out, and Release finalizes the cache and forgets the session.
 */
#include "TLiteStatements.h"

#include <QByteArray>
#include <QSqlDriver>

#include <sqlite3.h>

namespace {
// Only a driver whose handle is typed sqlite3* yields a session; a closed connection or another
// driver gives null, and Run returns NotServed.
sqlite3* SessionOf(const QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant h = db.driver()->handle();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(h.constData());
}

// NULL, the listed integer kinds, doubles and texts are bound directly; a bool, for one, is not
// listed and goes Qt's way.
bool Servable(const QVariant& v) {
  if (v.isNull()) return true;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::QString: return true;
    default: return false;  // dates, bytes and the rest keep Qt's own conversions
  }
}

// Resets the statement however the reading ends, so it holds no read lock between calls.
struct TReset {
  sqlite3_stmt* st;
  ~TReset() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
};
}  // namespace

TLiteStatements::~TLiteStatements() { Release(); }

void TLiteStatements::Release() {
  for (sqlite3_stmt* st : std::as_const(FStatements)) sqlite3_finalize(st);
  FStatements.clear();
  FHandle = nullptr;
}

TLiteStatements::TResult TLiteStatements::Run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
                                              const std::function<void(const QVariantList&)>& row, int* count, QString* error) {
  *count = 0;
  sqlite3* session = SessionOf(db);
  if (session != FHandle && !FStatements.isEmpty()) {
    // the session was closed and opened again without letting the statements go: Qt's
    // close could not close it while they lived, so it is closed here once they are gone
    sqlite3* old = FHandle;
    Release();
    sqlite3_close(old);
  }
  FHandle = session;
  if (!session) return TResult::NotServed;
  // Every bind is checked before any statement is prepared, so NotServed never leaves a statement
  // half bound.
  for (const QVariant& v : binds)
    if (!Servable(v)) return TResult::NotServed;

  sqlite3_stmt* st = FStatements.value(sql);
  sqlite3_stmt* own = nullptr;  // a statement for this run only
  // A cached statement still being stepped belongs to an outer Run on the same SQL; resetting it
  // would break that read, so this run prepares its own.
  if (!st || sqlite3_stmt_busy(st)) {
    sqlite3_stmt* fresh = nullptr;
    // The length is in bytes: UTF-16 code units times two.
    if (sqlite3_prepare16_v2(session, sql.utf16(), int(sql.size() * sizeof(QChar)), &fresh, nullptr) != SQLITE_OK || !fresh) {
      *error = QString::fromUtf8(sqlite3_errmsg(session));
      sqlite3_finalize(fresh);
      return TResult::Failed;
    }
    if (!st) FStatements.insert(sql, fresh);
    else own = fresh;  // the kept one is being read further up (a nested call)
    st = fresh;
  }
  // own is null for a cached statement, and finalizing null does nothing.
  struct TOwn {
    sqlite3_stmt* st;
    ~TOwn() { sqlite3_finalize(st); }
  } ownGuard{own};
  // Declared after ownGuard, so it is destroyed first: the statement is reset and unbound before a
  // one-off statement is finalized.
  TReset reset{st};

  for (int i = 0; i < binds.size(); ++i) {
    const QVariant& v = binds.at(i);
    int rc = SQLITE_OK;
    if (v.isNull()) {
      // SQLite parameters count from 1.
      rc = sqlite3_bind_null(st, i + 1);
    } else if (v.typeId() == QMetaType::Double) {
      rc = sqlite3_bind_double(st, i + 1, v.toDouble());
    } else if (v.typeId() == QMetaType::QString) {
      const QString text = v.toString();
      rc = sqlite3_bind_text16(st, i + 1, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    } else {
      // Int, UInt, Short and LongLong all bind as 64-bit integers.
      rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
    }
    if (rc != SQLITE_OK) {
      *error = QString::fromUtf8(sqlite3_errmsg(session));
      return TResult::Failed;
    }
  }

  const int columns = sqlite3_column_count(st);
  QVariantList values;
  values.reserve(columns);
  // On a failed step, count holds the rows already delivered.
  for (;;) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      *error = QString::fromUtf8(sqlite3_errmsg(session));
      return TResult::Failed;
    }
    // The same list is refilled for each row; a callback that keeps values must copy them.
    values.clear();
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: values << qlonglong(sqlite3_column_int64(st, i)); break;
        case SQLITE_FLOAT: values << sqlite3_column_double(st, i); break;
        case SQLITE_NULL: values << QVariant(); break;
        case SQLITE_BLOB:
          values << QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
          break;
        default: {
          const auto* text = static_cast<const QChar*>(sqlite3_column_text16(st, i));
          // bytes16 counts bytes; dividing by the size of QChar gives the character count.
          values << QString(text, sqlite3_column_bytes16(st, i) / int(sizeof(QChar)));
        }
      }
    }
    ++*count;
    row(values);
  }
  return TResult::Done;
}
