#include "BillWindows.h"

#include "TfrmMatIn.h"
#include "TfrmMatOut.h"
#include "TfrmMatRetail.h"

#include <QHash>

std::function<QWidget*()> BillWindowFactory(const QString& formClass) {
  static const QHash<QString, std::function<QWidget*()>> windows{
      {QStringLiteral("TfrmMatIn"), [] { return new TfrmMatIn(); }},
      {QStringLiteral("TfrmMatOut"), [] { return new TfrmMatOut(); }},
      {QStringLiteral("TfrmMatRetail"), [] { return new TfrmMatRetail(); }},
  };
  return windows.value(formClass);
}
