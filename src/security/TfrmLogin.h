#pragma once
// The login window of start-up (frmLogin): the operator list, the remembered name,
// three attempts, the configuration window when no database is connected.
#include "TfrmBaseLogin.h"

class TfrmLogin : public TfrmBaseLogin {
  Q_OBJECT
public:
  explicit TfrmLogin(QWidget* parent = nullptr);
  int CheckUser(const QString& userName, const QString& password) override;

  // Runs each time the window is shown.
  void FormShow();

protected:
  void showEvent(QShowEvent* event) override;
  void btnOKClick() override;
  void btnConfigClick() override;
};
