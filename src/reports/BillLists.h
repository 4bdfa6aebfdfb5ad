#pragma once
// The bill lists: for each kind of stock bill a stock report over the lines of its bills
// (descriptor rows in ReportLogic.cpp) that opens, starts and deletes bills and prints
// the current bill through the template of its kind. The bill windows are found by class
// name in the main window's registry, so a list needs no bill window class of its own.
#include "TfrmBaseReport.h"

#include <QList>
#include <QPair>
#include <functional>

class QSortFilterProxyModel;

// The window factory of a bill window class; the main window installs its registry.
// Without one, the bill library's own windows are used.
using TBillFormLookup = std::function<std::function<QWidget*()>(const QString& formClass)>;
void SetBillFormLookup(TBillFormLookup lookup);
std::function<QWidget*()> BillFormFactory(const QString& formClass);

class TfrmBillListReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmBillListReport(const TReportDesc& desc, QWidget* parent = nullptr);
  ~TfrmBillListReport() override;

  // 新增: a new bill, modally, after the "打开" right check on the bill window.
  void tbNewClick() override;
  // 修改 and double click: the current row's bill, modally; the list is not reloaded.
  void tbEditClick() override;
  // 删除: the current row's bill after a question, one transaction under the stock lock,
  // refused when it is posted; then the list again.
  void tbDeleteClick() override;
  // 打印: the current bill through its template, only with the lines the list holds
  // (its conditions still apply); the current row stays. Lists whose kind has no
  // print-out print the list itself.
  void tbPrintClick() override;

  // The lines of the last bill printed, as the template reads them.
  QSortFilterProxyModel* PrintLines() const { return FPrintLines; }

protected:
  // Loads the template of the kind and fills its objects from the lines (rows of the
  // list's rows model, in the list's order).
  virtual void PreparePrint(const QList<int>& lines);

  QSortFilterProxyModel* FPrintLines = nullptr;
};

class TfrmBaseMatInReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmBaseMatInReport(const TReportDesc& desc, QWidget* parent = nullptr) : TfrmBillListReport(desc, parent) {}
};
class TfrmMatInReport : public TfrmBaseMatInReport {
  Q_OBJECT
public:
  explicit TfrmMatInReport(QWidget* parent = nullptr);
};
class TfrmBaseMatOutReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmBaseMatOutReport(const TReportDesc& desc, QWidget* parent = nullptr) : TfrmBillListReport(desc, parent) {}
};
class TfrmMatOutReport : public TfrmBaseMatOutReport {
  Q_OBJECT
public:
  explicit TfrmMatOutReport(QWidget* parent = nullptr);
};
class TfrmProjectIssueReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmProjectIssueReport(QWidget* parent = nullptr);
};
class TfrmProjectReturnReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmProjectReturnReport(QWidget* parent = nullptr);
};
class TfrmProjectInReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmProjectInReport(QWidget* parent = nullptr);
};
class TfrmMatTransferReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmMatTransferReport(QWidget* parent = nullptr);
};
class TfrmMatCheckReport : public TfrmBillListReport {
  Q_OBJECT
public:
  explicit TfrmMatCheckReport(QWidget* parent = nullptr);
};

// The bill lists by class name, for the main window's registry.
QList<QPair<QString, std::function<QWidget*()>>> BillListWindows();
