/*
 * Builds two report window bases from a TReportDesc and runs their loading. TfrmBaseReport lays
 * out the tool bar, the TListPanel grid and the status-bar totals, and routes its commands through
 * ListGuard. On the first show, LoadData runs: it gets the statement from the virtual ComposedSQL,
 * loads it, and calls AfterLoad for the layout and totals. TfrmBaseKVReport moves the client area
 * into a splitter next to a left pane. Its tree, search box and side list each replace
 * FSQLText.WhereStr and reload. It also adds the date range, the calculated fields and the
 * standard/average cost column swap.
 */
#include "TfrmBaseReport.h"

#include "GridColumns.h"
#include "KorvathError.h"
#include "KorvathApp.h"
#include "KorvathLookup.h"
#include "QXWidgets.h"
#include "TDBAgent.h"
#include "TLongJob.h"
#include "TDM.h"
#include "TGridLayout.h"
#include "TListPanel.h"
#include "TListRows.h"
#include "TMessages.h"
#include "TPrintReportUi.h"
#include "TSqlDialect.h"
#include "TTreeUtils.h"
#include "TfrmBasePrintSet.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Returns the agent, or null when DM is null or not connected.
TDBAgent* CurrentAgent() { return DM && DM->Connected() ? DM->DBAgent() : nullptr; }
const TSqlDialect& CurrentDialect() {
  TDBAgent* a = CurrentAgent();
  // Without a connected agent the dialect follows App's FDBType, and falls back to SQLite when App
  // is null too.
  return TSqlDialect::For(a ? a->DBType() : (App ? App->FDBType : QXDBT_SQLITE));
}
}  // namespace

// ---- TfrmBaseReport

TfrmBaseReport::TfrmBaseReport(const TReportDesc& desc, QWidget* parent) : QWidget(parent), FDesc(desc) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(desc.Caption);
  resize(844, 426);
  // Only select and order are copied, so WhereStr starts empty and the first load has no user
  // filter.
  FSQLText.SelectStr = desc.SelectStr;
  FSQLText.OrderStr = desc.OrderStr;

  plClient = new QWidget(this);
  plClient->setObjectName(QStringLiteral("plClient"));
  fplBase = new QToolBar(plClient);
  fplBase->setObjectName(QStringLiteral("fplBase"));
  fplBase->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbNew = AddTool("tbNew", QStringLiteral("新增"), &TfrmBaseReport::tbNewClick);
  tbDelete = AddTool("tbDelete", QStringLiteral("删除"), &TfrmBaseReport::tbDeleteClick);
  tbEdit = AddTool("tbEdit", QStringLiteral("修改"), &TfrmBaseReport::tbEditClick);
  tbFind = AddTool("tbFind", QStringLiteral("查找"), &TfrmBaseReport::tbFindClick);
  tbRefresh = AddTool("tbRefresh", QStringLiteral("刷新"), &TfrmBaseReport::tbRefreshClick);
  // Added by hand rather than through AddTool because tbExcelClick returns a QString and does not
  // fit AddTool's void member type.
  tbExcel = fplBase->addAction(QStringLiteral("另存为"));
  tbExcel->setObjectName(QStringLiteral("tbExcel"));
  connect(tbExcel, &QAction::triggered, this, [this] { ListGuard([&] { tbExcelClick(); }); });
  tbFormat = AddTool("tbFormat", QStringLiteral("格式"), &TfrmBaseReport::tbFormatClick);
  tbPrint = AddTool("tbPrint", QStringLiteral("打印"), &TfrmBaseReport::tbPrintClick);
  tbPrintSetting = AddTool("tbPrintSetting", QStringLiteral("打印设置"), &TfrmBaseReport::tbPrintSettingClick);
  // Only the actions are hidden; a double click on the grid still calls tbEditClick.
  if (desc.HideEditButtons)
    for (QAction* a : {tbNew, tbDelete, tbEdit}) a->setVisible(false);

  FList = new TListPanel(plClient, QStringLiteral("dbgMain"));
  FList->SetLayoutName(desc.FormClass, QStringLiteral("dbgMain"));
  FList->SetSummedFields({QStringLiteral("MoneySubtotal"), QStringLiteral("CostSubtotal")});
  // dbgMain is the panel's own grid, not a second view.
  dbgMain = FList->Grid();
  dbgMain->setFont(QFont(QStringLiteral("宋体"), 9));
  dbgMain->setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(dbgMain, &QTableView::doubleClicked, this, [this] { ListGuard([&] { tbEditClick(); }); });

  sbBase = new QStatusBar(plClient);
  sbBase->setObjectName(QStringLiteral("sbBase"));
  sbBase->setSizeGripEnabled(false);
  auto panel = [&](const QString& text, int width, const char* name) {
    auto* l = new QLabel(text, sbBase);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(width);
    sbBase->addWidget(l);
    return l;
  };
  panel(QStringLiteral("合计金额："), 65, "sbMoneyCaption");
  sbMoneyTotal = panel(QString(), 200, "sbMoneyTotal");
  // Without CostTotal, sbCostTotal stays null, and AfterLoad checks for that before writing to it.
  if (desc.CostTotal) {
    panel(QStringLiteral("合计成本："), 65, "sbCostCaption");
    sbCostTotal = panel(QString(), 200, "sbCostTotal");
  }
  sbBase->setVisible(!desc.StatusBarHidden);

  auto* client = new QVBoxLayout(plClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);
  client->addWidget(fplBase);
  client->addWidget(FList, 1);
  client->addWidget(sbBase);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // plClient is this layout's only entry; TfrmBaseKVReport's constructor takes it out again to put
  // it into its splitter.
  layout->addWidget(plClient);
}

TfrmBaseReport::~TfrmBaseReport() = default;

QAction* TfrmBaseReport::AddTool(const char* name, const QString& caption, void (TfrmBaseReport::*slot)()) {
  QAction* a = fplBase->addAction(caption);
  a->setObjectName(QLatin1String(name));
  // Calling through a member pointer dispatches virtually, so a report that overrides tbEditClick,
  // say, has its override run from the button.
  connect(a, &QAction::triggered, this, [this, slot] { ListGuard([&] { (this->*slot)(); }); });
  return a;
}

void TfrmBaseReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The data loads only on the first show; re-showing a hidden window does not reload it.
  if (FShown) return;
  FShown = true;
  // Loading here rather than in the constructor lets ComposedSQL and AfterLoad resolve to the
  // derived report's overrides.
  ListGuard([&] { LoadData(); });
}

QString TfrmBaseReport::ComposedSQL() const {
  // Null dates: the base report has no date range.
  return ComposeReportSQL(FDesc, FSQLText.WhereStr, CurrentDialect(), QDate(), QDate());
}

QString TfrmBaseReport::LastSQL() const { return FList->LastSQL(); }

void TfrmBaseReport::LoadData() {
  const QString sql = ComposedSQL();
  try {
    FList->LoadSQL(sql);
  } catch (const EJobCancelled&) {
    // A cancelled load also skips AfterLoad, so the totals and layout stay as they were.
    return;  // cancelled: the list keeps what it showed
  } catch (...) {
    // the list stays empty until the next load that succeeds
    FList->Clear();
    // AfterLoad runs on the cleared list so its layout and totals match it; the error is then
    // rethrown to the caller.
    AfterLoad();
    throw;
  }
  AfterLoad();
}

void TfrmBaseReport::AfterLoad() {
  FList->ApplyLayout();
  // The money text is empty when the loaded rows lack the descriptor's MoneyTotalField.
  const bool hasMoney = FList->HasField(FDesc.MoneyTotalField);
  sbMoneyTotal->setText(hasMoney ? MoneyTotal().ToShortString() : QString());
  if (sbCostTotal)
    sbCostTotal->setText(FList->HasField(QStringLiteral("CostSubtotal")) ? FList->SumCurrency(QStringLiteral("CostSubtotal")).ToShortString()
                                                                          : QString());
}

TCurrency TfrmBaseReport::MoneyTotal() const {
  // With no TotalDirection, the total is the plain sum of the field over all rows.
  if (FDesc.TotalDirection.isEmpty()) return FList->SumCurrency(FDesc.MoneyTotalField);
  TCurrency total;
  // Only rows whose DebitCredit text equals TotalDirection exactly are counted, and null amounts
  // are skipped: rows (A, 10), (B, 5), (A, 3) with direction A give 13.
  for (int r = 0; r < FList->RowCount(); ++r)
    if (FList->Value(r, QStringLiteral("DebitCredit")).toString() == FDesc.TotalDirection) {
      const QVariant v = FList->Value(r, FDesc.MoneyTotalField);
      if (!v.isNull()) total += TCurrency::FromVariant(v);
    }
  return total;
}

void TfrmBaseReport::tbFindClick() {
  // The returned filter replaces the previous user filter instead of adding to it.
  FSQLText.WhereStr = FList->AskFilter();
  LoadData();
}

void TfrmBaseReport::tbRefreshClick() {
  // The row index is kept, not the record; after the reload that index is selected again only if
  // the list still has that many rows.
  const int row = FList->CurrentRow();
  LoadData();
  if (row >= 0 && row < FList->RowCount()) FList->SetCurrentRow(row);
}

QString TfrmBaseReport::tbExcelClick() { return ExportGridToExcel(dbgMain); }

void TfrmBaseReport::tbFormatClick() {
  // AfterLoad reapplies the edited layout and the totals without running the query again.
  FList->EditLayout();
  AfterLoad();
}

void TfrmBaseReport::tbPrintClick() {
  // the list's visible columns as a list print-out, previewed before printing
  LoadGridListTemplate(frxReport1, dbgMain, FDesc.Caption);
  frxReport1.Preview(this);
}

void TfrmBaseReport::tbPrintSettingClick() {
  // The grid's model is bound before the dialog opens.
  frxReport1.SetDataSource(dbgMain->model());
  TfrmPrintSet dialog(FDesc.Print.FormClass, &frxReport1, this);
  // A modal runner provided by FormHost is used when set; otherwise the dialog runs its own loop.
  if (FormHost().runModal) FormHost().runModal(&dialog);
  else dialog.exec();
}

// ---- TfrmBaseKVReport

TfrmBaseKVReport::TfrmBaseKVReport(const TReportDesc& desc, QWidget* parent) : TfrmBaseReport(desc, parent) {
  // The agent may be null here when there is no connection.
  FList->SetCalcFields(StockReportCalcFields(CurrentAgent(), App && App->FEnableAverageCost, desc.MoneyAmountField));
  // The descriptor's LeftList picks projects or materials for the side list's fields, query,
  // captions and search.
  const bool projects = desc.LeftList == TReportLeftList::Projects;
  FLeftIdField = projects ? QStringLiteral("ProjectId") : QStringLiteral("MaterialId");
  FLeftNameField = projects ? QStringLiteral("ProjectName") : QStringLiteral("MaterialName");
  FMatSQLText.SelectStr = projects ? QStringLiteral("Select ProjectId, ProjectName from Project") : QStringLiteral("Select MaterialId, MaterialName from Material");
  FMatSQLText.OrderStr = projects ? QStringLiteral("Order by ProjectName") : QStringLiteral("Order by MaterialName");

  // Added after the base tools, so it comes last on the tool bar.
  tbPanelVisible = fplBase->addAction(QStringLiteral("显/隐"));
  tbPanelVisible->setObjectName(QStringLiteral("tbPanelVisible"));
  connect(tbPanelVisible, &QAction::triggered, this, [this] { tbPanelVisibleClick(); });

  plLeft = new QWidget(this);
  plLeft->setObjectName(QStringLiteral("plLeft"));
  plLeft->setMinimumWidth(120);
  plFind = new QWidget(plLeft);
  plFind->setObjectName(QStringLiteral("plFind"));
  auto* find = new QVBoxLayout(plFind);
  find->setContentsMargins(2, 0, 2, 2);
  auto* closeStrip = new QHBoxLayout;
  closeStrip->addStretch();
  btnLeftClose = new QToolButton(plFind);
  btnLeftClose->setObjectName(QStringLiteral("btnLeftClose"));
  btnLeftClose->setAutoRaise(true);
  btnLeftClose->setText(QStringLiteral("×"));
  btnLeftClose->setFixedSize(17, 16);
  // The close button only hides the pane; 显/隐 shows it again.
  connect(btnLeftClose, &QToolButton::clicked, this, [this] { plLeft->hide(); });
  closeStrip->addWidget(btnLeftClose);
  find->addLayout(closeStrip);
  auto* search = new QHBoxLayout;
  lblMaterial = new QLabel(projects ? QStringLiteral("工程：") : QStringLiteral("物料："), plFind);
  ledtMaterial = new QLineEdit(plFind);
  ledtMaterial->setObjectName(QStringLiteral("ledtMaterial"));
  ledtMaterial->setToolTip(QStringLiteral("回车模糊查找"));
  lblMaterial->setBuddy(ledtMaterial);
  connect(ledtMaterial, &QLineEdit::returnPressed, this, [this] { ListGuard([&] { ledtMaterialEnter(); }); });
  search->addWidget(lblMaterial);
  search->addWidget(ledtMaterial, 1);
  find->addLayout(search);
  // Without Dated, dtpBegin and dtpEnd stay null: ComposedSQL then passes null dates and showEvent
  // sets no defaults.
  if (desc.Dated) {
    auto date = [&](const QString& label, const char* name) {
      auto* row = new QHBoxLayout;
      auto* l = new QLabel(label, plFind);
      auto* e = new QDateEdit(plFind);
      e->setObjectName(QLatin1String(name));
      e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      e->setCalendarPopup(true);
      row->addWidget(l);
      row->addWidget(e, 1);
      find->addLayout(row);
      return e;
    };
    dtpBegin = date(QStringLiteral("从"), "dtpBegin");
    dtpEnd = date(QStringLiteral("到"), "dtpEnd");
  }
  tvBase = new QTreeWidget(plFind);
  tvBase->setObjectName(QStringLiteral("tvBase"));
  tvBase->setHeaderHidden(true);
  tvBase->setToolTip(QStringLiteral("双击选项或按刷新按钮检索数据"));
  tvBase->setStyleSheet(QStringLiteral("QTreeWidget#tvBase { background: rgb(236,233,216); }"));
  // A single click on a node runs the filter.
  connect(tvBase, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ListGuard([&] { tvBaseClick(item); }); });
  find->addWidget(tvBase, 1);
  // With no roots in the descriptor the tree is hidden, and plFind gets stretch 0 below so the
  // side list takes the space.
  tvBase->setVisible(!desc.TreeRoots.isEmpty());

  dbgMaterial = new TListPanel(plLeft, QStringLiteral("dbgMaterial"));
  dbgMaterial->Grid()->setStyleSheet(QStringLiteral("QTableView#dbgMaterial { background: rgb(255,251,240); }"));
  dbgMaterial->Grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
  AddGridColumn(dbgMaterial->Grid(), projects ? QStringLiteral("工程号") : QStringLiteral("物料号"), FLeftIdField, false, 40);
  AddGridColumn(dbgMaterial->Grid(), projects ? QStringLiteral("工程描述") : QStringLiteral("物料描述"), FLeftNameField, false, 100);
  // the grid shows its columns again whenever its model resets: the swap follows
  connect(FList->Columns(), &TGridColumnsModel::ColumnsApplied, this, [this] { ShowCostColumn(); });
  // Row changes filter the main list only while FMatReact is set.
  connect(dbgMaterial, &TListPanel::CurrentRowChanged, this, [this](int row) { ListGuard([&] { dsMaterialDataChange(row); }); });

  auto* left = new QVBoxLayout(plLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(plFind, desc.TreeRoots.isEmpty() ? 0 : 3);
  left->addWidget(dbgMaterial, 2);

  spltBase = new QSplitter(Qt::Horizontal, this);
  spltBase->setObjectName(QStringLiteral("spltBase"));
  spltBase->setHandleWidth(1);
  // This relies on the base constructor having given the window a QHBoxLayout.
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  layout->removeWidget(plClient);
  spltBase->addWidget(plLeft);
  spltBase->addWidget(plClient);
  spltBase->setStretchFactor(1, 1);
  // 178 + 666 = 844, the base window's initial width.
  spltBase->setSizes({178, 666});
  layout->addWidget(spltBase);

  // InitTreeView is virtual, but called from this constructor it always runs this class's version,
  // never a derived override.
  ListGuard([&] { InitTreeView(); });
}

TfrmBaseKVReport::~TfrmBaseKVReport() = default;

TTreeUtils* TfrmBaseKVReport::LoadTreeRoot(const QString& caption, const QString& table, const QString& idField, const QString& nameField) {
  auto tree = std::make_unique<TTreeUtils>(tvBase, 7, 6, 5, caption, QStringLiteral("SortNum"), nameField, QStringLiteral("TopId"), idField, table,
                                           CurrentAgent());
  // the store trees hold only the operator's stores
  if (table == QLatin1String("MStore")) tree->FVisible = [](int id) { return StoreInSight(id); };
  tree->LoadTree(0);
  // FTrees owns each tree; the unique_ptr keeps FTVEditor and later pointers valid when the vector
  // grows.
  FTVEditor = tree.get();
  FTrees.push_back(std::move(tree));
  return FTVEditor;
}

void TfrmBaseKVReport::InitTreeView() {
  TDBAgent* agent = CurrentAgent();
  for (const QString& root : FDesc.TreeRoots) {
    // Each of the three store captions builds its own MStore tree.
    if (root == QStringLiteral("仓库") || root == QStringLiteral("调入仓库") || root == QStringLiteral("调出仓库")) {
      LoadTreeRoot(root, QStringLiteral("MStore"), QStringLiteral("StoreId"), QStringLiteral("StoreName"));
    } else if (root == QStringLiteral("物料类型")) {
      LoadTreeRoot(root, QStringLiteral("MPType"), QStringLiteral("TypeId"), QStringLiteral("TypeName"));
    } else if (root == QStringLiteral("单据类型")) {
      // This root's children carry no ids and belong to no TTreeUtils, so a click on one passes an
      // empty id list to TreeNodeFilter.
      auto* node = new QTreeWidgetItem(tvBase, {root});
      node->setData(0, Qt::UserRole, 0);
      node->setIcon(0, TreeImage(5));
      for (const char* kind : {"进仓", "出仓", "移仓", "盘点"}) {
        auto* child = new QTreeWidgetItem(node, {QString::fromUtf8(kind)});
        child->setIcon(0, TreeImage(7));
      }
      node->setExpanded(true);
    } else if (root == QStringLiteral("客户")) {
      auto* node = new QTreeWidgetItem(tvBase, {root});
      node->setIcon(0, TreeImage(5));
      // Without a connection the client root is shown with no children.
      if (agent)
        for (const QSqlRecord& r : agent->ReadRows(QStringLiteral("select * from Client"))) {
          auto* child = new QTreeWidgetItem(node, {r.value(QStringLiteral("ClientName")).toString()});
          child->setData(0, Qt::UserRole, r.value(QStringLiteral("ClientId")));
          child->setIcon(0, TreeImage(7));
        }
      node->setExpanded(false);
    }
  }
}

void TfrmBaseKVReport::showEvent(QShowEvent* event) {
  // Before the first load the range is set to the current month, for example the 1st to the 30th
  // in a 30-day month.
  if (!FShown && dtpBegin) {
    const QDate today = QDate::currentDate();
    dtpBegin->setDate(FirstDayOfMonth(today));
    dtpEnd->setDate(LastDayOfMonth(today));
  }
  // The base showEvent then loads with these dates.
  TfrmBaseReport::showEvent(event);
}

QString TfrmBaseKVReport::ComposedSQL() const {
  return ComposeReportSQL(FDesc, FSQLText.WhereStr, CurrentDialect(), dtpBegin ? dtpBegin->date() : QDate(), dtpEnd ? dtpEnd->date() : QDate());
}

void TfrmBaseKVReport::AfterLoad() {
  TfrmBaseReport::AfterLoad();
  // The swap has to follow every load because applying the layout can show both cost columns
  // again.
  ShowCostColumn();
}

void TfrmBaseKVReport::ShowCostColumn() {
  // columns by field name, exact letter case, read from the column model (the grid's
  // own lookup would show every column again)
  auto column = [&](const QString& field) {
    TGridColumnsModel* cols = FList->Columns();
    // The first column whose field name matches is used.
    for (int c = 0; c < cols->columnCount(); ++c)
      if (cols->Column(c).FieldName == field) return c;
    return -1;
  };
  const bool average = App && App->FEnableAverageCost;
  const int standard = column(QStringLiteral("StandardCost"));
  const int averageCol = column(QStringLiteral("AverageCost"));
  // Average costing hides StandardCost and shows AverageCost; without it the reverse. A column the
  // list lacks is skipped.
  if (standard >= 0) dbgMain->setColumnHidden(standard, average);
  if (averageCol >= 0) dbgMain->setColumnHidden(averageCol, !average);
}

void TfrmBaseKVReport::LoadMaterialList() {
  // reloading the left list must not replace the user filter
  const bool react = FMatReact;
  FMatReact = false;
  try {
    dbgMaterial->LoadSQL(BuildSQL(FMatSQLText));
    dbgMaterial->ApplyLayout();
  } catch (...) {
    FMatReact = react;
    throw;
  }
  FMatReact = react;
}

void TfrmBaseKVReport::tvBaseClick(QTreeWidgetItem* node) {
  // Root nodes carry no filter, so clicking one does nothing.
  if (!node || !node->parent()) return;  // a root does nothing
  const QTreeWidgetItem* root = TTreeUtils::RootOf(node);
  const QString rootCaption = root->text(0);
  QStringList ids;
  // The tree that owns the node fills ids from it and becomes FTVEditor; nodes of the bill-type
  // and client roots match no tree.
  for (const auto& tree : FTrees)
    if (tree->Owns(node)) {
      tree->GetIndexList(node, ids);
      FTVEditor = tree.get();
    }
  const QString filter = TreeNodeFilter(rootCaption, node->text(0), ids);
  // An empty filter leaves both lists and their filters unchanged.
  if (filter.isEmpty()) return;
  // A material-type click also narrows the side list to that type.
  if (rootCaption == QStringLiteral("物料类型")) {
    FMatSQLText.WhereStr = filter;
    LoadMaterialList();
  }
  // The tree filter replaces any earlier search or side-list filter on the main list.
  FSQLText.WhereStr = filter;
  LoadData();
}

void TfrmBaseKVReport::ledtMaterialEnter() {
  // The same filter goes to both lists: the main list reloads first, then the side list.
  const QString filter = SearchFilter(CurrentDialect(), FLeftIdField, FLeftNameField, ledtMaterial->text());
  FSQLText.WhereStr = filter;
  LoadData();
  FMatSQLText.WhereStr = filter;
  LoadMaterialList();
}

void TfrmBaseKVReport::dsMaterialDataChange(int row) {
  // A negative row (no selection) is ignored.
  if (!FMatReact || row < 0) return;
  // The main list is filtered to the id in the selected side-list row.
  FSQLText.WhereStr = RowFilter(FLeftIdField, dbgMaterial->Value(row, FLeftIdField));
  LoadData();
}

void TfrmBaseKVReport::tbPanelVisibleClick() { plLeft->setVisible(!plLeft->isVisible()); }
