#pragma once
// 销售: the full-screen till. The cashier scans barcodes into the barcode box, the rows
// fill themselves through the grid's Enter handling, the customer's payment is typed,
// the change shown, and Enter in the change box saves the sale through the bill
// framework (601/H, stock test, cost) and starts the next one. Keys: F1 price, F2
// quantity, F10 payment, Esc leave.
#include "TCurrency.h"
#include "TfrmBaseBill.h"

class QFrame;
class QPushButton;

class TfrmMatRetail : public TfrmBaseBill {
  Q_OBJECT
public:
  explicit TfrmMatRetail(QWidget* parent = nullptr);
  // Opens a stored sale (the sales list), or a new one for 0.
  static void OpenMatRetailBill(int billId);

  QLineEdit* edtClient = nullptr;
  QToolButton* btnClient = nullptr;
  QLabel* lblCashier = nullptr;
  QLineEdit* dbedtCashier = nullptr;
  QLineEdit* edtBarcode = nullptr;
  QLineEdit* edtPayMoney = nullptr;
  QLineEdit* edtReturnMoney = nullptr;
  QFrame* plHelp = nullptr;
  QLabel* imgLogo = nullptr;
  QPushButton *btnModifyPrice = nullptr, *btnModifyQty = nullptr, *btnPayment = nullptr, *btnExit = nullptr;

  // the till's commands (keys and buttons call these; tests may too)
  void Scan();                             // Enter in the barcode box
  void EditColumn(const QString& field);   // F1 (Price), F2 (Amount)
  void Payment();                          // Enter in the payment box
  void CompleteSale();                     // Enter in the change box
  // The payment typed, 0 when empty or not a number.
  TCurrency PaidMoney() const;

protected:
  void InitBill() override;
  void LoadData() override;
  void DocumentToHeader() override;
  void HeaderPicker(const TBillHeaderBox& box, QLineEdit* edit) override;
  bool CanClose() override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildTill();
  // The framework's parts a new sale does not show (tool bar, title, author, weight).
  void ShowBillParts(bool show);
  bool PaymentKey(QKeyEvent* key);
  void SetFocusColours(QLineEdit* edit, bool focused);
  // Starts the next sale with the counter and client of the one just saved.
  bool FNextSale = false;
};
