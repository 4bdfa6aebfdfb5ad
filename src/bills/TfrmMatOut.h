#pragma once
// 出仓单: goods issued to a client, as a sale or as scrap. Everything the issue needs is
// in its descriptor (BillKinds.cpp); the class names its boxes for callers.
#include "TfrmBaseBill.h"

#include <QLineEdit>

class TfrmBaseMatOut : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmBaseMatOut(QWidget* parent = nullptr);
  QLineEdit* edtClient = nullptr;
  QLineEdit* edtMovement = nullptr;
  QLineEdit* ledtDeliveryOrder = nullptr;
};

class TfrmMatOut : public TfrmBaseMatOut {
  Q_OBJECT
public:
  explicit TfrmMatOut(QWidget* parent = nullptr) : TfrmBaseMatOut(parent) {}
  static void OpenMatOutBill(int billId);
};
