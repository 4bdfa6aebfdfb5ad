#pragma once
// The project bills (工程发料单, 工程退料单, 工程入库单) and the department bills
// (部门发料单, 部门退料单): one family. Each names a project or a department (required)
// and an employee (optional, stored as 0 when the name matches nobody); movement,
// direction, stock test, cost, prefix and print-out come from the kind's descriptor.
#include "TfrmBaseBill.h"

#include <QLineEdit>

class TfrmPartyBill : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmPartyBill(const QString& formClass, QWidget* parent = nullptr);
  QLineEdit* edtParty = nullptr;     // edtProject or edtDepartment
  QLineEdit* edtEmployee = nullptr;
};

// One window class per kind, as the main window, the rights and the layout files name
// them; each only adds the procedure that opens a stored bill (a new one for 0).
class TfrmProjectIssue : public TfrmPartyBill {
  Q_OBJECT
public:
  explicit TfrmProjectIssue(QWidget* parent = nullptr) : TfrmPartyBill(QStringLiteral("TfrmProjectIssue"), parent) {}
  static void OpenProjectIssueBill(int billId);
};

class TfrmProjectReturn : public TfrmPartyBill {
  Q_OBJECT
public:
  explicit TfrmProjectReturn(QWidget* parent = nullptr) : TfrmPartyBill(QStringLiteral("TfrmProjectReturn"), parent) {}
  static void OpenProjectReturnBill(int billId);
};

class TfrmProjectIn : public TfrmPartyBill {
  Q_OBJECT
public:
  explicit TfrmProjectIn(QWidget* parent = nullptr) : TfrmPartyBill(QStringLiteral("TfrmProjectIn"), parent) {}
  static void OpenProjectInBill(int billId);
};

class TfrmDepartmentIssue : public TfrmPartyBill {
  Q_OBJECT
public:
  explicit TfrmDepartmentIssue(QWidget* parent = nullptr) : TfrmPartyBill(QStringLiteral("TfrmDepartmentIssue"), parent) {}
  static void OpenDepartmentIssueBill(int billId);
};

class TfrmDepartmentReturn : public TfrmPartyBill {
  Q_OBJECT
public:
  explicit TfrmDepartmentReturn(QWidget* parent = nullptr) : TfrmPartyBill(QStringLiteral("TfrmDepartmentReturn"), parent) {}
  static void OpenDepartmentReturnBill(int billId);
};
