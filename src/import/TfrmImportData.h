#pragma once
// 数据导入 › 物料档案: opens a spreadsheet (.xlsx, .xls or .csv, told apart by content),
// shows its first sheet, checks it (检查: every problem at once, nothing written) and
// imports it (导入), then rebuilds the stock so the opening quantities are on hand.
// While it runs the buttons are disabled, closing is refused and the status bar counts
// the rows.
#include "TSheetFile.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTableView;
class QTableWidget;
class QToolBar;
class QToolButton;
class TDBAgent;

// The sheet as the grid shows it: the heading row as column titles, the rest as rows.
class TSheetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetSheet(const TSheetRows& rows);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  TSheetRows FRows;
  int FColumns = 0;
};

class TfrmImportData : public QDialog {
  Q_OBJECT
public:
  explicit TfrmImportData(QWidget* parent = nullptr);

  QToolBar* ToolBar1 = nullptr;
  QToolButton* btnOpen = nullptr;
  QToolButton* btnCheck = nullptr;
  QToolButton* btnImport = nullptr;
  QTableView* dbgExcel = nullptr;
  TSheetModel* dsExcel = nullptr;
  QTableWidget* grdProblems = nullptr;  // what 检查 found
  QStatusBar* StatusBar1 = nullptr;
  QLabel* lblStatus = nullptr;
  QProgressBar* pbProgress = nullptr;

  // Opens a file as 打开 does after its dialog; false (message shown, the sheet shown
  // before kept) when it cannot be read.
  bool OpenFile(const QString& path);
  bool HasSheet() const { return FOpen; }
  const TSheetRows& Sheet() const { return FSheet; }
  bool Running() const { return FRunning; }

  void btnOpenClick();
  void btnCheckClick();
  void btnImportClick();

  // Called after each imported row (tests look at the window while it runs).
  std::function<void(int done, int total)> OnProgress;

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  TDBAgent* Agent() const;
  void SetRunning(bool running);

  TSheetRows FSheet;
  QString FFileName;
  bool FOpen = false;
  bool FRunning = false;
};
