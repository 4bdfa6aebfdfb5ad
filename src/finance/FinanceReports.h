#pragma once
// The four lists of the finance menu on the report framework: the payables and the
// receivables (each with the bills that put money on the current item below it), and
// the payments and the receipts (the entry to their bill windows). Each list shows the
// month of today, its last day counted.
#include "FinanceLogic.h"
#include "TfrmBaseReport.h"

#include <QList>
#include <QPair>
#include <functional>

class TfrmFinanceReport : public TfrmBaseReport {
  Q_OBJECT
public:
  explicit TfrmFinanceReport(const TFinanceReportDesc& desc, QWidget* parent = nullptr);

  QString ComposedSQL() const override;
  const TFinanceReportDesc& FinanceDesc() const { return FFinance; }

  // Item lists: 删除 removes an item nothing was paid on. Bill lists: 新增 opens an empty
  // bill, 修改 (and a double click) the current bill, 删除 deletes it with its allocation.
  void tbNewClick() override;
  void tbEditClick() override;
  void tbDeleteClick() override;
  // Reads the bills of the current item into the detail list.
  void LoadDetail();

  TListPanel* dbgDetail = nullptr;  // item lists only

protected:
  void AfterLoad() override;

private:
  void OpenBillWindow(int billId);
  TFinanceReportDesc FFinance;
};

class TfrmPayableReport : public TfrmFinanceReport {
  Q_OBJECT
public:
  explicit TfrmPayableReport(QWidget* parent = nullptr);
};
class TfrmReceivableReport : public TfrmFinanceReport {
  Q_OBJECT
public:
  explicit TfrmReceivableReport(QWidget* parent = nullptr);
};
class TfrmPayReport : public TfrmFinanceReport {
  Q_OBJECT
public:
  explicit TfrmPayReport(QWidget* parent = nullptr);
};
class TfrmReceiveReport : public TfrmFinanceReport {
  Q_OBJECT
public:
  explicit TfrmReceiveReport(QWidget* parent = nullptr);
};

// The finance windows by class name (the four lists and the two bills), for the main
// window's registry.
QList<QPair<QString, std::function<QWidget*()>>> FinanceWindows();
