// Builds the Debian package from the built tree and looks inside it: the program folder
// holds the program and exactly the resources, the command and the menu entry lead to them,
// and the package declares what the program needs at run time.
#include "TIniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "PackageSupport.h"

#include <QtTest>

namespace {


// Runs a tool; its standard output, or a failure with what it said.
bool Run(const QString& program, const QStringList& args, QString* out, int timeoutMs = 60000) {
  QProcess p;
  p.start(program, args);
  // Any of these fails the run: not started within 10 s, not finished within timeoutMs, a crash,
  // or a nonzero exit code; the output is then only logged.
  if (!p.waitForStarted(10000) || !p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning("%s %s failed: %s\n%s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
             p.readAllStandardOutput().constData(), p.readAllStandardError().constData());
    return false;
  }
  *out = QString::fromUtf8(p.readAllStandardOutput());
  return true;
}

// Package names of a Depends-like field: "a (>= 1), b | c" gives a, b, c.
QStringList PackageNames(const QString& field) {
  QStringList names;
  // Each comma-separated entry may list alternatives with '|', and each alternative counts as a
  // name.
  for (const QString& alternatives : field.split(QLatin1Char(','), Qt::SkipEmptyParts))
    for (QString one : alternatives.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
      // Drops a version constraint and a ":any" qualifier, so "libfoo:any (>= 2) | libbar" gives
      // libfoo and libbar.
      one.remove(QRegularExpression(QStringLiteral("\\(.*\\)"))).remove(QRegularExpression(QStringLiteral(":any$")));
      names << one.trimmed();
    }
  return names;
}

}  // namespace

// initTestCase builds the package once and unpacks it; every later slot reads control fields
// through Field or looks at files below FRoot.
class TestPackageContents : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void controlFields();
  void declaredDependencies_data();
  void declaredDependencies();
  void linkedLibrariesDeclared();
  void programFolder();
  void commandAndMenuEntry();

private:
  QString Field(const QString& name) const;
  // Holds the built .deb and its unpacked tree, and removes both when the test ends.
  QTemporaryDir FWork;
  // FDeb is the path of the single .deb; FRoot is where dpkg-deb -x unpacked it.
  QString FDeb, FRoot;
};

void TestPackageContents::initTestCase() {
  QVERIFY(FWork.isValid());
  QVERIFY2(QFileInfo(Need("KORVATH_BIN_DIR") + QStringLiteral("/korvath")).isFile(), "the program is not built (TARGETS=korvath)");
  QString out;
  // CPack with the DEB generator, writing into FWork; packaging gets up to 280 s.
  QVERIFY(Run(Need("KORVATH_CPACK"), {QStringLiteral("--config"), Need("KORVATH_BUILD_DIR") + QStringLiteral("/CPackConfig.cmake"),
                                       QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), FWork.path()},
              &out, 280000));
  const QStringList debs = QDir(FWork.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
  // Exactly one .deb is expected, so FDeb is unambiguous.
  QCOMPARE(debs.size(), 1);
  FDeb = FWork.path() + QLatin1Char('/') + debs.first();
  FRoot = FWork.path() + QStringLiteral("/root");
  // Extracts the file tree without installing anything.
  QVERIFY(Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), FDeb, FRoot}, &out));
}

// Reads one control field of the package through dpkg-deb -f.
QString TestPackageContents::Field(const QString& name) const {
  QString out;
  // A failed run gives an empty string, so the comparisons fail instead of the slot aborting.
  if (!Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), FDeb, name}, &out)) return {};
  // simplified joins continuation lines (such as a long Description) into one line and drops the
  // trailing newline.
  return out.simplified();
}

void TestPackageContents::controlFields() {
  QCOMPARE(Field(QStringLiteral("Package")), QStringLiteral("korvath"));
  QCOMPARE(Field(QStringLiteral("Version")), QStringLiteral("3.1"));
  QString arch;
  QVERIFY(Run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}, &arch));
  // The package must be built for the architecture dpkg reports on this machine.
  QCOMPARE(Field(QStringLiteral("Architecture")), arch.trimmed());
  QVERIFY(!Field(QStringLiteral("Maintainer")).isEmpty());
  QVERIFY(!Field(QStringLiteral("Description")).isEmpty());
}

void TestPackageContents::declaredDependencies_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("package");  // a whole package name, as a pattern
  // plug-ins loaded at run time, which no linker sees (linkedLibrariesDeclared covers the rest)
  QTest::newRow("SQLite driver") << "Depends" << "libqt6sql6-sqlite";
  QTest::newRow("MariaDB driver") << "Recommends" << "libqt6sql6-mysql";
  QTest::newRow("Chinese fonts") << "Recommends" << "fonts-noto-cjk";
  QTest::newRow("Qt's Chinese texts") << "Depends" << "qt6-translations-l10n";
  QTest::newRow("sheet opener") << "Recommends" << "xdg-utils";
  QTest::newRow("server backup") << "Suggests" << "mariadb-client";
}

void TestPackageContents::declaredDependencies() {
  QFETCH(QString, field);
  QFETCH(QString, package);
  const QString value = Field(field);
  // Anchored, the pattern must match a whole name: libqt6sql6-sqlite does not match
  // libqt6sql6-sqlite-extra.
  const QRegularExpression name(QRegularExpression::anchoredPattern(package));
  // On failure the message shows the whole field.
  QVERIFY2(PackageNames(value).indexOf(name) >= 0, qPrintable(field + QStringLiteral(": ") + value));
}

// objdump lists the sonames the program needs, ldd resolves each to a file, dpkg -S names the
// package owning that file, and that package must appear in Depends.
void TestPackageContents::linkedLibrariesDeclared() {
  // every library the packaged program needs comes from a package that Depends names
  const QString program = FRoot + QStringLiteral("/usr/lib/korvath/korvath");
  QString dynamic, resolved;
  QVERIFY(Run(QStringLiteral("objdump"), {QStringLiteral("-p"), program}, &dynamic));
  QVERIFY(Run(QStringLiteral("ldd"), {program}, &resolved));
  QHash<QString, QString> paths;  // soname → file
  // Matches lines like "libz.so.1 => /lib/libz.so.1 (0x...)"; a "not found" line has no path
  // starting with '/', so its soname stays missing and fails the check below.
  static const QRegularExpression lddLine(QStringLiteral("^\\s*(\\S+) => (/\\S+)"), QRegularExpression::MultilineOption);
  for (auto it = lddLine.globalMatch(resolved); it.hasNext();) {
    const auto m = it.next();
    paths.insert(m.captured(1), m.captured(2));
  }
  // the dynamic loader (needed by code using thread-local storage) is listed by its path alone
  static const QRegularExpression loaderLine(QStringLiteral("^\\s*(/\\S*/(ld-linux[^\\s/]*))\\s+\\("), QRegularExpression::MultilineOption);
  for (auto it = loaderLine.globalMatch(resolved); it.hasNext();) {
    const auto m = it.next();
    paths.insert(m.captured(2), m.captured(1));
  }
  const QStringList depends = PackageNames(Field(QStringLiteral("Depends")));
  static const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(\\S+)"), QRegularExpression::MultilineOption);
  int checked = 0;
  for (auto it = needed.globalMatch(dynamic); it.hasNext();) {
    const QString soname = it.next().captured(1);
    QVERIFY2(paths.contains(soname), qPrintable(soname + QStringLiteral(" is not found on this machine")));
    QString owner;
    const QString file = paths.value(soname);
    // merged /usr: dpkg may know the file under either spelling
    if (!Run(QStringLiteral("dpkg"), {QStringLiteral("-S"), file}, &owner) &&
        !Run(QStringLiteral("dpkg"), {QStringLiteral("-S"), QFileInfo(file).canonicalFilePath()}, &owner))
      QFAIL(qPrintable(file + QStringLiteral(" belongs to no package")));
    // dpkg -S prints "package:arch: path"; the text before the first colon is the package name.
    const QString package = owner.section(QLatin1Char(':'), 0, 0).trimmed();
    QVERIFY2(depends.contains(package), qPrintable(soname + QStringLiteral(" from ") + package + QStringLiteral(" is not declared")));
    ++checked;
  }
  // At least five libraries were checked, so an unparsed objdump output cannot make the loop pass
  // with nothing checked.
  QVERIFY2(checked >= 5, "the program lists too few libraries: objdump output not understood");
}

void TestPackageContents::programFolder() {
  const QString folder = FRoot + QStringLiteral("/usr/lib/korvath");
  // The expected listing is every file of the source resources folder plus the program itself.
  QStringList expected = Listing(Need("KORVATH_SOURCE_DIR") + QStringLiteral("/resources"));
  expected << QStringLiteral("korvath");
  expected.sort();
  // the program and its resources, and nothing else of the build (no tests, no benchmarks)
  QCOMPARE(Listing(folder), expected);
  const QFileInfo program(folder + QStringLiteral("/korvath"));
  QVERIFY(program.isExecutable());
  // The packaged program must be smaller than the built one.
  QVERIFY2(program.size() < QFileInfo(Need("KORVATH_BIN_DIR") + QStringLiteral("/korvath")).size(), "the packaged program is not stripped");
  // resources are the files of the source tree, byte for byte
  for (const char* f : {"Korvath.ini", "SQLScript/procInitialize.sql", "help/index.html"}) {
    QFile a(folder + QLatin1Char('/') + QLatin1String(f)), b(Need("KORVATH_SOURCE_DIR") + QStringLiteral("/resources/") + QLatin1String(f));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY2(a.readAll() == b.readAll(), f);
  }
}

void TestPackageContents::commandAndMenuEntry() {
  const QFileInfo command(FRoot + QStringLiteral("/usr/bin/korvath"));
  QVERIFY(command.isSymLink());
  QCOMPARE(command.canonicalFilePath(), QFileInfo(FRoot + QStringLiteral("/usr/lib/korvath/korvath")).canonicalFilePath());

  const QString desktop = FRoot + QStringLiteral("/usr/share/applications/korvath.desktop");
  QVERIFY(QFileInfo(desktop).isFile());
  const TIniFile entry(desktop);
  const QString s = QStringLiteral("Desktop Entry");
  QCOMPARE(entry.ReadString(s, QStringLiteral("Type")), QStringLiteral("Application"));
  QCOMPARE(entry.ReadString(s, QStringLiteral("Terminal")), QStringLiteral("false"));
  // 办公: the Office main category
  QVERIFY(entry.ReadString(s, QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(QStringLiteral("Office")));
  QVERIFY(!entry.ReadString(s, QStringLiteral("Name[zh_CN]")).isEmpty());
  // Only the first word of Exec, without its arguments, must exist in the package's /usr/bin.
  const QString exec = entry.ReadString(s, QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
  QVERIFY2(QFileInfo(FRoot + QStringLiteral("/usr/bin/") + exec).exists(), qPrintable(exec));
  const QString icon = entry.ReadString(s, QStringLiteral("Icon"));
  QVERIFY(!icon.isEmpty());
  // The icon name must have a non-empty scalable SVG in the hicolor theme.
  QVERIFY2(QFileInfo(FRoot + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg")).size() > 0, qPrintable(icon));
  // The validator runs only where it is installed; a nonzero exit fails through Run.
  if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
    QString out;
    QVERIFY(Run(QStringLiteral("desktop-file-validate"), {desktop}, &out));
  }
}

QTEST_GUILESS_MAIN(TestPackageContents)
#include "test_package_contents.moc"
