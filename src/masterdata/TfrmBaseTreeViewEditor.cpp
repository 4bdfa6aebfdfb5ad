/*
 * Provides dialogs that edit a hierarchy table shown as a tree, with TTreeUtils doing the loading,
 * adding, deleting, renaming and moving. TEditorTree accepts drags only from its own items and
 * hands the drop target to OnDrop instead of moving items. TTreeEditDelegate hands the typed text
 * to OnEdited instead of writing it to the model. Those callbacks and the tool bar actions reach
 * the handlers here through Guard, and the handlers check names or ask before each change. The
 * three subclasses only supply captions, messages, and table and field names.
 */
#include "TfrmBaseTreeViewEditor.h"

#include "Entities.h"
#include "KorvathError.h"
#include "TKorvathApplication.h"
#include "TMessages.h"
#include "TTreeUtils.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>


void TEditorTree::dragEnterEvent(QDragEnterEvent* event) {
  // Drags coming from other widgets are refused.
  if (event->source() == this) QTreeWidget::dragEnterEvent(event);
  else event->ignore();
}

void TEditorTree::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  QTreeWidget::dragMoveEvent(event);
  // After the base handling, hovering over empty space is refused, so a drop can land only on a
  // node.
  if (!itemAt(event->position().toPoint())) event->ignore();
}

void TEditorTree::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* target = event->source() == this ? itemAt(event->position().toPoint()) : nullptr;
  // Accepting with IgnoreAction consumes the drop without QTreeWidget moving any item. The handler
  // changes the table and reloads instead.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (target && OnDrop) OnDrop(target);
}

QWidget* TTreeEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  // The length limit applies only when the editor is a line edit.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(MaxLength);
  return editor;
}

void TTreeEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  // The base implementation is not called, so the model is never written here. Without OnEdited,
  // the edit is discarded.
  if (line && OnEdited) OnEdited(index, line->text());
}

TfrmBaseTreeViewEditor::TfrmBaseTreeViewEditor(const QString& caption, const QString& rootText,
                                               const QString& defaultName, const QString& duplicateMessage,
                                               const QString& table, const QString& fieldId,
                                               const QString& fieldName, QWidget* parent)
    : QDialog(parent), FDefaultName(defaultName), FDuplicateMessage(duplicateMessage) {
  setWindowTitle(caption);
  resize(350, 446);

  tbTree = new QToolBar(this);
  tbTree->setObjectName(QStringLiteral("tbTree"));
  tbTree->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto action = [this](QAction*& a, const char* name, const QString& text) {
    a = tbTree->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    tbTree->widgetForAction(a)->setObjectName(QString::fromLatin1(name));
  };
  action(tbNew, "tbNew", QStringLiteral(" 新增 "));
  action(tbDel, "tbDel", QStringLiteral(" 删除 "));
  action(tbEdit, "tbEdit", QStringLiteral(" 修改 "));
  tbTree->addSeparator();
  action(tbUp, "tbUp", QStringLiteral(" 上移 "));
  action(tbDown, "tbDown", QStringLiteral(" 下移 "));
  connect(tbNew, &QAction::triggered, this, [this] { Guard([this] { tbNewClick(); }); });
  connect(tbDel, &QAction::triggered, this, [this] { Guard([this] { tbDelClick(); }); });
  connect(tbEdit, &QAction::triggered, this, [this] { Guard([this] { tbEditClick(); }); });
  connect(tbUp, &QAction::triggered, this, [this] { Guard([this] { tbUpClick(); }); });
  connect(tbDown, &QAction::triggered, this, [this] { Guard([this] { tbDownClick(); }); });

  tvData = new TEditorTree(this);
  tvData->setObjectName(QStringLiteral("tvData"));
  tvData->setHeaderHidden(true);
  tvData->setFrameShape(QFrame::NoFrame);
  tvData->setStyleSheet(QStringLiteral("QTreeWidget#tvData { background: white; }"));
  tvData->setIndentation(19);
  tvData->setSelectionMode(QAbstractItemView::SingleSelection);
  tvData->setSelectionBehavior(QAbstractItemView::SelectRows);
  // In-place editing starts from the edit key or from a click on the already selected node.
  tvData->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tvData->setDragEnabled(true);
  tvData->setAcceptDrops(true);
  tvData->setDropIndicatorShown(true);
  tvData->setDragDropMode(QAbstractItemView::DragDrop);
  tvData->setContextMenuPolicy(Qt::CustomContextMenu);
  // a right click selects the node under the mouse
  connect(tvData, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QTreeWidgetItem* it = tvData->itemAt(pos)) tvData->setCurrentItem(it);
  });
  auto* delegate = new TTreeEditDelegate(tvData);
  tvData->setItemDelegate(delegate);
  delegate->OnEdited = [this](const QModelIndex& index, const QString& text) {
    QTreeWidgetItem* node = tvData->itemFromIndex(index);
    // An exception raised in the handler is caught by Guard. Because the delegate never wrote the
    // text, the node keeps its old name.
    Guard([&] { tvDataEdited(node, text); });
  };
  tvData->OnDrop = [this](QTreeWidgetItem* target) { Guard([&] { tvDataDragDrop(target); }); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbTree);
  layout->addWidget(tvData, 1);

  // (FormCreate) leaf image 7, expanded 6, collapsed 5; expand level 0
  FTVEditor = new TTreeUtils(tvData, 7, 6, 5, rootText, QStringLiteral("SortNum"), fieldName, QStringLiteral("TopId"),
                             fieldId, table);
  // The editor's length limit follows the size of the table's name column.
  delegate->MaxLength = FTVEditor->Table().NameSize();
  // The tree is loaded here, so showEvent skips its reload on the first show.
  Guard([this] { FTVEditor->LoadTree(0); });
}

TfrmBaseTreeViewEditor::~TfrmBaseTreeViewEditor() {
  // an open cell editor commits while the tree is destroyed: nothing may reach us then
  if (auto* delegate = qobject_cast<TTreeEditDelegate*>(tvData->itemDelegate())) delegate->OnEdited = nullptr;
  tvData->OnDrop = nullptr;
  // This window owns the TTreeUtils and deletes it.
  delete FTVEditor;
  FTVEditor = nullptr;
}

void TfrmBaseTreeViewEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every show after the first reloads the tree from the table.
  if (FShown) Guard([this] { FTVEditor->LoadTree(0); });
  FShown = true;
}

void TfrmBaseTreeViewEditor::tbNewClick() {
  // a node still carrying the default name blocks the next addition
  if (FTVEditor->Table().NameExists(FDefaultName)) throw EKorvathError(FDuplicateMessage);
  // The new child takes the default name, which the user then renames in place.
  FTVEditor->AddChildNode(FDefaultName);
}

void TfrmBaseTreeViewEditor::tbDelClick() {
  QTreeWidgetItem* node = FTVEditor->SelectedNode();
  if (!node) return;
  // Any answer other than Yes cancels the deletion.
  if (Msg().Ask(QStringLiteral("你确认要删除\"") + node->text(0) + QStringLiteral("\"吗?"), TMsgButtons::YesNo) != TMsgAnswer::Yes)
    return;
  FTVEditor->DeleteTree(node);
}

void TfrmBaseTreeViewEditor::tbEditClick() {
  if (QTreeWidgetItem* node = FTVEditor->SelectedNode()) tvData->editItem(node, 0);
}

void TfrmBaseTreeViewEditor::tbUpClick() {
  QTreeWidgetItem* node = FTVEditor->SelectedNode();
  // The root node has no parent and cannot be moved. The tree reloads only when MoveNode reports a
  // change.
  if (!node || !node->parent()) return;
  if (FTVEditor->MoveNode(node, true)) FTVEditor->LoadTree(0);
}

void TfrmBaseTreeViewEditor::tbDownClick() {
  QTreeWidgetItem* node = FTVEditor->SelectedNode();
  if (!node || !node->parent()) return;
  if (FTVEditor->MoveNode(node, false)) FTVEditor->LoadTree(0);
}

void TfrmBaseTreeViewEditor::tvDataEdited(QTreeWidgetItem* node, const QString& text) {
  if (!node) return;
  const QString name = text.trimmed();
  // The text is trimmed before comparing, so "  Tools " typed over "Tools" counts as unchanged.
  if (name == node->text(0)) return;  // nothing changed
  if (name.isEmpty()) throw EKorvathError(QStringLiteral("名称不能为空！"));
  // The new name is checked against the table; a duplicate raises the class's duplicate message.
  if (FTVEditor->Table().NameExists(name)) throw EKorvathError(FDuplicateMessage);
  FTVEditor->ModifyNodeCaption(name, node);
}

void TfrmBaseTreeViewEditor::tvDataDragDrop(QTreeWidgetItem* target) {
  QTreeWidgetItem* node = FTVEditor->SelectedNode();
  if (!target || !node) return;
  if (Msg().Ask(QStringLiteral("您确认要移动吗？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
  // The dragged node is the selected one, and the target node's Index becomes its new parent id.
  // The tree reloads when the move succeeds.
  if (FTVEditor->ModifyNodeTopId(NodeData(target).Index, node)) FTVEditor->LoadTree(0);
}

TfrmMaterialTypeTreeEditor::TfrmMaterialTypeTreeEditor(QWidget* parent)
    : TfrmBaseTreeViewEditor(QStringLiteral("类型管理"), QStringLiteral("类型目录"), QStringLiteral("新类型"),
                             QStringLiteral("错误：类型名重复！"), TMPTypeEntity::tn(), TMPTypeEntity::fnTypeId(),
                             TMPTypeEntity::fnTypeName(), parent) {
  // Material types: default name, duplicate message and fields come from TMPTypeEntity.
  setObjectName(QStringLiteral("frmMaterialTypeTreeEditor"));
}

TfrmDepartmentTreeEditor::TfrmDepartmentTreeEditor(QWidget* parent)
    : TfrmBaseTreeViewEditor(QStringLiteral("部门管理"), QStringLiteral("部门目录"), QStringLiteral("新部门"),
                             QStringLiteral("错误：部门名重复！"), TDepartmentEntity::tn(),
                             TDepartmentEntity::fnDepartmentId(), TDepartmentEntity::fnDepartmentName(), parent) {
  setObjectName(QStringLiteral("frmDepartmentTreeEditor"));
}

TfrmStoreTreeEditor::TfrmStoreTreeEditor(QWidget* parent)
    : TfrmBaseTreeViewEditor(QStringLiteral("仓库管理"), QStringLiteral("仓库目录"), QStringLiteral("新仓库"),
                             QStringLiteral("错误：仓库名重复！"), TMStoreEntity::tn(), TMStoreEntity::fnStoreId(),
                             TMStoreEntity::fnStoreName(), parent) {
  setObjectName(QStringLiteral("frmStoreTreeEditor"));
}
