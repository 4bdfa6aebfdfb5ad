#pragma once
// The query builder: rows of (column, operator, value) turned into a condition.
#include "TListQuery.h"

#include <QDialog>
#include <QFrame>

class QComboBox;
class QLineEdit;
class QTableView;
class QToolBar;
class QAction;
class QVBoxLayout;

class TfrmBaseFindTerm : public QFrame {
  Q_OBJECT
public:
  explicit TfrmBaseFindTerm(QWidget* parent = nullptr);
  static QString ConvertOperator(const QString& name) { return ::ConvertOperator(name); }

  // One item per visible column of the grid, in column order: text the title, data
  // the field name (and its kind at Qt::UserRole + 1).
  void FillFields(QTableView* grid);
  TFindTerm Term() const;

  QComboBox* cbxField = nullptr;
  QComboBox* cbxOperator = nullptr;
  QLineEdit* edtValue = nullptr;
};

class TfrmBaseFindDialog : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBaseFindDialog(QTableView* grid, QWidget* parent = nullptr);

  QTableView* FDBGrid = nullptr;
  QString FFilter;

  QToolBar* tbFindDialog = nullptr;
  QAction* tbAdd = nullptr;
  QAction* tbFind = nullptr;
  QAction* tbExit = nullptr;
  TfrmBaseFindTerm* findTerm1 = nullptr;
  // Term frames in creation order (findTerm1 first).
  const QList<TfrmBaseFindTerm*>& Terms() const { return FTerms; }

  TfrmBaseFindTerm* tbAddClick();
  void tbFindClick();
  void tbExitClick();

private:
  QVBoxLayout* FTermLayout = nullptr;
  QList<TfrmBaseFindTerm*> FTerms;
};

// Shows the query builder over a grid (modal) and returns its condition; empty when
// closed with 关 闭 (which so removes an earlier condition).
QString RunFindDialog(QTableView* grid, QWidget* parent = nullptr);
