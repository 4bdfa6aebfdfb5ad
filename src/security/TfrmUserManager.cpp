/*
 * Lists operators on the browse page and edits one on the editor page, with the password typed
 * twice. FEditId carries which operator the editor holds between the page switch and the save: the
 * selected one's id, 0 for a new one, -1 after a save or delete. Switching to the editor page runs
 * tshtEditorShow, which fills the boxes from the selected row unless FAppending marks the switch
 * made by 新增. Saving and deleting reload the grid and call DM->RefreshLookups.
 */
#include "TfrmUserManager.h"

#include "KorvathError.h"
#include "ManagerWidgets.h"
#include "TDM.h"
#include "TMessages.h"
#include "TRightsLogic.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Longest text each of the three boxes accepts.
constexpr int kMaxName = 255;
}  // namespace

TfrmBaseUserManager::TfrmBaseUserManager(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUserManager"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("用户管理"));
  setFixedSize(271, 242);

  pgctlBase = new QTabWidget(this);
  pgctlBase->setObjectName(QStringLiteral("pgctlBase"));
  tshtBrowser = new QWidget;
  tshtBrowser->setObjectName(QStringLiteral("tshtBrowser"));
  tshtEditor = new QWidget;
  tshtEditor->setObjectName(QStringLiteral("tshtEditor"));
  pgctlBase->addTab(tshtBrowser, QStringLiteral("浏览"));
  pgctlBase->addTab(tshtEditor, QStringLiteral("编辑"));

  DBGUser = RowGrid("DBGUser", {QStringLiteral("用户名"), QStringLiteral("密码")}, tshtBrowser);
  DBGUser->setColumnWidth(0, 100);
  DBGUser->setColumnWidth(1, 120);
  QHBoxLayout* buttons = EditButtons(btnNew, btnDel, btnEdit, tshtBrowser);
  auto* browser = new QVBoxLayout(tshtBrowser);
  browser->setContentsMargins(4, 4, 4, 4);
  browser->addWidget(DBGUser);
  browser->addLayout(buttons);

  auto box = [this](QLineEdit*& e, const char* name, bool masked) {
    e = new QLineEdit(tshtEditor);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(kMaxName);
    if (masked) e->setEchoMode(QLineEdit::Password);
  };
  box(ledtOperator, "ledtOperator", false);
  box(ledtPassword, "ledtPassword", true);
  box(ledtConfirmPassword, "ledtConfirmPassword", true);
  btnSave = new QPushButton(QStringLiteral("保 存"), tshtEditor);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setAutoDefault(false);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("用户名："), ledtOperator);
  form->addRow(QStringLiteral("密码："), ledtPassword);
  form->addRow(QStringLiteral("确认密码："), ledtConfirmPassword);
  auto* editor = new QVBoxLayout(tshtEditor);
  editor->addLayout(form);
  editor->addStretch();
  auto* saveRow = new QHBoxLayout;
  saveRow->addStretch();
  saveRow->addWidget(btnSave);
  editor->addLayout(saveRow);

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  main->addWidget(pgctlBase);

  connect(btnNew, &QPushButton::clicked, this, [this] { Guard([this] { btnNewClick(); }); });
  connect(btnDel, &QPushButton::clicked, this, [this] { Guard([this] { btnDelClick(); }); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { Guard([this] { btnEditClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { Guard([this] { btnSaveClick(); }); });
  // Each switch to the editor page reloads it from the current row; switching back to the list
  // does nothing.
  connect(pgctlBase, &QTabWidget::currentChanged, this, [this](int index) {
    if (pgctlBase->widget(index) == tshtEditor) Guard([this] { tshtEditorShow(); });
  });
  pgctlBase->setCurrentWidget(tshtBrowser);
}

void TfrmBaseUserManager::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) Guard([this] { FormShow(); });
}

// Reloading keeps the selected operator when it still exists.
void TfrmBaseUserManager::FormShow() { LoadOperators(CurrentId()); }

void TfrmBaseUserManager::LoadOperators(int selectId) {
  DBGUser->setRowCount(0);
  TDBAgent* agent = ConnectedAgent();
  if (!agent) return;
  const QList<TOperatorRow> rows = ReadOperators(*agent);
  DBGUser->setRowCount(int(rows.size()));
  int select = rows.isEmpty() ? -1 : 0;
  for (int r = 0; r < rows.size(); ++r) {
    auto* name = new QTableWidgetItem(rows[r].name);
    name->setData(Qt::UserRole, rows[r].id);
    DBGUser->setItem(r, 0, name);
    // Every row shows PasswordMask(), never the stored value.
    DBGUser->setItem(r, 1, new QTableWidgetItem(PasswordMask()));
    if (rows[r].id == selectId) select = r;
  }
  // A selectId not found picks the first row; an empty list selects none.
  if (select >= 0) DBGUser->selectRow(select);
}

int TfrmBaseUserManager::CurrentRow() const {
  const int r = DBGUser->currentRow();
  // Also -1 when the row has no name item, so callers read item(r, 0) without a null test.
  return r >= 0 && r < DBGUser->rowCount() && DBGUser->item(r, 0) ? r : -1;
}

int TfrmBaseUserManager::CurrentId() const {
  const int r = CurrentRow();
  return r < 0 ? 0 : DBGUser->item(r, 0)->data(Qt::UserRole).toInt();
}

void TfrmBaseUserManager::btnNewClick() {
  // Set only for the tab switch, so tshtEditorShow returns without filling the boxes from the
  // selected row.
  FAppending = true;
  pgctlBase->setCurrentWidget(tshtEditor);
  FAppending = false;
  FEditId = 0;
  ledtOperator->clear();
  ledtPassword->clear();
  ledtConfirmPassword->clear();
  // Clears the keep-empty hint an edit left, since a new operator has no stored password to keep.
  ledtPassword->setPlaceholderText(QString());
  ledtOperator->setFocus();
}

void TfrmBaseUserManager::btnEditClick() {
  // Already on the editor page the tab does not change and currentChanged does not fire, so the
  // boxes are refilled directly.
  if (pgctlBase->currentWidget() == tshtEditor) tshtEditorShow();
  else pgctlBase->setCurrentWidget(tshtEditor);
}

void TfrmBaseUserManager::tshtEditorShow() {
  if (FAppending) return;
  const int r = CurrentRow();
  if (r < 0) {
    // nothing to change: the page takes a new operator
    FEditId = 0;
    ledtOperator->clear();
    ledtPassword->clear();
    ledtConfirmPassword->clear();
    return;
  }
  FEditId = CurrentId();
  ledtOperator->setText(DBGUser->item(r, 0)->text());
  // the stored password is never shown: the boxes take a new one, empty keeps it
  ledtPassword->clear();
  ledtConfirmPassword->clear();
  ledtPassword->setPlaceholderText(QStringLiteral("不修改请留空"));
}

void TfrmBaseUserManager::btnSaveClick() {
  TDBAgent& agent = RequireAgent();
  // -1, nothing being edited, is saved as a new operator.
  if (FEditId < 0) FEditId = 0;
  // If SaveOperator throws, FEditId and the boxes stay as they are and the page stays open, so the
  // user can correct and save again.
  const int id = SaveOperator(agent, FEditId, ledtOperator->text(), ledtPassword->text(), ledtConfirmPassword->text());
  FEditId = -1;
  // Reselects the saved operator by the returned id, which for a new one is the id it was given.
  LoadOperators(id);
  DM->RefreshLookups();
  Msg().Info(QStringLiteral("已保存设置！"));
  pgctlBase->setCurrentWidget(tshtBrowser);
}

void TfrmBaseUserManager::btnDelClick() {
  const int r = CurrentRow();
  if (r < 0) return;
  TDBAgent& agent = RequireAgent();
  if (!AskYes(QStringLiteral("真的要删除") + DBGUser->item(r, 0)->text() + QStringLiteral("吗？"))) return;
  DeleteOperator(agent, CurrentId());
  ledtOperator->clear();
  ledtPassword->clear();
  ledtConfirmPassword->clear();
  // The editor no longer holds an operator; the list reloads on its first row.
  FEditId = -1;
  LoadOperators(0);
  DM->RefreshLookups();
}
