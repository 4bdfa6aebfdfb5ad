#include "TfrmMatTransfer.h"

TfrmMatTransfer::TfrmMatTransfer(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatTransfer")), parent) {
  edtToStore = HeaderEdit(QStringLiteral("edtToStore"));
}

void TfrmMatTransfer::OpenMatTransferBill(int billId) {
  TfrmMatTransfer form;
  OpenBill(&form, billId);
}
