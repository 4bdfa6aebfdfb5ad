/*
 * Maps a bill window's class name to a function that creates a new window of that class, so
 * callers can build a window from the name stored for a bill kind. The table is built once, on the
 * first call.
 */
#include "BillWindows.h"

#include "TfrmMatCheck.h"
#include "TfrmMatIn.h"
#include "TfrmMatOut.h"
#include "TfrmMatRetail.h"
#include "TfrmMatTransfer.h"
#include "TfrmPartyBills.h"

#include <QHash>

std::function<QWidget*()> BillWindowFactory(const QString& formClass) {
  // Function-local static, initialised once on the first call. Each lambda creates a window with
  // no parent, so the caller owns it.
  static const QHash<QString, std::function<QWidget*()>> windows{
      {QStringLiteral("TfrmMatIn"), [] { return new TfrmMatIn(); }},
      {QStringLiteral("TfrmMatOut"), [] { return new TfrmMatOut(); }},
      {QStringLiteral("TfrmMatRetail"), [] { return new TfrmMatRetail(); }},
      {QStringLiteral("TfrmMatTransfer"), [] { return new TfrmMatTransfer(); }},
      {QStringLiteral("TfrmMatCheck"), [] { return new TfrmMatCheck(); }},
      {QStringLiteral("TfrmProjectIssue"), [] { return new TfrmProjectIssue(); }},
      {QStringLiteral("TfrmProjectReturn"), [] { return new TfrmProjectReturn(); }},
      {QStringLiteral("TfrmProjectIn"), [] { return new TfrmProjectIn(); }},
      {QStringLiteral("TfrmDepartmentIssue"), [] { return new TfrmDepartmentIssue(); }},
      {QStringLiteral("TfrmDepartmentReturn"), [] { return new TfrmDepartmentReturn(); }},
  };
  // QHash::value gives an empty std::function for a name not in the table, so callers must test it
  // before calling.
  return windows.value(formClass);
}
