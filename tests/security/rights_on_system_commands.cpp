// The commands of the 系统 menu that act on the whole database (初始化, 恢复, 备份, 同步库存,
// 数据库配置, 导入数据, 参数设置) run only for an operator holding their right, chosen
// through the main window's own menu; 初始化 and 恢复 ask for the password first; the
// upgrade of an earlier database gives the new rights to its administrators only
// (SQLite or MariaDB, chosen by KORVATH_TEST_DB).
#include "DatabaseObjects.h"
#include "Entities.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "SchemaUpgrade.h"
#include "TIniFile.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TRightsLogic.h"
#include "TSqlDialect.h"
#include "TestSupport.h"
#include "TKorvathApplication.h"
#include "TfrmMain.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
const QString kRefused = QStringLiteral("对不起,你没有操作“打开”功能的权限!");
const QString kAdminPassword = QStringLiteral("adm'1n");

// Every table of the catalogue, row by row, and the program's ini file: equal texts mean
// that nothing was written.
QString Books(TDBAgent& a) {
  QStringList out;
  for (const TEntityMeta* m : CatalogueTables()) {
    out << m->TableName();
    QStringList rows;
    for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select * from ") + m->TableName())) {
      QStringList cells;
      for (int i = 0; i < r.count(); ++i) cells << TDBAgent::VarToStr(r.value(i));
      rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    out << rows;
  }
  QFile ini(AppIniFile());
  if (ini.open(QIODevice::ReadOnly)) out << QString::fromUtf8(ini.readAll());
  return out.join(QLatin1Char('\n'));
}

// A role with "打开" on the given forms, granted to the operator.
void GrantRole(TDBAgent& a, const QString& roleName, const QStringList& forms, int operatorId) {
  a.ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values (%1)").arg(QuotedStr(roleName)));
  const int role = a.GetIdentity();
  for (const QString& form : forms)
    a.ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) select %1, p.PrivilegeId from PV_Privilege p, PV_Form f "
                             "where f.FormId=p.FormId and f.FormCode=%2 and p.PrivilegeName='打开'")
                  .arg(SqlNum(role), QuotedStr(form)));
  a.ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(SqlNum(role), SqlNum(operatorId)));
}

int AddOperator(TDBAgent& a, const QString& name, const QList<int>& stores) {
  a.ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values (%1, '')").arg(QuotedStr(name)));
  const int id = a.GetIdentity();
  for (int s : stores)
    a.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(SqlNum(s), SqlNum(id)));
  return id;
}
}  // namespace

class RightsOnSystemCommands : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void commandByOperator_data();
  void commandByOperator();
  void passwordBeforeInitializeAndRestore();
  void refusalInTheProgramsOwnBox();
  void upgradeGivesTheNewRightsToAdministratorsOnly();

private:
  // Shows the main window with modal windows recorded and closed, the operator logged in.
  void ShowMainAs(TfrmMain& w, const QString& name, const QString& password);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
  QStringList FModal;
};

void RightsOnSystemCommands::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  FModal.clear();
  if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("upgradeGivesTheNewRightsToAdministratorsOnly")) return;
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  // two stores, a material with stock and a bill: books that 初始化 would empty
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('二号库',0,1,1)"));
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('个')"));
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, CreatorId, CreateDate) values ('螺丝', 1, 1, '2026-01-01 00:00:00')"));
  A->ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values ('R001', '2026-01-02 00:00:00', 1, '2026-01-02 00:00:00')"));
  A->ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount, Price) "
                            "values (1, 1, 101, 1, 1, 'S', 5, 2)"));
  A->ExecSQL(QStringLiteral("insert into MStock (StoreId, MaterialId, Amount) values (1, 1, 5)"));
  // Admin (every right, both stores, a password); a clerk with two rights; a keeper of one store
  const int admin = OperatorIdOf(QStringLiteral("Admin"));
  for (int s : {1, 2})
    A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(SqlNum(s), SqlNum(admin)));
  SaveOperator(*A, admin, QStringLiteral("Admin"), kAdminPassword, kAdminPassword);
  GrantRole(*A, QStringLiteral("仓管员"), {QStringLiteral("TfrmMatIn"), QStringLiteral("TfrmInventoryReport")},
            AddOperator(*A, QStringLiteral("clerk"), {1}));
  GrantRole(*A, QStringLiteral("二号库管"), {QStringLiteral("TfrmMatOut")}, AddOperator(*A, QStringLiteral("keeper"), {2}));
  FMsgs->Clear();
}

void RightsOnSystemCommands::cleanup() {
  for (const char* c : {"TfrmLaunchConfig", "TfrmImportData", "TfrmParameter"}) delete FindFormByClass(c);
  SetFormHost({});
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

void RightsOnSystemCommands::ShowMainAs(TfrmMain& w, const QString& name, const QString& password) {
  TFormHost host = FormHost();
  host.runModal = [this](QWidget* f) {
    FModal << QString::fromLatin1(f->metaObject()->className());
    f->hide();
    return 0;
  };
  SetFormHost(host);
  w.show();
  QCOMPARE(CheckUser(name, password), 1);
  StartSession(name, password);
  FMsgs->Clear();
}

void RightsOnSystemCommands::commandByOperator_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("entry");  // the menu item of the 系统 menu
  QTest::addColumn<bool>("runs");
  const QStringList entries = {"N56", "N5", "N3", "N25", "N27", "N2", "N17"};
  for (const QString& e : entries) {
    const QString caption = FindMainEntry(e) ? FindMainEntry(e)->Caption : e;
    QTest::addRow("Admin %s", qPrintable(caption)) << "Admin" << e << true;
    QTest::addRow("clerk %s", qPrintable(caption)) << "clerk" << e << false;
    QTest::addRow("keeper %s", qPrintable(caption)) << "keeper" << e << false;
  }
}

void RightsOnSystemCommands::commandByOperator() {
  QFETCH(QString, name);
  QFETCH(QString, entry);
  QFETCH(bool, runs);
  TfrmMain w;
  ShowMainAs(w, name, name == QLatin1String("Admin") ? kAdminPassword : QString());
  QAction* item = w.Item(entry);
  QVERIFY(item && item->isEnabled());
  const QString before = Books(*A);
  const QString backup = FDb->Folder() + QStringLiteral("/backup.bak");
  // the answers a run needs: password, question, file
  if (runs && (entry == QLatin1String("N56") || entry == QLatin1String("N5"))) FMsgs->passwords.enqueue(kAdminPassword);
  if (runs && entry == QLatin1String("N56")) FMsgs->answers.enqueue(TMsgAnswer::Yes);
  if (runs && entry == QLatin1String("N3")) FMsgs->fileNames.enqueue(backup);
  if (runs && entry == QLatin1String("N5")) FMsgs->fileNames.enqueue(QString());  // the file dialog cancelled

  item->trigger();

  if (!runs) {
    QCOMPARE(FMsgs->Texts(), QStringList{kRefused});
    QCOMPARE(FMsgs->records.first().kind, QStringLiteral("warning"));
    QVERIFY(FModal.isEmpty());
    QCOMPARE(Books(*A), before);
    return;
  }
  QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(FMsgs->unexpected.join(QLatin1Char('|'))));
  QVERIFY(FMsgs->passwords.isEmpty() && FMsgs->answers.isEmpty() && FMsgs->fileNames.isEmpty());
  const QStringList texts = FMsgs->Texts();
  QVERIFY(!texts.contains(kRefused));
  if (entry == QLatin1String("N56")) {
    QCOMPARE(FMsgs->Texts(QStringLiteral("password")).size(), 1);
    QCOMPARE(texts.last(), QStringLiteral("初始化数据库完毕。"));
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MStore")), 0);
    QCOMPARE(A->RecordCount(QStringLiteral("select * from PV_Operator")), 3);
  } else if (entry == QLatin1String("N5")) {
    QCOMPARE(texts, QStringList{FMsgs->records.first().text});  // only the password box
    QCOMPARE(FMsgs->records.first().kind, QStringLiteral("password"));
    QCOMPARE(Books(*A), before);
  } else if (entry == QLatin1String("N3")) {
    QCOMPARE(texts, QStringList{QStringLiteral("备份数据库成功")});
    QVERIFY(QFile(backup).size() > 0);
  } else if (entry == QLatin1String("N25")) {
    QCOMPARE(texts, QStringList{QStringLiteral("已同步库存数据！")});
  } else {
    const QString form = entry == QLatin1String("N27") ? QStringLiteral("TfrmLaunchConfig")
                         : entry == QLatin1String("N2") ? QStringLiteral("TfrmImportData")
                                                        : QStringLiteral("TfrmParameter");
    QCOMPARE(FModal, QStringList{form});
    QVERIFY(texts.isEmpty());
    QCOMPARE(Books(*A), before);
  }
}

void RightsOnSystemCommands::passwordBeforeInitializeAndRestore() {
  TfrmMain w;
  ShowMainAs(w, QStringLiteral("Admin"), kAdminPassword);
  const QString before = Books(*A);
  // a wrong password: refused before the question; cancelled: nothing at all
  for (const char* entry : {"N56", "N5"}) {
    FMsgs->Clear();
    FMsgs->passwords.enqueue(QStringLiteral("adm1n"));
    w.Item(QLatin1String(entry))->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("password")).size(), 1);
    QCOMPARE(FMsgs->Texts(QStringLiteral("warning")), QStringList{QStringLiteral("密码不正确！")});
    QCOMPARE(FMsgs->records.size(), 2);
    FMsgs->Clear();
    w.Item(QLatin1String(entry))->trigger();  // the password box cancelled
    QCOMPARE(FMsgs->records.size(), 1);
    QCOMPARE(FMsgs->records.first().kind, QStringLiteral("password"));
    QCOMPARE(Books(*A), before);
  }
  // the hash itself typed as the password does not pass
  FMsgs->Clear();
  FMsgs->passwords.enqueue(A->GetFieldStr(QStringLiteral("select Password from PV_Operator where OperatorName='Admin'"), QString()));
  w.Item(QStringLiteral("N56"))->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")), QStringList{QStringLiteral("密码不正确！")});
  // the right one, then 否 to the question: nothing emptied
  FMsgs->Clear();
  FMsgs->passwords.enqueue(kAdminPassword);
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.Item(QStringLiteral("N56"))->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("初始化数据库，会把软件里的数据全部删除，是否继续？")});
  QCOMPARE(Books(*A), before);
}

void RightsOnSystemCommands::refusalInTheProgramsOwnBox() {
  // the clerk chooses 系统 › 初始化 with the program's message boxes in place
  TfrmMain w;
  w.resize(900, 560);
  ShowMainAs(w, QStringLiteral("clerk"), QString());
  const QString before = Books(*A);
  TBoxMessages boxes;
  SetMessages(&boxes);
  QString shown;
  QTimer::singleShot(200, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown = box->text();
    // with KORVATH_SNAPSHOT_DIR set: the main window with the box over it, to be looked at
    const QString dir = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
      QPixmap picture = w.grab();
      const QPixmap b = box->grab();
      QPainter p(&picture);
      p.drawPixmap((picture.width() - b.width()) / 2, (picture.height() - b.height()) / 2, b);
      p.end();
      picture.save(dir + QStringLiteral("/refusal_of_initialize.png"));
    }
    box->done(QMessageBox::Ok);
  });
  w.Item(QStringLiteral("N56"))->trigger();
  SetMessages(FMsgs.get());
  QCOMPARE(shown, kRefused);
  QCOMPARE(Books(*A), before);
}

void RightsOnSystemCommands::upgradeGivesTheNewRightsToAdministratorsOnly() {
  const TDBType kind = FDb->Info().type;
  QStringList newCodes;
  for (const TRightsForm& r : SystemCommandRights()) newCodes << r.formCode;
  {
    // a database of the earlier version: its first rows know none of the new rights;
    // "boss" holds only 权限管理, "clerk" only 进仓单
    CopyTestResources(FDb->Folder());
    QSqlDatabase c = OpenDatabaseConnection(FDb->Info(), QStringLiteral("earlier"));
    {
      TDBAgent a(c, kind);
      for (const TEntityMeta* m : CatalogueTables()) a.ExecSQL(CreateTableSQL(*m, kind));
      for (const QString& s : InitialDataStatements()) {
        bool later = false;
        for (const QString& code : newCodes) later = later || s.contains(QLatin1Char('\'') + code + QLatin1Char('\''));
        if (!later) a.ExecSQL(s);
      }
      QCOMPARE(a.RecordCount(QStringLiteral("select * from PV_Form")), RightsForms().size() - newCodes.size());
      GrantRole(a, QStringLiteral("分配员"), {QStringLiteral("TfrmRightsManager")}, AddOperator(a, QStringLiteral("boss"), {}));
      GrantRole(a, QStringLiteral("仓管员"), {QStringLiteral("TfrmMatIn")}, AddOperator(a, QStringLiteral("clerk"), {}));
    }
    c.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("earlier"));

  // the data module upgrades it when it connects
  RegisterSchemaHooks();
  TDM* dm = FDb->OpenDM();
  QVERIFY(dm && dm->Connected());
  A = dm->DBAgent();
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char('\n'))));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from PV_Form")), RightsForms().size());
  const QHash<QString, bool> holds{{QStringLiteral("Admin"), true}, {QStringLiteral("boss"), true}, {QStringLiteral("clerk"), false}};
  for (const TRightsForm& r : SystemCommandRights()) {
    QCOMPARE(A->GetFieldStr(QStringLiteral("select FormName from PV_Form where FormCode=") + QuotedStr(r.formCode), QString()), r.formName);
    for (auto it = holds.cbegin(); it != holds.cend(); ++it)
      QVERIFY2(CheckRight(A->GetFormGrant(r.formCode, OperatorIdOf(it.key())), QStringLiteral("打开"), false) == it.value(),
               qPrintable(it.key() + QLatin1Char(' ') + r.formCode));
  }
  // through the menu: the clerk is refused, boss runs 同步库存
  {
    TfrmMain w;
    ShowMainAs(w, QStringLiteral("clerk"), QString());
    w.Item(QStringLiteral("N25"))->trigger();
    QCOMPARE(FMsgs->Texts(), QStringList{kRefused});
    ShowMainAs(w, QStringLiteral("boss"), QString());
    w.Item(QStringLiteral("N25"))->trigger();
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已同步库存数据！")});
  }
  // a right taken from a role later is not given back by the next start
  const int boss = OperatorIdOf(QStringLiteral("boss"));
  A->ExecSQL(QStringLiteral("delete from PV_RolePrivilege where PrivilegeId in (select p.PrivilegeId from PV_Privilege p, PV_Form f "
                            "where p.FormId=f.FormId and f.FormCode='BackupDatabase') and RoleId in (select RoleId from PV_RoleOperator where OperatorId=%1)")
                 .arg(SqlNum(boss)));
  UpgradeSchema(*A);
  QVERIFY(!CheckRight(A->GetFormGrant(QStringLiteral("BackupDatabase"), boss), QStringLiteral("打开"), false));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from PV_Form")), RightsForms().size());
}

QTEST_MAIN(RightsOnSystemCommands)
#include "rights_on_system_commands.moc"
