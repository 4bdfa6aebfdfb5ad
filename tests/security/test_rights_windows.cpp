// The user, role and rights managers driven as an administrator drives them (SQLite or
// MariaDB, chosen by KORVATH_TEST_DB).
#include "QXUtils.h"
#include "RightsFixture.h"
#include "SchemaSupport.h"
#include "TPasswordHash.h"
#include "TRightsLogic.h"
#include "TSqlDialect.h"
#include "TestSupport.h"
#include "TfrmRightsManager.h"
#include "TfrmRoleManager.h"
#include "TfrmUserManager.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {
// With KORVATH_SNAPSHOT_DIR set, the windows are saved as pictures there, to be looked at.
void Snapshot(QWidget* w, const QString& name) {
  // Nothing is saved unless the variable is set; grab renders the widget as it is currently shown.
  const QString dir = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// These are the exact success messages the windows show after a save and after an assignment.
const QString kSaved = QStringLiteral("已保存设置！");
const QString kAssigned = QStringLiteral("已分配角色和仓库！");

// RowOf scans the rows in order and returns the first whose cell in the given column matches
// exactly; empty cells are skipped, and -1 means no match.
int RowOf(QTableWidget* grid, int column, const QString& text) {
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, column) && grid->item(r, column)->text() == text) return r;
  return -1;
}

// ClickRow clicks the centre of the row's first cell, so the cell must exist; the click must move
// the grid's current row there.
void ClickRow(QTableWidget* grid, int row) {
  QVERIFY(row >= 0);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
  QCOMPARE(grid->currentRow(), row);
}

// ItemOf returns the first exact match, or nullptr when none is found.
QListWidgetItem* ItemOf(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

// ClickItem clicks the item's visible centre and checks that the list's current item moved to it.
void ClickItem(QListWidget* list, const QString& text) {
  QListWidgetItem* item = ItemOf(list, text);
  QVERIFY2(item, qPrintable(text));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  QCOMPARE(list->currentItem(), item);
}

// TickedTexts returns the texts of the checked items in list order.
QStringList TickedTexts(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
  return out;
}

// The box is cleared first, so the typed text replaces its content instead of adding to it.
void Type(QLineEdit* e, const QString& text) {
  e->clear();
  TypeText(e, text);
}

// Types a name into the grid's cell editor and presses Enter.
void TypeInGrid(QTableWidget* grid, const QString& text) { TypeInOpenEditor(grid->viewport(), text); }
}  // namespace

class TestRightsWindows : public TRightsTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void userManager();
  void roleManager();
  void rightsManager();
};

void TestRightsWindows::init() { StartRightsTest(); }

void TestRightsWindows::cleanup() { FinishSchemaTest(); }

void TestRightsWindows::userManager() {
  // The window is created on the heap because closing it deletes it; the QPointer becomes null
  // once that happens.
  auto* w = new TfrmUserManager;
  QPointer<TfrmUserManager> guard(w);
  w->show();
  QCOMPARE(w->windowTitle(), QStringLiteral("用户管理"));
  QCOMPARE(w->pgctlBase->currentWidget(), w->tshtBrowser);
  // The two rows are the fixture's operators, and the password column shows a mask, never the
  // stored value.
  QCOMPARE(w->DBGUser->rowCount(), 2);
  QCOMPARE(w->DBGUser->item(RowOf(w->DBGUser, 0, QStringLiteral("clerk")), 1)->text(), PasswordMask());

  // new operator: blanks trimmed away, the password never shown in the list
  QTest::mouseClick(w->btnNew, Qt::LeftButton);
  QCOMPARE(w->pgctlBase->currentWidget(), w->tshtEditor);
  QVERIFY(w->ledtOperator->text().isEmpty() && w->ledtPassword->text().isEmpty());
  // The confirmation differs from the trimmed password in its last character, so the first save
  // must fail.
  Type(w->ledtOperator, QStringLiteral(" 王'五 "));
  Type(w->ledtPassword, QStringLiteral(" pw\\1 "));
  Type(w->ledtConfirmPassword, QStringLiteral("pw\\2"));
  const QString before = RightsSnapshot(*A);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  // mismatched confirmation: refused, the page keeps what was typed
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("两次输入的密码不一致！")});
  QCOMPARE(RightsSnapshot(*A), before);
  QCOMPARE(w->pgctlBase->currentWidget(), w->tshtEditor);
  QCOMPARE(w->ledtOperator->text(), QStringLiteral(" 王'五 "));
  // " pw\\1 " trims to "pw\\1", which now matches the confirmation.
  Type(w->ledtConfirmPassword, QStringLiteral("pw\\1"));
  FMsgs->Clear();
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{kSaved});
  // A successful save returns to the list, adds the row, selects the new operator and shows his
  // password masked.
  QCOMPARE(w->pgctlBase->currentWidget(), w->tshtBrowser);
  QCOMPARE(w->DBGUser->rowCount(), 3);
  const int row = RowOf(w->DBGUser, 0, QStringLiteral("王'五"));
  QCOMPARE(w->DBGUser->currentRow(), row);
  QCOMPARE(w->DBGUser->item(row, 1)->text(), PasswordMask());
  Snapshot(w, QStringLiteral("user_manager"));
  // The quote in the name is doubled inside the SQL literal; the stored hash must verify against
  // the trimmed password.
  QVERIFY(VerifyOperatorPassword(A->GetFieldStr(QStringLiteral("select Password from PV_Operator where OperatorName='王''五'"), {}), QStringLiteral("pw\\1")));

  // 修 改: the boxes take the current operator; a name taken (in another case) is refused
  ClickRow(w->DBGUser, RowOf(w->DBGUser, 0, QStringLiteral("clerk")));
  QTest::mouseClick(w->btnEdit, Qt::LeftButton);
  QCOMPARE(w->ledtOperator->text(), QStringLiteral("clerk"));
  Snapshot(w, QStringLiteral("user_manager_editor"));
  QCOMPARE(w->ledtConfirmPassword->text(), QString());
  // "ADMIN" collides with Admin regardless of case, and an empty name is refused too; after both
  // refusals there are still three operators.
  Type(w->ledtOperator, QStringLiteral("ADMIN"));
  FMsgs->Clear();
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("用户名已存在！")});
  Type(w->ledtOperator, QString());
  FMsgs->Clear();
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("用户名不能为空！")});
  QCOMPARE(ReadOperators(*A).size(), 3);
  Type(w->ledtOperator, QStringLiteral("clerk2"));
  FMsgs->Clear();
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{kSaved});
  // The rename lands on the clerk's own id.
  QCOMPARE(A->GetFieldStr(QStringLiteral("select OperatorName from PV_Operator where OperatorId=") + SqlNum(F.clerk), {}), QStringLiteral("clerk2"));

  // delete, asked first; No keeps him, Yes takes him with his roles and stores
  FMsgs->Clear();
  ClickRow(w->DBGUser, RowOf(w->DBGUser, 0, QStringLiteral("clerk2")));
  // Answers are queued before each delete click: No must keep the row, and the question names the
  // operator.
  FMsgs->answers << TMsgAnswer::No;
  QTest::mouseClick(w->btnDel, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("真的要删除clerk2吗？")});
  QCOMPARE(w->DBGUser->rowCount(), 3);
  FMsgs->answers << TMsgAnswer::Yes;
  QTest::mouseClick(w->btnDel, Qt::LeftButton);
  QCOMPARE(w->DBGUser->rowCount(), 2);
  // After Yes, none of the clerk's role or store links remain.
  QVERIFY(RolesOfOperator(*A, F.clerk).isEmpty() && StoresOfOperator(*A, F.clerk).isEmpty());

  // the last administrator stays
  FMsgs->Clear();
  const QString kept = RightsSnapshot(*A);
  ClickRow(w->DBGUser, RowOf(w->DBGUser, 0, QStringLiteral("Admin")));
  // Yes is given to the delete question, and the refusal follows as a second message; nothing is
  // written and the row stays.
  FMsgs->answers << TMsgAnswer::Yes;
  QTest::mouseClick(w->btnDel, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), (QStringList{QStringLiteral("真的要删除Admin吗？"), MsgLastAdministrator()}));
  QCOMPARE(RightsSnapshot(*A), kept);
  QCOMPARE(w->DBGUser->rowCount(), 2);
  QVERIFY(FMsgs->unexpected.isEmpty());

  // close deletes the window only through a deferred delete, so the posted DeferredDelete events
  // must run before the guard can be null.
  w->close();  // frees itself
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(guard.isNull());
}

void TestRightsWindows::roleManager() {
  // The window lives on the stack, so delete-on-close is switched off so that closing it cannot
  // delete it.
  TfrmRoleManager w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const QString before = RightsSnapshot(*A);
  w.show();
  QCOMPARE(w.windowTitle(), QStringLiteral("角色管理"));
  QCOMPARE(w.dbgRole->rowCount(), 2);
  // walking through roles and forms writes nothing; the form ticks show the privileges
  ClickRow(w.dbgRole, RowOf(w.dbgRole, 0, QStringLiteral("仓管员")));
  QCOMPARE(TickedTexts(w.clbForm), QStringList{QStringLiteral("出仓单")});
  ClickItem(w.clbForm, QStringLiteral("进仓单"));
  QCOMPARE(w.clbPrivilege->count(), 1);
  QCOMPARE(TickedTexts(w.clbPrivilege), QStringList());
  ClickItem(w.clbForm, QStringLiteral("出仓单"));
  QCOMPARE(TickedTexts(w.clbPrivilege), QStringList{QStringLiteral("打开")});
  Snapshot(&w, QStringLiteral("role_manager"));
  // The administrators' role ticks every form, and the privilege list is empty until a form is
  // clicked again.
  ClickRow(w.dbgRole, RowOf(w.dbgRole, 0, AdminRoleName()));
  QCOMPARE(TickedTexts(w.clbForm).size(), w.clbForm->count());
  QVERIFY(w.clbPrivilege->count() == 0);
  ClickRow(w.dbgRole, RowOf(w.dbgRole, 0, QStringLiteral("仓管员")));
  // Browsing roles and forms must write nothing and raise no message.
  QCOMPARE(RightsSnapshot(*A), before);
  QVERIFY(FMsgs->records.isEmpty());

  // a privilege ticked is written at once and ticks its form; unticking the last one
  // unticks the form
  ClickItem(w.clbForm, QStringLiteral("进仓单"));
  ItemOf(w.clbPrivilege, QStringLiteral("打开"))->setCheckState(Qt::Checked);
  QVERIFY(RoleHoldsPrivilege(*A, F.clerkRole, F.PrivilegeId(*A, QStringLiteral("TfrmMatIn"))));
  QVERIFY(TickedTexts(w.clbForm).contains(QStringLiteral("进仓单")));
  ItemOf(w.clbPrivilege, QStringLiteral("打开"))->setCheckState(Qt::Unchecked);
  QVERIFY(!RoleHoldsPrivilege(*A, F.clerkRole, F.PrivilegeId(*A, QStringLiteral("TfrmMatIn"))));
  QCOMPARE(TickedTexts(w.clbForm), QStringList{QStringLiteral("出仓单")});
  QCOMPARE(RightsSnapshot(*A), before);

  // the administrators' role keeps 用户管理 while it is the last one to have it
  ClickRow(w.dbgRole, RowOf(w.dbgRole, 0, AdminRoleName()));
  ClickItem(w.clbForm, QStringLiteral("用户管理"));
  ItemOf(w.clbPrivilege, QStringLiteral("打开"))->setCheckState(Qt::Unchecked);
  QCOMPARE(FMsgs->Texts(), QStringList{MsgLastAdministrator()});
  QCOMPARE(ItemOf(w.clbPrivilege, QStringLiteral("打开"))->checkState(), Qt::Checked);
  QCOMPARE(RightsSnapshot(*A), before);

  // a new role: named in the grid; its privileges wait for its id
  FMsgs->Clear();
  // New adds an unsaved grid row whose current role id is 0; its privileges stay disabled until
  // the role is stored.
  QTest::mouseClick(w.btnNew, Qt::LeftButton);
  QCOMPARE(w.dbgRole->rowCount(), 3);
  QCOMPARE(w.CurrentRoleId(), 0);
  QVERIFY(!w.clbPrivilege->isEnabled());
  // The duplicate name is refused and its row removed, because the grid shows only stored roles.
  TypeInGrid(w.dbgRole, QStringLiteral("仓管员"));
  QCOMPARE(FMsgs->Texts(), QStringList{MsgDuplicateRoleName()});
  QCOMPARE(RightsSnapshot(*A), before);
  QCOMPARE(w.dbgRole->rowCount(), 2);  // the grid shows what is stored
  FMsgs->Clear();
  QTest::mouseClick(w.btnNew, Qt::LeftButton);
  // The name is stored trimmed with its quote kept, and the role gets a real id, which enables the
  // privilege list.
  TypeInGrid(w.dbgRole, QStringLiteral(" 会计'室 "));
  QVERIFY(FMsgs->records.isEmpty());
  const int role = w.CurrentRoleId();
  QVERIFY(role > 0);
  QCOMPARE(w.dbgRole->item(w.dbgRole->currentRow(), 0)->text(), QStringLiteral("会计'室"));
  QVERIFY(w.clbPrivilege->isEnabled());
  ClickItem(w.clbForm, QStringLiteral("进仓单"));
  ItemOf(w.clbPrivilege, QStringLiteral("打开"))->setCheckState(Qt::Checked);
  // The clerk is linked to the new role, so its deletion can be shown to remove operator links
  // too.
  AssignRights(*A, F.clerk, {F.clerkRole, role}, {F.storeA});
  // 修 改 renames in the grid
  QTest::mouseClick(w.btnEdit, Qt::LeftButton);
  TypeInGrid(w.dbgRole, QStringLiteral("会计室"));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select RoleName from PV_Role where RoleId=") + SqlNum(role), {}), QStringLiteral("会计室"));

  // deleting the role takes its links; the rights manager then shows it for nobody
  QTest::mouseClick(w.btnDel, Qt::LeftButton);
  QCOMPARE(w.dbgRole->rowCount(), 2);
  QVERIFY(A->ReadRows(QStringLiteral("select * from PV_RolePrivilege where RoleId=") + SqlNum(role)).isEmpty());
  QVERIFY(A->ReadRows(QStringLiteral("select * from PV_RoleOperator where RoleId=") + SqlNum(role)).isEmpty());
  // A fresh rights manager neither lists the deleted role nor ticks it for any operator.
  TfrmRightsManager rights;
  rights.setAttribute(Qt::WA_DeleteOnClose, false);
  rights.show();
  QVERIFY(!ItemOf(rights.clbRole, QStringLiteral("会计室")));
  for (int r = 0; r < rights.dbgOperator->rowCount(); ++r) {
    ClickRow(rights.dbgOperator, r);
    QVERIFY(!TickedTexts(rights.clbRole).contains(QStringLiteral("会计室")));
  }
  QCOMPARE(RolesOfOperator(*A, F.clerk), QList<int>{F.clerkRole});
  QCOMPARE(ReadRoles(*A).size(), 2);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestRightsWindows::rightsManager() {
  // The clerk is the logged-in operator here, so assigning to him must update the session's
  // stores.
  App->FOprID = F.clerk;
  App->FAuthorizedStores = {QString::number(F.storeA)};
  TfrmRightsManager w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const QString before = RightsSnapshot(*A);
  w.show();
  QCOMPARE(w.windowTitle(), QStringLiteral("权限分配"));
  QCOMPARE(w.dbgOperator->rowCount(), 2);
  QCOMPARE(w.clbStore->count(), 2);
  // refreshing writes nothing
  ClickRow(w.dbgOperator, RowOf(w.dbgOperator, 1, QStringLiteral("Admin")));
  QCOMPARE(TickedTexts(w.clbRole), QStringList{AdminRoleName()});
  QCOMPARE(TickedTexts(w.clbStore), (QStringList{QStringLiteral("一号库"), QStringLiteral("二号库")}));
  ClickRow(w.dbgOperator, RowOf(w.dbgOperator, 1, QStringLiteral("clerk")));
  QCOMPARE(TickedTexts(w.clbRole), QStringList{QStringLiteral("仓管员")});
  QCOMPARE(TickedTexts(w.clbStore), QStringList{QStringLiteral("一号库")});
  // Switching operators only loads their ticks; nothing is written.
  QCOMPARE(RightsSnapshot(*A), before);
  Snapshot(&w, QStringLiteral("rights_manager"));

  // the clerk's own stores follow 分配 at once
  ItemOf(w.clbStore, QStringLiteral("二号库"))->setCheckState(Qt::Checked);
  ItemOf(w.clbStore, QStringLiteral("一号库"))->setCheckState(Qt::Unchecked);
  QTest::mouseClick(w.btnSet, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{kAssigned});
  QCOMPARE(StoresOfOperator(*A, F.clerk), QList<int>{F.storeB});
  QCOMPARE(App->FAuthorizedStores, QStringList{QString::number(F.storeB)});

  // nothing ticked: every role and store goes
  for (QListWidget* list : {w.clbRole, w.clbStore})
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
  QTest::mouseClick(w.btnSet, Qt::LeftButton);
  QVERIFY(RolesOfOperator(*A, F.clerk).isEmpty() && StoresOfOperator(*A, F.clerk).isEmpty());
  QVERIFY(App->FAuthorizedStores.isEmpty());

  // Admin cannot be stripped of the last administrator's role: refused, rights kept
  ClickRow(w.dbgOperator, RowOf(w.dbgOperator, 1, QStringLiteral("Admin")));
  const QString kept = RightsSnapshot(*A);
  // Replacing Admin's role with the clerk's role would leave no administrator, so it is refused
  // and nothing is written.
  ItemOf(w.clbRole, AdminRoleName())->setCheckState(Qt::Unchecked);
  ItemOf(w.clbRole, QStringLiteral("仓管员"))->setCheckState(Qt::Checked);
  FMsgs->Clear();
  QTest::mouseClick(w.btnSet, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{MsgLastAdministrator()});
  QCOMPARE(RightsSnapshot(*A), kept);
  // the ticks stay as typed, so they can be mended and assigned again
  QCOMPARE(TickedTexts(w.clbRole), QStringList{QStringLiteral("仓管员")});
  ClickRow(w.dbgOperator, RowOf(w.dbgOperator, 1, QStringLiteral("clerk")));
  ClickRow(w.dbgOperator, RowOf(w.dbgOperator, 1, QStringLiteral("Admin")));
  QCOMPARE(TickedTexts(w.clbRole), QStringList{AdminRoleName()});
  QCOMPARE(RightsSnapshot(*A), kept);
}

QTEST_MAIN(TestRightsWindows)
#include "test_rights_windows.moc"
