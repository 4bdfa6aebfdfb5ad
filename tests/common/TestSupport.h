#pragma once
// Shared pieces of the tests: a scripted message service, a temporary program folder,
// and a fresh database of the kind the test run asks for (KORVATH_TEST_DB=sqlite|mysql).
#include "KorvathApp.h"
#include "TDM.h"
#include "TMessages.h"

#include <QQueue>
#include <QWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct TMsgRecord {
  QString kind;  // "error", "warning", "info", "question"
  QString text;
};

// Records every text; questions are answered from a queue. A question with an empty
// queue is recorded as unexpected and answered with the cancelling button.
class TScriptedMessages final : public TMessages {
public:
  TScriptedMessages() { SetMessages(this); }
  ~TScriptedMessages() override { SetMessages(nullptr); }

  QList<TMsgRecord> records;
  QQueue<TMsgAnswer> answers;
  QQueue<QString> fileNames;  // answers of the file dialogs
  QStringList opened;         // documents handed to the desktop
  QQueue<QString> passwords;  // answers of the password boxes (an empty queue cancels)
  QDateTime clock;            // Now() when set, else the real time
  QStringList unexpected;

  void Error(const QString& t) override { records.append({QStringLiteral("error"), t}); }
  void Warning(const QString& t) override { records.append({QStringLiteral("warning"), t}); }
  void Info(const QString& t) override { records.append({QStringLiteral("info"), t}); }
  TMsgAnswer Ask(const QString& t, TMsgButtons buttons) override;
  QString SaveFileName(const QString&, const QString&, const QString&) override { return fileNames.isEmpty() ? QString() : fileNames.dequeue(); }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return fileNames.isEmpty() ? QString() : fileNames.dequeue(); }
  bool OpenDocument(const QString& path) override { opened << path; return true; }
  bool AskPassword(const QString& t, QString* password) override;
  QDateTime Now() override { return clock.isValid() ? clock : QDateTime::currentDateTime(); }

  QStringList Texts(const QString& kind = {}) const;
  QString Last() const { return records.isEmpty() ? QString() : records.last().text; }
  void Clear() { records.clear(); unexpected.clear(); }
};

// Which database the current test run uses.
TDBType TestDBType();
// Connection values of the MariaDB server started by the test script.
TConnectionInfo TestMySQLServer(const QString& database = QStringLiteral("mysql"));
// True when the MariaDB tests must run (CI) — a missing server then fails the test.
bool MySQLRequired();

// A temporary program folder (AppPath) with a fresh, empty database of the test kind:
// a new SQLite file, or a new MariaDB database with a random name dropped at the end.
// Returns nullptr (after QSKIP-worthy reason in skipReason) when MariaDB is not there.
class TTestDatabase {
public:
  explicit TTestDatabase(TDBType type = TestDBType());
  ~TTestDatabase();
  bool ok() const { return FOk; }
  QString skipReason() const { return FReason; }
  TConnectionInfo Info() const { return FInfo; }
  QString Folder() const { return FDir.path(); }
  // Opens the data module on this database and installs it as DM.
  TDM* OpenDM();
  void CloseDM();

private:
  QTemporaryDir FDir;
  TConnectionInfo FInfo;
  bool FOk = false;
  QString FReason;
  TDM* FDM = nullptr;
};

// Use at the start of a database test: skips when no MariaDB (outside CI), fails in CI.
#define KORVATH_REQUIRE_DB(db)                                                    \
  do {                                                                            \
    if (!(db).ok()) {                                                             \
      if (MySQLRequired()) QFAIL(qPrintable((db).skipReason()));                  \
      QSKIP(qPrintable((db).skipReason()));                                       \
    }                                                                             \
  } while (0)

// Types text (Chinese too) into a widget key by key, as QTest::keyClicks does for ASCII.
void TypeText(QWidget* widget, const QString& text);
// Types over the content of the grid's open (visible) cell editor and presses Enter, then
// lets the delegate's queued commit run.
void TypeInOpenEditor(QWidget* gridViewport, const QString& text);
