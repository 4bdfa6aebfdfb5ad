// The setup window of a new database: every step once filled and once skipped, what each
// step stores, refused steps that change nothing, the example set and its removal by
// 初始化, and the start that shows the setup only on a new database and lands on 首页.
#include "../schema/SchemaSupport.h"
#include "DatabaseMaintenance.h"
#include "FirstStartSetup.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TIniFile.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TStartWindows.h"
#include "TfrmMain.h"
#include "TfrmOverview.h"
#include "TfrmSetupWizard.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestFirstStartSetup : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void everyStepFilled();
  void everyStepSkipped();
  void refusedStepsChangeNothing();
  void exampleSetCompleteAndRemovedByInitialize();
  void startShowsSetupOnlyOnNewDatabase();

private:
  void Next(TfrmSetupWizard& w) { QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton); }
  int Count(const char* table) { return A->GetFieldInt(QStringLiteral("select count(*) from ") + QLatin1String(table), -1); }
  QString Param(const char* key) { return TIniFile(AppIniFile()).ReadString(QStringLiteral("Parameter"), QLatin1String(key)); }
  // the books a refused step must leave as they were
  QStringList Books() {
    QStringList s;
    for (const char* t : {"MStore", "Material", "Vendor", "Client", "MDocument", "MDocumentDetail", "MStock", "PV_StoreOperator", "MPUnit"})
      s << QString::number(Count(t));
    s << A->GetFieldStr(QStringLiteral("select Password from PV_Operator where OperatorName='Admin'"), QStringLiteral("<null>"));
    return s;
  }
};

void TestFirstStartSetup::init() {
  StartSchemaTest();
  if (!A) return;
  StartSession(QStringLiteral("Admin"), QString());
}

void TestFirstStartSetup::cleanup() { FinishSchemaTest(); }

void TestFirstStartSetup::everyStepFilled() {
  if (!A) return;
  QVERIFY(IsNewDatabase(*A));
  TfrmSetupWizard w;
  w.show();
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgFirm));
  TypeText(w.ledtFirmName, QStringLiteral("O'Neil \\ 五金\"商行\""));
  TypeText(w.ledtFirmAddress, QStringLiteral("北京市朝阳区1号"));
  TypeText(w.ledtFirmPhone, QStringLiteral("010-88886666"));
  Next(w);
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgPassword));
  QCOMPARE(Param("UserName"), QStringLiteral("O'Neil \\ 五金\"商行\""));
  QCOMPARE(Param("UserAddress"), QStringLiteral("北京市朝阳区1号"));
  QCOMPARE(Param("UserPhone"), QStringLiteral("010-88886666"));
  QCOMPARE(App->FUserName, QStringLiteral("O'Neil \\ 五金\"商行\""));

  TypeText(w.ledtPassword, QStringLiteral("s'e\\cret"));
  TypeText(w.ledtConfirmPassword, QStringLiteral("s'e\\cret"));
  Next(w);
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgStores));
  QCOMPARE(CheckUser(QStringLiteral("Admin"), QStringLiteral("s'e\\cret")), 1);
  QCOMPARE(CheckUser(QStringLiteral("Admin"), QString()), 0);

  w.memStores->setPlainText(QStringLiteral("  原料库 \n\n成品库\n"));
  Next(w);
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgExample));
  QStringList names;
  A->LoadStrings(QStringLiteral("select StoreName from MStore order by StoreId"), names);
  QCOMPARE(names, (QStringList{"原料库", "成品库"}));
  // granted to the operator, who sees them at once
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from PV_StoreOperator where OperatorId=1"), -1), 2);
  QCOMPARE(App->FAuthorizedStores.size(), 2);

  w.cbxExample->setChecked(true);
  Next(w);
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgDone));
  QCOMPARE(Count("Material"), int(ExampleMaterials().size()));
  // the example receipt goes into the first store typed
  QCOMPARE(A->GetFieldStr(QStringLiteral("select distinct s.StoreName from MDocumentDetail d inner join MStore s on s.StoreId=d.StoreId"), {}),
           QStringLiteral("原料库"));
  QVERIFY(w.lblDone->text().contains(QStringLiteral("示例数据已载入")));
  QTest::mouseClick(w.button(QWizard::FinishButton), Qt::LeftButton);
  QCOMPARE(w.result(), int(QDialog::Accepted));
  QVERIFY(!IsNewDatabase(*A));
  QVERIFY(FMsgs->records.isEmpty());
}

void TestFirstStartSetup::everyStepSkipped() {
  if (!A) return;
  const QStringList before = Books();
  TfrmSetupWizard w;
  w.show();
  for (int page : {TfrmSetupWizard::pgFirm, TfrmSetupWizard::pgPassword, TfrmSetupWizard::pgStores, TfrmSetupWizard::pgExample}) {
    QCOMPARE(w.currentId(), page);
    Next(w);
  }
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgDone));
  QCOMPARE(w.lblDone->text(), QStringLiteral("没有修改任何设置。"));
  QTest::mouseClick(w.button(QWizard::FinishButton), Qt::LeftButton);
  QCOMPARE(Books(), before);
  QVERIFY(!TIniFile(AppIniFile()).ValueExists(QStringLiteral("Parameter"), QStringLiteral("UserName")));
  QCOMPARE(CheckUser(QStringLiteral("Admin"), QString()), 1);
  QVERIFY(IsNewDatabase(*A));
  QVERIFY(FMsgs->records.isEmpty());
}

void TestFirstStartSetup::refusedStepsChangeNothing() {
  if (!A) return;
  const QStringList before = Books();
  TfrmSetupWizard w;
  w.show();
  Next(w);
  // a password without its confirmation, or a confirmation alone
  struct TCase {
    QString password, confirmation, message;
  };
  for (const TCase& c : {TCase{QStringLiteral("abc"), QStringLiteral("abd"), QStringLiteral("两次输入的密码不一致！")},
                         TCase{QString(), QStringLiteral("abc"), QStringLiteral("密码不能为空！")}}) {
    w.ledtPassword->setText(c.password);
    w.ledtConfirmPassword->setText(c.confirmation);
    FMsgs->Clear();
    Next(w);
    QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgPassword));
    QCOMPARE(FMsgs->Last(), c.message);
    QCOMPARE(Books(), before);
  }
  w.ledtPassword->clear();
  w.ledtConfirmPassword->clear();
  Next(w);
  // a store named twice (letter case aside), or a name longer than the column, adds none
  const QString longName(256, QChar(0x5E93));
  struct TStoreCase {
    QString text, message;
  };
  for (const TStoreCase& c : {TStoreCase{QStringLiteral("甲库\nStore\nstore"), QStringLiteral("仓库【store】已存在！")},
                              TStoreCase{QStringLiteral("乙库\n甲库"), QStringLiteral("仓库【甲库】已存在！")},
                              TStoreCase{QStringLiteral("丙库\n") + longName, QStringLiteral("仓库名称不能超过255个字：") + longName.left(20) + QStringLiteral("…")}}) {
    if (c.text.startsWith(QStringLiteral("乙"))) A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('甲库', 0, 0, 1)"));
    const QStringList now = Books();
    w.memStores->setPlainText(c.text);
    FMsgs->Clear();
    Next(w);
    QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgStores));
    QCOMPARE(FMsgs->Last(), c.message);
    QCOMPARE(Books(), now);
  }
  // an ini file that cannot be written: the firm step stays, nothing changes
  w.back();
  w.back();
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgFirm));
  const QString ini = AppIniFile();
  QFile::remove(ini);
  QVERIFY(QDir().mkpath(ini));  // a folder where the file should be
  w.ledtFirmName->setText(QStringLiteral("新单位"));
  FMsgs->Clear();
  Next(w);
  QCOMPARE(w.currentId(), int(TfrmSetupWizard::pgFirm));
  QVERIFY(FMsgs->Last().startsWith(QStringLiteral("设置保存失败：")));
  QVERIFY(App->FUserName.isEmpty());
  QDir().rmdir(ini);
}

void TestFirstStartSetup::exampleSetCompleteAndRemovedByInitialize() {
  if (!A) return;
  // without a store the example brings its own
  const TExampleSet set = LoadExampleSet(*A);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select StoreName from MStore where StoreId=") + SqlNum(set.StoreId), {}), ExampleStoreName());
  QVERIFY(App->FAuthorizedStores.contains(QString::number(set.StoreId)));
  QCOMPARE(Count("Material"), int(ExampleMaterials().size()));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select VendorName from Vendor"), {}), ExampleVendorName());
  QCOMPARE(A->GetFieldStr(QStringLiteral("select ClientName from Client"), {}), ExampleClientName());
  QCOMPARE(Count("MDocument"), 1);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from MDocument"), {}), QStringLiteral("JC") + PadLeftZero(set.BillId, 8));
  // every material received once, its stock on hand, its unit and type in place
  for (int i = 0; i < ExampleMaterials().size(); ++i) {
    const TExampleMaterial& m = ExampleMaterials()[i];
    const QString id = SqlNum(set.MaterialIds[i]);
    QCOMPARE(A->GetFieldStr(QStringLiteral("select MaterialName from Material where MaterialId=") + id, {}), QString::fromUtf8(m.Name));
    QCOMPARE(A->GetFieldDou(QStringLiteral("select Amount from MDocumentDetail where DebitCredit='S' and MovementId=101 and MaterialId=") + id, -1), m.Amount);
    QCOMPARE(A->GetFieldDou(QStringLiteral("select Amount from MStock where StoreId=%1 and MaterialId=%2").arg(SqlNum(set.StoreId), id), -1), m.Amount);
    QCOMPARE(A->GetFieldStr(QStringLiteral("select u.UnitName from Material m inner join MPUnit u on u.UnitId=m.UnitId where m.MaterialId=") + id, {}),
             QString::fromUtf8(m.Unit));
    QCOMPARE(A->GetFieldInt(QStringLiteral("select TypeId from Material where MaterialId=") + id, 0), set.TypeId);
  }
  // some of it runs low, so the overview has something to show
  QVERIFY(A->GetFieldInt(QStringLiteral("select count(*) from vwMStockWarning"), 0) > 0);
  // a second time is refused and changes nothing
  const QStringList once = Books();
  QString refused;
  try {
    LoadExampleSet(*A);
  } catch (const EKorvathError& e) {
    refused = e.Message();
  }
  QCOMPARE(refused, QStringLiteral("示例数据已经载入，不能再次载入！"));
  QCOMPARE(Books(), once);

  InitializeDatabase(*A);
  for (const char* t : {"MStore", "Material", "Vendor", "Client", "MDocument", "MDocumentDetail", "MStock", "MPUnit", "MPType"})
    QVERIFY2(Count(t) == 0, t);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from PV_Operator where OperatorName='Admin'"), 0), 1);
}

void TestFirstStartSetup::startShowsSetupOnlyOnNewDatabase() {
  if (!A) return;
  EnsureShellForms();
  App->FShowOverview = false;  // the setup lands on the overview all the same
  QStringList modal;
  // after the main window has installed its form host: modal windows are recorded, the
  // setup is gone through with one store
  auto recordModal = [&] {
    TFormHost host = FormHost();
    host.runModal = [&](QWidget* f) {
      modal << QString::fromLatin1(f->metaObject()->className());
      if (auto* w = qobject_cast<TfrmSetupWizard*>(f)) {
        w->show();
        w->memStores->setPlainText(QStringLiteral("总库"));
        for (int i = 0; i < 6 && w->currentId() != TfrmSetupWizard::pgDone; ++i) w->next();
        w->accept();
      }
      return 1;
    };
    SetFormHost(host);
  };
  {
    TfrmMain main;
    recordModal();
    main.show();
    ShowStartWindows(main);
    QCOMPARE(modal, QStringList{QStringLiteral("TfrmSetupWizard")});
    QCOMPARE(Count("MStore"), 1);
    QMdiSubWindow* sub = main.MDIClient->activeSubWindow();
    QVERIFY(sub && qobject_cast<TfrmOverview*>(sub->widget()));
  }
  // an existing database: no setup; the overview follows its switch
  modal.clear();
  for (bool overview : {false, true}) {
    App->FShowOverview = overview;
    TfrmMain main;
    recordModal();
    main.show();
    ShowStartWindows(main);
    QVERIFY(modal.isEmpty());
    QCOMPARE(main.MDIClient->subWindowList().size(), overview ? 1 : 0);
  }
  // a database without stores or materials but with Admin's password is no new one
  A->ExecSQL(QStringLiteral("delete from PV_StoreOperator"));
  A->ExecSQL(QStringLiteral("delete from MStore"));
  QVERIFY(IsNewDatabase(*A));
  SetAdministratorPassword(*A, QStringLiteral("pw"), QStringLiteral("pw"));
  QVERIFY(!IsNewDatabase(*A));
  TfrmMain main;
  recordModal();
  QVERIFY(!RunFirstStartSetup(&main));
  QVERIFY(modal.isEmpty());
  // 系统 › 设置向导 opens it later for whom may change the parameters and the users
  SetupWizardCommand();
  QCOMPARE(modal, QStringList{QStringLiteral("TfrmSetupWizard")});
  QCOMPARE(Count("MStore"), 1);
  QVERIFY(FMsgs->records.isEmpty());
}

QTEST_MAIN(TestFirstStartSetup)
#include "test_first_start_setup.moc"
