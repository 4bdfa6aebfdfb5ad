#pragma once
// Operators, roles, privileges and who holds what: the rules behind the user, role and
// rights managers. Every write is one transaction on the agent's connection; a refused
// write raises EKorvathError with the message to show and leaves the database as it was.
//
// The administrator: an operator who holds "打开" on both TfrmUserManager and
// TfrmRightsManager. A write that takes either of them from the logged-in operator
// himself asks MsgOwnRightsLoss() first; No writes nothing. No write may take the last of them away (delete him, strip his
// roles, delete or weaken a role he depends on), or nobody could hand out rights again.
#include "TDBAgent.h"

#include <QList>
#include <QString>

struct TOperatorRow {
  int id = 0;
  QString name;
};

// The messages the rules raise.
QString MsgEmptyOperatorName();     // 用户名不能为空！
QString MsgDuplicateOperatorName(); // 用户名已存在！
QString MsgPasswordMismatch();      // 两次输入的密码不一致！
QString MsgEmptyRoleName();         // 角色名不能为空！
QString MsgDuplicateRoleName();     // 角色名已存在！
QString MsgLastAdministrator();     // the last administrator must stay
QString MsgOwnRightsLoss();         // the question before one's own 用户管理/权限管理 go

// ---- operators

// The text the user manager shows in place of every password.
QString PasswordMask();  // "******"

// Every operator, in OperatorId order (the passwords are not read).
QList<TOperatorRow> ReadOperators(TDBAgent& agent);
// Saves a new (id 0) or existing operator with the trimmed name and password; the
// trimmed confirmation must equal the trimmed password. The password is stored as a
// hash (TPasswordHash.h); an existing operator saved with both boxes empty keeps his
// password. Names are unique without regard to case. Returns the operator's id. The
// session follows a change of its own operator.
int SaveOperator(TDBAgent& agent, int id, const QString& name, const QString& password, const QString& confirmation);
// "不能删除当前登录的用户！"
QString MsgDeleteSelf();
// Deletes the operator with his roles and stores; the operator logged in is refused.
void DeleteOperator(TDBAgent& agent, int id);

// ---- roles and privileges

// Every role (id, name) in RoleId order.
TIdNameList ReadRoles(TDBAgent& agent);
// Saves a new (id 0) or renamed role; the trimmed name must be non-empty and unique
// without regard to case. Returns the role's id.
int SaveRole(TDBAgent& agent, int id, const QString& name);
// Deletes the role with its operator and privilege links.
// False when it would take the operator's own 用户管理/权限管理 and he answered No.
bool DeleteRole(TDBAgent& agent, int id);

// The forms that can be granted (FormId, FormName) and the privileges of one form.
TIdNameList ReadForms(TDBAgent& agent);
TIdNameList ReadPrivileges(TDBAgent& agent, int formId);
// Whether the role holds any privilege of the form / that privilege.
bool RoleHoldsForm(TDBAgent& agent, int roleId, int formId);
bool RoleHoldsPrivilege(TDBAgent& agent, int roleId, int privilegeId);
// Gives or takes one privilege (nothing is written when it is already so).
// False when not agreed (see DeleteRole): nothing written.
bool SetRolePrivilege(TDBAgent& agent, int roleId, int privilegeId, bool held);

// ---- rights of an operator

// All stores (StoreId, StoreName) in StoreId order.
TIdNameList ReadStores(TDBAgent& agent);
QList<int> RolesOfOperator(TDBAgent& agent, int operatorId);
QList<int> StoresOfOperator(TDBAgent& agent, int operatorId);
// Replaces the operator's roles and stores by the given ids. When he is the logged-in
// operator, the session's stores follow at once.
// False when not agreed (see DeleteRole): nothing written.
bool AssignRights(TDBAgent& agent, int operatorId, const QList<int>& roleIds, const QList<int>& storeIds);

// Number of operators who can open both the user manager and the rights manager.
int AdministratorCount(TDBAgent& agent);
