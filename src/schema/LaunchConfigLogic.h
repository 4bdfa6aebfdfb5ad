#pragma once
// What the database configuration window does, without the window: the offered kinds,
// saving the connection settings, and creating a new database (MySQL, SQL Server or a
// SQLite file) on a temporary connection of its own.
#include "KorvathApp.h"

#include <QString>
#include <QStringList>

struct TLaunchSettings {
  TDBType type = QXDBT_NONE;
  QString server;
  QString database;  // the database name, or the SQLite file name
  QString user;
  QString password;  // plain text
};

class TLaunchConfig {
public:
  // The offered kinds as "kind name=shown text", in the order of the kind list.
  static QStringList DBTypes();
  static QString ShownText(TDBType type);
  // The kind of a shown text (QXDBT_NONE for an unknown one).
  static TDBType KindOfShownText(const QString& shown);

  // Writes the kind; for SQL Server and MySQL also server, database, user and the
  // scrambled password as typed; for SQLite the file name (key DBFile, so the server's
  // Database stays). Other keys keep their values.
  static void SaveSettings(const TLaunchSettings& settings, const QString& iniFile);

  // The trimmed database name; throws EKorvathError when it is empty or holds anything
  // but letters, digits and "_".
  static QString CheckDatabaseName(const QString& typed);

  // Creates the database with its tables, indexes, views and first rows, then saves the
  // settings. Throws EKorvathError (nothing saved, nothing left behind) on failure.
  // Kinds other than MySQL, SQL Server and SQLite do nothing and return false.
  static bool CreateDB(const TLaunchSettings& settings, const QString& iniFile);

  // The server part of CreateDB (MySQL, SQL Server): a new database under the checked
  // name with everything a new database holds; nothing saved. A failure drops what was
  // made; an existing database of that name is refused and left alone.
  static void CreateServerDatabase(const TLaunchSettings& settings);
  // Drops the database `settings.database` of the server; false when that failed.
  static bool DropServerDatabase(const TLaunchSettings& settings);
};
