#include "TfrmBaseInfo.h"

#include "GridColumns.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TGridLayout.h"
#include "TKorvathApplication.h"
#include "TListQuery.h"
#include "TfrmBaseFindDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlField>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


TfrmBaseInfo::TfrmBaseInfo(const QString& filter, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBaseInfo"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(381, 424);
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
  connect(tbFind, &QAction::triggered, this, [this] { Guard([this] { tbFindClick(); }); });
  connect(tbExcel, &QAction::triggered, this, [this] { Guard([this] { tbExcelClick(); }); });
  connect(tbFormat, &QAction::triggered, this, [this] { Guard([this] { tbFormatClick(); }); });

  dbgBase = new QTableView(this);
  dbgBase->setObjectName(QStringLiteral("dbgBase"));
  // the selected row: red text on grey-green
  dbgBase->setStyleSheet(QStringLiteral("QTableView#dbgBase { selection-background-color: rgb(166,191,186); selection-color: red; }"));
  dbgBase->verticalHeader()->setDefaultSectionSize(20);
  dbgBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgBase->horizontalHeader()->setSectionsClickable(true);
  ADOQryBase = new QSqlQueryModel(this);
  ADOQryBase->setObjectName(QStringLiteral("ADOQryBase"));
  FSort = new TGridSortModel(this);
  FSort->setSourceModel(ADOQryBase);
  FColumns = InstallGridColumns(dbgBase, FSort);
  connect(dbgBase->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { Guard([&] { ToggleGridSort(dbgBase, column); }); });

  plBottom = new QWidget(this);
  plBottom->setObjectName(QStringLiteral("plBottom"));
  plBottom->setFixedHeight(41);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(clbBase);
  layout->addWidget(dbgBase, 1);
  layout->addWidget(plBottom);
}

void TfrmBaseInfo::LoadData() {
  const QString sql = BuildSQL(FSQLText);
  if (!DM || !DM->Connected()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  QSqlQuery query(DM->Database());
  query.setForwardOnly(false);
  if (!query.exec(sql))
    throw EKorvathError(QStringLiteral("错误002：SQL语句错误！\n\r") + sql + QStringLiteral("\n") + query.lastError().text());
  FSort->sort(-1);
  dbgBase->horizontalHeader()->setSortIndicatorShown(false);
  ADOQryBase->setQuery(std::move(query));
  FetchAllRows(ADOQryBase);
  MarkBooleanFields();
  if (dbgBase->model()->rowCount() > 0) dbgBase->setCurrentIndex(dbgBase->model()->index(0, 0));
}

void TfrmBaseInfo::LoadData(const QString& sqlText, const QString& caption) {
  setWindowTitle(caption);
  SplitSQLText(sqlText, FSQLText);
  LoadData();
}

void TfrmBaseInfo::LoadData(const QStringList& fields, const QString& caption, const QString& table) {
  setProperty("KorvathTable", table);
  LoadData(SelectFieldsSQL(fields, table), caption);
}

void TfrmBaseInfo::LoadData(const TSQLText& sql, const QString& caption) {
  setWindowTitle(caption);
  FSQLText = sql;
  LoadData();
}

void TfrmBaseInfo::RefreshData() { LoadData(); }

int TfrmBaseInfo::RowCount() const { return dbgBase->model()->rowCount(); }

void TfrmBaseInfo::MarkBooleanFields() {
  QSet<QString> booleans;
  const QSqlRecord rec = ADOQryBase->record();
  const QString table = property("KorvathTable").toString();
  for (int i = 0; i < rec.count(); ++i)
    if (FindFieldKind(rec.fieldName(i), rec.field(i).metaType().id(), table) == TFindFieldKind::Boolean)
      booleans.insert(rec.fieldName(i));
  FColumns->SetBooleanFields(booleans);
}

QString TfrmBaseInfo::GridLayoutPath() const {
  return GridLayoutFile(QString::fromLatin1(metaObject()->className()), windowTitle());
}

void TfrmBaseInfo::FormShow() {
  const int row = qMax(dbgBase->currentIndex().row(), 0);
  int w = 0;
  try {
    w = LoadGridColumns(dbgBase, GridLayoutPath());
  } catch (...) {
    ShowCurrentException();
    w = FColumns->VisibleWidth();
  }
  int client = width();
  if (client < w + 60) client = w + 60;
  if (w + 100 < client) client = w + 60;
  client = qMax(client, 300);
  setFixedWidth(client);
  // the layout resets the grid's model: the current row comes back
  if (row < dbgBase->model()->rowCount()) {
    int column = 0;
    while (column < dbgBase->model()->columnCount() && dbgBase->isColumnHidden(column)) ++column;
    dbgBase->setCurrentIndex(dbgBase->model()->index(row, column));
  }
}

void TfrmBaseInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TfrmBaseInfo::tbFindClick() {
  FSQLText.WhereStr = RunFindDialog(dbgBase, this);
  LoadData();
}

void TfrmBaseInfo::tbExcelClick() {
  FetchAllRows(ADOQryBase);
  ExportGridToExcel(dbgBase, QStringLiteral("@"));
}

void TfrmBaseInfo::tbFormatClick() {
  ShowGridFormatSetting(QString::fromLatin1(metaObject()->className()), windowTitle(), this);
  FormShow();
}

// ---------------------------------------------------------------------------------

TfrmBaseInfoSelector::TfrmBaseInfoSelector(const QString& filter, QWidget* parent) : TfrmBaseInfo(filter, parent) {
  setObjectName(QStringLiteral("frmBaseInfoSelector"));
  for (QAction* a : {tbNew, tbEdit, tbDelete, tbSave}) a->setVisible(false);
  dbgBase->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgBase->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgBase->setToolTip(QStringLiteral("按上箭头或者下箭头键选择记录\n双击或者按回车键返回选择结果"));
  dbgBase->installEventFilter(this);
  connect(dbgBase, &QTableView::doubleClicked, this, [this] { btnOk->click(); });

  btnOk = new QPushButton(QStringLiteral("确定"), plBottom);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btnCancel = new QPushButton(QStringLiteral("取消"), plBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  auto* row = new QHBoxLayout(plBottom);
  row->setContentsMargins(8, 4, 8, 4);
  row->addStretch();
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  connect(btnOk, &QPushButton::clicked, this, [this] { Guard([this] { btnOkClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBaseInfoSelector::LoadData(QStringList* resList, const QString& sqlText, const QString& caption) {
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
  if (row < 0 && m->rowCount() > 0) row = 0;
  if (row >= 0 && FResList) {
    // the shown fields in column order, then the row's other fields, so that a caller
    // reading a field by name still finds it when a layout hides its column
    QStringList shown;
    const QHeaderView* header = dbgBase->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      if (dbgBase->isColumnHidden(c)) continue;
      const QString field = FColumns->FieldName(c);
      const int src = FColumns->SourceColumn(c);
      if (src < 0 || shown.contains(field, Qt::CaseInsensitive)) continue;
      shown << field;
      FResList->append(field + QLatin1Char('=') + TDBAgent::VarToStr(FSort->index(row, src).data(Qt::EditRole)));
    }
    const QSqlRecord rec = ADOQryBase->record();
    for (int i = 0; i < rec.count(); ++i) {
      if (shown.contains(rec.fieldName(i), Qt::CaseInsensitive)) continue;
      FResList->append(rec.fieldName(i) + QLatin1Char('=') + TDBAgent::VarToStr(FSort->index(row, i).data(Qt::EditRole)));
    }
  }
  accept();
}

bool TfrmBaseInfoSelector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbgBase && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnOk->click();
      return true;
    }
  }
  return TfrmBaseInfo::eventFilter(watched, event);
}

void TfrmBaseInfoSelector::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    btnCancel->click();
    return;
  }
  TfrmBaseInfo::keyPressEvent(event);
}
