#pragma once
// Statements kept prepared on an SQLite session and run straight through the SQLite
// library. Qt's driver describes a result's columns afresh on every execution; a lookup
// that runs on every scan at the till reads its row without that.
//
// The statements belong to the session they were prepared on. Release() finalizes them
// and must come before that session is closed (SQLite refuses to close a session that
// still has statements). Should a session be closed behind their back anyway, the next
// Run() notices the new session, finalizes them and closes the old one for good.
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

class TLiteStatements {
public:
  TLiteStatements() = default;
  ~TLiteStatements();
  TLiteStatements(const TLiteStatements&) = delete;
  TLiteStatements& operator=(const TLiteStatements&) = delete;

  enum class TResult { Done, NotServed, Failed };
  // Runs `sql` with `binds` (NULLs, whole numbers, doubles and texts) and hands each row's
  // values over in column order, typed as Qt's SQLite driver types them. NotServed: not an
  // open SQLite session, or a value of another kind: the caller takes Qt's way. Failed:
  // `error` holds SQLite's message.
  TResult Run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
              const std::function<void(const QVariantList&)>& row, int* count, QString* error);
  void Release();

private:
  sqlite3* FHandle = nullptr;  // the session the statements were prepared on
  QHash<QString, sqlite3_stmt*> FStatements;
};
