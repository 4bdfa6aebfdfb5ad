#pragma once
// 进仓单: goods received from a vendor into stores.
#include "TfrmBaseBill.h"

#include <QLineEdit>

class TfrmBaseMatIn : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmBaseMatIn(QWidget* parent = nullptr);
  QLineEdit* edtVendor = nullptr;
  QLineEdit* ledtDeliveryOrder = nullptr;
  QLineEdit* ledtPurchaseOrder = nullptr;

protected:
  void HeaderToDocument() override;
  void DocumentToHeader() override;
  void InitBill() override;
  QWidget* FirstHeaderBox() const override { return ledtDeliveryOrder; }
  QString PartyText() const override;
};

class TfrmMatIn : public TfrmBaseMatIn {
  Q_OBJECT
public:
  explicit TfrmMatIn(QWidget* parent = nullptr) : TfrmBaseMatIn(parent) {}
  static void OpenMatInBill(int billId);
};
