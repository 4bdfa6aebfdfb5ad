#include "TfrmLogin.h"

#include "QXUtils.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TKorvathApplication.h"
#include "TLoginLogic.h"
#include "TMessages.h"
#include "LaunchConfig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

namespace {
bool Connected() { return DM && DM->Connected() && DM->DBAgent(); }
}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : TfrmBaseLogin(parent) {}

int TfrmLogin::CheckUser(const QString& userName, const QString& password) { return ::CheckUser(userName, password); }

void TfrmLogin::showEvent(QShowEvent* event) {
  TfrmBaseLogin::showEvent(event);
  if (event->spontaneous()) return;
  try {
    FormShow();
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmLogin::FormShow() {
  FTryTimes = 0;
  CBXUsrNM->clear();
  if (Connected()) {
    QStringList names;
    DM->DBAgent()->LoadStrings(QStringLiteral("select OperatorName from PV_Operator"), names);
    CBXUsrNM->addItems(names);
  }
  CBXUsrNM->setCurrentIndex(CBXUsrNM->findText(RememberedUserName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
  lblTitle->setText(ProductDisplayName() + QStringLiteral("登录"));
  edtPassword->setFocus();
  if (!Connected()) {
    Msg().Error(QStringLiteral("数据库连接失败,即将启动配置窗口！"));
    btnConfig->click();
  }
}

void TfrmLogin::btnOKClick() {
  if (FTryTimes > 2) {
    Msg().Warning(QStringLiteral("你已经输入密码的次数超过三次，请重新启动本程序再输入！"));
    Terminate();
    return;
  }
  // without a connection nobody can be checked: the configuration opens again
  if (!Connected()) {
    btnConfig->click();
    return;
  }
  const QString name = CBXUsrNM->currentText();
  if (name.trimmed().isEmpty()) {
    Msg().Warning(QStringLiteral("请录入登录名！"));
    CBXUsrNM->setFocus();
    return;
  }
  // a name that guessed wrong five times waits; the refusal checks no password
  if (const int wait = LoginWaitSeconds(name); wait > 0) {
    Msg().Warning(LoginWaitMessage(wait));
    edtPassword->setFocus();
    return;
  }
  const QString password = edtPassword->text();
  if (CheckUser(name, password) != 1) {
    try {
      NoteLoginFailure(name);
    } catch (...) {
      ShowCurrentException();
    }
    Msg().Warning(QStringLiteral("用户名或密码不正确！"));
    edtPassword->setFocus();
    ++FTryTimes;
    return;
  }
  StartSession(name, password);
  FLogined = true;
  try {
    ClearLoginFailures(name);
    RememberUserName(name);
  } catch (...) {
    ShowCurrentException();  // the login stands; only the remembered name is lost
  }
  accept();
}

void TfrmLogin::btnConfigClick() {
  // Without a connection anyone may mend the setting. With the books open, the window
  // that can point the program elsewhere, create a database or move the books to a
  // server is for an operator who holds its right: his name and password come first.
  if (Connected()) {
    const QString name = CBXUsrNM->currentText();
    if (const int wait = LoginWaitSeconds(name); wait > 0) {
      Msg().Warning(LoginWaitMessage(wait));
      return;
    }
    if (name.trimmed().isEmpty() || CheckUser(name, edtPassword->text()) != 1) {
      if (!name.trimmed().isEmpty()) NoteLoginFailure(name);
      Msg().Warning(QStringLiteral("请先录入有“数据库配置”权限的用户名和密码！"));
      edtPassword->setFocus();
      return;
    }
    if (!CheckRight(DM->DBAgent()->GetFormGrant(QStringLiteral("TfrmLaunchConfig"), OperatorIdOf(name)), QStringLiteral("打开"), true))
      return;
  }
  TfrmLaunchConfig* form = nullptr;
  ShowForm(form, false, false, true);
}
