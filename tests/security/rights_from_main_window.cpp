// Rights granted in the rights manager govern the running session at once: the main
// window's "打开" check and the stores a bill may use (SQLite or MariaDB, chosen by
// KORVATH_TEST_DB).
#include "BillWindowSupport.h"
#include "QXUtils.h"
#include "TLoginLogic.h"
#include "TSqlDialect.h"
#include "TfrmMain.h"
#include "TfrmMatIn.h"
#include "TfrmRightsManager.h"
#include "TfrmRoleManager.h"
#include "TfrmUserManager.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {
const QString kRefused = QStringLiteral("对不起,你没有操作“打开”功能的权限!");
const QString kAssigned = QStringLiteral("已分配角色和仓库！");
}  // namespace

class RightsFromMainWindow : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void grantedAndTakenInTheSameSession();

private:
  // The answer to 权限管理: the boss's row, the ticks changed, 分  配, closed.
  std::function<void(QWidget*)> Assign(const QString& item, bool role, bool tick);
  int Id(const QString& sql) { return A->GetFieldInt(sql, 0); }

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
  int FBoss = 0;
};

void RightsFromMainWindow::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  A = PrepareBillTest(*FDb);
  QVERIFY(A);
  // "boss" may run the user, role and rights managers and use both stores, but holds no
  // bill window
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('boss', '')"));
  FBoss = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values ('管理')"));
  const int role = A->GetIdentity();
  for (const char* form : {"TfrmUserManager", "TfrmRoleManager", "TfrmRightsManager"})
    A->ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) select %1, p.PrivilegeId from PV_Privilege p "
                              "inner join PV_Form f on f.FormId=p.FormId where f.FormCode=%2 and p.PrivilegeName='打开'")
                   .arg(role)
                   .arg(QuotedStr(QLatin1String(form))));
  A->ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(role).arg(FBoss));
  for (int store : {1, 2})
    A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(store).arg(FBoss));
  FMsgs->Clear();
}

void RightsFromMainWindow::cleanup() {
  // deleting one window may delete others it owns
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmBaseBill*>(w) || qobject_cast<TfrmRightsManager*>(w)) windows << w;
  for (const QPointer<QWidget>& w : windows) delete w.data();
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

std::function<void(QWidget*)> RightsFromMainWindow::Assign(const QString& item, bool role, bool tick) {
  return [this, item, role, tick](QWidget* f) {
    auto* w = qobject_cast<TfrmRightsManager*>(f);
    QVERIFY2(w, f->metaObject()->className());
    w->show();
    int row = -1;
    for (int r = 0; r < w->dbgOperator->rowCount(); ++r)
      if (w->dbgOperator->item(r, 1)->text() == QLatin1String("boss")) row = r;
    QVERIFY(row >= 0);
    QTest::mouseClick(w->dbgOperator->viewport(), Qt::LeftButton, {}, w->dbgOperator->visualItemRect(w->dbgOperator->item(row, 0)).center());
    QCOMPARE(w->CurrentOperatorId(), FBoss);
    QListWidget* list = role ? w->clbRole : w->clbStore;
    const auto found = list->findItems(item, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->checkState(), tick ? Qt::Unchecked : Qt::Checked);
    found.first()->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    QTest::mouseClick(w->btnSet, Qt::LeftButton);
    w->close();  // frees itself, as after the modal run
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
}

void RightsFromMainWindow::grantedAndTakenInTheSameSession() {
  TfrmMain main;
  main.show();
  StartSession(QStringLiteral("boss"), QString());
  QCOMPARE(App->FAuthorizedStores, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  TModalAnswers modal;

  // without a role holding 进仓单: the rights message, no window
  QTest::mouseClick(main.ToolButton(QStringLiteral("tbMatIn")), Qt::LeftButton);
  main.Item(QStringLiteral("N21"))->trigger();
  QCOMPARE(FMsgs->Texts(), (QStringList{kRefused, kRefused}));
  QVERIFY(modal.unexpected.isEmpty());
  QVERIFY(!FindFormByClass("TfrmMatIn"));

  // 用户管理 and 角色管理 open from the 系统 menu for him, listing what is stored
  QStringList opened;
  auto record = [&](QWidget* f) {
    opened << QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->windowTitle();
    f->show();
    if (auto* users = qobject_cast<TfrmUserManager*>(f)) QCOMPARE(users->DBGUser->rowCount(), 2);
    if (auto* roles = qobject_cast<TfrmRoleManager*>(f)) QCOMPARE(roles->dbgRole->rowCount(), 2);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  FMsgs->Clear();
  modal.answers << record << record;
  main.Item(QStringLiteral("N72"))->trigger();
  main.Item(QStringLiteral("N24"))->trigger();
  QCOMPARE(opened, (QStringList{QStringLiteral("TfrmUserManager 用户管理"), QStringLiteral("TfrmRoleManager 角色管理")}));
  QVERIFY(FMsgs->records.isEmpty());

  // 权限管理 from the 系统 menu: the administrators' role for himself
  FMsgs->Clear();
  modal.answers << Assign(AdminRoleName(), true, true);
  main.Item(QStringLiteral("N73"))->trigger();
  QVERIFY(modal.answers.isEmpty());
  QCOMPARE(FMsgs->Texts(), QStringList{kAssigned});

  // the same session now opens the goods receipt; store 二号库 is taken away while the
  // bill is open, and its save is refused at once
  FMsgs->Clear();
  bool billRun = false;
  modal.answers << [&](QWidget* f) {
    auto* form = qobject_cast<TfrmMatIn*>(f);
    QVERIFY2(form, f->metaObject()->className());
    TfrmMatIn& w = *form;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TypeText(w.edtStore, QStringLiteral("二号库"));
    modal.answers << ChooseInSelector(QStringLiteral("VendorName"), QStringLiteral("甲'供应商"));
    QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnVendor")), Qt::LeftButton);
    QCOMPARE(w.edtVendor->text(), QStringLiteral("甲'供应商"));
    w.tbAddRow->trigger();
    TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
    QCOMPARE(Cell(w, 0, QStringLiteral("StoreName")), QStringLiteral("二号库"));

    modal.answers << Assign(QStringLiteral("二号库"), false, false);
    main.Item(QStringLiteral("N73"))->trigger();
    QCOMPARE(FMsgs->Texts(), QStringList{kAssigned});
    QCOMPARE(App->FAuthorizedStores, QStringList{QStringLiteral("1")});

    FMsgs->Clear();
    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("您无权操作：二号库")});
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
    QVERIFY(w.tbSave->isEnabled());
    // given back, the same bill saves
    modal.answers << Assign(QStringLiteral("二号库"), false, true);
    main.Item(QStringLiteral("N73"))->trigger();
    FMsgs->Clear();
    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 1);
    billRun = true;
  };
  QTest::mouseClick(main.ToolButton(QStringLiteral("tbMatIn")), Qt::LeftButton);
  QVERIFY(billRun);
  QVERIFY(modal.answers.isEmpty());
  QVERIFY(modal.unexpected.isEmpty());
  QCOMPARE(App->FOprID, FBoss);  // the same session throughout
}

QTEST_MAIN(RightsFromMainWindow)
#include "rights_from_main_window.moc"
