#include "JournalSchema.h"

#include "TOpJournal.h"

QString JournalFormCode() { return QStringLiteral("TfrmOperationJournal"); }
QString JournalFormName() { return QStringLiteral("操作日志"); }

namespace {
// The administrators' grant of one window: the form, its "打开" and every role that can
// open the user or the rights manager.
void GrantToAdministrators(TDBAgent& agent, const QString& formCode, const QString& formName) {
  if (agent.RecordExist(QStringLiteral("select FormId from PV_Form where FormCode=%1").arg(QuotedStr(formCode)), false)) return;
  agent.ExecSQL(QStringLiteral("insert into PV_Form (FormCode, FormName) values (%1, %2)").arg(QuotedStr(formCode), QuotedStr(formName)));
  const int formId = agent.GetIdentity();
  agent.ExecSQL(QStringLiteral("insert into PV_Privilege (FormId, PrivilegeName) values (%1, '打开')").arg(formId));
  const int privilegeId = agent.GetIdentity();
  agent.ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) select distinct rp.RoleId, %1 from PV_RolePrivilege rp "
                               "inner join PV_Privilege p on p.PrivilegeId=rp.PrivilegeId inner join PV_Form f on f.FormId=p.FormId "
                               "where p.PrivilegeName='打开' and f.FormCode in ('TfrmUserManager', 'TfrmRightsManager')")
                    .arg(privilegeId));
}
}  // namespace

void EnsureJournalSchema(TDBAgent& agent) {
  EnsureJournalTables(agent);
  GrantToAdministrators(agent, JournalFormCode(), JournalFormName());
  agent.Query().finish();
}
