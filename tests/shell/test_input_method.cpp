// Chinese typed as people type it: through an input method, which composes a word (pre-edit)
// and then commits it in one event, with no key press of its own. The boxes that react to
// typing must react to that commit as they do to keys.
#include "BillWindowSupport.h"
#include "StockReports.h"
#include "TListPanel.h"
#include "TfrmMatIn.h"
#include "TfrmMaterial.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QtTest>

namespace {
// What an input method sends to the focused widget: the composition, then its commit.
void CommitByInputMethod(const QString& spelling, const QString& text) {
  QWidget* target = QApplication::focusWidget();
  QVERIFY(target);
  QVERIFY2(target->testAttribute(Qt::WA_InputMethodEnabled), target->metaObject()->className());
  QInputMethodEvent compose(spelling, {});
  QApplication::sendEvent(target, &compose);
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(target, &commit);
}
}  // namespace

class TestInputMethod : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init() { Start(); }
  void cleanup() { Finish(); }
  void materialNameProposals();
  void billGridFindsTheMaterial();
  void reportSearchBox();
};

void TestInputMethod::materialNameProposals() {
  TfrmMaterial m(0);
  Open(m);
  m.dbcbxMaterialName->setFocus();
  const int before = m.ProposalQueries();
  CommitByInputMethod(QStringLiteral("dian"), QStringLiteral("垫"));
  QCOMPARE(m.dbcbxMaterialName->currentText(), QStringLiteral("垫"));
  QCOMPARE(m.ProposalQueries(), before + 1);
  QStringList names = m.Proposals();
  names.sort();
  QStringList expected{QStringLiteral("垫圈"), QStringLiteral("垫块"), QStringLiteral("垫片")};
  expected.sort();
  QCOMPARE(names, expected);
  // a second word narrows them, the caret after it
  CommitByInputMethod(QStringLiteral("quan"), QStringLiteral("圈"));
  QCOMPARE(m.dbcbxMaterialName->currentText(), QStringLiteral("垫圈"));
  QCOMPARE(m.Proposals(), QStringList{QStringLiteral("垫圈")});
  QCOMPARE(m.dbcbxMaterialName->lineEdit()->cursorPosition(), 2);
  // keys that change nothing still ask nothing
  const int queries = m.ProposalQueries();
  QTest::keyClick(m.dbcbxMaterialName->lineEdit(), Qt::Key_Left);
  QCOMPARE(m.ProposalQueries(), queries);
  m.reject();
}

void TestInputMethod::billGridFindsTheMaterial() {
  TfrmMatIn w;
  Open(w);
  w.edtStore->setText(QStringLiteral("一号库"));
  w.tbAddRow->trigger();
  const int col = FindGridColumn(w.dbgDetail, QStringLiteral("MaterialName"));
  QVERIFY(col >= 0);
  w.dbgDetail->setFocus();
  w.dbgDetail->setCurrentIndex(w.dbgDetail->model()->index(0, col));
  // the name committed into a cell not yet edited opens its editor with the name
  CommitByInputMethod(QStringLiteral("luosi"), QStringLiteral("螺丝"));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor && w.dbgDetail->isAncestorOf(editor));
  QCOMPARE(editor->text(), QStringLiteral("螺丝"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCOMPARE(Cell(w, 0, QStringLiteral("MaterialId")), QStringLiteral("1"));
  QCOMPARE(Cell(w, 0, QStringLiteral("MaterialCode")), QStringLiteral("A001"));
  QCOMPARE(w.VTableDetail()->RecordCount(), 2);  // and the next row waits
  // committed into an open editor it is simply typed text
  w.dbgDetail->setCurrentIndex(w.dbgDetail->model()->index(1, col));
  w.dbgDetail->edit(w.dbgDetail->model()->index(1, col));
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  CommitByInputMethod(QStringLiteral("dianpian"), QStringLiteral("垫片"));
  QCOMPARE(editor->text(), QStringLiteral("垫片"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCOMPARE(Cell(w, 1, QStringLiteral("MaterialCode")), QStringLiteral("A002"));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.close();
}

void TestInputMethod::reportSearchBox() {
  TfrmInventoryReport r;
  Open(r);
  r.ledtMaterial->setFocus();
  CommitByInputMethod(QStringLiteral("luosi"), QStringLiteral("螺丝"));
  QCOMPARE(r.ledtMaterial->text(), QStringLiteral("螺丝"));
  QTest::keyClick(r.ledtMaterial, Qt::Key_Return);
  QCOMPARE(r.dbgMaterial->RowCount(), 1);
  QCOMPARE(r.dbgMaterial->Value(0, QStringLiteral("MaterialName")).toString(), QStringLiteral("螺丝"));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

QTEST_MAIN(TestInputMethod)
#include "test_input_method.moc"
