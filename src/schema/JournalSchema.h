#pragma once
// The operation journal's place in a database: its tables and the right of its window
// (form "TfrmOperationJournal", privilege "打开"), for new databases and the upgrade.
#include "TDBAgent.h"

// The form code and name of the journal window.
QString JournalFormCode();  // "TfrmOperationJournal"
QString JournalFormName();  // "操作日志"

// Creates the journal tables when missing and, when the form is missing, adds it with
// its "打开" privilege granted to every role that holds 用户管理 or 权限管理.
void EnsureJournalSchema(TDBAgent& agent);

