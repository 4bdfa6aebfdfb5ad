#pragma once
// The payment bill (付款单) and the receipt bill (收款单): one window class driven by the
// side's descriptor. A bill names one partner, an amount, and how that amount is spread
// over the partner's open items; the logic sits in TFinanceBill.
#include "FinanceLogic.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;
class QToolButton;

// The allocation lines of a bill as the grid shows them; only the line amount is edited.
class TAllocationModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TAllocationModel(TFinanceBill& bill, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Reset();
  static constexpr int AmountColumn = 5;

private:
  TFinanceBill& FBill;
};

class TfrmPay : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPay(QWidget* parent = nullptr);
  ~TfrmPay() override;

  // Opens the stored bill modally in a new window, which frees itself when closed.
  static void OpenBill(int billId);
  // Undoes a stored bill's allocation inside the caller's transaction.
  static void ClearData(int billId);

  const TFinanceSide& Side() const { return FSide; }
  TFinanceBill& Bill() { return *FBill; }
  int FBillId = 0;  // the bill shown; 0 for a new bill

  void tbNewBillClick();
  void tbSaveClick();
  void tbDeleteBillClick();
  // The partner picker; a choice becomes the partner text (which lists its items).
  void SelectPartner();

  QToolBar* ToolBar1 = nullptr;
  QAction *tbNewBill = nullptr, *tbSave = nullptr, *tbDeleteBill = nullptr, *tbExit = nullptr;
  QWidget* plTop = nullptr;
  QLabel* lblTitle = nullptr;
  QDateEdit* dbedtBillDate = nullptr;
  QLineEdit* edtPartner = nullptr;      // edtVendor / edtClient
  QToolButton* btnPartner = nullptr;    // btnVendor / btnClient
  QLineEdit* dbedtBillCode = nullptr;
  QLineEdit* dbedtMoney = nullptr;      // dbedtPayMoney / dbedtReceiveMoney
  QLineEdit* ebedtSummary = nullptr;
  QLineEdit* dbedtOperator = nullptr;
  QLineEdit* dbedtOperateTime = nullptr;
  QCheckBox* cbxAuto = nullptr;         // cbxAutoPay / cbxAutoReceive
  QTableView* dbgDetail = nullptr;
  TAllocationModel* FModel = nullptr;

protected:
  TfrmPay(const TFinanceSide& side, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Build();
  void LoadBill();
  void ShowBill();
  void ReadHeader();
  void SetButtons(bool newEnabled, bool saveEnabled, bool deleteEnabled);
  void edtPartnerChange();
  void dbedtMoneyChange();

  const TFinanceSide& FSide;
  std::unique_ptr<TFinanceBill> FBill;
  bool FShown = false;
  bool FFilling = false;
};

class TfrmReceive : public TfrmPay {
  Q_OBJECT
public:
  explicit TfrmReceive(QWidget* parent = nullptr);
  static void OpenBill(int billId);
  static void ClearData(int billId);
};
