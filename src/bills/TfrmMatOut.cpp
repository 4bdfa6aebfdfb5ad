/*
 * Binds the issue form's client, movement and delivery-order header boxes by name, and opens a
 * stored or new issue through OpenBill.
 */
#include "TfrmMatOut.h"

TfrmBaseMatOut::TfrmBaseMatOut(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatOut")), parent) {
  edtClient = HeaderEdit(QStringLiteral("edtClient"));
  edtMovement = HeaderEdit(QStringLiteral("edtMovement"));
  ledtDeliveryOrder = HeaderEdit(QStringLiteral("ledtDeliveryOrder"));
}

void TfrmMatOut::OpenMatOutBill(int billId) {
  TfrmMatOut form;
  OpenBill(&form, billId);
}
