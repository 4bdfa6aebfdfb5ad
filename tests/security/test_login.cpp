// The login: who is accepted, the session it starts, and the login window driven
// as a user would (SQLite or MariaDB, chosen by KORVATH_TEST_DB).
#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TLoginLogic.h"
#include "TPasswordHash.h"
#include "TSqlDialect.h"
#include "TestSupport.h"
#include "TfrmLogin.h"
#include "SchemaSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {
// Exact message texts the tests compare against: a wrong name or password, the lockout after three
// failures, a missing name, and a failed connection.
const QString kWrong = QStringLiteral("用户名或密码不正确！");
const QString kLocked = QStringLiteral("你已经输入密码的次数超过三次，请重新启动本程序再输入！");
const QString kNoName = QStringLiteral("请录入登录名！");
const QString kNoConnection = QStringLiteral("数据库连接失败,即将启动配置窗口！");
}  // namespace

class TestLogin : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void checkUser_data();
  void checkUser();
  void sessionTakesOperatorAndStores();
  void loginWithEmptyPassword();
  void loginWithPasswordAfterOneMistake();
  void threeFailuresThenOkEndsTheProgram();
  void nameWithQuoteLogsIn();
  void operatorRemovedMeanwhileIsRefused();
  void rememberedNamePreselectedStaleNot();
  void enterAndEscapeFromEveryControl();
  void withoutConnectionOpensConfiguration();
  void databaseErrorKeepsWindowOpen();

private:
  // passwordLiteral goes into the SQL unquoted, so callers pass either a quoted hash or the
  // literal NULL.
  void AddOperator(const QString& name, const QString& passwordLiteral);
  std::unique_ptr<TfrmLogin> ShowLogin();
  // Fails the test if the name is not listed; the password box is cleared first because keyClicks
  // appends to its text.
  void Choose(TfrmLogin& w, const QString& name, const QString& password);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  // Filled by the modal hook that init installs, which records the class and never shows the
  // window.
  QStringList FModal;  // classes run modally through the form host
};

void TestLogin::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  QVERIFY(PrepareTestSchema(*FDb));
  // stored as the program stores them: hashed
  AddOperator(QStringLiteral("张三"), QuotedStr(HashOperatorPassword(QStringLiteral("pw"))));
  // A quote in the name and a quote plus a backslash in the password, which must pass through SQL
  // and hashing unchanged.
  AddOperator(QStringLiteral("O'Brien"), QuotedStr(HashOperatorPassword(QStringLiteral("a'b\\c"))));
  // A NULL password, unlike an empty one, to show that NULL accepts an empty entry.
  AddOperator(QStringLiteral("李四"), QStringLiteral("NULL"));
  FModal.clear();
  TFormHost host;
  // Returns 0 without showing, so a window that would run modally does not block the test.
  host.runModal = [this](QWidget* w) {
    FModal << QString::fromLatin1(w->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  FMsgs->Clear();
}

void TestLogin::cleanup() {
  SetFormHost({});
  FDb.reset();
  FMsgs.reset();
}

void TestLogin::AddOperator(const QString& name, const QString& passwordLiteral) {
  DM->DBAgent()->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values (%1, %2)")
                             .arg(QuotedStr(name), passwordLiteral));
}

std::unique_ptr<TfrmLogin> TestLogin::ShowLogin() {
  auto w = std::make_unique<TfrmLogin>();
  w->show();
  return w;
}

void TestLogin::Choose(TfrmLogin& w, const QString& name, const QString& password) {
  // Exact and case-sensitive, so choosing "admin" could not land on Admin.
  const int i = w.CBXUsrNM->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  QVERIFY2(i >= 0, qPrintable(name));
  w.CBXUsrNM->setCurrentIndex(i);
  w.edtPassword->clear();
  QTest::keyClicks(w.edtPassword, password);
}

// result 1 means accepted and 0 refused. For example 张三 with "PW" gives 0, because the password's
// letter case counts.
void TestLogin::checkUser_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("password");
  QTest::addColumn<int>("result");
  QTest::newRow("Admin, empty password") << "Admin" << "" << 1;
  QTest::newRow("Admin, a password") << "Admin" << "x" << 0;
  QTest::newRow("set password") << "张三" << "pw" << 1;
  QTest::newRow("letter case counts") << "张三" << "PW" << 0;
  QTest::newRow("empty entry for a set password") << "张三" << "" << 0;
  QTest::newRow("blank around the entry") << "张三" << " pw" << 0;
  QTest::newRow("NULL password, empty entry") << "李四" << "" << 1;
  QTest::newRow("quote and backslash") << "O'Brien" << "a'b\\c" << 1;
  QTest::newRow("unknown name, empty password") << "nobody" << "" << 0;
  QTest::newRow("empty name") << "" << "" << 0;
  QTest::newRow("name differing in case") << "admin" << "" << 0;
  QTest::newRow("name with a trailing blank") << "Admin " << "" << 0;
  QTest::newRow("injection attempt") << "x' or '1'='1" << "" << 0;
}

// The same row is checked through three entry points: the free function, the login window, and the
// base login window, which refuses every row here. None of them may show a message.
void TestLogin::checkUser() {
  QFETCH(QString, name);
  QFETCH(QString, password);
  QFETCH(int, result);
  QCOMPARE(CheckUser(name, password), result);
  TfrmLogin w;
  QCOMPARE(w.CheckUser(name, password), result);
  TfrmBaseLogin base;
  QCOMPARE(base.CheckUser(name, password), 0);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestLogin::sessionTakesOperatorAndStores() {
  TDBAgent* a = DM->DBAgent();
  const int id = OperatorIdOf(QStringLiteral("张三"));
  QVERIFY(id > 1);
  // Stores 7, 3 and 12 for 张三, and store 99 for operator 1, which must not leak into 张三's list.
  for (int store : {7, 3, 12})
    a->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(store).arg(id));
  a->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (99, 1)"));
  StartSession(QStringLiteral("张三"), QStringLiteral("pw"));
  QCOMPARE(App->FOperator, QStringLiteral("张三"));
  QCOMPARE(App->FOprID, id);
  QCOMPARE(App->FPassword, QStringLiteral("pw"));
  QStringList stores = App->FAuthorizedStores;
  stores.sort();
  // The ids come back as strings and sort as text, so "12" comes before "3".
  QCOMPARE(stores, (QStringList{QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("7")}));

  // an operator without stores gets an empty list, not the previous operator's
  StartSession(QStringLiteral("李四"), QString());
  QCOMPARE(App->FOprID, OperatorIdOf(QStringLiteral("李四")));
  QVERIFY(App->FAuthorizedStores.isEmpty());

  // a database error while reading leaves the session as it was
  a->ExecSQL(QStringLiteral("drop table PV_StoreOperator"));
  FMsgs->Clear();
  // Dropping the table makes the store read throw ESqlError; the session keeps the previous
  // operator, 李四.
  QVERIFY_THROWS_EXCEPTION(ESqlError, StartSession(QStringLiteral("张三"), QStringLiteral("pw")));
  QCOMPARE(App->FOperator, QStringLiteral("李四"));
  QVERIFY(FMsgs->Last().startsWith(QStringLiteral("错误002：SQL语句错误！")));
}

void TestLogin::loginWithEmptyPassword() {
  auto w = ShowLogin();
  QCOMPARE(w->lblTitle->text(), QStringLiteral("Korvath登录"));
  // At least Admin plus the three operators that init adds.
  QVERIFY(w->CBXUsrNM->count() >= 4);
  QCOMPARE(w->CBXUsrNM->currentIndex(), -1);  // nothing remembered yet
  Choose(*w, QStringLiteral("Admin"), QString());
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  QVERIFY(w->FLogined);
  QCOMPARE(w->result(), int(QDialog::Accepted));
  QVERIFY(!w->isVisible());
  QCOMPARE(App->FOperator, QStringLiteral("Admin"));
  QCOMPARE(App->FOprID, OperatorIdOf(QStringLiteral("Admin")));
  // A successful login stores the name in the ini file under LoginDefault/userName, which the next
  // login window preselects.
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("LoginDefault"), QStringLiteral("userName")), QStringLiteral("Admin"));
  QVERIFY(FMsgs->records.isEmpty());
}

void TestLogin::loginWithPasswordAfterOneMistake() {
  auto w = ShowLogin();
  Choose(*w, QStringLiteral("张三"), QStringLiteral("wrong"));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{kWrong});
  QCOMPARE(w->FTryTimes, 1);
  QVERIFY(!w->FLogined);
  QVERIFY(w->isVisible());
  // The failed attempt started no session, so the operator id stays 0.
  QCOMPARE(App->FOprID, 0);
  Choose(*w, QStringLiteral("张三"), QStringLiteral("pw"));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  QVERIFY(w->FLogined);
  QCOMPARE(App->FOperator, QStringLiteral("张三"));
  QCOMPARE(App->FOprID, OperatorIdOf(QStringLiteral("张三")));
  QCOMPARE(App->FPassword, QStringLiteral("pw"));
  // Only the one failure message: the successful second press shows nothing.
  QCOMPARE(FMsgs->records.size(), 1);
}

void TestLogin::threeFailuresThenOkEndsTheProgram() {
  auto w = ShowLogin();
  for (int i = 1; i <= 3; ++i) {
    Choose(*w, QStringLiteral("张三"), QStringLiteral("bad%1").arg(i));
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    QCOMPARE(w->FTryTimes, i);
    QVERIFY(w->isVisible());
  }
  // the fourth press, even with the right password, ends the program
  Choose(*w, QStringLiteral("张三"), QStringLiteral("pw"));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  // Three failures each give kWrong, and the fourth press gives the lockout warning instead of a
  // login.
  QCOMPARE(FMsgs->Texts(), (QStringList{kWrong, kWrong, kWrong, kLocked}));
  QCOMPARE(FMsgs->records.last().kind, QStringLiteral("warning"));
  QVERIFY(w->FTerminated);
  QVERIFY(!w->FLogined);
  QVERIFY(!w->isVisible());
  QCOMPARE(w->result(), int(QDialog::Rejected));
  QCOMPARE(App->FOprID, 0);

  // showing the window again starts the count afresh
  w->show();
  QCOMPARE(w->FTryTimes, 0);
}

void TestLogin::nameWithQuoteLogsIn() {
  auto w = ShowLogin();
  Choose(*w, QStringLiteral("O'Brien"), QStringLiteral("a'b\\c"));
  // Return in the password box submits just as the OK button does.
  QTest::keyClick(w->edtPassword, Qt::Key_Return);
  QVERIFY(w->FLogined);
  QCOMPARE(App->FOperator, QStringLiteral("O'Brien"));
  QCOMPARE(App->FOprID, OperatorIdOf(QStringLiteral("O'Brien")));
  QVERIFY(App->FOprID > 0);
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("LoginDefault"), QStringLiteral("userName")), QStringLiteral("O'Brien"));
  QVERIFY(FMsgs->records.isEmpty());
}

void TestLogin::operatorRemovedMeanwhileIsRefused() {
  auto w = ShowLogin();
  Choose(*w, QStringLiteral("李四"), QString());
  // The operator is deleted after being chosen in the list, so the check at OK time reads the
  // database again rather than trusting the list.
  DM->DBAgent()->ExecSQL(QStringLiteral("delete from PV_Operator where OperatorName='李四'"));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{kWrong});
  QVERIFY(!w->FLogined);
  QCOMPARE(App->FOprID, 0);
  QVERIFY(App->FOperator.isEmpty());
}

void TestLogin::rememberedNamePreselectedStaleNot() {
  IniWriteString(AppIniFile(), QStringLiteral("LoginDefault"), QStringLiteral("userName"), QStringLiteral("O'Brien"));
  {
    auto w = ShowLogin();
    QCOMPARE(w->CBXUsrNM->currentText(), QStringLiteral("O'Brien"));
    QCOMPARE(w->focusWidget(), w->edtPassword);  // the cursor starts in the password box
  }
  // a key written with other letter case and blanks is the same key
  QFile::remove(AppIniFile());
  {
    // The file is written raw, with a lowercase spaced section and an uppercase key, to show the
    // lookup ignores letter case and blanks around names.
    QFile f(AppIniFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[ logindefault ]\n USERNAME = 张三\n");
  }
  {
    auto w = ShowLogin();
    QCOMPARE(w->CBXUsrNM->currentText(), QStringLiteral("张三"));
  }
  // A remembered name that is no longer an operator leaves the list with nothing selected.
  IniWriteString(AppIniFile(), QStringLiteral("LoginDefault"), QStringLiteral("userName"), QStringLiteral("王五"));
  auto w = ShowLogin();
  QCOMPARE(w->CBXUsrNM->currentIndex(), -1);
  QVERIFY(w->CBXUsrNM->currentText().isEmpty());
  // OK without a name: a warning that does not count as an attempt
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{kNoName});
  // The missing-name warning does not raise the try count.
  QCOMPARE(w->FTryTimes, 0);
  QVERIFY(!w->FLogined);
}

void TestLogin::enterAndEscapeFromEveryControl() {
  // frmLogin is the window's own object name, so the last pass sends the keys to the window
  // itself.
  const QStringList controls = {QStringLiteral("edtPassword"), QStringLiteral("CBXUsrNM"), QStringLiteral("btnOK"),
                                QStringLiteral("btnConfig"), QStringLiteral("btnCancel"), QStringLiteral("frmLogin")};
  for (const QString& name : controls) {
    {
      auto w = ShowLogin();
      QWidget* c = name == w->objectName() ? w.get() : w->findChild<QWidget*>(name);
      QVERIFY2(c, qPrintable(name));
      Choose(*w, QStringLiteral("Admin"), QString());
      // Escape closes the window as rejected, whichever control has the key.
      QTest::keyClick(c, Qt::Key_Escape);
      QVERIFY2(!w->isVisible(), qPrintable(name));
      QVERIFY2(!w->FLogined, qPrintable(name));
      QCOMPARE(w->result(), int(QDialog::Rejected));
    }
    {
      auto w = ShowLogin();
      QWidget* c = name == w->objectName() ? w.get() : w->findChild<QWidget*>(name);
      Choose(*w, QStringLiteral("Admin"), QString());
      // Key_Enter is the keypad key, unlike the Return used in nameWithQuoteLogsIn; either must
      // accept.
      QTest::keyClick(c, Qt::Key_Enter);
      QVERIFY2(w->FLogined, qPrintable(name));
      QCOMPARE(w->result(), int(QDialog::Accepted));
    }
  }
  QVERIFY(FModal.isEmpty());  // Enter on 配置 confirms, it does not configure
  QVERIFY(FMsgs->records.isEmpty());
}

void TestLogin::withoutConnectionOpensConfiguration() {
  // DM is pointed at a local, never-connected data module; it is cleared at the end, after the
  // window is destroyed and before the local goes out of scope.
  FDb->CloseDM();
  TConnectionInfo none;
  TDM unconnected(none);
  DM = &unconnected;
  auto w = ShowLogin();
  // The error appears as the window opens, and the configuration is run at once through the modal
  // hook.
  QCOMPARE(FMsgs->Texts(), QStringList{kNoConnection});
  QCOMPARE(FMsgs->records.first().kind, QStringLiteral("error"));
  QCOMPARE(FModal, QStringList{QStringLiteral("TfrmLaunchConfig")});
  QCOMPARE(w->CBXUsrNM->count(), 0);
  // OK without a connection only opens the configuration again: nobody is accepted
  QTest::keyClicks(w->edtPassword, QStringLiteral("anything"));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  // A second configuration run: the press is not a login attempt, so the try count stays 0.
  QCOMPARE(FModal.size(), 2);
  QVERIFY(!w->FLogined);
  QVERIFY(w->isVisible());
  QCOMPARE(w->FTryTimes, 0);
  QCOMPARE(CheckUser(QStringLiteral("Admin"), QString()), 0);
  // the configuration button itself
  QTest::mouseClick(w->btnConfig, Qt::LeftButton);
  QCOMPARE(FModal.size(), 3);
  // The window is destroyed while DM still points at a live data module.
  w.reset();
  DM = nullptr;
}

void TestLogin::databaseErrorKeepsWindowOpen() {
  auto w = ShowLogin();
  Choose(*w, QStringLiteral("张三"), QStringLiteral("pw"));
  // The password check can still pass; the drop makes the session's read of the operator's stores
  // fail after OK.
  DM->DBAgent()->ExecSQL(QStringLiteral("drop table PV_StoreOperator"));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  QCOMPARE(FMsgs->records.size(), 2);  // the agent's box, then the error display
  QVERIFY(FMsgs->records.first().text.startsWith(QStringLiteral("错误002：SQL语句错误！")));
  QVERIFY(!w->FLogined);
  QVERIFY(w->isVisible());
  // No session was started, so the operator id stays 0 and the window stays open for another try.
  QCOMPARE(App->FOprID, 0);
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
