// The main window's maintenance commands on a real database: 初始化, 备份 and 恢复,
// 同步库存.
#include "DatabaseMaintenance.h"
#include "KorvathError.h"
#include "SettleFixture.h"

#include <QFile>
#include <QSqlQuery>

// Each test runs on the schema fixture's database agent A. FMsgs supplies the scripted answers and
// file names that the commands ask for, and it records every message they show, so a test can
// compare the exact texts afterwards.
class TestMaintenance : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  // Pairs with StartSchemaTest in init, so each test function gets its own database.
  void cleanup() { FinishSchemaTest(); }
  void initializeAnsweredNoChangesNothing();
  void initializeEmptiesTheTablesAndRestartsCounters();
  void backupAndRestoreBringBackADeletedBill();
  void restoreRefusesFilesThatAreNoKorvathDatabase_data();
  void restoreRefusesFilesThatAreNoKorvathDatabase();
  void restoreAnsweredNoChangesNothing();
  void syncStockCommand();

private:
  // rows of every table 初始化 empties and of the tables it keeps
  QString Counts();
  // The table name is appended unquoted, so only the fixed table names used in this class should
  // be passed.
  int Count(const QString& table) { return A->RecordCount(QStringLiteral("select * from ") + table); }
  // Clears the recorded messages first, so that Texts() afterwards holds only what this one
  // command showed. The command is then run through Guard.
  void Run(void (*command)()) {
    FMsgs->Clear();
    Guard(command);
  }
  bool BillExists(int billId) { return A->RecordExist(QStringLiteral("select * from MDocument where BillId=%1").arg(billId), false); }
};

// Returns before any data is written when StartSchemaTest produced no agent.
void TestMaintenance::init() {
  StartSchemaTest();
  if (!A) return;
  App->FOprID = 1;
  FillSettleMasterData(*A);
  AddMarchAprilBills(*A);
  // The doubled quote and the backslashes are compared again after a restore, to show the text
  // comes back unchanged.
  A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('O''Brien \\\\ 供应商')"));
  // Giving bill 2 a vendor and a price lets CreatePayable produce a payable for it. The QVERIFY
  // requires that an id greater than zero comes back.
  A->ExecSQL(QStringLiteral("update MDocumentDetail set VendorId=1, Price=2 where BillId=2"));
  QVERIFY(CreatePayable(*A, 2) > 0);
}

QString TestMaintenance::Counts() {
  QStringList parts;
  // Builds one string of "table=count" pairs joined by spaces, covering every table 初始化 empties
  // and the eight tables it keeps. A single QCOMPARE of two such strings then catches a row-count
  // change in any of them.
  for (const auto& [table, counter] : InitializedTables()) parts << QStringLiteral("%1=%2").arg(table).arg(Count(table));
  for (const char* kept : {"PV_Operator", "PV_Role", "PV_RoleOperator", "PV_Form", "PV_Privilege", "PV_RolePrivilege", "PV_StoreOperator", "MMovement"})
    parts << QStringLiteral("%1=%2").arg(QLatin1String(kept)).arg(Count(QLatin1String(kept)));
  return parts.join(QLatin1Char(' '));
}

void TestMaintenance::initializeAnsweredNoChangesNothing() {
  const QString before = Counts();
  FMsgs->answers.enqueue(TMsgAnswer::No);
  // Answering No to the confirmation must leave that question as the only message, with every
  // count as it was.
  Run(InitializeCommand);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("初始化数据库，会把软件里的数据全部删除，是否继续？")});
  QCOMPARE(Counts(), before);
}

void TestMaintenance::initializeEmptiesTheTablesAndRestartsCounters() {
  // Adds a settlement row so there is more data in place when 初始化 runs.
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202604, 1, '2026-05-01 00:00:00')"));
  // The payable's code is kept so that a new bill can later be given the same code.
  const QString payableCode = A->GetFieldStr(QStringLiteral("select SourceCode from FPayable"), QString());
  QVERIFY(!payableCode.isEmpty());
  const int operators = Count(QStringLiteral("PV_Operator")), movements = Count(QStringLiteral("MMovement")),
            privileges = Count(QStringLiteral("PV_Privilege"));
  // The kept tables must hold rows beforehand; otherwise equal counts afterwards would not prove
  // they were kept.
  QVERIFY(operators > 0 && movements > 0);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  Run(InitializeCommand);
  QCOMPARE(FMsgs->Texts(), (QStringList{QStringLiteral("初始化数据库，会把软件里的数据全部删除，是否继续？"), QStringLiteral("初始化数据库完毕。")}));
  for (const auto& [table, counter] : InitializedTables()) QVERIFY2(Count(table) == 0, qPrintable(table));
  QCOMPARE(Count(QStringLiteral("PV_Operator")), operators);
  QCOMPARE(Count(QStringLiteral("MMovement")), movements);
  QCOMPARE(Count(QStringLiteral("PV_Privilege")), privileges);

  // counters start again at 1
  FillSettleMasterData(*A);
  // These maxima are compared right after refilling the master data, so they show the identity
  // counters began again rather than continuing from the old rows.
  QCOMPARE(A->GetFieldInt(QStringLiteral("select max(StoreId) from MStore"), 0), 2);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select max(MaterialId) from Material"), 0), 2);
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('个')"));
  // GetIdentity gives the id of the unit just inserted. A value of 1 means this table's counter
  // was reset as well.
  QCOMPARE(A->GetIdentity(), 1);
  // a new goods receipt, coded as the old one was, is not taken for one already posted
  const int billId = AddPostedBill(*A, QStringLiteral("2026-08-01 08:00:00"), {{mvReceipt, "S", 1, 2, 0, 3}});
  QCOMPARE(billId, 1);
  // Gives the new bill the old payable's code. BillHasPayable must still be false, so no leftover
  // payable is matched by code alone.
  A->ExecSQL(QStringLiteral("update MDocument set BillCode=%1 where BillId=1").arg(QuotedStr(payableCode)));
  QVERIFY(!BillHasPayable(*A, payableCode));
  // On-hand equals the 3 just received, so no old stock remains. The smallest StockId being 1
  // shows the stock counter restarted too.
  QCOMPARE(StockOnHand(*A, 1, 2, 0), 3.0);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select min(StockId) from MStock"), 0), 1);
}

void TestMaintenance::backupAndRestoreBringBackADeletedBill() {
  const bool mysql = A->DBType() == QXDBT_MYSQL;
  // On MySQL without the dump and client programs, the backup reports a "没有找到" message and the
  // rest of the test is skipped.
  if (mysql && (MySQLDumpProgram().isEmpty() || MySQLClientProgram().isEmpty())) {
    // without the programs both commands say so and change nothing
    Run(BackupCommand);
    QVERIFY(FMsgs->Last().startsWith(QStringLiteral("没有找到")));
    QSKIP("the MariaDB dump and client programs are not installed");
  }
  // The file name holds a space and Chinese characters, and its extension follows the database
  // type.
  const QString file = FDb->Folder() + (mysql ? QStringLiteral("/备份 1.sql") : QStringLiteral("/备份 1.db"));
  FMsgs->fileNames.enqueue(file);
  Run(BackupCommand);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("备份数据库成功")});
  QVERIFY(QFileInfo(file).size() > 0);
  if (!mysql) {
    QString reason;
    // Only an SQLite backup can be checked this way. IsKorvathDatabaseFile fills reason when it
    // rejects the file.
    QVERIFY2(IsKorvathDatabaseFile(file, &reason), qPrintable(reason));
  }
  // a second backup to the same file replaces it
  FMsgs->fileNames.enqueue(file);
  // Only the success text may appear, so overwriting an existing backup must not ask anything.
  Run(BackupCommand);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("备份数据库成功")});

  // a statement kept prepared on the session (as the material lookups are) reads the
  // restored file afterwards, not the replaced one
  auto billsKept = [&] {
    int n = -1;
    DM->DBAgent()->ForEachPrepared(QStringLiteral("select count(*) from MDocument where BillId=?"), {2},
                                   [&](const QVariantList& row) { n = row.value(0).toInt(); });
    return n;
  };
  QCOMPARE(billsKept(), 1);
  const QString stock = StockText(StockSnapshot(*A));
  // The stock is reversed before the rows are deleted, so the stock snapshot must differ from the
  // saved one afterwards.
  RunStockAction(*A, [&] {
    ReverseBillStock(*A, 2);
    A->ExecSQL(QStringLiteral("delete from MDocumentDetail where BillId=2"));
    A->ExecSQL(QStringLiteral("delete from MDocument where BillId=2"));
  });
  QVERIFY(!BillExists(2));
  QCOMPARE(billsKept(), 0);
  QVERIFY(StockText(StockSnapshot(*A)) != stock);

  // Restore first asks for a file and then for confirmation; the queued file name and answer are
  // consumed in that order.
  FMsgs->fileNames.enqueue(file);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  Run(RestoreCommand);
  QCOMPARE(FMsgs->Texts(), (QStringList{QStringLiteral("恢复数据库会用备份文件中的数据替换当前的全部数据，是否继续？"), QStringLiteral("恢复数据库成功")}));
  // The agent is fetched again from DM after the restore before it is used.
  A = DM->DBAgent();
  QVERIFY(BillExists(2));
  QCOMPARE(billsKept(), 1);
  QCOMPARE(StockText(StockSnapshot(*A)), stock);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select VendorName from Vendor where VendorId=1"), QString()), QStringLiteral("O'Brien \\\\ 供应商"));
  // the reopened database takes writes
  AddPostedBill(*A, QStringLiteral("2026-08-01 08:00:00"), {{mvReceipt, "S", 1, 2, 0, 3}});
  QVERIFY(DM->ADOQryOperator->rowCount() > 0);
}

void TestMaintenance::restoreRefusesFilesThatAreNoKorvathDatabase_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("text file") << QStringLiteral("text");
  QTest::newRow("other SQLite database") << QStringLiteral("sqlite");
  QTest::newRow("cut off copy") << QStringLiteral("truncated");
  QTest::newRow("missing file") << QStringLiteral("missing");
}

void TestMaintenance::restoreRefusesFilesThatAreNoKorvathDatabase() {
  // Each kind leaves other.db in a different state: a text file starting with dump-like lines, a
  // real SQLite file holding only an MDocument table, a Korvath backup cut to half its size, or no
  // file at all.
  const QString file = FDb->Folder() + QStringLiteral("/other.db");
  QFETCH(QString, kind);
  if (kind == QLatin1String("text")) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("-- MariaDB dump\nCREATE TABLE `MDocument` (x int);\nSQLite format 3");
  } else if (kind == QLatin1String("sqlite")) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
      db.setDatabaseName(file);
      QVERIFY(db.open());
      QSqlQuery q(db);
      QVERIFY(q.exec(QStringLiteral("create table MDocument (BillId integer)")));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
  } else if (kind == QLatin1String("truncated")) {
    // A cut-off copy can only be made from an SQLite database, so other database types skip this
    // row.
    if (A->DBType() != QXDBT_SQLITE) QSKIP("an SQLite copy");
    BackupSQLiteDatabase(*A, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(f.size() / 2));
  }
  const QString before = Counts();
  const QString stock = StockText(StockSnapshot(*A));
  FMsgs->fileNames.enqueue(file);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  Run(RestoreCommand);
  // Exactly two messages are expected, the confirmation and then an error. The error either says
  // the current database did not change or, for an unreadable file, starts with "无法读取文件".
  QCOMPARE(FMsgs->Texts().size(), 2);
  QCOMPARE(FMsgs->records.last().kind, QStringLiteral("error"));
  QVERIFY2(FMsgs->Last().contains(QStringLiteral("当前数据库没有改变")) || FMsgs->Last().startsWith(QStringLiteral("无法读取文件")),
           qPrintable(FMsgs->Last()));
  // the current database is still open and as it was
  A = DM->DBAgent();
  QCOMPARE(Counts(), before);
  QCOMPARE(StockText(StockSnapshot(*A)), stock);
  // A posted bill written after the refused restore shows that the original database still takes
  // writes.
  AddPostedBill(*A, QStringLiteral("2026-08-01 08:00:00"), {{mvReceipt, "S", 1, 2, 0, 3}});
}

void TestMaintenance::restoreAnsweredNoChangesNothing() {
  const QString before = Counts();
  FMsgs->fileNames.enqueue(FDb->Folder() + QStringLiteral("/whatever.db"));
  FMsgs->answers.enqueue(TMsgAnswer::No);
  Run(RestoreCommand);
  // On MySQL without the client program the command reports that instead of asking, so the
  // comparison below is skipped.
  if (A->DBType() == QXDBT_MYSQL && MySQLClientProgram().isEmpty()) QSKIP("no MariaDB client program");
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("恢复数据库会用备份文件中的数据替换当前的全部数据，是否继续？")});
  QCOMPARE(Counts(), before);
}

void TestMaintenance::syncStockCommand() {
  // Raises every stock row by 5 directly, bypassing any movement, and then checks the on-hand
  // figure the 同步库存 command leaves.
  A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+5"));
  Run(SyncStockCommand);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已同步库存数据！")});
  QCOMPARE(StockOnHand(*A, 1, 2, 0), 16.0);
}

QTEST_MAIN(TestMaintenance)
#include "test_maintenance.moc"
