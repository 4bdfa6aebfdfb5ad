#pragma once
// 首页: what needs doing, at a glance. Materials running low with an order suggestion,
// the stock value per store and its last twelve months, what came in and went out per
// month, the materials that moved most, and the open payables and receivables. Opened at
// start (unless switched off) and from the tool bar; F5 refreshes it, and so does every
// bill, payment or settlement saved in this run.
#include "OverviewFigures.h"

#include <QDate>
#include <QWidget>

class QAction;
class QCheckBox;
class QSpinBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTimer;
class TChartPanel;
class TfrmBaseBill;

// Whether the logged-in operator may open a window of the main window: entries opened
// without the rights check are open to all, the others need "打开".
bool OperatorMayOpen(const QString& formClass);
// The overview's options for the logged-in operator: his stores, what his rights show,
// the costing method, the lead days and, with the finance switch on, the money lists.
TOverviewOptions SessionOverviewOptions(const QDate& today);

class TfrmOverview : public QWidget {
  Q_OBJECT
public:
  explicit TfrmOverview(QWidget* parent = nullptr);

  // Reads every figure again and shows it (F5, 刷新).
  void Refresh();
  const TOverviewData& Data() const { return FData; }
  const TOverviewOptions& Options() const { return FOptions; }
  // The day the figures are for (today unless a test fixes it).
  QDate FToday;

  // Double click on a running-low row: the material editor.
  void OpenMaterial(int row);
  // A draft 进仓单 (not saved) for the chosen vendor with the selected running-low rows
  // (all of them when none is selected) and their suggested quantities; nullptr (with a
  // message) when there is nothing to order, no vendor or no right to receipts.
  TfrmBaseBill* MakeDraftReceipt();
  void btnDraftReceiptClick();

  // the two parameters of the overview, kept in section "Parameter" of the ini file:
  // "启动时显示首页" and "预计到货天数" (the lead days of the order suggestions)
  QCheckBox* cbxShowAtStart = nullptr;
  QSpinBox* speLeadDays = nullptr;
  void SaveParameters();

  QToolBar* tbOverview = nullptr;
  QAction* tbRefresh = nullptr;
  QLabel* lblTitle = nullptr;
  QTableWidget* grdLowStock = nullptr;
  QComboBox* cbxVendor = nullptr;
  QPushButton* btnDraftReceipt = nullptr;
  TChartPanel* chtStockValue = nullptr;
  QTableWidget* grdStoreValue = nullptr;
  QLabel* lblStockValue = nullptr;
  TChartPanel* chtInOut = nullptr;
  QTabWidget* pcLists = nullptr;
  QTableWidget* grdTopMoved = nullptr;
  QTableWidget* grdPayables = nullptr;
  QTableWidget* grdReceivables = nullptr;
  QLabel* lblPayableTotal = nullptr;
  QLabel* lblReceivableTotal = nullptr;
  QWidget* tsPayables = nullptr;
  QWidget* tsReceivables = nullptr;

private:
  void ShowLowStock();
  void ShowStockValue();
  void ShowInOut();
  void ShowLists();
  void LoadVendors();
  QTimer* FRefreshLater = nullptr;
  TOverviewOptions FOptions;
  TOverviewData FData;
};
