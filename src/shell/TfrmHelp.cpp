/*
 * Shows the help page in a window of its own. The constructor builds a dialog with a QTextBrowser
 * for the page and a close button. ShowHelpWindow keeps at most one such window through a static
 * QPointer. Because the window is freed on close, the pointer then reads null, and the next call
 * builds a new window.
 */
#include "TfrmHelp.h"

#include "KorvathError.h"
#include "KorvathApp.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfrmHelp::TfrmHelp(const QString& file, QWidget* parent) : QDialog(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmHelp"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("使用说明"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  brwHelp = new QTextBrowser(this);
  brwHelp->setObjectName(QStringLiteral("brwHelp"));
  brwHelp->setOpenLinks(true);
  brwHelp->setOpenExternalLinks(false);  // the help's own pages only
  // Relative links and images resolve against the help file's folder.
  brwHelp->setSearchPaths({QFileInfo(file).absolutePath()});
  brwHelp->setSource(QUrl::fromLocalFile(file));
  layout->addWidget(brwHelp, 1);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(820, 600);
}

TfrmHelp* ShowHelpWindow(QWidget* parent) {
  static QPointer<TfrmHelp> open;
  const QString file = AppFile(QStringLiteral("help/index.html"));
  // A missing page raises an error before any window is created.
  if (!QFileInfo::exists(file)) throw EKorvathError(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(file));
  // An existing window is reused and only brought to the front.
  if (!open) open = new TfrmHelp(file, parent);
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}
