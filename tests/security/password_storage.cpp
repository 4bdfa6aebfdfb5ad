// Operator passwords are kept as salted hashes and never shown: what PV_Operator holds
// after creation, change and the upgrade of plain passwords; the login with the password
// and with the stored text; the wait after five wrong passwords; the user manager
// (SQLite or MariaDB, chosen by KORVATH_TEST_DB).
#include "QXUtils.h"
#include "QXWidgets.h"
#include "RightsFixture.h"
#include "SchemaSupport.h"
#include "SchemaUpgrade.h"
#include "TLoginLogic.h"
#include "TPasswordHash.h"
#include "TRightsLogic.h"
#include "TSqlDialect.h"
#include "TestSupport.h"
#include "TfrmLogin.h"
#include "TfrmUserManager.h"

#include <QComboBox>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {
const QString kWrong = QStringLiteral("用户名或密码不正确！");

int RowOf(QTableWidget* grid, const QString& name) {
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0)->text() == name) return r;
  return -1;
}
}  // namespace

class PasswordStorage : public TRightsTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void storedAsHashesOnCreateAndChange();
  void upgradeHashesPlainPasswords();
  void fiveWrongPasswordsMakeTheNameWait();
  void userManagerNeverShowsAPassword();

private:
  // The operator's stored password ("" for NULL).
  QString Stored(int id) {
    const QList<QSqlRecord> rows = A->ReadRows(QStringLiteral("select Password from PV_Operator where OperatorId=") + SqlNum(id));
    return rows.isEmpty() ? QStringLiteral("<none>") : TDBAgent::VarToStr(rows.first().value(0));
  }
  // Shows a login window, chooses the name, types the password and presses OK.
  void TryLogin(TfrmLogin& w, const QString& name, const QString& password) {
    w.CBXUsrNM->setCurrentIndex(w.CBXUsrNM->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    QCOMPARE(w.CBXUsrNM->currentText(), name);
    w.edtPassword->clear();
    QTest::keyClicks(w.edtPassword, password);
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
  }
};

void PasswordStorage::init() { StartRightsTest(); }

void PasswordStorage::cleanup() { FinishSchemaTest(); }

void PasswordStorage::storedAsHashesOnCreateAndChange() {
  const QString secret = QStringLiteral("p'a\\ss 密码");
  const int a = SaveOperator(*A, 0, QStringLiteral("王五"), secret, secret);
  const int b = SaveOperator(*A, 0, QStringLiteral("赵六"), secret, secret);
  for (int id : {a, b}) {
    const QString stored = Stored(id);
    QVERIFY2(IsOperatorPasswordHash(stored), qPrintable(stored));
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!stored.contains(QStringLiteral("p'a")));
  }
  QVERIFY(Stored(a) != Stored(b));  // salted: the same password, two hashes

  // the login takes the password, not the text the database holds, nor a near miss
  const QStringList entries = {secret, Stored(a), QStringLiteral("p'a\\ss 密"), QString(), secret + QLatin1Char(' ')};
  const QList<int> expected = {1, 0, 0, 0, 0};
  for (int i = 0; i < entries.size(); ++i) QCOMPARE(CheckUser(QStringLiteral("王五"), entries[i]), expected[i]);
  QVERIFY(CheckOperatorPassword(a, secret));
  QVERIFY(!CheckOperatorPassword(a, Stored(a)));

  // a change: the new password works, the old one no longer; empty boxes keep it
  const QString old = Stored(a);
  QCOMPARE(SaveOperator(*A, a, QStringLiteral("王五"), QStringLiteral("new1"), QStringLiteral("new1")), a);
  QVERIFY(Stored(a) != old && IsOperatorPasswordHash(Stored(a)));
  QCOMPARE(CheckUser(QStringLiteral("王五"), QStringLiteral("new1")), 1);
  QCOMPARE(CheckUser(QStringLiteral("王五"), secret), 0);
  const QString kept = Stored(a);
  SaveOperator(*A, a, QStringLiteral("王老五"), QString(), QString());
  QCOMPARE(Stored(a), kept);
  QCOMPARE(CheckUser(QStringLiteral("王老五"), QStringLiteral("new1")), 1);
  // without a password: stored empty, an empty entry logs in
  const int c = SaveOperator(*A, 0, QStringLiteral("钱七"), QString(), QString());
  QCOMPARE(Stored(c), QString());
  QCOMPARE(CheckUser(QStringLiteral("钱七"), QString()), 1);
  QCOMPARE(CheckUser(QStringLiteral("钱七"), QStringLiteral("x")), 0);
  // a stored value that is neither empty nor a hash matches nothing, not even itself
  A->ExecSQL(QStringLiteral("update PV_Operator set Password='plain' where OperatorId=") + SqlNum(c));
  QCOMPARE(CheckUser(QStringLiteral("钱七"), QStringLiteral("plain")), 0);
  QCOMPARE(CheckUser(QStringLiteral("钱七"), QString()), 0);
}

void PasswordStorage::upgradeHashesPlainPasswords() {
  // passwords as an earlier version kept them: in the clear
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('老张', 'o''ld\\1')"));
  const int zhang = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('老李', NULL)"));
  const int li = A->GetIdentity();
  const QString hashedBefore = HashOperatorPassword(QStringLiteral("h"));
  A->ExecSQL(QStringLiteral("update PV_Operator set Password=%1 where OperatorId=%2").arg(QuotedStr(hashedBefore), SqlNum(F.clerk)));

  UpgradeSchema(*A);
  QVERIFY(IsOperatorPasswordHash(Stored(zhang)));
  QCOMPARE(CheckUser(QStringLiteral("老张"), QStringLiteral("o'ld\\1")), 1);
  QCOMPARE(CheckUser(QStringLiteral("老张"), Stored(zhang)), 0);
  QCOMPARE(Stored(li), QString());                 // no password stays none
  QVERIFY(A->RecordExist(QStringLiteral("select * from PV_Operator where Password is null and OperatorId=") + SqlNum(li)));
  QCOMPARE(Stored(F.clerk), hashedBefore);         // a hash is not hashed again
  QCOMPARE(Stored(F.admin), QString());
  // the automatic login of Admin without a password keeps working
  App->FOprID = 0;
  QVERIFY(AutoLogin());
  QCOMPARE(App->FOperator, QStringLiteral("Admin"));
  QCOMPARE(App->FOprID, F.admin);
  // a second run changes nothing
  const QString once = Stored(zhang);
  UpgradeSchema(*A);
  QCOMPARE(Stored(zhang), once);
  // no operator row holds a password in the clear
  for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select Password from PV_Operator"))) {
    const QString p = TDBAgent::VarToStr(r.value(0));
    QVERIFY2(p.isEmpty() || IsOperatorPasswordHash(p), qPrintable(p));
  }
  QVERIFY(FMsgs->records.isEmpty());
}

void PasswordStorage::fiveWrongPasswordsMakeTheNameWait() {
  SaveOperator(*A, F.clerk, QStringLiteral("clerk"), QStringLiteral("right"), QStringLiteral("right"));
  FMsgs->clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
  const QString wait30 = LoginWaitMessage(30);
  QCOMPARE(wait30, QStringLiteral("该用户连续五次输入的密码不正确，请在30秒后再试！"));
  {
    // three wrong passwords, the fourth press ends the program as before
    TfrmLogin w;
    w.show();
    for (int i = 0; i < 3; ++i) TryLogin(w, QStringLiteral("clerk"), QStringLiteral("guess"));
    QCOMPARE(FMsgs->Texts(), QStringList(3, kWrong));
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("right"));
    QVERIFY(w.FTerminated);
    QVERIFY(!w.FLogined);
  }
  FMsgs->Clear();
  {
    // the program started again: two more wrong ones make five, then even the right
    // password waits, without counting as an attempt
    TfrmLogin w;
    w.show();
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("guess"));
    FMsgs->clock = FMsgs->clock.addSecs(5);
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("guess"));
    QCOMPARE(w.FTryTimes, 2);
    FMsgs->Clear();
    FMsgs->clock = FMsgs->clock.addSecs(10);
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("right"));
    QCOMPARE(FMsgs->Texts(), QStringList{LoginWaitMessage(20)});
    QCOMPARE(w.FTryTimes, 2);
    QVERIFY(!w.FLogined);
    QCOMPARE(LoginWaitSeconds(QStringLiteral("clerk")), 20);
    // another name does not wait
    QCOMPARE(LoginWaitSeconds(QStringLiteral("Admin")), 0);
    // after the wait the right password logs in and the count starts again
    FMsgs->clock = FMsgs->clock.addSecs(20);
    FMsgs->Clear();
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("right"));
    QVERIFY(w.FLogined);
    QVERIFY(FMsgs->records.isEmpty());
    QCOMPARE(App->FOperator, QStringLiteral("clerk"));
  }
  FMsgs->Clear();
  {
    TfrmLogin w;
    w.show();
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("guess"));
    TryLogin(w, QStringLiteral("clerk"), QStringLiteral("right"));
    QCOMPARE(FMsgs->Texts(), QStringList{kWrong});
    QVERIFY(w.FLogined);
  }
  // five in a row again: the fifth starts the wait for the full 30 seconds
  for (int i = 0; i < kLoginFailuresBeforeWait; ++i) {
    QCOMPARE(LoginWaitSeconds(QStringLiteral("clerk")), 0);
    NoteLoginFailure(QStringLiteral("clerk"));
  }
  QCOMPARE(LoginWaitSeconds(QStringLiteral("clerk")), kLoginWaitSeconds);
  // the configuration button with the books open asks for a name and password that hold
  // its right; a waiting name gets the wait
  FMsgs->Clear();
  QStringList modal;
  TFormHost host;
  host.runModal = [&](QWidget* f) {
    modal << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  {
    TfrmLogin w;
    w.show();
    w.CBXUsrNM->setCurrentIndex(w.CBXUsrNM->findText(QStringLiteral("clerk")));
    QTest::keyClicks(w.edtPassword, QStringLiteral("right"));
    QTest::mouseClick(w.btnConfig, Qt::LeftButton);
    QCOMPARE(FMsgs->Texts(), QStringList{wait30});
    FMsgs->clock = FMsgs->clock.addSecs(31);
    FMsgs->Clear();
    QTest::mouseClick(w.btnConfig, Qt::LeftButton);  // right password, no right on the window
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("对不起,你没有操作“打开”功能的权限!")});
    FMsgs->Clear();
    w.CBXUsrNM->setCurrentIndex(w.CBXUsrNM->findText(QStringLiteral("Admin")));
    w.edtPassword->clear();
    QTest::keyClicks(w.edtPassword, QStringLiteral("x"));
    QTest::mouseClick(w.btnConfig, Qt::LeftButton);
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("请先录入有“数据库配置”权限的用户名和密码！")});
    QVERIFY(modal.isEmpty());
    FMsgs->Clear();
    w.edtPassword->clear();
    QTest::mouseClick(w.btnConfig, Qt::LeftButton);
    QCOMPARE(modal, QStringList{QStringLiteral("TfrmLaunchConfig")});
    QVERIFY(FMsgs->records.isEmpty());
  }
  SetFormHost({});
}

void PasswordStorage::userManagerNeverShowsAPassword() {
  SaveOperator(*A, F.clerk, QStringLiteral("clerk"), QStringLiteral("secret1"), QStringLiteral("secret1"));
  auto* w = new TfrmUserManager;
  QPointer<TfrmUserManager> guard(w);
  w->show();
  QCOMPARE(w->DBGUser->rowCount(), 2);
  for (int r = 0; r < w->DBGUser->rowCount(); ++r) QCOMPARE(w->DBGUser->item(r, 1)->text(), PasswordMask());
  // 修 改 fills in the name only; saving with empty boxes keeps the password
  QTest::mouseClick(w->DBGUser->viewport(), Qt::LeftButton, {}, w->DBGUser->visualItemRect(w->DBGUser->item(RowOf(w->DBGUser, QStringLiteral("clerk")), 0)).center());
  QTest::mouseClick(w->btnEdit, Qt::LeftButton);
  QCOMPARE(w->ledtOperator->text(), QStringLiteral("clerk"));
  QCOMPARE(w->ledtPassword->text(), QString());
  QCOMPARE(w->ledtConfirmPassword->text(), QString());
  QCOMPARE(w->ledtPassword->echoMode(), QLineEdit::Password);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已保存设置！")});
  QCOMPARE(CheckUser(QStringLiteral("clerk"), QStringLiteral("secret1")), 1);
  // a new password is typed twice
  QTest::mouseClick(w->btnEdit, Qt::LeftButton);
  QTest::keyClicks(w->ledtPassword, QStringLiteral("secret2"));
  QTest::keyClicks(w->ledtConfirmPassword, QStringLiteral("secret2"));
  FMsgs->Clear();
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已保存设置！")});
  QCOMPARE(CheckUser(QStringLiteral("clerk"), QStringLiteral("secret2")), 1);
  QCOMPARE(CheckUser(QStringLiteral("clerk"), QStringLiteral("secret1")), 0);
  for (int r = 0; r < w->DBGUser->rowCount(); ++r) QCOMPARE(w->DBGUser->item(r, 1)->text(), PasswordMask());
  // nothing in the window holds the hash
  const QString stored = Stored(F.clerk);
  for (QLineEdit* e : w->findChildren<QLineEdit*>()) QVERIFY(!e->text().contains(stored));
  const QString shot = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
  if (!shot.isEmpty()) w->grab().save(shot + QStringLiteral("/user_manager_masked.png"));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!guard);
}

QTEST_MAIN(PasswordStorage)
#include "password_storage.moc"
