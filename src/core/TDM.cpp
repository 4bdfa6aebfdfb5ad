/*
 * Opens and keeps the run's database connection under a name unique to each TDM, with helpers for
 * connection values, connection text and file copies. A TDM takes its values from App or from the
 * caller and opens the connection. It wraps the connection in a TDBAgent whose reconnect hook
 * calls Reopen, then fills five lookup models from their tables. A new SQLite file is first filled
 * through OnNewDatabase, and OnUpgradeSchema runs on any connected database when set. Disconnect
 * and the destructor take things down in the reverse order: models, then agent, then connection.
 */
#include "TDM.h"

#include "KorvathError.h"
#include "TLongJob.h"
#include "TMessages.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSaveFile>

// The destructor clears it only when it points at the object being destroyed.
TDM* DM = nullptr;

namespace {
// Numbers the connections of all TDM instances so each gets its own name (korvath_0, korvath_1,
// ...); atomic, so instances made on several threads still get distinct numbers.
QAtomicInt gConnectionCounter;

// Quotes a connection-text value: closing braces are doubled and the whole is wrapped in braces,
// so a ';' or '}' inside a password cannot end the value early; e.g. a}b becomes {a}}b}.
QString Braced(const QString& v) {
  QString s = v;
  s.replace(QLatin1Char('}'), QLatin1String("}}"));
  return QLatin1Char('{') + s + QLatin1Char('}');
}

// Every kind other than MySQL and SQLite, QXDBT_ACCESS included, goes through ODBC.
const char* DriverOf(TDBType type) {
  switch (type) {
    case QXDBT_MYSQL: return "QMYSQL";
    case QXDBT_SQLITE: return "QSQLITE";
    default: return "QODBC";
  }
}

// Turns a failed setup statement into ESqlError carrying the driver's text and the statement.
void Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw ESqlError(q.lastError().text(), sql);
}

// The settings of a new session (every opening, and every reopening after a loss).
void PrepareSession(QSqlDatabase& db, TDBType type) {
  // NO_BACKSLASH_ESCAPES is appended to the current sql_mode; the TRIM drops the leading comma
  // left when the mode was empty.
  if (type == QXDBT_MYSQL) {
    Exec(db, QStringLiteral("SET NAMES utf8mb4"));
    Exec(db, QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES'))"));
  } else if (type == QXDBT_SQLITE) {
    Exec(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    // write-ahead log: a long job reading on a connection of its own and a save on the
    // window's connection do not wait for each other. Kept in the file; a file that
    // cannot take it (read-only folder) stays in its journal mode.
    if (!db.databaseName().startsWith(QLatin1Char(':'))) {
      QSqlQuery q(db);
      q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
  }
}
}  // namespace

// Without App the result keeps type QXDBT_NONE, which Open treats as nothing to open.
TConnectionInfo TConnectionInfo::FromApp() {
  TConnectionInfo i;
  if (!App) return i;
  i.type = App->FDBType;
  i.server = App->FServer;
  i.database = App->FDBName;
  i.user = App->FDBUser;
  i.password = App->FDBPassword;
  return i;
}

QString SQLiteFilePath(const QString& database) {
  QString name = database.trimmed();
  // A blank or whitespace-only name falls back to Korvath.db; a relative name is resolved by
  // AppFile.
  if (name.isEmpty()) name = QStringLiteral("Korvath.db");
  if (QDir::isAbsolutePath(name)) return name;
  return AppFile(name);
}

QString OdbcConnectionString(const TConnectionInfo& info) {
  // QXDBT_ACCESS ignores server, database, user and password and points at Korvath.mdb from
  // AppFile.
  if (info.type == QXDBT_ACCESS)
    return QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") + Braced(AppFile(QStringLiteral("Korvath.mdb"))) +
           QLatin1Char(';');
#ifdef Q_OS_WIN
  // The ODBC driver name depends on the platform.
  const QString driver = QStringLiteral("{SQL Server}");
#else
  const QString driver = QStringLiteral("{FreeTDS}");
#endif
  return QStringLiteral("DRIVER=") + driver + QStringLiteral(";SERVER=") + Braced(info.server.trimmed()) +
         QStringLiteral(";DATABASE=") + Braced(info.database.trimmed()) + QStringLiteral(";UID=") + Braced(info.user) + QStringLiteral(";PWD=") + Braced(info.password) +
         QLatin1Char(';');
}

bool ReplaceFileWithCopy(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // With direct-write fallback off, a target folder that cannot hold a temporary file makes the
  // copy fail instead of writing over the target in place.
  QSaveFile out(target);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return false;
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (out.write(chunk) != chunk.size()) {
      out.cancelWriting();
      return false;
    }
  // read() also returns empty on a read error, so the loop's end alone does not prove the whole
  // source was copied.
  if (in.error() != QFileDevice::NoError) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

QSqlDatabase OpenDatabaseConnection(const TConnectionInfo& info, const QString& connectionName) {
  if (info.type == QXDBT_NONE) throw EKorvathError(QStringLiteral("错误001：数据库类型错误！"));
  // Qt replaces any earlier connection registered under the same name.
  QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(DriverOf(info.type)), connectionName);
  switch (info.type) {
    case QXDBT_SQLITE:
      db.setDatabaseName(SQLiteFilePath(info.database));
      // A statement waits up to 30 s for a lock held by another connection before failing as busy.
      db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
      break;
    case QXDBT_MYSQL: {
      QString host = info.server.trimmed();
      int port = 3306;
      // A trailing ':port' or ',port' overrides 3306, e.g. dbhost:3307 gives host dbhost and port
      // 3307; a suffix that is not a number leaves the whole text as the host.
      const int sep = host.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
      if (sep > 0) {
        bool ok = false;
        const int p = host.mid(sep + 1).toInt(&ok);
        if (ok) { port = p; host = host.left(sep); }
      }
      db.setHostName(host.isEmpty() ? QStringLiteral("localhost") : host);
      db.setPort(port);
      db.setDatabaseName(info.database.trimmed());
      db.setUserName(info.user);
      db.setPassword(info.password);
      // FOUND_ROWS: an update that matches a row counts it even when the value is unchanged
      db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_RECONNECT=0;CLIENT_FOUND_ROWS"));
      break;
    }
    default:
      db.setDatabaseName(OdbcConnectionString(info));
      break;
  }
  // The handle is dropped before removeDatabase because Qt removes a connection cleanly only when
  // no QSqlDatabase copy of it is alive.
  if (!db.open()) {
    const QString err = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    throw EKorvathError(QStringLiteral("数据库连接失败：") + err);
  }
  // A session that fails its setup is closed and unregistered too, so a failed open never leaves
  // the name registered.
  try {
    PrepareSession(db, info.type);
  } catch (const EKorvathError&) {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    throw;
  }
  return db;
}

// Query models fetch in batches; this pulls every remaining batch so counts and totals cover the
// whole result.
void FetchAllRows(QSqlQueryModel* model) {
  while (model->canFetchMore()) model->fetchMore();
}

TDM::TDM(QObject* parent) : TDM(TConnectionInfo::FromApp(), parent) {}

TDM::TDM(const TConnectionInfo& info, QObject* parent) : QObject(parent), FInfo(info) {
  setObjectName(QStringLiteral("DM"));
  // Qt keeps connections in one process-wide registry by name, hence a distinct name per instance.
  FConnectionName = QStringLiteral("korvath_%1").arg(gConnectionCounter.fetchAndAddOrdered(1));
  // The models are children of this object and created before Open, so OpenLookups always has
  // them.
  ADOQryBrand = new QSqlQueryModel(this);
  ADOQryMaterialType = new QSqlQueryModel(this);
  ADOQryModel = new QSqlQueryModel(this);
  ADOQryOperator = new QSqlQueryModel(this);
  ADOQryUnit = new QSqlQueryModel(this);
  Open();
}

void TDM::Open() {
  if (FInfo.type == QXDBT_NONE) return;
  if (FInfo.type == QXDBT_ACCESS) {
    OpenAccess();
  } else {
    bool isNewFile = false;
    // Checked before opening, because opening an SQLite file that does not exist creates it.
    if (FInfo.type == QXDBT_SQLITE) isNewFile = !QFileInfo::exists(SQLiteFilePath(FInfo.database));
    try {
      OpenDatabaseConnection(FInfo, FConnectionName);
    } catch (const EKorvathError& e) {
      Msg().Error(e.Message());
      return;
    }
    // The agent is made only after a successful open, so FDBAgent and FConnected are set together.
    MakeAgent();
    FConnected = true;
    // isNewFile can only be true for SQLite, so OnNewDatabase runs only for a freshly created
    // file.
    if (isNewFile && OnNewDatabase) {
      try {
        OnNewDatabase(*this);
      } catch (const EKorvathError& e) {
        // A half-built file would be taken for a database next time: remove it.
        Msg().Error(QStringLiteral("创建数据库失败：") + e.Message());
        FDBAgent.reset();
        FConnected = false;
        // The session is closed and unregistered first, so the file is removed with no session on
        // it.
        QSqlDatabase::database(FConnectionName, false).close();
        QSqlDatabase::removeDatabase(FConnectionName);
        QFile::remove(SQLiteFilePath(FInfo.database));
        return;
      }
    }
  }
  if (!FConnected) return;
  // Runs for every connected kind, Access included; a failed upgrade is shown and the lookups
  // still load.
  if (OnUpgradeSchema) {
    try {
      OnUpgradeSchema(*this);
    } catch (const EKorvathError& e) {
      Msg().Error(e.Message());
    }
  }
  OpenLookups();
}

void TDM::OpenAccess() {
  // Korvath.bak is the spare copy: refreshed after each good open, and copied back when the driver
  // reports the file's format as unrecognized.
  const QString mdb = AppFile(QStringLiteral("Korvath.mdb"));
  const QString bak = AppFile(QStringLiteral("Korvath.bak"));
  try {
    OpenDatabaseConnection(FInfo, FConnectionName);
    ReplaceFileWithCopy(mdb, bak);  // a failed refresh keeps the older spare
  } catch (const EKorvathError& e) {
    const QString m = e.Message();
    // Only the unrecognized-format message, in either of the two forms checked, leads to a restore
    // from the spare.
    if (!m.contains(QStringLiteral("不可识别的数据库格式")) && !m.contains(QLatin1String("Unrecognized database format"), Qt::CaseInsensitive))
      return;  // other database errors are dropped: not connected
    // the damaged file stays unless a complete copy of the spare replaces it
    if (!ReplaceFileWithCopy(bak, mdb)) {
      Msg().Error(m);
      return;
    }
    try {
      OpenDatabaseConnection(FInfo, FConnectionName);
    } catch (const EKorvathError& e2) {
      Msg().Error(e2.Message());
      return;
    }
  }
  MakeAgent();
  FConnected = true;
}

TDBAgent* TDM::DBAgent() const {
  // A non-null agent from ThreadJobAgent wins; otherwise the module's own is returned, which is
  // null while not connected.
  if (TDBAgent* job = ThreadJobAgent()) return job;
  return FDBAgent.get();
}

void TDM::MakeAgent() {
  FDBAgent = std::make_unique<TDBAgent>(Database(), FInfo.type);
  // The capture of this holds because the agent is owned by this object and reset before it goes
  // away.
  FDBAgent->OnReconnect = [this] { Reopen(); };
}

// Reuses the registered connection with its stored options, so the new session has the same target
// as before.
void TDM::Reopen() {
  QSqlDatabase db = Database();
  // statements kept prepared on the session would keep it from closing
  if (FDBAgent) FDBAgent->ReleaseStatements();
  db.close();
  // A failed reopen leaves the connection closed, with its statements already released.
  if (!db.open()) throw EKorvathError(db.lastError().text());
  try {
    PrepareSession(db, FInfo.type);
  } catch (const EKorvathError&) {
    db.close();
    throw;
  }
  // the shared lists read on the old session: read them again
  OpenLookups();
}

// The first failing table is reported with its SQL; the lists after it are left untouched.
void TDM::OpenLookups() {
  const struct { QSqlQueryModel* model; const char* table; } lookups[] = {
      {ADOQryBrand, "MPBrand"}, {ADOQryMaterialType, "MPType"}, {ADOQryModel, "MPModel"},
      {ADOQryOperator, "PV_Operator"}, {ADOQryUnit, "MPUnit"}};
  for (const auto& l : lookups) {
    const QString sql = QStringLiteral("select * from %1 ").arg(QLatin1String(l.table));
    l.model->setQuery(sql, Database());
    if (l.model->lastError().isValid()) {
      Msg().Error(QStringLiteral("错误002：SQL语句错误！") + QStringLiteral("\n\r") + sql);
      return;
    }
    FetchAllRows(l.model);
  }
}

void TDM::Disconnect() {
  // Models are cleared first because their queries belong to the connection being removed.
  for (QSqlQueryModel* m : {ADOQryBrand, ADOQryMaterialType, ADOQryModel, ADOQryOperator, ADOQryUnit}) m->clear();
  FDBAgent.reset();
  FConnected = false;
  if (QSqlDatabase::contains(FConnectionName)) {
    {
      // The inner scope ends this handle before removeDatabase, which Qt needs to remove the
      // connection without it still being in use.
      QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
  }
}

void TDM::RefreshLookups() {
  // A module that failed to open never queries.
  if (FConnected) OpenLookups();
}

TDM::~TDM() {
  if (DM == this) DM = nullptr;
  // the lookups let go of their queries while the driver still exists (after Disconnect
  // it is gone, and so are their queries)
  if (QSqlDatabase::contains(FConnectionName))
    for (QSqlQueryModel* m : {ADOQryBrand, ADOQryMaterialType, ADOQryModel, ADOQryOperator, ADOQryUnit}) m->clear();
  // The agent goes before the connection, since it works on that session.
  FDBAgent.reset();
  if (QSqlDatabase::contains(FConnectionName)) {
    {
      QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
  }
  // Only an Access database that opened successfully refreshes its spare; a separate connection
  // first checks that the file still opens, and any exception skips the copy.
  if (FInfo.type == QXDBT_ACCESS && FConnected) {
    // Keep the spare copy fresh after an orderly end; any failure is ignored.
    const QString mdb = AppFile(QStringLiteral("Korvath.mdb"));
    const QString bak = AppFile(QStringLiteral("Korvath.bak"));
    try {
      OpenDatabaseConnection(FInfo, FConnectionName + QStringLiteral("_bak"));
      QSqlDatabase::database(FConnectionName + QStringLiteral("_bak"), false).close();
      QSqlDatabase::removeDatabase(FConnectionName + QStringLiteral("_bak"));
      ReplaceFileWithCopy(mdb, bak);
    } catch (...) {
    }
  }
}
