/*
 * Settings dialog that loads its values from the ini file, the application object and the
 * auto-backup settings, and writes them all back in one save. Every checkbox maps to the
 * "Parameter" key named by its trimmed caption: FormShow and btnSaveClick both loop over all
 * checkbox children, so a new checkbox gets its own key automatically. btnSaveClick validates,
 * stages every value in one TIniFile, and writes the file. It then journals the changed keys,
 * copies the values into App and applies the hint switch.
 */
#include "TfrmParameter.h"

#include "AutoBackup.h"
#include "TOpJournal.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "THintWin.h"
#include "TIniFile.h"
#include "TMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Parameter");

// The caption doubles as the ini key once trimmed, so changing it moves the setting to a new key.
QCheckBox* Switch(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

// The maximum length caps what can be typed, for example three characters for the number of
// backups to keep.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  return e;
}
}  // namespace

// FormShow runs last, after every field exists.
TfrmParameter::TfrmParameter(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmParameter"));
  setWindowTitle(QStringLiteral("参数设置"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* grpAmount = new QGroupBox(QStringLiteral("在单据项目中录入物料"), this);
  grpAmount->setObjectName(QStringLiteral("gbxBillItem"));
  ledtItemInputAmount = Edit(grpAmount, "ledtItemInputAmount", 11);
  auto* amountRow = new QFormLayout(grpAmount);
  auto* amountLabel = new QLabel(QStringLiteral("自动录入的数量  默认值"), grpAmount);
  amountRow->addRow(amountLabel, ledtItemInputAmount);

  auto* grpFunc = new QGroupBox(QStringLiteral("功能"), this);
  grpFunc->setObjectName(QStringLiteral("gbxFunction"));
  cbxEnableProject = Switch(grpFunc, "cbxEnableProject", "启用工程管理");
  cbxEnableDepartment = Switch(grpFunc, "cbxEnableDepartment", "启用部门管理");
  cbxEnableFinance = Switch(grpFunc, "cbxEnableFinance", "启用财务管理");
  auto* funcLayout = new QVBoxLayout(grpFunc);
  funcLayout->addWidget(cbxEnableProject);
  funcLayout->addWidget(cbxEnableDepartment);
  funcLayout->addWidget(cbxEnableFinance);

  auto* grpOther = new QGroupBox(QStringLiteral("其他"), this);
  grpOther->setObjectName(QStringLiteral("gbxOther"));
  cbxEnableNegative = Switch(grpOther, "cbxEnableNegative", "允许负库存");
  // the two captions carry blanks on screen; the ini keys are the trimmed captions
  cbxAutoHint = Switch(grpOther, "cbxAutoHint", "自动显示提示信息  ");
  cbxAutoVideo = Switch(grpOther, "cbxAutoVideo", "自动播放演示视频  ");
  cbxEnableAverageCost = Switch(grpOther, "cbxEnableAverageCost", "使用移动加权平均法");
  auto* otherLayout = new QVBoxLayout(grpOther);
  otherLayout->addWidget(cbxEnableNegative);
  otherLayout->addWidget(cbxAutoHint);
  otherLayout->addWidget(cbxAutoVideo);
  otherLayout->addWidget(cbxEnableAverageCost);

  auto* grpUser = new QGroupBox(QStringLiteral("用户信息"), this);
  grpUser->setObjectName(QStringLiteral("gbxUser"));
  ledtUserName = Edit(grpUser, "ledtUserName", 100);
  ledtUserPhone = Edit(grpUser, "ledtUserPhone", 50);
  ledtUserAddress = Edit(grpUser, "ledtUserAddress", 200);
  auto* userLayout = new QFormLayout(grpUser);
  userLayout->addRow(QStringLiteral("名称"), ledtUserName);
  userLayout->addRow(QStringLiteral("电话"), ledtUserPhone);
  userLayout->addRow(QStringLiteral("地址"), ledtUserAddress);

  auto* grpBackup = new QGroupBox(QStringLiteral("自动备份"), this);
  grpBackup->setObjectName(QStringLiteral("gbxBackup"));
  cbxBackupMode = new QComboBox(grpBackup);
  cbxBackupMode->setObjectName(QStringLiteral("cbxBackupMode"));
  // Each item holds its mode key. Saving writes that key, and FormShow looks it up again.
  cbxBackupMode->addItem(QStringLiteral("不自动备份"), AutoBackupModeKey(TAutoBackupMode::Off));
  cbxBackupMode->addItem(QStringLiteral("每天第一次启动时"), AutoBackupModeKey(TAutoBackupMode::Daily));
  cbxBackupMode->addItem(QStringLiteral("退出程序时"), AutoBackupModeKey(TAutoBackupMode::AtExit));
  ledtBackupKeep = Edit(grpBackup, "ledtBackupKeep", 3);
  ledtBackupFolder = Edit(grpBackup, "ledtBackupFolder", 260);
  // The placeholder shows the default folder while the field is empty.
  ledtBackupFolder->setPlaceholderText(QDir::toNativeSeparators(DefaultBackupFolder()));
  auto* backupLayout = new QFormLayout(grpBackup);
  backupLayout->addRow(QStringLiteral("备份时机"), cbxBackupMode);
  backupLayout->addRow(QStringLiteral("保留份数"), ledtBackupKeep);
  backupLayout->addRow(QStringLiteral("备份文件夹"), ledtBackupFolder);

  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

  auto* switches = new QHBoxLayout;
  switches->addWidget(grpFunc);
  switches->addWidget(grpOther);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  auto* all = new QVBoxLayout(this);
  all->addWidget(grpAmount);
  all->addLayout(switches);
  all->addWidget(grpUser);
  all->addWidget(grpBackup);
  all->addStretch();
  all->addLayout(buttons);
  // The size is fixed at 376×404, or larger if the size hint needs more.
  setFixedSize(QSize(376, 404).expandedTo(sizeHint()));

  FormShow();
}

// Checkboxes are read from the ini file, with "0" as the default when a key is missing, while the
// user fields and the input amount come from App.
void TfrmParameter::FormShow() {
  const TIniFile ini(AppIniFile());
  for (QCheckBox* box : findChildren<QCheckBox*>())
    box->setChecked(IniSwitchValue(ini.ReadString(kSection, box->text().trimmed(), QStringLiteral("0"))));
  if (App) {
    ledtItemInputAmount->setText(QString::number(App->FMatInputAmount));
    ledtUserName->setText(App->FUserName);
    ledtUserPhone->setText(App->FUserPhone);
    ledtUserAddress->setText(App->FUserAddress);
  }
  const TAutoBackupSettings backup = ReadAutoBackupSettings();
  // An unknown mode key gives −1 from findData, which qMax turns into the first item.
  cbxBackupMode->setCurrentIndex(qMax(0, cbxBackupMode->findData(AutoBackupModeKey(backup.mode))));
  ledtBackupKeep->setText(QString::number(backup.keep));
  ledtBackupFolder->setText(QDir::toNativeSeparators(backup.folder));
}

// Returns false after a keep-count error or a failed file write, and true once the file is
// written, even if the journal entry fails.
bool TfrmParameter::btnSaveClick() {
  bool ok = false;
  int amount = ledtItemInputAmount->text().trimmed().toInt(&ok);
  // Text that is not a whole number saves as 0; for example "abc" gives 0 and " 5 " gives 5.
  if (!ok) amount = 0;
  const QString userName = ledtUserName->text().trimmed();
  const QString userPhone = ledtUserPhone->text().trimmed();
  const QString userAddress = ledtUserAddress->text().trimmed();
  bool keepOk = false;
  const int keep = ledtBackupKeep->text().trimmed().toInt(&keepOk);
  if (!keepOk || keep < 1 || keep > 999) {
    ledtBackupKeep->setFocus();
    Msg().Error(QStringLiteral("保留份数必须是 1 到 999 之间的整数！"));
    return false;
  }

  // the file first: when it cannot be written, neither it nor the settings change
  TIniFile ini(AppIniFile());
  // before and after are keyed by key name only and feed the journal entry.
  QVariantMap before, after;
  auto write = [&](const QString& section, const QString& key, const QString& value) {
    const QString old = ini.ReadString(section, key);
    before.insert(key, old);
    after.insert(key, value);
    ini.WriteString(section, key, value);
  };
  for (QCheckBox* box : findChildren<QCheckBox*>())
    write(kSection, box->text().trimmed(), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  write(kSection, QStringLiteral("BillItemMatInputAmount"), QString::number(amount));
  write(kSection, QStringLiteral("UserName"), userName);
  write(kSection, QStringLiteral("UserPhone"), userPhone);
  write(kSection, QStringLiteral("UserAddress"), userAddress);
  write(QStringLiteral("AutoBackup"), QStringLiteral("Mode"), cbxBackupMode->currentData().toString());
  write(QStringLiteral("AutoBackup"), QStringLiteral("Keep"), QString::number(keep));
  // The folder is shown with native separators but stored with forward slashes.
  write(QStringLiteral("AutoBackup"), QStringLiteral("Folder"), QDir::fromNativeSeparators(ledtBackupFolder->text().trimmed()));
  try {
    ini.UpdateFile();
  } catch (const EKorvathError& e) {
    Msg().Error(QStringLiteral("设置保存失败：") + e.Message());
    return false;
  }
  // Only a real change to some key writes a journal entry.
  if (before != after) {
    try {
      JournalNote(QStringLiteral("修改参数"), QStringLiteral("参数设置"), QStringLiteral("Korvath.ini"), JournalChange(before, after));
    } catch (...) {
      ShowCurrentException();  // the settings are saved; the journal's failure is shown
    }
  }

  // App changes only after the file has been written.
  if (App) {
    App->FEnableProject = cbxEnableProject->isChecked();
    App->FEnableDepartment = cbxEnableDepartment->isChecked();
    App->FEnableFinance = cbxEnableFinance->isChecked();
    App->FEnableNegative = cbxEnableNegative->isChecked();
    App->FAutoHint = cbxAutoHint->isChecked();
    App->FAutoVideo = cbxAutoVideo->isChecked();
    App->FEnableAverageCost = cbxEnableAverageCost->isChecked();
    App->FMatInputAmount = amount;
    App->FUserName = userName;
    App->FUserPhone = userPhone;
    App->FUserAddress = userAddress;
  }
  SetHintsEnabled(cbxAutoHint->isChecked());
  // Shows the value actually saved, for example 0 after invalid text.
  ledtItemInputAmount->setText(QString::number(amount));
  Msg().Info(QStringLiteral("设置已保存！"));
  return true;
}
