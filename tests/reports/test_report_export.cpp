// 另存为 of a report: the workbook is read back with the program's own reader and every
// cell compared with the list (numbers as numbers, dates as dates, exact decimals).
#include "ReportFixture.h"
#include "TGridLayout.h"
#include "TXlsxReader.h"

#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

// Each test function gets a fresh schema from init: the fixture is filled, one extra wire material
// with a single bill line is added, and the session starts as Admin; cleanup ends the schema test
// after every function.
class TestReportExport : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void everyCellReadsBack();
  void exactDecimalText_data();
  void exactDecimalText();

private:
  // Reset to a default TReportFixture in init, so ids filled for one test function never carry
  // over to the next.
  TReportFixture F;
  // Id of the wire material inserted in init, read right after its insert; the export checks find
  // its row by name.
  int FWire = 0;
};

void TestReportExport::init() {
  StartSchemaTest();
  // With no database in A nothing is filled and no session is started.
  if (!A) return;
  F = TReportFixture();
  F.Fill(*A);
  // a weight whose product is no exact double, a large quantity, a third in second units
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, StandardCost, Weight, Unit2Rate, CreatorId, CreateDate) "
                            "values ('铜线\"8#\\', 1, 0.0845595, 0.0845595, 3, 1, '2026-01-01 00:00:00')"));
  FWire = A->GetIdentity();
  // Dated the day after F.first, so the line lies in the default range of N62 and raises its row
  // count from the fixture's 8 to the 9 checked below.
  const int bill = F.Bill(*A, QStringLiteral("JC0002"), QDateTime(F.first.addDays(1), QTime(0, 0)));
  // 100000 × 0.0845595 is 8455.95 in decimal, but the double product is 8455.949999999999, so this
  // line tests that exported numbers are exact decimals.
  F.Line(*A, bill, 1, 101, "S", F.store1, FWire, 100000, QStringLiteral("0.0845595"));
  // Started last, after all inserts, so the reports open as Admin on the complete data.
  StartSession(QStringLiteral("Admin"), QString());
}

void TestReportExport::cleanup() { FinishSchemaTest(); }

void TestReportExport::everyCellReadsBack() {
  // The directory and both exported files are removed when the test function returns.
  QTemporaryDir dir;
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N62"));
  QVERIFY(r);
  QCOMPARE(r->FList->RowCount(), 9);
  // sorted by a title click first: the file follows the screen
  QTest::mouseClick(r->dbgMain->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(r->dbgMain->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
  // The queued name answers the save dialog; the exporter adds .xlsx, which is why the file
  // expected below differs from it.
  FMsgs->fileNames.enqueue(dir.filePath(QStringLiteral("流水账")));
  r->tbExcel->trigger();
  const QString file = dir.filePath(QStringLiteral("流水账.xlsx"));
  // Exactly one file is opened after the export, and it is the saved workbook.
  QCOMPARE(FMsgs->opened, QStringList{file});
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // Row 0 of the sheet holds the titles; row n + 1 holds model row n.
  const TSheetRows sheet = ReadXlsxFirstSheet(file);

  QAbstractItemModel* model = r->dbgMain->model();
  QHeaderView* header = r->dbgMain->horizontalHeader();
  QList<int> columns;
  QVariantList titles;
  // Walks the header in visual order and skips hidden sections, so columns and titles follow what
  // the screen shows after the sort.
  for (int v = 0; v < header->count(); ++v)
    if (!header->isSectionHidden(header->logicalIndex(v))) {
      columns << header->logicalIndex(v);
      titles << model->headerData(header->logicalIndex(v), Qt::Horizontal, Qt::DisplayRole);
    }
  QVERIFY(columns.size() > 20);
  QCOMPARE(sheet.size(), model->rowCount() + 1);
  QCOMPARE(sheet[0], titles);
  int dates = 0, numbers = 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QVariantList& cells = sheet[row + 1];
    for (int i = 0; i < columns.size(); ++i) {
      // The edit value decides how the cell is checked: null means empty, a number must come back
      // as a double, a date as a date, anything else as its display text.
      const QVariant raw = model->data(model->index(row, columns[i]), Qt::EditRole);
      // A cell missing at the end of a sheet row reads as an invalid QVariant and passes only when
      // the model value is empty.
      const QVariant cell = i < cells.size() ? cells[i] : QVariant();
      const QString where = QStringLiteral("row %1 column %2: %3").arg(row).arg(titles[i].toString(), cell.toString());
      if (raw.isNull() || !raw.isValid()) {
        QVERIFY2(!cell.isValid() || cell.toString().isEmpty(), qPrintable(where));
        continue;
      }
      const int t = raw.typeId();
      QDateTime dt = raw.toDateTime();
      // Text in the form yyyy-MM-dd HH:mm:ss counts as a date; any other text leaves dt invalid
      // and falls through to the text comparison.
      if (t == QMetaType::QString) dt = QDateTime::fromString(raw.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong) {
        ++numbers;
        QVERIFY2(cell.typeId() == QMetaType::Double, qPrintable(where));
        // The cell must equal ExactNumber of the raw double, not the raw double itself.
        QCOMPARE(cell.toDouble(), ExactNumber(raw.toDouble()));
      } else if (dt.isValid()) {
        ++dates;
        // the reader gives a date cell back as the date its format shows
        const QDateTime read = cell.typeId() == QMetaType::QDate ? cell.toDate().startOfDay() : cell.toDateTime();
        QVERIFY2(read == dt, qPrintable(where));
      } else {
        QCOMPARE(cell.toString(), model->data(model->index(row, columns[i]), Qt::DisplayRole).toString());
      }
    }
  }
  QVERIFY(numbers > 100);
  QVERIFY(dates >= 18);  // BillDate and CreateDate of every line

  // the computed weight of the wire is 8455.95, not 8455.949999999999
  const int weightCol = columns.indexOf(r->FList->Columns()->mapFromSource(
      r->FList->SortModel()->mapFromSource(r->FList->Rows()->index(0, r->FList->Rows()->FieldIndex(QStringLiteral("WeightSubtotal"))))).column());
  QVERIFY(weightCol >= 0);
  bool found = false;
  // Starts at 1 to skip the title row.
  for (int row = 1; row < sheet.size(); ++row)
    if (sheet[row].contains(QVariant(QStringLiteral("铜线\"8#\\")))) {
      found = true;
      QCOMPARE(sheet[row][weightCol], QVariant(8455.95));
    }
  QVERIFY(found);

  // every cell as text (the list windows' export): exact decimals, no exponent
  const QString textFile = dir.filePath(QStringLiteral("text.xlsx"));
  QList<TExportColumn> exportColumns;
  // Every visible column keeps its screen order and title; 64 is the width passed for each.
  for (int i = 0; i < columns.size(); ++i) exportColumns.append({columns[i], titles[i].toString(), 64});
  WriteXlsx(textFile, model, exportColumns, true);
  const TSheetRows text = ReadXlsxFirstSheet(textFile);
  bool sawWire = false;
  for (int row = 1; row < text.size(); ++row) {
    for (const QVariant& cell : text[row]) {
      // In this file every cell is either empty or text.
      QVERIFY(!cell.isValid() || cell.typeId() == QMetaType::QString);
      // An exponent or a run of nines would mean a double was printed instead of its exact
      // decimal.
      QVERIFY2(!cell.toString().contains(QStringLiteral("e+")) && !cell.toString().contains(QStringLiteral("999999")), qPrintable(cell.toString()));
    }
    if (text[row].contains(QVariant(QStringLiteral("铜线\"8#\\")))) {
      sawWire = true;
      QCOMPARE(text[row][weightCol].toString(), QStringLiteral("8455.95"));
      QVERIFY(text[row].contains(QVariant(QStringLiteral("100000"))));
      // The wire's 100000 divided by its rate of 3, written with fifteen significant digits.
      QVERIFY(text[row].contains(QVariant(QStringLiteral("33333.3333333333"))));
    }
  }
  QVERIFY(sawWire);
}

void TestReportExport::exactDecimalText_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("large whole") << 100000.0 << "100000";
  // The double product is 8455.949999999999, which must still print as 8455.95.
  QTest::newRow("computed money") << 100000 * 0.0845595 << "8455.95";
  QTest::newRow("four places") << 1234.5678 << "1234.5678";
  QTest::newRow("tiny") << 0.00001 << "0.00001";
  QTest::newRow("huge") << 1e20 << "100000000000000000000";
  // -0.1 × 3 is -0.30000000000000004 as a double.
  QTest::newRow("negative") << -0.1 * 3 << "-0.3";
  // Negative zero prints with no minus sign.
  QTest::newRow("zero") << -0.0 << "0";
}

void TestReportExport::exactDecimalText() {
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(ExactNumberText(value), text);
}

QTEST_MAIN(TestReportExport)
#include "test_report_export.moc"
