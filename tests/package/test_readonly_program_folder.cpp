// Starts the real program from a program folder that its user cannot write, with an empty
// home folder, on a private X server: the writable files must go to the user's data
// folder, the main window must open, and a second start must find the same files again.
#include "KorvathApp.h"
#include "TIniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "PackageSupport.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Used both as the user id and as the group id.
constexpr uid_t kUnprivileged = 65534;  // nobody / nogroup


// Copies files and recreates folders recursively; stops at the first failure, and QFile::copy
// fails if the target already exists.
bool CopyTree(const QString& from, const QString& to) {
  if (QFileInfo(from).isFile()) return QFile::copy(from, to);
  if (!QDir().mkpath(to)) return false;
  for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    if (!CopyTree(e.filePath(), to + QLatin1Char('/') + e.fileName())) return false;
  return true;
}

// chmod -R: folders and the program r-x, other files r--, for everybody (writable: u+w too).
void SetModes(const QString& path, bool writable) {
  const QFileInfo fi(path);
  // Only folders and the file named korvath get execute bits.
  const bool executable = fi.isDir() || fi.fileName() == QLatin1String("korvath");
  QFile::Permissions p = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  if (executable) p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  if (writable) p |= QFile::WriteOwner;
  // Children are set before the folder itself.
  if (fi.isDir())
    for (const QFileInfo& e : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      SetModes(e.filePath(), writable);
  QFile::setPermissions(path, p);
}

// The same id is given as owner and group; a failure is only logged, and the program start that
// follows shows its effect.
void ChownTree(const QString& path, uid_t uid) {
  const QByteArray p = QFile::encodeName(path);
  if (::chown(p.constData(), uid, uid) != 0) qWarning("chown %s failed", p.constData());
  if (QFileInfo(path).isDir())
    for (const QFileInfo& e : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      ChownTree(e.filePath(), uid);
}

}  // namespace

// initTestCase starts one Xvfb shared by both slots; each slot makes its own program folder and
// home under FRoot, with distinct names.
class TestReadonlyProgramFolder : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void readonlyFolderUsesUserDataFolder();
  void writableFolderKeepsItsFiles();

private:
  // A copy of the built program folder (the program and its resources) under FRoot.
  QString MakeProgramFolder(const QString& name, bool writable);
  // An empty home; when running as root it belongs to the unprivileged user, who must write there.
  QString MakeHome(const QString& name);
  // Starts the program, waits for its main window, then ends it. Fails the test with the
  // program's output when the window does not appear.
  bool StartUntilMainWindow(const QString& programFolder, const QString& home);
  // Looks through xwininfo's window tree for a window named "Korvath".
  bool MainWindowShown();

  // Read-only copies inside it are made writable again in cleanupTestCase so it can be removed.
  QTemporaryDir FRoot;
  QProcess FXvfb;
  QString FDisplay;
  // When true, the program is started through setpriv as the unprivileged user.
  bool FAsRoot = false;
};

void TestReadonlyProgramFolder::initTestCase() {
  // On CI a missing tool fails the run; elsewhere the test is skipped.
  const bool ci = qEnvironmentVariable("CI") == QLatin1String("true");
  for (const char* tool : {"Xvfb", "xwininfo"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
      if (ci) QFAIL(qPrintable(QStringLiteral("%1 is missing (scripts/install-deps installs it)").arg(QLatin1String(tool))));
      QSKIP(qPrintable(QStringLiteral("%1 is missing").arg(QLatin1String(tool))));
    }
  FAsRoot = ::geteuid() == 0;
  if (FAsRoot && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    QFAIL("running as root needs setpriv to start the program as an ordinary user");
  QVERIFY(FRoot.isValid());
  // the program runs as another user: it must reach the folders below
  QFile::setPermissions(FRoot.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  // -displayfd 1 makes Xvfb pick a free display and write its number to standard output; -ac lets
  // a process of another user connect.
  FXvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                       QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-ac")});
  QVERIFY2(FXvfb.waitForStarted(10000), "Xvfb did not start");
  QElapsedTimer t;
  t.start();
  while (!FXvfb.canReadLine() && t.elapsed() < 20000) FXvfb.waitForReadyRead(500);
  const QString number = QString::fromLatin1(FXvfb.readLine()).trimmed();
  QVERIFY2(!number.isEmpty(), qPrintable(QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(FXvfb.readAllStandardError())));
  // A number such as 99 gives the display ":99".
  FDisplay = QLatin1Char(':') + number;
}

void TestReadonlyProgramFolder::cleanupTestCase() {
  if (FXvfb.state() != QProcess::NotRunning) {
    FXvfb.terminate();
    FXvfb.waitForFinished(5000);
  }
  // the read-only copies must be removable
  if (FRoot.isValid()) SetModes(FRoot.path(), true);
}

QString TestReadonlyProgramFolder::MakeProgramFolder(const QString& name, bool writable) {
  const QString bin = Need("KORVATH_BIN_DIR");
  const QString folder = FRoot.path() + QLatin1Char('/') + name;
  // An empty result means the program is not built; callers report that.
  if (!QFileInfo(bin + QStringLiteral("/korvath")).isFile()) return {};
  // the program and what resources/ puts beside it, nothing else of the build folder
  QStringList entries{QStringLiteral("korvath")};
  // Names are taken from the source resources folder but copied from the build folder, where they
  // lie beside the program.
  entries << QDir(Need("KORVATH_SOURCE_DIR") + QStringLiteral("/resources")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  QDir().mkpath(folder);
  for (const QString& e : entries)
    if (!CopyTree(bin + QLatin1Char('/') + e, folder + QLatin1Char('/') + e)) return {};
  SetModes(folder, writable);
  // Only a writable folder is given to the unprivileged user; a read-only one stays owned by root.
  if (writable && FAsRoot) ChownTree(folder, kUnprivileged);
  return folder;
}

QString TestReadonlyProgramFolder::MakeHome(const QString& name) {
  const QString home = FRoot.path() + QLatin1Char('/') + name;
  QDir().mkpath(home);
  if (FAsRoot) ChownTree(home, kUnprivileged);
  return home;
}

bool TestReadonlyProgramFolder::MainWindowShown() {
  QProcess x;
  x.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), FDisplay, QStringLiteral("-root"), QStringLiteral("-tree")});
  x.waitForFinished(10000);
  return QString::fromUtf8(x.readAllStandardOutput()).contains(QStringLiteral("\"Korvath\": ("));
}

bool TestReadonlyProgramFolder::StartUntilMainWindow(const QString& programFolder, const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without the XDG variables the data folder follows HOME alone, and the build locations are
  // hidden from the program.
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "KORVATH_BIN_DIR", "KORVATH_SOURCE_DIR"})
    env.remove(QLatin1String(v));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("DISPLAY"), FDisplay);
  // Forces the X11 platform so the window appears on the Xvfb display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home);
  // Merged channels so one readAll gives all of the program's output for the warning.
  p.setProcessChannelMode(QProcess::MergedChannels);
  const QString program = programFolder + QStringLiteral("/korvath");
  // As root, setpriv switches uid and gid and drops the supplementary groups before running the
  // program.
  if (FAsRoot)
    p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(kUnprivileged), QStringLiteral("--regid=%1").arg(kUnprivileged),
                                        QStringLiteral("--clear-groups"), QStringLiteral("--"), program});
  else
    p.start(program, {});
  if (!p.waitForStarted(10000)) {
    qWarning("the program did not start: %s", qPrintable(p.errorString()));
    return false;
  }
  QElapsedTimer t;
  t.start();
  bool shown = false;
  // Polls about every 300 ms for up to 90 s; stops once the window appears or the program has
  // exited.
  while (!shown && p.state() == QProcess::Running && t.elapsed() < 90000) {
    p.waitForFinished(300);
    shown = MainWindowShown();
  }
  // Ends the program politely, and kills it if it has not finished within 10 s.
  if (p.state() == QProcess::Running) {
    p.terminate();
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
  if (!shown) qWarning("no main window; the program said:\n%s", p.readAll().constData());
  return shown;
}

void TestReadonlyProgramFolder::readonlyFolderUsesUserDataFolder() {
  const QString program = MakeProgramFolder(QStringLiteral("program-ro"), false);
  QVERIFY2(!program.isEmpty(), "the program is not built (TARGETS=korvath)");
  const QString home = MakeHome(QStringLiteral("home-ro"));
  const QStringList installed = Listing(program);
  const QString data = home + QStringLiteral("/.local/share/korvath");

  QVERIFY(StartUntilMainWindow(program, home));
  // The read-only program folder is byte for byte the same list of files as before the start.
  QCOMPARE(Listing(program), installed);  // nothing was written beside the program
  // the writable files are in the data folder; read-only resources were not copied
  for (const char* f : {"Korvath.ini", "Korvath.db", "GridFormat/TfrmMatIn/dbgDetail.xml", "Template/进仓单.fr3"})
    QVERIFY2(QFileInfo(data + QLatin1Char('/') + QString::fromUtf8(f)).isFile(), f);
  for (const char* f : {"SQLScript", "help", "en.ini", "korvath"})
    QVERIFY2(!QFileInfo::exists(data + QLatin1Char('/') + QLatin1String(f)), f);
  // seeded from a read-only copy, the user's files must be writable by their owner
  for (const char* f : {"Korvath.ini", "Template/进仓单.fr3"})
    QVERIFY2(QFileInfo(data + QLatin1Char('/') + QString::fromUtf8(f)).permissions() & QFile::WriteOwner, f);

  // the created database is complete; mark it and the ini file to see them again
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ro"));
    db.setDatabaseName(data + QStringLiteral("/Korvath.db"));
    QVERIFY(db.open());
    QSqlQuery q(db);
    // The new database has its initial data: the operator Admin.
    QVERIFY(q.exec(QStringLiteral("select OperatorName from PV_Operator where OperatorName='Admin'")));
    QVERIFY2(q.next(), "the new database has no operator Admin");
    QVERIFY(q.exec(QStringLiteral("create table SecondStartMark (x integer)")));
    QVERIFY(q.exec(QStringLiteral("insert into SecondStartMark values (7)")));
    q.finish();
    db.close();
  }
  // Called after the block, so no database or query object is left using the connection.
  QSqlDatabase::removeDatabase(QStringLiteral("ro"));
  IniWriteString(data + QStringLiteral("/Korvath.ini"), QStringLiteral("Parameter"), QStringLiteral("UserName"), QStringLiteral("甲公司"));
  // Files the test just wrote as root are given back to the unprivileged user, so the second start
  // can write them.
  if (FAsRoot) ChownTree(home, kUnprivileged);

  // The second start must reuse the same data folder, ini file and database.
  QVERIFY(StartUntilMainWindow(program, home));
  QCOMPARE(Listing(program), installed);
  QCOMPARE(IniReadString(data + QStringLiteral("/Korvath.ini"), QStringLiteral("Parameter"), QStringLiteral("UserName")), QStringLiteral("甲公司"));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ro2"));
    db.setDatabaseName(data + QStringLiteral("/Korvath.db"));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("select x from SecondStartMark")));
    QVERIFY2(q.next() && q.value(0).toInt() == 7, "the second start did not use the same database");
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("ro2"));
}

void TestReadonlyProgramFolder::writableFolderKeepsItsFiles() {
  const QString program = MakeProgramFolder(QStringLiteral("program-rw"), true);
  QVERIFY2(!program.isEmpty(), "the program is not built (TARGETS=korvath)");
  const QString home = MakeHome(QStringLiteral("home-rw"));
  QVERIFY(StartUntilMainWindow(program, home));
  // A writable program folder gets the database beside the program.
  QVERIFY(QFileInfo(program + QStringLiteral("/Korvath.db")).isFile());
  // No data folder is created in the home.
  QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local/share/korvath")));
}

QTEST_GUILESS_MAIN(TestReadonlyProgramFolder)
#include "test_readonly_program_folder.moc"
