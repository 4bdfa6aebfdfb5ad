#pragma once
// Moving the books from a SQLite file onto a MySQL/MariaDB server: the new database is
// made by the same code as 创建 (tables, indexes, views, first rows), then every table
// is copied row for row with its ids, each identity counter is set past the highest id
// the file ever gave out, the copy is checked (row counts and id sums of every table,
// the stock, payables and receivables totals) and only then does Korvath.ini point at
// the server. Any failure or a cancel drops the new database and leaves the ini file as
// it was. The SQLite file is opened read-only and never changed.
#include "KorvathError.h"
#include "LaunchConfigLogic.h"

#include <QList>
#include <QStringList>
#include <QTextStream>
#include <QString>
#include <functional>

struct TMigrationProgress {
  QString stage;         // what is being done, for the user
  QString table;         // the table being copied (empty outside the copy)
  qint64 tableRows = 0;  // rows of that table copied so far
  qint64 tableTotal = 0;
  qint64 doneRows = 0;  // rows of all tables copied so far
  qint64 totalRows = 0;
  // "MStock 1000/5000（共 3000/20000 行）" style text
  QString Text() const;
};
// Called after each step and each batch of rows; returning false cancels the move.
using TMigrationProgressFn = std::function<bool(const TMigrationProgress&)>;

// The move was cancelled by the user; nothing is left behind.
class EMigrationCancelled : public EKorvathError {
public:
  EMigrationCancelled() : EKorvathError(QStringLiteral("迁移已取消，服务器上没有留下数据库，配置未改变。")) {}
};

struct TMigratedTable {
  QString table;
  qint64 rows = 0;
};

struct TMigrationResult {
  QList<TMigratedTable> tables;  // catalogue order
  qint64 totalRows = 0;
};

class TDatabaseMigration {
public:
  // Rows sent to the server in one insert statement.
  static constexpr int BatchRows = 1000;

  // Moves the SQLite file (a name relative to the program folder, or a path) into a new
  // database `server.database` on the server of `server` (kind QXDBT_MYSQL), then saves
  // `server` as the connection in iniFile. Throws EKorvathError whose message says
  // what failed (EMigrationCancelled after a cancel); the server then holds no new
  // database and the ini file is unchanged.
  static TMigrationResult MigrateToServer(const QString& sqliteFile, const TLaunchSettings& server, const QString& iniFile,
                                          const TMigrationProgressFn& progress = {});

  // Parses "mysql://user@host:port/db" (user and port optional, the password is never
  // part of it). Throws EKorvathError for anything else.
  static TLaunchSettings ParseServerUrl(const QString& url);
};

// The administrators' command line:
//   korvath --migrate-to mysql://user@host:port/db [--from <SQLite file>]
// moves the configured SQLite database (or the named file) onto the server, printing
// progress to `out` and the outcome to `err`/`out`. The password comes from the
// environment variable KORVATH_DB_PASSWORD, else from askPassword (the terminal).
// Returns the exit code: 0 moved, 1 failed (nothing left behind), 2 wrong arguments.
bool IsMigrateCommand(const QStringList& args);
int RunMigrateCommand(const QStringList& args, QTextStream& out, QTextStream& err, const std::function<QString()>& askPassword);
