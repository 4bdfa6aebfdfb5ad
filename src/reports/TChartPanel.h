#pragma once
// A chart with its two commands, 保存图片 (a PNG file) and 打印; the firm's name heads
// the chart's title. The overview and the stock trend show their charts in it.
#include <QString>
#include <QWidget>

class QChart;
class QChartView;
class QImage;
class QLabel;
class QPainter;
class QToolButton;

class TChartPanel : public QWidget {
  Q_OBJECT
public:
  // name: the object name of the panel; the view is "<name>View", the buttons
  // "<name>SavePng" and "<name>Print".
  explicit TChartPanel(const QString& name, QWidget* parent = nullptr);

  QChart* Chart() const;
  QChartView* View = nullptr;
  QToolButton* btnSavePng = nullptr;
  QToolButton* btnPrint = nullptr;

  // "<firm> <title>" (the title alone without a firm name).
  void SetTitle(const QString& title);
  QString Title() const { return FTitle; }
  // The chart drawn at that size, title included.
  QImage Render(const QSize& size) const;
  // Writes the PNG file; false (nothing written) when it cannot.
  bool SaveImage(const QString& fileName) const;
  // The commands: the file name comes from the message service's file dialog; a failure
  // is shown in Chinese.
  void SavePngClick();
  void PrintClick();

  // Draws the chart into a rectangle of a painter (printing).
  void Paint(QPainter& painter, const QRect& target) const;

private:
  QString FTitle;
};
