/*
 * Runs hand-written SQL on one Qt connection and turns failures into exceptions. Every statement
 * first passes EnsureConnection, which checks for a cancelled job and, outside a transaction,
 * reopens a session marked lost through OnReconnect. Open, RecordExist, RecordCount, the GetField
 * reads, LoadStrings, GetFormGrant and ExecSQL all share FQuery, so each call discards the
 * previous result there. ReadRows and ForEachRow use a query of their own, and prepared statements
 * are cached by their exact text in FPrepared or, on SQLite, in TLiteStatements. TTransaction
 * marks the agent with FInTransaction, begins through the dialect's statements, writes the noted
 * journal entries at commit and rolls back from its destructor whatever was not committed.
 */
#include "TDBAgent.h"
#include "TOpJournal.h"
#include "TLiteStatements.h"
#include "TLongJob.h"
#include "TMySqlStream.h"

#include "KorvathError.h"
#include "TMessages.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {
// Both MSSQL and Access go through QODBC, and MySQL accepts either Qt driver name. Any other type
// yields false, so the constructor throws for it.
bool DriverServes(const QString& driver, TDBType type) {
  switch (type) {
    case QXDBT_MSSQL:
    case QXDBT_ACCESS: return driver == QLatin1String("QODBC");
    case QXDBT_MYSQL: return driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB");
    case QXDBT_SQLITE: return driver == QLatin1String("QSQLITE");
    default: return false;
  }
}

// Bool counts as numeric here. GetFieldDou applies this test both to the value's own type and to
// the column's declared type.
bool IsNumericType(int typeId) {
  switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::Bool:
      return true;
    default: return false;
  }
}
}  // namespace

TDBAgent::TDBAgent(const QSqlDatabase& connection, TDBType dbType) : FDBType(dbType), FConnection(connection) {
  if (dbType == QXDBT_NONE) throw EKorvathError(QStringLiteral("错误001：数据库类型错误！"));
  if (!DriverServes(connection.driverName(), dbType)) throw EKorvathError(QStringLiteral("错误：数据库类型与连接控件不匹配！"));
  FQuery = QSqlQuery(FConnection);
}

// finish() releases any result still held by FQuery before it is reused; FSQL only records the
// text.
void TDBAgent::SetQuerySQLText(const QString& sql) {
  FQuery.finish();
  FSQL = sql;
}

void TDBAgent::Fail(const QString& sql, bool showMsg) { Fail(FQuery.lastError(), sql, showMsg); }

// Loss of the connection is tested first, so a dead session throws EConnectionLost instead of
// ESqlError. An empty or blank driver message is replaced by a generic one, and the current
// FAction travels with the exception.
void TDBAgent::Fail(const QSqlError& error, const QString& sql, bool showMsg) {
  if (NoteConnectionLoss(error)) ThrowConnectionLost(sql, showMsg);
  if (showMsg) Msg().Error(QStringLiteral("错误002：SQL语句错误！") + QStringLiteral("\n\r") + sql);
  const QString dbText = error.text();
  throw ESqlError(dbText.trimmed().isEmpty() ? QStringLiteral("SQL语句错误") : dbText, sql, FAction);
}

QString TDBAgent::ConnectionLostText() {
  return QStringLiteral("数据库连接已断开，本次操作没有完成。请检查网络和数据库服务器后再操作一次，程序会重新连接数据库。");
}

// A closed connection or Qt's ConnectionError type counts as lost for every kind except SQLite,
// which the later assignment overrides. For example, a MySQL statement failing with native code
// "2013" is lost even when Qt files it as a StatementError.
bool TDBAgent::NoteConnectionLoss(const QSqlError& error) {
  bool lost = !FConnection.isOpen() || error.type() == QSqlError::ConnectionError;
  const QString code = error.nativeErrorCode().trimmed();
  switch (FDBType) {
    case QXDBT_MYSQL: {
      // server gone away, lost during the query, session killed, idle timeout, shutdown
      static const QStringList codes{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                     QStringLiteral("1927"), QStringLiteral("4031"), QStringLiteral("1053")};
      lost = lost || codes.contains(code);
      break;
    }
    case QXDBT_MSSQL:
    case QXDBT_ACCESS: lost = lost || code.startsWith(QLatin1String("08")); break;  // SQLSTATE class 08: connection
    case QXDBT_SQLITE:
      // Qt's SQLite driver files every failed step (a constraint, a trigger's abort) as a
      // connection error; a file connection is lost only when it is closed
      lost = !FConnection.isOpen();
      break;
    default: break;
  }
  // The flag only ever turns on here; only a successful reconnect in EnsureConnection turns it
  // off.
  if (lost) FConnectionLost = true;
  return lost;
}

// Sets the flag itself because TTransaction calls it directly, so the next EnsureConnection still
// attempts the reconnect.
void TDBAgent::ThrowConnectionLost(const QString& sql, bool showMsg, const QString& text) {
  FConnectionLost = true;
  const QString message = text.isEmpty() ? ConnectionLostText() : text;
  if (showMsg) Msg().Error(message);
  throw EConnectionLost(message, sql, FAction, showMsg);
}

void TDBAgent::EnsureConnection(bool showMsg) {
  // Each statement of a cancelled job stops before it starts.
  JobCheckpoint();  // every statement of a cancelled job stops before it starts
  if (!FConnectionLost) return;
  // a transaction cut off stays failed: its statements are not carried on a new session
  if (FInTransaction || !OnReconnect) ThrowConnectionLost({}, showMsg);
  // The old query and prepared statements belong to the closed session, so they are dropped before
  // OnReconnect reopens it.
  FQuery.clear();
  ReleaseStatements();  // prepared on the old session, which is closed now
  try {
    OnReconnect();
  } catch (const EKorvathError& e) {
    ThrowConnectionLost({}, showMsg, QStringLiteral("数据库连接已断开，重新连接失败：") + e.Message());
  }
  // The flag is cleared only after OnReconnect returns; a failed reconnect leaves it set, and the
  // next statement tries again.
  FQuery = QSqlQuery(FConnection);
  FConnectionLost = false;
}

// Uses the shared FQuery, so its rows replace any earlier result until the next call. RecordCount
// needs forwardOnly false to scroll.
void TDBAgent::Open(const QString& sql, bool showMsg, bool forwardOnly) {
  EnsureConnection(showMsg);
  SetQuerySQLText(sql);
  FQuery.setForwardOnly(forwardOnly);
  if (!FQuery.exec(sql)) Fail(sql, showMsg);
}

QList<QSqlRecord> TDBAgent::ReadRows(const QString& sql, bool showMsg, QSqlRecord* columns) { return ReadRows(sql, {}, showMsg, columns); }

// ForEachRow fills fields with the column descriptions right after exec, before any row arrives.
// Each row is then a copy of that record with its values set. For a three-column statement, every
// returned record has those three named fields.
QList<QSqlRecord> TDBAgent::ReadRows(const QString& sql, const std::function<bool(qsizetype)>& progress, bool showMsg, QSqlRecord* columns) {
  QList<QSqlRecord> rows;
  // every row shares the field descriptions of the first: only the values are its own
  QSqlRecord fields;
  int count = 0;
  ForEachRow(
      sql,
      [&](const QSqlQuery& q) {
        if (rows.isEmpty()) count = fields.count();
        QSqlRecord row = fields;
        for (int i = 0; i < count; ++i) row.setValue(i, q.value(i));
        rows.append(row);
      },
      progress, showMsg, &fields);
  // Assigned even when there were no rows, because the descriptions were taken after exec.
  if (columns) *columns = fields;
  return rows;
}

void TDBAgent::ForEachRow(const QString& sql, const std::function<void(const QSqlQuery&)>& row,
                          const std::function<bool(qsizetype)>& progress, bool showMsg, QSqlRecord* columns) {
  EnsureConnection(showMsg);
  // A query of its own leaves FQuery and its result untouched.
  QSqlQuery q(FConnection);
  q.setForwardOnly(true);
  if (!q.exec(sql)) Fail(q.lastError(), sql, showMsg);
  if (columns) {
    *columns = q.record();
    columns->clearValues();
  }
  qsizetype read = 0;
  while (q.next()) {
    row(q);
    ++read;
    // With 2500 rows, progress is called at 1000 and 2000, and the final JobRowsRead reports 2500.
    if (read % 1000 == 0) {
      JobRowsRead(read);
      if (progress && !progress(read)) throw EKorvathError(QStringLiteral("读取已取消"));
    }
  }
  // a read cut short (interrupted, connection gone) is no complete result
  JobCheckpoint();
  // next() returns false both at the end and on an error, so lastError tells a complete read from
  // a broken one.
  if (q.lastError().type() != QSqlError::NoError) Fail(q.lastError(), sql, showMsg);
  JobRowsRead(read);
}

bool TDBAgent::StreamsRows() const {
  // Only on MySQL, only when this agent is the current thread's job agent, and only when the
  // streaming reader is available for the connection.
  return FDBType == QXDBT_MYSQL && ThreadJobAgent() == this && TMySqlStream::Available(FConnection);
}

void TDBAgent::ForEachRowValues(const QString& sql, const std::function<void(const QVariantList&)>& row, bool showMsg,
                                QSqlRecord* columns) {
  EnsureConnection(showMsg);
  if (StreamsRows()) {
    // Frees any pending result on FQuery before the streaming read uses the same connection.
    FQuery.finish();
    qsizetype read = 0;
    QString error, code;
    const bool ok = TMySqlStream::Run(
        FConnection, sql, columns,
        [&](const QVariantList& values) {
          row(values);
          if (++read % 1000 == 0) JobRowsRead(read);
        },
        [] { return JobCancelRequested(); }, &error, &code);
    JobCheckpoint();
    // The stream's message and native code are wrapped in a QSqlError, so NoteConnectionLoss can
    // still match MySQL codes such as 2013.
    if (!ok) Fail(QSqlError(QStringLiteral("QMYSQL: Unable to execute query"), error, QSqlError::StatementError, code), sql, showMsg);
    JobRowsRead(read);
    return;
  }
  QVariantList values;
  // The column count is taken once, from the first row; the same list is refilled for every row.
  int count = -1;
  ForEachRow(
      sql,
      [&](const QSqlQuery& q) {
        if (count < 0) count = q.record().count();
        values.clear();
        for (int i = 0; i < count; ++i) values << q.value(i);
        row(values);
      },
      {}, showMsg, columns);
}

int TDBAgent::ForEachPrepared(const QString& sql, const QVariantList& binds, const std::function<void(const QVariantList&)>& row,
                              bool showMsg) {
  EnsureConnection(showMsg);
  if (FDBType == QXDBT_SQLITE) {
    // Created on first use and kept until ReleaseStatements.
    if (!FLite) FLite = std::make_unique<TLiteStatements>();
    int count = 0;
    QString error;
    switch (FLite->Run(FConnection, sql, binds, row, &count, &error)) {
      case TLiteStatements::TResult::Done: return count;
      // Fail never returns, so a failed run never reaches the NotServed case; only NotServed falls
      // back to Qt's driver.
      case TLiteStatements::TResult::Failed: Fail(QSqlError(QString(), error, QSqlError::StatementError), sql, showMsg);
      case TLiteStatements::TResult::NotServed: break;
    }
  }
  QVariantList values;
  int columns = -1;
  return ForEachPreparedQuery(
      sql, binds,
      [&](const QSqlQuery& q) {
        if (columns < 0) columns = q.record().count();
        values.clear();
        for (int i = 0; i < columns; ++i) values << q.value(i);
        row(values);
      },
      showMsg);
}

void TDBAgent::ReleaseStatements() {
  FPrepared.clear();
  if (FLite) FLite->Release();
}

TDBAgent::~TDBAgent() { ReleaseStatements(); }

// Statements are cached under their exact text, so two texts differing only in spacing are
// prepared separately. A statement that fails to prepare is never cached. Values are bound by
// position.
int TDBAgent::ForEachPreparedQuery(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row,
                                   bool showMsg) {
  EnsureConnection(showMsg);
  auto it = FPrepared.find(sql);
  if (it == FPrepared.end()) {
    auto q = std::make_shared<QSqlQuery>(FConnection);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) Fail(q->lastError(), sql, showMsg);
    it = FPrepared.insert(sql, q);
  }
  // the statement stays in the cache while it runs, even if `row` prepares another
  const std::shared_ptr<QSqlQuery> query = *it;
  QSqlQuery& q = *query;
  for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
  if (!q.exec()) {
    const QSqlError error = q.lastError();
    // Dropping a statement whose execution failed makes the next call with this text prepare it
    // afresh. The error is copied first, because the removal may destroy the query.
    FPrepared.remove(sql);
    Fail(error, sql, showMsg);
  }
  int count = 0;
  try {
    while (q.next()) {
      row(q);
      ++count;
    }
  } catch (...) {
    // The read is closed even when `row` throws, so the cached statement can run again on the next
    // call.
    q.finish();
    throw;
  }
  q.finish();  // no read left open on the session between calls
  return count;
}

// q.record() carries the current row's values as well as the column descriptions.
QList<QSqlRecord> TDBAgent::ReadPrepared(const QString& sql, const QVariantList& binds, bool showMsg) {
  QList<QSqlRecord> rows;
  ForEachPreparedQuery(
      sql, binds,
      [&rows](const QSqlQuery& q) {
        QSqlRecord row = q.record();
        rows.append(row);
      },
      showMsg);
  return rows;
}

bool TDBAgent::RecordExist(const QString& sql, bool showMsg) {
  Open(sql, showMsg, true);
  return FQuery.next();
}

// size() is -1 when the driver cannot report a count; then the query scrolls to the last row. For
// five rows, at() is 4, giving 5, and first() moves FQuery back to the start.
int TDBAgent::RecordCount(const QString& sql) {
  Open(sql, true, false);
  if (FQuery.size() >= 0) return FQuery.size();
  if (!FQuery.last()) return 0;
  const int n = FQuery.at() + 1;
  FQuery.first();
  return n;
}

QVariant TDBAgent::GetFieldVar(const QString& sql) {
  Open(sql, true, true);
  // Only the first column of the first row is read. No row gives an invalid QVariant, which
  // callers treat apart from NULL.
  if (!FQuery.next()) return {};
  return FQuery.value(0);
}

QString TDBAgent::GetFieldStr(const QString& sql, const QString& failValue) {
  const QVariant v = GetFieldVar(sql);
  // No row gives an empty string, not failValue; only a NULL gives failValue.
  if (!v.isValid()) return {};
  if (v.isNull()) return failValue;
  return VarToStr(v);
}

int TDBAgent::GetFieldInt(const QString& sql, int failValue) {
  const QVariant v = GetFieldVar(sql);
  if (!v.isValid()) return 0;
  if (v.isNull()) return failValue;
  if (v.typeId() == QMetaType::QString) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : int(v.toString().trimmed().toDouble());
  }
  return v.toInt();
}

double TDBAgent::GetFieldDou(const QString& sql, int failValue) {
  const QVariant v = GetFieldVar(sql);
  if (!v.isValid() || v.isNull()) return failValue;
  // Only numeric columns count; MySQL hands decimals over as text of a numeric field.
  const int fieldType = FQuery.record().field(0).metaType().id();
  if (IsNumericType(v.typeId())) return v.toDouble();
  if (FDBType != QXDBT_SQLITE && IsNumericType(fieldType)) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : failValue;
  }
  return failValue;
}

bool TDBAgent::GetFieldBool(const QString& sql, bool failValue) {
  const QVariant v = GetFieldVar(sql);
  if (!v.isValid()) return false;
  if (v.isNull()) return failValue;
  return VarToBool(v);
}

QString TDBAgent::KeyLiteral(const QVariant& value) {
  // Texts and characters are quoted through QuotedStr and doubles written through SqlNum; anything
  // else, such as 42, becomes VarToStr's text "42".
  if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QChar) return QuotedStr(value.toString());
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) return SqlNum(value.toDouble());
  return VarToStr(value);
}

QString TDBAgent::VarToStr(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    // Fifteen significant digits in 'g' form: 0.1 gives "0.1" and 1e20 gives "1e+20".
    case QMetaType::Double: case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
  }
}

bool TDBAgent::VarToBool(const QVariant& value) {
  // "true" and "false" match in any case. Other text is read as a number, so "2" is true and
  // "abc", parsed as 0, is false.
  if (value.typeId() == QMetaType::QString) {
    const QString t = value.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return t.toDouble() != 0;
  }
  return value.toDouble() != 0;
}

QVariant TDBAgent::GetFieldVar(const QString& table, const QString& keyField, const QVariant& keyValue,
                               const QString& resultField, const QString& filter) {
  // Table, field and filter names go into the statement as given; only the key value is turned
  // into a literal.
  QString sql = QStringLiteral("SELECT ") + resultField + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
                keyField + QStringLiteral(" = ") + KeyLiteral(keyValue);
  if (!filter.isEmpty()) sql += QStringLiteral(" And ") + filter;
  return GetFieldVar(sql);
}

QString TDBAgent::GetFieldStr(const QString& table, const QString& keyField, const QVariant& keyValue,
                              const QString& resultField, const QString& filter, const QString& failValue) {
  const QVariant v = GetFieldVar(table, keyField, keyValue, resultField, filter);
  if (!v.isValid()) return {};
  return v.isNull() ? failValue : VarToStr(v);
}

int TDBAgent::GetFieldInt(const QString& table, const QString& keyField, const QVariant& keyValue,
                          const QString& resultField, const QString& filter, int failValue) {
  const QVariant v = GetFieldVar(table, keyField, keyValue, resultField, filter);
  if (!v.isValid()) return 0;
  return v.isNull() ? failValue : int(v.toDouble());
}

double TDBAgent::GetFieldDou(const QString& table, const QString& keyField, const QVariant& keyValue,
                             const QString& resultField, const QString& filter, double failValue) {
  const QVariant v = GetFieldVar(table, keyField, keyValue, resultField, filter);
  // Unlike the single-statement GetFieldDou, no row gives 0 here rather than failValue.
  if (!v.isValid()) return 0;
  return v.isNull() ? failValue : v.toDouble();
}

bool TDBAgent::GetFieldBool(const QString& table, const QString& keyField, const QVariant& keyValue,
                            const QString& resultField, const QString& filter, bool failValue) {
  const QVariant v = GetFieldVar(table, keyField, keyValue, resultField, filter);
  if (!v.isValid()) return false;
  return v.isNull() ? failValue : VarToBool(v);
}

int TDBAgent::GetMaxInt(const QString& table, const QString& keyField) {
  // max() over an empty table yields NULL, which becomes the fall-back 0.
  return GetFieldInt(QStringLiteral("select max(%1) from %2").arg(keyField, table), 0);
}

QString TDBAgent::GetMaxStr(const QString& table, const QString& keyField) {
  return GetFieldStr(QStringLiteral("select max(%1) from %2").arg(keyField, table), QString());
}

bool TDBAgent::LoadStrings(const QString& sql, TIdNameList& list) {
  // The list is emptied first. The column count is read once before the loop; failures throw from
  // Open, so the result is always true.
  list.clear();
  Open(sql, true, true);
  const int columns = FQuery.record().count();
  while (FQuery.next()) {
    if (columns >= 2) list.append({FQuery.value(0).toInt(), VarToStr(FQuery.value(1))});
    else list.append({0, VarToStr(FQuery.value(0))});
  }
  return true;
}

bool TDBAgent::LoadStrings(const QString& sql, QStringList& list) {
  TIdNameList l;
  LoadStrings(sql, l);
  list.clear();
  // The ids of the two-column form are dropped; only the texts are kept.
  for (const auto& e : l) list << e.name;
  return true;
}

bool TDBAgent::LoadStrings(const QString& table, const QString& field, QStringList& list) {
  return LoadStrings(QStringLiteral("select ") + field + QStringLiteral(" from ") + table, list);
}

QStringList TDBAgent::GetFormGrant(const QString& formClass, int oprId) {
  // The operator id goes in as a number and the form code quoted; failures show no message box.
  const QString sql =
      QStringLiteral("select PrivilegeName from ((PV_Privilege left join PV_Form on PV_Form.FormId=PV_Privilege.FormId) "
                     "left join PV_RolePrivilege on PV_RolePrivilege.PrivilegeId=PV_Privilege.PrivilegeId) "
                     "left join PV_RoleOperator on PV_RoleOperator.RoleId=PV_RolePrivilege.RoleId "
                     "where PV_RoleOperator.OperatorId=") +
      QString::number(oprId) + QStringLiteral(" and ") + QStringLiteral("      PV_Form.FormCode=") + QuotedStr(formClass);
  Open(sql, false, true);
  QStringList list;
  while (FQuery.next()) list << VarToStr(FQuery.value(0));
  return list;
}

bool TDBAgent::ExecSQL(const QString& sql, bool raiseException, bool showMsg) {
  EnsureConnection(showMsg);
  SetQuerySQLText(sql);
  if (FQuery.exec(sql)) return true;
  // Without raising, a lost connection is still marked through NoteConnectionLoss, so the next
  // EnsureConnection reconnects. EnsureConnection itself can still throw.
  if (!raiseException) {
    if (NoteConnectionLoss(FQuery.lastError())) {
      if (showMsg) Msg().Error(ConnectionLostText());
      return false;
    }
    if (showMsg) Msg().Error(QStringLiteral("错误002：SQL语句错误！") + QStringLiteral("\n\r") + sql);
    return false;
  }
  Fail(sql, showMsg);
}

int TDBAgent::GetIdentity() {
  return GetFieldInt(Dialect().IdentityQuery(), 0);
}

void TDBAgent::TruncateTable(const QString& table, const QString& autoIncrementField) {
  for (const QString& s : Dialect().TruncateStatements(table, autoIncrementField)) ExecSQL(s, true, true);
}

// ---- TTransaction

TTransaction::TTransaction(TDBAgent& agent, bool stockLock) : FAgent(agent), FStockLock(stockLock) {
  // Checked before anything runs, so a refused nesting leaves the open transaction and the agent
  // unchanged.
  if (FAgent.FInTransaction) throw EKorvathError(QStringLiteral("内部错误：事务不能嵌套！"));
  // A lost session is reopened here, while FInTransaction is still false, since it cannot be
  // reopened once the transaction is marked open.
  FAgent.EnsureConnection();
  FAgent.FJournalNotes.clear();
  // a read left open on the shared query would keep SQLite from beginning the write
  FAgent.Query().finish();
  const QString dbName = FAgent.Connection().databaseName();
  const QStringList begin = FAgent.Dialect().BeginStatements(stockLock, dbName);
  if (FAgent.DBType() == QXDBT_MYSQL && stockLock) {
    // The first begin statement must return exactly 1; no row, NULL or any other value reports the
    // database as busy. FLocked then makes Release run the dialect's release statements.
    const QVariant got = FAgent.GetFieldVar(begin.first());
    if (!got.isValid() || got.isNull() || got.toInt() != 1) throw EKorvathError(QStringLiteral("数据库忙，请稍后再试！"));
    FLocked = true;
  }
  if (FAgent.DBType() == QXDBT_SQLITE) {
    for (const QString& s : begin) {
      QSqlQuery q(FAgent.Connection());
      if (!q.exec(s)) {
        // Frees a stock lock already taken before reporting; texts containing "locked" or "busy"
        // become the busy message.
        Release();
        if (FAgent.NoteConnectionLoss(q.lastError())) FAgent.ThrowConnectionLost(s, true);
        const QString err = q.lastError().text();
        if (err.contains(QLatin1String("locked"), Qt::CaseInsensitive) || err.contains(QLatin1String("busy"), Qt::CaseInsensitive))
          throw EKorvathError(QStringLiteral("数据库忙，请稍后再试！"));
        throw ESqlError(err, s);
      }
    }
  } else {
    QSqlDatabase db = FAgent.Connection();
    if (!db.transaction()) {
      Release();
      if (FAgent.NoteConnectionLoss(db.lastError())) FAgent.ThrowConnectionLost(QStringLiteral("BEGIN"), true);
      throw ESqlError(db.lastError().text(), QStringLiteral("BEGIN"));
    }
    if (FAgent.DBType() == QXDBT_MSSQL && stockLock) {
      try {
        // The stock-lock statement runs inside the open transaction; if it fails, the transaction
        // is rolled back and the database reported busy. FLocked stays false on MSSQL, so Release
        // does nothing there.
        FAgent.ExecSQL(begin.first(), true, false);
      } catch (...) {
        db.rollback();
        throw EKorvathError(QStringLiteral("数据库忙，请稍后再试！"));
      }
    }
  }
  // Set only after every begin step succeeded, so the destructor never rolls back a transaction
  // that did not begin.
  FOpen = true;
  FAgent.FInTransaction = true;
}

TTransaction::~TTransaction() {
  if (FOpen) Rollback();
}

void TTransaction::Commit() {
  if (!FOpen) return;
  // If the job was cancelled this throws while FOpen is still true, and the destructor rolls back.
  JobBeforeCommit();  // a cancelled job rolls back instead (the destructor)
  // the action's journal entries go into the same transaction; a failure rolls both back
  try {
    WriteNotedJournal(FAgent);
  } catch (...) {
    Rollback();
    throw;
  }
  FAgent.Query().finish();
  bool ok;
  QSqlError err;
  if (FAgent.DBType() == QXDBT_SQLITE) {
    QSqlQuery q(FAgent.Connection());
    ok = q.exec(QStringLiteral("COMMIT"));
    err = q.lastError();
  } else {
    QSqlDatabase db = FAgent.Connection();
    ok = db.commit();
    err = db.lastError();
  }
  if (!ok) {
    // Rolling back first resets the flags and frees the lock, whichever exception follows.
    Rollback();
    // cut off while committing: whether the server kept the work is not known here
    if (FAgent.NoteConnectionLoss(err))
      FAgent.ThrowConnectionLost(QStringLiteral("COMMIT"), true,
                                 QStringLiteral("提交时数据库连接已断开，无法确定本次操作是否已保存。请重新打开数据查看后再操作。"));
    throw ESqlError(err.text(), QStringLiteral("COMMIT"));
  }
  FOpen = false;
  // Cleared before Release and JobAfterCommit, so a later failure there leaves no open transaction
  // for the destructor to roll back.
  FAgent.FInTransaction = false;
  Release();
  JobAfterCommit();
}

void TTransaction::Rollback() {
  // The notes are dropped even when nothing is open. The outcome of ROLLBACK itself is not
  // checked.
  FAgent.FJournalNotes.clear();
  if (!FOpen) return;
  FAgent.Query().finish();
  if (FAgent.DBType() == QXDBT_SQLITE) {
    QSqlQuery q(FAgent.Connection());
    q.exec(QStringLiteral("ROLLBACK"));
  } else {
    QSqlDatabase db = FAgent.Connection();
    db.rollback();
  }
  FOpen = false;
  FAgent.FInTransaction = false;
  Release();
}

// FLocked is cleared before the statements run, so a second call does nothing; their results are
// not checked.
void TTransaction::Release() {
  if (!FLocked) return;
  FLocked = false;
  for (const QString& s : FAgent.Dialect().ReleaseStatements(FStockLock, FAgent.Connection().databaseName())) {
    QSqlQuery q(FAgent.Connection());
    q.exec(s);
  }
}
