/*
 * Binds the receipt form's vendor, delivery-order and purchase-order header boxes by name, and
 * opens a stored or new receipt through OpenBill.
 */
#include "TfrmMatIn.h"

TfrmBaseMatIn::TfrmBaseMatIn(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatIn")), parent) {
  edtVendor = HeaderEdit(QStringLiteral("edtVendor"));
  ledtDeliveryOrder = HeaderEdit(QStringLiteral("ledtDeliveryOrder"));
  ledtPurchaseOrder = HeaderEdit(QStringLiteral("ledtPurchaseOrder"));
}

void TfrmMatIn::OpenMatInBill(int billId) {
  TfrmMatIn form;
  OpenBill(&form, billId);
}
