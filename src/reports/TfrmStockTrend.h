#pragma once
// 库存趋势: the stock of one material in one store after each of its movements, as a
// step line, with the closing quantities of the month-end settlements marked.
#include "OverviewFigures.h"

#include <QDialog>

class QLabel;
class QTableWidget;
class TChartPanel;
class QLineSeries;
class QScatterSeries;

class TfrmStockTrend : public QDialog {
  Q_OBJECT
public:
  explicit TfrmStockTrend(QWidget* parent = nullptr);

  // Reads and shows the trend (on the data module's connection).
  void ShowTrend(int storeId, int materialId);
  const TStockTrend& Trend() const { return FTrend; }

  TChartPanel* chtTrend = nullptr;
  QLabel* lblSummary = nullptr;
  QTableWidget* grdMoves = nullptr;
  QLineSeries* FBalance = nullptr;
  QScatterSeries* FSettled = nullptr;

private:
  TStockTrend FTrend;
};
