// Every bill kind walks the same road: saved, loaded again, edited and saved again,
// deleted. After each step the stored rows are those of the kind, and every stock row
// equals the sum of the movements stored for its store, material and batch (S − H).
#include "BillWindowSupport.h"
#include "KorvathError.h"
#include "KorvathUtils.h"

#include <QMap>
#include <tuple>

namespace {
using TStockKey = std::tuple<int, int, int>;  // store, material, batch (0: none)

// "311H1:3" — movement, direction, store and amount of each stored row, in order.
QString StoredRows(TDBAgent& a, int billId) {
  // Rows come out in ItemNo order, joined with commas, so a transfer of 5 from store 1 to store 2
  // reads "311H1:5,311S2:5". The direction is trimmed so surrounding spaces do not show up, and a
  // double such as 5.0 prints as 5.
  QStringList rows;
  for (const QSqlRecord& r :
       a.ReadRows(QStringLiteral("select MovementId, DebitCredit, StoreId, Amount from MDocumentDetail where BillId=%1 order by ItemNo").arg(billId)))
    rows << QStringLiteral("%1%2%3:%4").arg(r.value(0).toInt()).arg(r.value(1).toString().trimmed()).arg(r.value(2).toInt()).arg(r.value(3).toDouble());
  return rows.join(QLatin1Char(','));
}
}  // namespace

// walk runs once per row of walk_data. init rebuilds the reference data and the opening receipt
// before every run, so each row starts from 20 units of material 1 in store 1.
class EveryBillKind : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void walk_data();
  void walk();
  void transferRowsDrawOnTheirOwnStores();

private:
  // Every MStock row against the movements; empty when they agree.
  QString StockMismatches();
};

// The project and the department give those kinds a party to resolve, and the employee gets id 1
// for the kinds that name one. The doubled quote in the SQL literal stores a single apostrophe,
// matching the party name "一号'工程".
void EveryBillKind::init() {
  Start();
  if (!A) return;
  A->ExecSQL(QStringLiteral("insert into Project (ProjectName, BeginDate) values ('一号''工程', %1)").arg(A->Dialect().DateLiteral(QDateTime(QDate(2026, 1, 1), QTime(0, 0)))));
  A->ExecSQL(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('维修部', 0, 0, 1)"));
  A->ExecSQL(QStringLiteral("insert into Employee (DepartmentId, EmployeeName, IsDimission) values (1, '张三', 0)"));
  // the opening stock comes from a receipt, so that stock and movements agree from the start
  std::unique_ptr<TBillDocument> receipt(CreateBillDocument(BillKind(QStringLiteral("TfrmMatIn"))));
  receipt->InitBill(QStringLiteral("一号库"));
  receipt->Header.PartyName = QStringLiteral("甲'供应商");
  TMemTable* t = receipt->Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), 1);
  t->SetFieldValue(QStringLiteral("StoreId"), 1);
  t->SetFieldValue(QStringLiteral("Amount"), 20);
  t->SetFieldValue(QStringLiteral("Price"), 5);
  t->Post();
  receipt->Save();
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 20.0);
}

void EveryBillKind::cleanup() { Finish(); }

// Movements are summed per store, material and batch, with S counted as plus and H as minus, and
// MStock is summed per the same key. Both sums are compared over the union of their keys, with a
// missing side counting as 0. After init, the receipt row 101S1:20 gives 20 on both sides for key
// (1, 1, 0), so nothing is reported.
QString EveryBillKind::StockMismatches() {
  QMap<TStockKey, double> moved, stock;
  for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select StoreId, MaterialId, BatchId, DebitCredit, Amount from MDocumentDetail"))) {
    const double amount = r.value(4).toDouble();
    moved[{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()}] += r.value(3).toString().trimmed() == QLatin1String("S") ? amount : -amount;
  }
  for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select StoreId, MaterialId, BatchId, Amount from MStock")))
    stock[{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()}] += r.value(3).toDouble();
  QStringList wrong;
  QMap<TStockKey, double> keys = moved;
  keys.insert(stock);
  for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
    const double m = moved.value(it.key()), s = stock.value(it.key());
    // The 0.004 tolerance absorbs rounding in the double sums but still catches any real
    // difference in amount.
    if (std::abs(m - s) > 0.004)
      wrong << QStringLiteral("store %1 material %2: stock %3, movements %4").arg(std::get<0>(it.key())).arg(std::get<1>(it.key())).arg(s).arg(m);
  }
  return wrong.join(QStringLiteral("; "));
}

// Each row gives the kind, the names of its party, movement and receiving store, the amount
// entered, the stored rows expected, the edited amount, the rows expected after the edit, and the
// stock in store 1 afterwards. For example, 出仓单 saves 3 and is edited to 20, leaving 20 − 20 = 0.
void EveryBillKind::walk_data() {
  QTest::addColumn<QString>("formClass");
  QTest::addColumn<QString>("party");
  QTest::addColumn<QString>("movement");
  QTest::addColumn<QString>("toStore");
  QTest::addColumn<double>("amount");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<double>("edited");
  QTest::addColumn<QString>("storedAfterEdit");
  QTest::addColumn<double>("store1After");  // stock of material 1 in store 1 after the edit (20 before)

  QTest::newRow("进仓单") << "TfrmMatIn" << "甲'供应商" << "" << "" << 5.0 << "101S1:5" << 7.0 << "101S1:7" << 27.0;
  QTest::newRow("出仓单") << "TfrmMatOut" << "零售客户" << "销售出库" << "" << 3.0 << "601H1:3" << 20.0 << "601H1:20" << 0.0;
  QTest::newRow("销售") << "TfrmMatRetail" << "零售客户" << "" << "" << 2.0 << "601H1:2" << 1.0 << "601H1:1" << 19.0;
  // Only store 1 is counted in the last column: editing to 8 leaves 20 − 8 = 12, while store 2
  // holds 8.
  QTest::newRow("调仓单") << "TfrmMatTransfer" << "" << "" << "二号库" << 5.0 << "311H1:5,311S2:5" << 8.0 << "311H1:8,311S2:8" << 12.0;
  // A gain of 2 is stored as 701S1:2. Edited to −2, it becomes 702H1:2, with the stored amount
  // positive, leaving 20 − 2 = 18. A loss of −3 is stored the same way, as 702H1:3, and editing it
  // to 0 gives 701S1:0, leaving the opening 20.
  QTest::newRow("盘点单 盈") << "TfrmMatCheck" << "" << "" << "" << 2.0 << "701S1:2" << -2.0 << "702H1:2" << 18.0;
  QTest::newRow("盘点单 亏") << "TfrmMatCheck" << "" << "" << "" << -3.0 << "702H1:3" << 0.0 << "701S1:0" << 20.0;
  // Editing the issue to 25 against the 20 on hand leaves 20 − 25 = −5 in store 1.
  QTest::newRow("工程发料单") << "TfrmProjectIssue" << "一号'工程" << "" << "" << 4.0 << "261H1:4" << 25.0 << "261H1:25" << -5.0;
  QTest::newRow("工程退料单") << "TfrmProjectReturn" << "一号'工程" << "" << "" << 4.0 << "262S1:4" << 1.0 << "262S1:1" << 21.0;
  QTest::newRow("工程入库单") << "TfrmProjectIn" << "一号'工程" << "" << "" << 6.0 << "101S1:6" << 2.0 << "101S1:2" << 22.0;
  QTest::newRow("部门发料单") << "TfrmDepartmentIssue" << "维修部" << "" << "" << 4.0 << "201H1:4" << 20.0 << "201H1:20" << 0.0;
  QTest::newRow("部门退料单") << "TfrmDepartmentReturn" << "维修部" << "" << "" << 3.0 << "202S1:3" << 9.0 << "202S1:9" << 29.0;
}

void EveryBillKind::walk() {
  QFETCH(QString, formClass);
  QFETCH(QString, party);
  QFETCH(QString, movement);
  QFETCH(QString, toStore);
  QFETCH(double, amount);
  QFETCH(QString, stored);
  QFETCH(double, edited);
  QFETCH(QString, storedAfterEdit);
  QFETCH(double, store1After);
  const TBillKind& kind = BillKind(formClass);

  // save
  std::unique_ptr<TBillDocument> doc(CreateBillDocument(kind));
  doc->InitBill(QStringLiteral("一号库"));
  doc->Header.PartyName = party;
  doc->Header.MovementName = movement;
  doc->Header.ToStoreName = toStore;
  doc->Header.EmployeeName = kind.HasEmployee ? QStringLiteral("张三") : QString();
  TMemTable* t = doc->Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), 1);
  t->SetFieldValue(QStringLiteral("StoreId"), 1);
  t->SetFieldValue(QStringLiteral("Amount"), amount);
  t->SetFieldValue(QStringLiteral("Price"), 2);
  t->SetFieldValue(QStringLiteral("Cost"), 4);
  t->Post();
  doc->Save();
  const int billId = doc->Header.BillId;
  QVERIFY(billId > 0);
  // The code is the kind's prefix followed by the bill id, zero-padded to 8 digits. An id of 2,
  // for example, gives the prefix followed by 00000002.
  QCOMPARE(doc->Header.BillCode, kind.Prefix + QStringLiteral("%1").arg(billId, 8, 10, QLatin1Char('0')));
  QCOMPARE(StoredRows(*A, billId), stored);
  QCOMPARE(StockMismatches(), QString());
  // the party columns: the kind's party id on every row, the employee only on the kinds that name one
  const QString partyField = kind.Party == TBillParty::None ? QString() : PartyDetailField(kind.Party);
  for (const char* f : {"VendorId", "ClientId", "ProjectId", "DepartmentId"}) {
    const int filled = A->RecordCount(QStringLiteral("select * from MDocumentDetail where BillId=%1 and %2 is not null").arg(billId).arg(QLatin1String(f)));
    QCOMPARE(filled, partyField == QLatin1String(f) ? StoredRows(*A, billId).count(QLatin1Char(',')) + 1 : 0);
  }
  // A maximum EmployeeId of 1 shows that the employee inserted in init reached the rows. -1 is the
  // fallback passed to GetFieldInt.
  if (kind.HasEmployee) QCOMPARE(A->GetFieldInt(QStringLiteral("select max(EmployeeId) from MDocumentDetail where BillId=%1").arg(billId), -1), 1);
  const int costs = A->RecordCount(QStringLiteral("select * from MDocumentDetail where BillId=%1 and Cost is not null").arg(billId));
  // Cost appears on at least one row exactly when the kind's StoresCost is set.
  QCOMPARE(costs > 0, kind.StoresCost);

  // load: the grid shows what was entered, the header boxes their names
  std::unique_ptr<TBillDocument> loaded(CreateBillDocument(kind));
  QVERIFY(loaded->LoadData(billId));
  QCOMPARE(loaded->Detail()->RecordCount(), 1);
  QCOMPARE(loaded->Detail()->Value(0, QStringLiteral("Amount")).toDouble(), amount);
  QCOMPARE(loaded->Header.StoreName, QStringLiteral("一号库"));
  QCOMPARE(loaded->Header.PartyName, party);
  QCOMPARE(loaded->Header.ToStoreName, toStore);
  QCOMPARE(loaded->Header.EmployeeName, kind.HasEmployee ? QStringLiteral("张三") : QString());
  if (!kind.AllowedMovements.isEmpty()) QCOMPARE(loaded->Header.MovementName, movement);
  QVERIFY(!loaded->Modified());
  QCOMPARE(StockMismatches(), QString());

  // edit and save again: the old rows are reversed, the new ones posted once
  loaded->Detail()->SetRecNo(0);
  loaded->Detail()->SetFieldValue(QStringLiteral("Amount"), edited);
  loaded->Detail()->Post();
  loaded->Save();
  QCOMPARE(loaded->Header.BillId, billId);
  QCOMPARE(StoredRows(*A, billId), storedAfterEdit);
  QCOMPARE(StockMismatches(), QString());
  QCOMPARE(StockOnHand(*A, 1, 1, 0), store1After);
  // Saving again keeps the bill id, and the two MDocument rows are the opening receipt and this
  // bill, so no new header was written.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 2);

  // delete: back to the opening stock
  loaded->Delete();
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument where BillId=%1").arg(billId)), 0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail where BillId=%1").arg(billId)), 0);
  QCOMPARE(StockMismatches(), QString());
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 20.0);
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 0.0);
}

// Each row leaves the store named on the row, not the header store. First 6 go from store 1 to
// store 2, leaving 14 and 6. Then 4 return from store 2, leaving 18 and 2, and 3 move from store 1
// to store 1, which changes nothing. A third transfer of 3 out of store 2, which holds 2, is
// refused.
void EveryBillKind::transferRowsDrawOnTheirOwnStores() {
  const TBillKind& kind = BillKind(QStringLiteral("TfrmMatTransfer"));
  // Rows get no price, since only the material, store and amount decide where stock moves.
  auto row = [](TBillDocument& d, int store, double amount) {
    TMemTable* t = d.Detail();
    t->Append();
    t->SetFieldValue(QStringLiteral("MaterialId"), 1);
    t->SetFieldValue(QStringLiteral("StoreId"), store);
    t->SetFieldValue(QStringLiteral("Amount"), amount);
    t->Post();
  };
  // 20 in store 1; 6 of them go to store 2 first
  std::unique_ptr<TBillDocument> first(CreateBillDocument(kind));
  first->InitBill(QStringLiteral("一号库"));
  first->Header.ToStoreName = QStringLiteral("二号库");
  row(*first, 1, 6);
  first->Save();
  // rows of both stores, all arriving in store 1: each row leaves its own store
  std::unique_ptr<TBillDocument> back(CreateBillDocument(kind));
  back->InitBill(QStringLiteral("一号库"));
  back->Header.ToStoreName = QStringLiteral("一号库");
  row(*back, 2, 4);
  row(*back, 1, 3);  // out of and into the same store: no change
  back->Save();
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 18.0);
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 2.0);
  QCOMPARE(StoredRows(*A, back->Header.BillId), QStringLiteral("311H2:4,311S1:4,311H1:3,311S1:3"));
  QCOMPARE(StockMismatches(), QString());
  // more than store 2 holds is refused, and nothing changes
  std::unique_ptr<TBillDocument> tooMuch(CreateBillDocument(kind));
  tooMuch->InitBill(QStringLiteral("二号库"));
  tooMuch->Header.ToStoreName = QStringLiteral("一号库");
  row(*tooMuch, 2, 3);
  QVERIFY_THROWS_EXCEPTION(EKorvathError, tooMuch->Save());
  QVERIFY(tooMuch->IsNew());
  QCOMPARE(StockOnHand(*A, 2, 1, 0), 2.0);
  // Three headers remain: the opening receipt and the two transfers that were saved.
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 3);
}

QTEST_MAIN(EveryBillKind)
#include "test_every_bill_kind.moc"
