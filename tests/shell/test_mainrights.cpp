// The main window on a database (SQLite or MariaDB, chosen by KORVATH_TEST_DB): the
// "打开" check of its entries, and the login step of the entry routine.
#include "DatabaseObjects.h"
#include "KorvathEntry.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TPasswordHash.h"
#include "TSqlDialect.h"
#include "TestSupport.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QToolButton>
#include <QtTest>

namespace {
// The refusal text an entry shows to an operator without the "打开" right; tests compare whole
// message lists against it, so every character, punctuation included, must match.
const QString kRefused = QStringLiteral("对不起,你没有操作“打开”功能的权限!");
}  // namespace

// Stands in for a window of a later library, registered under that window's class name.
class TFakeForm : public QDialog {
  Q_OBJECT
};

class TestMainRights : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void everyCheckedWindowHasItsRightRows();
  void refusedWithoutOpenRight();
  void entriesWithoutCheckOpenForEveryone();
  void autoLoginGoesStraightIn();
  void adminWithPasswordShowsLogin();
  void sqlErrorAtAutoLoginOpensConfiguration_data();
  void sqlErrorAtAutoLoginOpensConfiguration();

private:
  // Replaces the registered factory for className with one that counts each creation in FCreated
  // and returns a TFakeForm, so a test can tell whether an entry got as far as building its
  // window.
  void Fake(const QString& className);
  // Shows the main window with modal windows recorded instead of run, "clerk" logged in.
  void ShowMainAsClerk(TfrmMain& w);
  // A thin alias of OperatorIdOf, kept so the right checks read as operator ids.
  int OperatorId(const QString& name) { return OperatorIdOf(name); }

  // Records every message shown; tests read its texts, kinds and count, and queue answers through
  // it.
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  // Borrowed from PrepareTestSchema and owned by FDb's database; cleanup clears it before FDb is
  // reset.
  TDBAgent* A = nullptr;
  // Class names of the windows handed to runModal, in the order they were asked for.
  QStringList FModal;
  // Counts per faked class; its keys also tell cleanup which registrations to undo.
  QHash<QString, int> FCreated;
};

void TestMainRights::init() {
  // The message recorder comes first, so anything reported while the schema is prepared is
  // captured.
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  // The clerk gets an empty password and no role or privilege rows, which is why every checked
  // entry refuses him.
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('clerk', '')"));
  FModal.clear();
  FCreated.clear();
  FMsgs->Clear();
}

void TestMainRights::cleanup() {
  // Faked classes are unregistered and the shell's own windows registered again, so the next test
  // starts with the real factories.
  for (const QString& c : FCreated.keys()) UnregisterForm(c);
  RegisterShellForms();
  // A fake form still alive as a top-level window is deleted here.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TFakeForm*>(w)) delete w;
  // Drops the recording runModal lambdas, which capture this and would outlive the test object.
  SetFormHost({});
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

// Starts from the current form host so its other hooks stay; only runModal is swapped for one that
// records the class name and returns 0 without running the window. The session starts after the
// window is shown.
void TestMainRights::ShowMainAsClerk(TfrmMain& w) {
  TFormHost host = FormHost();
  host.runModal = [this](QWidget* f) {
    FModal << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  w.show();
  StartSession(QStringLiteral("clerk"), QString());
}

void TestMainRights::Fake(const QString& className) {
  EnsureShellForms();  // the real windows first, so that the stand-in replaces them
  FCreated.insert(className, 0);
  // className is captured by value, so the factory keeps its own copy after Fake returns.
  RegisterForm(className, [this, className] {
    ++FCreated[className];
    return new TFakeForm;
  });
}

// For each entry marked RightRequired: its rights code must be among the seeded forms, own an "打开"
// privilege row, be granted to Admin and be refused to the clerk.
void TestMainRights::everyCheckedWindowHasItsRightRows() {
  QSet<QString> seeded;
  for (const TRightsForm& f : RightsForms()) seeded.insert(f.formCode);
  const int admin = OperatorId(QStringLiteral("Admin"));
  int checked = 0;
  for (const TMainEntry& e : MainEntries()) {
    if (!e.RightRequired) continue;
    ++checked;
    const QString code = EntryRightsCode(e);
    QVERIFY2(seeded.contains(code), qPrintable(code));
    QVERIFY2(A->RecordExist(QStringLiteral("select * from PV_Privilege p inner join PV_Form f on f.FormId=p.FormId "
                                           "where f.FormCode=%1 and p.PrivilegeName='打开'")
                                .arg(QuotedStr(code))),
             qPrintable(code));
    QVERIFY2(CheckRight(A->GetFormGrant(code, admin), QStringLiteral("打开"), false), qPrintable(code));
    QVERIFY(!CheckRight(A->GetFormGrant(code, OperatorId(QStringLiteral("clerk"))), QStringLiteral("打开"), false));
  }
  // the windows, and the commands on the whole database (数据库配置, 初始化, 同步库存, 备份, 恢复)
  QCOMPARE(checked, 36);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainRights::refusedWithoutOpenRight() {
  Fake(QStringLiteral("TfrmMatIn"));
  Fake(QStringLiteral("TfrmMatOutReport"));
  TfrmMain w;
  ShowMainAsClerk(w);

  // menu item and tool button alike: the exact refusal and no window
  w.Item(QStringLiteral("N21"))->trigger();
  QTest::mouseClick(w.ToolButton(QStringLiteral("tbMatIn")), Qt::LeftButton);
  w.Item(QStringLiteral("N12"))->trigger();
  QCOMPARE(FMsgs->Texts(), (QStringList{kRefused, kRefused, kRefused}));
  // Only the first record's kind is checked; it must be a warning.
  QCOMPARE(FMsgs->records.first().kind, QStringLiteral("warning"));
  QCOMPARE(FCreated.value(QStringLiteral("TfrmMatIn")), 0);
  QCOMPARE(FCreated.value(QStringLiteral("TfrmMatOutReport")), 0);
  QVERIFY(FModal.isEmpty());
  // Refused entries must not even open a child window.
  QVERIFY(w.MDIClient->subWindowList().isEmpty());

  // a role with "打开" on the goods receipt opens it for him, and only it
  A->ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values ('仓管''员')"));
  const int role = A->GetFieldInt(QStringLiteral("select RoleId from PV_Role where RoleName='仓管''员'"), 0);
  const int privilege = A->GetFieldInt(QStringLiteral("select p.PrivilegeId from PV_Privilege p inner join PV_Form f on f.FormId=p.FormId "
                                                      "where f.FormCode='TfrmMatIn' and p.PrivilegeName='打开'"),
                                       0);
  QVERIFY(role > 0 && privilege > 0);
  A->ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) values (%1, %2)").arg(role).arg(privilege));
  // Links the logged-in clerk, through App->FOprID, to the role that holds "打开" on TfrmMatIn.
  A->ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(role).arg(App->FOprID));
  FMsgs->Clear();
  // No new session is started, so the grant must be read when the button is clicked, not only at
  // login.
  QTest::mouseClick(w.ToolButton(QStringLiteral("tbMatIn")), Qt::LeftButton);
  QCOMPARE(FCreated.value(QStringLiteral("TfrmMatIn")), 1);
  // The goods receipt runs modally, so it lands in FModal and not in the MDI area.
  QCOMPARE(FModal, QStringList{QStringLiteral("TFakeForm")});
  w.Item(QStringLiteral("N12"))->trigger();
  // N12 is still refused: the role grants nothing beyond TfrmMatIn.
  QCOMPARE(FMsgs->Texts(), QStringList{kRefused});

  // Admin holds every right: the report opens as a maximised child window
  StartSession(QStringLiteral("Admin"), QString());
  FMsgs->Clear();
  w.Item(QStringLiteral("N12"))->trigger();
  QCOMPARE(FCreated.value(QStringLiteral("TfrmMatOutReport")), 1);
  QCOMPARE(w.MDIClient->subWindowList().size(), 1);
  QVERIFY(w.MDIClient->subWindowList().first()->isMaximized());
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainRights::entriesWithoutCheckOpenForEveryone() {
  for (const char* c : {"TfrmMatRetail", "TfrmPayableReport", "TfrmPayReport", "TfrmReceivableReport", "TfrmReceiveReport", "TfrmMedia"})
    Fake(QLatin1String(c));
  // Finance is switched on before the main window is built, because four of the entries below are
  // finance lists.
  App->FEnableFinance = true;
  TfrmMain w;
  ShowMainAsClerk(w);
  QVERIFY(App->FOprID > 0);

  QTest::mouseClick(w.ToolButton(QStringLiteral("tbMatRetail")), Qt::LeftButton);
  for (const char* item : {"miPayable", "miPay", "miReceivable", "miReceive", "miVideo"})
    w.Item(QLatin1String(item))->trigger();
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // Each of the six faked windows must have been created exactly once, refused by none.
  for (auto it = FCreated.cbegin(); it != FCreated.cend(); ++it) QVERIFY2(it.value() == 1, qPrintable(it.key()));
  // The four finance lists open as child windows; with the two modal windows below that makes six.
  QCOMPARE(w.MDIClient->subWindowList().size(), 4);  // the four finance lists
  // retail and the video window run modally
  QCOMPARE(FModal, (QStringList{"TFakeForm", "TFakeForm"}));
}

void TestMainRights::autoLoginGoesStraightIn() {
  // Admin's id as stored, whatever it is; his stores are loaded
  A->ExecSQL(QStringLiteral("update PV_Operator set OperatorId=57 where OperatorName='Admin'"));
  A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (4, 57)"));
  A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (9, 1)"));
  TfrmMain main;
  TfrmLogin login;
  TFormHost host = FormHost();
  // Any modal window is recorded, so an empty FModal shows the login window never ran.
  host.runModal = [this](QWidget* f) {
    FModal << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  QVERIFY(EnterSession(main, login));
  QVERIFY(FModal.isEmpty());  // the login window was never shown
  QVERIFY(!login.isVisible());
  QVERIFY(login.FLogined);
  QVERIFY(main.isVisible());
  QVERIFY(main.isMaximized());
  QCOMPARE(App->FOperator, QStringLiteral("Admin"));
  QCOMPARE(App->FOprID, 57);
  QCOMPARE(App->FAuthorizedStores, QStringList{QStringLiteral("4")});
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainRights::adminWithPasswordShowsLogin() {
  // The password is stored hashed and passed through QuotedStr; the apostrophe checks that
  // quoting.
  A->ExecSQL(QStringLiteral("update PV_Operator set Password=%1 where OperatorName='Admin'").arg(QuotedStr(HashOperatorPassword(QStringLiteral("s'ecret")))));
  QString password;
  int okPresses = 1;
  // A null password means press Cancel; otherwise Admin is chosen, the password typed, and OK
  // pressed up to okPresses times, stopping once the login window hides.
  auto runLogin = [&](QWidget* f) {
    FModal << QString::fromLatin1(f->metaObject()->className());
    auto* login = qobject_cast<TfrmLogin*>(f);
    login->show();
    // The first block relies on the default QString being null, not merely empty.
    if (password.isNull()) {
      QTest::mouseClick(login->btnCancel, Qt::LeftButton);
      return 0;
    }
    login->CBXUsrNM->setCurrentIndex(login->CBXUsrNM->findText(QStringLiteral("Admin")));
    QTest::keyClicks(login->edtPassword, password);
    for (int i = 0; i < okPresses && login->isVisible(); ++i) QTest::mouseClick(login->btnOK, Qt::LeftButton);
    return login->result();
  };
  {
    // cancelled: no main window
    TfrmMain main;
    TfrmLogin login;
    TFormHost host = FormHost();
    host.runModal = runLogin;
    SetFormHost(host);
    QVERIFY(!EnterSession(main, login));
    QCOMPARE(FModal, QStringList{QStringLiteral("TfrmLogin")});
    QVERIFY(!main.isVisible());
    QCOMPARE(App->FOprID, 0);
  }
  {
    // locked out after three wrong passwords: no main window
    password = QStringLiteral("wrong");
    // One press more than the three wrong tries the lockout allows; four messages are expected.
    okPresses = 4;
    TfrmMain main;
    TfrmLogin login;
    TFormHost host = FormHost();
    host.runModal = runLogin;
    SetFormHost(host);
    QVERIFY(!EnterSession(main, login));
    QVERIFY(login.FTerminated);
    QVERIFY(!main.isVisible());
    QCOMPARE(FMsgs->Texts().size(), 4);
  }
  {
    password = QStringLiteral("s'ecret");
    okPresses = 1;
    // The lockout block left four messages behind; cleared so this block can expect none.
    FMsgs->Clear();
    TfrmMain main;
    TfrmLogin login;
    TFormHost host = FormHost();
    host.runModal = runLogin;
    SetFormHost(host);
    QVERIFY(EnterSession(main, login));
    QVERIFY(main.isVisible());
    QCOMPARE(App->FOperator, QStringLiteral("Admin"));
    QVERIFY(FMsgs->records.isEmpty());
  }
}

void TestMainRights::sqlErrorAtAutoLoginOpensConfiguration_data() {
  QTest::addColumn<QString>("drop");
  QTest::addColumn<QString>("table");
  // Admin found, his stores cannot be read
  QTest::newRow("stores") << QStringLiteral("drop table PV_StoreOperator") << QStringLiteral("PV_StoreOperator");
  // a database of another program: no operators at all
  QTest::newRow("other program") << QStringLiteral("drop table PV_Operator") << QStringLiteral("PV_Operator");
}

void TestMainRights::sqlErrorAtAutoLoginOpensConfiguration() {
  QFETCH(QString, drop);
  QFETCH(QString, table);
  // The table is dropped before EnterSession, so the automatic login's query fails on it.
  A->ExecSQL(drop);
  TfrmMain main;
  TfrmLogin login;
  TFormHost host = FormHost();
  host.runModal = [this](QWidget* f) {
    FModal << QString::fromLatin1(f->metaObject()->className());
    if (auto* l = qobject_cast<TfrmLogin*>(f)) {
      // Cancelling the login window after the error is what leads on to TfrmLaunchConfig in
      // FModal.
      l->show();  // reports the missing connection and opens the configuration
      QTest::mouseClick(l->btnCancel, Qt::LeftButton);
    }
    return 0;
  };
  SetFormHost(host);
  QVERIFY(!EnterSession(main, login));
  // the error first, then the way to the configuration, as without a connection
  QCOMPARE(FMsgs->records.size(), 2);
  QVERIFY(FMsgs->records[0].text.startsWith(QStringLiteral("错误002：SQL语句错误！")));
  QVERIFY(FMsgs->records[0].text.contains(table));
  QCOMPARE(FMsgs->records[1].text, QStringLiteral("数据库连接失败,即将启动配置窗口！"));
  QCOMPARE(FModal, (QStringList{QStringLiteral("TfrmLogin"), QStringLiteral("TfrmLaunchConfig")}));
  // After the failure the connection is closed and no agent remains, as when no connection was
  // made at all.
  QVERIFY(!DM->Connected());
  QVERIFY(!DM->DBAgent());
  QVERIFY(!main.isVisible());
  QVERIFY(!login.FLogined);
  QCOMPARE(App->FOprID, 0);
  // The configuration window created during the flow is still alive; it is deleted so it does not
  // carry into the next data row.
  delete FindFormByClass("TfrmLaunchConfig");
}

QTEST_MAIN(TestMainRights)
#include "test_mainrights.moc"
