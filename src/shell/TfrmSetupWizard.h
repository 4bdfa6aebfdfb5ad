#pragma once
// 设置向导: the steps a new firm goes through once — the firm (name, address, telephone
// for the print titles), a password for Admin, the first stores, the example set. Every
// step can be skipped; 下一步 on a filled step saves it at once (one action each), and a
// refused step stays on screen with its message. Shown at the first start of a new
// database and from 系统 › 设置向导 later.
#include <QWizard>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TfrmSetupWizard : public QWizard {
  Q_OBJECT
public:
  enum { pgFirm, pgPassword, pgStores, pgExample, pgDone };
  explicit TfrmSetupWizard(QWidget* parent = nullptr);

  QLineEdit* ledtFirmName = nullptr;
  QLineEdit* ledtFirmAddress = nullptr;
  QLineEdit* ledtFirmPhone = nullptr;
  QLineEdit* ledtPassword = nullptr;
  QLineEdit* ledtConfirmPassword = nullptr;
  QPlainTextEdit* memStores = nullptr;
  QCheckBox* cbxExample = nullptr;
  QLabel* lblDone = nullptr;

  // Saves the page being left (validatePage); false keeps the page with the message shown.
  bool SavePage(int page);
  // What was done, for the last page.
  QStringList FDone;

protected:
  bool validateCurrentPage() override;
  void initializePage(int id) override;
};

// The setup window of a new database at start: shown only when the database is new
// (no store, no material, Admin without a password). True when it was shown.
bool RunFirstStartSetup(QWidget* parent);
