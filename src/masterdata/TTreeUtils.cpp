/*
 * Binds a TTreeTable to a QTreeWidget. Each loaded row becomes an item carrying its id and caption
 * in user data roles, under a root item with id 0 that this object remembers. Several instances
 * can share one widget, each owning one top-level root. Every write first checks through Owns that
 * the item lies under this object's own root, then calls the table and updates the affected items.
 * Loading walks the table from a start item, skipping rows already seen and folding rows hidden by
 * FVisible into their nearest shown ancestor. TTreeSelector wraps a read-only instance in a frame
 * that reports the chosen row through a callback.
 */
#include "TTreeUtils.h"

#include "KorvathError.h"
#include "TDM.h"
#include "TKorvathApplication.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Id and caption are kept in user roles so that NodeData still recovers them after the visible
// text has been edited.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kCaptionRole = Qt::UserRole + 1;
}  // namespace

TNodeData NodeData(const QTreeWidgetItem* node) {
  if (!node) return {};
  return {node->data(0, kIndexRole).toInt(), node->data(0, kCaptionRole).toString()};
}

// Any index other than 5, 6 or 7 gives an empty icon.
QIcon TreeImage(int index) {
  QStyle* style = QApplication::style();
  switch (index) {
    case 5: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case 6: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case 7: return style->standardIcon(QStyle::SP_FileIcon);
    default: return {};
  }
}

TTreeUtils::TTreeUtils(QTreeWidget* treeView, int imgIdx, int expandImgIdx, int collapseImgIdx, const QString& rootText,
                       const QString& fieldSortNum, const QString& fieldName, const QString& fieldTopId,
                       const QString& fieldId, const QString& tableName, TDBAgent* agent, TDBType dbType)
    : FTreeView(treeView), FDBType(dbType), FRootText(rootText), FImgIdx(imgIdx), FExpandImgIdx(expandImgIdx),
      FCollapseImgIdx(collapseImgIdx), FTable(agent, tableName, fieldId, fieldName, fieldTopId, fieldSortNum) {
  // When no database type is given, it is taken from the data module if one exists.
  if (FDBType == QXDBT_NONE && DM) FDBType = DM->DBType();
  // Icons follow the expand state as it changes; UpdateImages sets them all at once after a load.
  QObject::connect(FTreeView, &QTreeWidget::itemExpanded, FTreeView, [this](QTreeWidgetItem* it) {
    it->setIcon(0, TreeImage(FExpandImgIdx));
  });
  QObject::connect(FTreeView, &QTreeWidget::itemCollapsed, FTreeView, [this](QTreeWidgetItem* it) {
    it->setIcon(0, TreeImage(FCollapseImgIdx));
  });
}

QTreeWidgetItem* TTreeUtils::Root() const {
  // the root this object loaded, while it is still in the tree (another object's
  // LoadTree or a clear of the control may have removed it)
  for (int i = 0; i < FTreeView->topLevelItemCount(); ++i)
    if (FTreeView->topLevelItem(i) == FRoot) return FRoot;
  return nullptr;
}

QList<QTreeWidgetItem*> TTreeUtils::Roots() const {
  QList<QTreeWidgetItem*> roots;
  for (int i = 0; i < FTreeView->topLevelItemCount(); ++i) roots << FTreeView->topLevelItem(i);
  return roots;
}

QTreeWidgetItem* TTreeUtils::RootOf(QTreeWidgetItem* node) {
  while (node && node->parent()) node = node->parent();
  return node;
}

QTreeWidgetItem* TTreeUtils::SelectedNode() const {
  const auto sel = FTreeView->selectedItems();
  if (!sel.isEmpty()) return sel.first();
  return nullptr;
}

QTreeWidgetItem* TTreeUtils::OwnSelectedNode() const {
  QTreeWidgetItem* node = SelectedNode();
  return Owns(node) ? node : nullptr;
}

bool TTreeUtils::Owns(QTreeWidgetItem* node) const { return node && Root() && RootOf(node) == Root(); }

// A top-level item goes at the given position when that is in range, otherwise at the end. Every
// item is editable and takes part in drag and drop.
QTreeWidgetItem* TTreeUtils::AddNode(QTreeWidgetItem* parent, int id, const QString& caption, int position) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, caption);
  item->setData(0, kIndexRole, id);
  item->setData(0, kCaptionRole, caption);
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  if (parent) parent->addChild(item);
  else if (position >= 0 && position < FTreeView->topLevelItemCount()) FTreeView->insertTopLevelItem(position, item);
  else FTreeView->addTopLevelItem(item);
  return item;
}

void TTreeUtils::LoadTree(int expandLevel, QTreeWidgetItem* startNode) {
  // only a selection in this object's own hierarchy is taken back
  const QTreeWidgetItem* selected = OwnSelectedNode();
  const int remembered = selected ? NodeData(selected).Index : 0;
  if (!startNode) {
    // this object's root is built again in its place; other roots of the tree stay
    int position = FTreeView->topLevelItemCount();
    if (QTreeWidgetItem* old = Root()) {
      position = FTreeView->indexOfTopLevelItem(old);
      // Taking and deleting the old root frees its whole subtree. The new root is inserted at the
      // same index, so the order of roots is kept.
      delete FTreeView->takeTopLevelItem(position);
    }
    FRoot = AddNode(nullptr, 0, FRootText, position);
    startNode = FRoot;
  } else if (!Root()) {
    // Loading below a foreign start item makes that item's top-level ancestor this object's root.
    FRoot = RootOf(startNode);
  }
  LoadNode(startNode);
  // When no row was remembered (nothing selected, or the root), levels 0 through expandLevel are
  // opened: expandLevel 1 opens the root and its children. Otherwise only the path to the
  // previously selected row is opened, and that row becomes current again if it still exists.
  if (remembered <= 0) {
    std::function<void(QTreeWidgetItem*, int)> expand = [&](QTreeWidgetItem* node, int level) {
      if (level > expandLevel) return;
      node->setExpanded(true);
      for (int i = 0; i < node->childCount(); ++i) expand(node->child(i), level + 1);
    };
    expand(Root(), 0);
  } else if (QTreeWidgetItem* again = FindNode(remembered)) {
    for (QTreeWidgetItem* p = again->parent(); p; p = p->parent()) p->setExpanded(true);
    FTreeView->setCurrentItem(again);
  }
  UpdateImages();
  FTreeView->viewport()->update();
}

void TTreeUtils::LoadNode(QTreeWidgetItem* node) {
  QSet<int> loaded;
  // The start item and all its ancestors count as already loaded, so a loop leading back up the
  // chain stops.
  for (QTreeWidgetItem* p = node; p; p = p->parent()) loaded.insert(NodeData(p).Index);
  LoadNode(node, loaded);
}

void TTreeUtils::LoadNode(QTreeWidgetItem* node, QSet<int>& loaded) { LoadChildren(node, NodeData(node).Index, loaded); }

void TTreeUtils::LoadChildren(QTreeWidgetItem* node, int parentId, QSet<int>& loaded) {
  for (const TTreeRow& row : FTable.Children(parentId)) {
    if (loaded.contains(row.id)) continue;  // a loop in TopId is not followed
    loaded.insert(row.id);
    // A filtered-out row gets no item, but its children are still loaded into the same parent:
    // with store 2 hidden, its child 5 appears directly under 2's parent.
    if (FVisible && !FVisible(row.id)) LoadChildren(node, row.id, loaded);  // its rows move up to the node
    else LoadNode(AddNode(node, row.id, row.name), loaded);
  }
}

void TTreeUtils::UpdateImages() {
  std::function<void(QTreeWidgetItem*)> set = [&](QTreeWidgetItem* node) {
    // The root always counts as inner and gets folder icons even when empty; other items count as
    // inner only when they have children.
    const bool inner = node->childCount() > 0 || !node->parent();
    node->setIcon(0, TreeImage(inner ? (node->isExpanded() ? FExpandImgIdx : FCollapseImgIdx) : FImgIdx));
    for (int i = 0; i < node->childCount(); ++i) set(node->child(i));
  };
  if (QTreeWidgetItem* root = Root()) set(root);
}

QTreeWidgetItem* TTreeUtils::FindNode(int index) const {
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* node) -> QTreeWidgetItem* {
    if (NodeData(node).Index == index) return node;
    for (int i = 0; i < node->childCount(); ++i)
      if (QTreeWidgetItem* f = find(node->child(i))) return f;
    return nullptr;
  };
  // Searches depth first under this object's root only; index 0 finds the root itself.
  return Root() ? find(Root()) : nullptr;
}

QTreeWidgetItem* TTreeUtils::FindNode(const QString& rootCaption, int index) const {
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* node) -> QTreeWidgetItem* {
    if (NodeData(node).Index == index) return node;
    for (int i = 0; i < node->childCount(); ++i)
      if (QTreeWidgetItem* f = find(node->child(i))) return f;
    return nullptr;
  };
  // Matches the first top-level item whose visible text equals the caption, whichever object built
  // it.
  for (QTreeWidgetItem* root : Roots())
    if (root->text(0) == rootCaption) return find(root);
  return nullptr;
}

void TTreeUtils::GetIndexList(const QTreeWidgetItem* node, QStringList& list) const {
  if (!node) return;
  list << QString::number(NodeData(node).Index);
  for (int i = 0; i < node->childCount(); ++i) GetIndexList(node->child(i), list);
}

// Returns -1 when nothing is selected; the root gives 0.
int TTreeUtils::GetSelectedNodeIndex() const {
  const QTreeWidgetItem* node = SelectedNode();
  return node ? NodeData(node).Index : -1;
}

QString TTreeUtils::GetRootText(const QTreeWidgetItem* node) const {
  if (!node) return {};
  while (node->parent()) node = node->parent();
  return node->text(0);
}

bool TTreeUtils::AddChildNode(const QString& caption, QTreeWidgetItem* parent) {
  // The parent is chosen in this order: the one given, then this object's selected item, then its
  // root.
  if (!parent) parent = OwnSelectedNode();
  if (!parent) parent = Root();
  if (!Owns(parent)) return false;  // a node of another hierarchy has no row in this table
  int id = 0;
  try {
    // The row is written to the database first and the item created only after the insert
    // succeeds, so a failure leaves the tree as it was.
    id = FTable.Insert(NodeData(parent).Index, caption);
  } catch (const EKorvathError&) {
    return false;  // the agent has shown the statement
  }
  QTreeWidgetItem* node = AddNode(parent, id, caption);
  node->setIcon(0, TreeImage(FImgIdx));
  parent->setExpanded(true);
  parent->setIcon(0, TreeImage(FExpandImgIdx));
  FTreeView->setCurrentItem(node);
  // Opens the in-place editor at once so the user can type the real name; ModifyNodeCaption is
  // what stores it.
  FTreeView->editItem(node, 0);
  return true;
}

void TTreeUtils::ModifyNodeCaption(const QString& caption, QTreeWidgetItem* node) {
  if (!Owns(node)) return;
  const TNodeData d = NodeData(node);
  if (d.Index > 0) FTable.Rename(d.Index, caption);
  // (the root is no row: only its text changes, until the next reload)
  const QSignalBlocker block(FTreeView);
  node->setText(0, caption);
  node->setData(0, kCaptionRole, caption);
}

bool TTreeUtils::ModifyNodeTopId(int newParentId, QTreeWidgetItem* node) {
  if (!Owns(node)) return false;
  // Only the database changes; the item stays where it is until the tree is reloaded.
  return FTable.SetParent(NodeData(node).Index, newParentId);
}

bool TTreeUtils::MoveNode(QTreeWidgetItem* node, bool up) {
  // Top-level roots cannot be moved. The item itself is not repositioned; a reload shows the new
  // order.
  if (!Owns(node) || !node->parent()) return false;
  FTable.Move(NodeData(node).Index, up);
  return true;
}

bool TTreeUtils::DeleteTree(QTreeWidgetItem* node) {
  if (!node) return false;
  // Checked before ownership, so even another object's root raises instead of returning false.
  if (!node->parent() || NodeData(node).Index <= 0) throw EKorvathError(QStringLiteral("禁止删除根节点！"));
  if (!Owns(node)) return false;
  FTable.DeleteSubtree(NodeData(node).Index);
  QTreeWidgetItem* parent = node->parent();
  delete node;
  // A parent left without children reverts to the leaf icon, unless it is a root.
  if (parent->childCount() == 0 && parent->parent()) parent->setIcon(0, TreeImage(FImgIdx));
  return true;
}

// ---------------------------------------------------------------------------------

TTreeSelector::TTreeSelector(TDBType dbType, const QString& rootText, const QString& fieldSortNum,
                             const QString& fieldName, const QString& fieldTopId, const QString& fieldId,
                             const QString& tableName, QWidget* parentControl, QObject* owner, TDBAgent* agent,
                             std::function<bool(int)> visible)
    : QFrame(parentControl) {
  setObjectName(QStringLiteral("TreeSelector"));
  // When the owner differs from the parent widget, the selector is also deleted after the owner is
  // destroyed.
  if (owner && owner != parentControl) connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
  setFrameShape(QFrame::Box);
  tvSelector = new QTreeWidget(this);
  tvSelector->setObjectName(QStringLiteral("tvSelector"));
  tvSelector->setHeaderHidden(true);
  // Editing is disabled here even though AddNode sets the editable flag.
  tvSelector->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvSelector->setIndentation(19);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tvSelector);
  // Image indices 7, 6 and 5 give the leaf, expanded and collapsed icons.
  FTreeUtils = new TTreeUtils(tvSelector, 7, 6, 5, rootText, fieldSortNum, fieldName, fieldTopId, fieldId, tableName,
                              agent, dbType);
  // Set before LoadTree so that the filter applies to the first load.
  FTreeUtils->FVisible = std::move(visible);
  FTreeUtils->LoadTree(1);
  // levels 0 and 1 open, deeper levels closed
  std::function<void(QTreeWidgetItem*, int)> shape = [&](QTreeWidgetItem* node, int level) {
    node->setExpanded(level <= 1);
    for (int i = 0; i < node->childCount(); ++i) shape(node->child(i), level + 1);
  };
  if (FTreeUtils->Root()) shape(FTreeUtils->Root(), 0);
  FTreeUtils->UpdateImages();
  tvSelector->installEventFilter(this);
  connect(tvSelector, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
  show();
  tvSelector->setFocus();
}

// The utils object is not a QObject child, so it must be deleted by hand.
TTreeSelector::~TTreeSelector() { delete FTreeUtils; }

void TTreeSelector::Choose() {
  const QTreeWidgetItem* node = tvSelector->currentItem();
  if (!node) return;
  const TNodeData d = NodeData(node);
  // The panel is hidden before the callback runs, so the callback sees it already closed.
  hide();
  if (FCallBack) FCallBack(d.Index, d.Caption);
}

bool TTreeSelector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvSelector && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // An exception from the callback is caught and shown here, and the key press is consumed
      // either way.
      try {
        Choose();
      } catch (...) {
        ShowCurrentException();
      }
      return true;
    }
    // Escape closes the panel without calling back.
    if (key == Qt::Key_Escape) {
      hide();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
