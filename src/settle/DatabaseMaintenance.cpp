/*
 * Runs the whole-database commands (backup, restore, emptying and stock sync) for each kind of
 * database the data module can hold. Each command first calls Module(), asks its question or shows
 * its file dialog, and then does the work inside RunLongJob; a cancelled job becomes a message
 * instead of an error. SQLite backups use VACUUM INTO, and SQLite restores check a private copy of
 * the file, stage it beside the database, then close the connection, rename the staged file and
 * reopen. MariaDB/MySQL go through the installed dump and client programs in RunProgram; a restore
 * loads the dump into a scratch database and swaps the tables with one rename statement. Files are
 * written under a temporary name and removed on any failure, so the previous target stays whole.
 */
#include "DatabaseMaintenance.h"
#include "TLongJob.h"
#include "TOpJournal.h"

#include "Entities.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "StockRebuild.h"
#include "TMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <filesystem>

namespace {
// Every command calls this first. It throws when there is no data module, no connection or no
// agent, so no command runs against a closed database.
TDM& Module() {
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM;
}

// Qt file-dialog filters: "label (patterns)" entries separated by ";;".
const QString kBackupFilter = QStringLiteral("数据库备份 (*.db *.bak);;所有文件 (*.*)");
const QString kDumpFilter = QStringLiteral("SQL 备份 (*.sql);;所有文件 (*.*)");

// host and port of a MySQL connection ("host:port")
QPair<QString, int> HostPort(const QString& server) {
  QString host = server.trimmed();
  int port = 3306;
  // Only the last ':' or ',' splits the string. For example, "dbhost:3307" and "dbhost,3307" both
  // give ("dbhost", 3307). A separator at position 0 is not taken as one, because sep must be
  // above 0.
  const int sep = int(host.lastIndexOf(QRegularExpression(QStringLiteral("[:,]"))));
  if (sep > 0) {
    bool ok = false;
    const int p = host.mid(sep + 1).toInt(&ok);
    // A suffix that is not a number, as in "dbhost:abc", leaves the whole text as the host and the
    // port at 3306.
    if (ok) {
      port = p;
      host = host.left(sep);
    }
  }
  // A blank server falls back to the loopback address.
  return {host.isEmpty() ? QStringLiteral("127.0.0.1") : host, port};
}

// These arguments are shared by the dump and the client program. The password is left out on
// purpose and is passed through MYSQL_PWD in RunProgram.
QStringList MySQLArguments(const TConnectionInfo& info) {
  const auto [host, port] = HostPort(info.server);
  return {QStringLiteral("--host=") + host, QStringLiteral("--port=") + QString::number(port), QStringLiteral("--user=") + info.user,
          QStringLiteral("--default-character-set=utf8mb4")};
}

// Runs a program to its end; the password goes through the environment, not the
// command line. Throws with the program's error output when it fails.
void RunProgram(const QString& program, const QStringList& args, const QString& password, const QString& inputFile, const QString& outputFile) {
  JobCheckpoint();  // a job cancelled meanwhile starts no program
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MYSQL_PWD"), password);
  p.setProcessEnvironment(env);
  if (!inputFile.isEmpty()) p.setStandardInputFile(inputFile);
  if (!outputFile.isEmpty()) p.setStandardOutputFile(outputFile);
  p.start(program, args);
  // A program that has not started within 30 seconds counts as failed.
  if (!p.waitForStarted(30000)) throw EKorvathError(QStringLiteral("无法启动程序：") + program);
  // Waits in 100 ms slices so that job cancellation and the event loop are serviced between waits.
  // The NotRunning check stops the loop when the program has already ended, since waitForFinished
  // then returns false at once.
  while (!p.waitForFinished(100)) {
    if (p.state() == QProcess::NotRunning) break;
    // in a job: cancelled, the program is stopped (the caller removes what it wrote)
    try {
      JobCheckpoint();
    } catch (const EJobCancelled&) {
      p.kill();
      // Gives the killed program up to 5 seconds to exit, then rethrows EJobCancelled unchanged.
      p.waitForFinished(5000);
      throw;
    }
    QCoreApplication::processEvents();  // the window stays responsive meanwhile
  }
  // A crash or any nonzero exit code fails, with at most 500 characters of the program's error
  // output as the message.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw EKorvathError(QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(500));
}

// The first name found on the PATH wins, so the order of `names` sets the preference. Returns an
// empty string when none is found.
QString FirstProgram(const QStringList& names) {
  for (const QString& n : names) {
    const QString path = QStandardPaths::findExecutable(n);
    if (!path.isEmpty()) return path;
  }
  return {};
}
}  // namespace

const QList<QPair<QString, QString>>& InitializedTables() {
  // A function-local static: the list is built on the first call and shared by reference after
  // that. The second value of each pair is handed to TruncateTable with its table.
  static const QList<QPair<QString, QString>> tables{
      {QStringLiteral("FPayDetail"), QStringLiteral("DetailId")},
      {QStringLiteral("FPay"), QStringLiteral("BillId")},
      {QStringLiteral("FReceiveDetail"), QStringLiteral("DetailId")},
      {QStringLiteral("FReceive"), QStringLiteral("BillId")},
      {QStringLiteral("FPayable"), QStringLiteral("BillId")},
      {QStringLiteral("FReceivable"), QStringLiteral("BillId")},
      {QStringLiteral("MSettleDetail"), QStringLiteral("DetailId")},
      {QStringLiteral("MSettle"), QStringLiteral("SettleId")},
      {QStringLiteral("MStock"), QStringLiteral("StockId")},
      {QStringLiteral("MDocumentDetail"), QStringLiteral("DetailId")},
      {QStringLiteral("MDocument"), QStringLiteral("BillId")},
      {QStringLiteral("Employee"), QStringLiteral("EmployeeId")},
      {QStringLiteral("Department"), QStringLiteral("DepartmentId")},
      {QStringLiteral("Project"), QStringLiteral("ProjectId")},
      {QStringLiteral("MStore"), QStringLiteral("StoreId")},
      {QStringLiteral("Vendor"), QStringLiteral("VendorId")},
      {QStringLiteral("Client"), QStringLiteral("ClientId")},
      {QStringLiteral("MBatch"), QStringLiteral("BatchId")},
      {QStringLiteral("Material"), QStringLiteral("MaterialId")},
      {QStringLiteral("MPBrand"), QStringLiteral("BrandId")},
      {QStringLiteral("MPModel"), QStringLiteral("ModelId")},
      {QStringLiteral("MPType"), QStringLiteral("TypeId")},
      {QStringLiteral("MPUnit"), QStringLiteral("UnitId")},
  };
  return tables;
}

void InitializeDatabase(TDBAgent& agent) {
  // Under the stock lock, so no bill is saved meanwhile; on SQLite it is all one
  // transaction (on the servers emptying a table commits by itself).
  RunStockAction(
      agent,
      [&agent] {
        // Tables are emptied in the list's order, so each detail table goes before its header.
        for (const auto& [table, counter] : InitializedTables()) agent.TruncateTable(table, counter);
      },
      QStringLiteral("初始化"));
}

void BackupSQLiteDatabase(TDBAgent& agent, const QString& target) {
  const QFileInfo info(target);
  // A blank path or a missing folder is refused before anything is written.
  if (target.trimmed().isEmpty() || !info.absoluteDir().exists()) throw EKorvathError(QStringLiteral("备份文件的路径不存在！"));
  // the copy is written beside the target first, so a failure leaves an older backup whole
  const QString temp = info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
  // Finishes the agent's pending query first, because SQLite's VACUUM fails while another
  // statement on the connection is still active.
  agent.Query().finish();
  try {
    agent.ExecSQL(QStringLiteral("VACUUM INTO %1").arg(QuotedStr(QDir::toNativeSeparators(temp))), true, false);
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
  // The old backup is removed only after the new copy exists. QFile::rename does not overwrite an
  // existing file.
  QFile::remove(target);
  if (!QFile::rename(temp, target)) {
    QFile::remove(temp);
    throw EKorvathError(QStringLiteral("无法写入备份文件：") + QDir::toNativeSeparators(target));
  }
}

bool IsKorvathDatabaseFile(const QString& path, QString* reason) {
  auto fail = [&](const QString& why) {
    if (reason) *reason = why;
    return false;
  };
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("无法读取文件"));
  // Compares the 16-byte SQLite header, including its trailing NUL. Any other file is refused
  // without being opened as a database.
  if (f.read(16) != QByteArray("SQLite format 3\0", 16)) return fail(QStringLiteral("不是 SQLite 数据库"));
  f.close();
  // a copy is checked: even a read-only open of a file in WAL mode leaves -wal and -shm
  // files beside it, and nothing is to be written beside the user's file
  QTemporaryDir scratch;
  const QString copy = scratch.filePath(QStringLiteral("check.db"));
  if (!scratch.isValid() || !QFile::copy(path, copy)) return fail(QStringLiteral("无法读取文件"));
  // A unique connection name, so this check never clashes with the module's connections or with
  // another check.
  const QString name = QStringLiteral("korvath_restore_check_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = true;
  QString why;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(copy);
    // Read-only, so even the private copy is not changed by the check.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
      ok = false;
      why = db.lastError().text();
    } else {
      QSqlQuery q(db);
      // quick_check returns a single row "ok" on a sound file. Any other first row, or a failed
      // query, counts as corrupt.
      if (!q.exec(QStringLiteral("pragma quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok")) {
        ok = false;
        why = QStringLiteral("数据库文件已损坏");
      }
      QStringList have;
      if (ok && q.exec(QStringLiteral("select name from sqlite_master where type='table'")))
        while (q.next()) have << q.value(0).toString().toLower();
      // Only the first missing catalogue table is reported. After that, `ok` is false and the
      // remaining tables are skipped.
      for (const TEntityMeta* t : CatalogueTables())
        if (ok && !have.contains(t->TableName().toLower())) {
          ok = false;
          why = QStringLiteral("缺少数据表 ") + t->TableName();
        }
      q.finish();
      db.close();
    }
  }
  // Called after the block above, once no QSqlDatabase or QSqlQuery object still refers to the
  // connection. The temporary folder and its copy are deleted when `scratch` goes out of scope.
  QSqlDatabase::removeDatabase(name);
  return ok ? true : fail(why);
}

void RestoreSQLiteDatabase(TDM& dm, const QString& source) {
  const QString target = dm.Database().databaseName();
  // Resolved paths are compared, so the current file is also refused when it is reached through a
  // link or a different spelling.
  if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
    throw EKorvathError(QStringLiteral("所选文件就是当前的数据库，没有恢复。"));
  // checked and copied beside the database on a job's thread (cancelled: nothing changed),
  // then put in its place at once
  const QString staged = target + QStringLiteral(".restoring");
  try {
    auto check = [&](TJobContext* job) {
      if (job) job->Progress(0, 0, QStringLiteral("正在检查备份文件……"));
      QString reason;
      if (!IsKorvathDatabaseFile(source, &reason))
        throw EKorvathError(QStringLiteral("所选文件不是本软件的数据库（%1），当前数据库没有改变。").arg(reason));
      QFile in(source);
      QSaveFile out(staged);
      // QSaveFile must write through its own temporary file. The staged name then never holds a
      // partial copy, and a copy that is not committed is discarded.
      out.setDirectWriteFallback(false);
      const QString failed = QStringLiteral("无法替换数据库文件，当前数据库没有改变。");
      if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) throw EKorvathError(failed);
      const qint64 size = in.size();
      qint64 done = 0;
      QByteArray chunk;
      // Copies in 1 MiB chunks. The checkpoint after each chunk lets a cancel stop the copy, and
      // the catch below then removes the staged file.
      while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) throw EKorvathError(failed);
        done += chunk.size();
        if (job) job->Progress(done, size, QStringLiteral("正在复制备份文件……"));
        JobCheckpoint();
      }
      // A read error on the source, or a failed commit, leaves the current database untouched.
      if (in.error() != QFileDevice::NoError || !out.commit()) throw EKorvathError(failed);
    };
    // a database that does not open is restored all the same
    if (dm.Connected()) RunLongJob(QStringLiteral("恢复数据库"), TJobMode::Read, [&](TJobContext& job) { check(&job); });
    else check(nullptr);
  } catch (...) {
    QFile::remove(staged);
    throw;
  }
  if (dm.DBAgent()) {
    dm.DBAgent()->Query().finish();
    dm.DBAgent()->ReleaseStatements();  // else the session stays open on the old file
  }
  QSqlDatabase db = dm.Database();
  db.close();
  std::error_code error;
  // std::filesystem::rename replaces an existing target, which QFile::rename does not. The UTF-16
  // paths keep non-ASCII names intact, and the error_code overload reports failure without
  // throwing.
  std::filesystem::rename(std::filesystem::path(staged.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
  const bool copied = !error;
  if (copied) {
    // journal files of the old database do not belong to the new one
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
  } else {
    QFile::remove(staged);
  }
  // Reopens in both cases, so the module is connected again to either the new file or the
  // unchanged old one before any error is thrown.
  dm.Reopen();
  if (!copied) throw EKorvathError(QStringLiteral("无法替换数据库文件，当前数据库没有改变。"));
  // The restore is journaled on the reopened connection, so the note lands in the restored
  // database.
  if (dm.DBAgent()) JournalNote(*dm.DBAgent(), QStringLiteral("恢复"), QStringLiteral("备份文件"), QDir::toNativeSeparators(source));
}

// Each prefers the mariadb name and falls back to the mysql name.
QString MySQLDumpProgram() { return FirstProgram({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")}); }
QString MySQLClientProgram() { return FirstProgram({QStringLiteral("mariadb"), QStringLiteral("mysql")}); }

void BackupMySQLDatabase(const TConnectionInfo& info, const QString& target) {
  const QString program = MySQLDumpProgram();
  if (program.isEmpty()) throw EKorvathError(QStringLiteral("没有找到 MariaDB/MySQL 的备份程序（mariadb-dump 或 mysqldump），请先安装数据库客户端程序。"));
  // The dump goes to a ".tmp" file beside the target, which only replaces the target once the
  // program has succeeded.
  const QString temp = target + QStringLiteral(".tmp");
  try {
    // without the database's name, so the file restores into the configured database
    RunProgram(program, MySQLArguments(info) + QStringList{QStringLiteral("--single-transaction"), QStringLiteral("--routines"),
                                                           QStringLiteral("--triggers"), info.database.trimmed()},
               info.password, {}, temp);
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
  QFile::remove(target);
  // QFile::rename does not overwrite, hence the remove first. A rename failure leaves the dump at
  // the ".tmp" name.
  if (!QFile::rename(temp, target)) throw EKorvathError(QStringLiteral("无法写入备份文件：") + QDir::toNativeSeparators(target));
}

bool IsKorvathDumpFile(const QString& path) {
  QFile f(path);
  // An unreadable file throws, unlike a file of the wrong kind, which returns false.
  if (!f.open(QIODevice::ReadOnly)) throw EKorvathError(QStringLiteral("无法读取文件：") + QDir::toNativeSeparators(path));
  // the programs' own header within the first lines (newer ones put a mode line first)
  const QByteArray head = f.peek(512);
  if (!head.contains("\n-- MariaDB dump") && !head.contains("\n-- MySQL dump") && !head.startsWith("-- MariaDB dump") && !head.startsWith("-- MySQL dump"))
    return false;
  // a dump cut off anywhere lacks the programs' closing line
  const qint64 size = f.size();
  // A file shorter than 64 bytes is refused. Otherwise only its last 256 bytes, or the whole file
  // when it is smaller, are searched for the closing line.
  if (size < 64 || !f.seek(size - 256 > 0 ? size - 256 : 0)) return false;
  if (!f.readAll().contains("\n-- Dump completed")) return false;
  // Rewinds for the line-by-line scan below.
  f.seek(0);
  // the dump creates every table of the catalogue
  QList<QByteArray> wanted;
  // The exact prefix the dump programs write for each table, backticks included.
  for (const TEntityMeta* t : CatalogueTables()) wanted << "CREATE TABLE `" + t->TableName().toUtf8() + "` (";
  while (!f.atEnd()) {
    const QByteArray line = f.readLine();
    // a dump that names its database would be restored over it, not into the new one
    if (line.startsWith("USE ") || line.startsWith("CREATE DATABASE")) return false;
    if (!line.startsWith("CREATE TABLE")) continue;
    // Each matched prefix is removed, so the result is true only when every catalogue table was
    // found at least once.
    for (qsizetype i = 0; i < wanted.size(); ++i)
      if (line.startsWith(wanted[i])) {
        wanted.removeAt(i);
        break;
      }
  }
  return wanted.isEmpty();
}

void RestoreMySQLDatabase(TDM& dm, const QString& source) {
  const QString program = MySQLClientProgram();
  if (program.isEmpty()) throw EKorvathError(QStringLiteral("没有找到 MariaDB/MySQL 的客户端程序（mariadb 或 mysql），请先安装数据库客户端程序。"));
  if (!dm.DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  dm.DBAgent()->Query().finish();
  const TConnectionInfo info = dm.Info();
  const QString current = info.database.trimmed();
  // One 12-character suffix shared by both scratch names, so the pair belongs to this restore
  // alone.
  const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
  const QString fresh = current + QStringLiteral("_rs") + suffix;  // the dump goes here first
  const QString old = current + QStringLiteral("_ro") + suffix;    // the replaced tables, dropped at the end
  // Quotes a database name, or "database.table" when a table is given, in the agent's dialect.
  auto ident = [](TDBAgent& a, const QString& db, const QString& table = {}) {
    const QString d = a.Dialect().QuoteIdent(db);
    return table.isEmpty() ? d : d + QLatin1Char('.') + a.Dialect().QuoteIdent(table);
  };
  // on the window's connection once the job has ended (a cancelled job runs no statements)
  auto dropScratch = [&] {
    // Reopens before dropping. On success `fresh` is left empty, because its tables have moved,
    // and `old` holds the replaced tables; both are dropped. Drop errors are ignored, so cleanup
    // never hides the real outcome.
    dm.Reopen();
    if (!dm.DBAgent()) return;
    for (const QString& db : {fresh, old}) {
      try {
        dm.DBAgent()->ExecSQL(QStringLiteral("drop database if exists ") + ident(*dm.DBAgent(), db), false, false);
      } catch (const EKorvathError&) {
      }
    }
  };
  // the file is checked and loaded on a job's thread; until the tables change places in
  // one statement it can be cancelled and the current database stays as it was
  try {
    RunLongJob(QStringLiteral("恢复数据库"), TJobMode::Write, [&](TJobContext& job) {
      job.Progress(0, 0, QStringLiteral("正在检查备份文件……"));
      if (!IsKorvathDumpFile(source)) throw EKorvathError(QStringLiteral("所选文件不是本软件数据库的备份，当前数据库没有改变。"));
      TDBAgent& a = job.Agent();
      // The scratch database gets the same character set the client arguments use.
      a.ExecSQL(QStringLiteral("create database %1 character set utf8mb4 collate utf8mb4_unicode_ci").arg(ident(a, fresh)), true, false);
      job.Progress(0, 0, QStringLiteral("正在读入备份文件……"));
      try {
        // The client reads the dump from standard input into `fresh`. Because the dump names no
        // database, it cannot write anywhere else.
        RunProgram(program, MySQLArguments(info) + QStringList{fresh}, info.password, source, {});
      } catch (const EJobCancelled&) {
        throw;
      } catch (const EKorvathError& e) {
        throw EKorvathError(QStringLiteral("恢复数据库失败，当前数据库没有改变：") + e.Message());
      }
      // every table of the catalogue arrived; then all of them change places in one statement
      QStringList have;
      // Reads the base tables the load actually created in `fresh`.
      for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select table_name from information_schema.tables where table_schema=%1 and table_type='BASE TABLE'")
                                                .arg(QuotedStr(fresh))))
        have << r.value(0).toString().toLower();
      QStringList renames;
      for (const TEntityMeta* t : CatalogueTables()) {
        if (!have.contains(t->TableName().toLower()))
          throw EKorvathError(QStringLiteral("恢复数据库失败，当前数据库没有改变：备份中缺少数据表 ") + t->TableName());
        // For example, Client gives "`cur`.`Client` to `old`.`Client`, `fresh`.`Client` to
        // `cur`.`Client`". A table of the current database outside the catalogue stays where it
        // is.
        renames << ident(a, current, t->TableName()) + QStringLiteral(" to ") + ident(a, old, t->TableName())
                << ident(a, fresh, t->TableName()) + QStringLiteral(" to ") + ident(a, current, t->TableName());
      }
      // `old` is created only after every check has passed, just before the swap.
      a.ExecSQL(QStringLiteral("create database %1 character set utf8mb4 collate utf8mb4_unicode_ci").arg(ident(a, old)), true, false);
      JobBeforeCommit();  // from here on it runs to its end
      // MariaDB/MySQL carry out a multi-table RENAME TABLE as one atomic step.
      a.ExecSQL(QStringLiteral("rename table ") + renames.join(QStringLiteral(", ")), true, false);
    });
  } catch (...) {
    // On a failure or a cancel the scratch databases are dropped before rethrowing.
    dropScratch();
    throw;
  }
  dropScratch();
  if (dm.DBAgent()) JournalNote(*dm.DBAgent(), QStringLiteral("恢复"), QStringLiteral("备份文件"), QDir::toNativeSeparators(source));
}

void BackupCommand() {
  TDM& dm = Module();
  switch (dm.DBType()) {
    case QXDBT_ACCESS: Msg().Warning(QStringLiteral("当前的数据库是ACCESS，复制软件包就可以备份。")); return;
    // Backs up to the fixed path d:\Korvath.bak on the database server; "with init" overwrites the
    // backup sets already in that file. No question is asked.
    case QXDBT_MSSQL:
      dm.DBAgent()->ExecSQL(QStringLiteral("backup database %1 to disk=%2 with init")
                                .arg(dm.Dialect().QuoteIdent(dm.Info().database.trimmed()), QuotedStr(QStringLiteral("d:\\Korvath.bak"))));
      Msg().Info(QStringLiteral("备份数据库成功"));
      return;
    case QXDBT_SQLITE: {
      const QString file = Msg().SaveFileName(QStringLiteral("备份数据库"), QString(), kBackupFilter);
      if (file.isEmpty()) return;
      try {
        RunLongJob(QStringLiteral("备份数据库"), TJobMode::Read, [&file](TJobContext& job) { BackupSQLiteDatabase(job.Agent(), file); });
      } catch (const EJobCancelled&) {
        Msg().Info(QStringLiteral("已取消备份。"));
        return;
      }
      Msg().Info(QStringLiteral("备份数据库成功"));
      return;
    }
    case QXDBT_MYSQL: {
      // Checked before the file dialog, so the user is not asked for a file that cannot be
      // written.
      if (MySQLDumpProgram().isEmpty()) {
        Msg().Warning(QStringLiteral("没有找到 MariaDB/MySQL 的备份程序（mariadb-dump 或 mysqldump），请先安装数据库客户端程序。"));
        return;
      }
      const QString file = Msg().SaveFileName(QStringLiteral("备份数据库"), QString(), kDumpFilter);
      if (file.isEmpty()) return;
      // The connection info is copied here, and the job reads this copy.
      const TConnectionInfo info = dm.Info();
      try {
        RunLongJob(QStringLiteral("备份数据库"), TJobMode::Read, [&](TJobContext&) { BackupMySQLDatabase(info, file); });
      } catch (const EJobCancelled&) {
        Msg().Info(QStringLiteral("已取消备份。"));
        return;
      }
      Msg().Info(QStringLiteral("备份数据库成功"));
      return;
    }
    default: return;
  }
}

void RestoreCommand() {
  TDM& dm = Module();
  switch (dm.DBType()) {
    case QXDBT_ACCESS: Msg().Warning(QStringLiteral("当前的数据库是ACCESS，请使用备份时复制的软件包来恢复。")); return;
    case QXDBT_MSSQL: {
      // Connects to master, because SQL Server cannot restore a database through a session that
      // uses it.
      TConnectionInfo master = dm.Info();
      master.database = QStringLiteral("master");
      const QString name = QStringLiteral("korvath_restore");
      {
        QSqlDatabase db = OpenDatabaseConnection(master, name);
        QSqlQuery q(db);
        const QString kill = QStringLiteral("EXECUTE [dbo].[KillAll] %1").arg(QuotedStr(dm.Info().database.trimmed()));
        const QString restore = QStringLiteral("restore database %1 from disk=%2 with replace ")
                                    .arg(dm.Dialect().QuoteIdent(dm.Info().database.trimmed()), QuotedStr(QStringLiteral("d:\\Korvath.bak")));
        // Runs the server's KillAll procedure with the database name, then the restore, stopping
        // at the first failed statement.
        for (const QString& sql : {kill, restore})
          if (!q.exec(sql)) {
            const QString text = q.lastError().text();
            db.close();
            throw ESqlError(text, sql);
          }
        db.close();
      }
      QSqlDatabase::removeDatabase(name);
      // After an SQL Server restore the application exits.
      Msg().Info(QStringLiteral("恢复数据库成功，软件即将关闭！"));
      QCoreApplication::exit(0);
      return;
    }
    case QXDBT_SQLITE:
    case QXDBT_MYSQL: {
      const bool sqlite = dm.DBType() == QXDBT_SQLITE;
      if (!sqlite && MySQLClientProgram().isEmpty()) {
        Msg().Warning(QStringLiteral("没有找到 MariaDB/MySQL 的客户端程序（mariadb 或 mysql），请先安装数据库客户端程序。"));
        return;
      }
      const QString file = Msg().OpenFileName(QStringLiteral("恢复数据库"), QString(), sqlite ? kBackupFilter : kDumpFilter);
      if (file.isEmpty()) return;
      // The result is not needed here, because RestoreFromFile shows its own messages.
      RestoreFromFile(file);
      return;
    }
    default: return;
  }
}

bool RestoreFromFile(const QString& file) {
  TDM& dm = Module();
  // Returns false without asking for any other kind of database. It also returns false when the
  // user declines or cancels. Other errors propagate.
  if (dm.DBType() != QXDBT_SQLITE && dm.DBType() != QXDBT_MYSQL) return false;
  if (!AskYes(QStringLiteral("恢复数据库会用备份文件中的数据替换当前的全部数据，是否继续？"))) return false;
  try {
    if (dm.DBType() == QXDBT_SQLITE) RestoreSQLiteDatabase(dm, file);
    else RestoreMySQLDatabase(dm, file);
  } catch (const EJobCancelled&) {
    Msg().Info(QStringLiteral("已取消恢复，当前数据库没有改变。"));
    return false;
  }
  Msg().Info(QStringLiteral("恢复数据库成功"));
  return true;
}

void InitializeCommand() {
  TDM& dm = Module();
  if (Msg().Ask(QStringLiteral("初始化数据库，会把软件里的数据全部删除，是否继续？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
  // one transaction on SQLite; on the servers emptying a table commits by itself, so
  // once started it runs to its end
  const TJobMode mode = dm.DBType() == QXDBT_SQLITE ? TJobMode::Write : TJobMode::Whole;
  try {
    RunLongJob(QStringLiteral("初始化数据库"), mode, [](TJobContext& job) { InitializeDatabase(job.Agent()); });
  } catch (const EJobCancelled&) {
    Msg().Info(QStringLiteral("已取消初始化，数据没有改变。"));
    return;
  }
  dm.RefreshLookups();
  Msg().Info(QStringLiteral("初始化数据库完毕。"));
}

void SyncStockCommand() {
  // Called only for its connection check.
  Module();
  try {
    RunLongJob(QStringLiteral("同步库存"), TJobMode::Write, [](TJobContext& job) { SyncStock(job.Agent()); });
  } catch (const EJobCancelled&) {
    Msg().Info(QStringLiteral("已取消同步库存，库存数据没有改变。"));
  }
}
