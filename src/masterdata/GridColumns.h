#pragma once
// Grid helpers on a QTableView whose model is a TGridColumnsModel: applying a layout
// file, finding, adding and inserting columns, sorting by a column title.
#include "TGridLayout.h"

#include <QString>

class QAbstractItemModel;
class QTableView;

// The grid's column model; installed over the grid's current model (or `source`) when
// the grid does not have one yet. Widths and visibility follow the model's columns.
TGridColumnsModel* GridColumns(QTableView* grid);
TGridColumnsModel* InstallGridColumns(QTableView* grid, QAbstractItemModel* source);

// Applies a layout file to the grid and returns the total width of its visible columns.
// A missing file returns 0 and leaves the grid as it is (the columns of its data).
// A broken file throws EKorvathError; the grid then keeps the columns read before the
// fault.
int LoadGridColumns(QTableView* grid, const QString& path);

// Display column of a field, -1 when none.
int FindGridColumn(QTableView* grid, const QString& field);
// A left-aligned column at the end / at a position; returns its display column.
int AddGridColumn(QTableView* grid, const QString& title, const QString& field, bool readOnly, int width);
int InsertGridColumn(QTableView* grid, const QString& title, const QString& field, int position, bool readOnly, int width);

// Sorts the grid's rows in memory by a display column: descending first, then the
// direction alternates (the grid remembers the last one). Only for grids whose data
// sits under a QSortFilterProxyModel.
void ToggleGridSort(QTableView* grid, int column);

// Shows the layout dialog "格式设置" for a form's grid (modal); true when it saved.
bool ShowGridFormatSetting(const QString& formClassName, const QString& gridName, QWidget* parent = nullptr);
