/*
 * Reads and changes operators, roles, role privileges and the roles and stores of each operator in
 * the PV_ tables. Each write runs in its own TTransaction and is journalled. Writes that can
 * change who holds 打开 on TfrmUserManager and TfrmRightsManager run through KeepingAdministrator,
 * which compares the administrator count and the logged-in operator's own administrator forms
 * before and after the write. They also run through AskingBeforeOwnLoss, which on EOwnRightsLoss
 * asks the user and then runs the whole write again with agreement. The first attempt's
 * transaction is never committed, so only the second attempt's work remains.
 */
#include "TRightsLogic.h"
#include "TOpJournal.h"

#include <QJsonObject>

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TMessages.h"
#include "TPasswordHash.h"
#include "TSqlDialect.h"

#include <QSet>

QString MsgEmptyOperatorName() { return QStringLiteral("用户名不能为空！"); }
QString MsgDuplicateOperatorName() { return QStringLiteral("用户名已存在！"); }
QString MsgPasswordMismatch() { return QStringLiteral("两次输入的密码不一致！"); }
QString MsgDeleteSelf() { return QStringLiteral("不能删除当前登录的用户！"); }
QString MsgEmptyRoleName() { return QStringLiteral("角色名不能为空！"); }
QString MsgDuplicateRoleName() { return QStringLiteral("角色名已存在！"); }
QString MsgOwnRightsLoss() { return QStringLiteral("这样您自己将失去“用户管理”或“权限管理”的权限，确定要继续吗？"); }
QString MsgLastAdministrator() {
  return QStringLiteral("至少要保留一个能打开“用户管理”和“权限管理”的用户：不能删除最后一个管理员，也不能收回他的这些权限！");
}

namespace {

QString OperatorGone() { return QStringLiteral("该用户已不存在！"); }
QString RoleGone() { return QStringLiteral("该角色已不存在！"); }

// Reads the key column only; any row with that id counts.
bool Exists(TDBAgent& agent, const QString& table, const QString& keyField, int id) {
  return !agent.ReadRows(QStringLiteral("select %1 from %2 where %1=%3").arg(keyField, table, SqlNum(id))).isEmpty();
}

QList<int> Ids(TDBAgent& agent, const QString& sql) {
  QList<int> ids;
  for (const QSqlRecord& r : agent.ReadRows(sql)) ids << r.value(0).toInt();
  return ids;
}

TIdNameList IdNames(TDBAgent& agent, const QString& sql) {
  TIdNameList list;
  for (const QSqlRecord& r : agent.ReadRows(sql)) list.append({r.value(0).toInt(), TDBAgent::VarToStr(r.value(1))});
  return list;
}

// True when another row of the table has the name, compared without regard to case.
bool NameTaken(TDBAgent& agent, const QString& table, const QString& idField, const QString& nameField, int id, const QString& name) {
  for (const TIdName& row : IdNames(agent, QStringLiteral("select %1, %2 from %3").arg(idField, nameField, table)))
    if (row.id != id && row.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Raised inside a write that would take the logged-in operator's own 用户管理 or
// 权限管理 away before he agreed to it; the transaction rolls back.
struct EOwnRightsLoss {};

// Declared here because AdministratorForms uses it before its definition below.
QString HoldsOpen(const QString& formCode);

// Which of the two administrator forms the operator can open (bit 1 用户管理, bit 2 权限管理).
int AdministratorForms(TDBAgent& agent, int operatorId) {
  // Example: an operator who can open only 用户管理 gives 1; one who can open both forms gives 3.
  int held = 0;
  int bit = 1;
  for (const char* form : {"TfrmUserManager", "TfrmRightsManager"}) {
    // HoldsOpen refers to the alias o, so the operator table must be aliased o in the query.
    if (agent.GetFieldInt(QStringLiteral("select count(*) from PV_Operator o where o.OperatorId=") + SqlNum(operatorId) +
                              QStringLiteral(" and ") + HoldsOpen(QLatin1String(form)),
                          0) > 0)
      held |= bit;
    bit <<= 1;
  }
  return held;
}

// A write that may touch who is an administrator: run inside the open transaction,
// refused when it takes the last one away; when it takes one of those rights from the
// logged-in operator himself it raises EOwnRightsLoss unless he has agreed already.
template <class F>
void KeepingAdministrator(TDBAgent& agent, F&& write, bool ownLossAgreed = false) {
  // Without App, self is 0 and the check on the operator's own rights is skipped.
  const int self = App ? App->FOprID : 0;
  const int before = AdministratorCount(agent);
  const int ownBefore = self > 0 ? AdministratorForms(agent, self) : 0;
  write();
  // Only a write that takes the count from above 0 down to 0 is refused. A database that already
  // had no administrator is not blocked. The raise leaves the caller's transaction uncommitted.
  if (before > 0 && AdministratorCount(agent) == 0) throw EKorvathError(MsgLastAdministrator());
  // Bits held before and not after are raised. Example: before 3 and after 1 gives 3 & ~1 = 2, a
  // loss. Gaining a right never raises.
  if (!ownLossAgreed && self > 0 && (ownBefore & ~AdministratorForms(agent, self)) != 0) throw EOwnRightsLoss();
}

// Runs a write (taking whether the loss of one's own rights is agreed); when it would
// take the operator's own 用户管理 or 权限管理, asks first and runs it again on Yes.
template <class F>
bool AskingBeforeOwnLoss(F&& write) {
  // Any exception other than EOwnRightsLoss passes through to the caller.
  try {
    write(false);
    return true;
  } catch (const EOwnRightsLoss&) {
    // On No, false is returned and nothing is written.
    if (!AskYes(MsgOwnRightsLoss())) return false;
  }
  // The rerun repeats every check, including the last-administrator one, so agreeing does not
  // bypass it.
  write(true);
  return true;
}

QString HoldsOpen(const QString& formCode) {
  // Builds a correlated condition on the outer alias o: the operator holds, through any of his
  // roles, a privilege named 打开 on the form with that code.
  return QStringLiteral(
             "exists (select ro.OperatorId from ((PV_RoleOperator ro inner join PV_RolePrivilege rp on rp.RoleId=ro.RoleId) "
             "inner join PV_Privilege p on p.PrivilegeId=rp.PrivilegeId) inner join PV_Form f on f.FormId=p.FormId "
             "where ro.OperatorId=o.OperatorId and f.FormCode=%1 and p.PrivilegeName=%2)")
      .arg(QuotedStr(formCode), QuotedStr(QStringLiteral("打开")));
}

}  // namespace

int AdministratorCount(TDBAgent& agent) {
  // An administrator must hold both forms; an operator who can open only 用户管理 is not counted.
  const QString sql = QStringLiteral("select count(*) from PV_Operator o where ") + HoldsOpen(QStringLiteral("TfrmUserManager")) +
                      QStringLiteral(" and ") + HoldsOpen(QStringLiteral("TfrmRightsManager"));
  const QList<QSqlRecord> rows = agent.ReadRows(sql);
  return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

// ---- operators

QString PasswordMask() { return QStringLiteral("******"); }

QList<TOperatorRow> ReadOperators(TDBAgent& agent) {
  QList<TOperatorRow> list;
  // Only ids and names are read, in id order; passwords are not.
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select OperatorId, OperatorName from PV_Operator order by OperatorId")))
    list.append({r.value(0).toInt(), TDBAgent::VarToStr(r.value(1))});
  return list;
}

namespace {
// The journal's text of a privilege ("用户管理 打开") and of an operator's roles and stores.
QString PrivilegeText(TDBAgent& agent, int privilegeId) {
  const QList<QSqlRecord> rows = agent.ReadRows(
      QStringLiteral("select f.FormName, p.PrivilegeName from PV_Privilege p inner join PV_Form f on f.FormId=p.FormId where p.PrivilegeId=%1")
          .arg(SqlNum(privilegeId)));
  // A privilege that no longer exists is journalled by its id.
  return rows.isEmpty() ? QString::number(privilegeId) : rows.first().value(0).toString() + QLatin1Char(' ') + rows.first().value(1).toString();
}

// Role and store names are read in id order and joined with commas, giving the journal's before
// and after texts.
QJsonObject RightsOfOperatorText(TDBAgent& agent, int operatorId) {
  QStringList roles, stores;
  agent.LoadStrings(QStringLiteral("select r.RoleName from PV_RoleOperator o inner join PV_Role r on r.RoleId=o.RoleId where o.OperatorId=%1 order by r.RoleId")
                        .arg(SqlNum(operatorId)),
                    roles);
  agent.LoadStrings(QStringLiteral("select s.StoreName from PV_StoreOperator o inner join MStore s on s.StoreId=o.StoreId where o.OperatorId=%1 order by s.StoreId")
                        .arg(SqlNum(operatorId)),
                    stores);
  return QJsonObject{{QStringLiteral("roles"), roles.join(QLatin1Char(','))}, {QStringLiteral("stores"), stores.join(QLatin1Char(','))}};
}
}  // namespace

int SaveOperator(TDBAgent& agent, int id, const QString& name, const QString& password, const QString& confirmation) {
  const QString n = name.trimmed();
  // The password and its confirmation are compared after trimming, so "x " and "x" match and "x"
  // is stored.
  const QString p = password.trimmed();
  if (n.isEmpty()) throw EKorvathError(MsgEmptyOperatorName());
  if (p != confirmation.trimmed()) throw EKorvathError(MsgPasswordMismatch());
  // an existing operator keeps his password unless a new one is typed
  const bool setPassword = id <= 0 || !p.isEmpty();
  // the slow hash is made before the transaction
  const QString stored = setPassword ? HashOperatorPassword(p) : QString();
  // The duplicate check runs inside the same transaction as the write it guards.
  TTransaction tr(agent);
  if (NameTaken(agent, QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), QStringLiteral("OperatorName"), id, n))
    throw EKorvathError(MsgDuplicateOperatorName());
  QVariantMap before;
  if (id <= 0) {
    // A new operator always gets a hash, even of an empty entry.
    agent.ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values (%1, %2)").arg(QuotedStr(n), QuotedStr(stored)));
    id = agent.GetIdentity();
  } else {
    if (!Exists(agent, QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), id)) throw EKorvathError(OperatorGone());
    // The row is captured before the update for the journal; an empty map makes the entry read as
    // 新增用户.
    before = JournalRowFields(agent, QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), id);
    if (setPassword)
      agent.ExecSQL(QStringLiteral("update PV_Operator set OperatorName=%1, Password=%2 where OperatorId=%3")
                        .arg(QuotedStr(n), QuotedStr(stored), SqlNum(id)));
    else
      agent.ExecSQL(QStringLiteral("update PV_Operator set OperatorName=%1 where OperatorId=%2").arg(QuotedStr(n), SqlNum(id)));
  }
  JournalMasterRow(agent, before.isEmpty() ? QStringLiteral("新增用户") : QStringLiteral("修改用户"), QStringLiteral("PV_Operator"),
                   QStringLiteral("OperatorId"), id, before);
  tr.Commit();
  // Only after the commit, and only when the operator edits himself, are the session's name and
  // password changed. An unchanged password keeps FPassword.
  if (App && App->FOprID == id) {
    App->FOperator = n;
    if (setPassword) App->FPassword = p;
  }
  return id;
}

void DeleteOperator(TDBAgent& agent, int id) {
  TTransaction tr(agent);
  // The row is journalled before the deletes, while it can still be read. For an id with no row
  // nothing is journalled, and the deletes affect no rows.
  const QVariantMap before = JournalRowFields(agent, QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), id);
  if (!before.isEmpty()) JournalMasterRow(agent, QStringLiteral("删除用户"), QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), id, before);
  KeepingAdministrator(
      agent,
      [&] {
        // The link rows are deleted before the operator row.
        for (const char* table : {"PV_RoleOperator", "PV_StoreOperator", "PV_Operator"})
          agent.ExecSQL(QStringLiteral("delete from %1 where OperatorId=%2").arg(QLatin1String(table), SqlNum(id)));
      },
      true);  // deleting an operator takes no right from another one
  // whoever works on must exist: the operator logged in cannot delete himself (the
  // last administrator is refused above with its own message); rolled back
  if (App && id > 0 && App->FOprID == id) throw EKorvathError(MsgDeleteSelf());
  tr.Commit();
}

// ---- roles and privileges

TIdNameList ReadRoles(TDBAgent& agent) { return IdNames(agent, QStringLiteral("select RoleId, RoleName from PV_Role order by RoleId")); }

int SaveRole(TDBAgent& agent, int id, const QString& name) {
  const QString n = name.trimmed();
  // Renaming a role changes no privilege, so SaveRole needs no administrator check.
  if (n.isEmpty()) throw EKorvathError(MsgEmptyRoleName());
  TTransaction tr(agent);
  if (NameTaken(agent, QStringLiteral("PV_Role"), QStringLiteral("RoleId"), QStringLiteral("RoleName"), id, n))
    throw EKorvathError(MsgDuplicateRoleName());
  QVariantMap before;
  if (id <= 0) {
    agent.ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values (%1)").arg(QuotedStr(n)));
    id = agent.GetIdentity();
  } else {
    if (!Exists(agent, QStringLiteral("PV_Role"), QStringLiteral("RoleId"), id)) throw EKorvathError(RoleGone());
    before = JournalRowFields(agent, QStringLiteral("PV_Role"), QStringLiteral("RoleId"), id);
    agent.ExecSQL(QStringLiteral("update PV_Role set RoleName=%1 where RoleId=%2").arg(QuotedStr(n), SqlNum(id)));
  }
  JournalMasterRow(agent, before.isEmpty() ? QStringLiteral("新增角色") : QStringLiteral("修改角色"), QStringLiteral("PV_Role"),
                   QStringLiteral("RoleId"), id, before);
  tr.Commit();
  return id;
}

bool DeleteRole(TDBAgent& agent, int id) {
  // Returns false only when the user declines the loss of his own rights; otherwise the role, its
  // links and its privileges are deleted.
  return AskingBeforeOwnLoss([&](bool agreed) {
    TTransaction tr(agent);
    const QVariantMap before = JournalRowFields(agent, QStringLiteral("PV_Role"), QStringLiteral("RoleId"), id);
    if (!before.isEmpty())
      JournalMasterRow(agent, QStringLiteral("删除角色"), QStringLiteral("PV_Role"), QStringLiteral("RoleId"), id, before);
    KeepingAdministrator(
        agent,
        [&] {
          for (const char* table : {"PV_RoleOperator", "PV_RolePrivilege", "PV_Role"})
            agent.ExecSQL(QStringLiteral("delete from %1 where RoleId=%2").arg(QLatin1String(table), SqlNum(id)));
        },
        agreed);
    tr.Commit();
  });
}

TIdNameList ReadForms(TDBAgent& agent) { return IdNames(agent, QStringLiteral("select FormId, FormName from PV_Form order by FormId")); }

TIdNameList ReadPrivileges(TDBAgent& agent, int formId) {
  return IdNames(agent, QStringLiteral("select PrivilegeId, PrivilegeName from PV_Privilege where FormId=%1 order by PrivilegeId").arg(SqlNum(formId)));
}

bool RoleHoldsForm(TDBAgent& agent, int roleId, int formId) {
  // True when the role holds any privilege of the form.
  return !agent
              .ReadRows(QStringLiteral("select RPId from PV_RolePrivilege where RoleId=%1 and PrivilegeId in "
                                       "(select PrivilegeId from PV_Privilege where FormId=%2)")
                            .arg(SqlNum(roleId), SqlNum(formId)))
              .isEmpty();
}

bool RoleHoldsPrivilege(TDBAgent& agent, int roleId, int privilegeId) {
  return !agent.ReadRows(QStringLiteral("select RPId from PV_RolePrivilege where RoleId=%1 and PrivilegeId=%2").arg(SqlNum(roleId), SqlNum(privilegeId)))
              .isEmpty();
}

bool SetRolePrivilege(TDBAgent& agent, int roleId, int privilegeId, bool held) {
  return AskingBeforeOwnLoss([&](bool agreed) {
    TTransaction tr(agent);
    if (!Exists(agent, QStringLiteral("PV_Role"), QStringLiteral("RoleId"), roleId)) throw EKorvathError(RoleGone());
    // An unchanged state returns before any write or journal entry; tr is left uncommitted and the
    // call returns true.
    if (RoleHoldsPrivilege(agent, roleId, privilegeId) == held) return;  // nothing to write
    KeepingAdministrator(
        agent,
        [&] {
          if (held)
            agent.ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) values (%1, %2)").arg(SqlNum(roleId), SqlNum(privilegeId)));
          else
            agent.ExecSQL(QStringLiteral("delete from PV_RolePrivilege where RoleId=%1 and PrivilegeId=%2").arg(SqlNum(roleId), SqlNum(privilegeId)));
        },
        agreed);
    // The journal is written after KeepingAdministrator, so a refused change is never journalled.
    JournalNote(agent, held ? QStringLiteral("授予权限") : QStringLiteral("收回权限"), QStringLiteral("角色"),
                agent.GetFieldStr(QStringLiteral("PV_Role"), QStringLiteral("RoleId"), roleId, QStringLiteral("RoleName"), {}, QString()),
                QJsonObject{{QStringLiteral("privilege"), PrivilegeText(agent, privilegeId)}});
    tr.Commit();
  });
}

// ---- rights of an operator

TIdNameList ReadStores(TDBAgent& agent) { return IdNames(agent, QStringLiteral("select StoreId, StoreName from MStore order by StoreId")); }

QList<int> RolesOfOperator(TDBAgent& agent, int operatorId) {
  return Ids(agent, QStringLiteral("select RoleId from PV_RoleOperator where OperatorId=%1").arg(SqlNum(operatorId)));
}

QList<int> StoresOfOperator(TDBAgent& agent, int operatorId) {
  return Ids(agent, QStringLiteral("select StoreId from PV_StoreOperator where OperatorId=%1").arg(SqlNum(operatorId)));
}

bool AssignRights(TDBAgent& agent, int operatorId, const QList<int>& roleIds, const QList<int>& storeIds) {
  // each id once, in the order given
  auto unique = [](const QList<int>& ids) {
    QList<int> out;
    for (int id : ids)
      if (!out.contains(id)) out << id;
    return out;
  };
  // Each id is kept once, in first-seen order. Example: roles [3, 1, 3] become [3, 1].
  const QList<int> roles = unique(roleIds);
  const QList<int> stores = unique(storeIds);
  const bool written = AskingBeforeOwnLoss([&](bool agreed) {
    TTransaction tr(agent);
    if (!Exists(agent, QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), operatorId)) throw EKorvathError(OperatorGone());
    // Existing ids are read inside the transaction, so a role or store removed since the window
    // opened raises before anything is written.
    const QList<int> existingRoles = Ids(agent, QStringLiteral("select RoleId from PV_Role"));
    const QList<int> existingStores = Ids(agent, QStringLiteral("select StoreId from MStore"));
    // The before text is read before the deletes below replace the links.
    const QJsonObject assigned = RightsOfOperatorText(agent, operatorId);
    for (int id : roles)
      if (!existingRoles.contains(id)) throw EKorvathError(QStringLiteral("所选角色已不存在，请重新打开窗口！"));
    for (int id : stores)
      if (!existingStores.contains(id)) throw EKorvathError(QStringLiteral("所选仓库已不存在，请重新打开窗口！"));
    KeepingAdministrator(
        agent,
        [&] {
          // The operator's links are replaced wholesale: all are deleted, then the chosen ones are
          // inserted.
          agent.ExecSQL(QStringLiteral("delete from PV_RoleOperator where OperatorId=%1").arg(SqlNum(operatorId)));
          agent.ExecSQL(QStringLiteral("delete from PV_StoreOperator where OperatorId=%1").arg(SqlNum(operatorId)));
          for (int id : roles)
            agent.ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(SqlNum(id), SqlNum(operatorId)));
          for (int id : stores)
            agent.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(SqlNum(id), SqlNum(operatorId)));
        },
        agreed);
    JournalNote(agent, QStringLiteral("分配权限"), QStringLiteral("用户"),
                agent.GetFieldStr(QStringLiteral("PV_Operator"), QStringLiteral("OperatorId"), operatorId, QStringLiteral("OperatorName"), {}, QString()),
                QJsonObject{{QStringLiteral("before"), assigned}, {QStringLiteral("after"), RightsOfOperatorText(agent, operatorId)}});
    tr.Commit();
  });
  if (!written) return false;  // not agreed: nothing changed
  // one's own stores apply at once, without logging in again
  if (App && App->FOprID == operatorId) {
    QStringList own;
    // The stores are read back as decimal texts, the same form that AuthorizedStoresOf gives at
    // login.
    agent.LoadStrings(QStringLiteral("select StoreId from PV_StoreOperator where OperatorId=") + SqlNum(operatorId), own);
    App->FAuthorizedStores = own;
  }
  return true;
}
