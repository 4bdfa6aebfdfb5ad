#include "TJobProgress.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace {
// Ignores closing the job's window (and the windows around it) while the job runs:
// the code that started the job goes on in that window when the job ends.
class TCloseBlocker final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return false;
  }
};

class TJobProgressView final : public TJobView {
public:
  TJobProgressView(const QString& title, TJobMode mode, QObject* owner, int delayMs) : FTitle(title), FMode(mode), FDelay(delayMs) {
    QWidget* ownerWidget = nullptr;
    for (QObject* o = owner; o && !ownerWidget; o = o->parent()) ownerWidget = qobject_cast<QWidget*>(o);
    FBlocker = new TCloseBlocker();
    for (QWidget* w = ownerWidget; w; w = w->parentWidget()) {
      w->installEventFilter(FBlocker);
      FBlocked << w;
    }
    if (mode == TJobMode::Read && ownerWidget) {
      // only the window that waits for the rows is held (a child window of the main
      // window, or a window of its own); the others stay usable
      QWidget* held = ownerWidget;
      while (!held->isWindow() && held->parentWidget() && !qobject_cast<QMdiSubWindow*>(held->parentWidget())) held = held->parentWidget();
      FDisabled = held;
      FWasEnabled = held->isEnabled();
      held->setEnabled(false);
    }
    // a read's dialog is a window of its own: the waiting window is disabled, and so would
    // be a dialog it owned
    QWidget* ownerWindow = ownerWidget ? ownerWidget->window() : nullptr;
    FDialog = new QProgressDialog(title, QStringLiteral("取消"), 0, 0, mode == TJobMode::Read ? nullptr : ownerWindow);
    FDialog->setObjectName(QStringLiteral("JobProgress"));
    FDialog->setWindowTitle(title);
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->setMinimumDuration(0);
    FDialog->setMinimumWidth(320);
    FDialog->setWindowModality(mode == TJobMode::Read ? Qt::NonModal : Qt::ApplicationModal);
    if (mode == TJobMode::Whole) FDialog->setCancelButton(nullptr);
    FDialog->hide();  // QProgressDialog shows itself after its minimum duration otherwise
    if (mode == TJobMode::Read && ownerWindow) {
      FDialog->adjustSize();
      FDialog->move(ownerWindow->frameGeometry().center() - FDialog->rect().center());
    }
  }

  ~TJobProgressView() override {
    delete FDialog.data();
    for (const QPointer<QWidget>& w : FBlocked)
      if (w) w->removeEventFilter(FBlocker);
    delete FBlocker;
    if (FDisabled) FDisabled->setEnabled(FWasEnabled);
  }

  void Update(qint64 done, qint64 total, const QString& text, qint64 elapsedMs) override {
    if (!FDialog) return;
    if (!FDialog->isVisible()) {
      if (elapsedMs < FDelay) return;
      FDialog->show();
    }
    if (FState.isEmpty()) {
      const QLocale zh(QLocale::Chinese, QLocale::China);
      QString label = text.isEmpty() ? FTitle : text;
      if (total > 0) {
        if (FDialog->maximum() != int(std::min<qint64>(total, INT_MAX))) FDialog->setMaximum(int(std::min<qint64>(total, INT_MAX)));
        label += QStringLiteral("\n%1 / %2").arg(zh.toString(done), zh.toString(total));
      } else if (done > 0) {
        label += QStringLiteral("\n已读 %1 行").arg(zh.toString(done));
      }
      label += QStringLiteral("\n已用 %1 秒").arg(elapsedMs / 1000);
      if (FDialog->labelText() != label) FDialog->setLabelText(label);
      if (total > 0) FDialog->setValue(int(std::min(done, total)));
    }
  }

  bool CancelRequested() override { return FDialog && FDialog->wasCanceled(); }

  void Cancelling() override {
    FState = FMode == TJobMode::Read ? QStringLiteral("正在取消……") : QStringLiteral("正在取消，数据恢复原样……");
    ShowState();
  }

  void NotCancellable() override {
    FState = QStringLiteral("正在保存，不能取消，请稍候……");
    ShowState();
  }

private:
  void ShowState() {
    if (!FDialog) return;
    FDialog->setLabelText(FTitle + QLatin1Char('\n') + FState);
    if (auto* button = FDialog->findChild<QPushButton*>()) button->setEnabled(false);
    FDialog->show();
  }

  QString FTitle;
  TJobMode FMode;
  int FDelay;
  QString FState;
  QPointer<QProgressDialog> FDialog;
  TCloseBlocker* FBlocker = nullptr;
  QList<QPointer<QWidget>> FBlocked;
  QPointer<QWidget> FDisabled;
  bool FWasEnabled = true;
};
}  // namespace

TJobViewFactory JobProgressDialogs(int delayMs) {
  return [delayMs](const QString& title, TJobMode mode, QObject* owner) -> std::unique_ptr<TJobView> {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<TJobProgressView>(title, mode, owner, delayMs);
  };
}
