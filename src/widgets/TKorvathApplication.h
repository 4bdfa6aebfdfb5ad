#pragma once
// The application object: the error boundary of the event loop and the message
// service shown in boxes. ShowException and Guard (TMessages.h) come with it.
#include "TMessages.h"

#include <QApplication>

class TKorvathApplication : public QApplication {
  Q_OBJECT
public:
  TKorvathApplication(int& argc, char** argv);
  // No exception escapes into the event loop: it is shown by the message service.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own Chinese texts (file, print and message dialogs, standard buttons) from the Qt
// translations folder. False when they are not installed; the dialogs then stay English.
bool LoadQtTranslations();

// Message boxes, file dialogs and the desktop's handler.
class TBoxMessages final : public TMessages {
public:
  void Error(const QString& text) override;
  void Warning(const QString& text) override;
  void Info(const QString& text) override;
  TMsgAnswer Ask(const QString& text, TMsgButtons buttons) override;
  QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
  QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
  bool OpenDocument(const QString& path) override;
  bool AskPassword(const QString& text, QString* password) override;
};
