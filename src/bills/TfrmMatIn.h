#pragma once
// 进仓单: goods received from a vendor into stores. Everything the receipt needs is in
// its descriptor (BillKinds.cpp); the class names its boxes for callers.
#include "TfrmBaseBill.h"

#include <QLineEdit>

class TfrmBaseMatIn : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmBaseMatIn(QWidget* parent = nullptr);
  QLineEdit* edtVendor = nullptr;
  QLineEdit* ledtDeliveryOrder = nullptr;
  QLineEdit* ledtPurchaseOrder = nullptr;
};

class TfrmMatIn : public TfrmBaseMatIn {
  Q_OBJECT
public:
  explicit TfrmMatIn(QWidget* parent = nullptr) : TfrmBaseMatIn(parent) {}
  static void OpenMatInBill(int billId);
};
