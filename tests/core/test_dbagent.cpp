// The database agent and the data module on a real database (SQLite or MariaDB,
// chosen by KORVATH_TEST_DB).
#include "KorvathError.h"
#include "TDBAgent.h"
#include "TDM.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QtTest>

// Qt Test runs init before and cleanup after every private slot, so each test starts from a fresh
// database that holds the same three rows of table T.
class TestDBAgent : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void readMatrix_data();
  void readMatrix();
  void keyedReadsQuoteTextKeys();
  void failedStatementShowsBoxAndThrows();
  void listsAndMaxima();
  void identityAndTruncate();
  void transactionGuard();
  void constructionRefusesWrongKind();
  void dataModuleWithoutConfiguration();
  void preparedReadsMatchTheDriver();
  void preparedReadsSurviveAClosedSession();

private:
  // Owns the test database and the data module opened from it; the agent pointer A borrows from
  // that module.
  std::unique_ptr<TTestDatabase> FDb;
  // Collects the message boxes shown during a test; tests read its "error" texts or check that its
  // records list stays empty.
  std::unique_ptr<TScriptedMessages> FMsgs;
  // Not owned: it comes from the data module inside FDb and is valid only until FDb is reset.
  TDBAgent* A = nullptr;
};

// The message recorder exists before the database is opened, and it is cleared at the end so setup
// leaves nothing for the tests to find.
void TestDBAgent::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  TDM* dm = FDb->OpenDM();
  QVERIFY(dm->Connected());
  A = dm->DBAgent();
  const TSqlDialect& d = A->Dialect();
  // The identity column is written per driver: MySQL takes auto_increment before Primary Key,
  // SQLite takes autoincrement after it; the other columns get their types from the dialect by
  // type name and size.
  const QString id = A->DBType() == QXDBT_MYSQL ? QStringLiteral("Id Integer NOT NULL auto_increment Primary Key")
                                                : QStringLiteral("Id Integer NOT NULL Primary Key autoincrement");
  A->ExecSQL(QStringLiteral("create table T (%1, Name %2 NULL, Qty %3 NULL, Price %4 NULL, Flag %5 NULL, D %6 NULL)")
                 .arg(id, d.ColumnType(QStringLiteral("String"), 50), d.ColumnType(QStringLiteral("Double"), 0),
                      d.ColumnType(QStringLiteral("Currency"), 0), d.ColumnType(QStringLiteral("Boolean"), 0),
                      d.ColumnType(QStringLiteral("TDateTime"), 0)));
  // Inserted in order, the rows get Ids 1, 2, 3: row 1 has a value in each column, row 2 is all
  // NULL, and row 3 holds a number stored as text in Name with zeros elsewhere; readMatrix's row
  // numbers are these Ids.
  A->ExecSQL(QStringLiteral("insert into T (Name,Qty,Price,Flag,D) values ('甲',2.5,12.3456,1,'2016-03-07 09:05:30')"));
  A->ExecSQL(QStringLiteral("insert into T (Name,Qty,Price,Flag,D) values (NULL,NULL,NULL,NULL,NULL)"));
  A->ExecSQL(QStringLiteral("insert into T (Name,Qty,Price,Flag,D) values ('12.5',0,0,0,NULL)"));
  FMsgs->Clear();
}

// A is cleared before FDb is reset, so no pointer outlives the module it points into.
void TestDBAgent::cleanup() {
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

// op: str, int, dou, bool; row: 1 value, 2 NULL, 3 text holding a number, 9 no row
void TestDBAgent::readMatrix_data() {
  // Each case names the read, the column, the Id to select and the result as text. Fall-backs in
  // readMatrix are "FB", -7 and true, so a returned fall-back can be told apart from a stored
  // value.
  QTest::addColumn<QString>("op");
  QTest::addColumn<QString>("column");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("expected");
  QTest::newRow("str value") << "str" << "Name" << 1 << "甲";
  QTest::newRow("str null → fall-back") << "str" << "Name" << 2 << "FB";
  QTest::newRow("str no row → empty") << "str" << "Name" << 9 << "";
  QTest::newRow("str date") << "str" << "D" << 1 << "2016-03-07 09:05:30";
  QTest::newRow("int value") << "int" << "Id" << 1 << "1";
  QTest::newRow("int null → fall-back") << "int" << "Qty" << 2 << "-7";
  QTest::newRow("int no row → 0") << "int" << "Id" << 9 << "0";
  QTest::newRow("dou value") << "dou" << "Qty" << 1 << "2.5";
  QTest::newRow("dou currency") << "dou" << "Price" << 1 << "12.3456";
  QTest::newRow("dou null → fall-back") << "dou" << "Qty" << 2 << "-7";
  // Only the SQL double read returns its fall-back when no row matches; the string, int and bool
  // reads give empty, 0 and false.
  QTest::newRow("dou no row → fall-back") << "dou" << "Qty" << 9 << "-7";
  // Row 3's Name is the text '12.5': the SQL double read yields the fall-back -7, while the keyed
  // double read yields 12.5.
  QTest::newRow("dou text column → fall-back") << "dou" << "Name" << 3 << "-7";
  QTest::newRow("bool true") << "bool" << "Flag" << 1 << "true";
  QTest::newRow("bool false") << "bool" << "Flag" << 3 << "false";
  QTest::newRow("bool null → fall-back") << "bool" << "Flag" << 2 << "true";
  QTest::newRow("bool no row → false") << "bool" << "Flag" << 9 << "false";
}

void TestDBAgent::readMatrix() {
  QFETCH(QString, op);
  QFETCH(QString, column);
  QFETCH(int, row);
  QFETCH(QString, expected);
  // For example, op "int", column "Id", row 9 builds "select Id from T where Id=9", which matches
  // no row.
  const QString sql = QStringLiteral("select %1 from T where Id=%2").arg(column).arg(row);
  QString got;
  if (op == QLatin1String("str")) got = A->GetFieldStr(sql, QStringLiteral("FB"));
  else if (op == QLatin1String("int")) got = QString::number(A->GetFieldInt(sql, -7));
  else if (op == QLatin1String("dou")) got = QString::number(A->GetFieldDou(sql, -7));
  else got = A->GetFieldBool(sql, true) ? QStringLiteral("true") : QStringLiteral("false");
  QCOMPARE(got, expected);
  // the keyed forms agree, except the double read whose "no row" gives 0
  const QString table = QStringLiteral("T"), key = QStringLiteral("Id");
  QString keyed;
  // The keyed forms take table, key column, key value, field, an extra condition (empty here) and
  // the fall-back, and build the select themselves.
  if (op == QLatin1String("str")) keyed = A->GetFieldStr(table, key, row, column, {}, QStringLiteral("FB"));
  else if (op == QLatin1String("int")) keyed = QString::number(A->GetFieldInt(table, key, row, column, {}, -7));
  else if (op == QLatin1String("dou")) keyed = QString::number(A->GetFieldDou(table, key, row, column, {}, -7));
  else keyed = A->GetFieldBool(table, key, row, column, {}, true) ? QStringLiteral("true") : QStringLiteral("false");
  // Two cases where the keyed double read differs from the SQL one: no row gives 0 instead of -7,
  // and the text column converts to 12.5.
  if (op == QLatin1String("dou") && row == 9) QCOMPARE(keyed, QStringLiteral("0"));
  else if (op == QLatin1String("dou") && column == QLatin1String("Name")) QCOMPARE(keyed, QStringLiteral("12.5"));
  else QCOMPARE(keyed, expected);
  // No case, including NULL and missing rows, may show a message.
  QVERIFY(FMsgs->records.isEmpty());
}

void TestDBAgent::keyedReadsQuoteTextKeys() {
  A->ExecSQL(QStringLiteral("insert into T (Name,Qty) values (%1, 3)").arg(QuotedStr(QStringLiteral("O'Brien \\ 引"))));
  // The agent quotes the text key itself; finding Qty 3 shows the quote, the backslash and the
  // non-ASCII character survive into the statement.
  QCOMPARE(A->GetFieldInt(QStringLiteral("T"), QStringLiteral("Name"), QStringLiteral("O'Brien \\ 引"), QStringLiteral("Qty"), {}, -1), 3);
  QCOMPARE(TDBAgent::KeyLiteral(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
  // The extra condition is combined with the key: with Qty>1 row 1 (Qty 2.5) matches and gives Id
  // 1; with Qty>9 nothing matches and the result is 0, not the -1 fall-back.
  QCOMPARE(A->GetFieldInt(QStringLiteral("T"), QStringLiteral("Name"), QStringLiteral("甲"), QStringLiteral("Id"), QStringLiteral("Qty>1"), -1), 1);
  QCOMPARE(A->GetFieldInt(QStringLiteral("T"), QStringLiteral("Name"), QStringLiteral("甲"), QStringLiteral("Id"), QStringLiteral("Qty>9"), -1), 0);
  QVERIFY(A->RecordExist(QStringLiteral("select * from T where Name='O''Brien \\ 引'")));
  // Four rows: the three from init plus the one inserted above.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from T")), 4);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from T where 1=0")), 0);
}

void TestDBAgent::failedStatementShowsBoxAndThrows() {
  const QString bad = QStringLiteral("select NoSuchColumn from T");
  // The full expected box text: a fixed prefix, "\n\r", then the failing statement.
  const QString box = QStringLiteral("错误002：SQL语句错误！\n\r") + bad;
  // Five entry points that each must throw ESqlError with a non-empty message and show exactly one
  // error box starting with the same prefix.
  const std::function<void()> reads[] = {
      [&] { A->GetFieldStr(bad, {}); }, [&] { A->GetFieldInt(bad, 0); }, [&] { A->RecordCount(bad); },
      [&] { QStringList l; A->LoadStrings(bad, l); }, [&] { A->ExecSQL(QStringLiteral("update T set NoSuchColumn=1")); }};
  for (const auto& read : reads) {
    FMsgs->Clear();
    bool thrown = false;
    try {
      read();
    } catch (const ESqlError& e) {
      thrown = true;
      QVERIFY(!e.Message().isEmpty());
    }
    QVERIFY(thrown);
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")).size(), 1);
    QVERIFY(FMsgs->Texts(QStringLiteral("error")).first().startsWith(QStringLiteral("错误002：SQL语句错误！\n\r")));
  }
  FMsgs->Clear();
  // For GetFieldVar the whole text is compared, which shows the statement follows the prefix.
  QVERIFY_THROWS_EXCEPTION(ESqlError, A->GetFieldVar(bad));
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{box});
  // RecordExist and ExecSQL show the box only when asked
  FMsgs->Clear();
  // With its flag false, RecordExist still throws but shows nothing; with both flags false,
  // ExecSQL neither throws nor shows and reports failure by returning false.
  QVERIFY_THROWS_EXCEPTION(ESqlError, A->RecordExist(bad, false));
  QVERIFY(!A->ExecSQL(QStringLiteral("update T set NoSuchColumn=1"), false, false));
  QVERIFY(FMsgs->records.isEmpty());
  // the agent is usable after a failure
  QCOMPARE(A->GetFieldStr(QStringLiteral("select Name from T where Id=1"), {}), QStringLiteral("甲"));
}

void TestDBAgent::listsAndMaxima() {
  TIdNameList pairs;
  // Pairs take the first column as the id and the second as the name; the third column is not
  // kept, and row 2 is left out by the NULL test.
  A->LoadStrings(QStringLiteral("select Id, Name, Qty from T where Name is not null order by Id"), pairs);
  QCOMPARE(pairs, (TIdNameList{{1, QStringLiteral("甲")}, {3, QStringLiteral("12.5")}}));
  QStringList ids;
  // A plain string list takes the first column as text, one entry per row.
  A->LoadStrings(QStringLiteral("select Id from T order by Id"), ids);
  QCOMPARE(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  QCOMPARE(A->GetMaxInt(QStringLiteral("T"), QStringLiteral("Id")), 3);
  // Name is compared as text, not as a number, so row 1's value outranks "12.5".
  QCOMPARE(A->GetMaxStr(QStringLiteral("T"), QStringLiteral("Name")), QStringLiteral("甲"));
  A->ExecSQL(QStringLiteral("delete from T"));
  // On an empty table both maxima fall back: 0 for the integer and a null string for the text.
  QCOMPARE(A->GetMaxInt(QStringLiteral("T"), QStringLiteral("Id")), 0);
  QCOMPARE(A->GetMaxStr(QStringLiteral("T"), QStringLiteral("Name")), QString());
}

void TestDBAgent::identityAndTruncate() {
  A->ExecSQL(QStringLiteral("insert into T (Name) values ('x')"));
  // The three init rows used Ids 1 to 3, so this insert gets 4.
  QCOMPARE(A->GetIdentity(), 4);
  // After truncation the test expects the identity counter to start over, so the next insert gets
  // Id 1.
  A->TruncateTable(QStringLiteral("T"), QStringLiteral("Id"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from T")), 0);
  A->ExecSQL(QStringLiteral("insert into T (Name) values ('y')"));
  QCOMPARE(A->GetIdentity(), 1);
}

void TestDBAgent::transactionGuard() {
  {
    TTransaction tr(*A, true);
    A->ExecSQL(QStringLiteral("delete from T"));
    // A second guard on the same agent while one is open throws EKorvathError; the lambda keeps
    // the throw inside the macro's expression.
    QVERIFY_THROWS_EXCEPTION(EKorvathError, [&] { TTransaction nested(*A); }());  // no nesting
  }  // not committed: rolled back
  // All three rows are back, so the delete was undone.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from T")), 3);
  {
    TTransaction tr(*A, true);
    A->ExecSQL(QStringLiteral("delete from T where Id=1"));
    tr.Commit();
  }
  QCOMPARE(A->RecordCount(QStringLiteral("select * from T")), 2);
  // The failing insert throws ESqlError; unwinding destroys the guard without Commit, so the
  // delete before it is rolled back too and two rows remain.
  try {
    TTransaction tr(*A);
    A->ExecSQL(QStringLiteral("delete from T"));
    A->ExecSQL(QStringLiteral("insert into T (NoSuchColumn) values (1)"));
    tr.Commit();
  } catch (const ESqlError&) {
  }
  QCOMPARE(A->RecordCount(QStringLiteral("select * from T")), 2);
  // The flag must be cleared after a rollback by exception, or the next guard would be refused as
  // nested.
  QVERIFY(!A->FInTransaction);
  if (A->DBType() == QXDBT_MYSQL) {
    // the stock lock is free again after the guard
    QCOMPARE(A->GetFieldInt(QStringLiteral("select IS_FREE_LOCK(%1)").arg(QuotedStr(A->Connection().databaseName() + QStringLiteral(".stock"))), -1), 1);
  }
}

// A kind of none gets one message; a real kind that differs from the connection gets another. The
// second case picks SQLite against MySQL and MSSQL otherwise, so the kind is always wrong for the
// connection.
void TestDBAgent::constructionRefusesWrongKind() {
  try {
    TDBAgent a(A->Connection(), QXDBT_NONE);
    QFAIL("expected an error");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), QStringLiteral("错误001：数据库类型错误！"));
  }
  try {
    TDBAgent a(A->Connection(), A->DBType() == QXDBT_MYSQL ? QXDBT_SQLITE : QXDBT_MSSQL);
    QFAIL("expected an error");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), QStringLiteral("错误：数据库类型与连接控件不匹配！"));
  }
}

void TestDBAgent::dataModuleWithoutConfiguration() {
  // no ini file: nothing is opened, no agent exists, nothing is shown
  InitApp();
  TDM dm;
  QVERIFY(!dm.Connected());
  QVERIFY(dm.DBAgent() == nullptr);
  QVERIFY(FMsgs->records.isEmpty());
  // a relative SQLite name lives in the program folder
  TConnectionInfo info;
  info.type = QXDBT_SQLITE;
  info.database = QStringLiteral("rel.db");
  TDM dm2(info);
  QVERIFY(dm2.Connected());
  QVERIFY(QFile::exists(AppPath() + QStringLiteral("rel.db")));
  FMsgs->Clear();  // (the empty file has no lookup tables in this test)
  // a server that does not answer: the error is shown and the module stays unconnected
  TConnectionInfo bad;
  bad.type = QXDBT_MYSQL;
  // Nothing is expected to answer on port 1 of the local host, so opening fails and exactly one
  // error starting with the connection-failure prefix is shown.
  bad.server = QStringLiteral("127.0.0.1:1");
  bad.database = QStringLiteral("x");
  TDM dm3(bad);
  QVERIFY(!dm3.Connected());
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")).size(), 1);
  QVERIFY(FMsgs->Texts(QStringLiteral("error")).first().startsWith(QStringLiteral("数据库连接失败：")));
}

// Kept prepared statements give the values the driver gives, in column order, typed the
// same; keys with quotes and backslashes; a statement that fails; a nested call of the
// same statement from inside its own rows.
void TestDBAgent::preparedReadsMatchTheDriver() {
  // Adds row 4, whose name has a quote and a backslash; the last bind set selects it by name.
  A->ExecSQL(QStringLiteral("insert into T (Name,Qty,Price) values (%1, 7.25, 0.1)").arg(QuotedStr(QStringLiteral("O'Brien \\ 引"))));
  const QString sql = QStringLiteral("select Id, Name, Qty, Price, Flag, D from T where Id=? or Name=? order by Id");
  // Each set binds an Id and a Name: Id 2 with a null Name binds a NULL, and Id 0 matches nothing,
  // so only the Name selects row 4. Each set matches exactly one row.
  const QList<QVariantList> bindSets = {{1, QStringLiteral("none")}, {2, QVariant()}, {3, QStringLiteral("none")}, {0, QStringLiteral("O'Brien \\ 引")}};
  for (const QVariantList& binds : bindSets) {
    // The expected rows come from a plain QSqlQuery on the same connection, prepared and bound the
    // same way.
    QSqlQuery q(A->Connection());
    QVERIFY(q.prepare(sql));
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
    QVERIFY(q.exec());
    QList<QVariantList> expected;
    while (q.next()) {
      QVariantList row;
      for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
      expected << row;
    }
    QList<QVariantList> got;
    // ForEachPrepared calls the callback once per row with all columns in order and returns the
    // row count.
    const int n = A->ForEachPrepared(sql, binds, [&](const QVariantList& row) { got << row; });
    QCOMPARE(n, expected.size());
    QCOMPARE(got.size(), 1);
    for (int i = 0; i < expected.first().size(); ++i) {
      const QVariant a = got.first().at(i), b = expected.first().at(i);
      // Nullness must agree in every cell; for the others the type id must also match, so Qty 7.25
      // has to come back as the driver's own type, not as text.
      QCOMPARE(a.isNull(), b.isNull());
      if (b.isNull()) continue;
      QCOMPARE(a.typeId(), b.typeId());
      QCOMPARE(a, b);
    }
  }
  // a failed statement: the box when asked, an ESqlError, and the agent goes on
  FMsgs->Clear();
  QVERIFY_THROWS_EXCEPTION(ESqlError, A->ForEachPrepared(QStringLiteral("select NoSuchColumn from T where Id=?"), {1}, [](const QVariantList&) {}));
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")).size(), 1);
  // the same statement again from inside its own rows
  QStringList names;
  // The inner call reuses the same statement text while the outer rows are still being walked;
  // results must arrive outer first (row 1), then inner (row 3).
  A->ForEachPrepared(QStringLiteral("select Name from T where Id=?"), {1}, [&](const QVariantList& outer) {
    names << outer.value(0).toString();
    A->ForEachPrepared(QStringLiteral("select Name from T where Id=?"), {3}, [&](const QVariantList& inner) { names << inner.value(0).toString(); });
  });
  QCOMPARE(names, (QStringList{QStringLiteral("甲"), QStringLiteral("12.5")}));
  // Row 2 has a NULL Name and still counts as one row.
  QCOMPARE(A->ForEachPrepared(QStringLiteral("select Name from T where Id=?"), {2}, [](const QVariantList&) {}), 1);
}

// Statements kept on a session that someone closes and opens again: the next read is
// right, and the old session does not stay open on the file.
void TestDBAgent::preparedReadsSurviveAClosedSession() {
  if (A->DBType() != QXDBT_SQLITE) QSKIP("the statements are SQLite's own");
  // counted by the file's descriptors: in the write-ahead log mode SQLite keeps the
  // descriptor of a closed session while another session of the process holds the file
  A->ExecSQL(QStringLiteral("PRAGMA journal_mode = DELETE"));
  // The canonical path is compared with the targets of /proc/self/fd links, so the descriptor
  // count works only where /proc exists.
  const QString file = QFileInfo(A->Connection().databaseName()).canonicalFilePath();
  auto openFiles = [&] {
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      n += fd.symLinkTarget() == file ? 1 : 0;
    return n;
  };
  QString name;
  A->ForEachPrepared(QStringLiteral("select Name from T where Id=?"), {1}, [&](const QVariantList& row) { name = row.value(0).toString(); });
  QCOMPARE(name, QStringLiteral("甲"));
  // The baseline is taken after a prepared read, while its statement is kept.
  const int before = openFiles();
  // The copy is a handle to the agent's own connection, so closing it closes the session the agent
  // uses.
  QSqlDatabase db = A->Connection();
  db.close();
  QVERIFY(db.open());
  A->ExecSQL(QStringLiteral("update T set Name='乙' where Id=1"));
  A->ForEachPrepared(QStringLiteral("select Name from T where Id=?"), {1}, [&](const QVariantList& row) { name = row.value(0).toString(); });
  QCOMPARE(name, QStringLiteral("乙"));
  // The count is unchanged: the reopened session holds the file once, and the old session left no
  // descriptor behind.
  QCOMPARE(openFiles(), before);
  // released first, the session closes at once
  A->ReleaseStatements();
  db.close();
  // With the statements released first, closing drops the only descriptor, leaving one fewer than
  // the baseline.
  QCOMPARE(openFiles(), before - 1);
  QVERIFY(db.open());
}

// QTEST_MAIN supplies main, which runs every private slot; the moc include builds the meta-object
// code for the Q_OBJECT class in this file.
QTEST_MAIN(TestDBAgent)
#include "test_dbagent.moc"
