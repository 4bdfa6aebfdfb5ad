/*
 * Edits roles in a one-column grid and, for the current role, the privileges it holds on each
 * form, writing each name edit and privilege tick to the database as it happens. Every signal
 * handler returns early while FLoading is set, so the program can fill or re-tick the grid and
 * lists without its own changes being taken as user edits. TFlagGuard sets that flag for a block
 * and restores the previous value. Selecting a role runs RefreshRole, which ticks the forms the
 * role holds; selecting a form runs ShowPrivileges; ticking a privilege saves it and re-ticks its
 * form through TickForm.
 */
#include "TfrmRoleManager.h"

#include "KorvathError.h"
#include "ManagerWidgets.h"
#include "TDM.h"
#include "TMessages.h"
#include "TRightsLogic.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Sets a flag for the time of a block, back to what it was afterwards.
struct TFlagGuard {
  bool& flag;
  // The value before the block, so nested guards unwind in order: FormShow sets FLoading,
  // LoadRoles's guard inside it restores true rather than false, and FormShow's guard then
  // restores false.
  bool old;
  explicit TFlagGuard(bool& f) : flag(f), old(f) { flag = true; }
  ~TFlagGuard() { flag = old; }
};

}  // namespace

TfrmRoleManager::TfrmRoleManager(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRoleManager"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("角色管理"));
  resize(523, 351);

  dbgRole = RowGrid("dbgRole", {QStringLiteral("角色")}, this, QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  QHBoxLayout* buttons = EditButtons(btnNew, btnDel, btnEdit, this);
  auto* left = new QVBoxLayout;
  left->addWidget(dbgRole);
  left->addLayout(buttons);

  clbForm = CheckList("clbForm", this);
  clbPrivilege = CheckList("clbPrivilege", this);
  auto* main = new QHBoxLayout(this);
  main->addLayout(left, 4);
  main->addWidget(Framed(QStringLiteral("窗体列表"), clbForm), 4);
  main->addWidget(Framed(QStringLiteral("权限列表"), clbPrivilege), 3);

  connect(btnNew, &QPushButton::clicked, this, [this] { Guard([this] { btnNewClick(); }); });
  connect(btnDel, &QPushButton::clicked, this, [this] { Guard([this] { btnDelClick(); }); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { Guard([this] { btnEditClick(); }); });
  // Only a change of row reloads the role; moving between columns of the same row does not, and
  // moves made by code under FLoading are refreshed by their caller instead.
  connect(dbgRole, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (FLoading || row == previous) return;
    Guard([this] { RefreshRole(); });
  });
  // Fires for names set by code too, hence the FLoading test; only a user's edit reaches
  // RoleNameEdited and is saved.
  connect(dbgRole, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (FLoading) return;
    try {
      RoleNameEdited(item);
    } catch (...) {
      ShowCurrentException();
      Guard([this] { LoadRoles(CurrentRoleId()); });  // the grid shows what is stored
    }
  });
  connect(clbForm, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (FLoading) return;
    Guard([this, item] { ShowPrivileges(item); });
  });
  connect(clbPrivilege, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (FLoading) return;
    Guard([this, item] { clbPrivilegeClickCheck(item); });
  });
}

// Only a show asked for by the program loads data; a spontaneous show from the window system, such
// as restoring a minimized window, keeps what the dialog holds.
void TfrmRoleManager::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void TfrmRoleManager::FormShow() {
  TFlagGuard loading(FLoading);
  clbForm->clear();
  if (TDBAgent* agent = ConnectedAgent())
    for (const TIdName& f : ReadForms(*agent)) {
      auto* item = new QListWidgetItem(f.name, clbForm);
      item->setData(Qt::UserRole, f.id);
      // the tick only shows what the privileges hold; the user ticks privileges
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setCheckState(Qt::Unchecked);
    }
  // Keeps the current role across a reload; on the first show no row is current, CurrentRoleId
  // gives 0 and the first role is chosen.
  LoadRoles(CurrentRoleId());
}

int TfrmRoleManager::CurrentRoleId() const {
  const int r = dbgRole->currentRow();
  QTableWidgetItem* item = r >= 0 ? dbgRole->item(r, 0) : nullptr;
  // Ids live in Qt::UserRole of the name cell; 0 for no current row, a missing item or an unsaved
  // row.
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TfrmRoleManager::LoadRoles(int selectId) {
  {
    TFlagGuard loading(FLoading);
    dbgRole->setRowCount(0);
    if (TDBAgent* agent = ConnectedAgent()) {
      const TIdNameList roles = ReadRoles(*agent);
      dbgRole->setRowCount(int(roles.size()));
      // Defaults to the first row, replaced when selectId is found: ids 3, 7, 9 with selectId 7
      // pick row 1, with selectId 5 row 0; an empty list selects nothing.
      int select = roles.isEmpty() ? -1 : 0;
      for (int r = 0; r < roles.size(); ++r) {
        auto* item = new QTableWidgetItem(roles[r].name);
        item->setData(Qt::UserRole, roles[r].id);
        dbgRole->setItem(r, 0, item);
        if (roles[r].id == selectId) select = r;
      }
      if (select >= 0) dbgRole->setCurrentCell(select, 0);
    }
  }
  // Runs after the block's guard has ended; RefreshRole sets its own and rebuilds the form ticks
  // for whichever role is now current.
  RefreshRole();
}

void TfrmRoleManager::RefreshRole() {
  TFlagGuard loading(FLoading);
  // a new role left without a name is dropped when another row becomes current
  for (int r = dbgRole->rowCount() - 1; r >= 0; --r)
    if (r != dbgRole->currentRow() && dbgRole->item(r, 0) && dbgRole->item(r, 0)->data(Qt::UserRole).toInt() == 0) dbgRole->removeRow(r);
  // No form stays current after a role change, so privileges appear only once a form is picked for
  // this role.
  clbForm->setCurrentItem(nullptr);
  clbForm->clearSelection();
  clbPrivilege->clear();
  const int role = CurrentRoleId();
  // An unsaved role (id 0) has nothing to store ticks against, so its privilege list is disabled
  // and no form is ticked.
  clbPrivilege->setEnabled(role > 0);
  TDBAgent* agent = ConnectedAgent();
  for (int i = 0; i < clbForm->count(); ++i) {
    QListWidgetItem* item = clbForm->item(i);
    item->setCheckState(Qt::Unchecked);
    if (role > 0 && agent && RoleHoldsForm(*agent, role, item->data(Qt::UserRole).toInt())) item->setCheckState(Qt::Checked);
  }
}

void TfrmRoleManager::ShowPrivileges(QListWidgetItem* formItem) {
  TFlagGuard loading(FLoading);
  clbPrivilege->clear();
  TDBAgent* agent = ConnectedAgent();
  if (!formItem || !agent) return;
  const int role = CurrentRoleId();
  for (const TIdName& p : ReadPrivileges(*agent, formItem->data(Qt::UserRole).toInt())) {
    auto* item = new QListWidgetItem(p.name, clbPrivilege);
    item->setData(Qt::UserRole, p.id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(role > 0 && RoleHoldsPrivilege(*agent, role, p.id) ? Qt::Checked : Qt::Unchecked);
  }
}

// Re-reads whether the role holds this form after a privilege tick changed, so the form's tick
// follows the database rather than the click.
void TfrmRoleManager::TickForm(QListWidgetItem* formItem) {
  TFlagGuard loading(FLoading);
  const int role = CurrentRoleId();
  TDBAgent* agent = ConnectedAgent();
  if (!formItem || !agent) return;
  formItem->setCheckState(role > 0 && RoleHoldsForm(*agent, role, formItem->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
}

void TfrmRoleManager::clbPrivilegeClickCheck(QListWidgetItem* item) {
  const int role = CurrentRoleId();
  QListWidgetItem* formItem = clbForm->currentItem();
  if (!item || !formItem) return;
  TDBAgent& agent = RequireAgent();
  const int privilege = item->data(Qt::UserRole).toInt();
  try {
    if (role <= 0) throw EKorvathError(QStringLiteral("请先保存角色！"));
    // A false result leaves the database unchanged; the tick is reset from what is stored, under
    // FLoading so the reset is not taken as another click.
    if (!SetRolePrivilege(agent, role, privilege, item->checkState() == Qt::Checked)) {
      TFlagGuard loading(FLoading);
      item->setCheckState(RoleHoldsPrivilege(agent, role, privilege) ? Qt::Checked : Qt::Unchecked);
    }
  } catch (...) {
    // the tick goes back to what the role holds
    {
      TFlagGuard loading(FLoading);
      item->setCheckState(role > 0 && RoleHoldsPrivilege(agent, role, privilege) ? Qt::Checked : Qt::Unchecked);
    }
    throw;
  }
  TickForm(formItem);
}

void TfrmRoleManager::RoleNameEdited(QTableWidgetItem* item) {
  if (!item) return;
  TDBAgent& agent = RequireAgent();
  // SaveRole returns the role's id, a new one when the row held 0, and the row keeps it so later
  // edits update the same role.
  const int id = SaveRole(agent, item->data(Qt::UserRole).toInt(), item->text());
  {
    TFlagGuard loading(FLoading);
    item->setData(Qt::UserRole, id);
    // Under FLoading so storing the id and the trimmed text does not fire itemChanged and save
    // again.
    item->setText(item->text().trimmed());
  }
  // A newly saved current role now has an id, so refreshing enables its privilege list.
  if (item->row() == dbgRole->currentRow()) RefreshRole();
}

void TfrmRoleManager::btnNewClick() {
  int row = -1;
  {
    TFlagGuard loading(FLoading);
    row = dbgRole->rowCount();
    dbgRole->insertRow(row);
    auto* item = new QTableWidgetItem;
    item->setData(Qt::UserRole, 0);
    dbgRole->setItem(row, 0, item);
  }
  // Outside the guard, so currentCellChanged runs RefreshRole, which drops any other unsaved row
  // and clears the lists; the editor then opens on the empty name.
  dbgRole->setCurrentCell(row, 0);
  dbgRole->editItem(dbgRole->item(row, 0));
}

void TfrmRoleManager::btnEditClick() {
  const int r = dbgRole->currentRow();
  if (r >= 0 && dbgRole->item(r, 0)) dbgRole->editItem(dbgRole->item(r, 0));
}

void TfrmRoleManager::btnDelClick() {
  const int r = dbgRole->currentRow();
  if (r < 0) return;
  const int id = CurrentRoleId();
  // A row never saved (id 0) is only removed from the grid; a saved one stays when DeleteRole
  // returns false.
  if (id > 0 && !DeleteRole(RequireAgent(), id)) return;
  {
    TFlagGuard loading(FLoading);
    dbgRole->removeRow(r);
  }
  RefreshRole();
}
