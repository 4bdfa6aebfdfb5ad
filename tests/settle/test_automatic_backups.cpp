// Automatic backups: the day's first start and the end write a verified backup without
// asking (on SQLite while another process posts bills), old ones beyond the kept number
// go, a folder that cannot be written gives one message and the work goes on, and 恢复
// from the list brings a deleted bill back. On MariaDB the dump is verified.
#include "AutoBackup.h"
#include "DatabaseMaintenance.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "SchemaSupport.h"
#include "TIniFile.h"
#include "TOpJournal.h"
#include "TfrmBackupList.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

namespace {
// Every posted bill adds 1 of material 1 to store 1 in one stock action: in any
// consistent state the stock equals the number of lines equals the number of bills.
void PostOneBill(TDBAgent& a, int n) {
  RunStockAction(a, [&] {
    a.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values ('P%1', '2026-05-01 00:00:00', 1, "
                             "'2026-05-01 00:00:00')")
                  .arg(n));
    const int bill = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount) "
                             "values (%1, 1, 101, 1, 1, 'S', 1)")
                  .arg(bill));
    UpdateStock(a, 1, 1, 0, 1);
  });
}

// The second process: posts `count` bills into the SQLite file, retrying when busy.
int RunPoster(const QString& file, int count) {
  SetAppPath(QFileInfo(file).absolutePath());
  InitApp();
  TConnectionInfo info;
  info.type = QXDBT_SQLITE;
  info.database = file;
  TDM dm(info);
  if (!dm.Connected()) return 2;
  for (int i = 1; i <= count; ++i) {
    for (int attempt = 0;; ++attempt) {
      try {
        PostOneBill(*dm.DBAgent(), i);
        break;
      } catch (const EKorvathError&) {
        if (attempt > 50) return 3;
        QThread::msleep(20);
      }
    }
  }
  return 0;
}

// bills, lines, stock of a backup file, read on a connection of its own
QList<double> BackupBooks(const QString& path) {
  QList<double> v;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check_backup"));
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      for (const char* sql : {"select count(*) from MDocument", "select count(*) from MDocumentDetail",
                              "select coalesce(sum(Amount),0) from MStock"})
        if (q.exec(QLatin1String(sql)) && q.next()) v << q.value(0).toDouble();
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("check_backup"));
  return v;
}
}  // namespace

class TestAutomaticBackups : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void dailyAndAtExitWhileAnotherProcessPosts();
  void rotationKeepsTheNewest();
  void unwritableFolderWarnsOnceAndWorkGoesOn();
  void restoreFromTheListBringsBackADeletedBill();
  void dumpIsVerified();

private:
  TAutoBackupSettings Settings(TAutoBackupMode mode, int keep = 14) {
    TAutoBackupSettings s;
    s.mode = mode;
    s.keep = keep;
    s.folder = FDb->Folder() + QStringLiteral("/备份");
    return s;
  }
  int Bills() { return A->RecordCount(QStringLiteral("select * from MDocument")); }

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
};

void TestAutomaticBackups::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, AverageCost, CreatorId, CreateDate) values ('螺丝', 1, 0, 1, '2026-01-01 00:00:00')"));
  ResetAutoBackupWarning();
}

void TestAutomaticBackups::cleanup() {
  if (FMsgs) QCOMPARE(FMsgs->unexpected, QStringList());
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

void TestAutomaticBackups::dailyAndAtExitWhileAnotherProcessPosts() {
  if (!A) return;
  if (TestDBType() != QXDBT_SQLITE) QSKIP("a second process on one file: SQLite");
  const QString file = FDb->Info().database;
  QProcess poster;
  poster.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--post"), SQLiteFilePath(file), QStringLiteral("300")});
  QVERIFY(poster.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(A->GetFieldInt(QStringLiteral("select count(*) from MDocument"), 0) >= 20, 20000);

  // daily: written at start, not at exit, and only once a day
  const TAutoBackupSettings daily = Settings(TAutoBackupMode::Daily);
  QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Exit, daily), QString());
  const QString first = RunAutoBackup(*DM, TAutoBackupMoment::Start, daily);
  QVERIFY(QFileInfo(first).isFile());
  QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Start, daily), QString());
  // at exit: not at start
  const TAutoBackupSettings atExit = Settings(TAutoBackupMode::AtExit);
  QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Start, atExit), QString());
  const QString second = RunAutoBackup(*DM, TAutoBackupMoment::Exit, atExit);
  QVERIFY(QFileInfo(second).isFile());
  QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Start, Settings(TAutoBackupMode::Off)), QString());

  QVERIFY(poster.waitForFinished(60000));
  QCOMPARE(poster.exitCode(), 0);
  QCOMPARE(Bills(), 300);
  // each backup opens and holds a consistent state: as many lines and stock as bills
  for (const QString& b : {first, second}) {
    QVERIFY(IsKorvathDatabaseFile(b));
    const QList<double> books = BackupBooks(b);
    QCOMPARE(books.size(), 3);
    QVERIFY2(books[0] >= 20 && books[0] <= 300, qPrintable(b));
    QCOMPARE(books[1], books[0]);
    QCOMPARE(books[2], books[0]);
  }
  QCOMPARE(FMsgs->records.size(), 0);  // written without a word
}

void TestAutomaticBackups::rotationKeepsTheNewest() {
  if (!A) return;
  const TAutoBackupSettings s = Settings(TAutoBackupMode::AtExit, 3);
  QStringList written;
  for (int i = 0; i < 5; ++i) {
    PostOneBill(*A, i);
    written << WriteVerifiedBackup(*DM, s);
  }
  const QList<TBackupFile> kept = ListBackups(s.Folder());
  QCOMPARE(kept.size(), 3);
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(kept[i].path, written[4 - i]);  // newest first
    QCOMPARE(kept[i].bills, 5 - i);
    QVERIFY(kept[i].size > 0);
    QVERIFY(kept[i].written.isValid());
  }
  for (int i = 0; i < 2; ++i) QVERIFY(!QFileInfo::exists(written[i]));
  // nothing half-written is left beside them
  QCOMPARE(QDir(s.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestAutomaticBackups::unwritableFolderWarnsOnceAndWorkGoesOn() {
  if (!A) return;
  // a folder below a plain file can be neither made nor written, even by root
  QFile blocker(FDb->Folder() + QStringLiteral("/blocker"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TAutoBackupSettings s = Settings(TAutoBackupMode::Daily);
  s.folder = blocker.fileName() + QStringLiteral("/备份");
  QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Start, s), QString());
  s.mode = TAutoBackupMode::AtExit;
  QCOMPARE(RunAutoBackup(*DM, TAutoBackupMoment::Exit, s), QString());
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")).size(), 1);
  QVERIFY2(FMsgs->Texts(QStringLiteral("warning")).first().startsWith(QStringLiteral("自动备份没有完成：")), qPrintable(FMsgs->Last()));
  QVERIFY(FMsgs->Texts(QStringLiteral("warning")).first().contains(QStringLiteral("备份")));
  // the books go on
  PostOneBill(*A, 1);
  QCOMPARE(Bills(), 1);
}

void TestAutomaticBackups::restoreFromTheListBringsBackADeletedBill() {
  if (!A) return;
  if (TestDBType() == QXDBT_MYSQL && MySQLClientProgram().isEmpty()) QSKIP("no MariaDB client program");
  PostOneBill(*A, 1);
  PostOneBill(*A, 2);
  const TAutoBackupSettings s = Settings(TAutoBackupMode::Daily);
  IniWriteString(AppIniFile(), QStringLiteral("AutoBackup"), QStringLiteral("Folder"), s.folder);
  QVERIFY(!RunAutoBackup(*DM, TAutoBackupMoment::Start, s).isEmpty());
  const int deleted = A->GetFieldInt(QStringLiteral("select BillId from MDocument where BillCode='P2'"), 0);
  RunStockAction(*A, [&] {
    ReverseBillStock(*A, deleted);
    A->ExecSQL(QStringLiteral("delete from MDocumentDetail where BillId=%1").arg(deleted));
    A->ExecSQL(QStringLiteral("delete from MDocument where BillId=%1").arg(deleted));
  }, QStringLiteral("删除单据"));
  QCOMPARE(Bills(), 1);

  TfrmBackupList list(ReadAutoBackupSettings().Folder());
  QCOMPARE(list.dbgBackups->rowCount(), 1);
  QCOMPARE(list.dbgBackups->item(0, 2)->text(), QStringLiteral("2"));  // bills in it
  QVERIFY(!list.dbgBackups->item(0, 0)->text().isEmpty());
  QVERIFY(list.dbgBackups->item(0, 1)->text().endsWith(QStringLiteral("KB")) || list.dbgBackups->item(0, 1)->text().endsWith(QStringLiteral("MB")));
  list.dbgBackups->selectRow(0);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  QTest::mouseClick(list.btnRestore, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("恢复数据库会用备份文件中的数据替换当前的全部数据，是否继续？")});
  QCOMPARE(FMsgs->Last(), QStringLiteral("恢复数据库成功"));
  A = DM->DBAgent();
  QCOMPARE(Bills(), 2);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocument where BillId=%1").arg(deleted), 0), 1);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 2.0);
  // the restore is in the journal, and the chain taken from the backup still holds
  QCOMPARE(A->GetFieldStr(QStringLiteral("select Action from OpJournal order by JournalId desc"), {}), QStringLiteral("恢复"));
  const TJournalCheck check = CheckJournal(*A);
  QVERIFY2(check.ok, qPrintable(check.message));
}

void TestAutomaticBackups::dumpIsVerified() {
  if (!A) return;
  if (TestDBType() != QXDBT_MYSQL) QSKIP("the server's dump");
  if (MySQLDumpProgram().isEmpty()) QSKIP("no MariaDB dump program");
  PostOneBill(*A, 1);
  const QString dump = WriteVerifiedBackup(*DM, Settings(TAutoBackupMode::Daily));
  QVERIFY(dump.endsWith(QStringLiteral(".sql")));
  QVERIFY(IsCompleteDump(dump));
  QCOMPARE(ListBackups(QFileInfo(dump).absolutePath()).first().bills, 1);
  // a dump cut short (no completion line) or missing a table is not a backup
  QFile f(dump);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  f.close();
  const QString cut = dump + QStringLiteral(".cut");
  QFile c(cut);
  QVERIFY(c.open(QIODevice::WriteOnly));
  c.write(all.left(all.lastIndexOf("-- Dump completed")));
  c.close();
  QVERIFY(!IsCompleteDump(cut));
  QByteArray noTable = all;
  noTable.replace("CREATE TABLE `MStock`", "CREATE TABLE `Other`");
  QVERIFY(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
  c.write(noTable);
  c.close();
  QVERIFY(!IsCompleteDump(cut));
}

int main(int argc, char** argv) {
  if (argc == 4 && QByteArray(argv[1]) == "--post") {
    QCoreApplication app(argc, argv);
    return RunPoster(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
  }
  QApplication app(argc, argv);
  TestAutomaticBackups t;
  return QTest::qExec(&t, argc, argv);
}
#include "test_automatic_backups.moc"
