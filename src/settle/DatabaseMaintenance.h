#pragma once
// The main window's commands on the whole database: 备份 (backup), 恢复 (restore),
// 初始化 (emptying the business tables) and 同步库存 (the stock rebuild).
//
// Backup and restore by kind: SQLite writes a consistent online copy (VACUUM INTO) to a
// file the user chooses and restores from such a file after a question, only when the
// file is a database of this program, then reopens; MariaDB/MySQL use the server's dump
// and client programs when they are installed; SQL Server backs up to and restores from
// the server's file with the configured database name; Access tells the user to copy the
// program folder.
#include "TDM.h"

#include <QPair>
#include <QString>
#include <QStringList>

// The tables 初始化 empties, in order, with the counter each restarts (empty: none).
// The finance tables first (details before their headers), then the stock tables and
// the master data. Operators, roles, rights and MMovement are not among them.
const QList<QPair<QString, QString>>& InitializedTables();
// Empties the tables and restarts their counters (no question).
void InitializeDatabase(TDBAgent& agent);

// SQLite: a consistent copy of the open database into `target` (replaced when present).
void BackupSQLiteDatabase(TDBAgent& agent, const QString& target);
// Whether a file is an SQLite database with this program's tables; the reason when not.
bool IsKorvathDatabaseFile(const QString& path, QString* reason = nullptr);
// SQLite: replaces the data module's database with the file and reopens it. A file that
// is no database of this program is refused and the current database stays as it was.
void RestoreSQLiteDatabase(TDM& dm, const QString& source);

// MariaDB/MySQL through the dump and client programs; EKorvathError when they are
// missing or fail.
QString MySQLDumpProgram();    // mariadb-dump or mysqldump; empty when none
QString MySQLClientProgram();  // mariadb or mysql; empty when none
void BackupMySQLDatabase(const TConnectionInfo& info, const QString& target);
// Whether a file is a dump (mariadb-dump/mysqldump) with every table of this program.
bool IsKorvathDumpFile(const QString& path);
// The dump is checked first; a file of another kind is refused and nothing changes.
void RestoreMySQLDatabase(TDM& dm, const QString& source);

// The commands with their questions, file dialogs and messages.
void BackupCommand();      // 备份
void RestoreCommand();     // 恢复 from a file the user picks
// 恢复 from a given file (SQLite file or dump) after the question; false when not done.
bool RestoreFromFile(const QString& file);
void InitializeCommand();  // 初始化
void SyncStockCommand();   // 同步库存
