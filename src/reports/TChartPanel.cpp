/*
 * Wraps a QChartView with two tool buttons above it: one saves the chart as a PNG and one prints
 * it. SetTitle keeps the bare title in FTitle and shows it on the chart behind App's trimmed
 * FUserName when there is one; the bare title names both the saved file and the print job. Both
 * outputs go through Paint, which resizes the view and chart to the target for one render and then
 * puts back the on-screen size.
 */
#include "TChartPanel.h"

#include "KorvathApp.h"
#include "TMessages.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

TChartPanel::TChartPanel(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  View = new QChartView(new QChart(), this);
  View->setObjectName(name + QStringLiteral("View"));
  View->setRenderHint(QPainter::Antialiasing);
  View->chart()->legend()->setAlignment(Qt::AlignBottom);
  View->chart()->setMargins(QMargins(4, 4, 4, 4));
  // Each button's object name is the panel name plus the suffix; a panel named "trend" gets
  // "trendSavePng" and "trendPrint".
  auto tool = [&](const char* suffix, const char* caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(name + QLatin1String(suffix));
    b->setText(QString::fromUtf8(caption));
    b->setAutoRaise(true);
    return b;
  };
  btnSavePng = tool("SavePng", "保存图片");
  btnPrint = tool("Print", "打印");
  connect(btnSavePng, &QToolButton::clicked, this, [this] { SavePngClick(); });
  connect(btnPrint, &QToolButton::clicked, this, [this] { PrintClick(); });
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  // The stretch pushes both buttons to the right edge.
  buttons->addStretch();
  buttons->addWidget(btnSavePng);
  buttons->addWidget(btnPrint);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->setSpacing(0);
  all->addLayout(buttons);
  // Stretch factor 1 gives the view all the height the button row leaves.
  all->addWidget(View, 1);
}

QChart* TChartPanel::Chart() const { return View->chart(); }

void TChartPanel::SetTitle(const QString& title) {
  FTitle = title;
  // With App null or FUserName blank, the chart shows the title alone; FTitle always keeps the
  // bare title.
  const QString firm = App ? App->FUserName.trimmed() : QString();
  Chart()->setTitle(firm.isEmpty() ? title : firm + QStringLiteral("  ") + title);
}

void TChartPanel::Paint(QPainter& painter, const QRect& target) const {
  // the scene is drawn at the target's size, so nothing is cut off
  const QSize old = View->size();
  // Paint is const but must resize the view and chart for the render; both are set back to the old
  // size afterward.
  auto* view = const_cast<QChartView*>(View);
  view->resize(target.size());
  view->chart()->resize(target.size());
  // The source rectangle starts at the view's origin and has the target's size, so the whole
  // resized scene is drawn.
  view->render(&painter, QRectF(target), QRect(QPoint(0, 0), target.size()));
  view->resize(old);
  view->chart()->resize(old);
}

QImage TChartPanel::Render(const QSize& size) const {
  QImage image(size, QImage::Format_ARGB32);
  // The white fill makes the PNG's background white wherever the chart draws nothing.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Paint(p, QRect(QPoint(0, 0), size));
  p.end();
  return image;
}

bool TChartPanel::SaveImage(const QString& fileName) const {
  // Only the width is checked: a view under 400 pixels wide (for example one not yet laid out) is
  // saved at 1000×600, while a 1200×700 view is saved at its own size.
  const QSize size = View->size().width() >= 400 ? View->size() : QSize(1000, 600);
  return Render(size).save(fileName, "PNG");
}

void TChartPanel::SavePngClick() {
  QString file = Msg().SaveFileName(QStringLiteral("保存图片"), FTitle + QStringLiteral(".png"), QStringLiteral("PNG 图片 (*.png)"));
  if (file.isEmpty()) return;
  // "report" becomes "report.png", but "Report.PNG" is kept as it is because the check ignores
  // letter case.
  if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) file += QStringLiteral(".png");
  if (!SaveImage(file)) Msg().Error(QStringLiteral("图片保存失败：") + file);
}

void TChartPanel::PrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(FTitle);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter p;
  if (!p.begin(&printer)) {
    Msg().Error(QStringLiteral("无法打印：打印机不可用！"));
    return;
  }
  // The printable area in device pixels at the printer's resolution, so it matches the painter's
  // coordinates.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  // the chart at screen size, scaled onto the page
  const QSize screen(1000, 600);
  // One factor for both axes keeps the aspect ratio: on a 6600×4800 pixel page the factors are 6.6
  // and 8.0, so 6.6 wins and the chart fills 6600×3960.
  const double scale = std::min(double(page.width()) / screen.width(), double(page.height()) / screen.height());
  p.scale(scale, scale);
  Paint(p, QRect(QPoint(0, 0), screen));
  p.end();
}
