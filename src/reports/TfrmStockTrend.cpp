/*
 * Shows one material's stock history in one store as a dialog containing a summary label, a chart
 * and a table of movements. ShowTrend loads a TStockTrend through the data module's agent and
 * keeps it in FTrend. It then rebuilds the chart from scratch, removing the previous series and
 * axes, and draws balances as a step line and month-end settlements as scatter points. It also
 * refills the table with one row per movement. ShowTrend can be called again on the same window;
 * each call replaces everything shown. The dialog deletes itself on close.
 */
#include "TfrmStockTrend.h"

#include "QXUtils.h"
#include "TChartPanel.h"
#include "TDM.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString Qty(double v) { return ExactNumberText(v); }
}

TfrmStockTrend::TfrmStockTrend(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmStockTrend"));
  setWindowTitle(QStringLiteral("库存趋势"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // Deleted on close, so whoever opens the window must not use the pointer after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  lblSummary = new QLabel(this);
  lblSummary->setObjectName(QStringLiteral("lblSummary"));
  chtTrend = new TChartPanel(QStringLiteral("chtTrend"), this);
  grdMoves = new QTableWidget(this);
  grdMoves->setObjectName(QStringLiteral("grdMoves"));
  grdMoves->setColumnCount(5);
  grdMoves->setHorizontalHeaderLabels(
      {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("移动类型"), QStringLiteral("数量"), QStringLiteral("结存")});
  grdMoves->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdMoves->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdMoves->verticalHeader()->hide();
  grdMoves->horizontalHeader()->setStretchLastSection(true);
  auto* all = new QVBoxLayout(this);
  all->addWidget(lblSummary);
  // The chart and the table share the height 3 to 2.
  all->addWidget(chtTrend, 3);
  all->addWidget(grdMoves, 2);
  resize(1000, 640);
}

void TfrmStockTrend::ShowTrend(int storeId, int materialId) {
  // Requires the data module and its agent to exist.
  FTrend = LoadStockTrend(*DM->DBAgent(), storeId, materialId);
  const TStockTrend& t = FTrend;
  // The unit suffix is empty when there is no unit name; otherwise it is wrapped in full-width
  // parentheses and added to the series and axis titles. The summary label below appends the bare
  // unit name instead.
  const QString unit = t.UnitName.isEmpty() ? QString() : QStringLiteral("（%1）").arg(t.UnitName);
  chtTrend->SetTitle(QStringLiteral("%1 在 %2 的库存趋势").arg(t.MaterialName, t.StoreName));
  lblSummary->setText(QStringLiteral("物料：%1    仓库：%2    当前库存：%3%4    移动次数：%5    月结次数：%6")
                          .arg(t.MaterialName, t.StoreName, Qty(t.Current), t.UnitName, QString::number(t.Points.size()),
                               QString::number(t.Settlements.size())));
  QChart* chart = chtTrend->Chart();
  // removeAllSeries deletes the previous FBalance and FSettled, which are reassigned below. Axes
  // are only detached by removeAxis, so they are deleted by hand.
  chart->removeAllSeries();
  for (QAbstractAxis* a : chart->axes()) {
    chart->removeAxis(a);
    delete a;
  }
  FBalance = new QLineSeries;
  FBalance->setName(QStringLiteral("结存数量") + unit);
  FSettled = new QScatterSeries;
  FSettled->setName(QStringLiteral("月结结存"));
  FSettled->setMarkerSize(11);
  // The bounds start at 0, so the y range always includes zero.
  double low = 0, high = 0;
  QDateTime first, last;
  // The stock before the first movement is that movement's balance minus its change; e.g. Balance
  // 30 with Change 10 starts the line at 20. With no movements it is the current stock.
  double before = t.Points.isEmpty() ? t.Current : t.Points.first().Balance - t.Points.first().Change;
  for (const TTrendPoint& p : t.Points) {
    const qint64 ms = p.Date.toMSecsSinceEpoch();
    FBalance->append(double(ms), before);  // a step: the old balance up to the movement
    // Two points at the same x make the vertical jump of the step.
    FBalance->append(double(ms), p.Balance);
    before = p.Balance;
    // Both the balance before and the balance after each movement must fit the range.
    low = std::min({low, p.Balance, p.Balance - p.Change});
    high = std::max({high, p.Balance, p.Balance - p.Change});
    if (!first.isValid()) first = p.Date;
    last = p.Date;
  }
  for (const TTrendSettlement& s : t.Settlements) {
    // A settlement is placed at 23:59 of its day, so it sits after that day's movements.
    const QDateTime at(s.Date, QTime(23, 59));
    FSettled->append(double(at.toMSecsSinceEpoch()), s.Amount);
    low = std::min(low, s.Amount);
    high = std::max(high, s.Amount);
    if (!first.isValid() || at < first) first = at;
    if (!last.isValid() || at > last) last = at;
  }
  const QDateTime now = QDateTime::currentDateTime();
  // With no data at all, the axis covers the last 30 days. The end is stretched to now, so the
  // line reaches today.
  if (!first.isValid()) first = now.addDays(-30);
  if (!last.isValid() || last < now) last = now;
  // Closes the step line with a level segment at the current stock, up to the axis end. This is
  // done only when there are movements, so an empty trend draws no line.
  if (!t.Points.isEmpty()) FBalance->append(double(last.toMSecsSinceEpoch()), t.Current);
  chart->addSeries(FBalance);
  chart->addSeries(FSettled);
  auto* x = new QDateTimeAxis;
  x->setFormat(QStringLiteral("yyyy-MM-dd"));
  x->setTitleText(QStringLiteral("日期"));
  // One day of margin on each side keeps the first and last points off the axis edges.
  x->setRange(first.addDays(-1), last.addDays(1));
  x->setTickCount(7);
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("数量") + unit);
  // Leaves 10% of room above the highest value. Because both bounds start at 0, high ≤ low only
  // when everything is zero, and then the range is 0..1. E.g. low -5 and high 40 give -5..44
  // before nice numbers widen it.
  y->setRange(low, high > low ? high * 1.1 : low + 1);
  y->applyNiceNumbers();
  y->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Series can be attached only to axes already added to the chart, so this must follow addAxis.
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }

  // Setting the row count to 0 first drops the previous items before the table is sized for the
  // new movements.
  grdMoves->setRowCount(0);
  grdMoves->setRowCount(int(t.Points.size()));
  for (int i = 0; i < t.Points.size(); ++i) {
    const TTrendPoint& p = t.Points[i];
    const QStringList cells{DateToStr(p.Date.date()), p.BillCode, p.MovementName, Qty(p.Change), Qty(p.Balance)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Columns 3 and 4 hold the change and the balance, so they are right-aligned.
      if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grdMoves->setItem(i, c, item);
    }
  }
  grdMoves->resizeColumnsToContents();
}
