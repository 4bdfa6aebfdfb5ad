/*
 * Builds a known rights layout on a prepared test database and gives tests a text snapshot of the
 * rights tables. Make reads the ids Admin and the admin role already have, then inserts the clerk,
 * the clerk's role, one privilege grant, two stores and the store links. The lookups return 0 when
 * nothing matches. TRightsTest runs the schema setup first, since that supplies the agent A the
 * fixture is built on.
 */
#pragma once
// A small rights fixture on a prepared database: Admin with the role holding every
// privilege and two stores; "clerk" with the role 仓管员 (only 出仓单) and store A.
#include "DatabaseObjects.h"
#include "SchemaSupport.h"
#include "TDBAgent.h"
#include "TSqlDialect.h"

#include <QSqlRecord>
#include <QStringList>

struct TRightsFixture {
  int admin = 0, clerk = 0;
  int adminRole = 0, clerkRole = 0;
  int storeA = 0, storeB = 0;

  static TRightsFixture Make(TDBAgent& a) {
    TRightsFixture f;
    f.admin = a.GetFieldInt(QStringLiteral("select OperatorId from PV_Operator where OperatorName='Admin'"), 0);
    f.adminRole = a.GetFieldInt(QStringLiteral("select RoleId from PV_Role where RoleName=") + QuotedStr(AdminRoleName()), 0);
    // Each insert is followed at once by GetIdentity, so this insert-then-read order must hold or
    // the ids would belong to the wrong rows.
    a.ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('clerk', '')"));
    f.clerk = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values ('仓管员')"));
    f.clerkRole = a.GetIdentity();
    // If TfrmMatOut has no 打开 privilege, PrivilegeId yields 0 and that 0 is inserted rather than
    // the step failing.
    a.ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) values (%1, %2)")
                  .arg(f.clerkRole)
                  .arg(f.PrivilegeId(a, QStringLiteral("TfrmMatOut"))));
    a.ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(f.clerkRole).arg(f.clerk));
    a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库', 0, 1, 1)"));
    f.storeA = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('二号库', 0, 2, 1)"));
    f.storeB = a.GetIdentity();
    for (int s : {f.storeA, f.storeB})
      a.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(s).arg(f.admin));
    a.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(f.storeA).arg(f.clerk));
    return f;
  }

  int FormId(TDBAgent& a, const QString& formCode) const {
    return a.GetFieldInt(QStringLiteral("select FormId from PV_Form where FormCode=") + QuotedStr(formCode), 0);
  }
  // The privilege "打开" of a form.
  int PrivilegeId(TDBAgent& a, const QString& formCode) const {
    // Joins privilege to form on FormId and filters on both the form code and the privilege name;
    // no match gives the default 0.
    return a.GetFieldInt(QStringLiteral("select p.PrivilegeId from PV_Privilege p inner join PV_Form f on f.FormId=p.FormId "
                                        "where f.FormCode=%1 and p.PrivilegeName='打开'")
                             .arg(QuotedStr(formCode)),
                         0);
  }
};

// Every row of the operator, role and rights tables, as text: equal texts mean that
// nothing was written.
inline QString RightsSnapshot(TDBAgent& a) {
  QStringList out;
  // Each table is paired with its key column so rows come back in a stable order and two snapshots
  // of unchanged tables compare equal.
  const QList<QPair<QString, QString>> tables = {{QStringLiteral("PV_Operator"), QStringLiteral("OperatorId")},
                                                 {QStringLiteral("PV_Role"), QStringLiteral("RoleId")},
                                                 {QStringLiteral("PV_RoleOperator"), QStringLiteral("ROId")},
                                                 {QStringLiteral("PV_RolePrivilege"), QStringLiteral("RPId")},
                                                 {QStringLiteral("PV_StoreOperator"), QStringLiteral("SOId")}};
  for (const auto& t : tables) {
    // Table names are interleaved with their rows, so a row count that shifts between tables still
    // changes the text.
    out << t.first;
    for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select * from %1 order by %2").arg(t.first, t.second))) {
      QStringList cells;
      // Cells are joined with '|' and rows with newlines.
      for (int i = 0; i < r.count(); ++i) cells << TDBAgent::VarToStr(r.value(i));
      out << cells.join(QLatin1Char('|'));
    }
  }
  return out.join(QLatin1Char('\n'));
}

// A test on the rights fixture with Admin logged in: StartRightsTest() from init(),
// FinishSchemaTest() from cleanup().
class TRightsTest : public TSchemaTest {
protected:
  void StartRightsTest() {
    StartSchemaTest();
    // With no agent, the fixture is skipped and F keeps its zero ids.
    if (!A) return;
    F = TRightsFixture::Make(*A);
    App->FOprID = F.admin;
    App->FOperator = QStringLiteral("Admin");
    // Drops messages raised during setup so each test sees only its own.
    FMsgs->Clear();
  }

  TRightsFixture F;
};
