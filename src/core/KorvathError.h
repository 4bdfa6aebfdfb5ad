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

// The connection to the database was lost (server restarted, network cut, session
// ended). Reported() when the message has been shown already, so it is not shown twice.
class EConnectionLost : public ESqlError {
public:
  EConnectionLost(QString message, QString sql, QString action, bool reported)
      : ESqlError(std::move(message), std::move(sql), std::move(action)), FReported(reported) {}
  bool Reported() const { return FReported; }

private:
  bool FReported;
};
