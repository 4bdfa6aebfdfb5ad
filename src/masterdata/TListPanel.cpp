/*
 * Shows a query's rows in a read-only grid over a chain of three models: TListRowsModel holds the
 * rows, TGridSortModel reorders them, and the columns model from InstallGridColumns is what the
 * grid displays. A load fills a model and swaps its rows in whole, then drops any sort, records
 * the statement, marks Boolean columns and makes the first row current. Row numbers that callers
 * pass and get back are display rows after sorting. Sum and SumCurrency read the unsorted rows.
 */
#include "TListPanel.h"

#include "GridColumns.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TGridLayout.h"
#include "TKorvathApplication.h"
#include "TListQuery.h"
#include "TListRows.h"
#include "TLongJob.h"
#include "TfrmBaseFindDialog.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QSqlField>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

// Every exception stops here, which is what lets the header-click slot below run code that throws.
void ListGuard(const std::function<void()>& command) {
  try {
    command();
  } catch (const ESqlError&) {
    // the agent has shown the statement
  } catch (...) {
    ShowCurrentException();
  }
}

TListPanel::TListPanel(QWidget* parent, const QString& gridName) : QWidget(parent) {
  setObjectName(QStringLiteral("ListPanel"));
  FGrid = new QTableView(this);
  FGrid->setObjectName(gridName);
  // the selected row: red text on grey-green
  FGrid->setStyleSheet(QStringLiteral("QTableView#%1 { selection-background-color: rgb(166,191,186); selection-color: red; }")
                           .arg(gridName));
  FGrid->verticalHeader()->setDefaultSectionSize(20);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->horizontalHeader()->setSectionsClickable(true);
  FRows = new TListRowsModel(this);
  FRows->setObjectName(QStringLiteral("ListRows"));
  FSort = new TGridSortModel(this);
  FSort->setSourceModel(FRows);
  FColumns = InstallGridColumns(FGrid, FSort);
  connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ListGuard([&] { ToggleGridSort(FGrid, column); }); });
  // Connected after the grid has its model: the selection model belongs to that model, so a model
  // set on the grid later would not reach this connection.
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { Q_EMIT CurrentRowChanged(current.isValid() ? current.row() : -1); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FGrid);
}

// Prefers the agent given by SetAgent. Otherwise it uses the data module's agent, and throws
// EKorvathError when there is no data module, no connection or no agent.
TDBAgent& TListPanel::Agent() const {
  if (FAgent) return *FAgent;
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

void TListPanel::SetTable(const QString& table) {
  FTable = table;
  // the query builder finds the table on the grid
  FGrid->setProperty("KorvathTable", table);
}

void TListPanel::SetCalcFields(const QList<TListCalcField>& fields) { FRows->SetCalcFields(fields); }

void TListPanel::SetLayoutName(const QString& formClass, const QString& layoutName) {
  FFormClass = formClass;
  FLayoutName = layoutName;
}

QString TListPanel::LayoutPath() const { return GridLayoutFile(FFormClass, FLayoutName); }

void TListPanel::LoadData() { LoadSQL(BuildSQL(FSQLText)); }

// With an agent from SetAgent, the rows are read on this thread straight into FRows. Otherwise a
// separate model with the same calculated fields is filled in a long job and handed over by
// TakeRows, so a throw from the job, a cancel included, never reaches FRows.
void TListPanel::LoadSQL(const QString& sql) {
  // the rows are replaced only after all of them were read: a failure leaves the list
  if (FAgent) {
    LoadListRows(*FAgent, sql, *FRows);
  } else {
    // read and computed on a job's thread, then taken over at once
    TListRowsModel loaded;
    loaded.SetCalcFields(FRows->CalcFields());
    Agent();  // not connected: said before the job
    // A local copy, so the job's thread reads its own list rather than the panel's member.
    const QStringList summed = FSummedFields;
    RunLongJob(
        QStringLiteral("正在读取数据……"), TJobMode::Read,
        [&](TJobContext& job) {
          LoadListRows(job.Agent(), sql, loaded);
          for (const QString& field : summed) loaded.SumCurrency(loaded.FieldIndex(field));  // kept with the rows
        },
        this);
    FRows->TakeRows(loaded);
  }
  if (FSort->sortColumn() != -1) FSort->sort(-1);  // a fresh list comes in the order of its statement
  FGrid->horizontalHeader()->setSortIndicatorShown(false);
  FLastSQL = sql;
  // Runs after the new rows are in, since it reads the fields of the result just loaded.
  MarkBooleanFields();
  if (RowCount() > 0) SetCurrentRow(0);
  Q_EMIT Loaded();
}

// The key is read before the load, which resets the sort. Example: key field ID, with row 5
// current and holding ID 42. After the reload, the display row holding 42 becomes current; without
// one, row 5 stays current while the list has at least six rows.
void TListPanel::Refresh() {
  const int row = CurrentRow();
  const QVariant key = FKeyField.isEmpty() ? QVariant() : Value(row, FKeyField);
  LoadSQL(FLastSQL.isEmpty() ? BuildSQL(FSQLText) : FLastSQL);
  const int keyColumn = FRows->FieldIndex(FKeyField);
  if (key.isValid() && !key.isNull() && keyColumn >= 0) {
    for (int r = 0; r < RowCount(); ++r)
      if (FSort->index(r, keyColumn).data(Qt::EditRole) == key) {
        SetCurrentRow(r);
        return;
      }
  }
  if (row >= 0 && row < RowCount()) SetCurrentRow(row);
}

void TListPanel::Clear() {
  FSort->sort(-1);
  FRows->Clear();
  FLastSQL.clear();
  Q_EMIT Loaded();
}

void TListPanel::MarkBooleanFields() {
  QSet<QString> booleans;
  const QSqlRecord rec = FRows->record();
  for (int i = 0; i < rec.count(); ++i)
    if (FindFieldKind(rec.fieldName(i), rec.field(i).metaType().id(), FTable) == TFindFieldKind::Boolean)
      booleans.insert(rec.fieldName(i));
  FColumns->SetBooleanFields(booleans);
}

// FFileLayout remembers whether the current columns came from a file. A file removed since is
// undone once with ClearLayout, while a grid that never had a file keeps the columns its holder
// added. On a fault, the current row is put back before the exception goes on.
int TListPanel::ApplyLayout() {
  const int row = CurrentRow();
  int width = 0;
  try {
    const QString path = LayoutPath();
    // without a file the grid shows the columns of the result, also after a layout
    // file that has since been removed (columns added by the holder stay)
    if (!QFileInfo::exists(path)) {
      if (FFileLayout) FColumns->ClearLayout();
      FFileLayout = false;
    } else {
      FFileLayout = true;
      width = LoadGridColumns(FGrid, path);
    }
  } catch (...) {
    if (row >= 0 && row < RowCount()) SetCurrentRow(row);
    throw;
  }
  // the layout resets the grid's model: the current row comes back
  if (row >= 0 && row < RowCount()) SetCurrentRow(row);
  return width;
}

bool TListPanel::EditLayout() {
  const bool saved = ShowGridFormatSetting(FFormClass, FLayoutName, this);
  ApplyLayout();
  return saved;
}

QString TListPanel::AskFilter() { return RunFindDialog(FGrid, this); }

void TListPanel::Find() {
  FSQLText.WhereStr = AskFilter();
  LoadData();
}

QString TListPanel::ExportToExcel() { return ExportGridToExcel(FGrid, QStringLiteral("@")); }

int TListPanel::RowCount() const { return FSort->rowCount(); }

int TListPanel::CurrentRow() const {
  const QModelIndex i = FGrid->currentIndex();
  return i.isValid() ? i.row() : -1;
}

// Keeps the current column when it is visible, else takes the first visible one. With columns 0
// and 1 hidden out of four, column 2 is used; when every column is hidden, the walk stops at the
// last.
void TListPanel::SetCurrentRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  int column = 0;
  const int current = FGrid->currentIndex().column();
  if (current >= 0 && !FGrid->isColumnHidden(current)) column = current;
  else
    while (column < FColumns->columnCount() - 1 && FGrid->isColumnHidden(column)) ++column;
  FGrid->setCurrentIndex(FColumns->index(row, column));
}

QList<int> TListPanel::SelectedRows() const {
  // by the ranges of the selection, not cell by cell: a whole list of a million lines
  // selected stays one pass over its rows
  QList<int> rows;
  const int count = RowCount();
  // One flag per row. Ranges are clipped to 0..count-1, and reading the flags in order gives
  // ascending rows with no duplicates where ranges overlap.
  std::vector<bool> selected(size_t(qMax(count, 0)));
  for (const QItemSelectionRange& range : FGrid->selectionModel()->selection())
    for (int r = qMax(range.top(), 0); r <= range.bottom() && r < count; ++r) selected[size_t(r)] = true;
  for (int r = 0; r < count; ++r)
    if (selected[size_t(r)]) rows << r;
  if (rows.isEmpty() && CurrentRow() >= 0) rows << CurrentRow();
  return rows;
}

bool TListPanel::HasField(const QString& field) const { return FRows->FieldIndex(field) >= 0; }

// The column number comes from the rows model and is used on the sort model, whose columns are in
// the same order here; only the row goes through the sort.
QVariant TListPanel::Value(int row, const QString& field) const {
  const int c = FRows->FieldIndex(field);
  if (row < 0 || row >= RowCount() || c < 0) return {};
  return FSort->index(row, c).data(Qt::EditRole);
}

double TListPanel::Sum(const QString& field) const {
  const int c = FRows->FieldIndex(field);
  double total = 0;
  if (c < 0) return total;
  for (int r = 0; r < FRows->rowCount(); ++r) {
    const QVariant v = FRows->Value(r, c);
    if (!v.isNull()) total += v.toDouble();
  }
  return total;
}

TCurrency TListPanel::SumCurrency(const QString& field) const { return FRows->SumCurrency(FRows->FieldIndex(field)); }

int TListPanel::GridColumn(const QString& field) const { return FindGridColumn(FGrid, field); }
