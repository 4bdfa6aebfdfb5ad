#pragma once
// The database configuration window's base: the kind list with its pages and the saving
// of the settings. Caption "启动参数设置".
#include "LaunchConfigLogic.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;

class TfrmBaseLaunchConfig : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBaseLaunchConfig(QWidget* parent = nullptr);

  // Ends the program after the settings changed; tests replace it.
  static inline std::function<void()> OnEndProgram;

  QStringList FDBTypes;

  QTabWidget* pctrConfig = nullptr;
  QWidget* shtDatabase = nullptr;
  QLabel* lblDBType = nullptr;
  QComboBox* cmbDBType = nullptr;
  QStackedWidget* pctrConnection = nullptr;
  QWidget* shtSQL = nullptr;
  QWidget* shtAccess = nullptr;
  QWidget* shtSQLite = nullptr;
  QWidget* shtNone = nullptr;
  QLineEdit* edtServer = nullptr;
  QLineEdit* edtDatabase = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;
  QPushButton* btnCreateDB = nullptr;
  QPushButton* btnMigrate = nullptr;  // 迁移到服务器: the running SQLite file onto the typed server
  QLineEdit* edtDBFile = nullptr;
  QPushButton* btnCreateSQLite = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The kind chosen in the list.
  TDBType ChosenKind() const;
  // The settings as typed.
  TLaunchSettings TypedSettings() const;

protected:
  void FormCreate();
  // Shows the page of the chosen kind.
  void cmbDBTypeChange();
  // Writes the settings; with the notice, tells the user and ends the program.
  void SaveSettings(bool restartNotice);
};
