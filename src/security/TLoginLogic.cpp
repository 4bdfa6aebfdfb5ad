#include "TLoginLogic.h"
#include "TOpJournal.h"

#include "KorvathApp.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TSqlDialect.h"

namespace {
TDBAgent* Agent() { return DM && DM->Connected() ? DM->DBAgent() : nullptr; }

const QString kOperatorTable = QStringLiteral("PV_Operator");
const QString kAdmin = QStringLiteral("Admin");
}  // namespace

namespace {
struct TOperatorRow {
  bool found = false;
  int id = 0;
  QString password;
};

// The operator of exactly that name (MySQL compares names without regard to case and
// trailing blanks; the login does not).
TOperatorRow ReadOperator(const QString& userName) {
  TOperatorRow row;
  TDBAgent* agent = Agent();
  if (!agent) return row;
  TIdNameList names;
  agent->LoadStrings(QStringLiteral("select OperatorId, OperatorName from PV_Operator where OperatorName=") + QuotedStr(userName), names);
  for (const TIdName& n : names)
    if (n.name == userName) {
      row.found = true;
      row.id = n.id;
      row.password = agent->GetFieldStr(kOperatorTable, QStringLiteral("OperatorId"), n.id, QStringLiteral("Password"), {}, {});
      return row;
    }
  return row;
}
}  // namespace

int CheckUser(const QString& userName, const QString& password) {
  const TOperatorRow row = ReadOperator(userName);
  const bool ok = row.found && row.password == password;
  if (!ok) JournalNote(QStringLiteral("登录被拒绝"), QStringLiteral("用户"), userName);
  return ok ? 1 : 0;
}

int OperatorIdOf(const QString& userName) { return ReadOperator(userName).id; }

QStringList AuthorizedStoresOf(int operatorId) {
  QStringList stores;
  if (TDBAgent* agent = Agent())
    agent->LoadStrings(QStringLiteral("select StoreId from PV_StoreOperator where OperatorId=") + SqlNum(operatorId), stores);
  return stores;
}

void StartSession(const QString& userName, const QString& password) {
  const int id = OperatorIdOf(userName);
  const QStringList stores = AuthorizedStoresOf(id);
  App->FPassword = password;
  App->FOperator = userName;
  App->FOprID = id;
  App->FAuthorizedStores = stores;
  JournalNote(QStringLiteral("登录"), QStringLiteral("用户"), userName);
}

bool AutoLogin() {
  if (!Agent() || CheckUser(kAdmin, QString()) != 1) return false;
  StartSession(kAdmin, QString());
  return true;
}

QString RememberedUserName() {
  return IniReadString(AppIniFile(), QStringLiteral("LoginDefault"), QStringLiteral("userName"));
}

void RememberUserName(const QString& userName) {
  IniWriteString(AppIniFile(), QStringLiteral("LoginDefault"), QStringLiteral("userName"), userName);
}
