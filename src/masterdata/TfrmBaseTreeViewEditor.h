#pragma once
// The editing windows of the three hierarchies: material types, departments, stores.
#include <QDialog>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>

class QAction;
class QToolBar;
class TTreeUtils;

// The tree of the editor: drops from the same tree only, handed to the editor instead of
// moving items in the control.
class TEditorTree : public QTreeWidget {
  Q_OBJECT
public:
  using QTreeWidget::QTreeWidget;
  std::function<void(QTreeWidgetItem* target)> OnDrop;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// In-place editing of a node's name: the typed text goes to the editor's rename handler;
// the editor stops at the column size of the name.
class TTreeEditDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  std::function<void(const QModelIndex&, const QString&)> OnEdited;
  int MaxLength = 255;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TfrmBaseTreeViewEditor : public QDialog {
  Q_OBJECT
public:
  ~TfrmBaseTreeViewEditor() override;

  TTreeUtils* FTVEditor = nullptr;
  QToolBar* tbTree = nullptr;
  QAction* tbNew = nullptr;
  QAction* tbDel = nullptr;
  QAction* tbEdit = nullptr;
  QAction* tbUp = nullptr;
  QAction* tbDown = nullptr;
  TEditorTree* tvData = nullptr;

  void tbNewClick();
  void tbDelClick();
  void tbEditClick();
  void tbUpClick();
  void tbDownClick();
  // After in-place editing: the duplicate check, then the rename.
  void tvDataEdited(QTreeWidgetItem* node, const QString& text);
  // A drop onto a node: the question, then the move.
  void tvDataDragDrop(QTreeWidgetItem* target);

  const QString& DefaultName() const { return FDefaultName; }
  const QString& DuplicateMessage() const { return FDuplicateMessage; }

protected:
  // A window opened again shows the table as it is now.
  void showEvent(QShowEvent* event) override;
  TfrmBaseTreeViewEditor(const QString& caption, const QString& rootText, const QString& defaultName,
                         const QString& duplicateMessage, const QString& table, const QString& fieldId,
                         const QString& fieldName, QWidget* parent);

private:
  QString FDefaultName;
  QString FDuplicateMessage;
  bool FShown = false;
};

class TfrmMaterialTypeTreeEditor : public TfrmBaseTreeViewEditor {
  Q_OBJECT
public:
  explicit TfrmMaterialTypeTreeEditor(QWidget* parent = nullptr);
};

class TfrmDepartmentTreeEditor : public TfrmBaseTreeViewEditor {
  Q_OBJECT
public:
  explicit TfrmDepartmentTreeEditor(QWidget* parent = nullptr);
};

class TfrmStoreTreeEditor : public TfrmBaseTreeViewEditor {
  Q_OBJECT
public:
  explicit TfrmStoreTreeEditor(QWidget* parent = nullptr);
};
