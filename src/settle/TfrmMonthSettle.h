#pragma once
// 结账: settles or undoes a month of a store; the status bar shows the store's latest
// settled period.
#include "MonthSettle.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

class TfrmMonthSettle : public QDialog {
  Q_OBJECT
public:
  explicit TfrmMonthSettle(QWidget* parent = nullptr);

  void btnStoreClick();
  void btnSettleClick();
  void btnUnSettleClick();
  // The store chosen (its id and name); id 0 and an empty name for all stores.
  void StoreSelected(int storeId, const QString& storeName);
  void ShowPreviousPeriod();
  int StoreId() const { return FStoreId; }

  QLineEdit* ledtStore = nullptr;
  QToolButton* btnStore = nullptr;
  QLineEdit* ledtMonth = nullptr;
  QLineEdit* ledtYear = nullptr;
  QPushButton* btnSettle = nullptr;
  QPushButton* btnUnSettle = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* sbPeriod = nullptr;

  int FPrevousPeriod = 0;

private:
  int FStoreId = 0;
};
