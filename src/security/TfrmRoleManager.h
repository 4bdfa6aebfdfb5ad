#pragma once
// 角色管理: the roles (named in the grid) and, for the current role, the privileges it
// holds on each form. A privilege tick is written at once; a form's tick only shows
// whether the role holds any privilege of that form. Frees itself when closed.
#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TfrmRoleManager : public QDialog {
  Q_OBJECT
public:
  explicit TfrmRoleManager(QWidget* parent = nullptr);

  QTableWidget* dbgRole = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnEdit = nullptr;
  QListWidget* clbForm = nullptr;
  QListWidget* clbPrivilege = nullptr;

  // The current role's id (0: a new role not saved yet, or none).
  int CurrentRoleId() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void LoadRoles(int selectId);
  void RefreshRole();
  void ShowPrivileges(QListWidgetItem* formItem);
  void TickForm(QListWidgetItem* formItem);
  void RoleNameEdited(QTableWidgetItem* item);
  void clbPrivilegeClickCheck(QListWidgetItem* item);
  void btnNewClick();
  void btnEditClick();
  void btnDelClick();

  bool FLoading = false;  // ticks set by the program, not by the user
};
