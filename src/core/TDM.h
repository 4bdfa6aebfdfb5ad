#pragma once
// The data module: the one database connection of the run, its agent and the lookup
// lists that many windows share.
#include "KorvathApp.h"
#include "TDBAgent.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <functional>
#include <memory>

// How to reach a database: kind and connection values.
struct TConnectionInfo {
  TDBType type = QXDBT_NONE;
  QString server;    // host, "host:port" for MySQL; server or instance for SQL Server
  QString database;  // catalogue name; the file name for SQLite (relative to the program folder)
  QString user;
  QString password;
  static TConnectionInfo FromApp();
};

// Opens a connection of its own under the given name (database creation, other threads,
// tests). Throws EKorvathError with the driver's text when it cannot be opened.
QSqlDatabase OpenDatabaseConnection(const TConnectionInfo& info, const QString& connectionName);
// The ODBC connection text for SQL Server or an Access file, values brace-quoted.
QString OdbcConnectionString(const TConnectionInfo& info);
// The SQLite file of a connection: absolute as given, else in the program folder.
QString SQLiteFilePath(const QString& database);
// Copies a file over another through a temporary file beside the target, so the target
// is either left as it was or replaced by a complete copy. False (target untouched)
// when the source is missing or unreadable or the copy cannot be written.
bool ReplaceFileWithCopy(const QString& source, const QString& target);

class TDM : public QObject {
  Q_OBJECT
public:
  // Opens the connection of App's kind; a failure is shown and leaves Connected() false.
  explicit TDM(QObject* parent = nullptr);
  // Opens the given connection instead of App's (tests, tools).
  explicit TDM(const TConnectionInfo& info, QObject* parent = nullptr);
  ~TDM() override;

  bool Connected() const { return FConnected; }
  // Gives the connection up (an unusable database found after opening, such as one of
  // another program): not connected from then on, as if it had never opened.
  void Disconnect();
  // The agent of the connection: on a long job's thread, the job's own connection.
  TDBAgent* DBAgent() const;
  TDBType DBType() const { return FInfo.type; }
  const TConnectionInfo& Info() const { return FInfo; }
  QSqlDatabase Database() const { return QSqlDatabase::database(FConnectionName, false); }
  const QString& ConnectionName() const { return FConnectionName; }
  const TSqlDialect& Dialect() const { return TSqlDialect::For(FInfo.type); }

  // Lookup lists opened at creation ("select * from <table> ").
  QSqlQueryModel* ADOQryBrand = nullptr;
  QSqlQueryModel* ADOQryMaterialType = nullptr;
  QSqlQueryModel* ADOQryModel = nullptr;
  QSqlQueryModel* ADOQryOperator = nullptr;
  QSqlQueryModel* ADOQryUnit = nullptr;
  void RefreshLookups();
  // Opens the connection again after it was lost (the agent calls it before the next
  // statement); throws EKorvathError with the driver's text when it cannot.
  void Reopen();

  // Set by the schema library: fills a newly created SQLite file with the catalogue,
  // views and first rows; brings an existing database to the current schema.
  static inline std::function<void(TDM&)> OnNewDatabase;
  static inline std::function<void(TDM&)> OnUpgradeSchema;

private:
  void Open();
  void OpenAccess();
  void OpenLookups();
  void MakeAgent();

  TConnectionInfo FInfo;
  QString FConnectionName;
  bool FConnected = false;
  std::unique_ptr<TDBAgent> FDBAgent;
};

// The one data module of the run.
extern TDM* DM;

// Fetches every row of a query model (lists load all rows before totals or export).
void FetchAllRows(QSqlQueryModel* model);
