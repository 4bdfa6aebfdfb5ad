#pragma once
// Window side of printing: the list print-out of a grid, and the dialogs behind
// TPrintReport::Preview, Print and Design (which run through FormHost().runModal when a
// host is installed, so that tests can drive them).
#include "TPrintSet.h"

class QTableView;

// The grid's visible columns in screen order: field (header at Qt::UserRole, else the
// title), title, width and the alignment of the first row.
QList<TPrintListColumn> GridPrintColumns(const QTableView* grid);
// Loads the list print-out of the grid into the report, titled with the caption, and
// binds the grid's rows as frxDBDataset1.
void LoadGridListTemplate(TPrintReport& report, const QTableView* grid, const QString& caption);
