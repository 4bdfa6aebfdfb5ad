#pragma once
// Tells the windows of this run that the books changed: a bill, payment, settlement or
// rebuild was committed. Windows that show figures (the overview) refresh on it.
#include <QObject>
#include <QString>

class TBooksEvents : public QObject {
  Q_OBJECT
public:
  // Sent after the commit of a stock action, with the action's name ("保存单据" …).
  void NotifyCommitted(const QString& action) { emit Committed(action); }
Q_SIGNALS:
  void Committed(const QString& action);
};

// The one notifier of the run.
TBooksEvents& BooksEvents();
