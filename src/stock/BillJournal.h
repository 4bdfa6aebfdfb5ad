#pragma once
// A stored bill as the operation journal keeps it: header, lines and totals, compact,
// read inside the action's transaction before and after it writes.
#include "TDBAgent.h"

#include <QJsonObject>

// {"code","date","remark","lines":[[item, material code, material name, store, "S"/"H",
// amount, price], ...], "count","amount","money"}; empty when the bill is not stored.
QJsonObject StoredBillSnapshot(TDBAgent& agent, int billId);
// Notes the journal entry of a bill action: kind caption as the object kind, the bill code
// as the object, before and after (either may be empty).
void JournalBill(TDBAgent& agent, const QString& action, const QString& kindCaption, const QString& billCode,
                 const QJsonObject& before, const QJsonObject& after);
