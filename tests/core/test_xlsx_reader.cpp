// The spreadsheet reader on workbooks written here part by part: what a sheet may hold
// is read, and every damaged workbook is refused with a message that names the file and
// what is wrong, without crashing and without allocating past the sheet's limits.
#include "KorvathError.h"
#include "TXlsxReader.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <minizip/zip.h>
#include <tuple>

namespace {
using TParts = QList<QPair<QString, QByteArray>>;

const char* Workbook =
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* Rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

QByteArray Sheet(const QByteArray& rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; }

// A workbook of the given parts (deflated, or stored when `stored`).
QString WriteZip(const QString& path, const TParts& parts, bool stored = false) {
  zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!z) return {};
  for (const auto& [name, data] : parts) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(z, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                        stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(z, data.constData(), unsigned(data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  return path;
}

TParts Book(const QByteArray& sheetXml, const QByteArray& shared = {}) {
  TParts parts{{QStringLiteral("xl/workbook.xml"), Workbook},
               {QStringLiteral("xl/_rels/workbook.xml.rels"), Rels},
               {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml}};
  if (!shared.isEmpty()) parts.append({QStringLiteral("xl/sharedStrings.xml"), shared});
  return parts;
}

// Rewrites the uncompressed size that the central directory (and, with `local`, the
// part's own header) gives a part.
bool SetDeclaredSize(const QString& path, const QByteArray& part, quint32 size, bool local = false) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = f.readAll();
  bool found = false;
  // central entries: size at 24, name length at 28, name at 46; local: 22, 26, 30
  for (const auto& [signature, sizeAt, lengthAt, nameAt] :
       {std::tuple(QByteArray("PK\x01\x02", 4), 24, 28, 46), std::tuple(QByteArray("PK\x03\x04", 4), 22, 26, 30)}) {
    if (sizeAt == 22 && !local) continue;
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
      const int n = uchar(bytes[at + lengthAt]) | (uchar(bytes[at + lengthAt + 1]) << 8);
      if (bytes.mid(at + nameAt, n) != part) continue;
      for (int i = 0; i < 4; ++i) bytes[at + sizeAt + i] = char((size >> (8 * i)) & 0xFF);
      found = true;
    }
  }
  f.seek(0);
  f.write(bytes);
  return found;
}

QString ErrorOf(const QString& path) {
  try {
    ReadXlsxFirstSheet(path);
  } catch (const EKorvathError& e) {
    return e.Message();
  }
  return QStringLiteral("(read without a message)");
}
}  // namespace

class TestXlsxReader : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsWhatASheetHolds();
  void refusesDamagedWorkbooks_data();
  void refusesDamagedWorkbooks();
  void checksPartSizesBeforeInflating();

private:
  QTemporaryDir FDir;
};

void TestXlsxReader::readsWhatASheetHolds() {
  // shared, inline, numbers, Booleans, cells without references, the last column and row
  const QByteArray shared = "<sst><si><t>编码</t></si><si><r><t>螺丝</t></r><r><t>M8</t></r></si></sst>";
  const QString path = WriteZip(FDir.filePath(QStringLiteral("good.xlsx")),
                                Book(Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"c1\" t=\"s\"><v>1</v></c></row>"
                                           "<row><c><v>2.5</v></c><c t=\"b\"><v>1</v></c><c t=\"inlineStr\"><is><t>物料</t></is></c></row>"
                                           "<row r=\"5\"><c r=\"XFD5\"><v>7</v></c></row>"),
                                     shared));
  TSheetRows rows = ReadXlsxFirstSheet(path);
  QCOMPARE(rows.size(), 5);
  QCOMPARE(rows[0], (QVariantList{QStringLiteral("编码"), QVariant(), QStringLiteral("螺丝M8")}));
  QCOMPARE(rows[1], (QVariantList{2.5, true, QStringLiteral("物料")}));
  QVERIFY(rows[2].isEmpty() && rows[3].isEmpty());
  QCOMPARE(rows[4].size(), 16384);
  QCOMPARE(rows[4].last(), QVariant(7.0));

  // no shared strings at all (inline strings only) is a workbook too, stored or deflated
  for (bool stored : {false, true}) {
    const QString inl = WriteZip(FDir.filePath(QStringLiteral("inline%1.xlsx").arg(stored)),
                                 Book(Sheet("<row r=\"1048576\"><c r=\"B1048576\" t=\"str\"><v>末行</v></c></row>")), stored);
    rows = ReadXlsxFirstSheet(inl);
    QCOMPARE(rows.size(), 1048576);
    QCOMPARE(rows.last(), (QVariantList{QVariant(), QStringLiteral("末行")}));
  }
}

void TestXlsxReader::refusesDamagedWorkbooks_data() {
  QTest::addColumn<QByteArray>("rows");
  QTest::addColumn<QString>("what");
  // each of these crashed the reader or made it allocate until the process was killed
  QTest::newRow("no column letters") << QByteArray("<row r=\"1\"><c r=\"1\"><v>1</v></c></row>")
                                     << QStringLiteral("单元格引用“1”无效");
  QTest::newRow("very long column") << QByteArray("<row r=\"1\"><c r=\"ZZZZZZZZZZZZZZ1\"><v>1</v></c></row>")
                                    << QStringLiteral("单元格引用“ZZZZZZZZZZZZZZ1”无效");
  QTest::newRow("column past XFD") << QByteArray("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")
                                   << QStringLiteral("单元格引用“XFE1”无效");
  QTest::newRow("letters not A-Z") << QByteArray("<row r=\"1\"><c r=\"Ä1\"><v>1</v></c></row>")
                                   << QStringLiteral("单元格引用“Ä1”无效");
  QTest::newRow("row far below") << QByteArray("<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>")
                                 << QStringLiteral("行号“2000000000”无效（应为1至1048576）");
  QTest::newRow("row past the limit") << QByteArray("<row r=\"1048577\"/>")
                                      << QStringLiteral("行号“1048577”无效（应为1至1048576）");
  QTest::newRow("row zero") << QByteArray("<row r=\"0\"/>") << QStringLiteral("行号“0”无效（应为1至1048576）");
  QTest::newRow("row not a number") << QByteArray("<row r=\"x\"/>") << QStringLiteral("行号“x”无效（应为1至1048576）");
  QTest::newRow("row after the last") << QByteArray("<row r=\"1048576\"/><row/>") << QStringLiteral("超过1048576行");
  QByteArray wide = "<row r=\"1\">";
  for (int i = 0; i < 16385; ++i) wide += "<c/>";
  QTest::newRow("cells past the last column") << wide + "</row>" << QStringLiteral("第1行超过16384列");
  QByteArray many;  // every row as wide as a sheet allows: the cells add up past the bound
  for (int r = 1; r <= 600; ++r) many += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"/></row>";
  QTest::newRow("too many cells") << many << QStringLiteral("单元格过多（超过8388608个）");
  QTest::newRow("broken xml") << QByteArray("<row r=\"1\"><c") << QString();
}

void TestXlsxReader::refusesDamagedWorkbooks() {
  QFETCH(QByteArray, rows);
  QFETCH(QString, what);
  const QString path = WriteZip(FDir.filePath(QStringLiteral("坏的.xlsx")), Book(Sheet(rows)));
  const QString message = ErrorOf(path);
  const QString head = QStringLiteral("Excel文件“%1”已损坏：").arg(QDir::toNativeSeparators(path));
  QVERIFY2(message.startsWith(head), qPrintable(message));
  if (!what.isEmpty()) QCOMPARE(message.mid(head.size()), what);
  QFile::remove(path);
}

void TestXlsxReader::checksPartSizesBeforeInflating() {
  // not a zip, a zip without the sheet
  QFile junk(FDir.filePath(QStringLiteral("junk.xlsx")));
  QVERIFY(junk.open(QIODevice::WriteOnly));
  junk.write("PK\x03\x04 not really a zip");
  junk.close();
  QCOMPARE(ErrorOf(junk.fileName()), QStringLiteral("不是有效的Excel文件：") + QDir::toNativeSeparators(junk.fileName()));
  TParts noSheet = Book({});
  noSheet.removeLast();
  const QString missing = WriteZip(FDir.filePath(QStringLiteral("nosheet.xlsx")), noSheet);
  QCOMPARE(ErrorOf(missing), QStringLiteral("“%1”不是有效的Excel文件：缺少xl/worksheets/sheet1.xml").arg(missing));

  // the directory claims a sheet part of 4 GB: refused before a byte is inflated
  const QString big = WriteZip(FDir.filePath(QStringLiteral("big.xlsx")), Book(Sheet("<row r=\"1\"/>")), true);
  QVERIFY(SetDeclaredSize(big, "xl/worksheets/sheet1.xml", 0xF0000000u));
  QCOMPARE(ErrorOf(big), QStringLiteral("Excel文件“%1”已损坏：xl/worksheets/sheet1.xml过大（4026531840字节）").arg(big));

  // a part that inflates to more than its headers say is cut off there, and refused
  const QString liar = WriteZip(FDir.filePath(QStringLiteral("liar.xlsx")), Book(Sheet("<row r=\"1\"/>")));
  QVERIFY(SetDeclaredSize(liar, "xl/worksheets/sheet1.xml", 5, true));
  QCOMPARE(ErrorOf(liar), QStringLiteral("Excel文件“%1”已损坏：xl/worksheets/sheet1.xml的压缩数据有误，无法解压").arg(liar));
}

QTEST_MAIN(TestXlsxReader)
#include "test_xlsx_reader.moc"
