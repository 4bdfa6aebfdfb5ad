// The seams that the kinds whose rows differ build on, proven with a stand-in: a
// document writing two stored rows per grid row into a receiving store, posting its own
// stock and loading only its outgoing rows; a window that gets it from its kind; a
// window with its own close question.
#include "BillWindowSupport.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "TDM.h"
#include "TMessages.h"

#include <QLabel>
#include <QToolButton>

namespace {

// Out of the row's store, into the receiving store: one "H" and one "S" row per grid row.
class TPairDocument : public TBillDocument {
public:
  using TBillDocument::TBillDocument;
  int postings = 0;

protected:
  QList<TStoredRow> StoredRows(TDBAgent&, int row) override {
    const double amount = Detail()->Value(row, QStringLiteral("Amount")).toDouble();
    const int store = Detail()->Value(row, QStringLiteral("StoreId")).toInt();
    return {TStoredRow{Movement(), store, QStringLiteral("H"), amount}, TStoredRow{Movement(), ReceivingStoreId(), QStringLiteral("S"), amount}};
  }
  void PostStock(TDBAgent& a) override {
    ++postings;
    const TMemTable* t = Detail();
    for (int r = 0; r < t->RecordCount(); ++r) {
      if (t->Value(r, QStringLiteral("MaterialId")).isNull()) continue;
      const int material = t->Value(r, QStringLiteral("MaterialId")).toInt();
      const int batch = t->Value(r, QStringLiteral("BatchId")).toInt();
      const double amount = t->Value(r, QStringLiteral("Amount")).toDouble();
      UpdateStock(a, t->Value(r, QStringLiteral("StoreId")).toInt(), material, batch, -amount);
      UpdateStock(a, ReceivingStoreId(), material, batch, amount);
    }
  }
  bool KeepLoadedRow(const QSqlRecord& row) override {
    if (row.value(QStringLiteral("DebitCredit")).toString() == QLatin1String("H")) return true;
    Header.ToStoreName = DM->DBAgent()->GetFieldStr(QStringLiteral("MStore"), QStringLiteral("StoreId"), row.value(QStringLiteral("StoreId")).toInt(),
                                                    QStringLiteral("StoreName"), {}, QString());
    return false;
  }
};

const TBillKind& PairKind() {
  static const TBillKind kind = [] {
    TBillKind k = BillKind(QStringLiteral("TfrmMatTransfer"));
    k.MakeDocument = [](const TBillKind& kind, QObject* parent) { return new TPairDocument(kind, parent); };
    return k;
  }();
  return kind;
}

// A checkout that asks its own question when it closes.
class TCheckoutWindow : public TfrmBaseBill {
public:
  TCheckoutWindow() : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatRetail"))) {}

protected:
  bool CanClose() override { return Msg().Ask(QStringLiteral("确定退出本销售界面吗？"), TMsgButtons::OkCancel) == TMsgAnswer::Ok; }
};
}  // namespace

class TestBillSeams : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void documentWritesPairsAndPostsItsOwnStock();
  void windowTakesTheDocumentOfItsKind();
  void closeQuestionOverridden();
};

void TestBillSeams::init() {
  Start();
  if (!A) return;
  UpdateStock(*A, 1, 1, 0, 10);
}

void TestBillSeams::cleanup() {
  Finish();
}

void TestBillSeams::documentWritesPairsAndPostsItsOwnStock() {
  std::unique_ptr<TBillDocument> made(CreateBillDocument(PairKind()));
  auto* doc = dynamic_cast<TPairDocument*>(made.get());
  QVERIFY(doc);
  doc->InitBill(QStringLiteral("一号库"));
  TMemTable* t = doc->Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), 1);
  t->SetFieldValue(QStringLiteral("StoreId"), 1);
  t->SetFieldValue(QStringLiteral("Amount"), 4);
  t->SetFieldValue(QStringLiteral("Price"), 2);
  t->Post();
  // without a receiving store nothing is written
  try {
    doc->Save();
    QFAIL("saved without a receiving store");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), QStringLiteral("收货仓库错误!"));
  }
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(doc->postings, 0);
  // a receiving store the operator may not use stops the save as well
  App->FAuthorizedStores = {QStringLiteral("1")};
  doc->Header.ToStoreName = QStringLiteral("二号库");
  QVERIFY_THROWS_EXCEPTION(EKorvathError, doc->Save());
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail")), 0);
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};

  doc->Save();
  QCOMPARE(doc->postings, 1);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 6.0);
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 4.0);
  const QList<QSqlRecord> rows = A->ReadRows(QStringLiteral("select MovementId, StoreId, DebitCredit, Amount from MDocumentDetail order by ItemNo"));
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows[0].value(0).toInt(), int(mvTransfer));
  QCOMPARE(rows[0].value(1).toInt(), 1);
  QCOMPARE(rows[0].value(2).toString(), QStringLiteral("H"));
  QCOMPARE(rows[1].value(1).toInt(), 2);
  QCOMPARE(rows[1].value(2).toString(), QStringLiteral("S"));
  QCOMPARE(rows[1].value(3).toDouble(), 4.0);
  QCOMPARE(doc->Header.BillCode, QStringLiteral("DC%1").arg(doc->Header.BillId, 8, 10, QLatin1Char('0')));

  // loaded again: only the outgoing row is a grid row; the incoming one names the receiving store
  std::unique_ptr<TBillDocument> again(CreateBillDocument(PairKind()));
  QVERIFY(again->LoadData(doc->Header.BillId));
  QCOMPARE(again->Detail()->RecordCount(), 1);
  QCOMPARE(again->Header.StoreName, QStringLiteral("一号库"));
  QCOMPARE(again->Header.ToStoreName, QStringLiteral("二号库"));
  QVERIFY(!again->Modified());
  // saved again unchanged: both rows reversed and posted once more
  again->Save();
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 6.0);
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 4.0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail")), 2);
  again->Delete();
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 10.0);
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 0.0);
}

void TestBillSeams::windowTakesTheDocumentOfItsKind() {
  TfrmBaseBill w(PairKind());
  QVERIFY(dynamic_cast<TPairDocument*>(w.Document()));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // the kind's receiving-store box, from its descriptor
  QLineEdit* toStore = w.findChild<QLineEdit*>(QStringLiteral("edtToStore"));
  QVERIFY(toStore);
  QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblFromStore"))->text(), QStringLiteral("收货仓库："));
  QVERIFY(w.findChild<QToolButton*>(QStringLiteral("btnToStore")));
  TypeText(w.edtStore, QStringLiteral("一号库"));
  TypeText(toStore, QStringLiteral("二号库"));
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("3"), false);
  w.tbSave->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 7.0);
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 3.0);
  // the receiving store is remembered for the next transfer
  w.close();
  QVERIFY(!w.isVisible());
  TfrmBaseBill next(PairKind());
  next.show();
  QVERIFY(QTest::qWaitForWindowExposed(&next));
  QCOMPARE(next.findChild<QLineEdit*>(QStringLiteral("edtToStore"))->text(), QStringLiteral("二号库"));
  QVERIFY(!next.Document()->Modified());
  next.close();
}

void TestBillSeams::closeQuestionOverridden() {
  TCheckoutWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  TypeText(w.edtStore, QStringLiteral("一号库"));
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  QVERIFY(w.Document()->Modified());
  FMsgs->answers.enqueue(TMsgAnswer::Cancel);
  w.close();
  QVERIFY(w.isVisible());
  FMsgs->answers.enqueue(TMsgAnswer::Ok);
  w.close();
  QVERIFY(!w.isVisible());
  // only the kind's question, never the framework's one about unsaved changes
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList({QStringLiteral("确定退出本销售界面吗？"), QStringLiteral("确定退出本销售界面吗？")}));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
}

QTEST_MAIN(TestBillSeams)
#include "test_bill_seams.moc"
