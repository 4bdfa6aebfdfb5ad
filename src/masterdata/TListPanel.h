#pragma once
// The list component: one read-only grid over every row of a query read through the
// agent, with the column model of a layout file, in-memory sort by a title click,
// check boxes for Boolean fields, the query builder, totals, the selected rows and
// the export. A dialog (TfrmBaseInfo) or an MDI child with a tool bar and a left pane
// (the report windows) holds it and decides what its buttons do.
#include "QXUtils.h"
#include "TCurrency.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QTableView;
class TDBAgent;
class TGridColumnsModel;
class TGridSortModel;
class TListRowsModel;
struct TListCalcField;

class TListPanel : public QWidget {
  Q_OBJECT
public:
  // The grid gets the object name `gridName` (dbgBase in the list window, dbgMain in
  // the reports): layout files and the runtime designer address it by that name.
  explicit TListPanel(QWidget* parent = nullptr, const QString& gridName = QStringLiteral("dbgBase"));

  // The query in three parts; LoadData composes it with BuildSQL.
  TSQLText FSQLText;

  // The agent the rows are read through (default: the data module's).
  void SetAgent(TDBAgent* agent) { FAgent = agent; }
  // The catalogue table of the list, which decides the kinds of its fields first
  // (check boxes, the query builder's quoting).
  void SetTable(const QString& table);
  QString Table() const { return FTable; }
  // Fields computed for every row after each load (see TListCalcField).
  void SetCalcFields(const QList<TListCalcField>& fields);
  // Fields whose money sums the window shows (status bar totals): summed where the rows
  // are read, not on the window's thread.
  void SetSummedFields(const QStringList& fields) { FSummedFields = fields; }
  // The layout file: GridFormat/<formClass>/<layoutName>.xml.
  void SetLayoutName(const QString& formClass, const QString& layoutName);
  QString LayoutPath() const;
  QString LayoutFormClass() const { return FFormClass; }
  QString LayoutName() const { return FLayoutName; }

  // Reads every row of BuildSQL(FSQLText). A failing statement is shown by the agent and
  // raises ESqlError; the list keeps what it showed.
  void LoadData();
  // Reads every row of a composed statement (reports add their fixed condition and
  // range to the user filter), as LoadData. The rows are read by a long job (the window
  // stays alive, with its progress and 取消); cancelled, it throws EJobCancelled and
  // the list keeps what it showed.
  void LoadSQL(const QString& sql);
  // Loads again and returns to the row shown before: the row with the same key value
  // when a key field is set and found, else the same row number while it exists.
  void Refresh();
  void SetKeyField(const QString& field) { FKeyField = field; }
  // The statement of the last successful load.
  const QString& LastSQL() const { return FLastSQL; }
  void Clear();

  // Applies the layout file and returns the width of its visible columns (0 without a
  // file: the grid shows the columns of the result). A broken file raises EKorvathError
  // after the grid took the columns read before the fault.
  int ApplyLayout();
  // The layout dialog "格式设置" for this list, then the layout again; true when saved.
  bool EditLayout();
  // The query builder over the grid (modal); returns its condition, empty when closed
  // with 关 闭.
  QString AskFilter();
  // AskFilter into FSQLText.WhereStr, then LoadData.
  void Find();
  // The rows into a spreadsheet, every cell as text.
  QString ExportToExcel();

  int RowCount() const;
  // Display row of the current cell, -1 when none.
  int CurrentRow() const;
  void SetCurrentRow(int row);
  // Rows of the selection in display order (the current row when nothing is selected).
  QList<int> SelectedRows() const;
  bool HasField(const QString& field) const;
  // A field's value in a display row (after sorting); invalid when there is no such row
  // or field.
  QVariant Value(int row, const QString& field) const;
  QVariant CurrentValue(const QString& field) const { return Value(CurrentRow(), field); }
  // Sum over all rows of a field, NULLs skipped; 0 when the list lacks the field.
  double Sum(const QString& field) const;
  TCurrency SumCurrency(const QString& field) const;
  // Display column of a field, -1 when the grid shows no column of it.
  int GridColumn(const QString& field) const;

  QTableView* Grid() const { return FGrid; }
  TListRowsModel* Rows() const { return FRows; }
  TGridSortModel* SortModel() const { return FSort; }
  TGridColumnsModel* Columns() const { return FColumns; }

Q_SIGNALS:
  // Every row has been read and shown.
  void Loaded();
  void CurrentRowChanged(int row);

private:
  TDBAgent& Agent() const;
  void MarkBooleanFields();

  TDBAgent* FAgent = nullptr;
  QStringList FSummedFields;
  QString FTable;
  QString FFormClass;
  QString FLayoutName;
  QString FKeyField;
  QString FLastSQL;
  bool FFileLayout = false;  // the columns came from a layout file
  QTableView* FGrid = nullptr;
  TListRowsModel* FRows = nullptr;
  TGridSortModel* FSort = nullptr;
  TGridColumnsModel* FColumns = nullptr;
};

// Runs a command of a list: an SQL error has been shown by the agent already, anything
// else is shown now; the window goes on.
void ListGuard(const std::function<void()>& command);
