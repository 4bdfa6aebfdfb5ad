// Replays the kept fuzz inputs (fuzz/regressions/<reader>/<file>) through the readers as
// the fuzz targets feed them: none may crash, and a refusal is a message that names the
// file it is about.
#include "FuzzReaders.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class TestFuzzRegressions : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { FuzzSetUp(); }
  void replay_data();
  void replay();
};

void TestFuzzRegressions::replay_data() {
  QTest::addColumn<QString>("reader");
  QTest::addColumn<QString>("input");
  const QDir root(QStringLiteral(FUZZ_REGRESSIONS_DIR));
  int count = 0;
  for (const QString& reader : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QVERIFY2(FuzzReaderNames().contains(reader), qPrintable(QStringLiteral("no reader named ") + reader));
    const QDir dir(root.filePath(reader));
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) {
      QTest::newRow(qPrintable(reader + QLatin1Char('/') + f)) << reader << dir.filePath(f);
      ++count;
    }
  }
  QVERIFY2(count > 0, "no kept inputs found");
}

void TestFuzzRegressions::replay() {
  QFETCH(QString, reader);
  QFETCH(QString, input);
  QFile f(input);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const TReaderOutcome out = RunReader(reader, f.readAll());
  if (out.Refused) {
    const QString name = QFileInfo(out.File).fileName();
    QVERIFY2(out.Message.contains(name), qPrintable(QStringLiteral("message without the file name: ") + out.Message));
  }
}

QTEST_MAIN(TestFuzzRegressions)
#include "test_fuzz_regressions.moc"
