#pragma once
// The dialog "格式设置": edits the rows of one grid layout file.
#include <QDialog>
#include <QStyledItemDelegate>
#include <QTableWidget>

class QPushButton;

// A string grid that tells whether a cell is being edited.
class TStringGrid : public QTableWidget {
  Q_OBJECT
public:
  using QTableWidget::QTableWidget;
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
};

// The three Boolean columns: a check box for TRUE/FALSE, toggled by a click or the
// space bar, never typed into.
class TBoolCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
  static QString Toggled(const QString& text);
};

class TfrmGridFormatSetting : public QDialog {
  Q_OBJECT
public:
  TfrmGridFormatSetting(const QString& formClassName, const QString& gridName, QWidget* parent = nullptr);

  QString FFormClassName;
  QString FGridName;
  QString FileName() const { return FFileName; }
  bool Saved() const { return FSaved; }

  TStringGrid* sgrdFormat = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnUP = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* btnExit = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnDel = nullptr;

  // The data rows as they stand (cells 1 to 6).
  QList<QStringList> Rows() const;

  void btnSaveClick();
  void btnUPClick();
  void btnDownClick();
  void btnExitClick();
  void btnNewClick();
  void btnDelClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormShow();
  void SetRowCount(int rows);
  void PrepareCells();
  void NumberRows();
  void SwapRows(int a, int b);

  QString FFileName;
  bool FFileExists = false;
  bool FSaved = false;
};
