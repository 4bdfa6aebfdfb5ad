// Bill windows as a user drives them: failed and corrected saves, the close question,
// delete, an empty bill, the header store rule, printing.
#include "BillWindowSupport.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TIniFile.h"
#include "TPrintSet.h"
#include "TfrmMatIn.h"
#include "TfrmMatOut.h"

#include <QProcess>

// Each slot drives a bill window through the typing and cell helpers of TBillWindowTest, then
// checks the buttons, the messages recorded in FMsgs and the database rows. Qt Test runs init
// before every slot and cleanup after it.
class TestBillWindows : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void failedSaveLeavesWindowAndDatabase();
  void closeQuestionSavesOnce();
  void deleteRestoresStock();
  void emptyNewBillClosesWithoutQuestion();
  void rowWithoutStoreNeedsHeaderStore();
  void repeatedMaterialMergesPerStore();
  void printsFilledTemplate();

};

// If Start leaves A unset, setup stops before App is touched. The user name set here reaches the
// printed title, which is why printsFilledTemplate expects " 甲公司进仓单 ".
void TestBillWindows::init() {
  Start();
  if (!A) return;
  App->FUserName = QStringLiteral("甲公司");
}

void TestBillWindows::cleanup() {
  Finish();
}

// Stock is 5 units of material 1 in store 1, so a sale of 6 fails on stock. Every failed save must
// leave the bill new, with Save enabled, Delete disabled, no bill code, no MDocument row and the
// stock untouched. Only the corrected save writes, and it writes once.
void TestBillWindows::failedSaveLeavesWindowAndDatabase() {
  UpdateStock(*A, 1, 1, 0, 5);
  TfrmMatOut w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtClient, QStringLiteral("零售客户"));
  TypeText(w.edtMovement, QStringLiteral("销售出库"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("6"));
  QCOMPARE(Cell(w, 0, QStringLiteral("Price")), QStringLiteral("8"));  // retail price for a retail client
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("物料【螺丝】在仓库【一号库】中的库存不足！")});
  QVERIFY(w.Document()->IsNew());
  QVERIFY(w.tbSave->isEnabled() && !w.tbDeleteBill->isEnabled());
  QCOMPARE(w.dbedtBillCode->text(), QString());
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 5.0);
  // an unknown client: nothing written either
  FMsgs->Clear();
  w.edtClient->clear();
  TypeText(w.edtClient, QStringLiteral("无此客户"));
  // Lowering the amount to 5 makes the stock suffice, so the unknown client is the only error left
  // for this save.
  TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("5"), false);
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("客户错误!")});
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  // corrected, it saves once
  FMsgs->Clear();
  w.edtClient->clear();
  TypeText(w.edtClient, QStringLiteral("零售客户"));
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 1);
  // The one sale of 5 takes the 5 units set up at the start down to 0.
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 0.0);
  w.close();
}

// A disabled Save button after the save means the bill counts as unmodified. The later edit brings
// back the close question, and answering Yes saves and keeps the window open.
void TestBillWindows::closeQuestionSavesOnce() {
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("3"));
  w.tbSave->trigger();
  QVERIFY(!w.tbSave->isEnabled());
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 3.0);
  // changed after the save, saved through the close question: the window stays open
  TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("7"), false);
  // Answers are queued before the action because FMsgs takes its reply to each question from this
  // queue.
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  w.close();
  QVERIFY(w.isVisible());
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("单据已更改，是否保存？")});
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 1);
  // One detail row rather than two, and stock of 7 rather than 3 + 7 = 10, show that the second
  // save replaced the first save's rows and reversed their stock before posting again.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail")), 1);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 7.0);
  // nothing changed since: closes without asking; Cancel would have kept it open
  FMsgs->Clear();
  w.close();
  QVERIFY(!w.isVisible());
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList());
}

// The receipt puts 4 units of material 2 into store 2, and a confirmed delete must take exactly
// those 4 back out. The question is recorded once for each delete attempt.
void TestBillWindows::deleteRestoresStock() {
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("二号库"));
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  EnterRow(w, 0, QStringLiteral("A002"), QStringLiteral("4"));
  w.tbSave->trigger();
  QCOMPARE(StockOnHand(*A, 2, 2, 0), 4.0);
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.tbDeleteBill->trigger();
  QCOMPARE(StockOnHand(*A, 2, 2, 0), 4.0);  // No: nothing happens
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  w.tbDeleteBill->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), (QStringList{QStringLiteral("确定要删除该单据吗？"), QStringLiteral("确定要删除该单据吗？")}));
  QCOMPARE(StockOnHand(*A, 2, 2, 0), 0.0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail")), 0);
  QVERIFY(w.tbNewBill->isEnabled() && !w.tbSave->isEnabled() && !w.tbDeleteBill->isEnabled());
  QCOMPARE(w.VTableDetail()->RecordCount(), 0);
}

void TestBillWindows::emptyNewBillClosesWithoutQuestion() {
  IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatInStoreName"), QStringLiteral("二号库"));
  TfrmMatIn w;
  Open(w);
  QCOMPARE(w.edtStore->text(), QStringLiteral("二号库"));  // the remembered store
  w.edtStore->clear();
  TypeText(w.edtStore, QStringLiteral("一号库"));
  // Only the header store changed and no rows were entered, so the bill does not count as changed
  // and closing records no message at all.
  w.close();
  QVERIFY(!w.isVisible());
  QVERIFY(FMsgs->records.isEmpty());
  // nothing remembered by a bill that was never filled
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatInStoreName")), QStringLiteral("二号库"));
}

void TestBillWindows::rowWithoutStoreNeedsHeaderStore() {
  TfrmMatIn w;
  Open(w);
  // A store name that matches no store makes the new row unusable. The error names the store, the
  // grid is left with no rows, and focus returns to the store box.
  TypeText(w.edtStore, QStringLiteral("没有这个库"));
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  QTest::qWait(20);  // the row is discarded after the message
  QVERIFY(FMsgs->Texts(QStringLiteral("error")).contains(QStringLiteral("处理仓库错误")));
  QCOMPARE(w.VTableDetail()->RecordCount(), 0);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edtStore));
  FMsgs->Clear();
  w.edtStore->clear();
  TypeText(w.edtStore, QStringLiteral("二号库"));
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  // Once the header store is valid, a new row takes its store from the header.
  QCOMPARE(Cell(w, 0, QStringLiteral("StoreName")), QStringLiteral("二号库"));
  // Answering No to the unsaved-changes question closes the window without writing the bill.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

void TestBillWindows::repeatedMaterialMergesPerStore() {
  // Each entry of a material adds 2 to the amount, so every merged amount is a multiple of 2.
  App->FMatInputAmount = 2;
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  // The barcode resolves to the same material as row 0 in the same store, so the entry merges into
  // row 0.
  TypeInCell(w, 1, QStringLiteral("Barcode"), QStringLiteral("690001"));
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("4"));  // 2 + 2
  QCOMPARE(w.VTableDetail()->RecordCount(), 2);
  w.edtStore->clear();
  TypeText(w.edtStore, QStringLiteral("二号库"));
  TypeInCell(w, 1, QStringLiteral("MaterialCode"), QStringLiteral("A001"));  // another store: a row of its own
  QCOMPARE(w.VTableDetail()->RecordCount(), 3);
  QCOMPARE(Cell(w, 1, QStringLiteral("StoreName")), QStringLiteral("二号库"));
  // Under store 二号库, a third entry of A001 merges into row 1. The grid keeps three records and row
  // 1 reaches 2 + 2 = 4.
  TypeInCell(w, 2, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  QCOMPARE(w.VTableDetail()->RecordCount(), 3);
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("4"));
  QCOMPARE(Cell(w, 1, QStringLiteral("Amount")), QStringLiteral("4"));
  // The sum covers the rows of both stores: 4 + 4 = 8.
  QCOMPARE(w.ledtSumAmount->text(), QStringLiteral("8"));
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

// Printing needs a saved bill. The filled template carries the user name in its title, the vendor
// name with its apostrophe unchanged, and the total both as money and in Chinese capital numerals.
// A configured template that does not exist is reported instead of printed.
void TestBillWindows::printsFilledTemplate() {
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("2"));
  // unsaved: no print
  w.tbPriview->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("单据未保存，不能打印！")});
  FMsgs->Clear();
  w.tbSave->trigger();
  w.PreparePrintReport();
  QVERIFY(!w.frxReport1.IsEmpty());
  QVERIFY(w.frxReport1.FileName().endsWith(QStringLiteral("进仓单(带编码).fr3")));
  QCOMPARE(w.frxReport1.FindText(QStringLiteral("meTitle"))->Text, QStringLiteral(" 甲公司进仓单 "));
  QCOMPARE(w.frxReport1.FindText(QStringLiteral("meVendorName"))->Text, QStringLiteral("甲'供应商"));
  QCOMPARE(w.frxReport1.FindText(QStringLiteral("meTotal"))->Text, QStringLiteral("¥10.00"));
  QCOMPARE(w.frxReport1.FindText(QStringLiteral("meTotalGreat"))->Text, QStringLiteral("壹拾元整"));
  const QString pdf = FDb->Folder() + QStringLiteral("/bill.pdf");
  // An exported file over 1000 bytes shows that the report really rendered.
  w.frxReport1.ExportPdf(pdf);
  QVERIFY(QFileInfo(pdf).size() > 1000);
  // a configured template that is gone prints nothing
  WriteTemplatePath(QStringLiteral("TfrmMatIn"), FDb->Folder() + QStringLiteral("/gone.fr3"));
  w.tbPriview->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("找不到打印模板")});
  w.close();
}

QTEST_MAIN(TestBillWindows)
#include "test_bill_windows.moc"
