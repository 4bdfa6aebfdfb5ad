/*
 * Writes a backup of the connected SQLite or MySQL database into a folder, lists and rotates the
 * backups there, and decides at start and at exit whether one is due. Backups are recognised only
 * by file name: Korvath, date and time, an optional number for more than one in the same second,
 * and a .db or .sql suffix. BackupNames orders them newest first from that name, and listing,
 * rotation and the daily check all rely on it. WriteVerifiedBackup writes to a .part file on a
 * long job, verifies it, renames it and only then removes the oldest beyond the kept number.
 */
#include "AutoBackup.h"

#include "DatabaseMaintenance.h"
#include "Entities.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "TIniFile.h"
#include "TLongJob.h"
#include "TMessages.h"
#include "TOpJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <atomic>

namespace {
const QString kSection = QStringLiteral("AutoBackup");
// Set by the first warning of a run; exchange tests and sets it in one step, so later failures,
// even on another thread, show nothing until ResetAutoBackupWarning.
std::atomic<bool> GWarned{false};

const QRegularExpression& BackupName() {
  // Groups: 1 date, 2 time, 3 optional number, 4 suffix.
  static const QRegularExpression re(QStringLiteral("^Korvath-(\\d{8})-(\\d{6})(?:-(\\d+))?\\.(db|sql)$"));
  return re;
}

// The program's backups in a folder, newest first: by the time in the name, then by the
// number a second backup of the same second gets.
QStringList BackupNames(const QString& folder) {
  QList<QPair<QString, QString>> keyed;
  for (const QString& n : QDir(folder).entryList(QDir::Files)) {
    const QRegularExpressionMatch m = BackupName().match(n);
    if (!m.hasMatch()) continue;
    // An unnumbered name counts as 1, so the second backup of a second, named -2, sorts above it.
    const int number = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    // The number is zero-padded to six digits so plain string comparison orders it: after equal
    // date and time digits, a key ending 000010 sorts above one ending 000002.
    keyed.append({m.captured(1) + m.captured(2) + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')), n});
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList names;
  for (const auto& k : keyed) names << k.second;
  return names;
}

// Bills in an SQLite backup, read on a connection of its own.
int SQLiteBills(const QString& path) {
  int bills = -1;
  // A connection name of its own, so it clashes with no connection the program holds open.
  const QString name = QStringLiteral("korvath_backup_") + QUuid::createUuid().toString(QUuid::Id128);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("select count(*) from MDocument")) && q.next()) bills = q.value(0).toInt();
      q.finish();
      db.close();
    }
  }
  // The database handle and query live in the inner block so none is left when the connection is
  // removed; -1 stays when the file cannot be opened or counted.
  QSqlDatabase::removeDatabase(name);
  return bills;
}

// Rows of the MDocument inserts of a dump: the value groups at the top level of each
// insert statement (on one line or, as newer dump programs write them, one per line).
int DumpBills(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  static const QByteArray head = "INSERT INTO `MDocument` VALUES";
  int rows = 0;
  // The state carries from line to line, so a statement spread over many lines counts the same as
  // one on a single line.
  bool inInsert = false, quoted = false;
  int depth = 0;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine();
    qsizetype from = 0;
    if (!inInsert) {
      if (!line.startsWith(head)) continue;
      inInsert = true;
      from = head.size();
    }
    for (qsizetype i = from; i < line.size() && inInsert; ++i) {
      const char c = line.at(i);
      if (quoted) {
        // A backslash skips the next character, so an escaped quote does not end the string.
        if (c == '\\') ++i;
        else if (c == '\'') quoted = false;
        continue;
      }
      if (c == '\'') quoted = true;
      else if (c == '(' && depth++ == 0) ++rows;
      else if (c == ')') --depth;
      else if (c == ';' && depth == 0) inInsert = false;
    }
  }
  return rows;
}

// A new name after every backup of the same second, even when older ones of that second
// were removed, so the name's order stays the order of writing.
QString BackupFileName(const QDateTime& at, const QString& folder, const QString& suffix) {
  const QString time = at.toString(QStringLiteral("yyyyMMdd-hhmmss"));
  int last = 0;
  for (const QString& n : QDir(folder).entryList(QDir::Files)) {
    const QRegularExpressionMatch m = BackupName().match(n);
    if (m.hasMatch() && m.captured(1) + QLatin1Char('-') + m.captured(2) == time)
      last = qMax(last, m.captured(3).isEmpty() ? 1 : m.captured(3).toInt());
  }
  const QString stem = QStringLiteral("Korvath-") + time;
  return QDir(folder).filePath(last == 0 ? stem + suffix : stem + QLatin1Char('-') + QString::number(last + 1) + suffix);
}

void RemoveBeyond(const QString& folder, int keep) {
  const QStringList names = BackupNames(folder);
  // At least one backup is kept even when keep is below 1; only names the pattern matches are
  // removed.
  for (qsizetype i = qMax(keep, 1); i < names.size(); ++i) QFile::remove(QDir(folder).filePath(names[i]));
}
}  // namespace

QString DefaultBackupFolder() {
  // beside the program's other files: the program folder, or the user's data folder where
  // the program folder cannot be written
  return QDir(AppPath()).filePath(QStringLiteral("备份"));
}

QString TAutoBackupSettings::Folder() const { return folder.trimmed().isEmpty() ? DefaultBackupFolder() : folder.trimmed(); }

QString AutoBackupModeKey(TAutoBackupMode mode) {
  switch (mode) {
    case TAutoBackupMode::Off: return QStringLiteral("off");
    case TAutoBackupMode::AtExit: return QStringLiteral("exit");
    default: return QStringLiteral("daily");
  }
}

TAutoBackupMode AutoBackupModeFromKey(const QString& key) {
  const QString k = key.trimmed().toLower();
  if (k == QLatin1String("off")) return TAutoBackupMode::Off;
  if (k == QLatin1String("exit")) return TAutoBackupMode::AtExit;
  // Empty or unknown keys, in any letter case, read as daily.
  return TAutoBackupMode::Daily;
}

TAutoBackupSettings ReadAutoBackupSettings() {
  const TIniFile ini(AppIniFile());
  TAutoBackupSettings s;
  s.mode = AutoBackupModeFromKey(ini.ReadString(kSection, QStringLiteral("Mode"), QStringLiteral("daily")));
  bool ok = false;
  const int keep = ini.ReadString(kSection, QStringLiteral("Keep"), QStringLiteral("14")).trimmed().toInt(&ok);
  // A Keep that is not a number or is below 1 falls back to 14: " 7 " gives 7, "0" or "x" gives
  // 14.
  s.keep = ok && keep >= 1 ? keep : 14;
  s.folder = ini.ReadString(kSection, QStringLiteral("Folder"));
  return s;
}

QList<TBackupFile> ListBackups(const QString& folder) {
  QList<TBackupFile> list;
  for (const QString& n : BackupNames(folder)) {
    const QRegularExpressionMatch m = BackupName().match(n);
    TBackupFile b;
    b.path = QDir(folder).filePath(n);
    b.written = QDateTime::fromString(m.captured(1) + m.captured(2), QStringLiteral("yyyyMMddhhmmss"));
    b.size = QFileInfo(b.path).size();
    b.bills = m.captured(4) == QLatin1String("db") ? SQLiteBills(b.path) : DumpBills(b.path);
    list << b;
  }
  return list;
}

bool IsCompleteDump(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // the programs end a finished dump with "-- Dump completed on ..."
  const qint64 size = f.size();
  // Only the last 512 bytes are read; a shorter file is read whole.
  f.seek(qMax<qint64>(0, size - 512));
  if (!f.readAll().contains("-- Dump completed")) return false;
  f.close();
  return IsKorvathDumpFile(path);
}

QString WriteVerifiedBackup(TDM& dm, const TAutoBackupSettings& settings) {
  if (!dm.Connected() || !dm.DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接"));
  const bool sqlite = dm.DBType() == QXDBT_SQLITE;
  if (!sqlite && dm.DBType() != QXDBT_MYSQL) throw EKorvathError(QStringLiteral("这种数据库不能自动备份"));
  const QString folder = settings.Folder();
  if (!QDir().mkpath(folder)) throw EKorvathError(QStringLiteral("无法创建备份文件夹 ") + QDir::toNativeSeparators(folder));
  {
    // A throwaway file with a unique name tests that the folder can be written before the long job
    // starts.
    QFile probe(QDir(folder).filePath(QStringLiteral(".korvath-probe-") + QUuid::createUuid().toString(QUuid::Id128)));
    if (!probe.open(QIODevice::WriteOnly)) throw EKorvathError(QStringLiteral("备份文件夹不能写入：") + QDir::toNativeSeparators(folder));
    probe.close();
    probe.remove();
  }
  const QString target = BackupFileName(Msg().Now(), folder, sqlite ? QStringLiteral(".db") : QStringLiteral(".sql"));
  // The .part suffix does not match the backup pattern, so an unverified or failed copy is never
  // listed, taken as today's backup or rotated.
  const QString temp = target + QStringLiteral(".part");
  const TConnectionInfo info = dm.Info();
  try {
    // written and verified on a job's thread: the windows keep repainting meanwhile
    RunLongJob(QStringLiteral("自动备份"), TJobMode::Read, [&](TJobContext& job) {
      if (sqlite) {
        BackupSQLiteDatabase(job.Agent(), temp);
        QString reason;
        if (!IsKorvathDatabaseFile(temp, &reason)) throw EKorvathError(QStringLiteral("备份文件校验失败（%1）").arg(reason));
      } else {
        BackupMySQLDatabase(info, temp);
        if (!IsCompleteDump(temp)) throw EKorvathError(QStringLiteral("备份文件校验失败（备份不完整）"));
      }
    });
    // The rename comes only after verification, so only a verified file carries a backup name.
    if (!QFile::rename(temp, target)) throw EKorvathError(QStringLiteral("无法写入备份文件：") + QDir::toNativeSeparators(target));
  } catch (...) {
    // Any failure, a cancelled job included, removes the part file and passes the exception on.
    QFile::remove(temp);
    throw;
  }
  // Rotation runs after the rename, so the new backup is the newest and is kept.
  RemoveBeyond(folder, settings.keep);
  return target;
}

QString RunAutoBackup(TDM& dm, TAutoBackupMoment moment, const TAutoBackupSettings& settings) {
  if (settings.mode == TAutoBackupMode::Off) return {};
  // Daily runs only at start and AtExit only at exit: a daily setting at exit, or an exit setting
  // at start, returns empty.
  if ((settings.mode == TAutoBackupMode::Daily) != (moment == TAutoBackupMoment::Start)) return {};
  // Without a connection there is no backup and no warning.
  if (!dm.Connected() || !dm.DBAgent()) return {};
  if (settings.mode == TAutoBackupMode::Daily) {
    // Any file of today matching the pattern, of either suffix, counts as today's backup.
    const QString today = QStringLiteral("Korvath-") + Msg().Now().date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    for (const QString& n : QDir(settings.Folder()).entryList(QDir::Files))
      if (n.startsWith(today) && BackupName().match(n).hasMatch()) return {};
  }
  try {
    return WriteVerifiedBackup(dm, settings);
  } catch (const EJobCancelled&) {
    return {};  // the user stopped it: nothing written, nothing to warn of
  } catch (const std::exception& e) {
    if (!GWarned.exchange(true)) {
      // An EKorvathError shows its own message; other exceptions show what().
      const auto* k = dynamic_cast<const EKorvathError*>(&e);
      Msg().Warning(QStringLiteral("自动备份没有完成：%1\n程序照常运行，请在“参数设置”中检查自动备份的文件夹。")
                        .arg(k ? k->Message() : QString::fromLocal8Bit(e.what())));
    }
  }
  return {};
}

void ResetAutoBackupWarning() { GWarned = false; }
