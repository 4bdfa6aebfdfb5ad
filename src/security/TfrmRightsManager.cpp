/*
 * Lets an administrator tick the roles and stores of one operator at a time and write them with
 * one button. The constructor fills the operator grid and both check lists from the database;
 * after that, each change of the current row rereads the ticks of that row's operator. Every row
 * carries its id in Qt::UserRole, so ticks are set and saved by id, not by position or name.
 */
#include "TfrmRightsManager.h"

#include "ManagerWidgets.h"
#include "TDM.h"
#include "TMessages.h"
#include "TRightsLogic.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

void Fill(QListWidget* list, const TIdNameList& rows) {
  list->clear();
  for (const TIdName& r : rows) {
    auto* item = new QListWidgetItem(r.name, list);
    item->setData(Qt::UserRole, r.id);
    // Items are checkable but not editable; every row starts unticked until RefreshOperator ticks
    // the current operator's ids.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

// Ids with no row in the list are ignored; a row whose id is absent is unticked, so an empty id
// list clears every tick.
void Tick(QListWidget* list, const QList<int>& ids) {
  for (int i = 0; i < list->count(); ++i)
    list->item(i)->setCheckState(ids.contains(list->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
}

QList<int> Ticked(const QListWidget* list) {
  QList<int> ids;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) ids << list->item(i)->data(Qt::UserRole).toInt();
  return ids;
}
}  // namespace

TfrmRightsManager::TfrmRightsManager(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRightsManager"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("权限分配"));
  setFixedSize(329, 261);

  dbgOperator = RowGrid("dbgOperator", {QStringLiteral("编号"), QStringLiteral("用户名")}, this);
  dbgOperator->setColumnWidth(0, 40);
  clbRole = CheckList("clbRole");
  clbStore = CheckList("clbStore");
  btnSet = new QPushButton(QStringLiteral("分  配"), this);
  btnSet->setObjectName(QStringLiteral("btnSet"));
  btnSet->setAutoDefault(false);

  auto* lists = new QVBoxLayout;
  lists->addWidget(Framed(QStringLiteral("角色列表"), clbRole));
  lists->addWidget(Framed(QStringLiteral("仓库列表"), clbStore));
  auto* top = new QHBoxLayout;
  top->addWidget(dbgOperator, 1);
  top->addLayout(lists, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnSet);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(6, 6, 6, 6);
  main->addLayout(top);
  main->addLayout(bottom);

  connect(btnSet, &QPushButton::clicked, this, [this] { Guard([this] { btnSetClick(); }); });
  // LoadLists runs before currentCellChanged is connected, so its setCurrentCell does not reload
  // the ticks through the signal; it calls RefreshOperator itself.
  Guard([this] { LoadLists(); });
  connect(dbgOperator, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    // Moving between columns of the same row does not reread the database.
    if (row != previous) Guard([this] { RefreshOperator(); });
  });
}

int TfrmRightsManager::CurrentOperatorId() const {
  const int r = dbgOperator->currentRow();
  QTableWidgetItem* item = r >= 0 ? dbgOperator->item(r, 0) : nullptr;
  // 0 means no operator: an empty grid or a row without an id item.
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TfrmRightsManager::LoadLists() {
  TDBAgent* agent = ConnectedAgent();
  if (!agent) return;
  const QList<TOperatorRow> operators = ReadOperators(*agent);
  dbgOperator->setRowCount(int(operators.size()));
  for (int r = 0; r < operators.size(); ++r) {
    auto* id = new QTableWidgetItem(QString::number(operators[r].id));
    id->setData(Qt::UserRole, operators[r].id);
    dbgOperator->setItem(r, 0, id);
    dbgOperator->setItem(r, 1, new QTableWidgetItem(operators[r].name));
  }
  Fill(clbRole, ReadRoles(*agent));
  Fill(clbStore, ReadStores(*agent));
  // With operators the first row becomes current; otherwise RefreshOperator finds id 0, disables
  // the button and clears both lists.
  if (!operators.isEmpty()) dbgOperator->setCurrentCell(0, 0);
  RefreshOperator();
}

void TfrmRightsManager::RefreshOperator() {
  TDBAgent* agent = ConnectedAgent();
  const int op = CurrentOperatorId();
  btnSet->setEnabled(op > 0);
  if (!agent || op <= 0) {
    Tick(clbRole, {});
    Tick(clbStore, {});
    return;
  }
  Tick(clbRole, RolesOfOperator(*agent, op));
  Tick(clbStore, StoresOfOperator(*agent, op));
}

void TfrmRightsManager::btnSetClick() {
  TDBAgent* agent = ConnectedAgent();
  const int op = CurrentOperatorId();
  if (!agent || op <= 0) return;
  if (!AssignRights(*agent, op, Ticked(clbRole), Ticked(clbStore))) {
    // AssignRights returns false when the operator declined, and nothing was written; rereading
    // undoes the unsaved ticks.
    RefreshOperator();  // the ticks show what he still holds
    return;
  }
  Msg().Info(QStringLiteral("已分配角色和仓库！"));
}
