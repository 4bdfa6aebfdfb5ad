// The bill protocol where a small plausible change would lose or corrupt data: a failed
// re-save keeps the stored rows, the average cost counts earlier rows of the receipt,
// a re-saved issue is stock-tested, a bill's code follows its own key, texts keep
// their quotes, rights refuse what is not granted, and delete and 记账 decide under
// the stock lock while another user is posting the same bill.
#include "BillDocument.h"
#include "KorvathError.h"
#include "KorvathLookup.h"
#include "StockFixture.h"

#include <QSemaphore>
#include <QThread>

// Drives TBillDocument directly, with no windows, against a test database that init fills with the
// stock fixture, a vendor whose name has an apostrophe and the client 客户甲.
class TestBillProtocol : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void failedResaveKeepsTheStoredBill();
  void receiptAverageCountsEarlierRows_data();
  void receiptAverageCountsEarlierRows();
  void resavedIssueIsStockTested();
  void billCodeFollowsItsOwnKey();
  void rowTextsKeepTheirQuotes();
  void privilegeNames_data();
  void privilegeNames();
  void storesOfTheOperator_data();
  void storesOfTheOperator();
  void decidedUnderTheLockWhileAnotherUserPosts_data();
  void decidedUnderTheLockWhileAnotherUserPosts();

private:
  // Makes a document of the kind of formClass, owned by FDocs until cleanup, and starts it in
  // store 一号库. A TfrmMatIn bill gets the vendor O'Brien供应; any other class gets client 客户甲 and
  // movement 销售出库.
  TBillDocument* NewBill(const char* formClass);
  // Appends one detail row with material, store, amount and price, and posts it so Save sees it.
  void AddRow(TBillDocument& doc, int material, double amount, double price, int store = 1);
  double Stock(int store, int material) { return StockOnHand(*A, store, material, 0); }
  int Count(const QString& sql) { return A->RecordCount(sql); }
  // Reads AverageCost as money with 4 decimals, for example 6.0000.
  QString Average(int material) {
    return TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select AverageCost from Material where MaterialId=%1").arg(material))).ToString(4);
  }
  // Runs f and returns the message of any EKorvathError it throws, or "(no error)", so a refusal
  // can be compared as text. Other exception types are not caught.
  static QString Expect(const std::function<void()>& f);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  // Owns every document made by NewBill. cleanup clears it before resetting the database, so no
  // document outlives its connection.
  std::vector<std::unique_ptr<TBillDocument>> FDocs;
  TDBAgent* A = nullptr;
};

void TestBillProtocol::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  FillStockFixture(*A);
  // Both stores are authorised by default; storesOfTheOperator replaces this list for each of its
  // rows.
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};
  // The doubled quote stores a single apostrophe, giving the name O'Brien供应 that NewBill uses.
  A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('O''Brien供应')"));
  A->ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('客户甲', 0)"));
}

void TestBillProtocol::cleanup() {
  FDocs.clear();
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

TBillDocument* TestBillProtocol::NewBill(const char* formClass) {
  FDocs.push_back(std::make_unique<TBillDocument>(BillKind(QLatin1String(formClass))));
  TBillDocument* doc = FDocs.back().get();
  doc->InitBill(QStringLiteral("一号库"));
  if (qstrcmp(formClass, "TfrmMatIn") == 0) {
    doc->Header.PartyName = QStringLiteral("O'Brien供应");
  } else {
    doc->Header.PartyName = QStringLiteral("客户甲");
    doc->Header.MovementName = QStringLiteral("销售出库");
  }
  return doc;
}

void TestBillProtocol::AddRow(TBillDocument& doc, int material, double amount, double price, int store) {
  TMemTable* t = doc.Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), material);
  t->SetFieldValue(QStringLiteral("StoreId"), store);
  t->SetFieldValue(QStringLiteral("Amount"), amount);
  t->SetFieldValue(QStringLiteral("Price"), price);
  t->Post();
}

QString TestBillProtocol::Expect(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKorvathError& e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

void TestBillProtocol::failedResaveKeepsTheStoredBill() {
  TBillDocument* doc = NewBill("TfrmMatIn");
  AddRow(*doc, 1, 10, 5);
  AddRow(*doc, 2, 4, 2.5);
  doc->Save();
  const int id = doc->Header.BillId;
  // reopened and changed; the re-save fails after the old rows were taken away
  TBillDocument* again = NewBill("TfrmMatIn");
  QVERIFY(again->LoadData(id));
  again->Detail()->SetRecNo(0);
  again->Detail()->SetFieldValue(QStringLiteral("Amount"), 1);
  again->Detail()->Post();
  // No vendor has this name, so the save fails with 供应商错误! after the old rows were already taken
  // away.
  again->Header.PartyName = QStringLiteral("没有这个供应商");
  QCOMPARE(Expect([&] { again->Save(); }), QStringLiteral("供应商错误!"));
  // the stored bill is exactly as before
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail where BillId=%1").arg(id)), 2);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select Amount from MDocumentDetail where BillId=%1 and MaterialId=1").arg(id), -1), 10.0);
  QCOMPARE(Stock(1, 1), 10.0);
  QCOMPARE(Stock(1, 2), 4.0);
  QCOMPARE(Average(1), QStringLiteral("5.0000"));
}

void TestBillProtocol::receiptAverageCountsEarlierRows_data() {
  // rows "material:amount@price", the averages expected afterwards "material=average"
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QStringList>("averages");
  // Average is total cost over total amount: (10×5 + 10×7) / 20 = 6.
  QTest::newRow("two rows of one material") << QStringList{"1:10@5", "1:10@7"} << QStringList{"1=6.0000"};
  // (50 + 70 + 60) / 40 = 180 / 40 = 4.5.
  QTest::newRow("three rows") << QStringList{"1:10@5", "1:10@7", "1:20@3"} << QStringList{"1=4.5000"};
  // For material 1, (50 + 270) / 40 = 8; material 2 stays at its own price of 2.
  QTest::newRow("another material between") << QStringList{"1:10@5", "2:4@2", "1:30@9"} << QStringList{"1=8.0000", "2=2.0000"};
  // The zero row adds no amount and no cost whatever its price, so (50 + 70) / 20 = 6.
  QTest::newRow("a zero row changes nothing") << QStringList{"1:10@5", "1:0@100", "1:10@7"} << QStringList{"1=6.0000"};
}

void TestBillProtocol::receiptAverageCountsEarlierRows() {
  QFETCH(QStringList, rows);
  QFETCH(QStringList, averages);
  TBillDocument* doc = NewBill("TfrmMatIn");
  for (const QString& r : rows) {
    // Splitting on either ':' or '@' gives material, amount and price in that order.
    const QStringList p = r.split(QRegularExpression(QStringLiteral("[:@]")));
    AddRow(*doc, p[0].toInt(), p[1].toDouble(), p[2].toDouble());
  }
  doc->Save();
  for (const QString& a : averages) {
    const QStringList p = a.split(QLatin1Char('='));
    QCOMPARE(Average(p[0].toInt()), p[1]);
  }
}

void TestBillProtocol::resavedIssueIsStockTested() {
  TBillDocument* in = NewBill("TfrmMatIn");
  AddRow(*in, 1, 5, 2);
  in->Save();
  TBillDocument* out = NewBill("TfrmMatOut");
  AddRow(*out, 1, 3, 4);
  out->Save();
  // 5 received minus 3 issued leaves 2.
  QCOMPARE(Stock(1, 1), 2.0);
  // reopened: 10 is more than the 5 there are once the issue's own 3 come back
  TBillDocument* again = NewBill("TfrmMatOut");
  QVERIFY(again->LoadData(out->Header.BillId));
  again->Detail()->SetRecNo(0);
  again->Detail()->SetFieldValue(QStringLiteral("Amount"), 10);
  again->Detail()->Post();
  // The refused save leaves both the stock and the stored amount of 3 untouched.
  QCOMPARE(Expect([&] { again->Save(); }), QStringLiteral("物料【螺丝】在仓库【一号库】中的库存不足！"));
  QCOMPARE(Stock(1, 1), 2.0);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select Amount from MDocumentDetail where BillId=%1").arg(out->Header.BillId), -1), 3.0);
  // all 5 may go
  again->Detail()->SetFieldValue(QStringLiteral("Amount"), 5);
  again->Detail()->Post();
  again->Save();
  QCOMPARE(Stock(1, 1), 0.0);
}

void TestBillProtocol::billCodeFollowsItsOwnKey() {
  TBillDocument* first = NewBill("TfrmMatIn");
  AddRow(*first, 1, 1, 1);
  first->Save();
  TBillDocument* newest = NewBill("TfrmMatIn");
  AddRow(*newest, 1, 1, 1);
  newest->Save();
  const QString deletedCode = newest->Header.BillCode;
  newest->Delete();
  // the next bill gets the key of its own insert, never the number of the deleted one
  TBillDocument* next = NewBill("TfrmMatIn");
  AddRow(*next, 1, 1, 1);
  next->Save();
  QCOMPARE(next->Header.BillCode, QStringLiteral("JC") + PadLeftZero(next->Header.BillId, 8));
  QVERIFY2(next->Header.BillCode != deletedCode, qPrintable(deletedCode));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from MDocument where BillId=%1").arg(next->Header.BillId), {}), next->Header.BillCode);
  // No BillCode occurs more than once in MDocument.
  QCOMPARE(Count(QStringLiteral("select BillCode from MDocument group by BillCode having count(*) > 1")), 0);
}

void TestBillProtocol::rowTextsKeepTheirQuotes() {
  // The remark holds apostrophes, a backslash followed by n, and a trailing backslash. The stored
  // text and the reloaded text must both equal it exactly.
  const QString remark = QStringLiteral("O'Brien 'x' \\n \\");
  TBillDocument* doc = NewBill("TfrmMatIn");
  AddRow(*doc, 1, 1, 1);
  doc->Detail()->SetFieldValue(QStringLiteral("DetailRemark"), remark);
  doc->Detail()->Post();
  doc->Save();
  QCOMPARE(A->GetFieldStr(QStringLiteral("select DetailRemark from MDocumentDetail where BillId=%1").arg(doc->Header.BillId), {}), remark);
  TBillDocument* again = NewBill("TfrmMatIn");
  QVERIFY(again->LoadData(doc->Header.BillId));
  QCOMPARE(again->Detail()->Value(0, QStringLiteral("DetailRemark")).toString(), remark);
}

void TestBillProtocol::privilegeNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("granted");
  QTest::newRow("granted") << QStringLiteral("保存") << true;
  // Blanks inside the name are ignored, so " 保 存 " counts as 保存.
  QTest::newRow("granted, with blanks") << QStringLiteral(" 保 存 ") << true;
  QTest::newRow("not granted") << QStringLiteral("删除") << false;
  QTest::newRow("empty") << QString() << false;
  QTest::newRow("blank") << QStringLiteral("   ") << false;
  // Empty, all-space and full-width-space names are never granted.
  QTest::newRow("full-width blank") << QStringLiteral("\u3000") << false;
}

void TestBillProtocol::privilegeNames() {
  QFETCH(QString, name);
  QFETCH(bool, granted);
  const QStringList grants{QStringLiteral("保存"), QStringLiteral("打印")};
  QCOMPARE(CheckRight(grants, name, false), granted);
  QCOMPARE(CheckRight(grants, name, true), granted);
  // Across both calls, a refused name raises exactly one warning and a granted name none.
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")).size(), granted ? 0 : 1);
}

void TestBillProtocol::storesOfTheOperator_data() {
  QTest::addColumn<QStringList>("stores");
  QTest::addColumn<bool>("mayUseStore1");
  QTest::newRow("store 1 granted") << QStringList{QStringLiteral("1")} << true;
  QTest::newRow("only another store") << QStringList{QStringLiteral("2")} << false;
  QTest::newRow("no store at all") << QStringList{} << false;
}

void TestBillProtocol::storesOfTheOperator() {
  QFETCH(QStringList, stores);
  QFETCH(bool, mayUseStore1);
  App->FAuthorizedStores = stores;
  QCOMPARE(CheckStoreRight(1, false), mayUseStore1);
  TBillDocument* doc = NewBill("TfrmMatIn");
  AddRow(*doc, 1, 3, 1);
  if (mayUseStore1) {
    doc->Save();
    QCOMPARE(Stock(1, 1), 3.0);
  } else {
    // The save is refused naming the store; the document stays new and nothing reaches the
    // database or the stock.
    QCOMPARE(Expect([&] { doc->Save(); }), QStringLiteral("您无权操作：一号库"));
    QVERIFY(doc->IsNew());
    QCOMPARE(Count(QStringLiteral("select * from MDocument")), 0);
    QCOMPARE(Stock(1, 1), 0.0);
  }
}

void TestBillProtocol::decidedUnderTheLockWhileAnotherUserPosts_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("refusal");
  QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("已记账不能删除");
  QTest::newRow("记账") << QStringLiteral("post") << QStringLiteral("已记账不能修改");
}

void TestBillProtocol::decidedUnderTheLockWhileAnotherUserPosts() {
  QFETCH(QString, action);
  QFETCH(QString, refusal);
  TBillDocument* doc = NewBill("TfrmMatIn");
  AddRow(*doc, 1, 4, 2);
  doc->Save();
  const int id = doc->Header.BillId;
  // Another user, on a connection of their own, posts the bill to accounts and holds the
  // stock lock a moment longer before committing.
  QSemaphore holding, done;
  QString otherError;
  const TConnectionInfo info = FDb->Info();
  QThread* other = QThread::create([&] {
    try {
      {
        QSqlDatabase db = OpenDatabaseConnection(info, QStringLiteral("other_user"));
        TDBAgent agent(db, info.type);
        RunStockAction(agent, [&] {
          CreatePayable(agent, id);
          holding.release();
          QThread::msleep(800);
        });
        db.close();
      }
      QSqlDatabase::removeDatabase(QStringLiteral("other_user"));
    } catch (const EKorvathError& e) {
      otherError = e.Message();
      // On failure holding is still released, because the acquire below has no timeout and would
      // otherwise block.
      holding.release();
    }
    done.release();
  });
  other->start();
  holding.acquire();
  // A message here means the other connection failed before posting, which would make the result
  // below meaningless.
  QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
  // this user acts on the same bill meanwhile
  QString result = Expect([&] {
    if (action == QLatin1String("delete")) doc->Delete();
    else doc->PostToAccounts();
  });
  done.acquire();
  other->wait();
  delete other;
  // Each action is refused with its row's message, and there is exactly one payable, while the
  // bill, its row and the stock of 4 are unchanged.
  QCOMPARE(result, refusal);
  QCOMPARE(Count(QStringLiteral("select * from FPayable")), 1);
  QCOMPARE(Count(QStringLiteral("select * from MDocument where BillId=%1").arg(id)), 1);
  QCOMPARE(Count(QStringLiteral("select * from MDocumentDetail where BillId=%1").arg(id)), 1);
  QCOMPARE(Stock(1, 1), 4.0);
}

QTEST_MAIN(TestBillProtocol)
#include "test_bill_protocol.moc"
