#pragma once
// The database configuration window: shows the running settings, saves them on 确定
// and creates a new database on 创建.
#include "BaseLaunchConfig.h"

class TfrmLaunchConfig : public TfrmBaseLaunchConfig {
  Q_OBJECT
public:
  explicit TfrmLaunchConfig(QWidget* parent = nullptr);

  void FormShow();
  void btnOKClick();
  void btnCreateDBClick();
  // Creates the database of the typed settings; true when it was created.
  bool CreateDB();

protected:
  void showEvent(QShowEvent* event) override;
};
