#pragma once
// Automatic backups: at the first start of a day or at the program's end (as set in
// 参数设置), a backup of the open database is written without asking — on SQLite a
// consistent online copy, on MariaDB/MySQL the dump of 备份 — into a folder of its own,
// verified after writing, and the oldest beyond the kept number removed. Only verified
// backups carry the final name, so the newest verified one is never removed. A failure
// is shown once per run and never stops the user's work.
//
// No windows here: the restore list's window is in the shell, and a later worker thread
// can call RunAutoBackup as it is.
#include "TDM.h"

#include <QDateTime>
#include <QList>
#include <QString>

enum class TAutoBackupMode { Off, Daily, AtExit };
enum class TAutoBackupMoment { Start, Exit };

struct TAutoBackupSettings {
  TAutoBackupMode mode = TAutoBackupMode::Daily;
  int keep = 14;   // at least 1
  QString folder;  // empty: DefaultBackupFolder()
  QString Folder() const;
};

// "<the user's data folder>/备份".
QString DefaultBackupFolder();
// Section "AutoBackup" of the program's ini file: Mode=off|daily|exit, Keep, Folder.
TAutoBackupSettings ReadAutoBackupSettings();
QString AutoBackupModeKey(TAutoBackupMode mode);
TAutoBackupMode AutoBackupModeFromKey(const QString& key);

// One backup of the folder.
struct TBackupFile {
  QString path;
  QDateTime written;  // from the file name
  qint64 size = 0;
  int bills = -1;     // bills (MDocument rows) in it; -1 when it cannot be read
};
// The program's backups in a folder, newest first (files named "Korvath-yyyyMMdd-hhmmss.db"
// or ".sql"), with their bill counts.
QList<TBackupFile> ListBackups(const QString& folder);

// Writes, verifies and rotates one backup of the data module's database into the folder;
// returns the new file. Throws EKorvathError with the reason (nothing left behind).
QString WriteVerifiedBackup(TDM& dm, const TAutoBackupSettings& settings);
// Whether a written dump is complete: the programs' completion line and every table.
bool IsCompleteDump(const QString& path);

// What the program does at start and at exit: a backup when the settings ask for one at
// that moment (daily: only when the folder holds none of today). Failures are shown once
// per run as a warning; returns the file written (empty when none).
QString RunAutoBackup(TDM& dm, TAutoBackupMoment moment, const TAutoBackupSettings& settings = ReadAutoBackupSettings());
// Lets the next failure be shown again (tests; a new run).
void ResetAutoBackupWarning();
