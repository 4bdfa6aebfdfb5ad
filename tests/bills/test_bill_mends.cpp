// Bill windows as a user meets them after a review: the store pickers of a store tree,
// the second unit of a reopened bill, blank rows and totals on the print-out, a deleted
// bill, a goods issue just opened, over-long cell text, a bill posted while being
// deleted, material codes holding LIKE wildcards.
#include "BillWindowSupport.h"
#include "KorvathError.h"
#include "KorvathPickers.h"
#include "KorvathUtils.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TTreeUtils.h"
#include "TfrmMatIn.h"
#include "TfrmMatOut.h"

#include <QDateEdit>
#include <QSemaphore>
#include <QToolButton>
#include <QThread>
#include <QTreeWidget>

// Each slot runs on a fresh window fixture: init calls Start and cleanup calls Finish, and the
// slots use the inherited agent A, the scripted message box FMsgs and the modal-dialog script
// FModal.
class TestBillMends : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void storePickersOfAStoreTree();
  void reopenedBillShowsSecondUnit();
  void printOutHasMaterialRowsAndExactTotal();
  void deletedBillLeavesAnEmptyWindow();
  void newGoodsIssueIsUnchanged();
  void cellTextStopsAtColumnSize();
  void deleteRefusesABillPostedMeanwhile();
  void materialLookupTakesWildcardsLiterally();

private:
  // Saves a one-row receipt through a real TfrmMatIn window, with store 一号库 and vendor 甲'供应商, and
  // returns the new BillId. The Price cell is typed only when price is not empty; otherwise the
  // row keeps what EnterRow gave it.
  int SaveReceipt(const QString& code, const QString& amount, const QString& price = {});
  // Returns the first item anywhere in the selector's tree whose text matches exactly, or null
  // when there is none.
  static QTreeWidgetItem* Node(TTreeSelector* s, const QString& text);

};

void TestBillMends::init() {
  Start();
  if (!A) return;
}

void TestBillMends::cleanup() {
  Finish();
}

int TestBillMends::SaveReceipt(const QString& code, const QString& amount, const QString& price) {
  TfrmMatIn w;
  w.show();
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  EnterRow(w, 0, code, amount);
  if (!price.isEmpty()) TypeInCell(w, 0, QStringLiteral("Price"), price, false);
  w.tbSave->trigger();
  const int id = w.Document()->Header.BillId;
  w.close();
  return id;
}

QTreeWidgetItem* TestBillMends::Node(TTreeSelector* s, const QString& text) {
  // MatchRecursive is needed because a nested store, such as 二号库 under 一号库 in
  // storePickersOfAStoreTree, is a child item rather than a top-level one.
  const QList<QTreeWidgetItem*> found = s->tvSelector->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

void TestBillMends::storePickersOfAStoreTree() {
  // Giving store 2 a TopId turns the picker into a two-level tree.
  A->ExecSQL(QStringLiteral("update MStore set TopId=1 where StoreId=2"));  // 二号库 under 一号库
  TfrmMatIn w;
  Open(w);
  // the header picker: one popup of 180 × 200 right below the box, however often it is clicked
  w.btnStore->click();
  w.btnStore->click();
  const QList<TTreeSelector*> popups = w.findChildren<TTreeSelector*>();
  // The second click reuses the first popup, so exactly one TTreeSelector child exists.
  QCOMPARE(popups.size(), 1);
  TTreeSelector* s = popups.first();
  QVERIFY(s->isWindow() && s->isVisible());
  QCOMPARE(s->size(), QSize(180, 200));
  // The expected top-left is the box's bottom-left corner mapped to global coordinates, so the
  // popup sits directly under the box.
  QCOMPARE(s->geometry().topLeft(), w.edtStore->mapToGlobal(QPoint(0, w.edtStore->height())));
  // Escape hides the popup without a choice, so the box stays empty.
  QTest::keyClick(s->tvSelector, Qt::Key_Escape);
  QVERIFY(!s->isVisible());
  QCOMPARE(w.edtStore->text(), QString());
  // a choice fills the box and closes the popup
  w.btnStore->click();
  s = w.findChild<TTreeSelector*>();
  QVERIFY(s && s->isVisible());
  QTreeWidgetItem* second = Node(s, QStringLiteral("二号库"));
  QVERIFY(second);
  s->tvSelector->setCurrentItem(second);
  QTest::keyClick(s->tvSelector, Qt::Key_Return);
  QCOMPARE(w.edtStore->text(), QStringLiteral("二号库"));
  // QTRY_COMPARE keeps processing events until the count is zero, so a popup that is removed
  // through the event loop still passes.
  QTRY_COMPARE(w.findChildren<TTreeSelector*>().size(), 0);

  // the row's store picker offers the same tree and posts the row
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("2"));
  // The new row takes its store from the header box, so it starts in store 2.
  QCOMPARE(Cell(w, 0, QStringLiteral("StoreId")), QStringLiteral("2"));
  // The picker button appears only while the StoreName cell of the row is current.
  w.dbgDetail->setCurrentIndex(w.dbgDetail->model()->index(0, FindGridColumn(w.dbgDetail, QStringLiteral("StoreName"))));
  QVERIFY(w.btnStoreSelect->isVisible());
  w.btnStoreSelect->click();
  // The row's picker is a separate top-level selector named tsRowStore, not the header popup.
  s = w.findChild<TTreeSelector*>(QStringLiteral("tsRowStore"));
  QVERIFY(s && s->isVisible() && s->isWindow());
  // FModal->unexpected stays empty, so no modal list dialog was opened in place of the tree.
  QCOMPARE(FModal->unexpected, QStringList());  // no list picker
  s->tvSelector->setCurrentItem(Node(s, QStringLiteral("一号库")));
  QTest::keyClick(s->tvSelector, Qt::Key_Return);
  QCOMPARE(Cell(w, 0, QStringLiteral("StoreId")), QStringLiteral("1"));
  QCOMPARE(Cell(w, 0, QStringLiteral("StoreName")), QStringLiteral("一号库"));
  // Browse state means the row edit was posted before the save, so the save uses store 1.
  QCOMPARE(w.VTableDetail()->State(), TDataSetState::Browse);
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  // The row's 2 units are counted in store 1, the row's store, not store 2 from the header.
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 2.0);
  w.close();
}

void TestBillMends::reopenedBillShowsSecondUnit() {
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('箱')"));
  const int box = A->GetFieldInt(QStringLiteral("select UnitId from MPUnit where UnitName='箱'"), 0);
  // Material 1 gets the second unit 箱 at rate 10, so the 25 saved below reopen as 25 / 10 = 2.5
  // boxes.
  A->ExecSQL(QStringLiteral("update Material set Unit2Id=%1, Unit2Rate=10 where MaterialId=1").arg(box));
  const int id = SaveReceipt(QStringLiteral("A001"), QStringLiteral("25"));
  QVERIFY(id > 0);
  TfrmMatIn w;
  // FBillId is set before Open so that Open loads the saved bill instead of starting a new one.
  w.FBillId = id;
  Open(w);
  QCOMPARE(w.VTableDetail()->RecordCount(), 1);
  QCOMPARE(Cell(w, 0, QStringLiteral("Unit2Amount")), QStringLiteral("2.5"));
  QCOMPARE(Cell(w, 0, QStringLiteral("Unit2Name")), QStringLiteral("箱"));
  // Filling the derived Unit2 columns on load must not count as a change.
  QVERIFY(!w.Document()->Modified());
  w.close();
}

void TestBillMends::printOutHasMaterialRowsAndExactTotal() {
  const int id = SaveReceipt(QStringLiteral("A001"), QStringLiteral("3"), QStringLiteral("3333333.3333"));
  TfrmMatIn w;
  w.FBillId = id;
  Open(w);
  w.tbAddRow->trigger();  // a blank row after the save
  QCOMPARE(w.VTableDetail()->RecordCount(), 2);
  w.PreparePrintReport();
  const QAbstractItemModel* rows = w.frxReport1.DataSource();
  QVERIFY(rows);
  // The added blank row is left out of the print data, so only the saved material row remains.
  QCOMPARE(rows->rowCount(), 1);
  // 3 × 3,333,333.3333 = 9,999,999.9999: the exact sum, rounded once for the print-out
  QCOMPARE(w.frxReport1.FindText(QStringLiteral("meTotal"))->Text, QStringLiteral("¥10,000,000.00"));
  // The amount in words is built from the unrounded 9,999,999.9999, the same value as MoneyTotal
  // below.
  QCOMPARE(w.frxReport1.FindText(QStringLiteral("meTotalGreat"))->Text, MoneyToChinese(true, TCurrency::FromString(QStringLiteral("9999999.9999"))));
  QCOMPARE(w.Document()->MoneyTotal(), TCurrency::FromString(QStringLiteral("9999999.9999")));
  // close is expected to ask about the added blank row, and the queued No answers that question.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

void TestBillMends::deletedBillLeavesAnEmptyWindow() {
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  TypeText(w.ledtDeliveryOrder, QStringLiteral("SH-1"));
  TypeText(w.dbedtRemark, QStringLiteral("备注"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("2"));
  w.tbSave->trigger();
  // Once saved, the bill is stored, so the delete action applies to a bill that exists in the
  // database.
  QVERIFY(!w.Document()->IsNew());
  // Yes confirms the question that tbDeleteBill asks before deleting.
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  w.tbDeleteBill->trigger();
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  // Every header box must be empty, including the code, operator and time that the save filled in.
  // The message names any box that is not.
  for (QLineEdit* e : {w.edtStore, w.edtVendor, w.ledtDeliveryOrder, w.dbedtRemark, w.dbedtBillCode, w.dbedtOperator, w.dbedtOperateTime})
    QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName() + QLatin1Char('=') + e->text()));
  // The date box is trimmed because an empty date can still show separators or blanks.
  QCOMPARE(w.dbedtBillDate->text().trimmed(), QString());
  QCOMPARE(w.VTableDetail()->RecordCount(), 0);
  // Only 开单 stays enabled, since there is no bill left to save or delete.
  QVERIFY(w.tbNewBill->isEnabled() && !w.tbSave->isEnabled() && !w.tbDeleteBill->isEnabled());
  // nothing to ask when it closes, and 开单 starts a bill of today
  w.tbNewBill->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  // Msg().Now() supplies the date the new bill is expected to take.
  QCOMPARE(w.dbedtBillDate->date(), Msg().Now().date());
  w.close();
  QVERIFY(!w.isVisible());
}

void TestBillMends::newGoodsIssueIsUnchanged() {
  // The BillDefault entries preset the movement and store that Open puts into a new goods issue.
  IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatOutMovementName"), QStringLiteral("销售出库"));
  IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatOutStoreName"), QStringLiteral("一号库"));
  TfrmMatOut w;
  Open(w);
  QCOMPARE(w.edtMovement->text(), QStringLiteral("销售出库"));
  QCOMPARE(w.edtStore->text(), QStringLiteral("一号库"));
  QVERIFY(!w.Document()->Modified());
  // so a remembered value is no unsaved change: the window is left without a question
  UpdateStock(*A, 1, 1, 0, 5);
  TypeText(w.edtClient, QStringLiteral("零售客户"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("1"));
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  w.tbNewBill->trigger();  // would say 单据未保存！ if the preset counted as a change
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  QVERIFY(!w.Document()->Modified());
  w.close();
  QVERIFY(!w.isVisible());
  // No question is asked at any point, including when the window closes.
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList());
}

void TestBillMends::cellTextStopsAtColumnSize() {
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(w.edtVendor, QStringLiteral("甲'供应商"));
  EnterRow(w, 0, QStringLiteral("A001"), QStringLiteral("1"));
  const QString longRemark = QString(60, QLatin1Char('x'));
  // A 60-character remark is typed into a column that keeps 50 characters.
  TypeInCell(w, 0, QStringLiteral("DetailRemark"), longRemark, false);
  QCOMPARE(Cell(w, 0, QStringLiteral("DetailRemark")), longRemark.left(50));
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  // The stored remark is also cut at 50, so the save and the cell agree.
  QCOMPARE(A->GetFieldStr(QStringLiteral("select DetailRemark from MDocumentDetail"), QString()), longRemark.left(50));
  w.close();
}

void TestBillMends::deleteRefusesABillPostedMeanwhile() {
  const int id = SaveReceipt(QStringLiteral("A001"), QStringLiteral("4"));
  TBillDocument doc(BillKind(QStringLiteral("TfrmMatIn")));
  QVERIFY(doc.LoadData(id));
  QVERIFY(!doc.IsPosted());
  // another user posts the bill while holding the stock lock; the delete waits for it
  QSemaphore locked, done;
  // The other thread opens its own connection, named poster, from the same connection info,
  // because a Qt database connection belongs to the thread that created it.
  const TConnectionInfo info = FDb->Info();
  QString otherError;
  QThread* other = QThread::create([&] {
    try {
      {
        QSqlDatabase db = OpenDatabaseConnection(info, QStringLiteral("poster"));
        TDBAgent agent(db, info.type);
        RunStockAction(agent, [&] {
          // locked is released inside the stock action, while the lock is held. After 500 ms the
          // payable is created, which posts the bill.
          locked.release();
          QThread::msleep(500);
          CreatePayable(agent, id);
        });
      }
      QSqlDatabase::removeDatabase(QStringLiteral("poster"));
    } catch (const EKorvathError& e) {
      otherError = e.Message();
      // On failure the semaphore is still released, so the main thread does not wait out its full
      // 10 seconds.
      locked.release();
    }
    done.release();
  });
  other->start();
  // Delete starts only after the other thread holds the stock lock, so it must wait for that lock
  // and then see the bill as posted.
  QVERIFY(locked.tryAcquire(1, 10000));
  QString refused;
  try {
    doc.Delete();
  } catch (const EKorvathError& e) {
    refused = e.Message();
  }
  // The other thread's finish is awaited for up to 30 seconds before its object is deleted.
  QVERIFY(done.tryAcquire(1, 30000));
  other->wait();
  delete other;
  QCOMPARE(otherError, QString());
  // The delete is refused, and the bill, its single row and the stock of 4 all stay in place.
  QCOMPARE(refused, QStringLiteral("已记账不能删除"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 1);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail")), 1);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 4.0);
}

void TestBillMends::materialLookupTakesWildcardsLiterally() {
  // One material code holds a backslash and another holds % and _, the characters that are special
  // in LIKE patterns.
  A->ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, UnitId, CreatorId, CreateDate) values "
                            "('A\\1', '反斜杠件', 1, 1, '2026-01-01 00:00:00')"));
  A->ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, UnitId, CreatorId, CreateDate) values "
                            "('A%_2', '百分件', 1, 1, '2026-01-01 00:00:00')"));
  // Applies MaterialPickerCondition to the typed text over vwMBatch and returns the sorted,
  // non-null codes it matches.
  auto codes = [&](const QString& typed) {
    QStringList found;
    for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select MaterialCode from vwMBatch where ") +
                                           MaterialPickerCondition(QStringLiteral("MaterialCode"), typed) + QStringLiteral(" and MaterialCode is not null")))
      found << r.value(0).toString();
    found.sort();
    return found;
  };
  const QStringList backslash{QStringLiteral("A\\1")};
  QCOMPARE(codes(QStringLiteral("A\\1")), backslash);  // found on every kind
  // A backslash is matched as a character, not taken as an escape, so A1 does not find A\1.
  QCOMPARE(codes(QStringLiteral("A1")), QStringList());      // and not matched by A1
  QCOMPARE(codes(QStringLiteral("%_")), QStringList{QStringLiteral("A%_2")});
  // _ is matched literally too: A_ finds nothing, although as a wildcard it would match both new
  // codes.
  QCOMPARE(codes(QStringLiteral("A_")), QStringList());

  // the material picker of the grid offers the row by that code
  TfrmMatIn w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  // The scripted dialog checks that the selector shows exactly one row and then picks A\1 in it.
  FModal->answers << [&](QWidget* s) {
    auto* sel = qobject_cast<TfrmBaseInfoSelector*>(s);
    QVERIFY(sel);
    QCOMPARE(sel->RowCount(), 1);
    ChooseInSelector(QStringLiteral("MaterialCode"), QStringLiteral("A\\1"))(s);
  };
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("\\1"));  // no exact match: the picker opens
  QCOMPARE(Cell(w, 0, QStringLiteral("MaterialName")), QStringLiteral("反斜杠件"));
  // No answers the question that close asks about the unsaved row.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

QTEST_MAIN(TestBillMends)
#include "test_bill_mends.moc"
