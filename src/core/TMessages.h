#pragma once
// The one way the program talks to the user in boxes: errors, warnings, information
// and questions, plus the file dialogs, opening a document with the desktop and the
// clock. The application installs the widget implementation; tests install a
// scripted one that records every text and answers from a queue.
#include <QDateTime>
#include <QString>
#include <exception>

enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgAnswer { Ok, Cancel, Yes, No };

class TMessages {
public:
  virtual ~TMessages() = default;
  virtual void Error(const QString& text) = 0;
  virtual void Warning(const QString& text) = 0;
  virtual void Info(const QString& text) = 0;
  virtual TMsgAnswer Ask(const QString& text, TMsgButtons buttons = TMsgButtons::YesNo) = 0;
  // Empty result: the user cancelled.
  virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
  virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
  // Opens a file (spreadsheet, help page) with the desktop's handler.
  virtual bool OpenDocument(const QString& path) = 0;
  virtual QDateTime Now() { return QDateTime::currentDateTime(); }
  // Asks for a password in a masked box; false when the user cancelled.
  virtual bool AskPassword(const QString& text, QString* password) {
    Q_UNUSED(text);
    Q_UNUSED(password);
    return false;
  }
};

// The installed service. Before anything is installed, a silent one that writes to
// stderr and answers every question with its cancelling button.
TMessages& Msg();
// Installs a service (not owned); nullptr restores the silent default.
void SetMessages(TMessages* messages);
// A service for the current thread only (a long job's thread collects its messages),
// before the installed one; nullptr removes it.
void SetThreadMessages(TMessages* messages);

// Convenience: "确定"-style yes/no question.
inline bool AskYes(const QString& text) { return Msg().Ask(text, TMsgButtons::YesNo) == TMsgAnswer::Yes; }

// Shows an exception the way the application's default error display does.
void ShowException(const std::exception& e);
void ShowCurrentException();

// Runs a command of a window: an exception is shown, and the window goes on.
template <class F>
void Guard(F&& command) {
  try {
    command();
  } catch (...) {
    ShowCurrentException();
  }
}
