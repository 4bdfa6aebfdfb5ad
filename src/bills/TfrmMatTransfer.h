#pragma once
// 调仓单: materials moved from the stores of the rows into one receiving store. Each
// grid row is stored as a pair (311 "H" out of the row's store, 311 "S" into the
// receiving store) by its document (KindDocuments.h); the rest is in its descriptor.
#include "TfrmBaseBill.h"

#include <QLineEdit>

class TfrmMatTransfer : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmMatTransfer(QWidget* parent = nullptr);
  static void OpenMatTransferBill(int billId);
  QLineEdit* edtToStore = nullptr;

protected:
  // The store tree of the receiving store opens below the source-store box.
  void HeaderPicker(const TBillHeaderBox& box, QLineEdit* edit) override;
};
