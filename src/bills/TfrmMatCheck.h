#pragma once
// 盘点单: the differences found when a store is counted, one signed difference per row:
// a surplus is stored as 701 "S", a shortage as 702 "H" with the quantity without its
// sign, and shown negative again when the count is loaded (KindDocuments.h). Only
// shortages are tested against the stock. No print, no money total, no 记账.
#include "TfrmBaseBill.h"

class TfrmMatCheck : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmMatCheck(QWidget* parent = nullptr) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatCheck")), parent) {}
  static void OpenMatCheckBill(int billId);
};
