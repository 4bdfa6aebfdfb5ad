// The files the import reads, without a database: the reader is chosen by content, the
// first sheet is read with its texts, numbers and dates as the user sees them, and every
// damaged or foreign file is refused with a message that names it.
#include "ImportSupport.h"
#include "KorvathError.h"
#include "TSheetFile.h"
#include "TestSupport.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Returns the EKorvathError message from ReadSheetFile. A successful read returns a fixed text
// that names neither the file nor any fault, so refusedFiles fails on it. Other exception types
// are not caught.
QString ErrorOf(const QString& path) {
  try {
    ReadSheetFile(path);
  } catch (const EKorvathError& e) {
    return e.Message();
  }
  return QStringLiteral("(read without a message)");
}

// QVERIFY here returns only from this helper, not from the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Gives an empty array when the file cannot be opened.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts each cell with CellText, the same text the import works from, so expected values are
// written as the user sees them.
QStringList Texts(const QVariantList& row) {
  QStringList l;
  for (const QVariant& v : row) l << CellText(v);
  return l;
}
}  // namespace

class TestSheetFiles : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // the same rows saved by LibreOffice Calc as .xlsx and .xls, and as GB18030 text:
  // texts with leading zeros, a name in two formatting runs, a 13-digit barcode and a
  // six-digit code typed as numbers, a date; only the first sheet
  void savedFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << QStringLiteral("lo_materials.xlsx");
    QTest::newRow("xls") << QStringLiteral("lo_materials.xls");
    QTest::newRow("csv gb18030") << QStringLiteral("gb18030_materials.csv");
  }
  void savedFiles() {
    QFETCH(QString, file);
    const TSheetRows rows = ReadSheetFile(FixturePath(file));
    // A header and two materials; the workbook's second sheet adds nothing.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(Texts(rows[0]), (QStringList{"物料编码", "物料名称", "条形码", "规格", "单位", "品牌", "采购价", "期初仓库", "期初库存", "备注"}));
    QCOMPARE(Texts(rows[1]), (QStringList{"000123", "不锈钢螺丝 M3×8", "6901234567890", "M3×8", "个", "华丰", "1.5", "主仓库", "100", "2016-03-07"}));
    // The empty barcode cell gives "". The price keeps all six decimals. Quotes and the backslash
    // stay literal.
    QCOMPARE(Texts(rows[2]), (QStringList{"100000", "活动扳手", "", "8寸", "把", "华丰", "23.456789", "主仓库", "5", "带\"引号\"和\\反斜杠"}));
    // CSV cells are only text, so the type checks apply only to the two spreadsheet files.
    if (!file.endsWith(QLatin1String(".csv"))) {
      QCOMPARE(rows[1][9].typeId(), int(QMetaType::QDate));  // a date, not its serial number 42436
      QCOMPARE(rows[1][9].toDate(), QDate(2016, 3, 7));
      // The barcode stays a double, and CellText still prints all 13 digits.
      QCOMPARE(rows[1][2].typeId(), int(QMetaType::Double));
    }
  }

  // the reader goes by the bytes: names in capitals, or naming another kind, or none
  void readerChosenByContent_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("XLSX in capitals") << QStringLiteral("lo_materials.xlsx") << QStringLiteral("物料.XLSX");
    QTest::newRow("xlsx named xls") << QStringLiteral("lo_materials.xlsx") << QStringLiteral("物料.xls");
    QTest::newRow("xls named xlsx") << QStringLiteral("lo_materials.xls") << QStringLiteral("物料.xlsx");
    QTest::newRow("csv named xls") << QStringLiteral("gb18030_materials.csv") << QStringLiteral("物料.xls");
    QTest::newRow("no extension") << QStringLiteral("lo_materials.xls") << QStringLiteral("物料");
  }
  void readerChosenByContent() {
    QFETCH(QString, fixture);
    QFETCH(QString, savedAs);
    QTemporaryDir dir;
    const QString path = dir.filePath(savedAs);
    QVERIFY(QFile::copy(FixturePath(fixture), path));
    const TSheetRows rows = ReadSheetFile(path);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(CellText(rows[1][1]), QStringLiteral("不锈钢螺丝 M3×8"));
  }

  // 600 long texts: the .xls string table runs on over several records, texts split
  // between them; formulas give their results
  void longStringTableXls() {
    const TSheetRows rows = ReadSheetFile(FixturePath(QStringLiteral("lo_many.xls")));
    // One header row plus 600 data rows.
    QCOMPARE(rows.size(), 601);
    QCOMPARE(Texts(rows[0]), (QStringList{"物料名称", "单位", "重量", "公式数", "布尔"}));
    for (int i = 1; i <= 600; ++i) {
      const QStringList expected{QStringLiteral("第%1号不锈钢内六角圆柱头螺钉（加长型）规格说明").arg(i), QStringLiteral("个"),
                                 QString::number(i * 0.5, 'g', 15), QString::number(double(i), 'g', 15),
                                 i % 2 == 0 ? QStringLiteral("1") : QStringLiteral("0")};  // Calc keeps booleans as numbers
      QCOMPARE(Texts(rows[i]), expected);
    }
  }

  void numbersOnlyWorkbook() {
    // LibreOffice writes no shared-strings part for a sheet of numbers
    const TSheetRows rows = ReadSheetFile(FixturePath(QStringLiteral("lo_numbers.xlsx")));
    QCOMPARE(rows.size(), 2);
    // 100000 prints in full, not in exponent form.
    QCOMPARE(Texts(rows[0]), (QStringList{"1", "2.5", "100000"}));
    // The empty middle cell still takes its place as "".
    QCOMPARE(Texts(rows[1]), (QStringList{"6901234567890", "", "-3"}));
  }

  // cells the xlsx writer and other programs write: inline text in runs, phonetic
  // guides, dates by built-in and custom formats, the 1904 date system, formula texts
  void xlsxCells() {
    QTemporaryDir dir;
    // Each cell's s attribute indexes cellXfs, giving: s=1 built-in date 14, s=2 custom date 164,
    // s=3 custom number 165, s=4 date-time 22, s=5 time 20.
    const QByteArray styles =
        "<styleSheet><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00&quot;元&quot;\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
        "<xf numFmtId=\"22\"/><xf numFmtId=\"20\"/></cellXfs></styleSheet>";
    const QByteArray data =
        "<row r=\"1\">"
        "<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t xml:space=\"preserve\">不锈钢螺丝 </t></r><r><t>M3×8</t></r></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh></is></c>"
        "<c r=\"C1\" s=\"1\"><v>42436</v></c>"
        "<c r=\"D1\" s=\"2\"><v>42436</v></c>"
        "<c r=\"E1\" s=\"3\"><v>42436</v></c>"
        "<c r=\"F1\" s=\"4\"><v>42436.5</v></c>"
        "<c r=\"G1\" s=\"5\"><v>0.75</v></c>"
        "<c r=\"H1\" t=\"str\"><f>A1</f><v>公式文字</v></c>"
        "<c r=\"I1\" s=\"1\"><v>-5</v></c>"
        "<c r=\"J1\" t=\"d\"><v>2016-03-07T00:00:00</v></c>"
        "</row>";
    const TSheetRows rows = ReadSheetFile(WriteSheetXml(dir.filePath(QStringLiteral("a.xlsx")), data, styles));
    QCOMPARE(rows.size(), 1);
    // The two runs of A1 join into one text. The phonetic guide of B1 is dropped. 42436 is
    // 2016-03-07 under both date formats, but stays a number under 165. 0.5 of a day gives
    // 12:00:00 and 0.75 gives 18:00:00. H1 gives its cached result. -5 under a date format stays
    // -5. J1 is an ISO date cell.
    QCOMPARE(Texts(rows[0]), (QStringList{"不锈钢螺丝 M3×8", "東京", "2016-03-07", "2016-03-07", "42436", "2016-03-07 12:00:00",
                                          "18:00:00", "公式文字", "-5", "2016-03-07"}));
  }

  void date1904() {
    QTemporaryDir dir;
    const QString path = WriteZipParts(
        dir.filePath(QStringLiteral("b.xlsx")),
        {{QStringLiteral("xl/workbook.xml"),
          "<workbook xmlns:r=\"r\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {QStringLiteral("xl/styles.xml"), "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>40974</v></c></row></sheetData></worksheet>"}});
    // With date1904, 40974 + 1462 = 42436 in the 1900 system, the same day as the other tests.
    QCOMPARE(ReadSheetFile(path).value(0).value(0).toDate(), QDate(2016, 3, 7));
  }

  // text written by the xlsx writer into the sheet itself (its constant-memory mode)
  void writerInlineStrings() {
    QTemporaryDir dir;
    // true turns on the writer's constant-memory mode, which puts the strings inline in the sheet.
    const QString path = WriteBook(dir.filePath(QStringLiteral("c.xlsx")),
                                   {{QStringLiteral("物料名称"), QStringLiteral("条形码")}, {QStringLiteral("螺母 M4"), 6901234567890.0}}, true);
    const TSheetRows rows = ReadSheetFile(path);
    QCOMPARE(Texts(rows.value(1)), (QStringList{"螺母 M4", "6901234567890"}));
  }

  void csvForms_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    const QList<QStringList> plain{{"物料名称", "单位"}, {"螺丝", "个"}};
    QTest::newRow("utf-8") << QByteArray("物料名称,单位\n螺丝,个\n") << plain;
    QTest::newRow("utf-8 with mark, CRLF") << QByteArray("\xEF\xBB\xBF物料名称,单位\r\n螺丝,个\r\n") << plain;
    // Left empty here because a literal would be UTF-8; csvForms fills it.
    QTest::newRow("gb18030") << QByteArray() << plain;  // encoded in the test
    QTest::newRow("quotes, commas, line breaks") << QByteArray("a,b\n\"x,\"\"y\"\"\",\"two\nlines\"\n") << QList<QStringList>{{"a", "b"}, {"x,\"y\"", "two\nlines"}};
    // Blanks around the text are trimmed, but leading zeros stay.
    QTest::newRow("text with leading zeros and blanks") << QByteArray("code\n 000123 \n") << QList<QStringList>{{"code"}, {"000123"}};
    // An empty line becomes a row with no cells, and a last line without a newline is still read.
    QTest::newRow("empty lines kept as rows") << QByteArray("a\n\nb") << QList<QStringList>{{"a"}, {}, {"b"}};
  }
  void csvForms() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    // Only the gb18030 row replaces its bytes with the encoded text.
    if (QByteArray(QTest::currentDataTag()) == "gb18030") {
      QStringEncoder gb("GB18030");
      bytes = gb(QStringLiteral("物料名称,单位\r\n螺丝,个"));
      // Makes sure the encoded bytes differ from the UTF-8 ones, so this row really takes the
      // GB18030 path.
      QVERIFY(bytes != QStringLiteral("物料名称,单位\r\n螺丝,个").toUtf8());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    WriteBytes(path, bytes);
    const TSheetRows read = ReadSheetFile(path);
    QCOMPARE(read.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(Texts(read[i]), rows[i]);
  }

  // damaged and foreign files: a message naming the file and what is wrong, nothing read
  void refusedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    const QByteArray xlsx = ReadBytes(FixturePath(QStringLiteral("lo_materials.xlsx")));
    const QByteArray xls = ReadBytes(FixturePath(QStringLiteral("lo_materials.xls")));
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("空文件");
    QTest::newRow("truncated xlsx") << xlsx.left(xlsx.size() / 2) << QStringLiteral("Excel文件");
    // 30 bytes, only the start of the zip.
    QTest::newRow("xlsx header only") << xlsx.left(30) << QStringLiteral("Excel文件");
    QTest::newRow("truncated xls") << xls.left(xls.size() / 2) << QStringLiteral("已损坏");
    // 512 bytes, only the header of the xls.
    QTest::newRow("xls header only") << xls.left(512) << QStringLiteral("已损坏");
    QTest::newRow("image") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QStringLiteral("不是Excel文件或CSV文件");
    QTest::newRow("open quote in csv") << QByteArray("a,b\n\"never closed,1\n") << QStringLiteral("引号");
    // These bytes are valid in neither encoding.
    QTest::newRow("neither utf-8 nor gb18030") << QByteArray("a,\x81\x30\n") << QStringLiteral("编码");
  }
  void refusedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // Every row is named .xlsx, even the CSV and image bytes, so refusal depends on the content.
    // Each message must still name the file.
    const QString path = dir.filePath(QStringLiteral("损坏.xlsx"));
    WriteBytes(path, bytes);
    const QString message = ErrorOf(path);
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("损坏.xlsx")), qPrintable(message));
  }

  void cellTexts_data() {
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("text");
    QTest::newRow("13 digits") << QVariant(6901234567890.0) << QStringLiteral("6901234567890");
    QTest::newRow("100000") << QVariant(100000.0) << QStringLiteral("100000");
    QTest::newRow("negative") << QVariant(-42.0) << QStringLiteral("-42");
    QTest::newRow("decimals") << QVariant(23.456789) << QStringLiteral("23.456789");
    QTest::newRow("tenth") << QVariant(0.1) << QStringLiteral("0.1");
    // Very large values use exponent form, while 13-digit numbers print in full.
    QTest::newRow("huge") << QVariant(1e20) << QStringLiteral("1e+20");
    // Text is trimmed but keeps its leading zeros.
    QTest::newRow("text trimmed") << QVariant(QStringLiteral("  000123 ")) << QStringLiteral("000123");
    QTest::newRow("date") << QVariant(QDate(2016, 3, 7)) << QStringLiteral("2016-03-07");
    // An invalid QVariant gives an empty text.
    QTest::newRow("empty") << QVariant() << QString();
  }
  void cellTexts() {
    QFETCH(QVariant, cell);
    QFETCH(QString, text);
    QCOMPARE(CellText(cell), text);
  }
};

QTEST_MAIN(TestSheetFiles)
#include "test_sheet_files.moc"
