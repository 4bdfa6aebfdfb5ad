// The list component held by an MDI child as the report windows hold it, on a real
// database (SQLite and MariaDB): every row through the agent, title sort, layout per
// window name, totals, selected rows, export, check boxes, dates in the fixed format,
// the query builder's 包含 taking wildcards literally, and the agent's error box.
#include "GridColumns.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "TGridLayout.h"
#include "TListPanel.h"
#include "TListRows.h"
#include "TXlsxReader.h"
#include "TfrmBaseFindDialog.h"
#include "TfrmBaseInfo.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Runs the next modal window through `f` instead of exec().
struct TModalScript {
  // Keeps the current form host, then swaps in a runModal that hands the window to f and returns
  // 0; the destructor puts the kept host back, so the script lasts only for its scope.
  explicit TModalScript(std::function<void(QWidget*)> f) {
    FSaved = FormHost();
    TFormHost host = FSaved;
    // f is captured by value, so the host does not depend on the constructor's argument outliving
    // this call.
    host.runModal = [f](QWidget* w) {
      f(w);
      return 0;
    };
    SetFormHost(host);
  }
  ~TModalScript() { SetFormHost(FSaved); }
  TFormHost FSaved;
};

// The join gives one row per bill, since each bill below gets exactly one detail line.
const QString kSelect = QStringLiteral(
    "select d.BillId, d.BillCode, d.BillDate, l.Amount, l.Price from MDocument d "
    "inner join MDocumentDetail l on l.BillId=d.BillId");

// An MDI child as a report window builds it: a tool bar over the list.
struct TReportChild {
  QMdiArea area;
  QWidget* child = nullptr;
  TListPanel* list = nullptr;
  QMdiSubWindow* sub = nullptr;
  // The list is named dbgMain and its layout name is TfrmTestReport/dbgMain, which gives the
  // GridFormat/TfrmTestReport/dbgMain.xml path checked later.
  TReportChild() {
    child = new QWidget;
    child->setObjectName(QStringLiteral("frmTestReport"));
    auto* layout = new QVBoxLayout(child);
    auto* bar = new QToolBar(child);
    bar->addAction(QStringLiteral("查找"));
    layout->addWidget(bar);
    list = new TListPanel(child, QStringLiteral("dbgMain"));
    list->SetLayoutName(QStringLiteral("TfrmTestReport"), QStringLiteral("dbgMain"));
    // Stretch 1 gives the list all the height the tool bar leaves.
    layout->addWidget(list, 1);
    sub = area.addSubWindow(child);
    area.resize(900, 500);
    area.show();
    // The child is shown maximized in a visible area, so header clicks land on real sections.
    sub->showMaximized();
  }
};

// Reads BillCode row by row in the list's current display order.
QStringList Codes(const TListPanel& list) {
  QStringList l;
  for (int r = 0; r < list.RowCount(); ++r) l << list.Value(r, QStringLiteral("BillCode")).toString();
  return l;
}
}  // namespace

class TestListPanel : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void hostedInAnMdiChild();
  void datesInTheFixedFormat();
  void containsTakesWildcardsLiterally_data();
  void containsTakesWildcardsLiterally();
  void failingStatementShowsTheAgentsBox();

private:
  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  // Agent over the test database from PrepareTestSchema; initTestCase fills the tables through it.
  TDBAgent* A = nullptr;
};

void TestListPanel::initTestCase() {
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  A = PrepareTestSchema(*FDB);
  QVERIFY(A);
  InitApp();
  // Bill codes hold %, _, a backslash and a quote, for the 包含 tests; two dates are at midnight and
  // two carry a time.
  struct Bill { const char* code; QDateTime date; const char* amount; const char* price; };
  const Bill bills[] = {
      {"A%1", QDateTime(QDate(2016, 3, 7), QTime(0, 0)), "1", "0.1"},
      {"A_2", QDateTime(QDate(2016, 3, 8), QTime(9, 15, 30)), "2", "0.2"},
      {"A\\3", QDateTime(QDate(2016, 3, 9), QTime(0, 0)), "3", "0.3"},
      {"AB4", QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)), "4", "1234567.89"},
      {"O'Brien", QDateTime(QDate(2017, 1, 1), QTime(0, 0)), "5", NULL},
  };
  int item = 0;
  for (const Bill& b : bills) {
    // The same dialect date literal is used for both BillDate and CreateDate.
    A->ExecSQL(QStringLiteral("insert into MDocument(BillCode, BillDate, CreatorId, CreateDate) values(%1, %2, 1, %2)")
                   .arg(QuotedStr(QString::fromLatin1(b.code)), DM->Dialect().DateLiteral(b.date)));
    // The new bill's identity becomes the BillId of its one detail line.
    const int bill = A->GetIdentity();
    // ItemNo counts 1 to 5 across the bills, and a missing price is written as SQL NULL.
    A->ExecSQL(QStringLiteral("insert into MDocumentDetail(BillId, ItemNo, MovementId, DebitCredit, Amount, Price) "
                              "values(%1, %2, 101, 'S', %3, %4)")
                   .arg(SqlNum(bill), SqlNum(++item), QLatin1String(b.amount), b.price ? QLatin1String(b.price) : QLatin1String("NULL")));
  }
  // One active and one inactive store, for the check box test.
  A->ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values('一号库', 0, 1, 1)"));
  A->ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values('旧库', 0, 2, 0)"));
}

void TestListPanel::cleanupTestCase() { FDB.reset(); }

void TestListPanel::init() {
  FMsg = std::make_unique<TScriptedMessages>();
  // Removes saved layouts so every test starts from the query's own columns.
  QDir(FDB->Folder() + "/GridFormat").removeRecursively();
}

void TestListPanel::cleanup() {
  // Fails the test if the code raised any message it was not told to expect.
  QVERIFY2(FMsg->unexpected.isEmpty(), qPrintable(FMsg->unexpected.join('\n')));
  FMsg.reset();
}

void TestListPanel::hostedInAnMdiChild() {
  TReportChild w;
  TListPanel& list = *w.list;
  // The list's grid carries the name given to the panel, so a search from the MDI area finds it.
  QCOMPARE(w.area.findChild<QTableView*>(QStringLiteral("dbgMain")), list.Grid());
  list.FSQLText.SelectStr = kSelect;
  list.FSQLText.OrderStr = QStringLiteral("d.BillId");
  // The key field is what lets Refresh find the same bill again after reloading.
  list.SetKeyField(QStringLiteral("BillId"));
  // a calculated field as the stock reports add them: empty where a factor is NULL
  list.SetCalcFields({{QStringLiteral("MoneySubtotal"), QMetaType::Double, [](const TListRowsModel& rows, int r) {
                         const QVariant price = rows.Value(r, QStringLiteral("Price"));
                         if (price.isNull()) return QVariant();
                         return QVariant(rows.Value(r, QStringLiteral("Amount")).toDouble() * price.toDouble());
                       }}});
  list.LoadData();
  QCOMPARE(list.RowCount(), 5);
  QCOMPARE(Codes(list), (QStringList{"A%1", "A_2", "A\\3", "AB4", "O'Brien"}));
  QCOMPARE(list.CurrentRow(), 0);
  QVERIFY(list.LastSQL().endsWith(QStringLiteral("ORDER BY d.BillId")));

  // totals over every row, NULL skipped; money exact
  QCOMPARE(list.Sum(QStringLiteral("Amount")), 15.0);
  // The NULL price is skipped: 0.1 + 0.2 + 0.3 + 1234567.89 gives 1234568.49, compared as exact
  // currency text.
  QCOMPARE(list.SumCurrency(QStringLiteral("Price")).ToString(), TCurrency::FromString(QStringLiteral("1234568.49")).ToString());
  QCOMPARE(list.Sum(QStringLiteral("NoSuchField")), 0.0);
  // Each subtotal is Amount times Price: 1×0.1, 2×0.2, 3×0.3 and 4×1234567.89; O'Brien's null adds
  // nothing.
  QCOMPARE(list.Sum(QStringLiteral("MoneySubtotal")), 0.1 + 0.4 + 0.9 + 4 * 1234567.89);
  // Field names are matched without regard to letter case.
  QVERIFY(list.Value(4, QStringLiteral("moneysubtotal")).isNull());
  QVERIFY(list.GridColumn(QStringLiteral("MoneySubtotal")) >= 0);

  // a title click sorts descending first, in memory
  QHeaderView* header = list.Grid()->horizontalHeader();
  const int amount = list.GridColumn(QStringLiteral("Amount"));
  QVERIFY(amount >= 0);
  QVERIFY(QTest::qWaitForWindowExposed(&w.area));
  // Clicks five pixels into the Amount title; the first click sorts descending, so O'Brien with
  // Amount 5 comes first.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(amount) + 5, 5));
  QCOMPARE(Codes(list), (QStringList{"O'Brien", "AB4", "A\\3", "A_2", "A%1"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(amount) + 5, 5));
  QCOMPARE(Codes(list).first(), QStringLiteral("A%1"));

  // selected rows in display order
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(amount) + 5, 5));
  list.Grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
  list.Grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QItemSelectionModel* sel = list.Grid()->selectionModel();
  sel->clearSelection();
  sel->select(list.Grid()->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  sel->select(list.Grid()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Row 3 was selected before row 1, yet the rows come back in ascending display order.
  QCOMPARE(list.SelectedRows(), (QList<int>{1, 3}));
  // a block of cells over rows already selected counts each row once
  const QAbstractItemModel* grid = list.Grid()->model();
  // The block covers rows 2 to 4, so row 3, already selected, is counted once.
  sel->select(QItemSelection(grid->index(2, 0), grid->index(4, 1)), QItemSelectionModel::Select);
  QCOMPARE(list.SelectedRows(), (QList<int>{1, 2, 3, 4}));
  // Deselecting the block also clears row 3, so it is selected again on its own.
  sel->select(QItemSelection(grid->index(2, 0), grid->index(4, 1)), QItemSelectionModel::Deselect);
  sel->select(grid->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Value reads by display row: row 1 of the descending order is AB4.
  QCOMPARE(list.Value(1, QStringLiteral("BillCode")).toString(), QStringLiteral("AB4"));

  // 刷新 returns to the same bill, wherever it now stands
  list.SetCurrentRow(1);
  QCOMPARE(list.CurrentValue(QStringLiteral("BillCode")).toString(), QStringLiteral("AB4"));
  // The reload restores statement order, where AB4 is fourth, and the current row follows BillId
  // there.
  list.Refresh();
  QCOMPARE(Codes(list).first(), QStringLiteral("A%1"));  // statement order again
  QCOMPARE(list.CurrentValue(QStringLiteral("BillCode")).toString(), QStringLiteral("AB4"));

  // the layout of this window name
  WriteGridLayout(list.LayoutPath(), {{"BillCode", QStringLiteral("单号"), 120, true, false, true, true},
                                      {"Amount", QStringLiteral("数量"), 60, true, true, true, true},
                                      {"Price", QStringLiteral("单价"), 60, false, true, true, true}});
  QVERIFY(list.LayoutPath().endsWith(QStringLiteral("GridFormat/TfrmTestReport/dbgMain.xml")));
  // Price is hidden, so only 120 + 60 counts: 180.
  QCOMPARE(list.ApplyLayout(), 180);
  QCOMPARE(list.Grid()->model()->columnCount(), 3);
  QCOMPARE(list.Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("单号"));
  QVERIFY(list.Grid()->isColumnHidden(2));
  // Applying a layout does not move the current row off AB4.
  QCOMPARE(list.CurrentValue(QStringLiteral("BillCode")).toString(), QStringLiteral("AB4"));
  QCOMPARE(list.Value(0, QStringLiteral("BillDate")).isValid(), true);  // fields the layout hides stay readable

  // the export writes what the grid shows, as text
  const QString file = FDB->Folder() + "/report.xlsx";
  // The queued name answers the export's save prompt.
  FMsg->fileNames.enqueue(file);
  list.ExportToExcel();
  const TSheetRows rows = ReadXlsxFirstSheet(file);
  // A title row plus five bills, with only the two visible columns and their titles.
  QCOMPARE(rows.size(), 6);
  QCOMPARE(rows[0], QVariantList({QStringLiteral("单号"), QStringLiteral("数量")}));
  // Data rows follow the current order, so the fourth is AB4, with its Amount as the text "4".
  QCOMPARE(rows[4].value(0).toString(), QStringLiteral("AB4"));
  QCOMPARE(rows[4].value(1).toString(), QStringLiteral("4"));

  // Boolean fields of the list's table show as check boxes
  list.SetTable(QStringLiteral("MStore"));
  // Removes the layout written above so it does not apply to the store query.
  QDir(FDB->Folder() + "/GridFormat").removeRecursively();
  list.LoadSQL(QStringLiteral("select StoreName, Active from MStore order by SortNum"));
  list.ApplyLayout();
  const int active = list.GridColumn(QStringLiteral("Active"));
  // Ordered by SortNum, 一号库 (Active 1) shows checked and 旧库 (Active 0) unchecked.
  QCOMPARE(list.Grid()->model()->index(0, active).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  QCOMPARE(list.Grid()->model()->index(1, active).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  QVERIFY(FMsg->Texts("error").isEmpty());
}

void TestListPanel::datesInTheFixedFormat() {
  // the same texts on both kinds: MariaDB hands over QDateTime, SQLite the stored text
  const QStringList expected = {"2016-03-07", "2016-03-08 09:15:30", "2016-03-09", "2016-12-31 23:59:59", "2017-01-01"};
  TReportChild w;
  // A time of midnight shows the date alone, while other times keep seconds: 2016-03-08 09:15
  // shows as "2016-03-08 09:15:30".
  w.list->LoadSQL(kSelect + QStringLiteral(" order by d.BillId"));
  const int date = w.list->GridColumn(QStringLiteral("BillDate"));
  QStringList shown;
  for (int r = 0; r < w.list->RowCount(); ++r) shown << w.list->Grid()->model()->index(r, date).data().toString();
  QCOMPARE(shown, expected);
  // and in the selector's grid, through a view of its own
  TfrmBaseInfoSelector selector;
  QStringList result;
  // The selector lists the bills in its own dbgBase grid.
  selector.LoadData(&result, QStringLiteral("select BillCode, BillDate from MDocument ORDER BY BillId"), QStringLiteral("单据"));
  const int col = FindGridColumn(selector.dbgBase, QStringLiteral("BillDate"));
  QCOMPARE(selector.dbgBase->model()->index(1, col).data().toString(), expected[1]);
  QCOMPARE(selector.dbgBase->model()->index(2, col).data().toString(), expected[2]);
  // sorting by date still goes by time, not by the shown text
  ToggleGridSort(selector.dbgBase, col);
  QCOMPARE(selector.dbgBase->model()->index(0, col).data().toString(), expected[4]);
}

void TestListPanel::containsTakesWildcardsLiterally_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("codes");
  QTest::newRow("percent") << "%" << QStringList{"A%1"};
  QTest::newRow("underscore") << "_" << QStringList{"A_2"};
  QTest::newRow("backslash") << "\\" << QStringList{"A\\3"};
  QTest::newRow("backslash and digit") << "\\3" << QStringList{"A\\3"};
  QTest::newRow("quote") << "'" << QStringList{"O'Brien"};
  // No code contains "!", so the escape character itself must match nothing.
  QTest::newRow("escape character") << "!" << QStringList{};
  QTest::newRow("plain") << "b" << QStringList{"AB4", "O'Brien"};  // both kinds compare without letter case
}

void TestListPanel::containsTakesWildcardsLiterally() {
  QFETCH(QString, typed);
  QFETCH(QStringList, codes);
  TReportChild w;
  w.list->FSQLText.SelectStr = kSelect;
  w.list->FSQLText.OrderStr = QStringLiteral("d.BillId");
  w.list->LoadData();
  {
    // Stands in for the modal find dialog: picks BillCode, 包含 and the typed text, then starts the
    // search.
    TModalScript script([&](QWidget* d) {
      auto* dlg = qobject_cast<TfrmBaseFindDialog*>(d);
      QVERIFY(dlg);
      dlg->findTerm1->cbxField->setCurrentIndex(dlg->findTerm1->cbxField->findData(QStringLiteral("BillCode")));
      dlg->findTerm1->cbxOperator->setCurrentText(QStringLiteral("包含"));
      dlg->findTerm1->edtValue->setText(typed);
      dlg->tbFind->trigger();
    });
    // Find opens the dialog modally, which runs the script above; the scope ends before the checks
    // so the host is restored.
    w.list->Find();
  }
  // The condition built for 包含 carries an ESCAPE clause.
  QVERIFY(w.list->FSQLText.WhereStr.contains(QStringLiteral("ESCAPE")));
  QCOMPARE(Codes(*w.list), codes);
  QVERIFY(FMsg->records.isEmpty());
}

void TestListPanel::failingStatementShowsTheAgentsBox() {
  TReportChild w;
  w.list->LoadSQL(kSelect);
  QCOMPARE(w.list->RowCount(), 5);
  const QString bad = QStringLiteral("select NoSuchColumn from MDocument");
  // The agent shows its error box and then throws ESqlError, with the statement after the message
  // text.
  QVERIFY_THROWS_EXCEPTION(ESqlError, w.list->LoadSQL(bad));
  QCOMPARE(FMsg->Texts("error"), QStringList{QStringLiteral("错误002：SQL语句错误！\n\r") + bad});
  // A failed load keeps the old rows and LastSQL.
  QCOMPARE(w.list->RowCount(), 5);  // the list keeps what it showed
  QCOMPARE(w.list->LastSQL(), kSelect);
  // a command of the window shows it once, and the window goes on
  FMsg->Clear();
  // The guard stops the exception, and the agent's box is still the only message.
  ListGuard([&] { w.list->LoadSQL(bad); });
  QCOMPARE(FMsg->Texts("error").size(), 1);
  // an empty result still has its columns
  w.list->LoadSQL(kSelect + QStringLiteral(" where 1=0"));
  QCOMPARE(w.list->RowCount(), 0);
  QVERIFY(w.list->GridColumn(QStringLiteral("BillCode")) >= 0);
  QCOMPARE(w.list->Grid()->model()->columnCount(), 5);
}

QTEST_MAIN(TestListPanel)
#include "test_listpanel.moc"
