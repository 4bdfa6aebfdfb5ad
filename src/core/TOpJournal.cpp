/*
 * Keeps a hash-chained operation journal on the agent's database and verifies it. JournalNote()
 * queues entries on the agent while a transaction is open. WriteNotedJournal(), called before the
 * commit, locks the head row and appends each queued entry with the next sequence number and a
 * hash over its fields and the previous hash. It then moves the head to the last entry.
 * CheckJournal() reads the entries in id order and recomputes each hash, comparing sequence,
 * content, link and head to find edited, deleted and inserted entries. The row helpers build the
 * before/after detail of master-data writes.
 */
#include "TOpJournal.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TDM.h"
#include "TMessages.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSysInfo>
#include <atomic>

namespace {
// Read by JournalNote and WriteNotedJournal; atomic, so a flip from another thread is seen without
// a lock.
std::atomic<bool> GJournalOn{true};

// Whether the journal's tables exist on the agent's database (asked once per agent).
bool HasJournalTables(TDBAgent& agent) {
  // FJournalTables caches the answer per agent: -1 unknown, 0 missing, 1 present. It becomes 1
  // only when both tables are listed, and names are compared case-insensitively.
  if (agent.FJournalTables < 0) {
    const QStringList tables = agent.Connection().tables(QSql::Tables);
    bool journal = false, head = false;
    for (const QString& t : tables) {
      if (t.compare(JournalTableName(), Qt::CaseInsensitive) == 0) journal = true;
      if (t.compare(JournalHeadTableName(), Qt::CaseInsensitive) == 0) head = true;
    }
    agent.FJournalTables = journal && head ? 1 : 0;
  }
  return agent.FJournalTables == 1;
}

// The length prefix keeps the encoding unambiguous. ("ab","c") writes 2:ab;1:c; while ("a","bc")
// writes 1:a;2:bc;, so moving characters between fields changes the hash. Lengths count UTF-8
// bytes, not characters.
void AppendField(QByteArray& out, const QByteArray& bytes) {
  out += QByteArray::number(bytes.size());
  out += ':';
  out += bytes;
  out += ';';
}

// Host name read once and kept for the life of the process.
QString ComputerName() {
  static const QString name = QSysInfo::machineHostName();
  return name;
}

// A lost connection goes through the agent's own path. Any other failure raises ESqlError with the
// query's error, the SQL and the agent's current action. The function never returns.
[[noreturn]] void FailQuery(TDBAgent& agent, const QSqlQuery& q, const QString& sql) {
  if (agent.NoteConnectionLoss(q.lastError())) agent.ThrowConnectionLost(sql, false);
  throw ESqlError(q.lastError().text(), sql, agent.FAction);
}
}  // namespace

QString JournalTableName() { return QStringLiteral("OpJournal"); }
QString JournalHeadTableName() { return QStringLiteral("OpJournalHead"); }

// Returns five statements in a fixed order that EnsureJournalTables indexes into. Entries 0 to 2
// create OpJournal and its two indexes, 3 creates OpJournalHead, and 4 seeds its one row with
// sequence 0 and an empty hash. Kinds differ only in the id column, the big and memo types, and
// the MySQL table options.
QStringList JournalTableStatements(TDBType kind) {
  QString id, big, memo, tail;
  switch (kind) {
    case QXDBT_MYSQL:
      id = QStringLiteral("JournalId bigint not null auto_increment primary key");
      big = QStringLiteral("bigint");
      memo = QStringLiteral("longtext");
      tail = QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
      break;
    case QXDBT_MSSQL:
      id = QStringLiteral("JournalId bigint identity(1,1) not null primary key");
      big = QStringLiteral("bigint");
      memo = QStringLiteral("nvarchar(max)");
      break;
    case QXDBT_ACCESS:
      id = QStringLiteral("JournalId counter primary key");
      big = QStringLiteral("Integer");
      memo = QStringLiteral("Memo");
      break;
    default:
      id = QStringLiteral("JournalId integer primary key autoincrement");
      big = QStringLiteral("bigint");
      memo = QStringLiteral("text");
      break;
  }
  const bool national = kind == QXDBT_MSSQL;
  // Example: text(50) gives nvarchar(50) on SQL Server and varchar(50) elsewhere.
  auto text = [&](int n) { return QStringLiteral("%1varchar(%2)").arg(national ? QStringLiteral("n") : QString()).arg(n); };
  // %5 fills both Action and ObjectKind, so both are 50 wide. WriteNotedJournal cuts values to
  // these widths before hashing.
  return {
      QStringLiteral("create table OpJournal (%1, Seq %2 not null, OpTime varchar(19) not null, OperatorId integer, "
                     "OperatorName %3, Computer %4, Action %5 not null, ObjectKind %5, ObjectCode %6, Detail %7, "
                     "PrevHash varchar(64) not null, Hash varchar(64) not null)%8")
          .arg(id, big, text(50), text(100), text(50), text(255), memo, tail),
      // the window's date range and its list of actions read these instead of every entry
      QStringLiteral("create index IX_OpJournal_OpTime on OpJournal (OpTime)"),
      QStringLiteral("create index IX_OpJournal_Action on OpJournal (Action)"),
      QStringLiteral("create table OpJournalHead (HeadId integer not null primary key, LastSeq %1 not null, LastHash varchar(64) not null)%2")
          .arg(big, tail),
      QStringLiteral("insert into OpJournalHead (HeadId, LastSeq, LastHash) values (1, 0, '')"),
  };
}

// The cache is reset before the check, so the database is asked again. Only a missing table is
// created, with its own statements. The cache is reset once more so the next HasJournalTables sees
// the new tables. A second call finds both tables and creates nothing.
void EnsureJournalTables(TDBAgent& agent) {
  agent.FJournalTables = -1;
  if (HasJournalTables(agent)) return;
  const QStringList tables = agent.Connection().tables(QSql::Tables);
  auto has = [&](const QString& name) {
    for (const QString& t : tables)
      if (t.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  const QStringList statements = JournalTableStatements(agent.DBType());
  if (!has(JournalTableName()))
    for (int i = 0; i < 3; ++i) agent.ExecSQL(statements.at(i));
  if (!has(JournalHeadTableName()))
    for (int i = 3; i < 5; ++i) agent.ExecSQL(statements.at(i));
  agent.Query().finish();
  agent.FJournalTables = -1;
}

void SetJournalEnabled(bool on) { GJournalOn = on; }
bool JournalEnabled() { return GJournalOn; }

// Each note is a four-item list: action, kind, code and detail. Detail is compact JSON, or a null
// string for an empty object. Inside an open transaction the note is only queued, and a rollback
// drops it. Otherwise a transaction is opened just to carry the note, and its Commit writes it
// through WriteNotedJournal.
void JournalNote(TDBAgent& agent, const QString& action, const QString& objectKind, const QString& objectCode, const QJsonObject& detail) {
  if (!GJournalOn) return;
  const QString text = detail.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact));
  if (agent.FInTransaction) {
    agent.FJournalNotes.append(QStringList{action, objectKind, objectCode, text});
    return;
  }
  TTransaction tr(agent);  // writes the note at its commit
  agent.FJournalNotes.append(QStringList{action, objectKind, objectCode, text});
  tr.Commit();
}

// An empty list is a marker. It makes the queue non-empty, so WriteNotedJournal adds no entry for
// the action name, and it is then removed before anything is written.
void JournalNothing(TDBAgent& agent) { agent.FJournalNotes.append(QStringList()); }

// Does nothing when there is no connected data module with an agent.
void JournalNote(const QString& action, const QString& objectKind, const QString& objectCode, const QJsonObject& detail) {
  if (!DM || !DM->Connected() || !DM->DBAgent()) return;
  JournalNote(*DM->DBAgent(), action, objectKind, objectCode, detail);
}

// Every stored column except JournalId and Hash goes into the hash. Changing content, sequence or
// link breaks the chain, while the id is checked only through the order entries are read in.
QByteArray JournalEntryHash(qint64 seq, const QString& time, qint64 operatorId, const QString& operatorName, const QString& computer,
                            const QString& action, const QString& objectKind, const QString& objectCode, const QString& detail,
                            const QByteArray& prevHash) {
  QByteArray data;
  data.reserve(256 + detail.size() * 3);
  AppendField(data, QByteArray::number(seq));
  AppendField(data, time.toUtf8());
  AppendField(data, QByteArray::number(operatorId));
  AppendField(data, operatorName.toUtf8());
  AppendField(data, computer.toUtf8());
  AppendField(data, action.toUtf8());
  AppendField(data, objectKind.toUtf8());
  AppendField(data, objectCode.toUtf8());
  AppendField(data, detail.toUtf8());
  AppendField(data, prevHash);
  return QCryptographicHash::hash(data, QCryptographicHash::Blake2b_256).toHex();
}

// The queue is emptied by the swap first, so it is clear after this call even when the journal is
// off, the tables are missing or a write throws.
void WriteNotedJournal(TDBAgent& agent) {
  QList<QStringList> notes;
  notes.swap(agent.FJournalNotes);
  if (!GJournalOn) return;
  // Example: with FAction "X", an empty queue becomes one entry ["X","","",""]. A queue holding
  // only a JournalNothing mark [[]] keeps the name out and ends up empty after the next line.
  if (notes.isEmpty() && !agent.FAction.isEmpty()) notes.append(QStringList{agent.FAction, {}, {}, {}});
  notes.removeIf([](const QStringList& n) { return n.isEmpty(); });  // JournalNothing's marks
  if (notes.isEmpty() || !HasJournalTables(agent)) return;

  // The head row carries the chain's end; on a server the row lock keeps two sessions
  // from appending after the same entry. (SQLite: the writing transaction already holds
  // the file's write lock.)
  QSqlQuery q(agent.Connection());
  QString headSql = QStringLiteral("select LastSeq, LastHash from OpJournalHead where HeadId=1");
  if (agent.DBType() == QXDBT_MYSQL) headSql += QStringLiteral(" for update");
  else if (agent.DBType() == QXDBT_MSSQL) headSql.replace(QStringLiteral("OpJournalHead where"), QStringLiteral("OpJournalHead with (updlock, rowlock) where"));
  if (!q.exec(headSql)) FailQuery(agent, q, headSql);
  qint64 seq = 0;
  QByteArray prev;
  // A missing head row is recreated with sequence 0 and an empty hash. The first entry then gets
  // sequence 1 and an empty previous hash, which is what CheckJournal expects at the start.
  if (q.next()) {
    seq = q.value(0).toLongLong();
    prev = q.value(1).toString().toLatin1();
  } else {
    const QString init = QStringLiteral("insert into OpJournalHead (HeadId, LastSeq, LastHash) values (1, 0, '')");
    q.finish();
    if (!q.exec(init)) FailQuery(agent, q, init);
  }
  q.finish();

  // All entries of one commit share one time, operator and computer. The time comes from
  // Msg().Now(), so an installed service sets the clock.
  const QString time = Msg().Now().toString(QLatin1String(DateTimeFormat));
  const qint64 oprId = App ? App->FOprID : 0;
  const QString oprName = App ? App->FOperator : QString();
  const QString insert = QStringLiteral(
      "insert into OpJournal (Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, PrevHash, Hash) "
      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  QSqlQuery ins(agent.Connection());
  if (!ins.prepare(insert)) FailQuery(agent, ins, insert);
  for (const QStringList& n : notes) {
    ++seq;
    // Values are cut to their column widths before hashing, so the hash covers exactly what is
    // stored and the check recomputes the same value. Detail is a memo column and is not cut.
    const QString action = n.value(0).left(50), kind = n.value(1).left(50), code = n.value(2).left(255), detail = n.value(3);
    const QByteArray hash = JournalEntryHash(seq, time, oprId, oprName.left(50), ComputerName().left(100), action, kind, code, detail, prev);
    ins.bindValue(0, seq);
    ins.bindValue(1, time);
    ins.bindValue(2, oprId);
    ins.bindValue(3, oprName.left(50));
    ins.bindValue(4, ComputerName().left(100));
    ins.bindValue(5, action);
    ins.bindValue(6, kind);
    ins.bindValue(7, code);
    ins.bindValue(8, detail);
    ins.bindValue(9, QString::fromLatin1(prev));
    ins.bindValue(10, QString::fromLatin1(hash));
    if (!ins.exec()) FailQuery(agent, ins, insert);
    // Each hash becomes the next entry's previous hash, chaining this commit's entries in order.
    prev = hash;
  }
  ins.finish();
  // The head moves only after every insert has succeeded. A failure throws before this point, so
  // the transaction's rollback removes the entries and the head stays as it was.
  const QString head = QStringLiteral("update OpJournalHead set LastSeq=?, LastHash=? where HeadId=1");
  QSqlQuery up(agent.Connection());
  if (!up.prepare(head)) FailQuery(agent, up, head);
  up.bindValue(0, seq);
  up.bindValue(1, QString::fromLatin1(prev));
  if (!up.exec()) FailQuery(agent, up, head);
}

// An invalid or null key returns an empty map without a query, and only the first row read is
// used. Password-named columns and NULL columns are left out. A column set to NULL therefore shows
// in JournalChange as present only on one side.
QVariantMap JournalRowFields(TDBAgent& agent, const QString& table, const QString& keyField, const QVariant& keyValue) {
  QVariantMap fields;
  if (!keyValue.isValid() || keyValue.isNull()) return fields;
  const QList<QSqlRecord> rows =
      agent.ReadRows(QStringLiteral("select * from %1 where %2=%3").arg(table, keyField, TDBAgent::KeyLiteral(keyValue)));
  if (rows.isEmpty()) return fields;
  const QSqlRecord& r = rows.first();
  for (int i = 0; i < r.count(); ++i) {
    if (r.fieldName(i).contains(QLatin1String("Password"), Qt::CaseInsensitive)) continue;
    if (r.isNull(i)) continue;
    fields.insert(r.fieldName(i), TDBAgent::VarToStr(r.value(i)));
  }
  return fields;
}

// Walks the union of keys, before's keys first. When both maps are non-empty, a column with equal
// text on both sides is dropped. When either map is empty, nothing is dropped and only the
// non-empty side appears. Example: before {Code:1, Name:A} and after {Code:1, Name:B} give
// {before:{Name:A}, after:{Name:B}}.
QJsonObject JournalChange(const QVariantMap& before, const QVariantMap& after) {
  QJsonObject b, a;
  QStringList keys = before.keys();
  for (const QString& k : after.keys())
    if (!keys.contains(k)) keys << k;
  for (const QString& k : keys) {
    if (k.contains(QLatin1String("Password"), Qt::CaseInsensitive)) continue;
    const QString vb = before.value(k).toString(), va = after.value(k).toString();
    if (!before.isEmpty() && !after.isEmpty() && vb == va && before.contains(k) == after.contains(k)) continue;
    if (before.contains(k)) b.insert(k, vb);
    if (after.contains(k)) a.insert(k, va);
  }
  QJsonObject change;
  if (!before.isEmpty()) change.insert(QStringLiteral("before"), b);
  if (!after.isEmpty()) change.insert(QStringLiteral("after"), a);
  return change;
}

QString JournalObjectKind(const QString& table) {
  static const QHash<QString, QString> kinds{
      {QStringLiteral("mstore"), QStringLiteral("仓库")},       {QStringLiteral("material"), QStringLiteral("物料")},
      {QStringLiteral("mptype"), QStringLiteral("物料类别")},   {QStringLiteral("mpbrand"), QStringLiteral("品牌")},
      {QStringLiteral("mpmodel"), QStringLiteral("型号")},      {QStringLiteral("mpunit"), QStringLiteral("计量单位")},
      {QStringLiteral("vendor"), QStringLiteral("供应商")},     {QStringLiteral("client"), QStringLiteral("客户")},
      {QStringLiteral("department"), QStringLiteral("部门")},   {QStringLiteral("project"), QStringLiteral("工程")},
      {QStringLiteral("employee"), QStringLiteral("员工")},     {QStringLiteral("mbatch"), QStringLiteral("批次")},
      {QStringLiteral("pv_operator"), QStringLiteral("用户")},  {QStringLiteral("pv_role"), QStringLiteral("角色")},
  };
  // Lookup uses the lower-cased name; an unknown table comes back in its original case.
  return kinds.value(table.toLower(), table);
}

// The row is read again after the write, and when it is gone, before supplies the object. The
// first non-empty column whose name ends in "Code" wins, else one ending in "Name", else the id.
// The map is ordered by key, so among several such columns the alphabetically first is used.
void JournalMasterRow(TDBAgent& agent, const QString& action, const QString& table, const QString& keyField, const QVariant& id,
                      const QVariantMap& before) {
  const QVariantMap after = JournalRowFields(agent, table, keyField, id);
  const QVariantMap& row = after.isEmpty() ? before : after;
  QString object;
  for (const char* suffix : {"Code", "Name"})
    for (auto it = row.cbegin(); it != row.cend() && object.isEmpty(); ++it)
      if (it.key().endsWith(QLatin1String(suffix)) && !it.value().toString().isEmpty()) object = it.value().toString();
  if (object.isEmpty()) object = id.toString();
  JournalNote(agent, action, JournalObjectKind(table), object, JournalChange(before, after));
}

// Each entry is checked in a fixed order. A sequence not above the previous one means an
// insertion. A hash mismatch means changed content, a gap means deleted entries, and a wrong
// previous hash means a replaced link. Only the first fault is kept, and entries after it are not
// counted. An empty journal with an untouched head passes with 0 entries.
TJournalCheck CheckJournal(TDBAgent& agent, const std::function<bool(qsizetype)>& progress) {
  TJournalCheck result;
  if (!HasJournalTables(agent)) {
    result.ok = false;
    result.message = QStringLiteral("找不到操作日志表！");
    return result;
  }
  // the chain's end as the program last wrote it
  auto readHead = [&](qint64& seq, QByteArray& hash) {
    const QList<QSqlRecord> head = agent.ReadRows(QStringLiteral("select LastSeq, LastHash from OpJournalHead where HeadId=1"), false);
    seq = head.isEmpty() ? 0 : head.first().value(0).toLongLong();
    hash = head.isEmpty() ? QByteArray() : head.first().value(1).toString().toLatin1();
  };
  qint64 headSeq = 0;
  QByteArray headHash;
  readHead(headSeq, headHash);

  qint64 lastSeq = 0, lastId = 0;
  QByteArray lastHash;
  bool broken = false;
  qint64 beyondId = 0, beyondSeq = 0;  // the first entry past the head read at the start
  auto fail = [&](qint64 id, const QString& text) {
    broken = true;
    result.ok = false;
    result.brokenId = id;
    result.message = text;
  };
  agent.ForEachRow(
      QStringLiteral("select JournalId, Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, "
                     "PrevHash, Hash from OpJournal order by JournalId"),
      [&](const QSqlQuery& q) {
        if (broken) return;
        ++result.entries;
        const qint64 id = q.value(0).toLongLong();
        // A NULL sequence reads as -1, never above lastSeq, so such an entry is reported as
        // inserted.
        const qint64 seq = q.value(1).isNull() ? -1 : q.value(1).toLongLong();
        const QByteArray prev = q.value(10).toString().toLatin1();
        const QByteArray stored = q.value(11).toString().toLatin1();
        // An entry past the head read at the start may have been committed by another session
        // during the check. It is judged only after the head is read again.
        if (seq > headSeq && beyondId == 0) {
          // written after the check began, or never by the program: decided at the end
          beyondId = id;
          beyondSeq = seq;
        }
        const QByteArray hash = JournalEntryHash(seq, q.value(2).toString(), q.value(3).toLongLong(), q.value(4).toString(),
                                                 q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                                                 q.value(8).toString(), q.value(9).toString(), prev);
        // Example: sequences 1, 2, 5 with matching hashes fail at the third entry, with 2 entries
        // deleted, sequences 3 to 4.
        if (seq <= lastSeq) {
          fail(id, QStringLiteral("操作日志第 %1 号记录是后来插入的（序号 %2 不接续前一条记录）。").arg(id).arg(seq));
        } else if (hash != stored) {
          fail(id, QStringLiteral("操作日志第 %1 号记录（序号 %2）的内容已被改动。").arg(id).arg(seq));
        } else if (seq > lastSeq + 1) {
          fail(id, QStringLiteral("操作日志第 %1 号记录之前有 %2 条记录被删除（缺少序号 %3 至 %4）。")
                       .arg(id)
                       .arg(seq - lastSeq - 1)
                       .arg(lastSeq + 1)
                       .arg(seq - 1));
        } else if (prev != lastHash) {
          fail(id, QStringLiteral("操作日志第 %1 号记录（序号 %2）与前一条记录接不上：记录被插入或替换。").arg(id).arg(seq));
        }
        lastSeq = seq;
        lastId = id;
        lastHash = stored;
      },
      progress, false);
  // An entry beyond even the re-read head was never counted by any commit. It is reported ahead
  // of, and in place of, any earlier fault.
  if (beyondId != 0 || !broken) readHead(headSeq, headHash);
  if (beyondId != 0 && beyondSeq > headSeq) {
    fail(beyondId, QStringLiteral("操作日志第 %1 号记录是后来插入的（程序没有写过序号 %2）。").arg(beyondId).arg(beyondSeq));
    return result;
  }
  if (broken) return result;
  // the end of the chain: entries removed from the end leave the head further on
  if (headSeq > lastSeq) {
    fail(0, QStringLiteral("操作日志末尾有 %1 条记录被删除（最后应为序号 %2）。").arg(headSeq - lastSeq).arg(headSeq));
  } else if (headSeq == lastSeq && headHash != lastHash) {
    fail(lastId, QStringLiteral("操作日志第 %1 号记录（序号 %2）不是本程序写入的最后一条记录：记录被替换。").arg(lastId).arg(lastSeq));
  } else {
    result.message = QStringLiteral("操作日志完整：共 %1 条记录，校验通过。").arg(result.entries);
  }
  return result;
}
