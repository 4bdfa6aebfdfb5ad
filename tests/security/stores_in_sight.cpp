// An operator sees only the stores granted to him wherever a store can be chosen or
// shown: the store trees and pickers of the bills, the till, the transfer's receiving
// store, the settlement window, the stock reports' trees and rows, the bill lists and the
// month-end report, the import. A bill naming another store is refused at save (SQLite
// or MariaDB, chosen by KORVATH_TEST_DB).
#include "BillLists.h"
#include "GridColumns.h"
#include "KorvathPickers.h"
#include "MonthSettle.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "StockReports.h"
#include "TIniFile.h"
#include "TLoginLogic.h"
#include "TMaterialImport.h"
#include "TSqlDialect.h"
#include "TTreeUtils.h"
#include "TestSupport.h"
#include "TfrmBaseInfo.h"
#include "TfrmBaseReport.h"
#include "TfrmMatIn.h"
#include "TfrmMatRetail.h"
#include "TfrmMatTransfer.h"
#include "TfrmMonthSettle.h"
#include "TfrmSettleReport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The three stores that init inserts; the expected view of any operator who holds every store,
// compared through Sorted so that the order in which a place lists them does not matter.
const QStringList kAll = {QStringLiteral("一号库"), QStringLiteral("二号库"), QStringLiteral("三号库")};
// The clerk's expected view: the child store alone, even in the store trees, so its parent 二号库 is
// not expected to appear there as the path to it. One name, so it needs no sorting.
const QStringList kClerks = {QStringLiteral("三号库")};

// Every node's text below the tree's root of that caption (the first root when empty).
QStringList TreeNames(QTreeWidget* tree, const QString& rootCaption = {}) {
  // Only descendants of the chosen root are collected, never the root itself, so a caption such as
  // 仓库 or 调入仓库 does not show up among the store names.
  QStringList names;
  // A marker instead of an empty list, so that a missing tree fails the comparison with a readable
  // value rather than looking like a place that shows no stores.
  if (!tree) return {QStringLiteral("<no tree>")};
  // Recursion needs a std::function, since a lambda cannot name itself; the walk is depth-first
  // and collects nodes at every depth, so a child store under its parent is listed as well.
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
      names << node->child(i)->text(0);
      walk(node->child(i));
    }
  };
  // With an empty caption only the first top-level item is walked; with a caption, every top-level
  // item of that text is walked, and if none matches the result is empty.
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (rootCaption.isEmpty() ? i == 0 : tree->topLevelItem(i)->text(0) == rootCaption) walk(tree->topLevelItem(i));
  // Sorted so that comparisons do not depend on the tree's order; unlike Sorted below, duplicates
  // are kept, so a store appearing twice would fail the comparison.
  names.sort();
  return names;
}

// The store tree that a click on the button pops up in the window.
QStringList PopupNames(QWidget& window, const QString& button, const QString& popup) {
  // The button is looked up by object name among all descendants of the window, not only its
  // direct children.
  auto* b = window.findChild<QToolButton*>(button);
  if (!b) return {QStringLiteral("<no button ") + button + QLatin1Char('>')};
  // The popup is looked for only after the click, because the test expects the click to bring the
  // selector into existence or into view.
  b->click();
  auto* selector = window.findChild<TTreeSelector*>(popup);
  // The selector's tree is read through its first root, since TreeNames is called without a
  // caption.
  return selector ? TreeNames(selector->tvSelector) : QStringList{QStringLiteral("<no popup ") + popup + QLatin1Char('>')};
}

// Taken by value and returned, so the caller's list is untouched. For example {二号库, 一号库, 二号库}
// becomes {一号库, 二号库}: a store named by many report rows counts once.
QStringList Sorted(QStringList l) {
  l.removeDuplicates();
  l.sort();
  return l;
}
}  // namespace

class StoresInSight : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void everyPlace_data();
  void everyPlace();
  void billAndImportOfAnotherStoreRefused();

private:
  // The store names a report's rows carry after a load.
  QStringList ReportRows(TfrmBaseReport& report);
  // Maps a place label to the sorted store names shown there. Labels are the popup places, 仓库选择窗口,
  // "<class> <root caption> 树", TfrmSettleReport, or a report class name; an unknown class yields
  // "<no report>".
  QStringList Place(const QString& place);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  // The agent of the prepared schema, used both to seed data and to read what reports query;
  // cleared in cleanup.
  TDBAgent* A = nullptr;
};

// Every test function gets a fresh database and fresh data, so what one test writes cannot reach
// another.
void StoresInSight::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  CopyTestResources(FDb->Folder(), {QStringLiteral("GridFormat"), QStringLiteral("Template")});
  InitApp();
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  auto exec = [this](const QString& sql) { A->ExecSQL(sql); };
  // 三号库 lies below 二号库: the clerk holds the child only
  exec(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  // TopId 0 places the first two stores at the top level; the third row's TopId 2 refers to 二号库,
  // the second row inserted.
  exec(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('二号库',0,1,1)"));
  exec(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('三号库',2,0,1)"));
  exec(QStringLiteral("insert into MPUnit (UnitName) values ('个')"));
  exec(QStringLiteral("insert into Material (MaterialCode, MaterialName, UnitId, MinStock, CreatorId, CreateDate) values ('A001', '螺丝', 1, 100, 1, '2026-01-01 00:00:00')"));
  exec(QStringLiteral("insert into Client (ClientName, IsMass) values ('客户甲', 0)"));
  exec(QStringLiteral("insert into Vendor (VendorName) values ('供应商甲')"));
  exec(QStringLiteral("insert into Project (ProjectName, BeginDate) values ('工程甲', '2026-01-01 00:00:00')"));
  exec(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('生产部', 0, 0, 1)"));
  // in every store a line of every kind the reports list, today; stock below the minimum;
  // a settlement of the default month-end period
  const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
  const int period = DefaultSettlePeriod(QDate::currentDate()).Period();
  // Each string fills five columns: MovementId, DebitCredit, ClientId, ProjectId, DepartmentId.
  // For example "601,'H',1,NULL,NULL" is movement 601, side H, client 1; the remaining columns are
  // fixed in the insert below.
  const QStringList lines = {"101,'S',NULL,NULL,NULL", "601,'H',1,NULL,NULL", "311,'H',NULL,NULL,NULL", "311,'S',NULL,NULL,NULL",
                             "701,'S',NULL,NULL,NULL", "261,'H',NULL,1,NULL",  "262,'S',NULL,1,NULL",   "101,'S',NULL,1,NULL",
                             "201,'H',NULL,NULL,1",    "202,'S',NULL,NULL,1"};
  // Stores 1 to 3 each get one bill carrying all ten lines, plus stock and a settlement, so any
  // place that filters by store has rows from every store to leave out.
  for (int store = 1; store <= 3; ++store) {
    exec(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values ('B%1', %2, 1, %2)").arg(QString::number(store), QuotedStr(today)));
    // The new bill's id, read right after its insert and before the detail inserts, which would
    // change the identity.
    const int bill = A->GetIdentity();
    // Item numbers restart at 1 for each bill, so each bill's lines are numbered 1 to 10.
    int item = 0;
    // The detail values are BillId, ItemNo, the five columns from the string, then MaterialId 1,
    // the store, Amount 2 and Price 3.
    for (const QString& l : lines)
      exec(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, DebitCredit, ClientId, ProjectId, DepartmentId, MaterialId, StoreId, Amount, Price) "
                          "values (%1, %2, %3, 1, %4, 2, 3)")
               .arg(QString::number(bill), QString::number(++item), l, QString::number(store)));
    // Stock 5 against the material's MinStock 100, so every store is below its minimum.
    exec(QStringLiteral("insert into MStock (StoreId, MaterialId, Amount) values (%1, 1, 5)").arg(store));
    exec(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, %2, 1, %3)").arg(QString::number(store), QString::number(period), QuotedStr(today)));
    // GetIdentity is read here, after the MSettle insert has run, so the detail row points at the
    // settlement just written.
    exec(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, Amount, LastAmount, InAmount, OutAmount) values (%1, 1, 5, 0, 5, 0)")
             .arg(A->GetIdentity()));
  }
  // Admin holds every store; the clerk (every right as well) only 三号库
  exec(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('clerk', '')"));
  const int clerk = A->GetIdentity();
  // The clerk joins every role that exists, so it holds every right, and stores are the only thing
  // that differs from Admin.
  exec(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) select RoleId, %1 from PV_Role").arg(clerk));
  for (int store = 1; store <= 3; ++store)
    exec(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(QString::number(store), QString::number(OperatorIdOf(QStringLiteral("Admin")))));
  // Store 3 only; Admin was given all three just above.
  exec(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (3, %1)").arg(clerk));
  App->FEnableFinance = true;
  App->FMatInputAmount = 1;
  FMsgs->Clear();
}

// The form host is reset so that a capturing host set during a test cannot outlive it; A is
// cleared before the database is released so that no pointer outlives it.
void StoresInSight::cleanup() {
  SetFormHost({});
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

// Shows and loads the report, then runs the report's own LastSQL again and maps each row's StoreId
// to its StoreName through a lookup on MStore, with "?" for an id that is not found. The query
// must return a StoreId column.
QStringList StoresInSight::ReportRows(TfrmBaseReport& report) {
  report.show();
  report.LoadData();
  QStringList names;
  for (const QSqlRecord& r : A->ReadRows(report.LastSQL()))
    names << A->GetFieldStr(QStringLiteral("MStore"), QStringLiteral("StoreId"), r.value(QStringLiteral("StoreId")), QStringLiteral("StoreName"), {}, QStringLiteral("?"));
  // Ten detail lines per store collapse to one name here through removeDuplicates.
  return Sorted(names);
}

QStringList StoresInSight::Place(const QString& place) {
  // Searches the stock report windows first, then the bill list windows, for a matching class name
  // and builds the first match; qobject_cast gives a null pointer if that window is not a
  // TfrmBaseReport.
  auto report = [](const QString& cls) -> std::unique_ptr<TfrmBaseReport> {
    for (const auto& list : {StockReportWindows(), BillListWindows()})
      for (const auto& [name, factory] : list)
        if (name == cls) return std::unique_ptr<TfrmBaseReport>(qobject_cast<TfrmBaseReport*>(factory()));
    return {};
  };
  // the windows whose button pops up a store tree: window, button, popup
  struct TPopupPlace {
    const char* place;
    std::function<QWidget*()> make;
    const char* button;
    const char* popup;
  };
  // Each entry builds a window, then clicks a button and reads the popup by name. The row-store
  // entry adds a detail row first so that its row button can be used.
  const QList<TPopupPlace> popups = {
      {"进仓单 处理仓库", [] { return new TfrmMatIn; }, "btnStore", "edtStoreTree"},
      {"进仓单 行的仓库", [] { auto* w = new TfrmMatIn; w->show(); w->tbAddRow->trigger(); return w; }, "btnStoreSelect", "tsRowStore"},
      {"零售 柜台", [] { return new TfrmMatRetail; }, "btnStore", "edtStoreTree"},
      {"调仓 收货仓库", [] { return new TfrmMatTransfer; }, "btnToStore", "edtToStoreTree"},
      {"结账 处理仓库", [] { return new TfrmMonthSettle; }, "btnStore", "tsStore"},
  };
  // A linear search by label; the first matching entry is used and the function returns from
  // inside the loop.
  for (const TPopupPlace& p : popups)
    if (place == QString::fromUtf8(p.place)) {
      // The unique_ptr deletes the window when Place returns, after the names have been read.
      std::unique_ptr<QWidget> w(p.make());
      w->show();
      return PopupNames(*w, QLatin1String(p.button), QLatin1String(p.popup));
    }
  if (place == QStringLiteral("仓库选择窗口")) {
    // the list selector (bills without a store tree)
    QStringList names;
    // While the selector runs, the modal hook reads every row of its StoreName column and returns
    // 0 instead of showing it, so the test needs no user.
    SetFormHost({nullptr, [&names](QWidget* f) {
                   auto* s = qobject_cast<TfrmBaseInfoSelector*>(f);
                   if (!s) return 0;
                   const int col = FindGridColumn(s->dbgBase, QStringLiteral("StoreName"));
                   for (int r = 0; r < s->RowCount(); ++r) names << s->dbgBase->model()->index(r, col).data().toString();
                   return 0;
                 }});
    SelectBaseInfo(biStore);
    // Reset at once, because the hook captures the local list by reference and would write into a
    // dead variable if a later window ran modally.
    SetFormHost({});
    return Sorted(names);
  }
  // For example "TfrmMatTransferReport 调入仓库 树" gives class TfrmMatTransferReport and root caption
  // 调入仓库.
  if (place.endsWith(QStringLiteral(" 树"))) {
    const QString cls = place.section(QLatin1Char(' '), 0, 0);
    const QString root = place.section(QLatin1Char(' '), 1, 1);
    auto r = report(cls);
    if (!r) return {QStringLiteral("<no report>")};
    r->show();
    // Assumes that every class named in a tree label is a TfrmBaseKVReport; the window is shown
    // before its tree is read.
    return TreeNames(static_cast<TfrmBaseKVReport*>(r.get())->tvBase, root);
  }
  // The settlement report is built directly rather than looked up in the report lists.
  if (place == QLatin1String("TfrmSettleReport")) {
    TfrmSettleReport r;
    return ReportRows(r);
  }
  // Any other label is taken as a report or bill list class name.
  auto r = report(place);
  return r ? ReportRows(*r) : QStringList{QStringLiteral("<no report>")};
}

// Each place gets two rows, Admin and clerk, named "place, operator".
void StoresInSight::everyPlace_data() {
  QTest::addColumn<QString>("place");
  QTest::addColumn<QString>("name");
  QStringList places = {"进仓单 处理仓库", "进仓单 行的仓库", "零售 柜台", "调仓 收货仓库", "结账 处理仓库", "仓库选择窗口",
                        "TfrmInventoryReport 仓库 树", "TfrmInventoryWarningReport 仓库 树", "TfrmRunningAccountReport 仓库 树",
                        "TfrmMatInReport 仓库 树", "TfrmMatTransferReport 调入仓库 树", "TfrmMatTransferReport 调出仓库 树",
                        "TfrmSettleReport"};
  // Every stock report and bill list class is added as well, so a newly described report is
  // checked without editing this list.
  for (const TReportDesc& d : StockReportDescs()) places << d.FormClass;
  for (const TReportDesc& d : BillListDescs()) places << d.FormClass;
  for (const QString& p : places)
    for (const char* name : {"Admin", "clerk"}) QTest::addRow("%s, %s", qPrintable(p), name) << p << QString::fromLatin1(name);
}

void StoresInSight::everyPlace() {
  QFETCH(QString, place);
  QFETCH(QString, name);
  // The session is what loads the operator's stores; both operators log in with an empty password.
  StartSession(name, QString());
  // the admin's view shows the place lists stores at all; the clerk's only his own
  QCOMPARE(Place(place), name == QLatin1String("Admin") ? Sorted(kAll) : kClerks);
  // No message box may appear at all, so a place that fails or refuses with a message fails the
  // row, with the texts printed.
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char('|'))));
}

void StoresInSight::billAndImportOfAnotherStoreRefused() {
  // Every check below is made as the clerk, who holds only store 3.
  StartSession(QStringLiteral("clerk"), QString());
  // a name remembered from another operator's bill on this machine is not offered
  IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatInStoreName"), QStringLiteral("一号库"));
  {
    TfrmMatIn w;
    w.show();
    // The remembered name, written above under BillDefault/frmMatInStoreName, is not filled in,
    // because the clerk does not hold that store.
    QCOMPARE(w.edtStore->text(), QString());
  }
  // typed by hand, the save refuses it with its message and writes nothing
  const int bills = A->RecordCount(QStringLiteral("select * from MDocument"));
  {
    TfrmMatIn w;
    w.show();
    w.edtStore->setText(QStringLiteral("一号库"));
    w.edtVendor->setText(QStringLiteral("供应商甲"));
    w.tbAddRow->trigger();
    // The detail row names store 1 as well as the header, so both the bill's store and its row
    // store are ones the clerk does not hold.
    w.VTableDetail()->SetFieldValue(QStringLiteral("MaterialId"), 1);
    w.VTableDetail()->SetFieldValue(QStringLiteral("Amount"), 1);
    w.VTableDetail()->SetFieldValue(QStringLiteral("StoreId"), 1);
    w.VTableDetail()->Post();
    w.tbSave->trigger();
    // Contains rather than equals, so other messages from the save may come along with the
    // refusal.
    QVERIFY2(FMsgs->Texts().join(QLatin1Char('|')).contains(QStringLiteral("您无权操作：一号库")), qPrintable(FMsgs->Texts().join(QLatin1Char('|'))));
  }
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), bills);
  // the import: opening stock into another's store is refused and nothing is written
  FMsgs->Clear();
  // A header row and one data row; the stop message's 第2行 is this data row, counting the header as
  // row 1.
  const TSheetRows sheet = {{QStringLiteral("物料名称"), QStringLiteral("单位"), QStringLiteral("期初仓库"), QStringLiteral("期初库存")},
                            {QStringLiteral("新料"), QStringLiteral("个"), QStringLiteral("一号库"), 3.0}};
  TMaterialImport import(*A, sheet);
  // Check reports the store problem before anything is written.
  const QList<TImportProblem> problems = import.Check();
  QCOMPARE(problems.size(), 1);
  QCOMPARE(problems.first().What, QStringLiteral("您无权操作：一号库"));
  // Counted after Check and before Run, so the comparison shows that Run did not add the new
  // material 新料.
  const int materials = A->RecordCount(QStringLiteral("select * from Material"));
  const TImportResult result = import.Run();
  QVERIFY(result.Stopped);
  QCOMPARE(result.StopMessage, QStringLiteral("您无权操作：一号库（第2行）"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from Material")), materials);
  // the settlement of another's store (had it been chosen) is refused as well
  TfrmMonthSettle s;
  s.show();
  // The store is set directly, since the clerk's tree would never offer store 1 to choose.
  s.StoreSelected(1, QStringLiteral("一号库"));
  const int settlements = A->RecordCount(QStringLiteral("select * from MSettle"));
  FMsgs->Clear();
  // A year and month unlike the seeded settlement's, so only the store can be the ground for
  // refusal.
  s.ledtYear->setText(QStringLiteral("2099"));
  s.ledtMonth->setText(QStringLiteral("1"));
  QTest::mouseClick(s.btnSettle, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("您无权操作：一号库")});
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MSettle")), settlements);
}

QTEST_MAIN(StoresInSight)
#include "stores_in_sight.moc"
