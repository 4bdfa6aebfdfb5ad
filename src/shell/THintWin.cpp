/*
 * Makes tooltips appear at once, as a balloon with a bold title. A proxy style removes the wake-up
 * delay, and one application-wide event filter handles every ToolTip event: it shows its own
 * balloon, or swallows the event while hints are off. The on/off state lives in gEnabled so it can
 * be set before InstallHintWindow runs; installing copies it into the filter, and SetHintsEnabled
 * updates both.
 */
#include "THintWin.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace {

// No pause before a tooltip.
class THintStyle final : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Replaces the plain tooltip by a balloon with a title; swallows tooltips while off.
class THintWin final : public QObject {
public:
  using QObject::QObject;
  bool FEnabled = true;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    if (!FEnabled) {
      QToolTip::hideText();
      return true;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    // Menus, non-widgets and widgets without a tooltip return false, so Qt handles them in its
    // usual way.
    if (!w || qobject_cast<QMenu*>(w) || w->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    // Plain text is escaped so characters such as < survive inside the rich-text balloon; text Qt
    // already takes for rich text is passed unchanged.
    const QString text = Qt::mightBeRichText(w->toolTip()) ? w->toolTip() : w->toolTip().toHtmlEscaped();
    // Passing the widget's rect hides the balloon once the cursor leaves the widget.
    QToolTip::showText(help->globalPos(), QStringLiteral("<b>提示</b><br/>") + text, w, w->rect());
    return true;
  }
};

// QPointer becomes null if the filter dies with qApp, so SetHintsEnabled never writes to a
// destroyed object.
QPointer<THintWin> gHint;
bool gEnabled = true;

}  // namespace

void InstallHintWindow() {
  // A second call does nothing, and so does a call made before the QApplication exists.
  if (gHint || !qApp) return;
  auto* style = new THintStyle(QApplication::style()->name());
  QApplication::setStyle(style);
  gHint = new THintWin(qApp);
  gHint->FEnabled = gEnabled;
  qApp->installEventFilter(gHint);
  QPalette tip = QToolTip::palette();
  tip.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
  tip.setColor(QPalette::ToolTipText, Qt::black);
  QToolTip::setPalette(tip);
}

void SetHintsEnabled(bool on) {
  gEnabled = on;
  if (gHint) gHint->FEnabled = on;
  if (!on) QToolTip::hideText();
}

bool HintsEnabled() { return gEnabled; }
