/*
 * Provides the shared test helpers: a message service that logs every text and answers questions
 * and password boxes from queues, environment lookups that choose the database kind and the
 * MariaDB connection values, a per-test database kept in a temporary folder, and keystroke
 * helpers. TTestDatabase points the program folder at its temporary directory. It then either
 * names a SQLite file there or creates a randomly named MariaDB database through a short-lived
 * admin connection. Its destructor closes the data module before dropping that database, and
 * OpenDM and CloseDM keep the global DM and the owned FDM in step.
 */
#include "TestSupport.h"

#include "KorvathError.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

TMsgAnswer TScriptedMessages::Ask(const QString& t, TMsgButtons buttons) {
  records.append({QStringLiteral("question"), t});
  // Scripted answers are used in order. With an empty queue the question is logged as unexpected
  // and gets the button a cancel would give: Ok for an Ok-only box, No for Yes/No, and Cancel
  // otherwise.
  if (!answers.isEmpty()) return answers.dequeue();
  unexpected << t;
  return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : (buttons == TMsgButtons::YesNo ? TMsgAnswer::No : TMsgAnswer::Cancel);
}

bool TScriptedMessages::AskPassword(const QString& t, QString* password) {
  records.append({QStringLiteral("password"), t});
  // An empty queue behaves like a cancelled box: the text is marked unexpected, *password is left
  // untouched and false is returned.
  if (passwords.isEmpty()) {
    unexpected << t;
    return false;
  }
  const QString answer = passwords.dequeue();
  if (password) *password = answer;
  return true;
}

QStringList TScriptedMessages::Texts(const QString& kind) const {
  QStringList l;
  // An empty kind selects every record.
  for (const auto& r : records)
    if (kind.isEmpty() || r.kind == kind) l << r.text;
  return l;
}

TDBType TestDBType() {
  return qEnvironmentVariable("KORVATH_TEST_DB") == QLatin1String("mysql") ? QXDBT_MYSQL : QXDBT_SQLITE;
}

bool MySQLRequired() {
  return qEnvironmentVariable("CI") == QLatin1String("true") || qEnvironmentVariable("KORVATH_REQUIRE_MYSQL") == QLatin1String("1");
}

TConnectionInfo TestMySQLServer(const QString& database) {
  TConnectionInfo i;
  i.type = QXDBT_MYSQL;
  i.server = qEnvironmentVariable("KORVATH_MYSQL_HOST", QStringLiteral("127.0.0.1")) + QLatin1Char(':') +
             qEnvironmentVariable("KORVATH_MYSQL_PORT", QStringLiteral("33061"));
  i.user = qEnvironmentVariable("KORVATH_MYSQL_USER", QStringLiteral("korvath"));
  i.password = qEnvironmentVariable("KORVATH_MYSQL_PASSWORD", QStringLiteral("korvath"));
  i.database = database;
  return i;
}

TTestDatabase::TTestDatabase(TDBType type) {
  SetAppPath(FDir.path());
  FInfo.type = type;
  if (type == QXDBT_SQLITE) {
    FInfo.database = FDir.filePath(QStringLiteral("test.db"));
    FOk = true;
    return;
  }
  // The name is kt_ followed by a random number below 10^11. If a database with that name already
  // exists, CREATE fails, the error is caught below and FReason holds the reason.
  const QString name = QStringLiteral("kt_%1").arg(QRandomGenerator::global()->generate64() % 100000000000ULL);
  try {
    QSqlDatabase admin = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("test_admin"));
    QSqlQuery q(admin);
    if (!q.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name)))
      throw EKorvathError(q.lastError().text());
    // The query, the handle and the connection are released before removeDatabase, because Qt
    // warns when a connection is removed while a QSqlDatabase still refers to it.
    q.finish();
    admin.close();
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("test_admin"));
    FInfo = TestMySQLServer(name);
    FOk = true;
  } catch (const EKorvathError& e) {
    // Removes the admin connection only if opening it got far enough to register it.
    if (QSqlDatabase::contains(QStringLiteral("test_admin"))) QSqlDatabase::removeDatabase(QStringLiteral("test_admin"));
    FReason = QStringLiteral("MariaDB not reachable: ") + e.Message();
  }
}

TTestDatabase::~TTestDatabase() {
  // The data module is closed first so that none of its connections still uses the database being
  // dropped.
  CloseDM();
  if (FOk && FInfo.type == QXDBT_MYSQL) {
    try {
      QSqlDatabase admin = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("test_admin"));
      QSqlQuery q(admin);
      q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(FInfo.database));
      q.finish();
      admin.close();
      admin = QSqlDatabase();
    } catch (...) {
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test_admin"));
  }
}

TDM* TTestDatabase::OpenDM() {
  CloseDM();
  FDM = new TDM(FInfo);
  DM = FDM;
  return FDM;
}

void TTestDatabase::CloseDM() {
  if (!FDM) return;
  // DM is cleared only while it still points at this module; a module installed elsewhere is left
  // in place.
  if (DM == FDM) DM = nullptr;
  delete FDM;
  FDM = nullptr;
}

void TypeInOpenEditor(QWidget* gridViewport, const QString& text) {
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : gridViewport->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  QVERIFY2(editor, "no cell editor");
  editor->selectAll();
  TypeText(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    // Printable ASCII goes through keyClick as a character. Any other character is sent as a key
    // event with Qt::Key_unknown that carries only its text.
    if (ch.unicode() < 128 && ch.isPrint()) QTest::keyClick(widget, ch.toLatin1());
    else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}
