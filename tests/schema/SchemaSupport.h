#pragma once
// Test databases with the whole catalogue (tables, indexes, views, first rows), for the
// tests of every part. Usage, after TTestDatabase db; KORVATH_REQUIRE_DB(db):
//   TDBAgent* a = PrepareTestSchema(db);   // DM is open on the new database
#include "DatabaseObjects.h"
#include "SchemaUpgrade.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <memory>

// Copies folders of resources/ (the files shipped beside the program) into a test's
// program folder, so that AppFile finds them there.
inline void CopyTestResources(const QString& folder, const QStringList& subdirs = {QStringLiteral("SQLScript")}) {
  const QString source = qEnvironmentVariable("KORVATH_SOURCE_DIR") + QStringLiteral("/resources");
  for (const QString& sub : subdirs) {
    const QString from = source + QLatin1Char('/') + sub;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString target = folder + QLatin1Char('/') + sub + QLatin1Char('/') + QDir(from).relativeFilePath(file);
      QDir().mkpath(QFileInfo(target).absolutePath());
      QFile::remove(target);
      QFile::copy(file, target);
    }
  }
}

// Registers the schema hooks and opens the data module on the test database: a new
// SQLite file or an empty MariaDB database is filled with the catalogue. Returns the
// agent, or nullptr when the database could not be opened.
inline TDBAgent* PrepareTestSchema(TTestDatabase& db) {
  if (!db.ok()) return nullptr;
  CopyTestResources(db.Folder());
  RegisterSchemaHooks();
  TDM* dm = db.OpenDM();
  return dm && dm->Connected() ? dm->DBAgent() : nullptr;
}

// What a test on a database with the whole catalogue holds: scripted messages, the test
// database and its agent. StartSchemaTest() from init() (A stays null when the database
// is skipped), FinishSchemaTest() from cleanup().
class TSchemaTest : public QObject {
protected:
  void StartSchemaTest() {
    FMsgs = std::make_unique<TScriptedMessages>();
    FDb = std::make_unique<TTestDatabase>();
    KORVATH_REQUIRE_DB(*FDb);
    InitApp();
    A = PrepareTestSchema(*FDb);
    QVERIFY(A);
  }
  void FinishSchemaTest() {
    A = nullptr;
    FDb.reset();
    FMsgs.reset();
  }

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
};
