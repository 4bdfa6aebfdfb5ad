// Moving a SQLite file with bills, payments, a settlement, operators and rights onto a
// MariaDB server: every row with its id, the next ids, logins and stock afterwards, and
// a failure or a cancel half-way that leaves neither a database nor a changed ini file.
#include "TPasswordHash.h"
#include "BillDocument.h"
#include "DatabaseMigration.h"
#include "TOpJournal.h"
#include "KorvathUtils.h"
#include "LaunchConfig.h"
#include "QXUtils.h"
#include "StockRebuild.h"
#include "SchemaSupport.h"
#include "TIniFile.h"
#include "TJobProgress.h"
#include "TLongJob.h"
#include "TLoginLogic.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

class TestGrowToServer : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void serverUrls_data();
  void serverUrls();
  void init();
  void cleanup();
  void movesEveryRowAndWorksOnTheServer_data();
  void movesEveryRowAndWorksOnTheServer();
  void failureOrCancelLeavesNothing_data();
  void failureOrCancelLeavesNothing();
  void configurationWindow_data();
  void configurationWindow();
  void commandLine_data();
  void commandLine();

private:
  void FillBooks();
  TLaunchSettings Target();
  bool ServerHas(const QString& database);
  void DropTarget();
  static QByteArray FileHash(const QString& path);
  QList<QStringList> TableRows(TDBAgent& agent, const TEntityMeta& meta);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
  QString FTargetName;
  QString FIni;
};

void TestGrowToServer::serverUrls_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("server");  // empty: refused
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("database");
  QTest::newRow("full") << "mysql://korvath@db.example:33061/books_2" << "db.example:33061" << "korvath" << "books_2";
  QTest::newRow("no port") << "mysql://root@10.0.0.5/kv" << "10.0.0.5" << "root" << "kv";
  QTest::newRow("no user") << "MYSQL://host/kv" << "host" << "" << "kv";
  QTest::newRow("password inside") << "mysql://a:secret@host/kv" << "" << "" << "";
  QTest::newRow("other scheme") << "postgres://a@host/kv" << "" << "" << "";
  QTest::newRow("no database") << "mysql://a@host/" << "" << "" << "";
  QTest::newRow("quote in name") << "mysql://a@host/kv'x" << "" << "" << "";
  QTest::newRow("not a url") << "korvath" << "" << "" << "";
}

void TestGrowToServer::serverUrls() {
  QFETCH(QString, url);
  QFETCH(QString, server);
  QFETCH(QString, user);
  QFETCH(QString, database);
  try {
    const TLaunchSettings s = TDatabaseMigration::ParseServerUrl(url);
    QVERIFY2(!server.isEmpty(), "accepted a url that must be refused");
    QCOMPARE(s.type, QXDBT_MYSQL);
    QCOMPARE(s.server, server);
    QCOMPARE(s.user, user);
    QCOMPARE(s.database, database);
    QVERIFY(s.password.isEmpty());
  } catch (const EKorvathError& e) {
    QVERIFY2(server.isEmpty(), qPrintable(e.Message()));
    QVERIFY(!e.Message().isEmpty());
  }
}

void TestGrowToServer::init() {
  if (QString(QTest::currentTestFunction()) == QLatin1String("serverUrls")) return;
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>(QXDBT_SQLITE);
  InitApp();
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  FTargetName = QStringLiteral("kmig_%1").arg(QRandomGenerator::global()->generate64() % 100000000000ULL);
  // the server must be there (this test carries the mysql label)
  try {
    QSqlDatabase probe = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("migrate_probe"));
    probe.close();
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("migrate_probe"));
  } catch (const EKorvathError& e) {
    if (MySQLRequired()) QFAIL(qPrintable(e.Message()));
    QSKIP(qPrintable(e.Message()));
  }
  FIni = AppFile(QStringLiteral("Korvath.ini"));
  TIniFile ini(FIni);
  ini.WriteString(QStringLiteral("Connection"), QStringLiteral("DBType"), QStringLiteral("QXDBT_SQLITE"));
  ini.WriteString(QStringLiteral("Connection"), QStringLiteral("DBFile"), FDb->Info().database);
  ini.WriteString(QStringLiteral("Parameter"), QStringLiteral("UserName"), QStringLiteral("某某商行"));
  ini.UpdateFile();
}

void TestGrowToServer::cleanup() {
  if (!FTargetName.isEmpty()) DropTarget();
  FTargetName.clear();
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

TLaunchSettings TestGrowToServer::Target() {
  const TConnectionInfo i = TestMySQLServer(FTargetName);
  return TLaunchSettings{QXDBT_MYSQL, i.server, i.database, i.user, i.password};
}

bool TestGrowToServer::ServerHas(const QString& database) {
  QSqlDatabase db = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("migrate_check"));
  bool found = false;
  {
    QSqlQuery q(db);
    q.exec(QStringLiteral("select SCHEMA_NAME from information_schema.SCHEMATA where SCHEMA_NAME=%1").arg(QuotedStr(database)));
    found = q.next();
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("migrate_check"));
  return found;
}

void TestGrowToServer::DropTarget() {
  if (ServerHas(FTargetName)) TLaunchConfig::DropServerDatabase(Target());
}

QByteArray TestGrowToServer::FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every row of a table as texts per column kind, ordered by all columns.
QList<QStringList> TestGrowToServer::TableRows(TDBAgent& agent, const TEntityMeta& meta) {
  const TSqlDialect& d = agent.Dialect();
  QStringList cols;
  for (const TFieldAttribute& f : meta.Fields()) cols << d.QuoteIdent(f.FieldName());
  QList<QStringList> rows;
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select %1 from %2").arg(cols.join(QLatin1Char(',')), d.QuoteIdent(meta.TableName())))) {
    QStringList row;
    for (int i = 0; i < meta.Fields().size(); ++i) {
      const QVariant v = r.value(i);
      if (v.isNull()) {
        row << QStringLiteral("<null>");
        continue;
      }
      switch (meta.Fields().at(i).Kind()) {
        case TColumnKind::Currency: row << TCurrency::FromVariant(v).ToString(4); break;
        case TColumnKind::Double: row << QString::number(v.toDouble(), 'g', 15); break;
        case TColumnKind::Boolean: row << QString::number(TDBAgent::VarToBool(v) ? 1 : 0); break;
        case TColumnKind::TDateTime:
          row << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                     : v.toString().replace(QLatin1Char('T'), QLatin1Char(' ')).left(19));
          break;
        default: row << v.toString(); break;
      }
    }
    rows << row;
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The books of a small firm: bills of several kinds, 记账, a payment, a receipt, a
// settlement, a second operator with a role and stores; texts with quotes and
// backslashes; a last bill deleted, so the file's next id lies past its highest one.
void TestGrowToServer::FillBooks() {
  auto exec = [&](const QString& sql) { A->ExecSQL(sql); };
  exec(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  exec(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('O''Brien\\库',0,1,1)"));
  for (const char* name : {"螺丝", "垫片 \"大\""})
    exec(QStringLiteral("insert into Material (MaterialName, UnitId, AverageCost, RetailPrice, CreatorId, CreateDate) values (%1, 1, 0, 2.5, 1, '2026-01-01 00:00:00')")
             .arg(QuotedStr(QString::fromUtf8(name))));
  exec(QStringLiteral("insert into MBatch (MaterialId) values (1)"));
  exec(QStringLiteral("insert into Vendor (VendorName, Address) values ('供应''甲', 'C:\\路\\1号')"));
  exec(QStringLiteral("insert into Client (ClientName, IsMass) values ('客户甲', 0)"));
  exec(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('生产部', 0, 0, 1)"));
  exec(QStringLiteral("insert into Employee (DepartmentId, EmployeeName, IsDimission) values (1, '李四', 0)"));
  // a second operator with a password (kept hashed, as the program stores it), a role and both stores
  exec(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('张三', %1)").arg(QuotedStr(HashOperatorPassword(QStringLiteral("p'w\\1")))));
  const int zhang = A->GetFieldInt(QStringLiteral("select OperatorId from PV_Operator where OperatorName='张三'"), 0);
  exec(QStringLiteral("insert into PV_Role (RoleName) values ('库管')"));
  const int role = A->GetFieldInt(QStringLiteral("select RoleId from PV_Role where RoleName='库管'"), 0);
  exec(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(role).arg(zhang));
  exec(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (1, %1)").arg(zhang));
  exec(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (2, %1)").arg(zhang));
  exec(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (1, 1)"));
  exec(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (2, 1)"));
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};

  auto addRow = [](TBillDocument& doc, int material, double amount, double price, const QVariant& batch = {}, int store = 1) {
    TMemTable* t = doc.Detail();
    t->Append();
    t->SetFieldValue(QStringLiteral("MaterialId"), material);
    t->SetFieldValue(QStringLiteral("StoreId"), store);
    t->SetFieldValue(QStringLiteral("BatchId"), batch);
    t->SetFieldValue(QStringLiteral("Amount"), amount);
    t->SetFieldValue(QStringLiteral("Price"), price);
    t->Post();
  };
  TBillDocument in(BillKind(QStringLiteral("TfrmMatIn")));
  in.InitBill(QStringLiteral("一号库"));
  in.Header.PartyName = QStringLiteral("供应'甲");
  in.Header.MainRemark = QStringLiteral("首批 'x' \\ 到货\t第二栏\r\n第二行 \\N");
  addRow(in, 1, 100, 1.2345, 1);
  addRow(in, 2, 40.5, 3);
  in.Save();
  in.PostToAccounts();

  TBillDocument out(BillKind(QStringLiteral("TfrmMatOut")));
  out.InitBill(QStringLiteral("一号库"));
  out.Header.PartyName = QStringLiteral("客户甲");
  out.Header.MovementName = QStringLiteral("销售出库");
  addRow(out, 1, 30, 2, 1);
  out.Save();
  out.PostToAccounts();

  // a department takes some out of store 1; store 2 receives from the vendor
  TBillDocument dept(BillKind(QStringLiteral("TfrmDepartmentIssue")));
  dept.InitBill(QStringLiteral("一号库"));
  dept.Header.PartyName = QStringLiteral("生产部");
  dept.Header.EmployeeName = QStringLiteral("李四");
  addRow(dept, 2, 10.25, 0);
  dept.Save();

  TBillDocument in2(BillKind(QStringLiteral("TfrmMatIn")));
  in2.InitBill(QStringLiteral("O'Brien\\库"));
  in2.Header.PartyName = QStringLiteral("供应'甲");
  addRow(in2, 2, 10.25, 3.3333, {}, 2);
  in2.Save();
  // a bill saved and deleted at the end: its id is never given again
  TBillDocument gone(BillKind(QStringLiteral("TfrmMatIn")));
  gone.InitBill(QStringLiteral("一号库"));
  gone.Header.PartyName = QStringLiteral("供应'甲");
  addRow(gone, 2, 1, 1);
  gone.Save();
  gone.Delete();

  // a payment of part of the payable, a receipt of the receivable, a settlement
  const int payable = A->GetFieldInt(QStringLiteral("select BillId from FPayable"), 0);
  const int receivable = A->GetFieldInt(QStringLiteral("select BillId from FReceivable"), 0);
  QVERIFY(payable > 0 && receivable > 0);
  exec(QStringLiteral("insert into FPay (BillCode, BillDate, VendorId, Summary, PayMoney, CreatorId, CreateDate) values ('FK00000001', '2026-02-01 00:00:00', 1, '付''款', 100.5, 1, '2026-02-01 10:00:00')"));
  exec(QStringLiteral("insert into FPayDetail (BillId, ItemNo, PayableId, PayMoney) values (1, 1, %1, 100.5)").arg(payable));
  exec(QStringLiteral("update FPayable set PaidMoney=100.5 where BillId=%1").arg(payable));
  exec(QStringLiteral("insert into FReceive (BillCode, BillDate, ClientId, Summary, ReceiveMoney, CreatorId, CreateDate) values ('SK00000001', '2026-02-02 00:00:00', 1, NULL, 60, 1, '2026-02-02 10:00:00')"));
  exec(QStringLiteral("insert into FReceiveDetail (BillId, ItemNo, ReceivableId, ReceiveMoney) values (1, 1, %1, 60)").arg(receivable));
  exec(QStringLiteral("update FReceivable set ReceivedMoney=60 where BillId=%1").arg(receivable));
  // the bills belong to January, which store 1 has settled with its closing stock
  exec(QStringLiteral("update MDocument set BillDate='2026-01-15 09:30:00'"));
  exec(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (1, 202601, 1, '2026-02-03 00:00:00')"));
  exec(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, BatchId, Amount, Cost, LastAmount, InAmount, OutAmount) values (1, 1, 1, 70, 1.2345, 0, 100, 30)"));
  exec(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, BatchId, Amount, Cost, LastAmount, InAmount, OutAmount) values (1, 2, NULL, 30.25, 3, 0, 40.5, 10.25)"));
}

// The rows go in the server's bulk load format; a server that does not take client files
// gets them as statements, with the same result.
void TestGrowToServer::movesEveryRowAndWorksOnTheServer_data() {
  QTest::addColumn<bool>("serverTakesFiles");
  QTest::newRow("bulk load") << true;
  QTest::newRow("server refuses client files") << false;
}

void TestGrowToServer::movesEveryRowAndWorksOnTheServer() {
  QFETCH(bool, serverTakesFiles);
  auto setLocalFiles = [](bool on) {
    {
      QSqlDatabase db = OpenDatabaseConnection(TestMySQLServer(), QStringLiteral("grow_admin"));
      QSqlQuery q(db);
      QVERIFY2(q.exec(QStringLiteral("SET GLOBAL local_infile=%1").arg(on ? 1 : 0)), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("grow_admin"));
  };
  if (!serverTakesFiles) setLocalFiles(false);
  auto restore = qScopeGuard([&] {
    if (!serverTakesFiles) setLocalFiles(true);
  });
  FillBooks();
  // what the file holds, read before the move
  QMap<QString, QList<QStringList>> before;
  for (const TEntityMeta* meta : CatalogueTables()) before[meta->TableName()] = TableRows(*A, *meta);
  const int nextBill = A->GetFieldInt(QStringLiteral("select seq from sqlite_sequence where name='MDocument'"), 0) + 1;
  QVERIFY(nextBill > A->GetFieldInt(QStringLiteral("select max(BillId) from MDocument"), 0) + 1);
  const QString file = FDb->Info().database;
  FDb->CloseDM();
  const QByteArray fileHash = FileHash(file);

  QStringList seen;
  const TMigrationResult result = TDatabaseMigration::MigrateToServer(file, Target(), FIni, [&](const TMigrationProgress& p) {
    seen << p.Text();
    return true;
  });
  QCOMPARE(result.tables.size(), CatalogueTables().size());
  qint64 sum = 0;
  for (const TMigratedTable& t : result.tables) {
    QCOMPARE(t.rows, qint64(before[t.table].size()));
    sum += t.rows;
  }
  QCOMPARE(result.totalRows, sum);
  QVERIFY2(!seen.filter(QRegularExpression(QStringLiteral("^MDocument 4/4（共 \\d+/%1 行）$").arg(sum))).isEmpty(), qPrintable(seen.join('\n')));
  QCOMPARE(FileHash(file), fileHash);

  // the ini now points at the server; the other sections are untouched
  QCOMPARE(IniReadString(FIni, QStringLiteral("Connection"), QStringLiteral("DBType"), {}), QStringLiteral("QXDBT_MYSQL"));
  QCOMPARE(IniReadString(FIni, QStringLiteral("Connection"), QStringLiteral("Database"), {}), FTargetName);
  QCOMPARE(IniReadString(FIni, QStringLiteral("Connection"), QStringLiteral("Server"), {}), Target().server);
  QCOMPARE(ScramblePassword(IniReadString(FIni, QStringLiteral("Connection"), QStringLiteral("Password"), {}), 1), Target().password);
  QCOMPARE(IniReadString(FIni, QStringLiteral("Parameter"), QStringLiteral("UserName"), {}), QStringLiteral("某某商行"));

  // every table row for row, ids included
  DM = new TDM(TestMySQLServer(FTargetName));
  QVERIFY(DM->Connected());
  TDBAgent& s = *DM->DBAgent();
  for (const TEntityMeta* meta : CatalogueTables()) QCOMPARE(TableRows(s, *meta), before[meta->TableName()]);
  // with the indexes and views of a new database
  QStringList indexes, expectedIndexes;
  s.LoadStrings(QStringLiteral("select distinct INDEX_NAME from information_schema.STATISTICS where TABLE_SCHEMA=%1 and INDEX_NAME<>'PRIMARY' order by INDEX_NAME")
                    .arg(QuotedStr(FTargetName)),
                indexes);
  for (const TIndexDef& ix : CatalogueIndexes()) expectedIndexes << ix.name;
  expectedIndexes << QStringLiteral("IX_OpJournal_Action") << QStringLiteral("IX_OpJournal_OpTime");  // the operation journal's
  expectedIndexes.sort();
  indexes.sort();
  QCOMPARE(indexes, expectedIndexes);
  QCOMPARE(s.GetFieldInt(QStringLiteral("select count(*) from information_schema.VIEWS where TABLE_SCHEMA=%1").arg(QuotedStr(FTargetName)), -1),
           int(ViewNames().size()));
  // the operation journal came along with its chain, and the move is its last entry
  QCOMPARE(s.GetFieldStr(QStringLiteral("select Action from OpJournal order by JournalId desc"), {}), QStringLiteral("迁移到服务器"));
  const TJournalCheck journal = CheckJournal(s);
  QVERIFY2(journal.ok, qPrintable(journal.message));

  // the same operators log in, with their stores
  QCOMPARE(CheckUser(QStringLiteral("张三"), QStringLiteral("p'w\\1")), 1);
  QCOMPARE(CheckUser(QStringLiteral("张三"), QStringLiteral("p'w1")), 0);
  QCOMPARE(CheckUser(QStringLiteral("Admin"), QString()), 1);
  StartSession(QStringLiteral("张三"), QStringLiteral("p'w\\1"));
  QCOMPARE(App->FAuthorizedStores, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

  // a goods receipt saved on the server gets the next id and code
  TBillDocument in(BillKind(QStringLiteral("TfrmMatIn")));
  in.InitBill(QStringLiteral("一号库"));
  in.Header.PartyName = QStringLiteral("供应'甲");
  in.Detail()->Append();
  in.Detail()->SetFieldValue(QStringLiteral("MaterialId"), 2);
  in.Detail()->SetFieldValue(QStringLiteral("StoreId"), 1);
  in.Detail()->SetFieldValue(QStringLiteral("Amount"), 5);
  in.Detail()->SetFieldValue(QStringLiteral("Price"), 2);
  in.Detail()->Post();
  in.Save();
  QCOMPARE(in.Header.BillId, nextBill);
  QCOMPARE(in.Header.BillCode, QStringLiteral("JC") + PadLeftZero(nextBill, 8));

  // the stock on the server moved by the new bill only, and a rebuild there gives it again
  QCOMPARE(s.GetFieldDou(QStringLiteral("select Amount from MStock where StoreId=1 and MaterialId=2 and BatchId is null"), -1), 40.5 - 10.25 + 5);
  const QList<QStringList> stock = TableRows(s, *CatalogueTable(QStringLiteral("MStock")));
  QVERIFY2(stock.size() == 3, qPrintable([&] { QStringList l; for (const auto& r : stock) l << r.join(","); return l.join(" | "); }()));
  QVERIFY(SyncStock(s));
  QCOMPARE(FMsgs->Last(), QStringLiteral("已同步库存数据！"));
  auto withoutIds = [](QList<QStringList> rows) {
    for (QStringList& r : rows) r.removeFirst();  // StockId: the rebuild writes new rows
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  QCOMPARE(withoutIds(TableRows(s, *CatalogueTable(QStringLiteral("MStock")))), withoutIds(stock));

  delete DM;
  DM = nullptr;
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
}

void TestGrowToServer::failureOrCancelLeavesNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("message");  // a part of the message
  QTest::newRow("row the server refuses") << "rejected" << "服务器拒绝了表 MPBrand 的数据（自 BrandId=";
  QTest::newRow("cancel mid-copy") << "cancel" << "迁移已取消";
  QTest::newRow("name taken") << "exists" << "已存在";
  QTest::newRow("bad name") << "badname" << "数据库名称只能由字母、数字和下划线组成";
  QTest::newRow("file of another program") << "foreign" << "数据库文件缺少表 Vendor";
  // one figure changed on the server between the copy and the check, no row count changed
  QTest::newRow("stock changed before the check") << "tamper-stock" << "核对失败：库存数量合计";
  QTest::newRow("payable changed before the check") << "tamper-money" << "核对失败：应付金额合计";
  QTest::newRow("id changed before the check") << "tamper-id" << "核对失败：表 Vendor 的编号与文件中的不一致";
}

void TestGrowToServer::failureOrCancelLeavesNothing() {
  QFETCH(QString, how);
  QFETCH(QString, message);
  FillBooks();
  if (how == QLatin1String("rejected")) {
    // SQLite keeps a name longer than the column; the server, strict, refuses it
    for (int i = 0; i < TDatabaseMigration::BatchRows + 3; ++i)
      A->ExecSQL(QStringLiteral("insert into MPBrand (BrandName) values ('牌%1')").arg(i));
    A->ExecSQL(QStringLiteral("insert into MPBrand (BrandName) values ('%1')").arg(QString(300, QLatin1Char('x'))));
  }
  if (how == QLatin1String("foreign")) A->ExecSQL(QStringLiteral("drop table Vendor"));
  TLaunchSettings target = Target();
  if (how == QLatin1String("exists")) TLaunchConfig::CreateServerDatabase(target);
  if (how == QLatin1String("badname")) target.database = QStringLiteral("x`; drop database mysql; --");
  const QString file = FDb->Info().database;
  FDb->CloseDM();
  const QByteArray iniHash = FileHash(FIni);
  const QByteArray fileHash = FileHash(file);

  bool copying = false, tampered = false;
  QString error;
  try {
    TDatabaseMigration::MigrateToServer(file, target, FIni, [&](const TMigrationProgress& p) {
      copying = copying || p.tableRows > 0;
      if (how.startsWith(QLatin1String("tamper")) && p.stage == QStringLiteral("正在核对数据……")) {
        // another client of the server changes one figure of the copy
        const QString sql = how == QLatin1String("tamper-stock")   ? QStringLiteral("update MStock set Amount=Amount+1 order by StockId limit 1")
                            : how == QLatin1String("tamper-money") ? QStringLiteral("update FPayable set PayableMoney=PayableMoney+0.01 order by BillId limit 1")
                                                                    : QStringLiteral("update Vendor set VendorId=VendorId+1000 order by VendorId desc limit 1");
        {
          QSqlDatabase other = OpenDatabaseConnection(TestMySQLServer(FTargetName), QStringLiteral("migrate_tamper"));
          QSqlQuery q(other);
          const bool changed = q.exec(sql) && q.numRowsAffected() == 1;
          q.finish();
          other.close();
          tampered = tampered || changed;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("migrate_tamper"));
      }
      return !(how == QLatin1String("cancel") && p.table == QLatin1String("MDocumentDetail"));
    });
  } catch (const EKorvathError& e) {
    error = e.Message();
  }
  QVERIFY2(error.contains(message), qPrintable(error));
  QCOMPARE(tampered, how.startsWith(QLatin1String("tamper")));
  QCOMPARE(FileHash(FIni), iniHash);
  QCOMPARE(FileHash(file), fileHash);
  if (how == QLatin1String("exists")) {
    QVERIFY(ServerHas(FTargetName));  // somebody else's database is left alone
  } else {
    QVERIFY(!ServerHas(FTargetName));
    if (how != QLatin1String("badname") && how != QLatin1String("foreign")) QVERIFY(copying);
  }
}

void TestGrowToServer::configurationWindow_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("moved");
  QTest::newRow("moved") << "yes" << "已迁移到服务器：31 张表，共 " << true;
  QTest::newRow("question declined") << "no" << "" << false;
  QTest::newRow("cancelled in the progress window") << "cancel" << "迁移已取消，服务器上没有留下数据库，配置未改变。" << false;
  QTest::newRow("server kind not chosen") << "mssql" << "请选择数据库类型“MySQL”，再填写服务器、数据库、登录名和密码！" << false;
  QTest::newRow("running on a server") << "running-mysql" << "只有正在使用的 SQLite 数据库才能迁移到服务器！" << false;
}

void TestGrowToServer::configurationWindow() {
  QFETCH(QString, how);
  QFETCH(QString, message);
  QFETCH(bool, moved);
  FillBooks();
  App->FDBType = how == QLatin1String("running-mysql") ? QXDBT_MYSQL : QXDBT_SQLITE;
  App->FDBName = FDb->Info().database;  // the running database stays open meanwhile
  const QByteArray iniHash = FileHash(FIni);
  int ended = 0;
  TfrmBaseLaunchConfig::OnEndProgram = [&] { ++ended; };

  auto w = std::make_unique<TfrmLaunchConfig>();
  w->show();
  QCOMPARE(w->btnMigrate->isEnabled(), how != QLatin1String("running-mysql"));
  w->cmbDBType->setCurrentText(how == QLatin1String("mssql") ? QStringLiteral("MS SQL SERVER") : QStringLiteral("MySQL"));
  const TLaunchSettings t = Target();
  for (auto [edit, text] : {std::pair{w->edtServer, t.server}, {w->edtDatabase, t.database}, {w->edtUser, t.user}, {w->edtPassword, t.password}}) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  if (how == QLatin1String("yes") || how == QLatin1String("cancel")) FMsgs->answers.enqueue(TMsgAnswer::Yes);
  if (how == QLatin1String("no")) FMsgs->answers.enqueue(TMsgAnswer::No);
  // the move shows the program's progress dialog of long jobs
  const TJobViewFactory oldViews = SetJobViewFactory(JobProgressDialogs(0));
  const auto views = qScopeGuard([&] { SetJobViewFactory(oldViews); });
  QTimer canceller;
  bool sawProgress = false;
  if (how == QLatin1String("cancel")) {
    QObject::connect(&canceller, &QTimer::timeout, [&] {
      auto* d = w->findChild<QProgressDialog*>(QStringLiteral("JobProgress"));  // the move runs as a long job
      if (d && d->value() > 0 && !d->wasCanceled()) {
        sawProgress = d->labelText().contains(QStringLiteral("行）"));
        d->cancel();
      }
    });
    canceller.start(0);
  }
  // the window's thread keeps running while the rows are copied: a 10 ms timer's largest gap
  QElapsedTimer clock;
  qint64 last = 0, gap = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    gap = std::max(gap, clock.elapsed() - last);
    last = clock.elapsed();
  });
  clock.start();
  ticks.start(10);
  if (how == QLatin1String("running-mysql"))
    w->btnMigrateClick();  // the disabled button cannot be clicked; the call refuses too
  else
    QTest::mouseClick(w->btnMigrate, Qt::LeftButton);
  canceller.stop();
  ticks.stop();
  if (moved) QVERIFY2(std::max(gap, clock.elapsed() - last) < 250, qPrintable(QStringLiteral("window thread stalled %1 ms").arg(gap)));

  QCOMPARE(FMsgs->unexpected, QStringList());
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  if (message.isEmpty())
    QVERIFY(FMsgs->records.size() == (how == QLatin1String("no") ? 1 : 0));
  else
    QVERIFY2(FMsgs->Last().startsWith(message), qPrintable(FMsgs->Last()));
  QCOMPARE(ended, moved ? 1 : 0);
  QCOMPARE(ServerHas(FTargetName), moved);
  if (how == QLatin1String("cancel")) QVERIFY(sawProgress);
  if (moved)
    QCOMPARE(IniReadString(FIni, QStringLiteral("Connection"), QStringLiteral("DBType"), {}), QStringLiteral("QXDBT_MYSQL"));
  else
    QCOMPARE(FileHash(FIni), iniHash);
  TfrmBaseLaunchConfig::OnEndProgram = nullptr;
}

void TestGrowToServer::commandLine_data() {
  QTest::addColumn<QString>("url");       // %1: server, %2: user, %3: database
  QTest::addColumn<QString>("password");  // typed on the terminal
  QTest::addColumn<bool>("fromFile");     // --from the file, else the configured SQLite
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("message");
  QTest::newRow("moved, configured file") << "mysql://%2@%1/%3" << "" << false << 0 << "已迁移到服务器：31 张表，共 ";
  QTest::newRow("moved, named file") << "mysql://%2@%1/%3" << "" << true << 0 << "已迁移到服务器：31 张表，共 ";
  QTest::newRow("wrong password") << "mysql://%2@%1/%3" << "wrong" << true << 1 << "创建数据库失败：数据库连接失败";
  QTest::newRow("password in the url") << "mysql://%2:pw@%1/%3" << "" << true << 2 << "密码不能写在服务器地址中";
  QTest::newRow("not a url") << "%1/%2%3" << "" << true << 2 << "服务器地址格式错误";
}

void TestGrowToServer::commandLine() {
  QFETCH(QString, url);
  QFETCH(QString, password);
  QFETCH(bool, fromFile);
  QFETCH(int, exitCode);
  QFETCH(QString, message);
  FillBooks();
  const QString file = FDb->Info().database;
  FDb->CloseDM();
  App->FDBType = QXDBT_SQLITE;
  App->FDBName = file;
  const QByteArray iniHash = FileHash(FIni);
  const TLaunchSettings t = Target();
  QStringList args{QStringLiteral("korvath"), QStringLiteral("--migrate-to"), url.arg(t.server, t.user, t.database)};
  if (fromFile) args << QStringLiteral("--from") << file;
  const QByteArray savedEnv = qgetenv("KORVATH_DB_PASSWORD");
  qunsetenv("KORVATH_DB_PASSWORD");
  QString outText, errText;
  QTextStream out(&outText), err(&errText);
  int asked = 0;
  const int rc = RunMigrateCommand(args, out, err, [&] {
    ++asked;
    return password.isEmpty() ? t.password : password;
  });
  if (!savedEnv.isNull()) qputenv("KORVATH_DB_PASSWORD", savedEnv);
  QCOMPARE(rc, exitCode);
  QVERIFY2((rc == 0 ? outText : errText).contains(message), qPrintable(outText + errText));
  QCOMPARE(asked, rc == 2 ? 0 : 1);
  QCOMPARE(ServerHas(FTargetName), rc == 0);
  if (rc == 0) {
    // progress: a line per table with its rows
    QVERIFY2(QRegularExpression(QStringLiteral("MDocumentDetail 0/\\d+（共 \\d+/\\d+ 行）")).match(outText).hasMatch(), qPrintable(outText));
    QVERIFY2(outText.contains(QStringLiteral("MDocument 4/4（共 ")), qPrintable(outText));
    QCOMPARE(IniReadString(FIni, QStringLiteral("Connection"), QStringLiteral("Database"), {}), t.database);
  } else {
    QCOMPARE(FileHash(FIni), iniHash);
  }
}

QTEST_MAIN(TestGrowToServer)
#include "test_grow_to_server.moc"
