/*
 * Makes sure the operation journal exists in a database: its tables first, then the right of its
 * window, and finally it finishes the agent's query.
 */
#include "JournalSchema.h"

#include "SchemaUpgrade.h"
#include "TOpJournal.h"

QString JournalFormCode() { return QStringLiteral("TfrmOperationJournal"); }
QString JournalFormName() { return QStringLiteral("操作日志"); }


void EnsureJournalSchema(TDBAgent& agent) {
  EnsureJournalTables(agent);
  TAgentSchemaTarget target(agent);
  AddAdministratorFormRight(target, JournalFormCode(), JournalFormName());
  agent.Query().finish();
}
