/*
 * Opens a stock-count bill through OpenBill, using a form that exists only until OpenBill returns.
 */
#include "TfrmMatCheck.h"

void TfrmMatCheck::OpenMatCheckBill(int billId) {
  TfrmMatCheck form;
  OpenBill(&form, billId);
}
