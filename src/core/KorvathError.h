#pragma once
// Errors of the program. Validation failures carry the exact Chinese text that the
// application's error display shows; SQL failures also carry the statement.
#include <QString>
#include <exception>

class EKorvathError : public std::exception {
public:
  explicit EKorvathError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

// A statement the database refused. Message() is the database's own text; Action() the
// user action it belonged to ("保存单据", "过账库存", …), empty when none was named.
class ESqlError : public EKorvathError {
public:
  ESqlError(QString dbMessage, QString sql, QString action = {})
      : EKorvathError(std::move(dbMessage)), FSql(std::move(sql)), FAction(std::move(action)) {}
  const QString& Sql() const { return FSql; }
  const QString& Action() const { return FAction; }
  void SetAction(const QString& action) { FAction = action; }

private:
  QString FSql;
  QString FAction;
};
