#pragma once
// The report windows: TfrmBaseReport, a list report (tool bar, one read-only list over a
// composed query, status bar with the money total, export, layout and printing), and
// TfrmBaseKVReport, a stock report, which adds the left pane (material search, a tree
// with several roots, the date range and a short list of materials or projects), the
// calculated columns and the cost-column swap. Both are MDI children of the main window,
// built from a descriptor row (ReportLogic.h); a concrete report only overrides where it
// truly differs.
#include "ReportLogic.h"
#include "TCurrency.h"
#include "TPrintReport.h"

#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TListPanel;
class TTreeUtils;

class TfrmBaseReport : public QWidget {
  Q_OBJECT
public:
  explicit TfrmBaseReport(const TReportDesc& desc, QWidget* parent = nullptr);
  ~TfrmBaseReport() override;

  const TReportDesc& Desc() const { return FDesc; }
  // Select and order of the report; WhereStr is the user filter only (the fixed
  // condition, the default filter and the range are added at each load).
  TSQLText FSQLText;

  // Composes the statement and loads every row; a failing statement has been shown by
  // the agent, and the list is left empty.
  virtual void LoadData();
  // The statement the next load runs.
  virtual QString ComposedSQL() const;
  // The statement of the last load.
  QString LastSQL() const;

  virtual void tbNewClick() {}
  virtual void tbEditClick() {}
  virtual void tbDeleteClick() {}
  void tbFindClick();
  void tbRefreshClick();
  // The list into a workbook the user names (numbers as numbers, dates as dates).
  QString tbExcelClick();
  void tbFormatClick();
  virtual void tbPrintClick();
  // The template dialog for the bill kind the report prints (none for the other reports).
  void tbPrintSettingClick();

  QWidget* plClient = nullptr;
  QToolBar* fplBase = nullptr;
  QAction *tbNew = nullptr, *tbDelete = nullptr, *tbEdit = nullptr, *tbFind = nullptr, *tbRefresh = nullptr, *tbExcel = nullptr,
          *tbFormat = nullptr, *tbPrint = nullptr, *tbPrintSetting = nullptr;
  TListPanel* FList = nullptr;
  QTableView* dbgMain = nullptr;
  QStatusBar* sbBase = nullptr;
  QLabel* sbMoneyTotal = nullptr;  // second panel: Σ MoneySubtotal
  QLabel* sbCostTotal = nullptr;   // fourth panel (sales list): Σ CostSubtotal
  TPrintReport frxReport1;

protected:
  void showEvent(QShowEvent* event) override;
  // After each load: layout, then the totals.
  virtual void AfterLoad();
  // The money total of the status bar, by the descriptor's rule.
  TCurrency MoneyTotal() const;
  QAction* AddTool(const char* name, const QString& caption, void (TfrmBaseReport::*slot)());

  TReportDesc FDesc;
  bool FShown = false;
};

class TfrmBaseKVReport : public TfrmBaseReport {
  Q_OBJECT
public:
  explicit TfrmBaseKVReport(const TReportDesc& desc, QWidget* parent = nullptr);
  ~TfrmBaseKVReport() override;

  QString ComposedSQL() const override;

  // The left list's query: select, order and the filter of the last search or type click.
  TSQLText FMatSQLText;
  void LoadMaterialList();
  // Left-pane actions: each replaces the user filter and loads.
  void tvBaseClick(QTreeWidgetItem* node);
  void ledtMaterialEnter();
  void dsMaterialDataChange(int row);
  void tbPanelVisibleClick();

  QWidget* plLeft = nullptr;
  QWidget* plFind = nullptr;
  QToolButton* btnLeftClose = nullptr;
  QLineEdit* ledtMaterial = nullptr;
  QLabel* lblMaterial = nullptr;
  QDateEdit* dtpBegin = nullptr;
  QDateEdit* dtpEnd = nullptr;
  QTreeWidget* tvBase = nullptr;
  TListPanel* dbgMaterial = nullptr;
  QAction* tbPanelVisible = nullptr;
  QSplitter* spltBase = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void AfterLoad() override;
  // The cost column of the costing method in use is shown, the other hidden.
  void ShowCostColumn();
  // Builds the roots of the descriptor in order.
  virtual void InitTreeView();
  TTreeUtils* LoadTreeRoot(const QString& caption, const QString& table, const QString& idField, const QString& nameField);

  QString FLeftIdField, FLeftNameField;
  bool FMatReact = true;  // row changes of the left list filter the main list
  std::vector<std::unique_ptr<TTreeUtils>> FTrees;
  TTreeUtils* FTVEditor = nullptr;
};
