/*
 * Creates new databases and writes the connection settings for the configuration window, with no
 * UI involved. Every creation step runs on a TTempConnection, a named connection of its own that
 * is closed and removed when it goes out of scope. A server database is created from an
 * administrative connection, filled by FillDatabase, and dropped again if any later step fails. A
 * SQLite file is checked, filled, and deleted again on failure. TLaunchConfig validates the name
 * and routes each kind to the right helper. The settings are saved only after creation has
 * succeeded.
 */
#include "LaunchConfigLogic.h"

#include "OwnConnection.h"

#include "DatabaseObjects.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "TDM.h"
#include "TIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// A connection of its own for the creation run.
class TTempConnection : public TOwnConnection {
public:
  // The scoped blocks below close each connection before another one of the same name is opened.
  TTempConnection(const TConnectionInfo& info, const QString& name) : TOwnConnection(name, OpenDatabaseConnection(info, name)) {}
};

// The catalogue, views and first rows on the new database; the agent goes before the
// connection.
void FillDatabase(const TConnectionInfo& info) {
  TTempConnection c(info, QStringLiteral("korvath_create_db"));
  {
    TDBAgent agent(c.Db(), info.type);
    CreateDatabaseObjects(agent);
  }
  c.Close();
}

QString QuoteName(TDBType kind, const QString& name) { return TSqlDialect::For(kind).QuoteIdent(name); }

bool DropDatabase(const TLaunchSettings& s, const QString& name) {
  const TDBType kind = s.type;
  // The new database does not exist yet, so the connection goes to master for SQL Server and to no
  // database at all for MySQL.
  TConnectionInfo admin{kind, s.server, kind == QXDBT_MSSQL ? QStringLiteral("master") : QString(), s.user, s.password};
  try {
    TTempConnection c(admin, QStringLiteral("korvath_create_admin"));
    // Any EKorvathError, from opening the connection or from the drop itself, is swallowed and
    // reported as false.
    c.Exec(QStringLiteral("DROP DATABASE ") + QuoteName(kind, name));
    return true;
  } catch (const EKorvathError&) {
    return false;
  }
}

void CreateServerDatabase(const TLaunchSettings& s, const QString& name) {
  const TDBType kind = s.type;
  TConnectionInfo admin{kind, s.server, kind == QXDBT_MSSQL ? QStringLiteral("master") : QString(), s.user, s.password};
  {
    TTempConnection c(admin, QStringLiteral("korvath_create_admin"));
    // Checks the name against the server's own catalogue: information_schema.SCHEMATA for MySQL,
    // sys.databases for SQL Server.
    const QString exists =
        kind == QXDBT_MYSQL
            ? QStringLiteral("select SCHEMA_NAME from information_schema.SCHEMATA where SCHEMA_NAME=%1").arg(QuotedStr(name))
            : QStringLiteral("select name from sys.databases where name=%1").arg(QuotedStr(name));
    // Because an existing database is refused here, any drop in the catch below removes only a
    // database this call created.
    if (c.Exists(exists)) throw EKorvathError(QStringLiteral("数据库“%1”已存在！").arg(name));
    if (kind == QXDBT_MYSQL)
      c.Exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(QuoteName(kind, name)));
    else
      c.Exec(QStringLiteral("CREATE DATABASE ") + QuoteName(kind, name));
  }
  try {
    if (kind == QXDBT_MSSQL) {
      // the procedure that ends the other sessions before a restore, on master
      TTempConnection c(admin, QStringLiteral("korvath_create_admin"));
      c.Exec(ReadSQLScript(QStringLiteral("procKillAllDrop.sql")));
      c.Exec(ReadSQLScript(QStringLiteral("procKillAll.sql")));
    }
    // Same server, user and password as admin, with the new database as the target; for example,
    // database "korvath_test" replaces master.
    TConnectionInfo target = admin;
    target.database = name;
    FillDatabase(target);
  } catch (const EKorvathError&) {
    // a half-built database would block a second attempt under the same name
    DropDatabase(s, name);
    throw;
  }
}

// Checks run in order (empty name, existing file, missing folder), and the file is made only after
// all of them pass.
void CreateSQLiteFile(const QString& typed) {
  const QString file = typed.trimmed();
  if (file.isEmpty()) throw EKorvathError(QStringLiteral("请输入数据库文件名！"));
  const QString path = SQLiteFilePath(file);
  if (QFileInfo::exists(path)) throw EKorvathError(QStringLiteral("数据库文件已存在：") + QDir::toNativeSeparators(path));
  if (!QFileInfo(path).absoluteDir().exists()) throw EKorvathError(QStringLiteral("找不到文件夹：") + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
  try {
    // For SQLite the file path goes in the database slot of the connection info.
    FillDatabase(TConnectionInfo{QXDBT_SQLITE, QString(), path, QString(), QString()});
  } catch (const EKorvathError&) {
    QFile::remove(path);
    throw;
  }
}
}  // namespace

// ShownText and KindOfShownText search these lines, and FormShow shows the part after '='.
QStringList TLaunchConfig::DBTypes() {
  return {QStringLiteral("QXDBT_ACCESS=MS ACCESS"), QStringLiteral("QXDBT_MSSQL=MS SQL SERVER"), QStringLiteral("QXDBT_MYSQL=MySQL"),
          QStringLiteral("QXDBT_SQLITE=SQLite"), QStringLiteral("QXDBT_NONE=No Database")};
}

QString TLaunchConfig::ShownText(TDBType type) {
  // If DBTypeName gives "QXDBT_MYSQL", the prefix "QXDBT_MYSQL=" matches and "MySQL" is returned.
  // A kind without a line gives an empty text.
  const QString name = DBTypeName(type) + QLatin1Char('=');
  for (const QString& l : DBTypes())
    if (l.startsWith(name)) return l.mid(name.size());
  return {};
}

TDBType TLaunchConfig::KindOfShownText(const QString& shown) { return DBTypeFromName(NameOfValue(DBTypes(), shown)); }

void TLaunchConfig::SaveSettings(const TLaunchSettings& s, const QString& iniFile) {
  TIniFile ini(iniFile);
  const QString section = QStringLiteral("connection");
  ini.WriteString(section, QStringLiteral("DBType"), DBTypeName(s.type));
  // Access and "No Database" write only DBType.
  if (s.type == QXDBT_MSSQL || s.type == QXDBT_MYSQL) {
    ini.WriteString(section, QStringLiteral("Server"), s.server);
    ini.WriteString(section, QStringLiteral("Database"), s.database);
    ini.WriteString(section, QStringLiteral("User"), s.user);
    ini.WriteString(section, QStringLiteral("Password"), ScramblePassword(s.password, 0));
  } else if (s.type == QXDBT_SQLITE) {
    // under a key of its own: the server's values stay for a later switch back
    ini.WriteString(section, QStringLiteral("DBFile"), s.database);
  }
  ini.UpdateFile();
}

QString TLaunchConfig::CheckDatabaseName(const QString& typed) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) throw EKorvathError(QStringLiteral("请输入数据库名称！"));
  // "Korvath_01" passes, while "my-db" and "my db" fail because of the '-' and the space.
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
  if (!valid.match(name).hasMatch()) throw EKorvathError(QStringLiteral("数据库名称只能由字母、数字和下划线组成！"));
  return name;
}

void TLaunchConfig::CreateServerDatabase(const TLaunchSettings& s) {
  // Any kind other than the two server kinds is refused before the name is checked.
  if (s.type != QXDBT_MYSQL && s.type != QXDBT_MSSQL) throw EKorvathError(QStringLiteral("错误001：数据库类型错误！"));
  ::CreateServerDatabase(s, CheckDatabaseName(s.database));
}

// An invalid name throws from CheckDatabaseName rather than returning false.
bool TLaunchConfig::DropServerDatabase(const TLaunchSettings& s) { return DropDatabase(s, CheckDatabaseName(s.database)); }

// SaveSettings is reached only when creation returned normally; a throw skips it, so the ini file
// keeps its old values.
bool TLaunchConfig::CreateDB(const TLaunchSettings& s, const QString& iniFile) {
  switch (s.type) {
    case QXDBT_MYSQL:
    case QXDBT_MSSQL:
      CreateServerDatabase(s);
      break;
    case QXDBT_SQLITE:
      CreateSQLiteFile(s.database);
      break;
    default: return false;
  }
  SaveSettings(s, iniFile);
  return true;
}
