/*
 * Puts a TGridColumnsModel between a QTableView and its data, and keeps the view's hidden columns
 * and widths in step with that model's column list. InstallGridColumns wraps the grid's model once
 * and connects ColumnsApplied, so each later change of columns is applied to the header again. The
 * other helpers reach the model through GridColumns, which installs it only on first use.
 * ToggleGridSort works only when the model under the columns model is a QSortFilterProxyModel, and
 * it keeps the next direction in the grid's "Tag" property.
 */
#include "GridColumns.h"

#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TfrmGridFormatSetting.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace {

void ApplyToView(QTableView* grid, TGridColumnsModel* cols) {
  // The grid may have been given another model since the connection was made; a layout is then not
  // forced onto it.
  if (grid->model() != cols) return;
  const bool layout = cols->HasLayout();
  for (int c = 0; c < cols->columnCount(); ++c) {
    const TGridColumn col = cols->Column(c);
    // Without a layout every column is shown and widths are left alone; with one, hidden columns
    // follow Visible and negative widths become 0.
    grid->setColumnHidden(c, layout && !col.Visible);
    if (layout) grid->setColumnWidth(c, qMax(col.Width, 0));
  }
}

void Bind(QTableView* grid, TGridColumnsModel* cols) {
  // The property marks the model as connected, so a second install does not add a second
  // connection and apply twice.
  if (cols->property("korvathBound").toBool()) return;
  cols->setProperty("korvathBound", true);
  // The header forgets hidden sections and widths when the model resets.
  QObject::connect(cols, &TGridColumnsModel::ColumnsApplied, grid, [grid, cols] { ApplyToView(grid, cols); });
}

}  // namespace

TGridColumnsModel* InstallGridColumns(QTableView* grid, QAbstractItemModel* source) {
  auto* cols = qobject_cast<TGridColumnsModel*>(grid->model());
  QList<int> hiddenBefore;  // columns the window hid on the plain model it had
  if (!cols) {
    // Hidden columns are remembered only when the grid's own model is wrapped; a new source has
    // columns of its own.
    if (!source && grid->model())
      for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->isColumnHidden(c)) hiddenBefore << c;
    cols = new TGridColumnsModel(grid);
    cols->setSourceModel(source ? source : grid->model());
    grid->setModel(cols);
  } else if (source && cols->sourceModel() != source) {
    cols->setSourceModel(source);
  }
  Bind(grid, cols);
  // With no layout yet this apply shows every column, so the columns remembered above are hidden
  // again after it.
  ApplyToView(grid, cols);
  for (int c : hiddenBefore) grid->setColumnHidden(c, true);
  return cols;
}

// A grid that has its columns model already keeps its view as it is: looking a column up
// must not show columns the window hid itself.
TGridColumnsModel* GridColumns(QTableView* grid) {
  if (auto* cols = qobject_cast<TGridColumnsModel*>(grid->model())) return cols;
  return InstallGridColumns(grid, nullptr);
}

int LoadGridColumns(QTableView* grid, const QString& path) {
  QList<TGridColumn> columns;
  try {
    // false means there is no file: return 0 without touching the columns.
    if (!ReadGridLayout(path, columns)) return 0;
  } catch (const EKorvathError&) {
    // A broken file still applies the columns read before the fault, then passes the error on.
    GridColumns(grid)->SetColumns(columns);
    throw;
  }
  TGridColumnsModel* cols = GridColumns(grid);
  cols->SetColumns(columns);
  return cols->VisibleWidth();
}

int FindGridColumn(QTableView* grid, const QString& field) { return GridColumns(grid)->FindColumn(field); }

int InsertGridColumn(QTableView* grid, const QString& title, const QString& field, int position, bool readOnly, int width) {
  TGridColumnsModel* cols = GridColumns(grid);
  TGridColumn c;
  c.FieldName = field;
  c.Title = title;
  c.Width = width;
  c.Visible = true;
  c.ReadOnly = readOnly;
  // Negative or past-the-end positions append; AddGridColumn passes -1 for this.
  if (position < 0 || position > cols->columnCount()) position = cols->columnCount();
  cols->InsertColumn(position, c);
  return position;
}

int AddGridColumn(QTableView* grid, const QString& title, const QString& field, bool readOnly, int width) {
  return InsertGridColumn(grid, title, field, -1, readOnly, width);
}

void ToggleGridSort(QTableView* grid, int column) {
  auto* cols = qobject_cast<TGridColumnsModel*>(grid->model());
  if (!cols) return;
  auto* sorter = qobject_cast<QSortFilterProxyModel*>(cols->sourceModel());
  const int sourceColumn = cols->SourceColumn(column);
  if (!sorter || sourceColumn < 0) return;
  // Tag 1 means ascending this time; an unset Tag reads as 0, so the first click sorts descending,
  // and the flip below alternates.
  const bool ascending = grid->property("Tag").toInt() == 1;
  // Rows that a lazy source model has not fetched yet would be left out of the sort, so all of
  // them are fetched first.
  if (auto* sql = sorter->sourceModel()) {
    while (sql->canFetchMore({})) sql->fetchMore({});
  }
  sorter->sort(sourceColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  grid->setProperty("Tag", ascending ? 0 : 1);
  grid->horizontalHeader()->setSortIndicatorShown(true);
  grid->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool ShowGridFormatSetting(const QString& formClassName, const QString& gridName, QWidget* parent) {
  auto* dlg = new TfrmGridFormatSetting(formClassName, gridName, parent);
  // The dialog stays alive after closing so Saved() can still be read; it is deleted by hand
  // below.
  dlg->setAttribute(Qt::WA_DeleteOnClose, false);
  if (FormHost().runModal) FormHost().runModal(dlg);
  else dlg->exec();
  const bool saved = dlg->Saved();
  delete dlg;
  return saved;
}
