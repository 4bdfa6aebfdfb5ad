// The bill protocols without the window: save, re-save, delete and 记账 of goods
// receipts and goods issues, and what a failed save leaves behind.
#include "BillDocument.h"
#include "KorvathError.h"
#include "StockFixture.h"

// Drives TBillDocument directly against the stock fixture, with no window. Errors are read from
// thrown EKorvathError messages instead of message boxes.
class TestBillDocument : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void receiptSaveResaveDelete();
  void failedSavesLeaveEverythingAsBefore_data();
  void failedSavesLeaveEverythingAsBefore();
  void issueAndPosting();

private:
  // Appends and posts one complete row. Store 1 is used unless another store is given.
  void AddMaterialRow(TBillDocument& doc, int material, double amount, double price, int store = 1);
  double Stock(int store, int material) { return StockOnHand(*A, store, material, 0); }
  int Rows(const QString& table) { return A->RecordCount(QStringLiteral("select * from ") + table); }
  // Returns the EKorvathError message, or "(no error)" when f finishes, so a save that wrongly
  // succeeds shows up in the compare. Other exception types are not caught.
  QString Expect(const std::function<void()>& f);

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  TDBAgent* A = nullptr;
};

void TestBillDocument::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  // The document reads the operator and the authorized stores from App, so these are set before
  // any bill is built.
  InitApp();
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  A = PrepareTestSchema(*FDb);
  QVERIFY(A);
  FillStockFixture(*A);
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};
  // The apostrophe in the vendor name, doubled for SQL here, checks that the document quotes names
  // itself when it saves.
  A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('O''Brien供应')"));
  A->ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('客户甲', 0)"));
}

void TestBillDocument::cleanup() {
  // Every test must end without an error message box. Failures are expected to arrive as
  // exceptions, not as shown messages.
  if (FMsgs) QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

void TestBillDocument::AddMaterialRow(TBillDocument& doc, int material, double amount, double price, int store) {
  TMemTable* t = doc.Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), material);
  t->SetFieldValue(QStringLiteral("StoreId"), store);
  t->SetFieldValue(QStringLiteral("Amount"), amount);
  t->SetFieldValue(QStringLiteral("Price"), price);
  t->Post();
}

QString TestBillDocument::Expect(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKorvathError& e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

void TestBillDocument::receiptSaveResaveDelete() {
  TBillDocument doc(BillKind(QStringLiteral("TfrmMatIn")));
  doc.InitBill(QStringLiteral("一号库"));
  QVERIFY(doc.IsNew() && !doc.Modified());
  doc.Header.PartyName = QStringLiteral("O'Brien供应");
  // Quotes and a backslash must come back unchanged from the database, as checked below.
  doc.Header.MainRemark = QStringLiteral("备注 'x' \\");
  AddMaterialRow(doc, 1, 10, 5);
  AddMaterialRow(doc, 2, 4, 2.5);
  doc.Detail()->Append();  // an empty row left by the grid is not saved
  doc.Detail()->Post();
  QVERIFY(doc.Modified());
  doc.Save();
  QVERIFY(!doc.Modified());
  const int id = doc.Header.BillId;
  QVERIFY(id > 0);
  QCOMPARE(doc.Header.BillCode, QStringLiteral("JC") + PadLeftZero(id, 8));
  QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from MDocument where BillId=%1").arg(id), {}), doc.Header.BillCode);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select MainRemark from MDocument where BillId=%1").arg(id), {}), QStringLiteral("备注 'x' \\"));
  QCOMPARE(Rows(QStringLiteral("MDocumentDetail")), 2);
  // Receipts are stored with a null Cost.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail where MovementId=101 and DebitCredit='S' and VendorId=1 and Cost is null")), 2);
  QCOMPARE(Stock(1, 1), 10.0);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select AverageCost from Material where MaterialId=1"), -1), 5.0);

  // reopen, change a row, save again: the stock moves by the new rows only, once
  TBillDocument again(BillKind(QStringLiteral("TfrmMatIn")));
  QVERIFY(again.LoadData(id));
  QCOMPARE(again.Header.PartyName, QStringLiteral("O'Brien供应"));
  QCOMPARE(again.Header.StoreName, QStringLiteral("一号库"));
  QCOMPARE(again.Header.OperatorName, QStringLiteral("Admin"));
  QCOMPARE(again.Detail()->RecordCount(), 2);
  QCOMPARE(again.Detail()->Value(0, QStringLiteral("MaterialName")).toString(), QStringLiteral("螺丝"));
  // Row 1's subtotal is 4 × 2.5 = 10.
  QCOMPARE(again.Detail()->Value(1, QStringLiteral("MoneySubtotal")).toDouble(), 10.0);
  QVERIFY(!again.Modified());
  QVERIFY(again.Detail()->Locate(QStringLiteral("MaterialId"), 1));
  again.Detail()->SetFieldValue(QStringLiteral("Amount"), 6);
  again.Detail()->Post();
  QVERIFY(again.Modified());
  again.Save();
  QCOMPARE(again.Header.BillId, id);
  QCOMPARE(Rows(QStringLiteral("MDocument")), 1);
  QCOMPARE(Rows(QStringLiteral("MDocumentDetail")), 2);
  // 6, not 16: the re-save replaces the bill's old rows instead of adding to them.
  QCOMPARE(Stock(1, 1), 6.0);
  QCOMPARE(Stock(1, 2), 4.0);
  // delete gives the stock back
  again.Delete();
  QCOMPARE(Stock(1, 1), 0.0);
  QCOMPARE(Stock(1, 2), 0.0);
  QCOMPARE(Rows(QStringLiteral("MDocument")), 0);
  QCOMPARE(Rows(QStringLiteral("MDocumentDetail")), 0);
  // After delete, the document is a new bill again.
  QVERIFY(again.IsNew());
  // deleting a new, unsaved bill touches nothing
  TBillDocument fresh(BillKind(QStringLiteral("TfrmMatIn")));
  fresh.InitBill();
  fresh.Delete();
  // LoadData returns false for an id that no longer exists, and leaves a new bill.
  QVERIFY(!fresh.LoadData(id));  // a missing id gives a new bill
  QVERIFY(fresh.IsNew());
}

void TestBillDocument::failedSavesLeaveEverythingAsBefore_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("party");
  QTest::addColumn<QString>("movement");
  QTest::addColumn<int>("store");
  QTest::addColumn<double>("amount");
  QTest::addColumn<QString>("message");
  QTest::newRow("unknown vendor") << "TfrmMatIn" << "无此供应商" << "" << 1 << 1.0 << "供应商错误!";
  QTest::newRow("unknown client") << "TfrmMatOut" << "无此客户" << "销售出库" << 1 << 1.0 << "客户错误!";
  QTest::newRow("empty movement") << "TfrmMatOut" << "客户甲" << "" << 1 << 1.0 << "移动类型错误!";
  QTest::newRow("movement not for issues") << "TfrmMatOut" << "客户甲" << "采购入库" << 1 << 1.0 << "移动类型错误!";
  QTest::newRow("stock too low") << "TfrmMatOut" << "客户甲" << "销售出库" << 1 << 99.0 << "物料【螺丝】在仓库【一号库】中的库存不足！";
  QTest::newRow("store not granted") << "TfrmMatIn" << "O'Brien供应" << "" << 2 << 1.0 << "您无权操作：O'Brien库";
}

void TestBillDocument::failedSavesLeaveEverythingAsBefore() {
  QFETCH(QString, kind);
  QFETCH(QString, party);
  QFETCH(QString, movement);
  QFETCH(int, store);
  QFETCH(double, amount);
  QFETCH(QString, message);
  // Movement 101 is given this name so that the "movement not for issues" row can name a receipt
  // movement.
  A->ExecSQL(QStringLiteral("update MMovement set MovementName='采购入库' where MovementId=101"));
  UpdateStock(*A, 1, 1, 0, 5);
  // Only store 1 is granted, so the row that puts the material in store 2 fails.
  App->FAuthorizedStores = {QStringLiteral("1")};
  TBillDocument doc(BillKind(kind));
  doc.InitBill(QStringLiteral("一号库"));
  doc.Header.PartyName = party;
  doc.Header.MovementName = movement;
  AddMaterialRow(doc, 1, amount, 3, store);
  // Compared afterwards to show that a failed save assigns no BillId or BillCode.
  const TBillHeader before = doc.Header;
  QCOMPARE(Expect([&] { doc.Save(); }), message);
  QCOMPARE(doc.Header, before);
  QVERIFY(doc.IsNew());
  QCOMPARE(doc.Detail()->RecordCount(), 1);
  QCOMPARE(Rows(QStringLiteral("MDocument")), 0);
  QCOMPARE(Rows(QStringLiteral("MDocumentDetail")), 0);
  QCOMPARE(Stock(1, 1), 5.0);
  // The failed save did not touch the average cost either.
  QCOMPARE(A->GetFieldDou(QStringLiteral("select AverageCost from Material where MaterialId=1"), -1), 0.0);
  // corrected, the same document saves once
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};
  // Each fix clears the failure: a known party, an issue movement, store 2 granted again, and 2
  // taken from the 5 on hand.
  doc.Header.PartyName = kind == QLatin1String("TfrmMatIn") ? QStringLiteral("O'Brien供应") : QStringLiteral("客户甲");
  doc.Header.MovementName = QStringLiteral("销售出库");
  doc.Detail()->First();
  doc.Detail()->SetFieldValue(QStringLiteral("Amount"), 2);
  doc.Save();
  QCOMPARE(Rows(QStringLiteral("MDocument")), 1);
  QCOMPARE(Rows(QStringLiteral("MDocumentDetail")), 1);
}

void TestBillDocument::issueAndPosting() {
  UpdateStock(*A, 1, 1, 0, 5);
  TBillDocument out(BillKind(QStringLiteral("TfrmMatOut")));
  out.InitBill(QStringLiteral("一号库"));
  out.Header.PartyName = QStringLiteral("客户甲");
  out.Header.MovementName = QStringLiteral("销售出库");
  AddMaterialRow(out, 1, 5, 1.5);
  out.Detail()->SetFieldValue(QStringLiteral("Cost"), QStringLiteral("0.8"));
  out.Detail()->Post();
  // 5 of the 5 on hand, so the stock falls to 0.
  out.Save();  // exactly the stock on hand
  QCOMPARE(Stock(1, 1), 0.0);
  QCOMPARE(out.Header.BillCode.left(2), QStringLiteral("CC"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail where MovementId=601 and DebitCredit='H' and ClientId=1 and Cost=0.8")), 1);
  // an unchanged issue of all the stock saves again
  out.SetModified();
  out.Save();
  QCOMPARE(Stock(1, 1), 0.0);
  QVERIFY(!out.IsPosted());
  out.PostToAccounts();
  QVERIFY(out.IsPosted());
  // 5 × 1.5 = 7.5.
  QCOMPARE(A->GetFieldDou(QStringLiteral("select ReceivableMoney from FReceivable"), -1), 7.5);
  // a posted bill can be neither saved nor deleted, and nothing moves
  QCOMPARE(Expect([&] { out.Save(); }), QStringLiteral("已记账不能修改"));
  QCOMPARE(Expect([&] { out.Delete(); }), QStringLiteral("已记账不能删除"));
  // The static ClearData refuses a posted bill too, so no path can remove its rows.
  QCOMPARE(Expect([&] { TBillDocument::ClearData(*A, out.Kind(), out.Header.BillId); }), QStringLiteral("已记账不能修改"));
  QCOMPARE(Expect([&] { out.PostToAccounts(); }), QStringLiteral("已记账不能修改"));
  QCOMPARE(Rows(QStringLiteral("FReceivable")), 1);
  QCOMPARE(Rows(QStringLiteral("MDocumentDetail")), 1);
  QCOMPARE(Stock(1, 1), 0.0);
}

QTEST_MAIN(TestBillDocument)
#include "test_bill_document.moc"
