// Long jobs started from their windows: a report loading its rows and 另存为, 同步库存,
// 月结 and 反结账, 初始化, 备份 and 恢复. Each is cancelled part-way through its progress dialog's 取消
// (a write leaves every table as it was) and run to its end; meanwhile a 10 ms timer of
// the window's thread keeps firing. A job whose connection is cut ends with the
// lost-connection message and changes nothing.
#include "SettleFixture.h"
#include "AutoBackup.h"
#include "DatabaseMaintenance.h"
#include "Entities.h"
#include "StockRebuild.h"
#include "StockReports.h"
#include "TJobProgress.h"
#include "TListPanel.h"
#include "TListRows.h"
#include "TLoginLogic.h"
#include "TLongJob.h"
#include "TOpJournal.h"
#include "TXlsxReader.h"
#include "TfrmMain.h"
#include "TfrmImportData.h"
#include "TfrmMonthSettle.h"
#include "StallWatch.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlField>
#include <QThread>
#include <QToolButton>
#include <QTimer>
#include <atomic>

namespace {

// Clicks 取消 of the job's progress dialog once its text contains `when` (and `ready`
// says so, when given).
class TCancelClicker {
public:
  explicit TCancelClicker(const QString& when, std::function<bool()> ready = {}) : FWhen(when), FReady(std::move(ready)) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  bool Clicked() const { return FClicked.isValid(); }
  qint64 SinceClick() const { return FClicked.isValid() ? FClicked.elapsed() : -1; }

private:
  void Look() {
    if (FClicked.isValid() || (FReady && !FReady())) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QProgressDialog*>(w);
      if (!d || d->objectName() != QLatin1String("JobProgress") || !d->isVisible() || !d->labelText().contains(FWhen)) continue;
      auto* button = d->findChild<QPushButton*>();
      if (!button || !button->isEnabled()) continue;
      FClicked.start();
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  QString FWhen;
  std::function<bool()> FReady;
  QTimer FTimer;
  QElapsedTimer FClicked;
};

// Every row of every table, as text, for "the books are as they were".
QMap<QString, QStringList> AllTables(TDBAgent& a) {
  QMap<QString, QStringList> tables;
  for (const TEntityMeta* t : CatalogueTables()) {
    QStringList rows;
    for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select * from ") + t->TableName())) {
      QStringList values;
      for (int i = 0; i < r.count(); ++i) values << TDBAgent::VarToStr(r.value(i));
      rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    tables.insert(t->TableName(), rows);
  }
  return tables;
}

void CompareTables(const QMap<QString, QStringList>& before, const QMap<QString, QStringList>& after) {
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    QVERIFY2(after.value(it.key()) == it.value(), qPrintable(QStringLiteral("table %1 changed").arg(it.key())));
}

// What the write jobs touch, read on the job's own connection inside its transaction.
QString Fingerprint(TDBAgent& a) {
  QStringList parts;
  for (const char* t : {"MStock", "MSettle", "MSettleDetail", "MDocument", "MDocumentDetail"})
    parts << a.GetFieldStr(QStringLiteral("select count(*) from %1").arg(QLatin1String(t)), QString());
  parts << a.GetFieldStr(QStringLiteral("select sum(Amount) from MStock"), QString());
  return parts.join(QLatin1Char('/'));
}

// Bills of four lines each in June 2026, receipts of material 2 into store 2.
void AddBulkLines(TDBAgent& a, int bills) {
  const int first = a.GetFieldInt(QStringLiteral("select max(BillId) from MDocument"), 0) + 1;
  const bool mysql = a.DBType() == QXDBT_MYSQL;
  if (mysql) a.ExecSQL(QStringLiteral("set session max_recursive_iterations = 1000000"));
  const QString code = mysql ? QStringLiteral("CONCAT('BK', %1 + i)").arg(first) : QStringLiteral("'BK' || (%1 + i)").arg(first);
  a.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) "
                           "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                           "select %2, '2026-06-15 08:00:00', 1, '2026-06-15 08:00:00' from n")
                .arg(bills - 1)
                .arg(code));
  a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount, Price) "
                           "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                           "select %2 + (i - i % 4) / 4, i % 4 + 1, 101, 2, 2, 'S', 1, 2 from n")
                .arg(bills * 4 - 1)
                .arg(first));
}
}  // namespace

class TestLongJobs : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void reportLoadCancelledAndRunToTheEnd();
  void writeJobsCancelledPartWayAndRunToTheEnd_data();
  void writeJobsCancelledPartWayAndRunToTheEnd();
  void exportCancelledAndRunToTheEnd();
  void backupCancelledAndRunToTheEnd();
  void restoreCancelledAndRunToTheEnd();
  void automaticBackupCancelledAndRunToTheEnd();
  void importCancelledBetweenRowsAndRunToTheEnd();
  void jobOnALostConnection();
  void statementInFlightIsInterrupted();
  void streamedRowsMatchTheDriver();

private:
  // Holds the job at the first checkpoint inside its transaction where its own connection
  // shows a change, until it is cancelled.
  void HoldWriteUntilCancelled() {
    FBefore.clear();
    SetJobCheckpointHook([this](TDBAgent& a) {
      if (!a.FInTransaction) return;
      if (FBefore.isEmpty()) {
        FBefore = Fingerprint(a);
        return;
      }
      if (Fingerprint(a) == FBefore) return;
      FHeld = true;
      QElapsedTimer t;
      t.start();
      while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
    });
  }
  // Makes each checkpoint of a job take a moment, so a job lasts a while.
  void SlowJobs(int ms) {
    SetJobCheckpointHook([ms](TDBAgent&) { QThread::msleep(ms); });
  }

  QString FBefore;
  std::atomic<bool> FHeld{false};
  TJobViewFactory FOldFactory;
};

void TestLongJobs::init() {
  StartSchemaTest();
  if (!A) return;
  FillSettleMasterData(*A);
  AddMarchAprilBills(*A);
  AddMayToJulyBills(*A);
  FHeld = false;
  FOldFactory = SetJobViewFactory(JobProgressDialogs(0));
  // the operator sees and settles only the stores granted to him: all of them here
  A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) select s.StoreId, o.OperatorId from MStore s, PV_Operator o "
                            "where o.OperatorName='Admin' and not exists (select 1 from PV_StoreOperator x where x.StoreId=s.StoreId "
                            "and x.OperatorId=o.OperatorId)"));
  StartSession(QStringLiteral("Admin"), QString());
}

void TestLongJobs::cleanup() {
  SetJobCheckpointHook({});
  SetJobViewFactory(FOldFactory);
  FinishSchemaTest();
}

void TestLongJobs::reportLoadCancelledAndRunToTheEnd() {
  TfrmRunningAccountReport r;
  r.show();  // loads this month's rows
  QVERIFY(QTest::qWaitForWindowExposed(&r));
  r.dtpBegin->setDate(QDate(2026, 1, 1));
  r.dtpEnd->setDate(QDate(2026, 12, 31));
  r.findChild<QAction*>(QStringLiteral("tbRefresh"))->trigger();
  const int shown = r.FList->RowCount();
  QVERIFY2(shown > 0, qPrintable(r.ComposedSQL()));
  AddBulkLines(*A, 5000);

  // cancelled part-way: the job is held after 2,000 rows until 取消 is clicked
  int checkpoints = 0;
  SetJobCheckpointHook([&checkpoints](TDBAgent&) {
    if (++checkpoints < 3) return;
    QElapsedTimer t;
    t.start();
    while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
  });
  {
    TStallWatch ticks;
    TCancelClicker clicker(QStringLiteral("已读 2,000 行"));
    r.findChild<QAction*>(QStringLiteral("tbRefresh"))->trigger();
    QVERIFY(clicker.Clicked());
    QVERIFY2(clicker.SinceClick() < 1000, qPrintable(QString::number(clicker.SinceClick())));
    const qint64 gap = ticks.Stop();
    QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  }
  QCOMPARE(r.FList->RowCount(), shown);  // the list keeps what it showed
  QVERIFY(r.isEnabled());
  QVERIFY(FMsgs->records.isEmpty());

  // to the end: every line, each thousand rows taking a moment
  SlowJobs(10);
  TStallWatch ticks;
  r.findChild<QAction*>(QStringLiteral("tbRefresh"))->trigger();
  const qint64 gap = ticks.Stop();
  QVERIFY(ticks.Elapsed() >= 200);
  QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  QCOMPARE(r.FList->RowCount(), shown + 20000);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestLongJobs::writeJobsCancelledPartWayAndRunToTheEnd_data() {
  QTest::addColumn<QString>("job");
  for (const char* job : {"sync", "settle", "unsettle", "initialize"}) QTest::newRow(job) << QString::fromLatin1(job);
}

void TestLongJobs::writeJobsCancelledPartWayAndRunToTheEnd() {
  QFETCH(QString, job);
  AddBulkLines(*A, 500);
  const auto stock = StockSnapshot(*A);
  RebuildStock(*A);  // the bulk lines into the stock
  const auto rebuilt = StockSnapshot(*A);
  QVERIFY(rebuilt != stock);
  SettleMonth(*A, 1, {2026, 5}, 1, false);

  TfrmMain w;
  w.show();
  w.UpdateEntries();
  auto settleWindow = std::make_unique<TfrmMonthSettle>();
  settleWindow->StoreSelected(1, QStringLiteral("一号库"));
  auto start = [&] {
    if (job == QLatin1String("sync")) {
      w.Item(QStringLiteral("N25"))->trigger();
    } else if (job == QLatin1String("initialize")) {
      FMsgs->passwords.enqueue(QString());  // the operator's password first (Admin has none)
      FMsgs->answers.enqueue(TMsgAnswer::Yes);
      w.Item(QStringLiteral("N56"))->trigger();
    } else {
      settleWindow->ledtYear->setText(QStringLiteral("2026"));
      settleWindow->ledtMonth->setText(job == QLatin1String("settle") ? QStringLiteral("06") : QStringLiteral("05"));
      QTest::mouseClick(job == QLatin1String("settle") ? settleWindow->btnSettle : settleWindow->btnUnSettle, Qt::LeftButton);
    }
  };
  if (job == QLatin1String("sync")) A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+1"));
  // emptying the tables commits table by table on a server: once started it runs to its end
  const bool cancellable = !(job == QLatin1String("initialize") && A->DBType() != QXDBT_SQLITE);

  if (cancellable) {
    const auto before = AllTables(*A);
    HoldWriteUntilCancelled();
    FMsgs->Clear();
    {
      TStallWatch ticks;
      TCancelClicker clicker(QString{}, [this] { return FHeld.load(); });
      start();
      QVERIFY(clicker.Clicked());
      QVERIFY(FHeld);  // cancelled after the job had changed something in its transaction
      const qint64 gap = ticks.Stop();
      QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
    }
    QVERIFY2(FMsgs->Last().startsWith(QStringLiteral("已取消")), qPrintable(FMsgs->Texts().join(QLatin1Char(';'))));
    CompareTables(before, AllTables(*A));
    QCOMPARE(settleWindow->FPrevousPeriod, 202605);
  }

  SlowJobs(20);
  FMsgs->Clear();
  TStallWatch ticks;
  start();
  const qint64 gap = ticks.Stop();
  QVERIFY(ticks.Elapsed() >= 60);
  QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  if (job == QLatin1String("sync")) {
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已同步库存数据！")});
    QCOMPARE(StockText(StockSnapshot(*A)), StockText(rebuilt));
  } else if (job == QLatin1String("settle")) {
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("月结已完成")});
    QCOMPARE(LatestSettledPeriod(*A, 1), 202606);
    QCOMPARE(settleWindow->FPrevousPeriod, 202606);
    QVERIFY(A->GetFieldInt(QStringLiteral("select count(*) from MSettleDetail d join MSettle s on s.SettleId=d.SettleId where s.Period=202606"), 0) > 0);
  } else if (job == QLatin1String("unsettle")) {
    QCOMPARE(FMsgs->Texts(), QStringList{UnsettledText({2026, 5})});
    QCOMPARE(LatestSettledPeriod(*A, 1), 0);
  } else {
    QCOMPARE(FMsgs->Last(), QStringLiteral("初始化数据库完毕。"));
    QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocumentDetail"), -1), 0);
    QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MStock"), -1), 0);
  }
  QVERIFY(FMsgs->unexpected.isEmpty());
}

// 另存为 writes the report's rows on a job's thread: cancelled, no file is left.
void TestLongJobs::exportCancelledAndRunToTheEnd() {
  AddBulkLines(*A, 1500);
  TfrmRunningAccountReport r;
  r.show();
  QVERIFY(QTest::qWaitForWindowExposed(&r));
  r.dtpBegin->setDate(QDate(2026, 1, 1));
  r.dtpEnd->setDate(QDate(2026, 12, 31));
  r.findChild<QAction*>(QStringLiteral("tbRefresh"))->trigger();
  const int rows = r.FList->RowCount();
  QVERIFY(rows > 6000);
  const QString file = FDb->Folder() + QStringLiteral("/流水账.xlsx");
  QAction* save = r.findChild<QAction*>(QStringLiteral("tbExcel"));

  // held after 2,000 rows (a checkpoint every 500) until 取消 is clicked
  int checkpoints = 0;
  SetJobCheckpointHook([&checkpoints](TDBAgent&) {
    if (++checkpoints < 4) return;
    QElapsedTimer t;
    t.start();
    while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
  });
  FMsgs->Clear();
  {
    TStallWatch ticks;
    TCancelClicker clicker(QStringLiteral("正在导出到 Excel……\n2,000 / "));
    FMsgs->fileNames.enqueue(file);
    save->trigger();
    QVERIFY(clicker.Clicked());
    QVERIFY2(clicker.SinceClick() < 1000, qPrintable(QString::number(clicker.SinceClick())));
    const qint64 gap = ticks.Stop();
    QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  }
  QVERIFY(!QFileInfo::exists(file));
  QVERIFY(QDir(FDb->Folder()).entryList({QStringLiteral("*.xlsx*")}).isEmpty());
  QVERIFY(FMsgs->records.isEmpty() && FMsgs->opened.isEmpty());
  QVERIFY(r.isEnabled());

  SlowJobs(20);
  TStallWatch ticks;
  FMsgs->fileNames.enqueue(file);
  save->trigger();
  const qint64 gap = ticks.Stop();
  QVERIFY(ticks.Elapsed() >= 200);
  QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  QCOMPARE(FMsgs->opened, QStringList{file});
  const TSheetRows sheet = ReadXlsxFirstSheet(file);
  QCOMPARE(sheet.size(), rows + 1);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestLongJobs::backupCancelledAndRunToTheEnd() {
  const bool mysql = A->DBType() == QXDBT_MYSQL;
  if (mysql && MySQLDumpProgram().isEmpty()) QSKIP("no MariaDB dump program");
  const QString file = FDb->Folder() + (mysql ? QStringLiteral("/备份.sql") : QStringLiteral("/备份.db"));
  // held before its one statement until cancelled: no file
  SetJobCheckpointHook([](TDBAgent&) {
    QElapsedTimer t;
    t.start();
    while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
  });
  {
    TCancelClicker clicker(QString{});
    FMsgs->fileNames.enqueue(file);
    BackupCommand();
    QVERIFY(clicker.Clicked());
  }
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已取消备份。")});
  QVERIFY(!QFileInfo::exists(file));
  QVERIFY(!QFileInfo::exists(file + QStringLiteral(".tmp")));

  SetJobCheckpointHook({});
  FMsgs->Clear();
  FMsgs->fileNames.enqueue(file);
  BackupCommand();
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("备份数据库成功")});
  QString reason;
  QVERIFY2(mysql ? IsKorvathDumpFile(file) : IsKorvathDatabaseFile(file, &reason), qPrintable(reason));
}

// 恢复 checks and loads the backup on a job's thread: cancelled part-way the database is
// as it was; run to its end it is the backup's.
void TestLongJobs::restoreCancelledAndRunToTheEnd() {
  const bool mysql = A->DBType() == QXDBT_MYSQL;
  if (mysql && MySQLClientProgram().isEmpty()) QSKIP("no MariaDB client program");
  AddBulkLines(*A, 200);
  const QString file = FDb->Folder() + (mysql ? QStringLiteral("/备份.sql") : QStringLiteral("/备份.db"));
  if (mysql) BackupMySQLDatabase(DM->Info(), file);
  else BackupSQLiteDatabase(*A, file);
  const auto backedUp = AllTables(*A);
  A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+1"));
  A->ExecSQL(QStringLiteral("delete from MDocumentDetail where BillId > 10"));
  const auto changed = AllTables(*A);

  // held at a checkpoint of the job until cancelled: on a server once tables of the backup
  // have arrived in the scratch database
  const QString scratch = QuotedStr(DM->Info().database + QStringLiteral("!_rs%")) + QStringLiteral(" escape '!'");
  SetJobCheckpointHook([this, mysql, scratch](TDBAgent& a) {
    if (mysql && a.GetFieldInt(QStringLiteral("select count(*) from information_schema.tables where table_schema like ") + scratch, 0) == 0) return;
    FHeld = true;
    QElapsedTimer t;
    t.start();
    while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
  });
  FMsgs->Clear();
  {
    TStallWatch ticks;
    TCancelClicker clicker(QString{}, [this] { return FHeld.load(); });
    FMsgs->fileNames.enqueue(file);
    FMsgs->answers.enqueue(TMsgAnswer::Yes);
    RestoreCommand();
    QVERIFY(clicker.Clicked());
    const qint64 gap = ticks.Stop();
    QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  }
  A = DM->DBAgent();
  QCOMPARE(FMsgs->Last(), QStringLiteral("已取消恢复，当前数据库没有改变。"));
  CompareTables(changed, AllTables(*A));
  QVERIFY(!QFileInfo::exists(DM->Database().databaseName() + QStringLiteral(".restoring")));
  if (mysql)
    QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from information_schema.schemata where schema_name like %1")
                                .arg(QuotedStr(DM->Info().database + QStringLiteral("!_r%"))) + QStringLiteral(" escape '!'"),
                            -1),
             0);

  SlowJobs(20);
  FMsgs->Clear();
  TStallWatch ticks;
  FMsgs->fileNames.enqueue(file);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  RestoreCommand();
  const qint64 gap = ticks.Stop();
  QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  SetJobCheckpointHook({});
  A = DM->DBAgent();
  QCOMPARE(FMsgs->Last(), QStringLiteral("恢复数据库成功"));
  QVERIFY(FMsgs->unexpected.isEmpty());
  auto restored = AllTables(*A);
  auto expected = backedUp;
  for (const QString& journal : {JournalTableName(), JournalHeadTableName()}) {  // the restore notes itself
    restored.remove(journal);
    expected.remove(journal);
  }
  CompareTables(expected, restored);
}

// The backup at start is written on a job's thread: cancelled, the folder stays empty and
// nobody is warned; run to its end, a verified backup is there.
void TestLongJobs::automaticBackupCancelledAndRunToTheEnd() {
  const bool mysql = A->DBType() == QXDBT_MYSQL;
  if (mysql && MySQLDumpProgram().isEmpty()) QSKIP("no MariaDB dump program");
  TAutoBackupSettings settings;
  settings.mode = TAutoBackupMode::Daily;
  settings.folder = FDb->Folder() + QStringLiteral("/自动备份");
  ResetAutoBackupWarning();
  SetJobCheckpointHook([this](TDBAgent&) {
    FHeld = true;
    QElapsedTimer t;
    t.start();
    while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
  });
  FMsgs->Clear();
  {
    TStallWatch ticks;
    TCancelClicker clicker(QString{}, [this] { return FHeld.load(); });
    QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Start, settings), QString());
    QVERIFY(clicker.Clicked());
    const qint64 gap = ticks.Stop();
    QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  }
  QVERIFY(FMsgs->records.isEmpty());
  QVERIFY(QDir(settings.folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

  SlowJobs(20);
  TStallWatch ticks;
  const QString file = RunAutoBackup(*DM, TAutoBackupMoment::Start, settings);
  const qint64 gap = ticks.Stop();
  QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char(';'))));
  QVERIFY(QFileInfo::exists(file));
  QString reason;
  QVERIFY2(mysql ? IsCompleteDump(file) : IsKorvathDatabaseFile(file, &reason), qPrintable(reason));
  QCOMPARE(QDir(settings.folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
}

// The import writes each row in its own transaction: cancelled, the rows done stay and
// their stock is put on hand; run again, the rest come in.
void TestLongJobs::importCancelledBetweenRowsAndRunToTheEnd() {
  const QString file = FDb->Folder() + QStringLiteral("/物料.csv");
  QFile csv(file);
  QVERIFY(csv.open(QIODevice::WriteOnly));
  csv.write(QStringLiteral("物料名称,单位\n甲料,个\n乙料,个\n丙料,个\n").toUtf8());
  csv.close();
  TfrmImportData w;
  w.show();
  QVERIFY(w.OpenFile(file));
  const QString count = QStringLiteral("select count(*) from Material");
  const int before = A->GetFieldInt(count, -1);

  FMsgs->Clear();
  QTest::mouseClick(w.btnCheck, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("检查完毕，没有发现问题，共3行。")});

  // held once the first row is committed, until cancelled
  SetJobCheckpointHook([&](TDBAgent& a) {
    if (FHeld || a.FInTransaction || a.GetFieldInt(count, -1) <= before) return;
    FHeld = true;
    QElapsedTimer t;
    t.start();
    while (!JobCancelRequested() && t.elapsed() < 20000) QThread::msleep(2);
  });
  FMsgs->Clear();
  {
    TCancelClicker clicker(QString{}, [this] { return FHeld.load(); });
    QTest::mouseClick(w.btnImport, Qt::LeftButton);
    QVERIFY(clicker.Clicked());
  }
  QCOMPARE(A->GetFieldInt(count, -1), before + 1);
  QCOMPARE(FMsgs->Texts(), (QStringList{QStringLiteral("导入已取消：前1行已处理并保存，其余的行没有导入。"), QStringLiteral("已同步库存数据！")}));
  QVERIFY(!w.Running());

  SlowJobs(20);
  FMsgs->Clear();
  TStallWatch ticks;
  QTest::mouseClick(w.btnImport, Qt::LeftButton);
  const qint64 gap = ticks.Stop();
  QVERIFY2(gap < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));
  QCOMPARE(A->GetFieldInt(count, -1), before + 3);
  QCOMPARE(FMsgs->Texts(), (QStringList{QStringLiteral("已导入2条记录！"), QStringLiteral("已同步库存数据！")}));
}

void TestLongJobs::jobOnALostConnection() {
  A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+1"));
  const auto before = AllTables(*A);
  // the job's connection is cut in the middle of its transaction
  int inTransaction = 0;
  SetJobCheckpointHook([&inTransaction](TDBAgent& a) {
    if (a.FInTransaction && ++inTransaction == 2) a.Connection().close();
  });
  FMsgs->Clear();
  SyncStockCommand();
  QVERIFY(inTransaction >= 2);
  QVERIFY2(FMsgs->Texts().contains(TDBAgent::ConnectionLostText()), qPrintable(FMsgs->Texts().join(QLatin1Char(';'))));
  SetJobCheckpointHook({});
  CompareTables(before, AllTables(*A));

  // a database file that is gone when the job opens its connection (a share cut off)
  if (A->DBType() != QXDBT_SQLITE) return;
  const QString file = A->Connection().databaseName();
  QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
  FMsgs->Clear();
  Guard([] { SyncStockCommand(); });
  QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
  QCOMPARE(FMsgs->Texts(), QStringList{TDBAgent::ConnectionLostText()});
  CompareTables(before, AllTables(*A));
}

// 取消 stops a statement the database is still working on, not only between rows.
void TestLongJobs::statementInFlightIsInterrupted() {
  const QString endless = A->DBType() == QXDBT_MYSQL
                              ? QStringLiteral("select sleep(60)")
                              : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000000000) select count(*) from n");
  bool read = false;
  TCancelClicker clicker(QString{});
  QElapsedTimer clock;
  clock.start();
  QVERIFY_THROWS_EXCEPTION(EJobCancelled, RunLongJob(QStringLiteral("读取"), TJobMode::Read, [&](TJobContext& job) {
    job.Agent().ReadRows(endless);
    read = true;
  }));
  QVERIFY(clicker.Clicked());
  QVERIFY(!read);
  QVERIFY2(clicker.SinceClick() < 1000, qPrintable(QString::number(clicker.SinceClick())));
  QVERIFY(clock.elapsed() < 10000);
  QVERIFY(FMsgs->records.isEmpty());
}

// On a server a job's list reads the rows as they are sent; fields and values are the
// ones Qt's driver gives for the same statement.
void TestLongJobs::streamedRowsMatchTheDriver() {
  if (A->DBType() != QXDBT_MYSQL) QSKIP("SQLite hands rows over as they are read anyway");
  AddBulkLines(*A, 50);
  A->ExecSQL(QStringLiteral("update Material set Remark=NULL, Weight=0.125, Barcode='6901234567892' where MaterialId=1"));
  SettleMonth(*A, 1, {2026, 5}, 1, false);
  for (const QString& sql : {QStringLiteral("select * from vwMDocument order by BillId, ItemNo"), QStringLiteral("select * from Material"),
                             QStringLiteral("select * from MStore"), QStringLiteral("select * from MSettle s join MSettleDetail d on d.SettleId=s.SettleId"),
                             QStringLiteral("select count(*) as n, sum(Amount) as total, max(BillId) as b from MDocumentDetail")}) {
    TListRowsModel driver, streamed;
    LoadListRows(*A, sql, driver);
    bool streams = false;
    RunLongJob(QStringLiteral("读取"), TJobMode::Read, [&](TJobContext& job) {
      streams = job.Agent().StreamsRows();
      LoadListRows(job.Agent(), sql, streamed);
    });
    QVERIFY(streams);
    QCOMPARE(streamed.rowCount(), driver.rowCount());
    QVERIFY2(driver.rowCount() > 0, qPrintable(sql));
    QCOMPARE(streamed.columnCount(), driver.columnCount());
    for (int c = 0; c < driver.columnCount(); ++c) {
      QCOMPARE(streamed.record().fieldName(c), driver.record().fieldName(c));
      QCOMPARE(streamed.record().field(c).metaType().id(), driver.record().field(c).metaType().id());
    }
    for (int r = 0; r < driver.rowCount(); ++r)
      for (int c = 0; c < driver.columnCount(); ++c) {
        const QVariant a = streamed.Value(r, c), b = driver.Value(r, c);
        const QString where = QStringLiteral("%1 row %2 %3: %4 / %5").arg(sql).arg(r).arg(driver.record().fieldName(c), a.toString(), b.toString());
        QVERIFY2(a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b, qPrintable(where + QStringLiteral(" types %1/%2").arg(a.typeId()).arg(b.typeId())));
      }
  }
}

QTEST_MAIN(TestLongJobs)
#include "test_long_jobs.moc"
