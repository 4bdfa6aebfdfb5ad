/*
 * Decides logins against PV_Operator and keeps a count of failures for each name in the program's
 * ini file. CheckUser reads the operator of exactly that name and verifies the entry against the
 * stored value. LoginWaitSeconds reports a wait only from what NoteLoginFailure has written, and
 * ClearLoginFailures resets it, so the login flow has to call these around CheckUser itself.
 * StartSession fills App's session fields for an accepted name, and AutoLogin does the same for
 * "Admin" when his password is empty.
 */
#include "TLoginLogic.h"
#include "TOpJournal.h"

#include "KorvathApp.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TMessages.h"
#include "TPasswordHash.h"
#include "TSqlDialect.h"

#include <QDateTime>

namespace {
// Without a connected data module this gives nullptr, and the callers then treat the name as
// unknown.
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
      // The password is read separately by OperatorId, the id of the row that matched.
      row.password = agent->GetFieldStr(kOperatorTable, QStringLiteral("OperatorId"), n.id, QStringLiteral("Password"), {}, {});
      return row;
    }
  return row;
}
}  // namespace

int CheckUser(const QString& userName, const QString& password) {
  const TOperatorRow row = ReadOperator(userName);
  // An unknown name and a wrong password both give 0 and are both journalled as a refused login.
  const bool ok = row.found && VerifyOperatorPassword(row.password, password);
  if (!ok) JournalNote(QStringLiteral("登录被拒绝"), QStringLiteral("用户"), userName);
  return ok ? 1 : 0;
}

bool CheckOperatorPassword(int operatorId, const QString& password) {
  TDBAgent* agent = Agent();
  // Ids of 0 or less are refused without a query.
  if (!agent || operatorId <= 0) return false;
  const QList<QSqlRecord> rows =
      agent->ReadRows(QStringLiteral("select Password from PV_Operator where OperatorId=") + SqlNum(operatorId));
  return !rows.isEmpty() && VerifyOperatorPassword(TDBAgent::VarToStr(rows.first().value(0)), password);
}

bool ConfirmSessionPassword() {
  QString entry;
  if (!Msg().AskPassword(QStringLiteral("请输入用户“") + (App ? App->FOperator : QString()) + QStringLiteral("”的密码："), &entry))
    return false;
  // Without App the check fails and the warning is shown.
  if (App && CheckOperatorPassword(App->FOprID, entry)) return true;
  Msg().Warning(QStringLiteral("密码不正确！"));
  return false;
}

namespace {
const QString kFailures = QStringLiteral("LoginFailures");

// Names are keys of the ini file by the hex of their UTF-8 bytes, so that no name can
// break a line or a section.
QString FailureKey(const QString& userName) { return QString::fromLatin1(userName.toUtf8().toHex()); }

struct TFailures {
  int count = 0;
  QDateTime waitUntil;
};

TFailures ReadFailures(const QString& userName) {
  TFailures f;
  const QStringList parts = IniReadString(AppIniFile(), kFailures, FailureKey(userName)).split(QLatin1Char(';'));
  // A missing or malformed value gives a count of 0, and a negative count is raised to 0; a
  // missing time gives an invalid QDateTime.
  f.count = qMax(0, parts.value(0).toInt());
  f.waitUntil = QDateTime::fromString(parts.value(1), Qt::ISODate);
  return f;
}

void WriteFailures(const QString& userName, const TFailures& f) {
  // A count of 0 or less writes an empty value, which ReadFailures reads back as no failures.
  const QString value = f.count <= 0 ? QString() : QString::number(f.count) + QLatin1Char(';') + f.waitUntil.toString(Qt::ISODate);
  IniWriteString(AppIniFile(), kFailures, FailureKey(userName), value);
}
}  // namespace

int LoginWaitSeconds(const QString& userName) {
  const TFailures f = ReadFailures(userName);
  // Below five failures, or with no valid time stored, there is no wait.
  if (f.count < kLoginFailuresBeforeWait || !f.waitUntil.isValid()) return 0;
  // Example: the fifth failure sets waitUntil 30 s ahead; 12 s later, left is 18. If the clock has
  // been set back an hour, left would be 3630, and the cap returns 30.
  const qint64 left = Msg().Now().secsTo(f.waitUntil);
  // a clock set back does not lengthen the wait beyond its span
  return left <= 0 ? 0 : int(qMin<qint64>(left, kLoginWaitSeconds));
}

QString LoginWaitMessage(int seconds) {
  return QStringLiteral("该用户连续五次输入的密码不正确，请在") + QString::number(seconds) + QStringLiteral("秒后再试！");
}

void NoteLoginFailure(const QString& userName) {
  TFailures f = ReadFailures(userName);
  ++f.count;
  // From the fifth failure on, each further failure moves the end of the wait to 30 s after that
  // failure.
  if (f.count >= kLoginFailuresBeforeWait) f.waitUntil = Msg().Now().addSecs(kLoginWaitSeconds);
  WriteFailures(userName, f);
}

void ClearLoginFailures(const QString& userName) {
  // Writes only when there is a count to clear, so a good login does not write the ini file each
  // time.
  if (ReadFailures(userName).count > 0) WriteFailures(userName, {});
}

// Gives 0 for an unknown name, the default of TOperatorRow.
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
  // App is used without a null check here, so a session can start only once App exists.
  App->FPassword = password;
  App->FOperator = userName;
  App->FOprID = id;
  App->FAuthorizedStores = stores;
  JournalNote(QStringLiteral("登录"), QStringLiteral("用户"), userName);
}

bool AutoLogin() {
  // The check is CheckUser with an empty entry; when Admin has a password it fails and is
  // journalled as a refused login.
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
