// Where the program's files are found when its folder can or cannot be written. The test
// drops root rights first (root writes anywhere), then works on real read-only folders.
#include "KorvathApp.h"
#include "TIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "PackageSupport.h"

#include <QtTest>

#include <grp.h>
#include <unistd.h>

namespace {

// Creates the parent folders, then truncates and writes; true only when every byte was written.
bool WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// An unreadable file gives an empty array, which WriteFile then writes as an empty file.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// r for everybody, plus x on folders so they can still be entered and listed; children are set
// before the folder itself.
void SetReadOnly(const QString& path) {
  const QFileInfo fi(path);
  if (fi.isDir())
    for (const QFileInfo& e : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) SetReadOnly(e.filePath());
  QFile::Permissions p = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  if (fi.isDir()) p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  QFile::setPermissions(path, p);
}

// Adds only owner write and keeps the other bits, so the temporary folder can be deleted
// afterwards.
void SetWritable(const QString& path) {
  const QFileInfo fi(path);
  QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
  if (fi.isDir())
    for (const QFileInfo& e : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) SetWritable(e.filePath());
}

}  // namespace

// init gives every slot a fresh program folder and an empty home; cleanup makes them writable
// again so they can be removed, and points the application path at the temporary folder.
class TestProgramFolders : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void readOnlyFolder_data();
  void readOnlyFolder();
  void userCopiesSurviveLaterStarts();
  void writableFolderAsBefore();
  void unwritableHomeKeepsProgramFolder();

private:
  // The per-user data folder under the fake HOME, found there because initTestCase unsets
  // XDG_DATA_HOME.
  QString Data() const { return FHome + QStringLiteral("/.local/share/korvath"); }
  // A pointer so that init can replace the folder before every slot.
  std::unique_ptr<QTemporaryDir> FRoot;
  QString FProgram, FHome;
};

void TestProgramFolders::initTestCase() {
  if (::geteuid() == 0) {
    // nobody/nogroup: a read-only folder must really be read-only for this process
    QVERIFY(::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
  }
  // The data folder name comes from the application name, which Data() expects to be korvath.
  QCoreApplication::setApplicationName(QStringLiteral("korvath"));  // as the program's name
  // Without it the data folder would not follow the HOME set in init.
  qunsetenv("XDG_DATA_HOME");
}

// A program folder with a few of the shipped files, made read-only, and an empty home.
void TestProgramFolders::init() {
  FRoot = std::make_unique<QTemporaryDir>();
  QVERIFY(FRoot->isValid());
  FProgram = FRoot->path() + QStringLiteral("/program");
  FHome = FRoot->path() + QStringLiteral("/home");
  QVERIFY(QDir().mkpath(FHome));
  const QString resources = Need("KORVATH_SOURCE_DIR") + QStringLiteral("/resources/");
  // One file of each kind: settings, captions, SQL script, grid layout, template and help.
  for (const char* f : {"Korvath.ini", "en.ini", "SQLScript/procInitialize.sql", "GridFormat/TfrmMatIn/dbgDetail.xml", "Template/进仓单.fr3",
                        "help/index.html"}) {
    const QString name = QString::fromUtf8(f);
    QVERIFY2(WriteFile(FProgram + QLatin1Char('/') + name, ReadFile(resources + name)), f);
  }
  // Made read-only after the copies are written, since writing is impossible afterwards.
  SetReadOnly(FProgram);
  // Points the home folder at the empty one before each slot.
  qputenv("HOME", QFile::encodeName(FHome));
}

void TestProgramFolders::cleanup() {
  // Both the program folder and a home made read-only must be writable again for deletion.
  if (FRoot) SetWritable(FRoot->path());
  FRoot.reset();
  // Later slots start from a writable application path.
  SetAppPath(QDir::tempPath());
}

void TestProgramFolders::readOnlyFolder_data() {
  QTest::addColumn<QString>("name");
  // Seeded and new files go to the data folder; scripts, captions and help are read where they are
  // installed.
  QTest::addColumn<bool>("installed");  // read from the program folder, else the data folder
  QTest::newRow("settings, seeded") << "Korvath.ini" << false;
  QTest::newRow("layout, seeded") << "GridFormat/TfrmMatIn/dbgDetail.xml" << false;
  QTest::newRow("template, seeded") << "Template/进仓单.fr3" << false;
  QTest::newRow("database, new") << "Korvath.db" << false;
  QTest::newRow("print settings, new") << "PrintSet.ini" << false;
  QTest::newRow("video, new folder") << "Videos/demo.mp4" << false;
  QTest::newRow("new layout") << "GridFormat/TfrmMatOut/dbgDetail.xml" << false;
  QTest::newRow("SQL script") << "SQLScript/procInitialize.sql" << true;
  // The lookup ignores case and still finds the file in the program folder.
  QTest::newRow("SQL script, other case") << "sqlscript/PROCINITIALIZE.SQL" << true;
  QTest::newRow("captions") << "en.ini" << true;
  QTest::newRow("help") << "help/index.html" << true;
}

void TestProgramFolders::readOnlyFolder() {
  QFETCH(QString, name);
  QFETCH(bool, installed);
  SetAppPath(FProgram);
  QVERIFY(UsesUserDataFolder());
  // InstallPath keeps the program folder while AppPath moves to the data folder.
  QCOMPARE(InstallPath(), FProgram + QLatin1Char('/'));
  QCOMPARE(AppPath(), Data() + QLatin1Char('/'));
  QCOMPARE(AppIniFile(), Data() + QStringLiteral("/Korvath.ini"));
  QCOMPARE(TemplateDir(), Data() + QStringLiteral("/Template/"));
  const QString path = AppFile(name);
  // The path must begin with the expected folder followed by '/'.
  QVERIFY2(path.startsWith((installed ? FProgram : Data()) + QLatin1Char('/')), qPrintable(path));
  if (installed) {
    QVERIFY(QFileInfo(path).isFile());
    // No copy under any spelling of the name exists in the data folder.
    QVERIFY(!QFileInfo::exists(FindFileNoCase(Data(), name)));  // not copied
  } else {
    // whatever the data folder gives can be written there
    QVERIFY2(WriteFile(path, "x"), qPrintable(path));
  }
}

void TestProgramFolders::userCopiesSurviveLaterStarts() {
  // The first start seeds the data folder from the program folder.
  SetAppPath(FProgram);
  const QString layout = AppFile(QStringLiteral("GridFormat/TfrmMatIn/dbgDetail.xml"));
  QVERIFY(WriteFile(layout, "<changed/>"));
  IniWriteString(AppIniFile(), QStringLiteral("Parameter"), QStringLiteral("UserName"), QStringLiteral("乙厂"));
  // The removal succeeds only if the template was seeded.
  QVERIFY(QFile::remove(Data() + QStringLiteral("/Template/进仓单.fr3")));
  // Calling SetAppPath again stands for a second start; the user's copies must be kept as they
  // are.
  SetAppPath(FProgram);  // the next start
  QCOMPARE(ReadFile(layout), QByteArray("<changed/>"));
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("Parameter"), QStringLiteral("UserName")), QStringLiteral("乙厂"));
  // a missing default is filled in again from the program folder
  QCOMPARE(ReadFile(Data() + QStringLiteral("/Template/进仓单.fr3")), ReadFile(FProgram + QStringLiteral("/Template/进仓单.fr3")));
}

void TestProgramFolders::writableFolderAsBefore() {
  SetWritable(FProgram);
  SetAppPath(FProgram);
  QVERIFY(!UsesUserDataFolder());
  QCOMPARE(AppPath(), FProgram + QLatin1Char('/'));
  // A writable folder is used directly: the database path lies beside the program.
  QCOMPARE(AppFile(QStringLiteral("Korvath.db")), FProgram + QStringLiteral("/Korvath.db"));
  // A name in another case resolves to the file's actual spelling.
  QCOMPARE(AppFile(QStringLiteral("sqlscript/procinitialize.sql")), FProgram + QStringLiteral("/SQLScript/procInitialize.sql"));
  QVERIFY(!QFileInfo::exists(Data()));
  // the trial write leaves nothing behind
  QCOMPARE(QDir(FProgram).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// With no writable home, the program keeps the read-only program folder rather than a data folder
// it cannot create.
void TestProgramFolders::unwritableHomeKeepsProgramFolder() {
  SetReadOnly(FHome);
  SetAppPath(FProgram);
  QVERIFY(!UsesUserDataFolder());
  QCOMPARE(AppPath(), FProgram + QLatin1Char('/'));
}

QTEST_GUILESS_MAIN(TestProgramFolders)
#include "test_program_folders.moc"
