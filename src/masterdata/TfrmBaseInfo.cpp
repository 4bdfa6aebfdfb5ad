/*
 * Provides a list dialog: a tool bar above a TListPanel, which owns the grid, the row model, the
 * sort model and the column model. The query is kept in three parts in FSQLText. Every LoadData
 * overload sets the caption or the parts and then reaches the parameterless LoadData, which hands
 * the table property and FSQLText to the panel. On first show, FormShow applies the saved grid
 * layout and fits the width. The selector subclass hides the editing actions, adds OK and Cancel,
 * and on OK writes the chosen row into the caller's list as field=value lines.
 */
#include "TfrmBaseInfo.h"

#include "GridColumns.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TGridLayout.h"
#include "TKorvathApplication.h"
#include "TListPanel.h"
#include "TListQuery.h"
#include "TListRows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


TfrmBaseInfo::TfrmBaseInfo(const QString& filter, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBaseInfo"));
  // The dialog is not deleted on close, so its state can still be read after exec returns.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(381, 424);
  // The TSQLText overload of LoadData replaces all of FSQLText, and with it this where part.
  FSQLText.WhereStr = filter;

  clbBase = new QWidget(this);
  clbBase->setObjectName(QStringLiteral("clbBase"));
  tbBase = new QToolBar(clbBase);
  tbBase->setObjectName(QStringLiteral("tbBase"));
  tbBase->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbBase->setIconSize(QSize(18, 18));
  auto* clbLayout = new QHBoxLayout(clbBase);
  clbLayout->setContentsMargins(0, 0, 0, 0);
  clbLayout->addWidget(tbBase);
  // Each entry gives an action's member, its object name, its text and a standard style icon. The
  // loop below creates the action and gives its button the same name.
  struct Def { QAction** action; const char* name; QString text; QStyle::StandardPixmap icon; };
  const Def defs[] = {
      {&tbNew, "tbNew", QStringLiteral("新增"), QStyle::SP_FileIcon},
      {&tbEdit, "tbEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView},
      {&tbDelete, "tbDelete", QStringLiteral(" 删除 "), QStyle::SP_TrashIcon},
      {&tbSave, "tbSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton},
      {&tbFind, "tbFind", QStringLiteral("查找"), QStyle::SP_FileDialogContentsView},
      {&tbExcel, "tbExcel", QStringLiteral("另存为"), QStyle::SP_DriveFDIcon},
      {&tbFormat, "tbFormat", QStringLiteral("格式"), QStyle::SP_FileDialogListView},
  };
  for (const Def& d : defs) {
    *d.action = tbBase->addAction(style()->standardIcon(d.icon), d.text);
    (*d.action)->setObjectName(QString::fromLatin1(d.name));
    QWidget* button = tbBase->widgetForAction(*d.action);
    button->setObjectName(QString::fromLatin1(d.name));
    button->setMinimumSize(40, 35);
  }
  // Find, export and format handlers run inside ListGuard.
  connect(tbFind, &QAction::triggered, this, [this] { ListGuard([this] { tbFindClick(); }); });
  connect(tbExcel, &QAction::triggered, this, [this] { ListGuard([this] { tbExcelClick(); }); });
  connect(tbFormat, &QAction::triggered, this, [this] { ListGuard([this] { tbFormatClick(); }); });

  // The panel creates the grid and its models. The pointers cached below belong to it.
  FList = new TListPanel(this, QStringLiteral("dbgBase"));
  dbgBase = FList->Grid();
  ADOQryBase = FList->Rows();
  ADOQryBase->setObjectName(QStringLiteral("ADOQryBase"));
  FSort = FList->SortModel();
  FColumns = FList->Columns();

  plBottom = new QWidget(this);
  plBottom->setObjectName(QStringLiteral("plBottom"));
  plBottom->setFixedHeight(41);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(clbBase);
  layout->addWidget(FList, 1);
  layout->addWidget(plBottom);
}

void TfrmBaseInfo::LoadData() {
  // The table property is read on every load, so the value set by the fields overload takes
  // effect. FSQLText is copied into the panel before it loads.
  FList->SetTable(property("KorvathTable").toString());
  FList->FSQLText = FSQLText;
  FList->LoadData();
}

void TfrmBaseInfo::LoadData(const QString& sqlText, const QString& caption) {
  setWindowTitle(caption);
  SplitSQLText(sqlText, FSQLText);
  LoadData();
}

void TfrmBaseInfo::LoadData(const QStringList& fields, const QString& caption, const QString& table) {
  setProperty("KorvathTable", table);
  // The property is set before loading, because the parameterless LoadData reads it.
  LoadData(SelectFieldsSQL(fields, table), caption);
}

void TfrmBaseInfo::LoadData(const TSQLText& sql, const QString& caption) {
  setWindowTitle(caption);
  FSQLText = sql;
  LoadData();
}

void TfrmBaseInfo::RefreshData() { LoadData(); }

int TfrmBaseInfo::RowCount() const { return FList->RowCount(); }

QString TfrmBaseInfo::GridLayoutPath() const {
  return GridLayoutFile(QString::fromLatin1(metaObject()->className()), windowTitle());
}

void TfrmBaseInfo::FormShow() {
  // The layout is keyed by class name and window title, so it depends on the caption set by
  // LoadData.
  FList->SetLayoutName(QString::fromLatin1(metaObject()->className()), windowTitle());
  int w = 0;
  try {
    w = FList->ApplyLayout();
  } catch (...) {
    ShowCurrentException();
    // If the saved layout fails, the width falls back to the columns' visible width.
    w = FColumns->VisibleWidth();
  }
  // Keeps the width between w+60 and w+100, resetting it to w+60 when it falls outside that range,
  // and never below 300. Starting from 381: w=200 gives 260 and then 300; w=300 keeps 381; w=400
  // gives 460.
  int client = width();
  if (client < w + 60) client = w + 60;
  if (w + 100 < client) client = w + 60;
  client = qMax(client, 300);
  setFixedWidth(client);
}

void TfrmBaseInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs only on the first show, normally after LoadData has set the caption.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TfrmBaseInfo::tbFindClick() {
  // The answer replaces the previous where part completely, and then the list reloads.
  FSQLText.WhereStr = FList->AskFilter();
  LoadData();
}

void TfrmBaseInfo::tbExcelClick() { FList->ExportToExcel(); }

void TfrmBaseInfo::tbFormatClick() {
  ShowGridFormatSetting(QString::fromLatin1(metaObject()->className()), windowTitle(), this);
  // Reapplies the layout so the format changes show at once.
  FormShow();
}

// ---------------------------------------------------------------------------------

TfrmBaseInfoSelector::TfrmBaseInfoSelector(const QString& filter, QWidget* parent) : TfrmBaseInfo(filter, parent) {
  setObjectName(QStringLiteral("frmBaseInfoSelector"));
  // Hides the editing actions; find, export and format stay.
  for (QAction* a : {tbNew, tbEdit, tbDelete, tbSave}) a->setVisible(false);
  dbgBase->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgBase->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgBase->setToolTip(QStringLiteral("按上箭头或者下箭头键选择记录\n双击或者按回车键返回选择结果"));
  // Return and Enter must be caught here, before the grid handles them itself.
  dbgBase->installEventFilter(this);
  // Double-click goes through btnOk, so it follows the same guarded path as the button.
  connect(dbgBase, &QTableView::doubleClicked, this, [this] { btnOk->click(); });

  btnOk = new QPushButton(QStringLiteral("确定"), plBottom);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btnCancel = new QPushButton(QStringLiteral("取消"), plBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  // With no auto-default button, Enter is handled only by the event filter.
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  auto* row = new QHBoxLayout(plBottom);
  row->setContentsMargins(8, 4, 8, 4);
  row->addStretch();
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  connect(btnOk, &QPushButton::clicked, this, [this] { ListGuard([this] { btnOkClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBaseInfoSelector::LoadData(QStringList* resList, const QString& sqlText, const QString& caption) {
  // Stores the caller's list pointer before delegating; btnOkClick appends to it later.
  FResList = resList;
  TfrmBaseInfo::LoadData(sqlText, caption);
}

void TfrmBaseInfoSelector::LoadData(QStringList* resList, const QStringList& fields, const QString& caption,
                                    const QString& table) {
  FResList = resList;
  TfrmBaseInfo::LoadData(fields, caption, table);
}

void TfrmBaseInfoSelector::LoadData(QStringList* resList, const TSQLText& sql, const QString& caption) {
  FResList = resList;
  TfrmBaseInfo::LoadData(sql, caption);
}

void TfrmBaseInfoSelector::btnOkClick() {
  const QAbstractItemModel* m = dbgBase->model();
  int row = dbgBase->currentIndex().row();
  // With no current row but rows present, the first row is used. With no rows, nothing is
  // appended, but the dialog still accepts.
  if (row < 0 && m->rowCount() > 0) row = 0;
  if (row >= 0 && FResList) {
    // the shown fields in column order, then the row's other fields, so that a caller
    // reading a field by name still finds it when a layout hides its column
    QStringList shown;
    const QHeaderView* header = dbgBase->horizontalHeader();
    // Walks header positions through logicalIndex, so the lines follow the column order shown on
    // screen after the user moves columns.
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      if (dbgBase->isColumnHidden(c)) continue;
      const QString field = FColumns->FieldName(c);
      const int src = FColumns->SourceColumn(c);
      // Columns without a source column are skipped, and so are repeated field names, compared
      // without case.
      if (src < 0 || shown.contains(field, Qt::CaseInsensitive)) continue;
      shown << field;
      // The value comes from the sort model at the grid row and the column's source column, in
      // EditRole, so it is the raw value rather than the display text.
      FResList->append(field + QLatin1Char('=') + TDBAgent::VarToStr(FSort->index(row, src).data(Qt::EditRole)));
    }
    const QSqlRecord rec = ADOQryBase->record();
    for (int i = 0; i < rec.count(); ++i) {
      if (shown.contains(rec.fieldName(i), Qt::CaseInsensitive)) continue;
      // Record index i is used as a column of the sort model. For example, with Code and Name
      // shown and a record of Id, Code, Name, the lines are Code=…, Name=…, Id=….
      FResList->append(rec.fieldName(i) + QLatin1Char('=') + TDBAgent::VarToStr(FSort->index(row, i).data(Qt::EditRole)));
    }
  }
  accept();
}

bool TfrmBaseInfoSelector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbgBase && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The key is consumed, so the grid does not also act on it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnOk->click();
      return true;
    }
  }
  return TfrmBaseInfo::eventFilter(watched, event);
}

void TfrmBaseInfoSelector::keyPressEvent(QKeyEvent* event) {
  // Escape goes through btnCancel, so it rejects in the same way as the button.
  if (event->key() == Qt::Key_Escape) {
    btnCancel->click();
    return;
  }
  TfrmBaseInfo::keyPressEvent(event);
}
