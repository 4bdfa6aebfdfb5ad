#pragma once
// The operation journal: one entry per user action that writes, stored in the same
// transaction as the action itself. Each entry holds a hash of its content chained to
// the previous entry's hash, so an entry changed, removed or inserted by hand in the
// database is found by CheckJournal. The program only ever appends entries.
//
// Writing: a routine inside a transaction calls JournalNote() with the action and the
// object; the transaction guard writes the noted entries just before its COMMIT, and a
// rollback drops them. A transaction of RunStockAction that noted nothing is journalled
// under its action's name. Outside a transaction JournalNote() writes its entry in a
// transaction of its own.
#include "TDBAgent.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <functional>

// Table names.
QString JournalTableName();      // "OpJournal"
QString JournalHeadTableName();  // "OpJournalHead"

// The statements that create the journal's two tables and index on a kind.
QStringList JournalTableStatements(TDBType kind);
// Creates the tables when missing (new databases and the schema upgrade). Safe to call
// on every connection.
void EnsureJournalTables(TDBAgent& agent);

// Whether entries are written at all (on by default; the benchmark compares).
void SetJournalEnabled(bool on);
bool JournalEnabled();

// Notes an entry for the open transaction (or writes it at once without one).
// detail: compact JSON of what changed (may be empty). Never pass a password or its hash.
void JournalNote(TDBAgent& agent, const QString& action, const QString& objectKind = {}, const QString& objectCode = {},
                 const QJsonObject& detail = {});
// Marks the open transaction as one that changed nothing worth an entry (a named action
// that found nothing to do): no entry is written for it unless another is noted.
void JournalNothing(TDBAgent& agent);
// Notes an entry on the data module's agent (nothing when no database is connected).
void JournalNote(const QString& action, const QString& objectKind = {}, const QString& objectCode = {},
                 const QJsonObject& detail = {});

// Used by TTransaction just before COMMIT: writes the noted entries (and the entry of a
// named action that noted none); raises on failure so the action rolls back with them.
void WriteNotedJournal(TDBAgent& agent);

// ---- before and after of a changed row
// The columns of one row as text (NULL left out); an empty map when the row is missing.
// Columns whose name contains "Password" are never read.
QVariantMap JournalRowFields(TDBAgent& agent, const QString& table, const QString& keyField, const QVariant& keyValue);
// {"before": {...}, "after": {...}} holding only the columns that differ (all of them
// for a new or a deleted row).
QJsonObject JournalChange(const QVariantMap& before, const QVariantMap& after);

// What the journal calls a master-data table ("MStore" → "仓库"); the table's own name
// when it has none.
QString JournalObjectKind(const QString& table);
// Notes the entry of a master-data write inside its transaction: `before` as read before
// the write (empty for a new row); the row is read again for after (empty when deleted).
// The object is the row's code, else its name, else its id.
void JournalMasterRow(TDBAgent& agent, const QString& action, const QString& table, const QString& keyField, const QVariant& id,
                      const QVariantMap& before);

// ---- the check
struct TJournalCheck {
  bool ok = true;
  qint64 entries = 0;     // entries read
  qint64 brokenId = 0;    // JournalId of the first broken entry (0: none, or the end)
  QString message;        // Chinese, for the user
};
// Streams the whole journal in id order and recomputes the chain. progress(entries read)
// every thousand entries; false from it stops with EKorvathError "读取已取消".
TJournalCheck CheckJournal(TDBAgent& agent, const std::function<bool(qsizetype)>& progress = {});

// The hash of one entry (BLAKE2b-256, 64 hex digits) over its stored fields, each written
// as its UTF-8 length, ":", its bytes and ";", and the previous entry's hash.
QByteArray JournalEntryHash(qint64 seq, const QString& time, qint64 operatorId, const QString& operatorName,
                            const QString& computer, const QString& action, const QString& objectKind,
                            const QString& objectCode, const QString& detail, const QByteArray& prevHash);
