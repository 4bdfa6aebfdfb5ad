#pragma once
// A database connection of its own (for creating, moving or checking a database beside
// the data module's), closed and removed from Qt's list on every way out.
#include "KorvathError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

class TOwnConnection {
public:
  TOwnConnection(const QString& name, QSqlDatabase db) : FName(name), FDb(std::move(db)) {}
  ~TOwnConnection() { Close(); }
  TOwnConnection(const TOwnConnection&) = delete;
  TOwnConnection& operator=(const TOwnConnection&) = delete;
  QSqlDatabase& Db() { return FDb; }
  void Close() {
    if (FName.isEmpty()) return;
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    FName.clear();
  }
  void Exec(const QString& sql) {
    QSqlQuery q(FDb);
    if (!q.exec(sql)) throw ESqlError(q.lastError().text(), sql);
  }
  // The first row of a statement (an empty record when there is none).
  QSqlRecord First(const QString& sql) {
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw ESqlError(q.lastError().text(), sql);
    return q.next() ? q.record() : QSqlRecord();
  }
  bool Exists(const QString& sql) { return !First(sql).isEmpty(); }

private:
  QString FName;
  QSqlDatabase FDb;
};
