#pragma once
// The one channel for hand-written SQL on a connection: row tests, typed single-value
// reads with fall-backs for NULL, list loading, statements, the key of the last insert,
// emptying a table and an operator's rights on a window. A failed statement shows
// "错误002：SQL语句错误！" with the statement and then throws ESqlError to the caller.
#include "KorvathApp.h"
#include "TSqlDialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QHash>
#include <memory>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <functional>

class TLiteStatements;

// One entry of a loaded list: its text and, for two-column statements, the id.
struct TIdName {
  int id = 0;
  QString name;
  bool operator==(const TIdName&) const = default;
};
using TIdNameList = QList<TIdName>;

class TDBAgent {
public:
  // Throws "错误001：数据库类型错误！" for QXDBT_NONE and
  // "错误：数据库类型与连接控件不匹配！" when the connection's driver does not serve the kind.
  TDBAgent(const QSqlDatabase& connection, TDBType dbType);
  ~TDBAgent();
  TDBAgent(const TDBAgent&) = delete;
  TDBAgent& operator=(const TDBAgent&) = delete;

  TDBType DBType() const { return FDBType; }
  QSqlDatabase Connection() const { return FConnection; }
  QSqlQuery& Query() { return FQuery; }
  const TSqlDialect& Dialect() const { return TSqlDialect::For(FDBType); }

  void SetQuerySQLText(const QString& sql);

  bool RecordExist(const QString& sql, bool showMsg = true);
  int RecordCount(const QString& sql);

  // Invalid QVariant when there is no row; a NULL QVariant for a NULL column.
  QVariant GetFieldVar(const QString& sql);
  QString GetFieldStr(const QString& sql, const QString& failValue);
  int GetFieldInt(const QString& sql, int failValue);
  double GetFieldDou(const QString& sql, int failValue);
  bool GetFieldBool(const QString& sql, bool failValue);

  QVariant GetFieldVar(const QString& table, const QString& keyField, const QVariant& keyValue,
                       const QString& resultField, const QString& filter = {});
  QString GetFieldStr(const QString& table, const QString& keyField, const QVariant& keyValue,
                      const QString& resultField, const QString& filter, const QString& failValue);
  int GetFieldInt(const QString& table, const QString& keyField, const QVariant& keyValue,
                  const QString& resultField, const QString& filter, int failValue);
  double GetFieldDou(const QString& table, const QString& keyField, const QVariant& keyValue,
                     const QString& resultField, const QString& filter, double failValue);
  bool GetFieldBool(const QString& table, const QString& keyField, const QVariant& keyValue,
                    const QString& resultField, const QString& filter, bool failValue);

  int GetMaxInt(const QString& table, const QString& keyField);
  QString GetMaxStr(const QString& table, const QString& keyField);

  // One entry per row: the first column's text for one-column statements; for two or
  // more columns the second column's text carrying the first column as its id.
  bool LoadStrings(const QString& sql, TIdNameList& list);
  bool LoadStrings(const QString& sql, QStringList& list);
  bool LoadStrings(const QString& table, const QString& field, QStringList& list);
  // (boxes filled from a statement: LoadCombox and LoadListBox in QXWidgets.h)

  // Every row of a statement, read to the end on a query of its own, so no read stays
  // open on the connection afterwards (SQLite cannot begin a write while one is).
  // A failure shows the error box and throws ESqlError.
  // The statement's columns (names and types, no values) go to *columns when given, also
  // when there is no row.
  QList<QSqlRecord> ReadRows(const QString& sql, bool showMsg = true, QSqlRecord* columns = nullptr);
  // The same, calling progress(rows read so far) every thousand rows; false from it
  // stops the read with EKorvathError "读取已取消".
  QList<QSqlRecord> ReadRows(const QString& sql, const std::function<bool(qsizetype)>& progress, bool showMsg = true,
                             QSqlRecord* columns = nullptr);

  // Every row of a statement handed to `row` as it is read, on a forward-only query of
  // its own that is closed afterwards; `row` reads the values of the current row from
  // the query. *columns, when given, holds the statement's columns before the first row.
  // progress and failures as ReadRows.
  void ForEachRow(const QString& sql, const std::function<void(const QSqlQuery&)>& row,
                  const std::function<bool(qsizetype)>& progress = {}, bool showMsg = true, QSqlRecord* columns = nullptr);

  // Every row's values handed to `row` in column order as they are read. Inside a long
  // job on MariaDB/MySQL the rows stream from the server (StreamsRows), so they come
  // while the server still sends and the client keeps no copy of the whole result;
  // elsewhere as ForEachRow. *columns as ForEachRow; progress and failures as ReadRows.
  void ForEachRowValues(const QString& sql, const std::function<void(const QVariantList&)>& row, bool showMsg = true,
                        QSqlRecord* columns = nullptr);
  bool StreamsRows() const;

  // Rows of a statement with ? placeholders, bound in order. The statement is prepared
  // once per connection and kept for the next call with the same text: for the lookups
  // repeated on every scan or keystroke, which then cost the database's search alone.
  QList<QSqlRecord> ReadPrepared(const QString& sql, const QVariantList& binds, bool showMsg = true);
  // The same, each row's values handed to `row` in column order as it is read; returns
  // the number of rows. On SQLite the statement runs straight through the SQLite library
  // (TLiteStatements), with the values typed as Qt's driver types them.
  int ForEachPrepared(const QString& sql, const QVariantList& binds, const std::function<void(const QVariantList&)>& row,
                      bool showMsg = true);

  QStringList GetFormGrant(const QString& formClass, int oprId);

  bool ExecSQL(const QString& sql, bool raiseException = true, bool showMsg = true);
  int GetIdentity();
  void TruncateTable(const QString& table, const QString& autoIncrementField);

  // The key literal of a keyed read: texts quoted, other values as their text.
  static QString KeyLiteral(const QVariant& value);
  // Text form of a value read from the database (dates in the fixed formats).
  static QString VarToStr(const QVariant& value);
  static bool VarToBool(const QVariant& value);

  // ---- a lost connection (server restarted, network cut, session ended)
  // A statement that fails because the connection is gone marks it lost and throws
  // EConnectionLost with a Chinese message (shown first when showMsg); it is never
  // repeated. The next statement, the next user action, first reopens the connection
  // through OnReconnect (set by the data module) — never inside an open transaction.
  std::function<void()> OnReconnect;
  bool ConnectionLost() const { return FConnectionLost; }
  void EnsureConnection(bool showMsg = true);
  // Whether a failure means the connection is gone; marks it lost when so.
  bool NoteConnectionLoss(const QSqlError& error);
  [[noreturn]] void ThrowConnectionLost(const QString& sql, bool showMsg, const QString& text = {});
  static QString ConnectionLostText();

  // Used by TTransaction: a transaction is open on this connection.
  bool FInTransaction = false;
  // The user action now running on this connection; a failed statement's ESqlError carries it.
  QString FAction;
  // Operation journal entries noted by the open transaction (action, object kind, object
  // code, detail), written by its commit; whether the journal's tables exist (-1: not asked).
  QList<QStringList> FJournalNotes;
  int FJournalTables = -1;

  // Lets go of the statements kept prepared on the session; the session may then be
  // closed. (Reconnecting and destroying the agent do it themselves.)
  void ReleaseStatements();

private:
  void Open(const QString& sql, bool showMsg, bool forwardOnly);  // runs a statement that returns rows
  // ReadPrepared's and ForEachPrepared's way through Qt's driver
  int ForEachPreparedQuery(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row,
                           bool showMsg);
  [[noreturn]] void Fail(const QString& sql, bool showMsg);
  [[noreturn]] void Fail(const QSqlError& error, const QString& sql, bool showMsg);

  TDBType FDBType;
  QSqlDatabase FConnection;
  QSqlQuery FQuery;
  QString FSQL;
  QHash<QString, std::shared_ptr<QSqlQuery>> FPrepared;  // ReadPrepared's statements on this session
  std::unique_ptr<TLiteStatements> FLite;               // ForEachPrepared's on an SQLite session
  bool FConnectionLost = false;
};

// One write of a user action: begin (optionally under the database-wide stock lock),
// Commit(); the destructor rolls back what was not committed and releases the lock.
// Nesting on the same connection is refused.
class TTransaction {
public:
  explicit TTransaction(TDBAgent& agent, bool stockLock = false);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();
  void Rollback();

private:
  void Release();
  TDBAgent& FAgent;
  bool FStockLock;
  bool FOpen = false;
  bool FLocked = false;
};
