#pragma once
// The stock reports: each is its descriptor row (ReportLogic.cpp) on TfrmBaseKVReport;
// the sales list adds the bill actions of its rows.
#include "TfrmBaseReport.h"
#include "TfrmStockTrend.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <functional>

class TfrmSaleReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmSaleReport(QWidget* parent = nullptr);
  // 新增: a new bill; 修改 and double click: the current row's bill; 删除: the current
  // row's bill after a question, refused when it is posted.
  void tbNewClick() override;
  void tbEditClick() override;
  void tbDeleteClick() override;
  // The window class that opens and deletes the bills of the list.
  static QString BillFormClass();
};

class TfrmBaseRunningAccountReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmBaseRunningAccountReport(const TReportDesc& desc, QWidget* parent = nullptr);
};

class TfrmRunningAccountReport : public TfrmBaseRunningAccountReport {
  Q_OBJECT
public:
  explicit TfrmRunningAccountReport(QWidget* parent = nullptr);
};

class TfrmBaseInventoryReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmBaseInventoryReport(const TReportDesc& desc, QWidget* parent = nullptr);
  // 趋势: the stock trend of the current row's material in its store, in a window of its
  // own; while that window is open it follows the selected row.
  void tbTrendClick();
  QAction* tbTrend = nullptr;
  TfrmStockTrend* TrendWindow() const { return FTrend; }

private:
  void FollowRow();
  QPointer<TfrmStockTrend> FTrend;
};

class TfrmInventoryReport : public TfrmBaseInventoryReport {
  Q_OBJECT
public:
  explicit TfrmInventoryReport(QWidget* parent = nullptr);
};

class TfrmInventoryWarningReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmInventoryWarningReport(QWidget* parent = nullptr);
};

class TfrmProjectExpendReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmProjectExpendReport(QWidget* parent = nullptr);
};

class TfrmDepartmentExpendReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmDepartmentExpendReport(QWidget* parent = nullptr);
};

// The report windows by class name, for the main window's registry.
QList<QPair<QString, std::function<QWidget*()>>> StockReportWindows();
