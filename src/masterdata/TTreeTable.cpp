/*
 * Wraps one table of rows that point to a parent, with the column names supplied to the
 * constructor. Tree operations become SQL run through a TDBAgent: the one given, or the data
 * module's current agent when that is null. The reads (Children, ParentOf, SubtreeIds) feed the
 * writes. SetParent and DeleteSubtree check existence, loops and references before opening a
 * transaction, and Insert, Rename, SetParent and DeleteSubtree journal each changed row inside
 * that transaction. Store tables get extra handling: the creating operator is granted each new
 * store, and deleting stores clears their grants.
 */
#include "TTreeTable.h"
#include "TOpJournal.h"

#include "Entities.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "TDBAgent.h"
#include "TDM.h"
#include "TSqlDialect.h"

#include <QSet>
#include <functional>

TTreeTable::TTreeTable(TDBAgent* agent, QString table, QString fieldId, QString fieldName, QString fieldTopId,
                       QString fieldSortNum)
    : FDBAgent(agent), FTableName(std::move(table)), FFieldId(std::move(fieldId)), FFieldName(std::move(fieldName)),
      FFieldTopId(std::move(fieldTopId)), FFieldSortNum(std::move(fieldSortNum)) {}

// Resolved on every call rather than in the constructor, so a null agent follows whatever
// connection the data module holds at that moment; with none, it raises 数据库未连接！.
TDBAgent& TTreeTable::Agent() const {
  if (FDBAgent) return *FDBAgent;
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

// Falls back to 255 when the table is not in the catalogue, the field is missing, or its recorded
// size is zero or less.
int TTreeTable::NameSize() const {
  if (const TEntityMeta* meta = CatalogueTable(FTableName)) {
    const int i = meta->IndexOf(FFieldName);
    if (i >= 0 && meta->Fields().at(i).Size() > 0) return meta->Fields().at(i).Size();
  }
  return 255;
}

QString TTreeTable::RowWord() const {
  if (FTableName.compare(TMPTypeEntity::tn(), Qt::CaseInsensitive) == 0) return QStringLiteral("类型");
  if (FTableName.compare(TDepartmentEntity::tn(), Qt::CaseInsensitive) == 0) return QStringLiteral("部门");
  if (FTableName.compare(TMStoreEntity::tn(), Qt::CaseInsensitive) == 0) return QStringLiteral("仓库");
  return QStringLiteral("节点");
}

// These tables point into this hierarchy, and DeleteSubtree refuses when any of them uses a row
// being deleted. Other hierarchies return an empty list, so no reference blocks their deletion.
QList<TTreeReference> TTreeTable::References() const {
  if (FTableName.compare(TMStoreEntity::tn(), Qt::CaseInsensitive) == 0)
    return {{TMDocumentDetailEntity::tn(), TMDocumentDetailEntity::fnStoreId(), QStringLiteral("单据")},
            {TMStockEntity::tn(), TMStockEntity::fnStoreId(), QStringLiteral("库存")},
            {TMSettleEntity::tn(), TMSettleEntity::fnStoreId(), QStringLiteral("结账记录")}};
  if (FTableName.compare(TMPTypeEntity::tn(), Qt::CaseInsensitive) == 0)
    return {{TMaterialEntity::tn(), TMaterialEntity::fnTypeId(), QStringLiteral("物料")}};
  if (FTableName.compare(TDepartmentEntity::tn(), Qt::CaseInsensitive) == 0)
    return {{TEmployeeEntity::tn(), TEmployeeEntity::fnDepartmentId(), QStringLiteral("员工")},
            {TMDocumentDetailEntity::tn(), TMDocumentDetailEntity::fnDepartmentId(), QStringLiteral("单据")}};
  return {};
}

// Returns only Active rows, ordered by sort number and then by id, so rows with equal sort numbers
// still come out in a stable order.
QList<TTreeRow> TTreeTable::Children(int parentId) const {
  TIdNameList list;
  Agent().LoadStrings(QStringLiteral("select %1, %2 from %3 where %4 = %5 and Active=1 order by %6, %1")
                          .arg(FFieldId, FFieldName, FTableName, FFieldTopId, SqlNum(parentId), FFieldSortNum),
                      list);
  QList<TTreeRow> rows;
  for (const TIdName& r : list) rows.append({r.id, r.name});
  return rows;
}

QList<int> TTreeTable::AllChildIds(int parentId) const {
  TIdNameList list;
  // The id column is selected twice because LoadStrings fills id/name pairs; only the id is kept.
  // Inactive rows are included so that a subtree walk reaches every descendant.
  Agent().LoadStrings(QStringLiteral("select %1, %1 from %2 where %3 = %4")
                          .arg(FFieldId, FTableName, FFieldTopId, SqlNum(parentId)),
                      list);
  QList<int> ids;
  for (const TIdName& r : list) ids << r.id;
  return ids;
}

int TTreeTable::ParentOf(int id) const {
  const QVariant v = Agent().GetFieldVar(QStringLiteral("select %1 from %2 where %3 = %4")
                                             .arg(FFieldTopId, FTableName, FFieldId, SqlNum(id)));
  // An invalid variant means no row matched, giving -1; a NULL parent column counts as top level,
  // giving 0.
  if (!v.isValid()) return -1;
  return v.isNull() ? 0 : v.toInt();
}

QString TTreeTable::NameOf(int id) const {
  return Agent().GetFieldStr(QStringLiteral("select %1 from %2 where %3 = %4").arg(FFieldName, FTableName, FFieldId, SqlNum(id)), QString());
}

bool TTreeTable::NameExists(const QString& name) const {
  return Agent().RecordExist(QStringLiteral("select * from %1 where %2=%3").arg(FTableName, FFieldName, QuotedStr(name)));
}

int TTreeTable::Insert(int parentId, const QString& name) {
  TDBAgent& agent = Agent();
  TTransaction tr(agent);
  // The next sort number is the largest among the new row's siblings plus one: siblings at 1 and 4
  // give 5. The 0 is the fallback value passed to GetFieldInt.
  const int sortNum = agent.GetFieldInt(QStringLiteral("select max(%1) from %2 where %3 = %4")
                                            .arg(FFieldSortNum, FTableName, FFieldTopId, SqlNum(parentId)),
                                        0) + 1;
  agent.ExecSQL(QStringLiteral("Insert into %1(%2,%3,%4, Active) values(%5,%6,%7,%8)")
                    .arg(FTableName, FFieldTopId, FFieldName, FFieldSortNum, SqlNum(parentId), QuotedStr(name),
                         SqlNum(sortNum), SqlNum(1)));
  // Read right after the insert, on the same agent and inside the same transaction, so it names
  // the row just written.
  const int id = agent.GetIdentity();
  JournalMasterRow(agent, QStringLiteral("新增资料"), FTableName, FFieldId, id, {});
  // a store is the creating operator's to use at once, as with the store editor
  const bool store = FTableName.compare(TMStoreEntity::tn(), Qt::CaseInsensitive) == 0 && App && App->FOprID > 0;
  if (store)
    agent.ExecSQL(QStringLiteral("insert into %1 (%2, %3) values (%4, %5)")
                      .arg(TPV_StoreOperatorEntity::tn(), TPV_StoreOperatorEntity::fnStoreId(), TPV_StoreOperatorEntity::fnOperatorId(),
                           SqlNum(id), SqlNum(App->FOprID)));
  tr.Commit();
  // Updated only after the commit, so the in-memory grant list gains the store only once its
  // insert has been committed.
  if (store) App->FAuthorizedStores.append(QString::number(id));
  return id;
}

void TTreeTable::Rename(int id, const QString& name) {
  TDBAgent& agent = Agent();
  TTransaction tr(agent);
  // The fields are captured before the update so that the journal entry can record the old values
  // against the new.
  const QVariantMap before = JournalRowFields(agent, FTableName, FFieldId, id);
  agent.ExecSQL(QStringLiteral("Update %1 set %2 = %3 where %4 = %5").arg(FTableName, FFieldName, QuotedStr(name), FFieldId, SqlNum(id)));
  JournalMasterRow(agent, QStringLiteral("修改资料"), FTableName, FFieldId, id, before);
  tr.Commit();
}

bool TTreeTable::IsInSubtree(int id, int candidate) const {
  // walk up from the candidate; a broken chain (a loop in TopId) ends the walk
  QSet<int> seen;
  int current = candidate;
  // Stops at 0 (top level) or at -1 (a missing row). With id 4 and candidate 9, the chain 9→7→4
  // returns true on reaching 4; the chain 9→7→0 returns false.
  while (current > 0 && !seen.contains(current)) {
    if (current == id) return true;
    seen.insert(current);
    current = ParentOf(current);
  }
  return false;
}

bool TTreeTable::SetParent(int id, int newParentId) {
  // The cheap argument checks come first: the root cannot move, a row cannot be its own parent,
  // and negative parents are refused.
  if (id <= 0 || newParentId == id || newParentId < 0) return false;
  const int parent = ParentOf(id);
  // A missing row (-1) or an unchanged parent writes nothing.
  if (parent < 0 || parent == newParentId) return false;
  // Refuses to move a row under its own descendant, which would detach that branch into a loop.
  if (IsInSubtree(id, newParentId)) return false;
  // ParentOf returns -1 only for an absent row, so this confirms the new parent exists; the top
  // level (0) needs no check.
  if (newParentId > 0 && ParentOf(newParentId) < 0) return false;  // no such parent
  TDBAgent& agent = Agent();
  TTransaction tr(agent);
  const QVariantMap before = JournalRowFields(agent, FTableName, FFieldId, id);
  agent.ExecSQL(QStringLiteral("Update %1 set %2=%3 where %4 = %5").arg(FTableName, FFieldTopId, SqlNum(newParentId), FFieldId, SqlNum(id)));
  JournalMasterRow(agent, QStringLiteral("修改资料"), FTableName, FFieldId, id, before);
  tr.Commit();
  return true;
}

void TTreeTable::Move(int id, bool up) {
  TDBAgent& agent = Agent();
  const int parent = ParentOf(id);
  if (parent < 0) return;
  TTransaction tr(agent);
  // siblings in sort order (descending when moving up), ties by id in the same direction
  const QString dir = up ? QStringLiteral(" desc") : QString();
  // When moving up, both sort keys run descending, so the next list entry is the sibling shown
  // just before this row; when moving down, it is the sibling just after. Inactive siblings are
  // included.
  const QString sql = QStringLiteral("select %1, %2 from %3 where %4 = %5 order by %2%6, %1%6")
                          .arg(FFieldId, FFieldSortNum, FTableName, FFieldTopId, SqlNum(parent), dir);
  TIdNameList list;  // id, sort number as text
  agent.LoadStrings(sql, list);
  QList<QPair<int, int>> rows;
  for (const TIdName& r : list) rows.append({r.id, r.name.toInt()});
  int at = -1;
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].first == id) at = i;
  // Returning here leaves the table unchanged, because no update has run yet.
  if (at < 0 || at == rows.size() - 1) return;  // not found, or already at the end
  auto setSort = [&](int rowId, int sortNum) {
    agent.ExecSQL(QStringLiteral("Update %1 set %2=%3 where %4 = %5").arg(FTableName, FFieldSortNum, SqlNum(sortNum), FFieldId, SqlNum(rowId)));
  };
  const int p = rows[at].second;
  int q = rows[at + 1].second;
  // With equal sort numbers a swap would change nothing, so the neighbour and every row after it
  // are first shifted one step away. Moving 5 down among (3,1),(5,2),(9,2): 9 becomes 3, then 9
  // gets 2 and 5 gets 3. Moving 9 up in the descending list (9,2),(5,2),(3,1): 5 becomes 1 and 3
  // becomes 0, then 5 gets 2 and 9 gets 1.
  if (p == q) {
    for (int i = at + 1; i < rows.size(); ++i) {
      rows[i].second += up ? -1 : 1;
      setSort(rows[i].first, rows[i].second);
    }
    q = rows[at + 1].second;
  }
  // A plain swap of the two sort numbers: with p=2 and q=1, the neighbour gets 2 and this row gets
  // 1.
  setSort(rows[at + 1].first, p);
  setSort(id, q);
  tr.Commit();
}

QList<int> TTreeTable::SubtreeIds(int id) const {
  QList<int> ids;
  QSet<int> seen;
  // Walks depth first, each parent before its children, running one query per node. The seen set
  // stops a loop in the parent column from recursing forever.
  std::function<void(int)> walk = [&](int node) {
    if (seen.contains(node)) return;
    seen.insert(node);
    ids << node;
    for (int child : AllChildIds(node)) walk(child);
  };
  walk(id);
  return ids;
}

void TTreeTable::DeleteSubtree(int id) {
  // Id 0 is the virtual top level, not a stored row.
  if (id <= 0) throw EKorvathError(QStringLiteral("禁止删除根节点！"));
  TDBAgent& agent = Agent();
  const QList<int> ids = SubtreeIds(id);
  QStringList idTexts;
  for (int i : ids) idTexts << SqlNum(i);
  const QString inList = QLatin1Char('(') + idTexts.join(QLatin1Char(',')) + QLatin1Char(')');
  // Every reference is checked before any delete. GetFieldVar returns the first matching column
  // value, which is the id of a row in use, so the message names that row rather than necessarily
  // the one asked for.
  for (const TTreeReference& ref : References()) {
    const QVariant used = agent.GetFieldVar(QStringLiteral("select %1 from %2 where %1 in %3")
                                                .arg(ref.column, ref.table, inList));
    if (used.isValid() && !used.isNull())
      throw EKorvathError(QStringLiteral("%1“%2”已被%3使用，不能删除！").arg(RowWord(), NameOf(used.toInt()), ref.what));
  }
  TTransaction tr(agent);
  // children before parents
  for (int i = int(ids.size()) - 1; i >= 0; --i) {
    const QVariantMap before = JournalRowFields(agent, FTableName, FFieldId, ids[i]);
    agent.ExecSQL(QStringLiteral("Delete from %1 where %2 = %3").arg(FTableName, FFieldId, SqlNum(ids[i])));
    JournalMasterRow(agent, QStringLiteral("删除资料"), FTableName, FFieldId, ids[i], before);
  }
  // Grants to the deleted stores are removed in the same transaction.
  if (FTableName.compare(TMStoreEntity::tn(), Qt::CaseInsensitive) == 0)
    agent.ExecSQL(QStringLiteral("Delete from %1 where %2 in %3").arg(TPV_StoreOperatorEntity::tn(), TPV_StoreOperatorEntity::fnStoreId(), inList));
  tr.Commit();
}
