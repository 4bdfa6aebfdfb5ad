/*
 * Keeps exceptions out of the event loop and routes the message service to Qt's boxes and dialogs,
 * each parented to the active window. The constructor loads Qt's Chinese texts once. TBoxMessages
 * gives every box a Chinese title and, in Ask, Chinese captions on its buttons, then maps Qt's
 * standard buttons back to TMsgAnswer.
 */
#include "TKorvathApplication.h"

#include <QDesktopServices>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QUrl>

TKorvathApplication::TKorvathApplication(int& argc, char** argv) : QApplication(argc, argv) { LoadQtTranslations(); }

bool LoadQtTranslations() {
  // A QPointer, so a later call after a success returns at once; the translator is a child of
  // qApp, so when that application object is gone the pointer clears and the next call loads
  // again.
  static QPointer<QTranslator> installed;
  if (installed) return true;
  auto* t = new QTranslator(qApp);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt" names the catalogues of every Qt module; "qtbase" alone holds the dialogs
  if (!t->load(QStringLiteral("qt_zh_CN"), folder) && !t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  installed = t;
  return true;
}

bool TKorvathApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

void TBoxMessages::Error(const QString& text) { QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("错误"), text); }
void TBoxMessages::Warning(const QString& text) { QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("警告"), text); }
void TBoxMessages::Info(const QString& text) { QMessageBox::information(QApplication::activeWindow(), QStringLiteral("提示"), text); }

TMsgAnswer TBoxMessages::Ask(const QString& text, TMsgButtons buttons) {
  // Made with no buttons, then given exactly the set the caller asked for.
  QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::NoButton, QApplication::activeWindow());
  switch (buttons) {
    case TMsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TMsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case TMsgButtons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
  }
  const struct { QMessageBox::StandardButton b; const char* caption; } captions[] = {
      {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}};
  // Only buttons present in the box are renamed; box.button gives null for the others.
  for (const auto& c : captions)
    if (QAbstractButton* b = box.button(c.b)) b->setText(QString::fromUtf8(c.caption));
  switch (box.exec()) {
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    // Cancel and any other result map to Cancel.
    default: return TMsgAnswer::Cancel;
  }
}

QString TBoxMessages::SaveFileName(const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString TBoxMessages::OpenFileName(const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

bool TBoxMessages::OpenDocument(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TBoxMessages::AskPassword(const QString& text, QString* password) {
  QInputDialog box(QApplication::activeWindow());
  box.setWindowTitle(QStringLiteral("确认密码"));
  box.setLabelText(text);
  box.setTextEchoMode(QLineEdit::Password);
  box.setOkButtonText(QStringLiteral("确定"));
  box.setCancelButtonText(QStringLiteral("取消"));
  // On cancel the caller's text is left as it was; a null password pointer only confirms, without
  // reading the text.
  if (box.exec() != QDialog::Accepted) return false;
  if (password) *password = box.textValue();
  return true;
}
