// The print engine without windows: template files, layout of a filled bill over several
// pages, display formats, the PrintSet.ini rules and PDF output.
#include "KorvathApp.h"
#include "KorvathError.h"
#include "PrintFixture.h"
#include "QXUtils.h"
#include "TIniFile.h"
#include "TPrintSet.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>

// Each private slot is a test function. A slot with a _data twin runs once per row that the twin
// adds.
class TestPrintEngine : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls init before every test function and cleanup after it.
  void init();
  void cleanup();

  void formats_data();
  void formats();
  void templateRoundTrip();
  void brokenFilesEmptyTheReport_data();
  void brokenFilesEmptyTheReport();
  void shippedTemplatesCarryTheContract_data();
  void shippedTemplatesCarryTheContract();

  void longBillFillsSeveralPages();
  void wrappedRowGrowsTheWholeRow();
  void autoWidthTitleStaysCentred();
  void templateWithoutTitlePrints();
  void emptyRowSourcePrintsHeaderAndTotals();
  void expressionsOutsideTheDataBand();
  void pdfHoldsTheChineseTexts();

  void defaultVariantTable_data();
  void defaultVariantTable();
  void configuredPathAndItsReturnToDefault();
  void deletedConfiguredTemplate();
  void printSetKeysIgnoreLetterCase();
  void kindsWithoutDefaultPrintGeneric();
  void brokenConfiguredTemplateIsReported();
  void gridListPrintout();

private:
  // Both are rebuilt by init and dropped by cleanup, so every test function starts with a fresh
  // message recorder and an empty temporary application folder.
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<QTemporaryDir> FDir;
};

// SetAppPath points the application at the temporary folder before InitApp runs. The Template
// folder and PrintSet.ini the tests use therefore live under FDir.
void TestPrintEngine::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDir = std::make_unique<QTemporaryDir>();
  SetAppPath(FDir->path());
  InitApp();
}

void TestPrintEngine::cleanup() {
  // The check runs before the recorder is reset. Any unexpected message from the test function
  // fails it and is listed.
  QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(FMsgs->unexpected.join(QLatin1Char('\n'))));
  FMsgs.reset();
  FDir.reset();
}

// --- formats ----------------------------------------------------------------------------

void TestPrintEngine::formats_data() {
  // Each row gives a value, a display format and the exact text FormatPrintValue must return for
  // them.
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("expected");
  // "%.2m" prints a currency sign, thousands separators and two decimals. For a negative value the
  // minus goes before the sign, as the negative row shows.
  QTest::newRow("money") << QVariant(1234.5) << "%.2m" << QStringLiteral("¥1,234.50");
  QTest::newRow("money zero") << QVariant(0.0) << "%.2m" << QStringLiteral("¥0.00");
  QTest::newRow("money millions") << QVariant(1234567.891) << "%.2m" << QStringLiteral("¥1,234,567.89");
  QTest::newRow("money negative") << QVariant(-12.5) << "%.2m" << QStringLiteral("-¥12.50");
  QTest::newRow("money from text") << QVariant(QStringLiteral("2045.5")) << "%.2m" << QStringLiteral("¥2,045.50");
  // "#.00" prints no digit before the point for values below one and adds no separators.
  QTest::newRow("#.00 zero") << QVariant(0.0) << "#.00" << ".00";
  QTest::newRow("#.00 2045.5") << QVariant(2045.5) << "#.00" << "2045.50";
  QTest::newRow("#.00 below one") << QVariant(0.5) << "#.00" << ".50";
  QTest::newRow("#.00 no separators") << QVariant(1234567.0) << "#.00" << "1234567.00";
  // The double nearest 2.675 lies slightly below it, yet the expected text is 2.68. Rounding must
  // act on the decimal value, half up.
  QTest::newRow("#.00 rounds half up") << QVariant(2.675) << "#.00" << "2.68";
  QTest::newRow("#.00 negative") << QVariant(-3.125) << "#.00" << "-3.13";
  QTest::newRow("#.00 rounds into integer") << QVariant(9.999) << "#.00" << "10.00";
  QTest::newRow("0.00 zero") << QVariant(0.0) << "0.00" << "0.00";
  QTest::newRow("#,##0.00") << QVariant(1234567.8) << "#,##0.00" << "1,234,567.80";
  QTest::newRow("0.00## short") << QVariant(12.3) << "0.00##" << "12.30";
  QTest::newRow("0.00## long") << QVariant(12.34567) << "0.00##" << "12.3457";
  QTest::newRow("%.2f") << QVariant(3.14159) << "%.2f" << "3.14";
  // "%d" rounds 2.5 up to 3 rather than cutting off the fraction.
  QTest::newRow("%d") << QVariant(2.5) << "%d" << "3";
  QTest::newRow("date yyyy年mm月dd") << QVariant(QDate(2016, 5, 3)) << "yyyy年mm月dd" << QStringLiteral("2016年05月03");
  // A text value is read as a date-time when the format is a date pattern. In this pattern "mm" is
  // the month and "nn" the minutes.
  QTest::newRow("datetime from text") << QVariant(QStringLiteral("2016-05-03 09:05:30")) << "yyyy-mm-dd hh:nn"
                                      << "2016-05-03 09:05";
  // With an empty format the sum 0.1 + 0.2 prints as "0.3", so plain doubles drop the binary
  // noise. A whole double prints without decimals.
  QTest::newRow("plain double") << QVariant(0.1 + 0.2) << "" << "0.3";
  QTest::newRow("plain whole double") << QVariant(10.0) << "" << "10";
  QTest::newRow("plain date") << QVariant(QDate(2016, 3, 7)) << "" << "2016-03-07";
  // A date-time at midnight prints as a date only.
  QTest::newRow("plain datetime at midnight") << QVariant(QDateTime(QDate(2016, 3, 7), QTime(0, 0))) << ""
                                              << "2016-03-07";
  // A null value prints nothing, whatever the format.
  QTest::newRow("null") << QVariant() << "%.2m" << "";
  // Text that is not a number passes through a number format unchanged.
  QTest::newRow("text with number format") << QVariant(QStringLiteral("散装")) << "#.00" << QStringLiteral("散装");
}

void TestPrintEngine::formats() {
  QFETCH(QVariant, value);
  QFETCH(QString, format);
  QFETCH(QString, expected);
  QCOMPARE(FormatPrintValue(value, format), expected);
}

// --- template files ---------------------------------------------------------------------

void TestPrintEngine::templateRoundTrip() {
  // The template exercises page settings, font, alignment, auto width, frame, fill, wrapping and a
  // line. It is then saved and read back.
  TPrintTemplate t;
  t.Name = QStringLiteral("测试");
  t.Page.PaperWidth = 241;
  t.Page.PaperHeight = 140;
  t.Page.Landscape = true;
  t.Page.LeftMargin = 7.5;
  TPrintBand* title = t.AddBand(TPrintBandKind::ReportTitle);
  TPrintObject* me = title->AddObject(std::make_unique<TPrintObject>());
  me->Name = QStringLiteral("meTitle");
  me->Text = QStringLiteral(" ABC进仓单 ");  // the blanks around the title matter
  me->Font.bold = true;
  me->Font.size = 18;
  me->HAlign = TPrintHAlign::Center;
  me->AutoWidth = true;
  TPrintBand* data = t.AddBand(TPrintBandKind::MasterData);
  TPrintObject* cell = data->AddObject(std::make_unique<TPrintObject>());
  cell->Name = QStringLiteral("Memo1");
  // The text holds XML special characters, quotes, a backslash, a line break and a field
  // expression. The writer must escape all of them and the reader must restore them.
  cell->Text = QStringLiteral("<a & \"b\" 'c' \\d>\n第二行 [frxDBDataset1.\"MoneySubtotal\"]");
  cell->DisplayFormat = QStringLiteral("#,##0.00");
  cell->Frame = FrameLeft | FrameBottom;
  cell->Fill = QColor(0xEE, 0xEE, 0xEE);
  cell->WordWrap = cell->Stretch = true;
  TPrintObject* line = data->AddObject(std::make_unique<TPrintObject>());
  line->Kind = TPrintObjectKind::Line;
  line->Name = QStringLiteral("Line1");
  // The line gets a negative height of -3, which must survive the load.
  line->SetBounds(QRectF(0, 7, 120, -3));

  const QString file = FDir->filePath(QStringLiteral("t.fr3"));
  t.SaveToFile(file);
  TPrintReport r;
  QVERIFY2(r.LoadFromFile(file), qPrintable(r.ErrorText()));
  const TPrintTemplate& l = r.Template();
  // Equal ToXml output means every property the serializer writes came back as it was saved.
  QCOMPARE(l.ToXml(), t.ToXml());
  QCOMPARE(l.Page, t.Page);
  // FindText finds "meTitle" when asked for "METITLE", and the blanks around the title come back
  // intact.
  QCOMPARE(r.FindText(QStringLiteral("METITLE"))->Text, QStringLiteral(" ABC进仓单 "));
  QCOMPARE(r.FindText(QStringLiteral("Memo1"))->Text, cell->Text);
  QCOMPARE(r.FindText(QStringLiteral("Memo1"))->Frame, FrameLeft | FrameBottom);
  QCOMPARE(l.FindObject(QStringLiteral("Line1"))->Height, -3.0);
  // Line objects are only reachable through FindObject on the template, not through FindText.
  QVERIFY(!r.FindText(QStringLiteral("Line1")));  // lines are no text objects
  // The band was built with no DataSet. After the load it reports the data set named in Memo1's
  // field expression.
  QCOMPARE(l.FindBand(TPrintBandKind::MasterData)->DataSet, QStringLiteral("frxDBDataset1"));
}

void TestPrintEngine::brokenFilesEmptyTheReport_data() {
  QTest::addColumn<QByteArray>("content");  // "missing": no file at all
  QTest::addColumn<QString>("reason");
  // good is a valid minimal template. The "truncated" row drops its last 20 bytes, which leaves
  // the XML unclosed.
  const QByteArray good = "<Report><Page/><Band kind=\"MasterData\" height=\"7\"><Text name=\"a\">x</Text></Band></Report>";
  // Each reason is a fragment that the error text must contain.
  QTest::newRow("missing") << QByteArray("missing") << QStringLiteral("找不到打印模板文件");
  QTest::newRow("empty") << QByteArray() << QStringLiteral("已损坏");
  QTest::newRow("not xml") << QByteArray("\x01\x02 garbage {") << QStringLiteral("已损坏");
  QTest::newRow("other root") << QByteArray("<Layout/>") << QStringLiteral("不是打印模板");
  QTest::newRow("truncated") << good.left(good.size() - 20) << QStringLiteral("XML");
  QTest::newRow("unknown band") << QByteArray("<Report><Band kind=\"Detail\"/></Report>") << QStringLiteral("未知的栏类型");
  QTest::newRow("bad number") << QByteArray("<Report><Band kind=\"MasterData\" height=\"7mm\"/></Report>")
                              << QStringLiteral("不是有效的数字");
  QTest::newRow("negative width") << QByteArray("<Report><Band kind=\"PageHeader\"><Text width=\"-3\"/></Band></Report>")
                                  << QStringLiteral("超出范围");
  QTest::newRow("margins larger than paper")
      << QByteArray("<Report><Page width=\"50\" leftMargin=\"30\" rightMargin=\"30\"/></Report>") << QStringLiteral("页边距");
  QTest::newRow("unknown object") << QByteArray("<Report><Band kind=\"PageHeader\"><Picture/></Band></Report>")
                                  << QStringLiteral("未知的对象");
}

void TestPrintEngine::brokenFilesEmptyTheReport() {
  QFETCH(QByteArray, content);
  QFETCH(QString, reason);
  TPrintReport r;
  // A shipped template is loaded first, so the test can see that a failed load empties a report
  // that held content.
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("进仓单.fr3"))));
  QVERIFY(!r.IsEmpty());
  const QString file = FDir->filePath(QStringLiteral("broken.fr3"));
  // Only the "missing" row leaves the file unwritten. The "empty" row writes a file with no bytes.
  if (content != "missing") {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // After the failed load the report is empty, the old title is gone, and the error names both the
  // reason and the file. FileName still points at the broken file.
  QVERIFY(!r.LoadFromFile(file));
  QVERIFY(r.IsEmpty());
  QVERIFY(!r.FindText(QStringLiteral("meTitle")));
  QVERIFY2(r.ErrorText().contains(reason), qPrintable(r.ErrorText()));
  QVERIFY(r.ErrorText().contains(file));
  QCOMPARE(r.FileName(), file);  // the designer saves to it
  QCOMPARE(r.Prepare().PageCount(), 1);  // an empty report still prints (an empty page)
}

void TestPrintEngine::shippedTemplatesCarryTheContract_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QStringList>("objects");
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QStringList>("absentFields");
  // These objects must exist in every shipped bill template; each kind adds its own party object.
  const QStringList common = {"meTitle", "meBillDate", "meBillCode", "meStoreName", "meTotal", "meTotalGreat",
                              "meOperator", "meCreateDate", "meMainRemark"};
  const QStringList base = {"MaterialName", "ModelName", "UnitName", "Amount", "Price", "MoneySubtotal"};
  // Each kind has three variants. The plain file has neither MaterialCode nor DetailRemark,
  // "(带编码)" adds MaterialCode, and "(带备注)" adds DetailRemark. absentFields lists the column a
  // variant must leave out.
  for (const QString& kind : {QStringLiteral("进仓单"), QStringLiteral("出仓单")}) {
    const QString party = kind == QStringLiteral("进仓单") ? QStringLiteral("meVendorName") : QStringLiteral("meClientName");
    QTest::newRow(qPrintable(kind)) << kind + ".fr3" << common + QStringList{party} << base
                                    << QStringList{"MaterialCode", "DetailRemark"};
    QTest::newRow(qPrintable(kind + "(带编码)")) << kind + "(带编码).fr3" << common + QStringList{party}
                                                << base + QStringList{"MaterialCode"} << QStringList{"DetailRemark"};
    QTest::newRow(qPrintable(kind + "(带备注)")) << kind + "(带备注).fr3" << common + QStringList{party}
                                                << base + QStringList{"DetailRemark"} << QStringList{"MaterialCode"};
  }
  // The two project kinds have one file each, which carries both extra columns and leaves nothing
  // out.
  for (const QString& kind : {QStringLiteral("工程发料单"), QStringLiteral("工程退料单")})
    QTest::newRow(qPrintable(kind)) << kind + ".fr3" << common + QStringList{"meProjectName"}
                                    << base + QStringList{"MaterialCode", "DetailRemark"} << QStringList{};
}

void TestPrintEngine::shippedTemplatesCarryTheContract() {
  QFETCH(QString, file);
  QFETCH(QStringList, objects);
  QFETCH(QStringList, fields);
  QFETCH(QStringList, absentFields);
  TPrintReport r;
  QVERIFY2(r.LoadFromFile(ShippedTemplate(file)), qPrintable(r.ErrorText()));
  for (const QString& o : objects) QVERIFY2(r.FindText(o), qPrintable(o));
  // Field references must take the form [frxDBDataset1."Field"] in the data band's texts.
  TPrintBand* data = r.Template().FindBand(TPrintBandKind::MasterData);
  QVERIFY(data);
  QCOMPARE(data->DataSet, QStringLiteral("frxDBDataset1"));
  QString texts;
  for (const auto& o : data->Objects) texts += o->Text;
  for (const QString& f : fields) QVERIFY2(texts.contains(QStringLiteral("[frxDBDataset1.\"%1\"]").arg(f)), qPrintable(f));
  // Absent fields are searched by bare name across all data band texts joined together, so they
  // must not appear even inside other text.
  for (const QString& f : absentFields) QVERIFY2(!texts.contains(f), qPrintable(f));
  // every column fits on the page
  for (const auto& o : data->Objects) QVERIFY(o->Left + o->Width <= r.Template().Page.ContentWidth() + 0.01);
}

// --- layout -----------------------------------------------------------------------------

namespace {
// The printed cells of one source row: the page of the last cell seen, the union of the cell
// rectangles, and the texts in item order.
struct TRowGeom {
  int page;
  QRectF rect;  // the row's extent (union of its cells)
  QStringList texts;
};
// Items are grouped by their Row, and items with a negative Row are skipped. The map is keyed by
// row index, so iteration follows row order.
QMap<int, TRowGeom> RowsOf(const TPrintLayout& l) {
  QMap<int, TRowGeom> rows;
  for (int p = 0; p < l.PageCount(); ++p)
    for (const TPrintedItem& i : l.Pages[p].Items) {
      if (i.Row < 0) continue;
      TRowGeom& g = rows[i.Row];
      g.page = p;
      // The first cell of a row starts the rectangle; each later cell widens it.
      g.rect = g.rect.isNull() ? i.Rect : g.rect.united(i.Rect);
      g.texts << i.Text;
    }
  return rows;
}
// Returns the first item on the page whose text matches exactly, or nullptr.
const TPrintedItem* ItemWithText(const TPrintedPage& page, const QString& text) {
  for (const TPrintedItem& i : page.Items)
    if (i.Text == text) return &i;
  return nullptr;
}
}  // namespace

// The expected position of every row is worked out from the template's band heights, then compared
// with the layout.
void TestPrintEngine::longBillFillsSeveralPages() {
  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("进仓单(带备注).fr3"))));
  TMemTable rows;
  FillBillRows(rows, 60);
  r.SetDataSource(&rows);
  r.FindText(QStringLiteral("meTitle"))->SetText(QStringLiteral(" ABC进仓单 "));
  r.SetText(QStringLiteral("meBillCode"), QStringLiteral("JC00000057"));
  r.SetText(QStringLiteral("meTotal"), FormatMoney(TCurrency::FromInt(600)));
  r.SetText(QStringLiteral("meTotalGreat"), MoneyToChinese(true, TCurrency::FromInt(600)));

  const TPrintTemplate& t = r.Template();
  const double titleH = t.FindBand(TPrintBandKind::ReportTitle)->Height;
  const double headerH = t.FindBand(TPrintBandKind::PageHeader)->Height;
  const double rowH = t.FindBand(TPrintBandKind::MasterData)->Height;
  const double footerH = t.FindBand(TPrintBandKind::PageFooter)->Height;
  // The test takes the page to be 297 high with margins of 10. Data rows must end above the page
  // footer band.
  const double dataBottom = 297 - 10 - footerH;
  // On the first page the rows start below the title and the column header. Later pages have no
  // title, so their header sits at the top margin of 10.
  const double firstTop = 10 + titleH + headerH;
  // The count is the whole number of rows that fit. The 1e-6 keeps a quotient such as 29.9999999
  // from being floored to 29. For example, 180 units of space with a row height of 6 hold 30 rows.
  const int onFirst = int((dataBottom - firstTop) / rowH + 1e-6);
  const int onOthers = int((dataBottom - 10 - headerH) / rowH + 1e-6);
  // The bill must overflow the first page for the page-break checks below to mean anything.
  QVERIFY(onFirst < 60);

  const TPrintLayout l = r.Prepare();
  const QMap<int, TRowGeom> g = RowsOf(l);
  QCOMPARE(g.size(), 60);
  for (int row = 0; row < 60; ++row) {
    // Example: with 30 rows on the first page and 35 on the others, row 45 lands on page 1 at
    // index 15. Its top is then 10 + headerH + 15 × rowH.
    const int page = row < onFirst ? 0 : 1 + (row - onFirst) / onOthers;
    const int index = row < onFirst ? row : (row - onFirst) % onOthers;
    const double top = (page == 0 ? firstTop : 10 + headerH) + index * rowH;
    QCOMPARE(g[row].page, page);
    QVERIFY2(qAbs(g[row].rect.top() - top) < 0.01, qPrintable(QStringLiteral("row %1 at %2").arg(row).arg(g[row].rect.top())));
    QVERIFY(g[row].rect.bottom() <= dataBottom + 0.01);
    // [Line], the field (case-insensitive "MoneySubTotal"), and the formats of the columns
    QCOMPARE(g[row].texts.first(), QString::number(row + 1));
    QVERIFY(g[row].texts.contains(QStringLiteral("物料%1").arg(row + 1)));
    // The table spells the field MoneySubTotal while the template reads MoneySubtotal. The 10.00
    // only prints if the lookup ignores case.
    QVERIFY(g[row].texts.contains(QStringLiteral("10.00")));
    QVERIFY(g[row].texts.contains(QStringLiteral("4.00")));
    QVERIFY(g[row].texts.contains(QStringLiteral("2.5")));
    // The remark is the last cell of each row; odd rows were filled with an empty remark.
    QCOMPARE(g[row].texts.last(), row % 2 ? QString() : QStringLiteral("备注%1").arg(row + 1));
  }
  const int pages = l.PageCount();
  // Sixty rows fill exactly two pages of this template.
  QCOMPARE(pages, 2);
  for (int p = 0; p < pages; ++p) {
    // column titles and the page footer on every page, the title only on the first
    const TPrintedItem* head = ItemWithText(l.Pages[p], QStringLiteral("物料名称"));
    QVERIFY(head);
    // The column titles follow the title on page 0 and sit at the top margin of 10 on later pages.
    QCOMPARE(head->Rect.top(), p == 0 ? 10 + titleH : 10.0);
    const TPrintedItem* foot = ItemWithText(l.Pages[p], QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(pages));
    QVERIFY(foot);
    // The footer starts 2 below the lowest point allowed for data rows.
    QVERIFY(qAbs(foot->Rect.top() - (dataBottom + 2)) < 0.01);
    QCOMPARE(l.Pages[p].FindAll(QStringLiteral("meTitle")).size(), p == 0 ? 1 : 0);
    // The totals appear only on the last page.
    QCOMPARE(l.Pages[p].FindAll(QStringLiteral("meTotal")).size(), p == pages - 1 ? 1 : 0);
  }
  QCOMPARE(l.Find(QStringLiteral("meTitle"))->Text, QStringLiteral(" ABC进仓单 "));
  // totals below the last row of the last page
  int page = -1;
  const TPrintedItem* total = l.Find(QStringLiteral("meTotal"), &page);
  QCOMPARE(page, pages - 1);
  QCOMPARE(total->Text, QStringLiteral("¥600.00"));
  // The totals band starts exactly at the bottom of the last data row.
  QCOMPARE(total->Rect.top(), g[59].rect.bottom());
  QCOMPARE(l.Find(QStringLiteral("meTotalGreat"))->Text, QStringLiteral("陆佰元整"));
  const TPrintedItem* sum = ItemWithText(l.Pages[pages - 1], QStringLiteral("150"));  // 60 × 2.5
  QVERIFY(sum);
  // The printed sum of amounts sits on the same line as the money total.
  QCOMPARE(sum->Rect.top(), total->Rect.top());
}

// Row 2 gets a name long enough to wrap in the name column.
void TestPrintEngine::wrappedRowGrowsTheWholeRow() {
  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("进仓单(带编码).fr3"))));
  TMemTable rows;
  const QString longName = QStringLiteral("不锈钢六角螺栓 M8×40（国标，镀锌，含平垫与弹垫，每箱二百只，另附合格证与质检报告）");
  FillBillRows(rows, 5, longName, 2);
  r.SetDataSource(&rows);
  const TPrintLayout l = r.Prepare();
  const double rowH = r.Template().FindBand(TPrintBandKind::MasterData)->Height;
  QList<const TPrintedItem*> cells;
  for (const TPrintedItem& i : l.Pages[0].Items)
    if (i.Row == 2) cells << &i;
  // Row 2 has at least 8 cells in this template with the code column.
  QVERIFY(cells.size() >= 8);
  const TPrintedItem* name = nullptr;
  for (const TPrintedItem* c : cells) {
    // every cell of the row has the row's height, so the grid lines meet
    QCOMPARE(c->Rect.top(), cells.first()->Rect.top());
    QCOMPARE(c->Rect.height(), cells.first()->Rect.height());
    if (c->Text == longName) name = c;
  }
  QVERIFY(name);
  // The row height plus 3 is used as the threshold for the name cell having wrapped onto a second
  // line.
  QVERIFY(name->Rect.height() > rowH + 3);  // at least two lines
  // The name cell must be at least as tall as the wrapped text measured at the cell's width.
  QVERIFY(name->Rect.height() >= PrintTextHeight(longName, name->Font, name->Rect.width(), true) - 0.01);
  const QMap<int, TRowGeom> g = RowsOf(l);
  // The row after the grown one starts at its bottom and keeps the normal band height.
  QCOMPARE(g[3].rect.top(), g[2].rect.bottom());
  QCOMPARE(g[3].rect.height(), rowH);
}

// SetAutoWidth lets the title box follow its text. Both Prepare calls must keep the box centred on
// x = 105.
void TestPrintEngine::autoWidthTitleStaysCentred() {
  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("出仓单.fr3"))));
  TPrintObject* title = r.FindText(QStringLiteral("meTitle"));
  title->SetText(QStringLiteral(" ABC出仓单 "));
  title->SetAutoWidth(true);
  const QRectF shortRect = r.Prepare().Find(QStringLiteral("meTitle"))->Rect;
  title->SetText(QStringLiteral(" 杭州恒达机电设备有限公司出仓单 "));
  const QRectF longRect = r.Prepare().Find(QStringLiteral("meTitle"))->Rect;
  QVERIFY(shortRect.width() < longRect.width());
  // The long title still stays narrower than 190.
  QVERIFY(longRect.width() < 190);
  QVERIFY(qAbs(shortRect.center().x() - 105) < 0.01);  // the page's centre
  QVERIFY(qAbs(longRect.center().x() - 105) < 0.01);
  // The box is at least as wide as the measured text, so nothing is cut off.
  QVERIFY(longRect.width() >= PrintTextWidth(title->Text, title->Font) - 0.01);
}

void TestPrintEngine::templateWithoutTitlePrints() {
  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("进仓单.fr3"))));
  TPrintObject* title = r.FindText(QStringLiteral("meTitle"));
  // TakeObject removes the title from the band that BandOf reports. The changed template is saved
  // and loaded into a fresh report.
  r.Template().BandOf(title)->TakeObject(title);
  const QString file = FDir->filePath(QStringLiteral("无标题.fr3"));
  r.SaveToFile(file);

  TPrintReport bill;
  QVERIFY(bill.LoadFromFile(file));
  TMemTable rows;
  FillBillRows(rows, 3);
  bill.SetDataSource(&rows);
  QVERIFY(!bill.FindText(QStringLiteral("meTitle")));
  // SetText returns false when the named object does not exist and true when it does.
  QVERIFY(!bill.SetText(QStringLiteral("meTitle"), QStringLiteral(" ABC进仓单 ")));
  QVERIFY(bill.SetText(QStringLiteral("meBillCode"), QStringLiteral("JC00000001")));
  const TPrintLayout l = bill.Prepare();
  QCOMPARE(l.PageCount(), 1);
  QVERIFY(!l.Find(QStringLiteral("meTitle")));
  QCOMPARE(l.Find(QStringLiteral("meBillCode"))->Text, QStringLiteral("JC00000001"));
  const QString pdf = FDir->filePath(QStringLiteral("无标题.pdf"));
  bill.ExportPdf(pdf);
  // A PDF larger than 1000 bytes shows only that the export wrote a real document.
  QVERIFY(QFileInfo(pdf).size() > 1000);
}

// The loop prepares once with no data source and once with an empty table. Both must print a
// single page with headers, totals and footer and no data rows.
void TestPrintEngine::emptyRowSourcePrintsHeaderAndTotals() {
  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("工程发料单.fr3"))));
  // meTotal is set once before the loop and holds across both Prepare calls.
  r.SetText(QStringLiteral("meTotal"), FormatFloatPattern(0, QStringLiteral("#.00")));
  for (bool bound : {false, true}) {
    TMemTable rows;
    FillBillRows(rows, 0);
    r.SetDataSource(bound ? &rows : nullptr);
    const TPrintLayout l = r.Prepare();
    QCOMPARE(l.PageCount(), 1);
    QVERIFY(RowsOf(l).isEmpty());
    // ".00" is the "#.00" text of zero, as the formats rows show.
    QCOMPARE(l.Find(QStringLiteral("meTotal"))->Text, QStringLiteral(".00"));
    QVERIFY(ItemWithText(l.Pages[0], QStringLiteral("物料名称")));
    QVERIFY(ItemWithText(l.Pages[0], QStringLiteral("第 1 页  共 1 页")));
  }
}

// The template has only a title band, so every expression below is evaluated outside a data band.
void TestPrintEngine::expressionsOutsideTheDataBand() {
  TPrintTemplate t;
  TPrintBand* title = t.AddBand(TPrintBandKind::ReportTitle);
  const auto add = [&](TPrintBand* b, const QString& name, const QString& text, const QString& format = {}) {
    auto o = std::make_unique<TPrintObject>();
    o->Name = name;
    o->Text = text;
    o->DisplayFormat = format;
    b->AddObject(std::move(o));
  };
  // The lower-case field name reads MaterialCode from the first row, WL1000.
  add(title, QStringLiteral("a"), QStringLiteral("单号：[frxDBDataset1.\"materialcode\"]"));
  // "[元]" is no field or variable and stays as typed. [Line] outside the data band prints nothing,
  // which leaves the trailing blank.
  add(title, QStringLiteral("b"), QStringLiteral("单价[元] [Line]"));
  // An unknown field prints nothing. The angle-bracket form reads the value 2.5.
  add(title, QStringLiteral("c"), QStringLiteral("[frxDBDataset1.\"NoSuchField\"]|[<frxDBDataset1.\"Amount\">]"));
  // The sum covers all rows: 4 × 10.0 = 40, printed through "%.2m" as ¥40.00.
  add(title, QStringLiteral("d"), QStringLiteral("合计 [SUM(frxDBDataset1.\"MoneySubTotal\")]"), QStringLiteral("%.2m"));
  // Page and TotalPages give 1/1 for this one-page report.
  add(title, QStringLiteral("e"), QStringLiteral("[Page]/[TotalPages]"));
  TMemTable rows;
  FillBillRows(rows, 4);
  TPrintReport r;
  r.SetTemplate(t);
  r.SetDataSource(&rows);
  const TPrintLayout l = r.Prepare();
  QCOMPARE(l.Find(QStringLiteral("a"))->Text, QStringLiteral("单号：WL1000"));  // the first row
  QCOMPARE(l.Find(QStringLiteral("b"))->Text, QStringLiteral("单价[元] "));     // not an expression: as typed
  QCOMPARE(l.Find(QStringLiteral("c"))->Text, QStringLiteral("|2.5"));
  QCOMPARE(l.Find(QStringLiteral("d"))->Text, QStringLiteral("合计 ¥40.00"));
  QCOMPARE(l.Find(QStringLiteral("e"))->Text, QStringLiteral("1/1"));
}

// Forty-five rows with the code column are exported to PDF, and the file's text is read back.
void TestPrintEngine::pdfHoldsTheChineseTexts() {
  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("进仓单(带编码).fr3"))));
  TMemTable rows;
  FillBillRows(rows, 45);
  r.SetDataSource(&rows);
  r.FindText(QStringLiteral("meTitle"))->SetText(QStringLiteral(" 恒达机电进仓单 "));
  r.SetText(QStringLiteral("meVendorName"), QStringLiteral("上海宝钢五金贸易有限公司"));
  r.SetText(QStringLiteral("meBillCode"), QStringLiteral("JC00000057"));
  r.SetText(QStringLiteral("meTotal"), FormatMoney(TCurrency::FromInt(450)));
  r.SetText(QStringLiteral("meTotalGreat"), MoneyToChinese(true, TCurrency::FromInt(450)));
  const QString pdf = FDir->filePath(QStringLiteral("进仓单.pdf"));
  r.ExportPdf(pdf);
  QFile f(pdf);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // A PDF file begins with the bytes "%PDF-".
  QVERIFY(f.read(5) == "%PDF-");
  const QString text = PdfText(pdf);
  // PdfText is empty when pdftotext is missing, and also when the tool does not finish within 30
  // seconds.
  if (text.isEmpty()) QSKIP("pdftotext is not installed");
  // Whitespace is removed before matching because the layout mode can space characters apart. "共2"
  // is the page footer with its blanks removed.
  for (const QString& s : {QStringLiteral("恒达机电进仓单"), QStringLiteral("上海宝钢五金贸易有限公司"), QStringLiteral("JC00000057"),
                           QStringLiteral("物料45"), QStringLiteral("¥450.00"), QStringLiteral("肆佰伍拾元整"),
                           QStringLiteral("共2")})
    QVERIFY2(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(s), qPrintable(s));
  // pdftotext ends each page with a form feed, so two form feeds mean two pages.
  QCOMPARE(text.count(QChar(0x0C)), 2);  // two pages

  // a folder that does not exist
  QVERIFY_THROWS_EXCEPTION(EKorvathError, r.ExportPdf(FDir->filePath(QStringLiteral("no/such/folder/x.pdf"))));
}

// --- PrintSet.ini and template choice -----------------------------------------------------

void TestPrintEngine::defaultVariantTable_data() {
  // Each row gives a form class, whether its code and remark columns are visible, and the default
  // file expected. An empty name means the kind has no default.
  QTest::addColumn<QString>("formClass");
  QTest::addColumn<bool>("codeVisible");
  QTest::addColumn<bool>("remarkVisible");
  QTest::addColumn<QString>("expected");
  // For the stock-in and stock-out kinds, a visible code column wins. With both columns visible,
  // the "(带编码)" file is chosen.
  for (const auto& [cls, base] : {std::pair{"TfrmMatIn", "进仓单"}, std::pair{"TfrmMatOut", "出仓单"}}) {
    const QString b = QString::fromUtf8(base);
    QTest::addRow("%s code+remark", cls) << cls << true << true << b + "(带编码).fr3";
    QTest::addRow("%s code", cls) << cls << true << false << b + "(带编码).fr3";
    QTest::addRow("%s remark", cls) << cls << false << true << b + "(带备注).fr3";
    QTest::addRow("%s neither", cls) << cls << false << false << b + ".fr3";
  }
  // The project kinds use their single file whatever the column flags.
  QTest::newRow("project issue") << "TfrmProjectIssue" << true << true << QStringLiteral("工程发料单.fr3");
  QTest::newRow("project return") << "TfrmProjectReturn" << false << true << QStringLiteral("工程退料单.fr3");
  // Kinds without a default must fall back to the generic layout.
  QTest::newRow("transfer") << "TfrmMatTransfer" << true << true << QString();
  QTest::newRow("department issue") << "TfrmDepartmentIssue" << false << false << QString();
}

void TestPrintEngine::defaultVariantTable() {
  QFETCH(QString, formClass);
  QFETCH(bool, codeVisible);
  QFETCH(bool, remarkVisible);
  QFETCH(QString, expected);
  // The templates are copied under the temporary application folder, where ChooseBillTemplate
  // looks for default files.
  CopyShippedTemplates(FDir->path());
  QCOMPARE(DefaultBillTemplateName(formClass, codeVisible, remarkVisible), expected);
  const TTemplateChoice choice = ChooseBillTemplate(formClass, codeVisible, remarkVisible);
  if (expected.isEmpty()) {
    QCOMPARE(choice.Source, TTemplateSource::Generic);
    return;
  }
  QCOMPARE(choice.Source, TTemplateSource::Default);
  // Canonical paths are compared so that differences in how the two paths are spelled do not
  // matter. Both files exist because the templates were copied just before.
  QCOMPARE(QFileInfo(choice.FileName).canonicalFilePath(),
           QFileInfo(FDir->filePath(QStringLiteral("Template/") + expected)).canonicalFilePath());
  // the bill lists always take the plain file
  QVERIFY(!DefaultListTemplateName(formClass).contains(QStringLiteral("(带")));
  TPrintReport r;
  // Loading reports the same source as the choice, and the report's FileName is the chosen default
  // file.
  QCOMPARE(LoadBillTemplate(r, formClass, codeVisible, remarkVisible, QStringLiteral("x")), TTemplateSource::Default);
  QCOMPARE(QFileInfo(r.FileName()).fileName(), expected);
}

void TestPrintEngine::configuredPathAndItsReturnToDefault() {
  CopyShippedTemplates(FDir->path());
  const QString mine = FDir->filePath(QStringLiteral("我的模板.fr3"));
  // A layout built from the stock-in default gets its own title and is saved as the user's
  // template.
  TPrintTemplate t = DefaultBillLayout(QStringLiteral("进仓单.fr3"));
  t.FindText(QStringLiteral("meTitle"))->Text = QStringLiteral("自定义");
  t.SaveToFile(mine);

  // WriteTemplatePath creates PrintSet.ini in the application folder.
  WriteTemplatePath(QStringLiteral("TfrmMatIn"), mine);
  QVERIFY(QFileInfo::exists(FDir->filePath(QStringLiteral("PrintSet.ini"))));
  // A configured path overrides the column flags. The bill load below, with different flags, also
  // takes the user's file.
  TTemplateChoice c = ChooseBillTemplate(QStringLiteral("TfrmMatIn"), true, true);
  QCOMPARE(c.Source, TTemplateSource::Configured);
  QCOMPARE(c.FileName, mine);
  TPrintReport bill, list;
  LoadBillTemplate(bill, QStringLiteral("TfrmMatIn"), true, false, QStringLiteral("进仓单"));
  QCOMPARE(bill.FindText(QStringLiteral("meTitle"))->Text, QStringLiteral("自定义"));
  // The list uses the configured path as well.
  QCOMPARE(LoadListTemplate(list, QStringLiteral("TfrmMatIn"), QString()), TTemplateSource::Configured);
  QCOMPARE(list.FileName(), mine);
  // other classes are not touched
  QCOMPARE(ChooseBillTemplate(QStringLiteral("TfrmMatOut"), false, false).Source, TTemplateSource::Default);

  // an empty path returns the kind to its default
  WriteTemplatePath(QStringLiteral("TfrmMatIn"), QString());
  // Writing an empty path clears the entry, and it reads back empty.
  QCOMPARE(ReadTemplatePath(QStringLiteral("TfrmMatIn")), QString());
  c = ChooseBillTemplate(QStringLiteral("TfrmMatIn"), false, true);
  QCOMPARE(c.Source, TTemplateSource::Default);
  // Without a configured path the choice goes back to the flags: remark only gives "(带备注)".
  QCOMPARE(QFileInfo(c.FileName).fileName(), QStringLiteral("进仓单(带备注).fr3"));
  QCOMPARE(LoadListTemplate(list, QStringLiteral("TfrmMatIn"), QString()), TTemplateSource::Default);
  // The list's default is the plain file.
  QCOMPARE(QFileInfo(list.FileName()).fileName(), QStringLiteral("进仓单.fr3"));
}

void TestPrintEngine::deletedConfiguredTemplate() {
  CopyShippedTemplates(FDir->path());
  const QString mine = FDir->filePath(QStringLiteral("mine.fr3"));
  QVERIFY(QFile::copy(ShippedTemplate(QStringLiteral("出仓单.fr3")), mine));
  TPrintReport bill, list;
  // The list is loaded from its default first, so both reports hold a template before the
  // configured file is deleted.
  QCOMPARE(LoadListTemplate(list, QStringLiteral("TfrmMatOut"), QString()), TTemplateSource::Default);
  WriteTemplatePath(QStringLiteral("TfrmMatOut"), mine);
  QCOMPARE(LoadBillTemplate(bill, QStringLiteral("TfrmMatOut"), false, false, QString()), TTemplateSource::Configured);
  QVERIFY(QFile::remove(mine));

  // the bill window and the list stop alike, and their reports keep what they had
  for (TPrintReport* r : {&bill, &list}) {
    const QString before = r->Template().ToXml();
    // Loading after the deletion must throw with the given message. The report must keep its
    // previous template unchanged.
    try {
      if (r == &bill) LoadBillTemplate(bill, QStringLiteral("TfrmMatOut"), false, false, QString());
      else LoadListTemplate(list, QStringLiteral("TfrmMatOut"), QString());
      // QFAIL is reached only if the load did not throw.
      QFAIL("no error");
    } catch (const EKorvathError& e) {
      QCOMPARE(e.Message(), QStringLiteral("找不到打印模板"));
    }
    QVERIFY(!r->IsEmpty());
    QCOMPARE(r->Template().ToXml(), before);
  }
}

void TestPrintEngine::printSetKeysIgnoreLetterCase() {
  CopyShippedTemplates(FDir->path());
  const QString mine = FDir->filePath(QStringLiteral("mine.fr3"));
  QVERIFY(QFile::copy(ShippedTemplate(QStringLiteral("工程发料单.fr3")), mine));
  {
    // The file name, section and key are spelled in other letter cases, and the section and key
    // have blanks around them. The stock-in section holds an empty path.
    QFile f(FDir->filePath(QStringLiteral("printSet.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[ TFRMPROJECTISSUE ]\n  templatepath = %1  \n[TfrmMatIn]\nTemplatePath=\n").arg(mine).toUtf8());
  }
  // The lookup ignores case and trims blanks, so the configured path is found.
  QCOMPARE(ReadTemplatePath(QStringLiteral("TfrmProjectIssue")), mine);
  QCOMPARE(ChooseBillTemplate(QStringLiteral("TfrmProjectIssue"), false, false).Source, TTemplateSource::Configured);
  // An empty TemplatePath counts as not configured, so the default is used.
  QCOMPARE(ChooseBillTemplate(QStringLiteral("TfrmMatIn"), false, false).Source, TTemplateSource::Default);
  // a write goes into the existing file and section, whatever their spelling
  WriteTemplatePath(QStringLiteral("TfrmProjectIssue"), QString());
  // Only the existing printSet.ini remains; the write created no second file spelled another way.
  QCOMPARE(QDir(FDir->path()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name),
           QStringList{QStringLiteral("printSet.ini")});
  const TIniFile ini(FDir->filePath(QStringLiteral("printSet.ini")));
  // Still two sections: no duplicate project section was added.
  QCOMPARE(ini.Sections().size(), 2);
  // A lower-case class name reads the path that was just cleared.
  QCOMPARE(ReadTemplatePath(QStringLiteral("tfrmprojectissue")), QString());
}

void TestPrintEngine::kindsWithoutDefaultPrintGeneric() {
  CopyShippedTemplates(FDir->path());
  TMemTable rows;
  FillBillRows(rows, 3);
  // Each case gives a form class, the caption passed to the loader, the party object its generic
  // layout must have, and whether that layout prints a money total.
  struct TCase {
    const char* cls;
    const char* caption;
    const char* party;
    bool money;
  };
  for (const TCase& k : {TCase{"TfrmMatTransfer", "调仓单", "meFromStoreName", false},
                         TCase{"TfrmProjectIn", "工程入库单", "meProjectName", false},
                         TCase{"TfrmDepartmentIssue", "部门发料单", "meDepartmentName", true},
                         TCase{"TfrmDepartmentReturn", "部门退料单", "meProjectName", true}}) {
    TPrintReport r;
    // The data source is set before the load, and Prepare below still prints all three rows.
    r.SetDataSource(&rows);
    QCOMPARE(LoadBillTemplate(r, QLatin1String(k.cls), true, true, QString::fromUtf8(k.caption)), TTemplateSource::Generic);
    // A generic layout has no file behind it.
    QVERIFY(r.FileName().isEmpty());
    QVERIFY2(r.FindText(QLatin1String(k.party)), k.cls);
    QCOMPARE(bool(r.FindText(QStringLiteral("meTotal"))), k.money);
    for (const char* name : {"meBillDate", "meBillCode", "meStoreName", "meOperator", "meCreateDate", "meMainRemark"})
      QVERIFY2(r.FindText(QLatin1String(name)), name);
    const TPrintLayout l = r.Prepare();
    // The generic title prints the caption passed to LoadBillTemplate.
    QCOMPARE(l.Find(QStringLiteral("meTitle"))->Text, QString::fromUtf8(k.caption));
    QCOMPARE(RowsOf(l).size(), 3);
  }
  // a kind whose default file is gone prints the generic layout instead of an empty page
  QVERIFY(QFile::remove(FDir->filePath(QStringLiteral("Template/工程退料单.fr3"))));
  TPrintReport r;
  QCOMPARE(LoadBillTemplate(r, QStringLiteral("TfrmProjectReturn"), false, false, QStringLiteral("工程退料单")),
           TTemplateSource::Generic);
  QVERIFY(r.FindText(QStringLiteral("meProjectName")));
}

// A configured file with an unknown band kind must make the load throw. The error names the damage
// and the bad kind, and the report stays empty.
void TestPrintEngine::brokenConfiguredTemplateIsReported() {
  const QString bad = FDir->filePath(QStringLiteral("bad.fr3"));
  QFile f(bad);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("<Report><Band kind=\"Nonsense\"/></Report>");
  f.close();
  WriteTemplatePath(QStringLiteral("TfrmMatIn"), bad);
  TPrintReport r;
  try {
    LoadBillTemplate(r, QStringLiteral("TfrmMatIn"), false, false, QString());
    QFAIL("no error");
  } catch (const EKorvathError& e) {
    QVERIFY2(e.Message().contains(QStringLiteral("已损坏")) && e.Message().contains(QStringLiteral("Nonsense")),
             qPrintable(e.Message()));
  }
  QVERIFY(r.IsEmpty());
}

void TestPrintEngine::gridListPrintout() {
  // Column titles are set as DisplayRole header data, and the field names are stored beside them
  // as UserRole header data.
  QStandardItemModel m(30, 3);
  const QStringList fields = {QStringLiteral("BillCode"), QStringLiteral("MaterialName"), QStringLiteral("Amount")};
  const QStringList titles = {QStringLiteral("单号"), QStringLiteral("物料名称"), QStringLiteral("数量")};
  for (int c = 0; c < 3; ++c) {
    m.setHeaderData(c, Qt::Horizontal, titles[c], Qt::DisplayRole);
    m.setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole);
  }
  for (int r = 0; r < 30; ++r) {
    // The code is the row number padded to 8 digits, so row 7 gives JC00000007.
    m.setData(m.index(r, 0), QStringLiteral("JC%1").arg(r, 8, 10, QLatin1Char('0')));
    m.setData(m.index(r, 1), QStringLiteral("物料%1").arg(r));
    // Row 7 holds 10.5, printed as "10.5".
    m.setData(m.index(r, 2), r * 1.5);
  }
  QList<TPrintListColumn> cols;
  // The three columns ask for 100 each, 300 in all, yet the printed row spans 190, the width the
  // check below expects.
  for (int c = 0; c < 3; ++c) cols << TPrintListColumn{fields[c], titles[c], 100, c == 2 ? TPrintHAlign::Right : TPrintHAlign::Left};
  TPrintReport r;
  r.SetTemplate(GridListTemplate(QStringLiteral("进仓报表"), cols));
  r.SetDataSource(&m);
  TPrintLayout l = r.Prepare();
  QVERIFY(!l.Landscape);
  QCOMPARE(l.Find(QStringLiteral("meTitle"))->Text, QStringLiteral("进仓报表"));
  const QMap<int, TRowGeom> g = RowsOf(l);
  QCOMPARE(g.size(), 30);
  QCOMPARE(g[7].texts, (QStringList{QStringLiteral("JC00000007"), QStringLiteral("物料7"), QStringLiteral("10.5")}));
  QVERIFY(qAbs(g[7].rect.width() - 190) < 0.01);  // the columns share the page's width
  // many wide columns turn the page
  QList<TPrintListColumn> wide;
  // Twelve columns of 90 ask for 1080 in all. The layout turns landscape, and the row spans 277 of
  // the 297 page width.
  for (int i = 0; i < 12; ++i) wide << TPrintListColumn{fields[i % 3], titles[i % 3], 90, TPrintHAlign::Left};
  r.SetTemplate(GridListTemplate(QStringLiteral("宽表"), wide));
  l = r.Prepare();
  QVERIFY(l.Landscape);
  QCOMPARE(l.PageWidth, 297.0);
  QVERIFY(qAbs(RowsOf(l)[0].rect.width() - 277) < 0.01);
}

// QTEST_MAIN builds the application object and runs every private slot of TestPrintEngine.
QTEST_MAIN(TestPrintEngine)
#include "test_print_engine.moc"
