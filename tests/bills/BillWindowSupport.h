#pragma once
// Driving bill windows in tests: a database with stores, partners and materials, the
// pickers answered by a script, and typing into grid cells as a user does.
#include "GridColumns.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "TfrmBaseBill.h"
#include "TfrmBaseInfo.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <memory>

// Answers modal windows (pickers, dialogs) in order; a window with no answer left fails.
class TModalAnswers {
public:
  TModalAnswers() {
    SetFormHost({nullptr, [this](QWidget* w) {
                   if (answers.isEmpty()) {
                     unexpected << w->metaObject()->className();
                     return 0;
                   }
                   answers.takeFirst()(w);
                   return 1;
                 }});
  }
  ~TModalAnswers() { SetFormHost({}); }
  QList<std::function<void(QWidget*)>> answers;
  QStringList unexpected;
};

// A selector answer: the row whose field has the value, then OK.
inline std::function<void(QWidget*)> ChooseInSelector(const QString& field, const QString& value) {
  return [field, value](QWidget* w) {
    auto* s = qobject_cast<TfrmBaseInfoSelector*>(w);
    QVERIFY2(s, w->metaObject()->className());
    const int col = FindGridColumn(s->dbgBase, field);
    QVERIFY2(col >= 0, qPrintable(field));
    for (int r = 0; r < s->RowCount(); ++r)
      if (s->dbgBase->model()->index(r, col).data(Qt::EditRole).toString() == value) {
        s->dbgBase->setCurrentIndex(s->dbgBase->model()->index(r, col));
        s->btnOkClick();
        return;
      }
    QFAIL(qPrintable(QStringLiteral("selector has no row ") + value));
  };
}

// Types text into a cell of the bill grid and presses Enter in the cell editor.
inline void TypeInCell(TfrmBaseBill& w, int row, const QString& field, const QString& text, bool enter = true) {
  const int col = FindGridColumn(w.dbgDetail, field);
  QVERIFY2(col >= 0, qPrintable(field));
  const QModelIndex idx = w.dbgDetail->model()->index(row, col);
  QVERIFY(idx.isValid());
  w.dbgDetail->setFocus();
  w.dbgDetail->setCurrentIndex(idx);
  w.dbgDetail->edit(idx);
  QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!editor || !w.dbgDetail->isAncestorOf(editor)) {
    editor = nullptr;
    for (QLineEdit* e : w.dbgDetail->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible() && e->geometry().intersects(w.dbgDetail->visualRect(idx))) editor = e;
  }
  QVERIFY2(editor, qPrintable(QStringLiteral("no cell editor at %1 %2, focus %3").arg(row).arg(field).arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")));
  editor->selectAll();
  TypeText(editor, text);
  if (enter) QTest::keyClick(editor, Qt::Key_Return);
  else {
    Q_EMIT w.dbgDetail->itemDelegate()->commitData(editor);
    Q_EMIT w.dbgDetail->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

// Stores 1 一号库 and 2 二号库; vendor 1 甲'供应商; clients 1 零售客户, 2 批发客户 (wholesale);
// materials 1 A001/690001 螺丝 (purchase 5, retail 8, wholesale 7, standard 4, weight 0.5),
// 2 A002/no barcode 垫片 (purchase 2), 3 A003 垫圈 (same code as 4), 4 A003 垫块.
inline void FillBillFixture(TDBAgent& a) {
  a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('二号库',0,1,1)"));
  a.ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('甲''供应商')"));
  a.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('零售客户', 0)"));
  a.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('批发客户', 1)"));
  a.ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('个')"));
  const char* materials[] = {
      "('A001','螺丝','690001',1,5,8,7,4,0,0.5,1,'2026-01-01 00:00:00')",
      "('A002','垫片',NULL,1,2,3,3,2,0,NULL,1,'2026-01-01 00:00:00')",
      "('A003','垫圈',NULL,1,1,1,1,1,0,NULL,1,'2026-01-01 00:00:00')",
      "('A003','垫块',NULL,1,1,1,1,1,0,NULL,1,'2026-01-01 00:00:00')"};
  for (const char* m : materials)
    a.ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, Barcode, UnitId, PurchasePrice, RetailPrice, MassPrice, "
                             "StandardCost, AverageCost, Weight, CreatorId, CreateDate) values ") +
              QString::fromUtf8(m));
}

inline QString Cell(TfrmBaseBill& w, int row, const QString& field) {
  return w.VTableDetail()->Value(row, field).toString();
}

// The database and session of a bill window test: program folder with layouts and
// templates, the whole catalogue, the fixture above, Admin logged in with both stores.
inline TDBAgent* PrepareBillTest(TTestDatabase& db) {
  CopyTestResources(db.Folder(), {QStringLiteral("GridFormat"), QStringLiteral("Template")});
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  if (!a) return nullptr;
  FillBillFixture(*a);
  App->FOprID = 1;
  App->FOperator = QStringLiteral("Admin");
  App->FAuthorizedStores = {QStringLiteral("1"), QStringLiteral("2")};
  App->FEnableFinance = true;
  App->FMatInputAmount = 1;
  return a;
}

// What a bill window test holds: scripted messages, answers for modal windows and the
// prepared database. Start() from init(), Finish() from cleanup().
class TBillWindowTest : public QObject {
protected:
  void Start() {
    FMsgs = std::make_unique<TScriptedMessages>();
    FModal = std::make_unique<TModalAnswers>();
    FDb = std::make_unique<TTestDatabase>();
    KORVATH_REQUIRE_DB(*FDb);
    A = PrepareBillTest(*FDb);
    QVERIFY(A);
  }
  void Finish() {
    if (FModal) QCOMPARE(FModal->unexpected, QStringList());
    if (FMsgs) QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char('|'))));
    A = nullptr;
    FDb.reset();
    FModal.reset();
    FMsgs.reset();
  }
  // Shown and active, as a user finds it.
  void Open(QWidget& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
  }
  // A material code and an amount typed into a row (added when needed).
  void EnterRow(TfrmBaseBill& w, int row, const QString& code, const QString& amount) {
    if (w.VTableDetail()->RecordCount() <= row) w.tbAddRow->trigger();
    TypeInCell(w, row, QStringLiteral("MaterialCode"), code);
    TypeInCell(w, row, QStringLiteral("Amount"), amount, false);
  }

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  std::unique_ptr<TModalAnswers> FModal;
  TDBAgent* A = nullptr;
};
