/*
 * One constructor serves the five project and department kinds: it binds their party and employee
 * boxes. Each Open procedure builds its kind's form as a local and hands it to OpenBill.
 */
#include "TfrmPartyBills.h"

TfrmPartyBill::TfrmPartyBill(const QString& formClass, QWidget* parent) : TfrmBaseBill(BillKind(formClass), parent) {
  // The box is found by its field rather than by object name, so one constructor covers both
  // edtProject and edtDepartment.
  edtParty = HeaderEdit(TBillHeaderField::Party);
  edtEmployee = HeaderEdit(TBillHeaderField::Employee);
}

void TfrmProjectIssue::OpenProjectIssueBill(int billId) {
  TfrmProjectIssue form;
  OpenBill(&form, billId);
}

void TfrmProjectReturn::OpenProjectReturnBill(int billId) {
  TfrmProjectReturn form;
  OpenBill(&form, billId);
}

void TfrmProjectIn::OpenProjectInBill(int billId) {
  TfrmProjectIn form;
  OpenBill(&form, billId);
}

void TfrmDepartmentIssue::OpenDepartmentIssueBill(int billId) {
  TfrmDepartmentIssue form;
  OpenBill(&form, billId);
}

void TfrmDepartmentReturn::OpenDepartmentReturnBill(int billId) {
  TfrmDepartmentReturn form;
  OpenBill(&form, billId);
}
