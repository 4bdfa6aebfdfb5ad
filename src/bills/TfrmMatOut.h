#pragma once
// 出仓单: goods issued to a client, as a sale or as scrap.
#include "TfrmBaseBill.h"

#include <QLineEdit>

class TfrmBaseMatOut : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmBaseMatOut(QWidget* parent = nullptr);
  QLineEdit* edtClient = nullptr;
  QLineEdit* edtMovement = nullptr;
  QLineEdit* ledtDeliveryOrder = nullptr;

protected:
  void HeaderToDocument() override;
  void DocumentToHeader() override;
  void InitBill() override;
  void RememberDefaults() override;
  QWidget* FirstHeaderBox() const override { return edtClient; }
  QString PartyText() const override;
};

class TfrmMatOut : public TfrmBaseMatOut {
  Q_OBJECT
public:
  explicit TfrmMatOut(QWidget* parent = nullptr) : TfrmBaseMatOut(parent) {}
  static void OpenMatOutBill(int billId);
};
