// Typing a line into a bill as a clerk does: a code or barcode left with Tab is looked up
// as with Enter, the "…" button stays over the cell being edited (the blank row after a
// line too) and a click on it right after typing opens the picker on what was typed. At
// the till an unknown barcode is named, and leaves no half row and no picker.
#include "BillWindowSupport.h"
#include "KorvathUtils.h"
#include "TfrmMatIn.h"
#include "TfrmMatRetail.h"

#include <QToolButton>

class TestLineEntry : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init() { Start(); }
  void cleanup() { Finish(); }
  void tabLooksUpLikeEnter_data();
  void tabLooksUpLikeEnter();
  void pickerButtonOverTheEditedCell();
  void unknownBarcodeAtTheTill();

private:
  // The open cell editor of the grid (the focus is in it).
  static QLineEdit* Editor(TfrmBaseBill& w) {
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return e && w.dbgDetail->isAncestorOf(e) ? e : nullptr;
  }
  static void StartTyping(TfrmBaseBill& w, int row, const QString& field, const QString& text) {
    const int col = FindGridColumn(w.dbgDetail, field);
    QVERIFY(col >= 0);
    const QModelIndex idx = w.dbgDetail->model()->index(row, col);
    w.dbgDetail->setFocus();
    w.dbgDetail->setCurrentIndex(idx);
    w.dbgDetail->edit(idx);
    QVERIFY(Editor(w));
    TypeText(Editor(w), text);
  }
};

void TestLineEntry::tabLooksUpLikeEnter_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("picked");  // the row the picker is answered with; empty: no picker
  QTest::addColumn<QString>("name");
  QTest::newRow("code") << "MaterialCode" << "A001" << "" << "螺丝";
  QTest::newRow("barcode") << "Barcode" << "690001" << "" << "螺丝";
  QTest::newRow("code of two materials") << "MaterialCode" << "A003" << "垫块" << "垫块";
  QTest::newRow("unknown code") << "MaterialCode" << "ZZ9" << "" << "";
}

void TestLineEntry::tabLooksUpLikeEnter() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, picked);
  QFETCH(QString, name);
  TfrmMatIn w;
  Open(w);
  w.edtStore->setText(QStringLiteral("一号库"));
  w.tbAddRow->trigger();
  int pickerRows = -1;
  if (!picked.isEmpty() || name.isEmpty())
    FModal->answers << [&](QWidget* s) {
      auto* sel = qobject_cast<TfrmBaseInfoSelector*>(s);
      QVERIFY(sel);
      pickerRows = sel->RowCount();
      if (!picked.isEmpty()) ChooseInSelector(QStringLiteral("MaterialName"), picked)(s);
    };
  StartTyping(w, 0, field, typed);
  QTest::keyClick(Editor(w), Qt::Key_Tab);
  if (name.isEmpty()) {
    // nothing known by it: the picker opens filtered by the text, and nothing is entered
    QCOMPARE(pickerRows, 0);
    QVERIFY(Cell(w, 0, QStringLiteral("MaterialId")).isEmpty());
  } else {
    QCOMPARE(pickerRows, picked.isEmpty() ? -1 : 2);
    QCOMPARE(Cell(w, 0, QStringLiteral("MaterialName")), name);
    QCOMPARE(w.VTableDetail()->RecordCount(), 2);  // the next line waits
    QCOMPARE(w.dbgDetail->currentIndex().row(), 1);
  }
  // Tab through a cell left as it was only moves on
  const int rows = w.VTableDetail()->RecordCount();
  const int col = FindGridColumn(w.dbgDetail, field);
  w.dbgDetail->setCurrentIndex(w.dbgDetail->model()->index(0, col));
  w.dbgDetail->edit(w.dbgDetail->currentIndex());
  QVERIFY(Editor(w));
  QTest::keyClick(Editor(w), Qt::Key_Tab);
  QCOMPARE(w.VTableDetail()->RecordCount(), rows);
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

void TestLineEntry::pickerButtonOverTheEditedCell() {
  TfrmMatIn w;
  Open(w);
  w.edtStore->setText(QStringLiteral("一号库"));
  w.tbAddRow->trigger();
  TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  QCOMPARE(w.VTableDetail()->RecordCount(), 2);
  // the blank row after the line: typing into its name cell keeps the button on top
  StartTyping(w, 1, QStringLiteral("MaterialName"), QStringLiteral("垫"));
  QVERIFY(w.btnMatSelect->isVisible());
  const QPoint middle = w.btnMatSelect->geometry().center();
  QCOMPARE(w.dbgDetail->viewport()->childAt(middle), static_cast<QWidget*>(w.btnMatSelect));
  QVERIFY(w.btnMatSelect->geometry().intersects(w.dbgDetail->visualRect(w.dbgDetail->currentIndex())));
  // clicked right after typing: the picker lists what the typed text names
  int listed = -1;
  FModal->answers << [&](QWidget* s) {
    auto* sel = qobject_cast<TfrmBaseInfoSelector*>(s);
    QVERIFY(sel);
    listed = sel->RowCount();
    ChooseInSelector(QStringLiteral("MaterialName"), QStringLiteral("垫片"))(s);
  };
  QTest::mouseClick(w.btnMatSelect, Qt::LeftButton);
  QCOMPARE(listed, 3);  // 垫片, 垫圈, 垫块
  QCOMPARE(Cell(w, 1, QStringLiteral("MaterialCode")), QStringLiteral("A002"));
  QCOMPARE(w.VTableDetail()->RecordCount(), 3);
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

void TestLineEntry::unknownBarcodeAtTheTill() {
  for (int m = 1; m <= 4; ++m) UpdateStock(*A, 1, m, 0, 100);
  TfrmMatRetail w;
  Open(w);
  TypeText(w.edtStore, QStringLiteral("一号库"));
  w.edtClient->setFocus();
  TypeText(w.edtClient, QStringLiteral("零售客户"));
  QTest::keyClick(w.edtClient, Qt::Key_Return);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edtBarcode));
  QTest::keyClicks(w.edtBarcode, QStringLiteral("690001"));
  QTest::keyClick(w.edtBarcode, Qt::Key_Return);
  const int rowsBefore = w.VTableDetail()->RecordCount();
  // an unknown code: named in the message, no picker (FModal has no answer), no half row
  QTest::keyClicks(w.edtBarcode, QStringLiteral("6909999999999"));
  QTest::keyClick(w.edtBarcode, Qt::Key_Return);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("条码【6909999999999】没有对应的物料！")});
  QCOMPARE(w.VTableDetail()->RecordCount(), rowsBefore);
  for (int r = 0; r < w.VTableDetail()->RecordCount(); ++r)
    QVERIFY(w.VTableDetail()->Value(r, QStringLiteral("Barcode")).toString() != QLatin1String("6909999999999"));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edtBarcode));
  // an empty Enter does nothing at all; the next scan goes on as before
  FMsgs->Clear();
  QTest::keyClick(w.edtBarcode, Qt::Key_Return);
  QTest::keyClicks(w.edtBarcode, QStringLiteral("690001"));
  QTest::keyClick(w.edtBarcode, Qt::Key_Return);
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("2"));
  QVERIFY(FMsgs->records.isEmpty());
  w.hide();
}

QTEST_MAIN(TestLineEntry)
#include "test_line_entry.moc"
