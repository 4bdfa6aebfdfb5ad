#pragma once
// A hierarchy table shown in a tree control: loading, adding, renaming, moving,
// reordering and deleting nodes; and TTreeSelector, the drop-down tree picker.
#include "KorvathApp.h"
#include "TTreeTable.h"

#include <QFrame>
#include <QIcon>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class TDBAgent;

// One node's data: the row id (0 for the root) and the row name (root: the root caption).
struct TNodeData {
  int Index = 0;
  QString Caption;
};
TNodeData NodeData(const QTreeWidgetItem* node);

// The images of tree nodes by index (5 collapsed, 6 expanded, 7 leaf).
QIcon TreeImage(int index);

class TTreeUtils {
public:
  TTreeUtils(QTreeWidget* treeView, int imgIdx, int expandImgIdx, int collapseImgIdx, const QString& rootText,
             const QString& fieldSortNum, const QString& fieldName, const QString& fieldTopId, const QString& fieldId,
             const QString& tableName, TDBAgent* agent = nullptr, TDBType dbType = QXDBT_NONE);
  TTreeUtils(const TTreeUtils&) = delete;
  TTreeUtils& operator=(const TTreeUtils&) = delete;

  // Without a start node: (re)builds this object's root (caption FRootText, id 0) in its
  // place and loads the table under it; the other roots of the tree stay, so several
  // objects can show their hierarchies side by side (仓库, 物料类型, …) in one control.
  // A new root goes after the roots already there.
  void LoadTree(int expandLevel, QTreeWidgetItem* startNode = nullptr);
  void LoadNode(QTreeWidgetItem* node);
  void GetIndexList(const QTreeWidgetItem* node, QStringList& list) const;
  int GetSelectedNodeIndex() const;
  QString GetRootText(const QTreeWidgetItem* node) const;
  // Inserts a row and its node under the parent (else the selected node, else the root),
  // selects it and starts editing its name. False when a step raised (already shown).
  bool AddChildNode(const QString& caption, QTreeWidgetItem* parent = nullptr);
  bool ModifyNodeTopId(int newParentId, QTreeWidgetItem* node);
  void ModifyNodeCaption(const QString& caption, QTreeWidgetItem* node);
  bool MoveNode(QTreeWidgetItem* node, bool up);
  // Root: EKorvathError "禁止删除根节点！".
  bool DeleteTree(QTreeWidgetItem* node);

  // This object's root (the one its LoadTree built), nullptr before loading or after
  // the control lost it.
  QTreeWidgetItem* Root() const;
  // Every root of the control, in order.
  QList<QTreeWidgetItem*> Roots() const;
  static QTreeWidgetItem* RootOf(QTreeWidgetItem* node);
  // The node of a row id under this object's root.
  QTreeWidgetItem* FindNode(int index) const;
  // The node of a row id under the root of that caption (any object's).
  QTreeWidgetItem* FindNode(const QString& rootCaption, int index) const;
  QTreeWidgetItem* SelectedNode() const;
  // The selected node when it lies under this object's root.
  QTreeWidgetItem* OwnSelectedNode() const;
  // True when the node lies under this object's root. Writing operations refuse (false,
  // nothing written) a node of another hierarchy.
  bool Owns(QTreeWidgetItem* node) const;
  void UpdateImages();

  TTreeTable& Table() { return FTable; }
  // Which rows are shown (empty: all). A row left out takes no node; the rows below it
  // hang under its nearest shown parent, so a store granted below one that is not
  // still shows.
  std::function<bool(int id)> FVisible;
  QTreeWidget* FTreeView;
  TDBType FDBType;
  QString FRootText;
  int FImgIdx;
  int FExpandImgIdx;
  int FCollapseImgIdx;

private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, int id, const QString& caption, int position = -1);
  QTreeWidgetItem* FRoot = nullptr;
  void LoadNode(QTreeWidgetItem* node, QSet<int>& loaded);
  void LoadChildren(QTreeWidgetItem* node, int parentId, QSet<int>& loaded);
  TTreeTable FTable;
};

// A read-only drop-down tree that picks a department or a store. Double-click or Enter
// calls FCallBack with the node's id and caption (the root gives 0) and hides the panel.
using TFuncCallBack = std::function<void(int id, const QString& caption)>;

class TTreeSelector : public QFrame {
  Q_OBJECT
public:
  TTreeSelector(TDBType dbType, const QString& rootText, const QString& fieldSortNum, const QString& fieldName,
                const QString& fieldTopId, const QString& fieldId, const QString& tableName, QWidget* parentControl,
                QObject* owner = nullptr, TDBAgent* agent = nullptr, std::function<bool(int id)> visible = {});
  ~TTreeSelector() override;

  TFuncCallBack FCallBack;
  QTreeWidget* tvSelector = nullptr;
  TTreeUtils* FTreeUtils = nullptr;

  void Choose();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
