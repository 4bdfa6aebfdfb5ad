// The files and texts a connection is made of: the Access file and its spare copy
// replaced only by a complete copy, and the ODBC text of SQL Server.
#include "TDM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void Write(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}
}  // namespace

class TestConnectionFiles : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void replaceOnlyWithACompleteCopy_data();
  void replaceOnlyWithACompleteCopy();
  void odbcTextUsesTrimmedNames();
};

void TestConnectionFiles::replaceOnlyWithACompleteCopy_data() {
  QTest::addColumn<QByteArray>("source");  // "<missing>": no such file
  QTest::addColumn<QByteArray>("target");
  QTest::addColumn<bool>("replaced");
  // recovery: the spare replaces the damaged database
  QTest::newRow("spare over database") << QByteArray("spare data") << QByteArray("damaged") << true;
  // recovery without a spare: the database stays as it was
  QTest::newRow("no spare") << QByteArray("<missing>") << QByteArray("damaged but all there") << false;
  // refreshing the spare when the database cannot be read keeps the older spare
  QTest::newRow("no database") << QByteArray("<missing>") << QByteArray("yesterday's spare") << false;
  QTest::newRow("no target yet") << QByteArray("first copy") << QByteArray("<missing>") << true;
  QTest::newRow("large file") << QByteArray(3 * 1024 * 1024 + 17, 'x') << QByteArray("small") << true;
  QTest::newRow("empty source") << QByteArray() << QByteArray("old") << true;
}

void TestConnectionFiles::replaceOnlyWithACompleteCopy() {
  QFETCH(QByteArray, source);
  QFETCH(QByteArray, target);
  QFETCH(bool, replaced);
  QTemporaryDir dir;
  const QString from = dir.filePath(QStringLiteral("Korvath.bak"));
  const QString to = dir.filePath(QStringLiteral("Korvath.mdb"));
  if (source != "<missing>") Write(from, source);
  if (target != "<missing>") Write(to, target);
  QCOMPARE(ReplaceFileWithCopy(from, to), replaced);
  QCOMPARE(Read(to), replaced ? source : target);
  QCOMPARE(Read(from), source);  // the source is never touched
  // no temporary file is left beside them
  QStringList left = QDir(dir.path()).entryList(QDir::Files);
  left.removeAll(QStringLiteral("Korvath.bak"));
  left.removeAll(QStringLiteral("Korvath.mdb"));
  QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(','))));
}

void TestConnectionFiles::odbcTextUsesTrimmedNames() {
  TConnectionInfo info;
  info.type = QXDBT_MSSQL;
  info.server = QStringLiteral("  SRV\\SQLEXPRESS ");
  info.database = QStringLiteral(" Korvath  ");
  info.user = QStringLiteral("sa");
  info.password = QStringLiteral(" p}w ");
  const QString text = OdbcConnectionString(info);
  QVERIFY2(text.contains(QStringLiteral(";SERVER={SRV\\SQLEXPRESS};DATABASE={Korvath};")), qPrintable(text));
  // a password is taken as typed, blanks and braces included
  QVERIFY2(text.contains(QStringLiteral(";PWD={ p}}w };")), qPrintable(text));
}

QTEST_MAIN(TestConnectionFiles)
#include "test_connectionfiles.moc"
