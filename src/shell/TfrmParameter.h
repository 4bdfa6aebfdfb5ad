#pragma once
// 参数设置: the switches and values of section "Parameter" of the ini file. The key of
// each switch is its check box's caption; a box is ticked by the rule start-up reads
// the switch with. 保存 writes the ini file (atomically) and the settings object
// together: nothing changes when the file cannot be written.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmParameter : public QDialog {
  Q_OBJECT
public:
  explicit TfrmParameter(QWidget* parent = nullptr);

  QLineEdit* ledtItemInputAmount = nullptr;
  QCheckBox* cbxEnableProject = nullptr;
  QCheckBox* cbxEnableDepartment = nullptr;
  QCheckBox* cbxEnableFinance = nullptr;
  QCheckBox* cbxEnableNegative = nullptr;
  QCheckBox* cbxAutoHint = nullptr;
  QCheckBox* cbxAutoVideo = nullptr;
  QCheckBox* cbxEnableAverageCost = nullptr;
  QLineEdit* ledtUserName = nullptr;
  QLineEdit* ledtUserPhone = nullptr;
  QLineEdit* ledtUserAddress = nullptr;
  QComboBox* cbxBackupMode = nullptr;  // automatic backups: off, daily, at exit
  QLineEdit* ledtBackupKeep = nullptr;
  QLineEdit* ledtBackupFolder = nullptr;
  QPushButton* btnSave = nullptr;

  // Reads the ini file into the controls (also done when the window is created).
  void FormShow();
  // Writes the controls to the ini file and the settings object; false when the ini
  // file could not be written (the message has been shown, nothing changed).
  bool btnSaveClick();
};
