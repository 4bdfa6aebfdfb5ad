#include "BillWindows.h"

#include "TfrmMatIn.h"
#include "TfrmMatOut.h"

#include <QHash>

std::function<QWidget*()> BillWindowFactory(const QString& formClass) {
  static const QHash<QString, std::function<QWidget*()>> windows{
      {QStringLiteral("TfrmMatIn"), [] { return new TfrmMatIn(); }},
      {QStringLiteral("TfrmMatOut"), [] { return new TfrmMatOut(); }},
  };
  return windows.value(formClass);
}
