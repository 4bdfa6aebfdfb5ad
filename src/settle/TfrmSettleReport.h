#pragma once
// 月结报表: the lines of the settlements of one period (year and month in the left pane),
// on the stock report base with the material-type tree.
#include "TfrmBaseReport.h"

class QLineEdit;

// The report's row: vwMSettle of the chosen period, ordered by material.
const TReportDesc& SettleReportDesc();

class TfrmSettleReport : public TfrmBaseKVReport {
  Q_OBJECT
public:
  explicit TfrmSettleReport(QWidget* parent = nullptr);

  // The settlement lines of the period typed; a wrong year or month is said and loads
  // nothing.
  void LoadData() override;
  QString ComposedSQL() const override;
  // Enter in the year or the month: the user filter is cleared and the list reloaded.
  void ledtPeriodEnter();

  QLineEdit* ledtYear = nullptr;
  QLineEdit* ledtMonth = nullptr;
};
