// Grid layout files, the column model and the layout dialog (no database).
#include "GridColumns.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "TGridLayout.h"
#include "TMemTable.h"
#include "TestSupport.h"
#include "TfrmGridFormatSetting.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Creates the parent folder first, because layout paths such as the one for a new window class
// point into folders that do not exist yet. A failed open stops only this helper: QVERIFY records
// the failure and returns from it, and the calling test goes on.
void WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Gives an empty array when the file cannot be opened, so a comparison against a file that was
// never written fails plainly instead of throwing.
QByteArray ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A model with the fields Code, Name, Qty (rows: A/甲/3, B/乙/1, C/丙/NULL).
QStandardItemModel* MakeSource(QObject* parent) {
  // Starts with zero rows and three columns; each appendRow below adds one row of three items.
  auto* m = new QStandardItemModel(0, 3, parent);
  m->setHorizontalHeaderLabels({"Code", "Name", "Qty"});
  // The third row's Qty is a null QVariant, which the tests expect to show as nothing and to sort
  // after the numbers when descending.
  const QList<QList<QVariant>> rows = {{"A", QStringLiteral("甲"), 3}, {"B", QStringLiteral("乙"), 1}, {"C", QStringLiteral("丙"), QVariant()}};
  for (const auto& r : rows) {
    QList<QStandardItem*> items;
    for (const QVariant& v : r) {
      auto* it = new QStandardItem;
      // Stored under EditRole so 3 and 1 stay integers rather than text, which the Qty reads and
      // the numeric sort rely on.
      it->setData(v, Qt::EditRole);
      items << it;
    }
    m->appendRow(items);
  }
  return m;
}

// The order Qty, Code, Missing differs from the source's Code, Name, Qty, so loading must match
// fields by name. The Boolean values come in three letter cases. Code is hidden, Missing names a
// field the source lacks, and the Missing entry has neither 右对齐 nor 只读.
const QByteArray kThreeCols =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Cols>"
    "<Col 字段名=\"Qty\" 标题文本=\"数量\" 列宽=\"60\" 是否显示=\"TRUE\" 右对齐=\"true\" 只读=\"FALSE\"/>"
    "<Col 字段名=\"Code\" 标题文本=\"编码\" 列宽=\"80\" 是否显示=\"FALSE\" 右对齐=\"FALSE\" 只读=\"TRUE\"/>"
    "<Col 字段名=\"Missing\" 标题文本=\"无此字段\" 列宽=\"45\" 是否显示=\"True\"/>"
    "</Cols>";
}  // namespace

// init and cleanup run around every slot, so each test gets its own temporary application folder
// and message recorder.
class TestGridLayout : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void threeColumnsOneHidden();
  void missingFileKeepsColumns();
  void brokenFiles_data();
  void brokenFiles();
  void columnHelpersAndMemTable();
  void hugeWidthsStayBounded();
  void sortStartsDescending();
  void writerNeverWritesRejectedFile();
  void dialogWithoutFile();
  void dialogEditsAndSaves();
  void dialogDeveloperMode();

private:
  // Temporary folder used as the application path, so every GridLayoutFile path lands inside it
  // and is deleted after the test.
  std::unique_ptr<QTemporaryDir> FDir;
  // Collects the messages the code under test raises; tests read them through records, Texts and
  // Last.
  std::unique_ptr<TScriptedMessages> FMsg;
};

void TestGridLayout::init() {
  FDir = std::make_unique<QTemporaryDir>();
  // Set before any test builds a path with GridLayoutFile, since those paths are made under the
  // application path.
  SetAppPath(FDir->path());
  FMsg = std::make_unique<TScriptedMessages>();
  // Tests run outside developer mode unless they set 1 themselves, as dialogDeveloperMode does.
  SetDeveloperModeOverride(0);
}

void TestGridLayout::cleanup() {
  FMsg.reset();
  FDir.reset();
  // Passes -1 after each test, and init passes 0 again before the next one.
  SetDeveloperModeOverride(-1);
}

void TestGridLayout::threeColumnsOneHidden() {
  const QString path = GridLayoutFile("TfrmProbe", QStringLiteral("物料"));
  WriteText(path, kThreeCols);
  QTableView grid;
  QStandardItemModel* src = MakeSource(&grid);
  grid.setModel(src);
  // Returns the summed width of the visible columns only: Qty 60 plus Missing 45 gives 105, and
  // Code's 80 is left out because its 是否显示 is FALSE.
  QCOMPARE(LoadGridColumns(&grid, path), 60 + 45);

  // After loading, the view shows a TGridColumnsModel over the source, with one column per Col
  // entry in file order.
  auto* cols = qobject_cast<TGridColumnsModel*>(grid.model());
  QVERIFY(cols);
  QCOMPARE(cols->columnCount(), 3);
  QVERIFY(!grid.isColumnHidden(0));
  // Column 1 is Code, the entry whose 是否显示 is FALSE.
  QVERIFY(grid.isColumnHidden(1));
  QVERIFY(!grid.isColumnHidden(2));
  QCOMPARE(grid.columnWidth(0), 60);
  QCOMPARE(grid.columnWidth(2), 45);
  QCOMPARE(cols->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("数量"));
  // UserRole carries the field name while DisplayRole carries the title text.
  QCOMPARE(cols->headerData(1, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("Code"));
  // fields found by name, not by position
  QCOMPARE(cols->index(0, 0).data().toInt(), 3);
  // Display column 1 is Code, so row 1 reads the source's "B".
  QCOMPARE(cols->index(1, 1).data().toString(), QStringLiteral("B"));
  QVERIFY(!cols->index(0, 2).data().isValid());  // a field the data lacks shows nothing
  // alignment; read-only and cream whenever 只读 is present, whatever its value
  QCOMPARE(cols->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  QCOMPARE(cols->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  QCOMPARE(cols->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));
  QCOMPARE(cols->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));
  // Missing has no 只读 attribute, so it gets no background at all.
  QVERIFY(!cols->index(0, 2).data(Qt::BackgroundRole).isValid());
  // Qty's 只读 is FALSE, so it stays editable even though it is colored.
  QVERIFY(cols->flags(cols->index(0, 0)) & Qt::ItemIsEditable);
  QVERIFY(!(cols->flags(cols->index(0, 1)) & Qt::ItemIsEditable));
  // Writing into the read-only Code column is refused, and the source cell keeps its "A".
  QVERIFY(!cols->setData(cols->index(0, 1), "X", Qt::EditRole));
  QCOMPARE(src->item(0, 0)->text(), QStringLiteral("A"));
  // Display column 0 is Qty, so the write goes through to source column 2 of row 0.
  QVERIFY(cols->setData(cols->index(0, 0), 7, Qt::EditRole));
  QCOMPARE(src->item(0, 2)->data(Qt::EditRole).toInt(), 7);

  // widths and hidden columns survive a reload of the data
  src->setHorizontalHeaderLabels({"Code", "Name", "Qty"});
  // The appended row must show at once through the column model, raising its row count from 3 to
  // 4.
  src->appendRow({new QStandardItem("D"), new QStandardItem("丁"), new QStandardItem("9")});
  QCOMPARE(cols->rowCount(), 4);
  QVERIFY(grid.isColumnHidden(1));
  QCOMPARE(grid.columnWidth(0), 60);
}

void TestGridLayout::missingFileKeepsColumns() {
  QTableView grid;
  grid.setModel(MakeSource(&grid));
  // With no file the loader returns 0 and leaves the grid on the source model, with its own three
  // columns and headers.
  QCOMPARE(LoadGridColumns(&grid, GridLayoutFile("TfrmProbe", "None")), 0);
  QCOMPARE(grid.model()->columnCount(), 3);
  QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
  // A missing layout file is not an error and raises no message.
  QVERIFY(FMsg->records.isEmpty());
  // a column the window hid itself stays hidden when columns are looked up
  grid.setColumnHidden(1, true);
  QCOMPARE(FindGridColumn(&grid, "Name"), 1);
  QVERIFY(grid.isColumnHidden(1));
}

// columnsKept counts the Col entries before the first bad one; the grid ends up showing exactly
// that many columns.
void TestGridLayout::brokenFiles_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("columnsKept");
  QTest::addColumn<QString>("messagePart");
  // The Col element is never closed, so the text is not well-formed XML and no column is read.
  QTest::newRow("not xml") << QByteArray("<Cols><Col 字段名=\"Code\" 列宽=\"10\"></Cols>") << 0 << QStringLiteral("不是有效的XML");
  // The second entry's width is not a number; the message counts columns from 1 and quotes the bad
  // text, while the first entry is kept.
  QTest::newRow("width not a number")
      << QByteArray("<Cols><Col 字段名=\"Code\" 列宽=\"10\" 是否显示=\"TRUE\"/><Col 字段名=\"Name\" 列宽=\"宽\"/></Cols>") << 1
      << QStringLiteral("第2列的列宽“宽”不是整数");
  // An empty value is rejected like any other word that is not TRUE or FALSE.
  QTest::newRow("empty boolean")
      << QByteArray("<Cols><Col 字段名=\"Code\" 列宽=\"10\" 是否显示=\"\"/></Cols>") << 0 << QStringLiteral("是否显示“”不是TRUE或FALSE");
  // Only TRUE and FALSE in some letter case count as Booleans, so "yes" is refused.
  QTest::newRow("yes is no boolean")
      << QByteArray("<Cols><Col 字段名=\"Code\" 只读=\"yes\"/></Cols>") << 0 << QStringLiteral("只读“yes”不是TRUE或FALSE");
}

void TestGridLayout::brokenFiles() {
  QFETCH(QByteArray, text);
  QFETCH(int, columnsKept);
  QFETCH(QString, messagePart);
  const QString path = GridLayoutFile("TfrmProbe", "Broken");
  WriteText(path, text);
  QTableView grid;
  grid.setModel(MakeSource(&grid));
  QString message;
  // The loader reports a bad file by throwing EKorvathError; the test keeps only its message.
  try {
    LoadGridColumns(&grid, path);
  } catch (const EKorvathError& e) {
    message = e.Message();
  }
  // On failure QVERIFY2 prints the message actually received.
  QVERIFY2(message.contains(messagePart), qPrintable(message));
  QCOMPARE(grid.model()->columnCount(), columnsKept);
  QCOMPARE(grid.model()->rowCount(), 3);  // the data is still there
}

void TestGridLayout::columnHelpersAndMemTable() {
  TMemTable table;
  table.AddField("MaterialId", TFieldType::Integer, QStringLiteral("编号"));
  table.AddField("Amount", TFieldType::Float, QStringLiteral("数量"));
  table.Append();
  table.SetFieldValue("MaterialId", 5);
  table.SetFieldValue("Amount", 2.5);
  table.Post();
  QTableView grid;
  // Installs a column model that mirrors the table's fields and takes each header from the label
  // given as AddField's third argument.
  TGridColumnsModel* cols = InstallGridColumns(&grid, &table);
  QCOMPARE(cols->columnCount(), 2);  // mirrors the fields
  QCOMPARE(cols->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数量"));
  QCOMPARE(FindGridColumn(&grid, "Amount"), 1);

  const QString path = GridLayoutFile("TfrmBill", "dbgDetail");
  WriteGridLayout(path, {{"Amount", QStringLiteral("数量"), 70, true, true, false, true}});
  // The file holds only Amount, so loading leaves one column and returns its width 70.
  QCOMPARE(LoadGridColumns(&grid, path), 70);
  QCOMPARE(FindGridColumn(&grid, "MaterialId"), -1);
  // Inserting at position 0 returns 0 and pushes Amount to index 1; the inserted column is shown
  // with width 90.
  QCOMPARE(InsertGridColumn(&grid, QStringLiteral("物料"), "MaterialId", 0, true, 90), 0);
  // Appending places Memo after Amount at index 2, although the table has no Memo field.
  QCOMPARE(AddGridColumn(&grid, QStringLiteral("备注"), "Memo", false, 50), 2);
  QCOMPARE(FindGridColumn(&grid, "Amount"), 1);
  // Every column here counts as visible: 90 + 70 + 50 gives 210.
  QCOMPARE(cols->VisibleWidth(), 90 + 70 + 50);
  QCOMPARE(grid.columnWidth(0), 90);
  QCOMPARE(cols->index(0, 0).data().toInt(), 5);
  // The column added by InsertGridColumn is not editable.
  QVERIFY(!(cols->flags(cols->index(0, 0)) & Qt::ItemIsEditable));
  // rows appended to the table show at once
  table.Append();
  table.SetFieldValue("MaterialId", 6);
  table.Post();
  QCOMPARE(cols->rowCount(), 2);
  QCOMPARE(cols->index(1, 0).data().toInt(), 6);
}

void TestGridLayout::hugeWidthsStayBounded() {
  const QString path = GridLayoutFile("TfrmProbe", QStringLiteral("宽"));
  // Two widths exceed the column bound and one is the smallest int.
  WriteText(path, "<Cols><Col 字段名=\"Code\" 列宽=\"2147483647\" 是否显示=\"TRUE\"/>"
                  "<Col 字段名=\"Name\" 列宽=\"99999\" 是否显示=\"TRUE\"/><Col 字段名=\"Qty\" 列宽=\"-2147483648\" 是否显示=\"TRUE\"/></Cols>");
  QList<TGridColumn> columns;
  QVERIFY(ReadGridLayout(path, columns));
  QCOMPARE(columns.size(), 3);
  // 2147483647 is cut down to GridMaxColumnWidth when read, and 99999 likewise.
  QCOMPARE(columns[0].Width, GridMaxColumnWidth);
  QCOMPARE(columns[1].Width, GridMaxColumnWidth);
  QCOMPARE(columns[2].Width, -2147483647 - 1);  // counts for nothing, shown as width 0
  // the dialog shows the text as it stands
  QCOMPARE(ReadGridLayoutRows(path)[0][2], QStringLiteral("2147483647"));
  QTableView grid;
  grid.setModel(MakeSource(&grid));
  // Only the two bounded widths add up; the negative width adds nothing to the total.
  QCOMPARE(LoadGridColumns(&grid, path), 2 * GridMaxColumnWidth);
  QCOMPARE(grid.columnWidth(2), 0);

  // widths set in code are taken as they are; their sum stops at the bound
  TGridColumnsModel model;
  // Three columns of 2147483647 each would overflow int when added, so VisibleWidth stops at
  // GridMaxTotalWidth instead.
  QList<TGridColumn> wide(3, TGridColumn{"F", "T", 2147483647, true});
  model.SetColumns(wide);
  QCOMPARE(model.VisibleWidth(), GridMaxTotalWidth);
}

void TestGridLayout::sortStartsDescending() {
  QTableView grid;
  // The sort model sits between the source and the column model that InstallGridColumns puts on
  // the grid.
  auto* sorter = new TGridSortModel(&grid);
  sorter->setSourceModel(MakeSource(&grid));
  InstallGridColumns(&grid, sorter);
  const int qty = FindGridColumn(&grid, "Qty");
  // Reads the shown text of one column in the grid's current row order.
  auto column = [&](int c) {
    QStringList l;
    for (int r = 0; r < grid.model()->rowCount(); ++r) l << grid.model()->index(r, c).data().toString();
    return l;
  };
  ToggleGridSort(&grid, qty);
  // The first toggle sorts descending, with the null Qty shown empty and placed last.
  QCOMPARE(column(qty), QStringList({"3", "1", ""}));
  ToggleGridSort(&grid, qty);
  // The second toggle on the same column sorts ascending, with the null first.
  QCOMPARE(column(qty), QStringList({"", "1", "3"}));
  ToggleGridSort(&grid, 0);  // one remembered direction per grid: descending again
  QCOMPARE(column(0), QStringList({"C", "B", "A"}));
}

void TestGridLayout::writerNeverWritesRejectedFile() {
  const QString path = GridLayoutFile("TfrmNewClass", "Grid");
  // The folder for this new window class does not exist before the write.
  QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
  // Each row is field name, title, width, visible, right align and read-only as text; empty or
  // lowercase Boolean cells are allowed.
  const QList<QStringList> rows = {
      {"Name", QStringLiteral("名称 \"引号\" <&>'"), "100", "TRUE", "", "false"},
      {"", QStringLiteral("无字段名"), "abc", "", "", ""},  // skipped, its width does not matter
      {"Qty", QStringLiteral("数量"), " 40 ", "true", "TRUE", ""},
  };
  QCOMPARE(WriteGridLayoutRows(path, rows), 2);  // the folder is created
  const QByteArray text = ReadText(path);
  QVERIFY(text.startsWith("<?xml"));
  QVERIFY(!text.mid(text.indexOf("<Cols>")).trimmed().contains('\n'));  // no indentation between elements
  QVERIFY(text.contains(QStringLiteral("<Col 字段名=\"Name\" 标题文本=\"名称 &quot;引号&quot; &lt;&amp;&gt;'\" 列宽=\"100\" "
                                       "是否显示=\"TRUE\" 右对齐=\"FALSE\" 只读=\"FALSE\"/>").toUtf8()));
  QList<TGridColumn> cols;
  QVERIFY(ReadGridLayout(path, cols));
  QCOMPARE(cols.size(), 2);
  QCOMPARE(cols[0].Title, QStringLiteral("名称 \"引号\" <&>'"));
  // " 40 " is trimmed before it is read as an integer.
  QCOMPARE(cols[1].Width, 40);
  // Lowercase "true" reads back as set, and Colored comes back true even though the row has no
  // cell for it.
  QVERIFY(cols[1].Visible && cols[1].RightAlign && !cols[1].ReadOnly && cols[1].Colored);

  // a width that is not a whole number: refused, the file stays as it was
  QString message;
  try {
    // The width check runs before the file is opened, so the exception leaves the old file alone.
    WriteGridLayoutRows(path, {{"Name", "x", "12.5", "TRUE", "TRUE", "TRUE"}});
  } catch (const EKorvathError& e) {
    message = e.Message();
  }
  // The message counts rows from 1 and names the row's field.
  QCOMPARE(message, QStringLiteral("第1行（Name）的列宽“12.5”必须是整数！"));
  QCOMPARE(ReadText(path), text);
}

void TestGridLayout::dialogWithoutFile() {
  // No layout file exists for this window and grid, so the dialog opens with four empty rows.
  TfrmGridFormatSetting dlg("TfrmBaseInfoSelector", QStringLiteral("供应商"));
  QCOMPARE(dlg.windowTitle(), QStringLiteral("格式设置"));
  QCOMPARE(dlg.size(), QSize(537, 527));
  QTableWidget* g = dlg.findChild<QTableWidget*>("sgrdFormat");
  QVERIFY(g);
  QCOMPARE(g->rowCount(), 4);
  QCOMPARE(g->columnCount(), 7);
  // Column 0 holds row numbers, so the file's attributes start at column 1 and 是否显示 is column 4.
  QCOMPARE(g->horizontalHeaderItem(4)->text(), QStringLiteral("是否显示"));
  QCOMPARE(g->item(0, 0)->text(), QString());  // no numbers yet
  QVERIFY(g->item(0, 1)->flags() & Qt::ItemIsEditable);  // field names can be typed
  QVERIFY(!(g->item(0, 0)->flags() & Qt::ItemIsEditable));

  // type a field name, title and width into the first row; toggle 是否显示 with a click
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  g->setFocus();
  g->setCurrentCell(0, 1);
  // The V key opens the editor with "V" already in it, so the keys below complete "VendorName".
  QTest::keyClick(g, Qt::Key_V);  // typing starts the cell editor
  QWidget* editor = QApplication::focusWidget();
  QVERIFY(editor && editor != g);
  QTest::keyClicks(editor, "endorName");
  QTest::keyClick(editor, Qt::Key_Return);
  g->item(0, 2)->setText(QStringLiteral("供应商名称"));
  g->item(0, 3)->setText("120");
  const QRect cell = g->visualItemRect(g->item(0, 4));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
  // The click goes through the Boolean delegate, which turns an empty cell into TRUE.
  QCOMPARE(g->item(0, 4)->text(), QStringLiteral("TRUE"));
  QTest::mouseClick(dlg.findChild<QPushButton*>("btnSave"), Qt::LeftButton);
  QCOMPARE(FMsg->Texts(), QStringList({QStringLiteral("保存成功")}));
  // Saving records one 保存成功 message, and Saved then reports true.
  QVERIFY(dlg.Saved());

  QTableView grid;
  QStandardItemModel src(0, 2);
  src.setHorizontalHeaderLabels({"VendorId", "VendorName"});
  src.appendRow({new QStandardItem("1"), new QStandardItem(QStringLiteral("华东"))});
  grid.setModel(&src);
  // Only the first row has a field name, so its width 120 is the whole visible width.
  QCOMPARE(LoadGridColumns(&grid, GridLayoutFile("TfrmBaseInfoSelector", QStringLiteral("供应商"))), 120);
  QCOMPARE(grid.model()->columnCount(), 1);  // the three empty rows were skipped
  QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("供应商名称"));
  QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("华东"));
  // The empty 只读 cell is saved as FALSE, and the mere presence of that attribute gives the column
  // the cream background.
  QCOMPARE(grid.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));
}

void TestGridLayout::dialogEditsAndSaves() {
  const QString path = GridLayoutFile("TfrmProbe", "Grid");
  WriteText(path, kThreeCols);
  TfrmGridFormatSetting dlg("TfrmProbe", "Grid");
  auto* g = dlg.findChild<QTableWidget*>("sgrdFormat");
  QCOMPARE(g->rowCount(), 3);
  // Column 0 numbers the rows from 1, so the third row reads "3".
  QCOMPARE(g->item(2, 0)->text(), QStringLiteral("3"));
  QCOMPARE(g->item(0, 5)->text(), QStringLiteral("true"));  // shown as it stands
  QCOMPARE(g->item(2, 6)->text(), QString());             // absent attribute: empty cell
  QVERIFY(!(g->item(0, 1)->flags() & Qt::ItemIsEditable)); // 字段名 fixed outside developer mode
  // Titles stay editable for every user; only field names are locked.
  QVERIFY(g->item(0, 2)->flags() & Qt::ItemIsEditable);
  QVERIFY(!(g->item(0, 4)->flags() & Qt::ItemIsEditable)); // Boolean cells are toggled, not typed

  // deleting is refused outside developer mode
  g->setCurrentCell(1, 2);
  // Outside developer mode deleting shows an error and leaves all three rows.
  dlg.btnDel->click();
  QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("不能删除列，如需删除请与软件开发商联系！")}));
  QCOMPARE(g->rowCount(), 3);

  // moves: row 2 (Code) up to the top; the top row cannot move further up
  dlg.btnUP->click();
  QCOMPARE(g->currentRow(), 0);
  QCOMPARE(g->item(0, 1)->text(), QStringLiteral("Code"));
  dlg.btnUP->click();
  QCOMPARE(g->item(0, 1)->text(), QStringLiteral("Code"));
  // The last row is Missing, and moving it down does nothing.
  g->setCurrentCell(2, 1);
  dlg.btnDown->click();  // the last row stays
  QCOMPARE(g->item(2, 1)->text(), QStringLiteral("Missing"));
  // Row numbers follow positions, so after the move the top row reads "1".
  QCOMPARE(g->item(0, 0)->text(), QStringLiteral("1"));

  // toggles: TRUE → FALSE, anything else → TRUE
  QCOMPARE(TBoolCellDelegate::Toggled("TRUE"), QStringLiteral("FALSE"));
  QCOMPARE(TBoolCellDelegate::Toggled("false"), QStringLiteral("TRUE"));
  QCOMPARE(TBoolCellDelegate::Toggled(""), QStringLiteral("TRUE"));

  // the Down key on the last row adds a numbered row
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  g->setFocus();
  g->setCurrentCell(2, 2);
  // Down on the last row appends row 4, numbers it and makes it current.
  QTest::keyClick(g, Qt::Key_Down);
  QCOMPARE(g->rowCount(), 4);
  QCOMPARE(g->item(3, 0)->text(), QStringLiteral("4"));
  QCOMPARE(g->currentRow(), 3);

  dlg.btnSave->click();
  QCOMPARE(FMsg->Last(), QStringLiteral("保存成功"));
  QList<TGridColumn> cols;
  QVERIFY(ReadGridLayout(path, cols));
  QCOMPARE(cols.size(), 3);  // the empty new row is not written
  // The saved order is the dialog's order after the move: Code, Qty, Missing.
  QCOMPARE(cols[0].FieldName, QStringLiteral("Code"));
  QCOMPARE(cols[1].FieldName, QStringLiteral("Qty"));
  QVERIFY(cols[1].RightAlign);   // "true" read case-insensitively and written TRUE
  QVERIFY(!cols[2].ReadOnly);    // an empty Boolean cell is written FALSE
  for (const TGridColumn& c : cols) QVERIFY(c.Colored);

  // a width typed wrong: message, no write
  const QByteArray before = ReadText(path);
  // A width that is not an integer makes the save stop with an error before anything is written.
  g->item(0, 3)->setText(QStringLiteral("八十"));
  FMsg->Clear();
  dlg.btnSave->click();
  // Code is now the top row, so the message names row 1 and Code.
  QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("第1行（Code）的列宽“八十”必须是整数！")}));
  QVERIFY(!FMsg->Texts().contains(QStringLiteral("保存成功")));
  QCOMPARE(ReadText(path), before);
}

void TestGridLayout::dialogDeveloperMode() {
  // Developer mode makes field names editable and allows rows to be deleted.
  SetDeveloperModeOverride(1);
  const QString path = GridLayoutFile("TfrmProbe", "Grid");
  WriteText(path, kThreeCols);
  TfrmGridFormatSetting dlg("TfrmProbe", "Grid");
  auto* g = dlg.sgrdFormat;
  QVERIFY(g->item(0, 1)->flags() & Qt::ItemIsEditable);
  g->setCurrentCell(0, 2);
  // Deleting the top row (Qty) moves Code up and renumbers the remaining rows.
  dlg.btnDel->click();
  QCOMPARE(g->rowCount(), 2);
  QCOMPARE(g->item(0, 1)->text(), QStringLiteral("Code"));
  QCOMPARE(g->item(1, 0)->text(), QStringLiteral("2"));
  dlg.btnDel->click();
  // When only one row is left, deleting empties it instead of removing it.
  dlg.btnDel->click();  // at least one data row remains
  QCOMPARE(g->rowCount(), 1);
  QCOMPARE(g->item(0, 1)->text(), QString());
  QVERIFY(FMsg->Texts("error").isEmpty());
  // a broken file shows its error and the dialog opens with empty rows
  WriteText(path, "<Cols><Col");
  FMsg->Clear();
  // The constructor reports the parse error once and then falls back to the four empty rows used
  // when no file exists.
  TfrmGridFormatSetting broken("TfrmProbe", "Grid");
  QCOMPARE(FMsg->Texts("error").size(), 1);
  QVERIFY(FMsg->Texts("error").first().contains(QStringLiteral("不是有效的XML")));
  QCOMPARE(broken.sgrdFormat->rowCount(), 4);
}

// Builds the test program's main around TestGridLayout; the moc include provides its slot table.
QTEST_MAIN(TestGridLayout)
#include "test_gridlayout.moc"
