#pragma once
// The rows of one hierarchy table (material types, departments, stores): a row points to
// its parent through TopId (0: top level), is ordered among its siblings by SortNum and
// shown while Active. No widgets: TTreeUtils shows these rows in a tree control.
#include <QList>
#include <QString>
#include <QStringList>

class TDBAgent;

struct TTreeRow {
  int id = 0;
  QString name;
};

// A table that refers to a hierarchy's rows: deleting a row it uses is refused.
struct TTreeReference {
  QString table;
  QString column;
  QString what;  // "单据", "库存", "物料", …
};

class TTreeTable {
public:
  TTreeTable(TDBAgent* agent, QString table, QString fieldId, QString fieldName, QString fieldTopId,
             QString fieldSortNum);

  const QString& TableName() const { return FTableName; }
  const QString& FieldId() const { return FFieldId; }
  const QString& FieldName() const { return FFieldName; }
  // Column size of the name (from the catalogue; 255 when unknown).
  int NameSize() const;
  // What the user calls one row: "类型", "部门", "仓库" (else "节点").
  QString RowWord() const;

  // Active children of a parent in display order (SortNum, then id).
  QList<TTreeRow> Children(int parentId) const;
  // Every child, active or not.
  QList<int> AllChildIds(int parentId) const;
  // The row's parent id (-1 when the row does not exist).
  int ParentOf(int id) const;
  QString NameOf(int id) const;
  bool NameExists(const QString& name) const;

  // Inserts a row under the parent, last among its siblings; returns the new id.
  int Insert(int parentId, const QString& name);
  void Rename(int id, const QString& name);
  // True when `candidate` is `id` itself or lies anywhere below it.
  bool IsInSubtree(int id, int candidate) const;
  // Moves a row under another parent. Refused (false, nothing written) for the root,
  // the row itself, its present parent and anything inside its own subtree.
  bool SetParent(int id, int newParentId);
  // Swaps the row with its neighbour in sort order, renumbering ties first; one
  // transaction.
  void Move(int id, bool up);
  // Deletes the row and everything below it, children first, in one transaction.
  // Refused with a message naming the user when another table still uses one of the rows.
  void DeleteSubtree(int id);
  // The row and all its descendants (pre-order), active or not.
  QList<int> SubtreeIds(int id) const;

  QList<TTreeReference> References() const;

private:
  TDBAgent& Agent() const;

  TDBAgent* FDBAgent;
  QString FTableName;
  QString FFieldId;
  QString FFieldName;
  QString FFieldTopId;
  QString FFieldSortNum;
};
