// The road of one bill: a goods receipt typed as a storekeeper types it, saved, posted
// to the accounts, then part of the stock issued to a wholesale client.
#include "BillWindowSupport.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TIniFile.h"
#include "TfrmMatIn.h"
#include "TfrmMatOut.h"
#include "TLoginLogic.h"
#include "TfrmMain.h"

#include <QToolButton>

// With KORVATH_SNAPSHOT_DIR set, the windows are saved as pictures and their print-outs
// as PDF files there, to be looked at.
static void Snapshot(TfrmBaseBill& w, const QString& name) {
  // Snapshot writes nothing unless KORVATH_SNAPSHOT_DIR is set, so a normal run leaves no files
  // behind.
  const QString dir = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
  if (dir.isEmpty()) return;
  w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  // The report is prepared from the window's current bill before it is exported, so the PDF
  // matches the picture taken just above. Both files share one name, for example matin.png and
  // matin.pdf.
  w.PreparePrintReport();
  w.frxReport1.ExportPdf(dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
}

// Each run of the test slot gets its own database and message script: init builds them, and
// cleanup drops them again.
class RoadOfOneBill : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void receiptThenIssue();

private:
  // Records the message boxes the program shows, as texts grouped by kind, and answers them from a
  // queue. The test reads these texts to check for errors.
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  // Borrowed from PrepareBillTest; it is used only while FDb is alive.
  TDBAgent* A = nullptr;
};

void RoadOfOneBill::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  // The database requirement is checked before any bill setup touches it.
  KORVATH_REQUIRE_DB(*FDb);
  A = PrepareBillTest(*FDb);
  QVERIFY(A);
}

void RoadOfOneBill::cleanup() {
  // A is cleared first because it points at an agent tied to FDb, which is released on the next
  // line.
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

void RoadOfOneBill::receiptThenIssue() {
  // Admin may use both stores
  for (int store : {1, 2})
    A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, 1)").arg(store));
  // The main window must be shown before the session starts, because its tool bar and menu open
  // the bill windows below.
  TfrmMain frmMain;
  frmMain.show();
  StartSession(QStringLiteral("Admin"), QString());
  // Each queued answer handles the next modal window that opens. A window with no answer waiting
  // lands in modal.unexpected. An answer for a nested window must be queued before the click that
  // opens it, because the modal window blocks until it closes.
  TModalAnswers modal;
  int billId = 0;
  // the goods receipt from the tool bar, as a modal window
  modal.answers << [&](QWidget* f) {
    auto* form = qobject_cast<TfrmMatIn*>(f);
    QVERIFY(form);
    TfrmMatIn& w = *form;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("进仓单"));
    // A new bill allows only saving. New, post and delete stay off until the bill exists.
    QVERIFY(w.tbSave->isEnabled() && !w.tbNewBill->isEnabled() && !w.tbAccount->isEnabled() && !w.tbDeleteBill->isEnabled());
    // header: store typed, vendor picked
    TypeText(w.edtStore, QStringLiteral("一号库"));
    // Queued before the click because the vendor selector opens modally and waits for this answer.
    modal.answers << ChooseInSelector(QStringLiteral("VendorName"), QStringLiteral("甲'供应商"));
    QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnVendor")), Qt::LeftButton);
    QCOMPARE(w.edtVendor->text(), QStringLiteral("甲'供应商"));
    // rows: by code, by barcode (the same material again: merged), through the picker
    w.tbAddRow->trigger();
    TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
    QCOMPARE(Cell(w, 0, QStringLiteral("MaterialName")), QStringLiteral("螺丝"));
    QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("1"));
    QCOMPARE(Cell(w, 0, QStringLiteral("Price")), QStringLiteral("5"));
    QCOMPARE(Cell(w, 0, QStringLiteral("StoreName")), QStringLiteral("一号库"));
    // Filling row 0 adds a blank row at the end, so the count is 2.
    QCOMPARE(w.VTableDetail()->RecordCount(), 2);  // a new empty row waits
    // The barcode names the material already in row 0. Instead of a new row, row 0's amount rises
    // from 1 to 2, and the count stays 2.
    TypeInCell(w, 1, QStringLiteral("Barcode"), QStringLiteral("690001"));
    QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("2"));
    QCOMPARE(w.VTableDetail()->RecordCount(), 2);
    // "A003" names two materials: the picker opens on that code
    modal.answers << [](QWidget* s) {
      auto* sel = qobject_cast<TfrmBaseInfoSelector*>(s);
      QVERIFY(sel);
      QCOMPARE(sel->RowCount(), 2);
      ChooseInSelector(QStringLiteral("MaterialName"), QStringLiteral("垫圈"))(s);
    };
    TypeInCell(w, 1, QStringLiteral("MaterialCode"), QStringLiteral("A003"));
    QCOMPARE(Cell(w, 1, QStringLiteral("MaterialName")), QStringLiteral("垫圈"));
    // a name typed in part: the picker lists what contains it
    modal.answers << ChooseInSelector(QStringLiteral("MaterialName"), QStringLiteral("垫片"));
    // Typing only part of a name makes the picker list every material containing it. The answer
    // picks 垫片, which fills MaterialId 2.
    TypeInCell(w, 2, QStringLiteral("MaterialName"), QStringLiteral("垫"));
    QCOMPARE(Cell(w, 2, QStringLiteral("MaterialId")), QStringLiteral("2"));
    QCOMPARE(w.VTableDetail()->RecordCount(), 4);
    // quantities and prices typed; the totals follow every change
    TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("10"), false);
    TypeInCell(w, 2, QStringLiteral("Price"), QStringLiteral("2.5"), false);
    TypeInCell(w, 2, QStringLiteral("Amount"), QStringLiteral("4"), false);
    // 10 + 1 + 4: row 1 keeps the amount of 1 it got when it was picked.
    QCOMPARE(w.ledtSumAmount->text(), QStringLiteral("15"));
    QCOMPARE(w.ledtSumMoney->text(), QStringLiteral("61"));  // 10×5 + 1×1 + 4×2.5
    QVERIFY(modal.unexpected.isEmpty());

    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
    Snapshot(w, QStringLiteral("matin"));
    // billId is captured here so the code after the modal window can reopen the same bill.
    billId = w.Document()->Header.BillId;
    QVERIFY(billId > 0);
    // The bill code is JC followed by the id padded to 8 digits. For example, id 7 gives
    // JC00000007.
    QCOMPARE(w.dbedtBillCode->text(), QStringLiteral("JC") + PadLeftZero(billId, 8));
    // After saving, Save stays off until the bill is edited, and New, post and delete open up.
    QVERIFY(!w.tbSave->isEnabled() && w.tbAccount->isEnabled() && w.tbDeleteBill->isEnabled() && w.tbNewBill->isEnabled());
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 1);
    // Only the three filled rows are stored, each as a receipt on movement 101. The trailing blank
    // row is not stored.
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail where BillId=%1 and MovementId=101 and DebitCredit='S' and VendorId=1").arg(billId)), 3);
    QCOMPARE(StockOnHand(*A, 1, 1, 0), 10.0);
    QCOMPARE(StockOnHand(*A, 1, 2, 0), 4.0);
    QCOMPARE(StockOnHand(*A, 1, 3, 0), 1.0);
    // With no earlier stock, the average cost equals the price of the only receipt.
    QCOMPARE(A->GetFieldDou(QStringLiteral("select AverageCost from Material where MaterialId=1"), -1), 5.0);
    QCOMPARE(A->GetFieldDou(QStringLiteral("select AverageCost from Material where MaterialId=2"), -1), 2.5);

    // 记账: the payable, and the bill is locked
    w.tbAccount->trigger();
    // The payable points back to the bill through its code. It also has its own code: PA plus its
    // 8-digit BillId.
    QCOMPARE(A->GetFieldStr(QStringLiteral("select SourceCode from FPayable"), {}), w.dbedtBillCode->text());
    const int payable = A->GetFieldInt(QStringLiteral("select BillId from FPayable"), 0);
    QCOMPARE(A->GetFieldStr(QStringLiteral("select BillCode from FPayable"), {}), QStringLiteral("PA") + PadLeftZero(payable, 8));
    QCOMPARE(A->GetFieldDou(QStringLiteral("select PayableMoney from FPayable"), -1), 61.0);
    QVERIFY(!w.tbSave->isEnabled() && !w.tbAccount->isEnabled() && !w.tbDeleteBill->isEnabled());
    // The refusal comes from the bill itself, not only from the disabled buttons.
    QVERIFY_THROWS_EXCEPTION(EKorvathError, w.SaveBill());  // even past the buttons, the bill refuses
    w.close();
  };
  // The click opens the receipt window modally, and the handler above runs inside it. So billId is
  // set by the time the click returns.
  QTest::mouseClick(frmMain.ToolButton(QStringLiteral("tbMatIn")), Qt::LeftButton);
  QVERIFY(billId > 0);
  FMsgs->Clear();
  {
    TfrmMatIn w;
    // FBillId is set before show so that the window opens on the saved, posted bill rather than a
    // new one.
    w.FBillId = billId;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.edtVendor->text(), QStringLiteral("甲'供应商"));
    QCOMPARE(w.VTableDetail()->RecordCount(), 3);
    QVERIFY(!w.tbSave->isEnabled() && !w.tbAccount->isEnabled() && !w.tbDeleteBill->isEnabled());
    TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("1"), false);
    // The buttons are forced on so the save and delete refusals can be reached. Each refusal is
    // recorded as an error message, and the stock stays at 10.
    w.tbSave->setEnabled(true);
    w.tbSave->trigger();
    // The Yes is queued for the question that delete asks before it refuses.
    FMsgs->answers.enqueue(TMsgAnswer::Yes);
    w.tbDeleteBill->setEnabled(true);
    w.tbDeleteBill->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), (QStringList{QStringLiteral("已记账不能修改"), QStringLiteral("已记账不能删除")}));
    QCOMPARE(StockOnHand(*A, 1, 1, 0), 10.0);
    // Answering No discards the amount edited above when the window closes.
    FMsgs->answers.enqueue(TMsgAnswer::No);  // 单据已更改，是否保存？
    w.close();
  }
  FMsgs->Clear();

  // part of the stock to a wholesale client: the goods issue from the 仓库 menu
  bool issued = false;
  // The issue handler sets issued, so the check after the menu trigger proves that the window
  // really opened and ran.
  modal.answers << [&](QWidget* f) {
    auto* form = qobject_cast<TfrmMatOut*>(f);
    QVERIFY(form);
    TfrmMatOut& w = *form;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TypeText(w.edtStore, QStringLiteral("一号库"));
    TypeText(w.edtClient, QStringLiteral("批发客户"));
    // The movement is picked through a selector, and that choice is later remembered in the ini
    // file.
    modal.answers << ChooseInSelector(QStringLiteral("MovementName"), QStringLiteral("销售出库"));
    QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnMovement")), Qt::LeftButton);
    w.tbAddRow->trigger();
    TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
    // The issue price comes from the client side: 7, not the receipt price of 5.
    QCOMPARE(Cell(w, 0, QStringLiteral("Price")), QStringLiteral("7"));  // the wholesale price
    TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("3"), false);
    w.tbSave->trigger();
    QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
    QVERIFY(w.dbedtBillCode->text().startsWith(QStringLiteral("CC")));
    Snapshot(w, QStringLiteral("matout"));
    // 10 received minus 3 issued.
    QCOMPARE(StockOnHand(*A, 1, 1, 0), 7.0);
    w.tbAccount->trigger();
    // 3 × 7 = 21. The receivable goes to ClientId 2, the client typed above.
    QCOMPARE(A->GetFieldDou(QStringLiteral("select ReceivableMoney from FReceivable"), -1), 21.0);
    QCOMPARE(A->GetFieldInt(QStringLiteral("select ClientId from FReceivable"), 0), 2);
    QVERIFY(A->GetFieldStr(QStringLiteral("select BillCode from FReceivable"), {}).startsWith(QStringLiteral("RA")));
    w.close();
    issued = true;
  };
  // N22 is the menu item that opens the goods issue window.
  frmMain.Item(QStringLiteral("N22"))->trigger();
  QVERIFY(issued);
  QVERIFY(modal.unexpected.isEmpty());
  // Saving a bill stores the last movement and store names under BillDefault. The next new bill of
  // that window starts from them.
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatOutMovementName")), QStringLiteral("销售出库"));
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatInStoreName")), QStringLiteral("一号库"));
}

QTEST_MAIN(RoadOfOneBill)
#include "road_of_one_bill.moc"
