#pragma once
// 操作日志: the operation journal as a list report — filtered by date range, operator,
// action and object, 另存为 and 打印 as every report — with 查看 (the entry's bill or row
// before and after) and 校验 (the whole hash chain).
#include "JournalView.h"
#include "TfrmBaseReport.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;

class TfrmOperationJournal : public TfrmBaseReport {
  Q_OBJECT
public:
  explicit TfrmOperationJournal(QWidget* parent = nullptr);
  static TReportDesc Desc();

  QString ComposedSQL() const override;
  TJournalFilter Filter() const;

  void btnQueryClick();
  // 查看 of the current entry; the dialog is returned not yet shown when show is false.
  QDialog* tbViewClick(bool show = true);
  // 校验: the result is shown; a broken entry is made the current row when listed.
  void tbCheckClick();

  QWidget* plFilter = nullptr;
  QDateEdit* dtpBegin = nullptr;
  QDateEdit* dtpEnd = nullptr;
  QComboBox* cbxOperator = nullptr;
  QComboBox* cbxAction = nullptr;
  QLineEdit* edtObject = nullptr;
  QPushButton* btnQuery = nullptr;
  QAction* tbView = nullptr;
  QAction* tbCheck = nullptr;

private:
  void FillChoices();
};

// One entry as it was: its line, then a bill's header and lines before and after, or the
// changed columns of a row.
class TfrmJournalEntry : public QDialog {
  Q_OBJECT
public:
  TfrmJournalEntry(const QString& title, const QString& detail, QWidget* parent = nullptr);
  QTableWidget* dbgBefore = nullptr;  // bill lines before (bills)
  QTableWidget* dbgAfter = nullptr;   // bill lines after (bills)
  QTableWidget* dbgFields = nullptr;  // changed columns (rows)
};
