// The database configuration window "启动参数设置": kinds and pages, saving, and creating
// a new database (a MariaDB database on the mysql run, a SQLite file on the sqlite run)
// that the program then opens and uses; the first start of the data module.
#include "DatabaseObjects.h"
#include "Entities.h"
#include "LaunchConfig.h"
#include "SchemaSupport.h"
#include "TIniFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
QString IniValue(const QString& key) { return TIniFile(AppIniFile()).ReadString(u"Connection"_qs, key); }

// Reads one key of the [Connection] section from the ini file under the current app path. Each
// check therefore sees what the window wrote to disk, not what the running App holds.
bool MySQLDatabaseExists(const QString& name) {
  // Connects to the test MySQL server with no default database, under the connection name "probe",
  // and looks the schema up by its exact name. The name passes through QuotedStr before it goes
  // into the statement.
  QSqlDatabase c = OpenDatabaseConnection(TestMySQLServer(QString()), u"probe"_qs);
  bool found = false;
  {
    // The query lives in its own block so it is destroyed before the connection is closed and
    // removed. removeDatabase warns when a query still uses the connection.
    QSqlQuery q(c);
    q.exec(QStringLiteral("select SCHEMA_NAME from information_schema.SCHEMATA where SCHEMA_NAME=%1").arg(QuotedStr(name)));
    found = q.next();
  }
  c.close();
  // Dropping this last handle before removeDatabase lets Qt release the named connection, so the
  // next call can reuse the name "probe".
  c = QSqlDatabase();
  QSqlDatabase::removeDatabase(u"probe"_qs);
  return found;
}

void DropMySQLDatabase(const QString& name) {
  QSqlDatabase c = OpenDatabaseConnection(TestMySQLServer(QString()), u"probe"_qs);
  {
    QSqlQuery q(c);
    // IF EXISTS makes the drop harmless for names whose creation failed or was refused. cleanup
    // relies on this, because it drops every name in FCreated without checking.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
  }
  c.close();
  c = QSqlDatabase();
  QSqlDatabase::removeDatabase(u"probe"_qs);
}
}  // namespace

// Each test gets a fresh temporary directory as app path, an ini that selects MySQL, scripted
// message boxes, and an end-program hook that counts calls instead of closing the program.
class TestLaunchConfig : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void kindsAndPages();
  void okWithAccessWritesOnlyTheKind();
  void okWithAServerWritesTheScrambledPassword();
  void sqliteKeepsTheServerValues();
  void createDoesNothingForOtherKinds();
  void badDatabaseNamesAreRefused_data();
  void badDatabaseNamesAreRefused();
  void createMariaDBDatabase();
  void createSQLiteFile();
  void failedCreationLeavesNothing();
  void firstStartCreatesTheSQLiteFile();

private:
  TfrmLaunchConfig* Window();
  void WriteIni(const QString& connection);

  // Collects the message boxes the code under test shows. Tests compare its texts and records, and
  // an empty record list means no box appeared.
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TfrmLaunchConfig> FWindow;
  // Counts calls of the end-program hook set in init. A value of 1 means OK saved a changed
  // configuration and asked the program to close.
  int FEnded = 0;
  // Names of MySQL databases a test may create. A name is added before creation is tried, so
  // cleanup drops it even when a check fails halfway.
  QStringList FCreated;
};

void TestLaunchConfig::init() {
  // Order matters here. The message recorder and the directory must exist before the app path
  // points at the directory, and WriteIni comes last because it calls InitApp, which must read the
  // fresh ini.
  FMsgs = std::make_unique<TScriptedMessages>();
  FDir = std::make_unique<QTemporaryDir>();
  SetAppPath(FDir->path());
  CopyTestResources(FDir->path());
  RegisterSchemaHooks();
  FEnded = 0;
  // Replaces the program's shutdown with a counter. Clicking OK then leaves the test process
  // running, and the test can check that shutdown was requested.
  TfrmBaseLaunchConfig::OnEndProgram = [this] { ++FEnded; };
  // The password is stored scrambled with mode 0. Tests unscramble stored values with mode 1, so
  // ScramblePassword(stored, 1) gives back "secret".
  WriteIni(u"DBType=QXDBT_MYSQL\nServer=db.example:3306\nDatabase=Korvath\nUser=sa\nPassword="_qs +
           ScramblePassword(u"secret"_qs, 0) + u"\n"_qs);
}

void TestLaunchConfig::cleanup() {
  // The window is destroyed first, before DM and the temporary directory it was built over.
  FWindow.reset();
  if (DM) {
    delete DM;
    DM = nullptr;
  }
  // On the sqlite run FCreated stays empty, so no server connection is made here.
  for (const QString& name : FCreated) DropMySQLDatabase(name);
  FCreated.clear();
  // Clearing the hook keeps a later test from calling a lambda that captured this fixture.
  TfrmBaseLaunchConfig::OnEndProgram = nullptr;
  FDir.reset();
  FMsgs.reset();
}

// Overwrites the whole ini with the given [Connection] lines plus a fixed [Parameter] section,
// then reloads App. After this, App's running settings match the file.
void TestLaunchConfig::WriteIni(const QString& connection) {
  QFile f(AppIniFile());
  // Truncate ensures no key of an earlier ini survives. A call that writes only DBType and
  // Database leaves no Server or User key.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write((u"[Connection]\n"_qs + connection + u"\n[Parameter]\n允许负库存=0\n"_qs).toUtf8());
  f.close();
  InitApp();
}

// Each call destroys the previous window, so the new one reads App's current settings. show() is
// needed so QTest's mouse and key events reach the widgets.
TfrmLaunchConfig* TestLaunchConfig::Window() {
  FWindow = std::make_unique<TfrmLaunchConfig>();
  FWindow->show();
  return FWindow.get();
}

void TestLaunchConfig::kindsAndPages() {
  TfrmLaunchConfig* w = Window();
  QCOMPARE(w->windowTitle(), u"启动参数设置"_qs);
  auto* cmb = w->findChild<QComboBox*>(u"cmbDBType"_qs);
  QVERIFY(cmb);
  QStringList items;
  for (int i = 0; i < cmb->count(); ++i) items << cmb->itemText(i);
  QCOMPARE(items, (QStringList{u"MS ACCESS"_qs, u"MS SQL SERVER"_qs, u"MySQL"_qs, u"SQLite"_qs, u"No Database"_qs}));
  // The ini from init selects MySQL, so the combo opens on it.
  QCOMPARE(cmb->currentText(), u"MySQL"_qs);
  auto* pages = w->findChild<QStackedWidget*>(u"pctrConnection"_qs);
  // Both server kinds share the shtSQL page. The loop below covers the page of each other text.
  QCOMPARE(pages->currentWidget()->objectName(), u"shtSQL"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtServer"_qs)->text(), u"db.example:3306"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtDatabase"_qs)->text(), u"Korvath"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtUser"_qs)->text(), u"sa"_qs);
  auto* pwd = w->findChild<QLineEdit*>(u"edtPassword"_qs);
  // The field shows the unscrambled password from the running settings, hidden by Password echo
  // mode.
  QCOMPARE(pwd->text(), u"secret"_qs);
  QCOMPARE(pwd->echoMode(), QLineEdit::Password);
  const QList<QPair<QString, QString>> pageOf{{u"MS ACCESS"_qs, u"shtAccess"_qs}, {u"MS SQL SERVER"_qs, u"shtSQL"_qs},
                                               {u"SQLite"_qs, u"shtSQLite"_qs}, {u"No Database"_qs, u"shtNone"_qs}};
  for (const auto& [shown, page] : pageOf) {
    cmb->setCurrentText(shown);
    QCOMPARE(pages->currentWidget()->objectName(), page);
  }
  for (const char* name : {"pctrConfig", "shtDatabase", "lblDBType", "btnCreateDB", "btnOK", "btnCancel", "edtDBFile"})
    QVERIFY2(w->findChild<QWidget*>(QLatin1String(name)), name);
  QVERIFY(w->findChild<QPushButton*>(u"btnOK"_qs)->isDefault());
  // Every label, line edit and button must carry an object name, so tests can find it by name. The
  // only exception is a widget whose parent is a combo box, such as the combo's own line edit.
  for (QWidget* c : w->findChildren<QWidget*>())
    if (qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QPushButton*>(c))
      QVERIFY2(!c->objectName().isEmpty() || qobject_cast<QComboBox*>(c->parentWidget()), c->metaObject()->className());
  QCOMPARE(TLaunchConfig::KindOfShownText(u"MS SQL SERVER"_qs), QXDBT_MSSQL);
  // Any text outside the combo's list maps to QXDBT_NONE.
  QCOMPARE(TLaunchConfig::KindOfShownText(u"whatever"_qs), QXDBT_NONE);
}

void TestLaunchConfig::okWithAccessWritesOnlyTheKind() {
  const QString before = IniValue(u"Password"_qs);
  TfrmLaunchConfig* w = Window();
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"MS ACCESS"_qs);
  // Text typed into the server field is thrown away when Access is chosen. Only DBType changes in
  // the file.
  QTest::keyClicks(w->findChild<QLineEdit*>(u"edtServer"_qs), u"other"_qs);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnOK"_qs), Qt::LeftButton);
  QCOMPARE(IniValue(u"DBType"_qs), u"QXDBT_ACCESS"_qs);
  QCOMPARE(IniValue(u"Server"_qs), u"db.example:3306"_qs);
  QCOMPARE(IniValue(u"Database"_qs), u"Korvath"_qs);
  QCOMPARE(IniValue(u"User"_qs), u"sa"_qs);
  QCOMPARE(IniValue(u"Password"_qs), before);
  QCOMPARE(FMsgs->Texts(), QStringList{u"数据库配置已更改，需要重新启动软件，软件即将关闭！"_qs});
  QCOMPARE(FEnded, 1);
  // 取消 saves nothing
  WriteIni(u"DBType=QXDBT_SQLITE\nDatabase=Korvath.db"_qs);
  // The second window comes from a fresh ini and App. Cancel must leave the file as it was and
  // must not call the hook, so FEnded stays at 1.
  w = Window();
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"MySQL"_qs);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnCancel"_qs), Qt::LeftButton);
  QCOMPARE(IniValue(u"DBType"_qs), u"QXDBT_SQLITE"_qs);
  QCOMPARE(FEnded, 1);
}

void TestLaunchConfig::okWithAServerWritesTheScrambledPassword() {
  TfrmLaunchConfig* w = Window();
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"MS SQL SERVER"_qs);
  auto* db = w->findChild<QLineEdit*>(u"edtDatabase"_qs);
  db->clear();
  // The blanks around the name reach the file as typed. TIniFile trims them on reading, as the
  // raw-file check below shows.
  QTest::keyClicks(db, u" Stock2 "_qs);
  auto* pwd = w->findChild<QLineEdit*>(u"edtPassword"_qs);
  pwd->clear();
  // A quote in the password checks that the scrambled form round-trips any character.
  QTest::keyClicks(pwd, u"pa'ss"_qs);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnOK"_qs), Qt::LeftButton);
  QCOMPARE(IniValue(u"DBType"_qs), u"QXDBT_MSSQL"_qs);
  QCOMPARE(TIniFile(AppIniFile()).ReadString(u"Connection"_qs, u"Database"_qs), u"Stock2"_qs);  // values read trimmed
  QVERIFY(QString::fromUtf8([] {
            QFile f(AppIniFile());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
          }()).contains(u"Database= Stock2 "_qs));
  const QString stored = IniValue(u"Password"_qs);
  // A stored scrambled password is framed by P and W in the file.
  QVERIFY(stored.startsWith(u"P"_qs) && stored.endsWith(u"W"_qs));
  QCOMPARE(ScramblePassword(stored, 1), u"pa'ss"_qs);
  QCOMPARE(FEnded, 1);
  // opened again in the same run, the window shows the running settings, not the file
  w = Window();
  QCOMPARE(w->findChild<QComboBox*>(u"cmbDBType"_qs)->currentText(), u"MySQL"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtPassword"_qs)->text(), u"secret"_qs);
}

void TestLaunchConfig::sqliteKeepsTheServerValues() {
  const QString password = IniValue(u"Password"_qs);
  TfrmLaunchConfig* w = Window();
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"SQLite"_qs);
  w->findChild<QLineEdit*>(u"edtDBFile"_qs)->setText(u"Lager.db"_qs);
  // Choosing SQLite writes the file name under DBFile and leaves the server keys as they were,
  // including the stored scrambled password.
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnOK"_qs), Qt::LeftButton);
  QCOMPARE(FEnded, 1);
  QCOMPARE(IniValue(u"DBType"_qs), u"QXDBT_SQLITE"_qs);
  QCOMPARE(IniValue(u"DBFile"_qs), u"Lager.db"_qs);
  QCOMPARE(IniValue(u"Server"_qs), u"db.example:3306"_qs);
  QCOMPARE(IniValue(u"Database"_qs), u"Korvath"_qs);
  QCOMPARE(IniValue(u"User"_qs), u"sa"_qs);
  QCOMPARE(IniValue(u"Password"_qs), password);

  // the next start runs on the file; the window still offers the server's values
  InitApp();
  // InitApp reloads from the file: the kind becomes SQLite and FDBName takes the DBFile value, not
  // the server's database.
  QCOMPARE(App->FDBType, QXDBT_SQLITE);
  QCOMPARE(App->FDBName, u"Lager.db"_qs);
  w = Window();
  QCOMPARE(w->findChild<QLineEdit*>(u"edtDBFile"_qs)->text(), u"Lager.db"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtDatabase"_qs)->text(), u"Korvath"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtServer"_qs)->text(), u"db.example:3306"_qs);
  // back to the server untouched: its database is the one it had
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"MySQL"_qs);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnOK"_qs), Qt::LeftButton);
  InitApp();
  QCOMPARE(App->FDBType, QXDBT_MYSQL);
  QCOMPARE(App->FDBName, u"Korvath"_qs);
  QCOMPARE(ScramblePassword(IniValue(u"Password"_qs), 1), u"secret"_qs);

  // an ini file of an earlier version keeps the SQLite file under Database
  WriteIni(u"DBType=QXDBT_SQLITE\nDatabase=Alt.db"_qs);
  // With no DBFile key, the Database value is used as the SQLite file name. The server's database
  // field then comes up empty.
  QCOMPARE(App->FDBName, u"Alt.db"_qs);
  w = Window();
  QCOMPARE(w->findChild<QLineEdit*>(u"edtDBFile"_qs)->text(), u"Alt.db"_qs);
  QCOMPARE(w->findChild<QLineEdit*>(u"edtDatabase"_qs)->text(), QString());
}

void TestLaunchConfig::createDoesNothingForOtherKinds() {
  // A byte-for-byte copy of the ini, to prove that create on these kinds writes nothing at all.
  const QByteArray before = [] {
    QFile f(AppIniFile());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  TfrmLaunchConfig* w = Window();
  for (const QString& shown : {u"MS ACCESS"_qs, u"No Database"_qs}) {
    w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(shown);
    // Calls the slot directly, so the button's visibility on these pages does not matter.
    w->btnCreateDBClick();
  }
  QVERIFY(FMsgs->records.isEmpty());
  QFile f(AppIniFile());
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), before);
}

void TestLaunchConfig::badDatabaseNamesAreRefused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");
  // A name is refused when it is empty after trimming, or when it holds anything other than
  // letters, digits and underscores. Blanks alone count as empty, while a blank inside the name
  // breaks the character rule. The row with Chinese characters shows that those count as
  // non-letters here.
  const QString rule = u"数据库名称只能由字母、数字和下划线组成！"_qs;
  QTest::newRow("empty") << QString() << u"请输入数据库名称！"_qs;
  QTest::newRow("blanks") << u"   "_qs << u"请输入数据库名称！"_qs;
  QTest::newRow("inner blank") << u"kv db"_qs << rule;
  QTest::newRow("quote") << u"kv'db"_qs << rule;
  QTest::newRow("backtick") << u"kv`db"_qs << rule;
  QTest::newRow("statement") << u"a;drop database mysql"_qs << rule;
  QTest::newRow("chinese") << u"库存"_qs << rule;
}

void TestLaunchConfig::badDatabaseNamesAreRefused() {
  QFETCH(QString, name);
  QFETCH(QString, message);
  const QString before = IniValue(u"Database"_qs);
  TfrmLaunchConfig* w = Window();
  auto* db = w->findChild<QLineEdit*>(u"edtDatabase"_qs);
  db->setText(name);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateDB"_qs), Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{message});
  // A refused name must not reach the ini.
  QCOMPARE(IniValue(u"Database"_qs), before);
}

void TestLaunchConfig::createMariaDBDatabase() {
  // Runs only when the tests target MySQL. The probe below skips the test when no server is
  // reachable.
  if (TestDBType() != QXDBT_MYSQL) QSKIP("the MariaDB database is created on the mysql run");
  TTestDatabase probe;  // tells whether a server is there
  KORVATH_REQUIRE_DB(probe);
  // Set again after the probe so the window's ini and scripts are those in this test's directory.
  SetAppPath(FDir->path());
  const TConnectionInfo server = TestMySQLServer(QString());
  // The random suffix stays below one billion, giving names such as kc_123456789 that differ
  // between runs. The name is recorded before creation is tried.
  const QString name = QStringLiteral("kc_%1").arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
  FCreated << name;

  TfrmLaunchConfig* w = Window();
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"MySQL"_qs);
  w->findChild<QLineEdit*>(u"edtServer"_qs)->setText(server.server);
  // The blanks around the name check that creation trims it.
  w->findChild<QLineEdit*>(u"edtDatabase"_qs)->setText(u" "_qs + name + u" "_qs);
  w->findChild<QLineEdit*>(u"edtUser"_qs)->setText(server.user);
  w->findChild<QLineEdit*>(u"edtPassword"_qs)->setText(server.password);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateDB"_qs), Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{u"已创建数据库！"_qs});
  QVERIFY(MySQLDatabaseExists(name));
  QCOMPARE(IniValue(u"DBType"_qs), u"QXDBT_MYSQL"_qs);
  QCOMPARE(IniValue(u"Server"_qs), server.server);
  QCOMPARE(ScramblePassword(IniValue(u"Password"_qs), 1), server.password);
  // Creating saves the kind, the server and the scrambled password, but unlike OK it does not ask
  // the program to end.
  QCOMPARE(FEnded, 0);

  // a second creation under the same name is refused and leaves the database alone
  FMsgs->Clear();
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateDB"_qs), Qt::LeftButton);
  // A second creation under the same name is stopped by an existence check that reports the name.
  // Nothing is run against the existing database.
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("数据库“%1”已存在！").arg(name)});
  // The window goes before InitApp, so App and the data module work only from the saved file.
  FWindow.reset();

  // the next start connects with the saved settings and works on the new database
  FMsgs->Clear();
  // The data module connects with the saved settings. The checks below confirm the new database:
  // Admin is operator 1, the form grant exists, brand ids start at 1, the fixed movement names are
  // present, the stock view can be read, and the character set is utf8mb4.
  InitApp();
  QCOMPARE(App->FDBType, QXDBT_MYSQL);
  DM = new TDM();
  // On failure, the collected message texts are printed to show why the connection failed.
  QVERIFY2(DM->Connected(), qPrintable(FMsgs->Texts().join(u"\n"_qs)));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(u"\n"_qs)));
  TDBAgent& a = *DM->DBAgent();
  QCOMPARE(a.Connection().databaseName(), name);
  TPV_OperatorEntity admin(&a);
  QVERIFY(admin.Load(TPV_OperatorEntity::fnOperatorName(), u"Admin"_qs));
  QCOMPARE(admin.OperatorId(), 1);
  QCOMPARE(a.GetFormGrant(u"TfrmMatIn"_qs, 1), QStringList{u"打开"_qs});
  TMPBrandEntity brand(&a);
  brand.SetBrandName(u"品牌'一"_qs);
  brand.Save();
  QCOMPARE(brand.BrandId(), 1);
  QCOMPARE(a.GetFieldStr(u"select MovementName from MMovement where MovementId=601"_qs, QString()), u"销售出库"_qs);
  QCOMPARE(a.RecordCount(u"select * from vwMStock"_qs), 0);
  QCOMPARE(a.GetFieldStr(u"select DEFAULT_CHARACTER_SET_NAME from information_schema.SCHEMATA where SCHEMA_NAME=database()"_qs, QString()),
           u"utf8mb4"_qs);
}

void TestLaunchConfig::createSQLiteFile() {
  TfrmLaunchConfig* w = Window();
  w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"SQLite"_qs);
  auto* file = w->findChild<QLineEdit*>(u"edtDBFile"_qs);
  // The ini from init has no DBFile key, yet the field offers Korvath.db.
  QCOMPARE(file->text(), u"Korvath.db"_qs);
  file->setText(u"Stock.db"_qs);
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateSQLite"_qs), Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{u"已创建数据库！"_qs});
  // The relative file name is placed under the app path, which is the temporary directory.
  QVERIFY(QFileInfo::exists(FDir->filePath(u"Stock.db"_qs)));
  QCOMPARE(IniValue(u"DBType"_qs), u"QXDBT_SQLITE"_qs);
  QCOMPARE(IniValue(u"DBFile"_qs), u"Stock.db"_qs);
  QCOMPARE(IniValue(u"Database"_qs), u"Korvath"_qs);  // the server keys stay
  QCOMPARE(IniValue(u"Server"_qs), u"db.example:3306"_qs);
  // again: the file is there
  FMsgs->Clear();
  QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateSQLite"_qs), Qt::LeftButton);
  QCOMPARE(FMsgs->Texts().size(), 1);
  // Creating over an existing file is refused with a single message that starts with the
  // existing-file text.
  QVERIFY(FMsgs->Last().startsWith(u"数据库文件已存在："_qs));
  FWindow.reset();

  FMsgs->Clear();
  InitApp();
  // The new file already holds schema and rows. DM connects without any message, operator 1 holds
  // the month-settle grant, and MMovement has one row per movement type.
  DM = new TDM();
  QVERIFY(DM->Connected());
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(u"\n"_qs)));
  QCOMPARE(DM->DBAgent()->GetFormGrant(u"TfrmMonthSettle"_qs, 1), QStringList{u"打开"_qs});
  QCOMPARE(DM->DBAgent()->RecordCount(u"select * from MMovement"_qs), MovementTypes().size());
}

void TestLaunchConfig::failedCreationLeavesNothing() {
  // a broken view script stops the creation after the tables were made
  QFile broken(FDir->filePath(u"SQLScript/vwMTransfer.sql"_qs));
  // Overwrites the copy placed in the temporary directory by CopyTestResources in init. The source
  // tree stays untouched.
  QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("CREATE VIEW vwMTransfer AS SELEC nothing FROM");
  broken.close();
  const QString iniBefore = IniValue(u"DBType"_qs);
  TfrmLaunchConfig* w = Window();
  // On the mysql run the combo already shows MySQL from init, so only the fields are filled.
  // Otherwise SQLite is chosen.
  if (TestDBType() == QXDBT_MYSQL) {
    TTestDatabase probe;
    KORVATH_REQUIRE_DB(probe);
    SetAppPath(FDir->path());
    const TConnectionInfo server = TestMySQLServer(QString());
    const QString name = QStringLiteral("kc_%1").arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
    FCreated << name;
    w->findChild<QLineEdit*>(u"edtServer"_qs)->setText(server.server);
    w->findChild<QLineEdit*>(u"edtDatabase"_qs)->setText(name);
    w->findChild<QLineEdit*>(u"edtUser"_qs)->setText(server.user);
    w->findChild<QLineEdit*>(u"edtPassword"_qs)->setText(server.password);
    QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateDB"_qs), Qt::LeftButton);
    QVERIFY(!MySQLDatabaseExists(name));
  } else {
    w->findChild<QComboBox*>(u"cmbDBType"_qs)->setCurrentText(u"SQLite"_qs);
    w->findChild<QLineEdit*>(u"edtDBFile"_qs)->setText(u"Broken.db"_qs);
    QTest::mouseClick(w->findChild<QPushButton*>(u"btnCreateSQLite"_qs), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(FDir->filePath(u"Broken.db"_qs)));
  }
  QVERIFY(!FMsgs->records.isEmpty());
  QCOMPARE(FMsgs->records.last().kind, u"error"_qs);
  QVERIFY(!FMsgs->Texts().contains(u"已创建数据库！"_qs));
  // A failed creation must leave no database or file behind, must end on an error box without the
  // success text, and must leave the ini kind unchanged.
  QCOMPARE(IniValue(u"DBType"_qs), iniBefore);
}

void TestLaunchConfig::firstStartCreatesTheSQLiteFile() {
  // the shipped Korvath.ini: SQLite, Korvath.db beside the program, which does not exist yet
  QFile::remove(AppIniFile());
  // The test ini is replaced by the one in the source tree, found through KORVATH_SOURCE_DIR.
  QVERIFY(QFile::copy(qEnvironmentVariable("KORVATH_SOURCE_DIR") + u"/resources/Korvath.ini"_qs, AppIniFile()));
  QDir(FDir->filePath(u"SQLScript"_qs)).removeRecursively();  // the scripts built into the program serve
  InitApp();
  // Loading the settings alone creates no file. The file appears only when the data module
  // connects.
  QVERIFY(!QFileInfo::exists(FDir->filePath(u"Korvath.db"_qs)));
  DM = new TDM();
  QVERIFY(DM->Connected());
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(u"\n"_qs)));
  QVERIFY(FMsgs->unexpected.isEmpty());
  QVERIFY(QFileInfo::exists(FDir->filePath(u"Korvath.db"_qs)));
  TDBAgent& a = *DM->DBAgent();
  // Admin with an empty password: the session can start without the login window
  QCOMPARE(a.GetFieldStr(u"select Password from PV_Operator where OperatorName='Admin'"_qs, u"<null>"_qs), QString());
  QCOMPARE(a.GetFieldInt(u"select OperatorId from PV_Operator where OperatorName='Admin'"_qs, 0), 1);
  // Every rights form grants open to operator 1, and every view can be selected from.
  for (const TRightsForm& f : RightsForms()) QVERIFY(a.GetFormGrant(f.formCode, 1).contains(u"打开"_qs));
  for (const QString& v : ViewNames()) {
    QSqlQuery q(a.Connection());
    QVERIFY2(q.exec(QStringLiteral("select * from %1").arg(v)), qPrintable(v));
  }
  // The data module's operator query holds exactly the Admin row.
  QCOMPARE(DM->ADOQryOperator->rowCount(), 1);
  // the second start opens the same file and changes nothing
  delete DM;
  DM = new TDM();
  QVERIFY(DM->Connected());
  QVERIFY(FMsgs->records.isEmpty());
  QCOMPARE(DM->DBAgent()->RecordCount(u"select * from PV_Operator"_qs), 1);
}

QTEST_MAIN(TestLaunchConfig)
#include "test_launchconfig.moc"
