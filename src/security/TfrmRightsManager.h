#pragma once
// 权限分配: for each operator, the roles he has and the stores he may use; 分  配
// writes the ticks of the current operator in one go. Frees itself when closed.
#include <QDialog>

class QListWidget;
class QPushButton;
class QTableWidget;

class TfrmRightsManager : public QDialog {
  Q_OBJECT
public:
  explicit TfrmRightsManager(QWidget* parent = nullptr);

  QTableWidget* dbgOperator = nullptr;
  QListWidget* clbRole = nullptr;
  QListWidget* clbStore = nullptr;
  QPushButton* btnSet = nullptr;

  int CurrentOperatorId() const;

private:
  void LoadLists();
  void RefreshOperator();
  void btnSetClick();
};
