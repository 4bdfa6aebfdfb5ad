// Operators, roles and rights: the rules (SQLite or MariaDB, chosen by KORVATH_TEST_DB).
#include "KorvathError.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "TPasswordHash.h"
#include "TRightsLogic.h"
#include "TSqlDialect.h"
#include "TestSupport.h"
#include "RightsFixture.h"

#include <QtTest>

class TestRights : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void operatorSave_data();
  void operatorSave();
  void operatorEditKeepsOthersAndFollowsSession();
  void operatorDeleteTakesLinks();
  void roleSaveAndDelete();
  void privilegeTicksAndFormTest();
  void assignReplacesAndClears();
  void failedAssignKeepsRights();
  void lastAdministratorStays();
  void ownAdministratorRightsAskFirst();

private:
  TRightsFixture F;
};

void TestRights::init() {
  StartSchemaTest();
  if (!A) return;
  F = TRightsFixture::Make(*A);
  FMsgs->Clear();
}

void TestRights::cleanup() { FinishSchemaTest(); }

void TestRights::operatorSave_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("confirmation");
  QTest::addColumn<QString>("error");  // empty: saved
  QTest::addColumn<QString>("storedName");
  QTest::addColumn<QString>("storedPassword");
  // Names and passwords are trimmed before the two passwords are compared, so "  pw 1 " matches
  // the confirmation "pw 1".
  QTest::newRow("trimmed") << " 王五 " << "  pw 1 " << "pw 1" << "" << "王五" << "pw 1";
  // A quote and a backslash must reach the database unchanged, in both the name and the password.
  QTest::newRow("quote and backslash") << "O'Bri\\en" << "a'b\\c" << "a'b\\c" << "" << "O'Bri\\en" << "a'b\\c";
  // The blank confirmation trims to empty and matches the empty password, so the operator is saved
  // with no password at all.
  QTest::newRow("empty password") << "赵六" << "" << " " << "" << "赵六" << "";
  // The confirmation is compared case for case, so "pW" does not match "pw".
  QTest::newRow("confirmation differs") << "王五" << "pw" << "pW" << MsgPasswordMismatch() << "" << "";
  QTest::newRow("empty name") << "  " << "pw" << "pw" << MsgEmptyOperatorName() << "" << "";
  // The fixture already holds "Admin", so the duplicate check ignores letter case.
  QTest::newRow("duplicate, other case") << "admin" << "" << "" << MsgDuplicateOperatorName() << "" << "";
  // " clerk " collides with the fixture's clerk only after trimming.
  QTest::newRow("duplicate, blanks") << " clerk " << "" << "" << MsgDuplicateOperatorName() << "" << "";
}

void TestRights::operatorSave() {
  QFETCH(QString, name);
  QFETCH(QString, password);
  QFETCH(QString, confirmation);
  QFETCH(QString, error);
  QFETCH(QString, storedName);
  QFETCH(QString, storedPassword);
  // The snapshot is taken before the save, so a refusal can be shown to leave every rights table
  // exactly as it was.
  const QString before = RightsSnapshot(*A);
  try {
    // Operator id 0 asks SaveOperator for a new operator; it returns the id it stored.
    const int id = SaveOperator(*A, 0, name, password, confirmation);
    // Reaching this line with an expected error means the refusal never came.
    QVERIFY2(error.isEmpty(), "refusal expected");
    QVERIFY(id > 0);
    const QList<QSqlRecord> rows = A->ReadRows(QStringLiteral("select OperatorName, Password from PV_Operator where OperatorId=") + SqlNum(id));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0).toString(), storedName);
    // kept as a hash of the trimmed password; no password stays empty
    const QString stored = TDBAgent::VarToStr(rows[0].value(1));
    // An empty expected password means the field must stay empty; otherwise it must hold something
    // other than the plain text, which still verifies against the trimmed password.
    if (storedPassword.isEmpty()) QCOMPARE(stored, QString());
    else QVERIFY2(stored != storedPassword && VerifyOperatorPassword(stored, storedPassword), qPrintable(stored));
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), error);
    QCOMPARE(RightsSnapshot(*A), before);
  }
}

void TestRights::operatorEditKeepsOthersAndFollowsSession() {
  // The session is set to the clerk, so saving the clerk's own record must update the session
  // fields as well.
  App->FOprID = F.clerk;
  App->FOperator = QStringLiteral("clerk");
  // renaming to one's own name in another case is no duplicate
  QCOMPARE(SaveOperator(*A, F.clerk, QStringLiteral("Clerk"), QStringLiteral(" new "), QStringLiteral("new")), F.clerk);
  // The session takes the new name, and the password as trimmed: " new " becomes "new".
  QCOMPARE(App->FOperator, QStringLiteral("Clerk"));
  QCOMPARE(App->FPassword, QStringLiteral("new"));
  // Saving with a non-zero id edits in place, so the count of operators stays at the fixture's
  // two.
  QCOMPARE(ReadOperators(*A).size(), 2);
  // taking Admin's name is refused
  QVERIFY_THROWS_EXCEPTION(EKorvathError, SaveOperator(*A, F.clerk, QStringLiteral("ADMIN"), {}, {}));
  // The refused rename to "ADMIN" leaves the name from the edit before it.
  QCOMPARE(A->GetFieldStr(QStringLiteral("select OperatorName from PV_Operator where OperatorId=") + SqlNum(F.clerk), {}), QStringLiteral("Clerk"));
}

void TestRights::operatorDeleteTakesLinks() {
  DeleteOperator(*A, F.clerk);
  // Deleting an operator must clear his row and his role and store links from all three tables.
  for (const char* table : {"PV_Operator", "PV_RoleOperator", "PV_StoreOperator"})
    QCOMPARE(A->ReadRows(QStringLiteral("select * from %1 where OperatorId=%2").arg(QLatin1String(table)).arg(F.clerk)).size(), 0);
  // Admin's own links are untouched
  QCOMPARE(RolesOfOperator(*A, F.admin), QList<int>{F.adminRole});
  // Admin's two store links from the fixture must survive the clerk's deletion.
  QCOMPARE(StoresOfOperator(*A, F.admin).size(), 2);
}

void TestRights::roleSaveAndDelete() {
  // The role name is trimmed but its quote is kept; the test expects ReadRoles to list the new
  // role last.
  const int cashier = SaveRole(*A, 0, QStringLiteral(" 出纳'员 "));
  QCOMPARE(ReadRoles(*A).last(), (TIdName{cashier, QStringLiteral("出纳'员")}));
  // A name that trims to empty is refused.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, SaveRole(*A, 0, QStringLiteral("  ")));
  try {
    // 仓管员 is the clerk's role in the fixture, so saving it again is a duplicate.
    SaveRole(*A, 0, QStringLiteral("仓管员"));
    QFAIL("duplicate role saved");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), MsgDuplicateRoleName());
  }
  // the clerk's role goes with its links: nobody holds it any more
  DeleteRole(*A, F.clerkRole);
  QVERIFY(A->ReadRows(QStringLiteral("select * from PV_RoleOperator where RoleId=") + SqlNum(F.clerkRole)).isEmpty());
  QVERIFY(A->ReadRows(QStringLiteral("select * from PV_RolePrivilege where RoleId=") + SqlNum(F.clerkRole)).isEmpty());
  QVERIFY(A->ReadRows(QStringLiteral("select * from PV_Role where RoleId=") + SqlNum(F.clerkRole)).isEmpty());
  QVERIFY(RolesOfOperator(*A, F.clerk).isEmpty());
  QCOMPARE(RolesOfOperator(*A, F.admin), QList<int>{F.adminRole});
}

void TestRights::privilegeTicksAndFormTest() {
  // A fresh role is checked against a form that gets a second privilege, 打印, so it has two
  // privileges; GetIdentity returns the id of the row just inserted.
  const int role = SaveRole(*A, 0, QStringLiteral("查账"));
  const int form = F.FormId(*A, QStringLiteral("TfrmMatOutReport"));
  const int open = F.PrivilegeId(*A, QStringLiteral("TfrmMatOutReport"));
  A->ExecSQL(QStringLiteral("insert into PV_Privilege (FormId, PrivilegeName) values (%1, '打印')").arg(form));
  const int print = A->GetIdentity();
  QVERIFY(!RoleHoldsForm(*A, role, form));
  SetRolePrivilege(*A, role, open, true);
  SetRolePrivilege(*A, role, print, true);
  // Setting a privilege twice is idempotent: after three calls there are two rows, not three.
  SetRolePrivilege(*A, role, print, true);  // already held: no second row
  QCOMPARE(A->ReadRows(QStringLiteral("select * from PV_RolePrivilege where RoleId=") + SqlNum(role)).size(), 2);
  QVERIFY(RoleHoldsForm(*A, role, form));
  // A form stays held while any one of its privileges is held; it drops only when the last one
  // goes.
  SetRolePrivilege(*A, role, open, false);
  QVERIFY(RoleHoldsForm(*A, role, form));
  SetRolePrivilege(*A, role, print, false);  // the last one: the form is no longer held
  QVERIFY(!RoleHoldsForm(*A, role, form));
  QVERIFY(!RoleHoldsPrivilege(*A, role, print));
  // a role deleted meanwhile gets no privilege
  DeleteRole(*A, role);
  QVERIFY_THROWS_EXCEPTION(EKorvathError, SetRolePrivilege(*A, role, open, true));
  QVERIFY(A->ReadRows(QStringLiteral("select * from PV_RolePrivilege where RoleId=") + SqlNum(role)).isEmpty());
}

void TestRights::assignReplacesAndClears() {
  App->FOprID = F.clerk;
  App->FAuthorizedStores = {QString::number(F.storeA)};
  // clerkRole is listed twice but stored once, which gives two roles.
  AssignRights(*A, F.clerk, {F.adminRole, F.clerkRole, F.clerkRole}, {F.storeB});
  QCOMPARE(RolesOfOperator(*A, F.clerk).size(), 2);
  QCOMPARE(StoresOfOperator(*A, F.clerk), QList<int>{F.storeB});
  // Because the clerk is the logged-in operator, the session's authorised stores are replaced with
  // the new list, as strings of store ids.
  QCOMPARE(App->FAuthorizedStores, QStringList{QString::number(F.storeB)});  // his own stores at once
  // nothing ticked: no roles, no stores (his own 用户管理 and 权限管理 go: asked first)
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  // AssignRights returns true when the change was written.
  QVERIFY(AssignRights(*A, F.clerk, {}, {}));
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{MsgOwnRightsLoss()});
  QVERIFY(RolesOfOperator(*A, F.clerk).isEmpty());
  QVERIFY(StoresOfOperator(*A, F.clerk).isEmpty());
  QVERIFY(App->FAuthorizedStores.isEmpty());
  // another operator's change leaves the session's stores alone
  App->FAuthorizedStores = {QStringLiteral("7")};
  // Assigning rights to Admin while the clerk is logged in must not touch the session's stores.
  AssignRights(*A, F.admin, {F.adminRole}, {F.storeA});
  QCOMPARE(App->FAuthorizedStores, QStringList{QStringLiteral("7")});
}

void TestRights::failedAssignKeepsRights() {
  App->FOprID = F.clerk;
  App->FAuthorizedStores = {QString::number(F.storeA)};
  const QString before = RightsSnapshot(*A);
  // a store removed after the list was read
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName) values ('临时')"));
  const int gone = A->GetIdentity();
  A->ExecSQL(QStringLiteral("delete from MStore where StoreId=") + SqlNum(gone));
  // Assigning a missing store throws before anything is written, roles included.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, AssignRights(*A, F.clerk, {F.adminRole}, {F.storeB, gone}));
  QCOMPARE(RightsSnapshot(*A), before);
  // the database fails half-way (the store links cannot be written): the roles deleted
  // before come back
  A->ExecSQL(A->DBType() == QXDBT_MYSQL ? QStringLiteral("rename table PV_StoreOperator to PV_StoreOperatorX")
                                        : QStringLiteral("alter table PV_StoreOperator rename to PV_StoreOperatorX"));
  // The messages are cleared so that Last() is the SQL error reported by this call.
  FMsgs->Clear();
  // This time the database error propagates as ESqlError, not EKorvathError.
  QVERIFY_THROWS_EXCEPTION(ESqlError, AssignRights(*A, F.clerk, {F.adminRole}, {F.storeB}));
  QVERIFY(FMsgs->Last().startsWith(QStringLiteral("错误002：SQL语句错误！")));
  // The clerk's old role is back, so the role replacement was rolled back, and the session's
  // stores were never updated.
  QCOMPARE(RolesOfOperator(*A, F.clerk), QList<int>{F.clerkRole});
  QCOMPARE(App->FAuthorizedStores, QStringList{QString::number(F.storeA)});
  // With the table renamed back, the snapshot must match the one taken before either failed call.
  A->ExecSQL(A->DBType() == QXDBT_MYSQL ? QStringLiteral("rename table PV_StoreOperatorX to PV_StoreOperator")
                                        : QStringLiteral("alter table PV_StoreOperatorX rename to PV_StoreOperator"));
  QCOMPARE(RightsSnapshot(*A), before);
}

void TestRights::lastAdministratorStays() {
  // The fixture starts with Admin as its only administrator.
  QCOMPARE(AdministratorCount(*A), 1);
  const QString before = RightsSnapshot(*A);
  // Taking either of these two manager privileges away is treated here as taking away
  // administrator status.
  const int userManager = F.PrivilegeId(*A, QStringLiteral("TfrmUserManager"));
  const int rightsManager = F.PrivilegeId(*A, QStringLiteral("TfrmRightsManager"));
  // There are six distinct ways to leave no administrator, and each must be refused with the same
  // message.
  const QList<std::function<void()>> lockouts = {
      [&] { DeleteOperator(*A, F.admin); },
      [&] { DeleteRole(*A, F.adminRole); },
      [&] { AssignRights(*A, F.admin, {}, {}); },
      [&] { AssignRights(*A, F.admin, {F.clerkRole}, {F.storeA}); },
      [&] { SetRolePrivilege(*A, F.adminRole, userManager, false); },
      [&] { SetRolePrivilege(*A, F.adminRole, rightsManager, false); },
  };
  for (qsizetype i = 0; i < lockouts.size(); ++i) {
    try {
      lockouts[i]();
      // The message names the index of the lock-out that got through.
      QFAIL(qPrintable(QStringLiteral("lock-out %1 was written").arg(i)));
    } catch (const EKorvathError& e) {
      QCOMPARE(e.Message(), MsgLastAdministrator());
    }
    // The snapshot is checked after every attempt, so a partial write cannot slip through unseen
    // or carry into the next one.
    QCOMPARE(RightsSnapshot(*A), before);
  }
  // what leaves him an administrator is allowed
  AssignRights(*A, F.admin, {F.adminRole}, {});
  // Dropping a privilege unrelated to the two manager forms is allowed.
  SetRolePrivilege(*A, F.adminRole, F.PrivilegeId(*A, QStringLiteral("TfrmMatIn")), false);
  // with a second administrator, the first may go
  AssignRights(*A, F.clerk, {F.adminRole}, {});
  QCOMPARE(AdministratorCount(*A), 2);
  DeleteOperator(*A, F.admin);
  QCOMPARE(AdministratorCount(*A), 1);
  QVERIFY_THROWS_EXCEPTION(EKorvathError, DeleteOperator(*A, F.clerk));
}

void TestRights::ownAdministratorRightsAskFirst() {
  // two administrators, Admin logged in: what takes his own 用户管理 or 权限管理 asks
  // first; 否 writes nothing, 是 writes
  AssignRights(*A, F.clerk, {F.adminRole}, {});
  App->FOprID = F.admin;
  // The new role gets both manager privileges and replaces the clerk's roles, so the clerk stays
  // an administrator whatever happens to the administrators' role.
  A->ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values ('管理员二')"));
  const int second = A->GetIdentity();
  for (const char* form : {"TfrmUserManager", "TfrmRightsManager"})
    SetRolePrivilege(*A, second, F.PrivilegeId(*A, QLatin1String(form)), true);
  AssignRights(*A, F.clerk, {second}, {});
  QVERIFY(FMsgs->records.isEmpty());  // nothing of his own was taken so far
  const int userManager = F.PrivilegeId(*A, QStringLiteral("TfrmUserManager"));
  // Each change takes Admin's own manager rights: unticking one from his role, assigning him no
  // roles, and deleting his role.
  const QList<std::function<bool()>> losses = {
      [&] { return SetRolePrivilege(*A, F.adminRole, userManager, false); },
      [&] { return AssignRights(*A, F.admin, {}, {F.storeA}); },
      [&] { return DeleteRole(*A, F.adminRole); },
  };
  for (qsizetype i = 0; i < losses.size(); ++i) {
    const QString before = RightsSnapshot(*A);
    FMsgs->Clear();
    // With No queued, each change returns false after exactly one question and writes nothing.
    FMsgs->answers.enqueue(TMsgAnswer::No);
    QVERIFY(!losses[i]());
    QCOMPARE(FMsgs->Texts(), QStringList{MsgOwnRightsLoss()});
    QCOMPARE(RightsSnapshot(*A), before);
  }
  // 是: the first one is written, and he is no administrator any more
  FMsgs->Clear();
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  // Answering Yes writes the change; Admin loses administrator status and the clerk is left as the
  // only administrator.
  QVERIFY(SetRolePrivilege(*A, F.adminRole, userManager, false));
  QVERIFY(!RoleHoldsPrivilege(*A, F.adminRole, userManager));
  QCOMPARE(AdministratorCount(*A), 1);
  // a change that leaves his own rights alone asks nothing
  FMsgs->Clear();
  // The TfrmMatIn privilege is outside the manager forms, so removing it needs no question and
  // returns true.
  QVERIFY(SetRolePrivilege(*A, F.adminRole, F.PrivilegeId(*A, QStringLiteral("TfrmMatIn")), false));
  QVERIFY(FMsgs->records.isEmpty());
}

QTEST_MAIN(TestRights)
#include "test_rights.moc"
