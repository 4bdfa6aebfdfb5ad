#pragma once
// 使用说明: the help page beside the program, shown in a window of the program itself, so
// that it reads the same on a machine without a web browser. One window at a time; it is
// freed when closed.
#include <QDialog>

class QTextBrowser;

class TfrmHelp : public QDialog {
  Q_OBJECT
public:
  explicit TfrmHelp(const QString& file, QWidget* parent = nullptr);
  QTextBrowser* brwHelp = nullptr;
};

// Shows the help page (help/index.html beside the program) in the help window, bringing an
// open one to the front. A missing page is said so ("找不到帮助文件：" + file).
TfrmHelp* ShowHelpWindow(QWidget* parent);
