#include "LaunchConfig.h"

#include "TKorvathApplication.h"
#include "TMessages.h"

#include "TIniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TfrmLaunchConfig::TfrmLaunchConfig(QWidget* parent) : TfrmBaseLaunchConfig(parent) {
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCreateDB, &QPushButton::clicked, this, [this] { btnCreateDBClick(); });
  connect(btnCreateSQLite, &QPushButton::clicked, this, [this] { btnCreateDBClick(); });
}

namespace {
QString ServerDatabaseName() {
  const TIniFile ini(AppIniFile());
  const QString file = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("DBFile"));
  // an older ini file holds the SQLite file under Database: no server name to offer then
  return file.trimmed().isEmpty() ? QString() : ini.ReadString(QStringLiteral("Connection"), QStringLiteral("Database"));
}
}  // namespace

void TfrmLaunchConfig::showEvent(QShowEvent* event) {
  FormShow();
  TfrmBaseLaunchConfig::showEvent(event);
}

void TfrmLaunchConfig::FormShow() {
  const QSignalBlocker block(cmbDBType);
  cmbDBType->clear();
  for (const QString& line : FDBTypes) cmbDBType->addItem(line.mid(line.indexOf(QLatin1Char('=')) + 1));
  const TDBType current = App ? App->FDBType : QXDBT_NONE;
  cmbDBType->setCurrentIndex(cmbDBType->findText(TLaunchConfig::ShownText(current)));
  cmbDBTypeChange();
  if (!App) return;
  edtServer->setText(App->FServer);
  // while SQLite runs, the server's database name is the one the ini file keeps
  edtDatabase->setText(current == QXDBT_SQLITE ? ServerDatabaseName() : App->FDBName);
  edtUser->setText(App->FDBUser);
  edtPassword->setText(App->FDBPassword);
  edtDBFile->setText(current == QXDBT_SQLITE ? App->FDBName : QStringLiteral("Korvath.db"));
}

void TfrmLaunchConfig::btnOKClick() {
  try {
    SaveSettings(true);
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmLaunchConfig::btnCreateDBClick() {
  try {
    CreateDB();
  } catch (...) {
    ShowCurrentException();
  }
}

bool TfrmLaunchConfig::CreateDB() {
  const TLaunchSettings s = TypedSettings();
  if (!TLaunchConfig::CreateDB(s, AppIniFile())) return false;
  Msg().Info(QStringLiteral("已创建数据库！"));
  return true;
}
