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
  void btnMigrateClick();
  // Moves the running SQLite database onto the typed MySQL server after a question, with
  // a progress window that can cancel; true when moved (the program then ends).
  bool MigrateToServer();

protected:
  void showEvent(QShowEvent* event) override;
};
