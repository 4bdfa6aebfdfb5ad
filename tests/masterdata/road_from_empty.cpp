// The road a new user walks first: a fresh database, and through the windows only a
// unit, a type, a store, a vendor and two materials, then a goods receipt of them.
#include "BillWindowSupport.h"
#include "KorvathUtils.h"
#include "MasterDataSupport.h"
#include "QXUtils.h"
#include "TLoginLogic.h"
#include "TMasterEditors.h"
#include "TfrmMain.h"
#include "TfrmMainBaseInfo.h"
#include "TfrmMatIn.h"
#include "TfrmMaterial.h"

#include "TListPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

class RoadFromEmpty : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fromEmptyToReceipt();
};

namespace {
// The editor of the current entry, filled by `fill`, then OK.
void NewRow(TModalAnswers& modal, TfrmMainBaseInfo& w, const QString& entry, const std::function<void(QWidget*)>& fill) {
  // Switches the list to `entry` and queues an answer for the editor that New opens modally. The
  // answer shows the editor, lets `fill` type into it and presses OK. The list must then show one
  // more row.
  w.ChooseEntry(entry);
  const int before = w.RowCount();
  modal.answers << [fill](QWidget* f) {
    f->show();
    fill(f);
    ClickButton(f, "btnOK");
    // A hidden editor after OK means it accepted the input. An editor still visible means
    // validation refused it.
    QVERIFY2(!f->isVisible(), qPrintable(f->objectName()));
  };
  w.tbNew->trigger();
  QCOMPARE(w.RowCount(), before + 1);
}

// Works for any TfrmBaseEditor and retypes the box bound to `column` key by key. The column is
// captured as a pointer, so callers pass string literals.
std::function<void(QWidget*)> Named(const char* column, const QString& name) {
  return [column, name](QWidget* f) {
    auto* e = qobject_cast<TfrmBaseEditor*>(f);
    QVERIFY2(e, f->metaObject()->className());
    Retype(e->Edit(QString::fromLatin1(column)), name);
  };
}

// The name is typed into the combo's own line edit. Type and unit are chosen by their visible
// text, and findText returning -1 would leave the combo empty. The page control moves to index 1
// before the purchase price box is retyped.
std::function<void(QWidget*)> Material(const QString& name, const QString& code, const QString& price) {
  return [=](QWidget* f) {
    auto* m = qobject_cast<TfrmMaterial*>(f);
    QVERIFY2(m, f->metaObject()->className());
    TypeText(m->dbcbxMaterialName->lineEdit(), name);
    Retype(m->FEdits.value(QStringLiteral("MaterialCode")), code);
    m->dblcmbMaterialType->setCurrentIndex(m->dblcmbMaterialType->findText(QStringLiteral("五金")));
    m->dblcmbUnit->setCurrentIndex(m->dblcmbUnit->findText(QStringLiteral("个")));
    m->pcMain->setCurrentIndex(1);
    Retype(m->FEdits.value(QStringLiteral("PurchasePrice")), price);
  };
}
}  // namespace

// Everything is created through the windows, starting from an empty schema, and then checked in
// the database.
void RoadFromEmpty::fromEmptyToReceipt() {
  TScriptedMessages msgs;
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  CopyTestResources(db.Folder(), {QStringLiteral("GridFormat"), QStringLiteral("Template")});
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  QVERIFY(a);
  // Each master and stock table must start with no rows, so every row checked later was made by
  // the windows.
  for (const char* t : {"MPUnit", "MPType", "MStore", "Vendor", "Material", "MDocument", "MStock"})
    QCOMPARE(a->RecordCount(QStringLiteral("select * from %1").arg(QLatin1String(t))), 0);
  App->FMatInputAmount = 1;
  TfrmMain frmMain;
  frmMain.show();
  StartSession(QStringLiteral("Admin"), QString());
  // A fresh Admin session has no authorised store. Adding a store must grant one, which is checked
  // after the walk.
  QVERIFY(App->FAuthorizedStores.isEmpty());

  TModalAnswers modal;
  bool walked = false;
  // The master-data window itself is run by this answer. Its NewRow calls append further answers
  // to `modal` while it is still running, one per editor opened.
  modal.answers << [&](QWidget* f) {
    auto* w = qobject_cast<TfrmMainBaseInfo*>(f);
    QVERIFY(w);
    w->show();
    NewRow(modal, *w, QStringLiteral("计量单位"), Named("UnitName", QStringLiteral("个")));
    NewRow(modal, *w, QStringLiteral("物料类型"), Named("TypeName", QStringLiteral("五金")));
    NewRow(modal, *w, QStringLiteral("仓库"), Named("StoreName", QStringLiteral("一号库")));
    // Adding a store reports in the status panel that the operator's right to it was also granted.
    QCOMPARE(w->sbPanel1->text(), QStringLiteral("已新增仓库，并且已帮您开能该仓库的权限！"));
    // The apostrophe in the vendor name checks quoting on the way into the database and back out
    // in the receipt's vendor picker.
    NewRow(modal, *w, QStringLiteral("供应商"), Named("VendorName", QStringLiteral("甲'供应商")));
    NewRow(modal, *w, QStringLiteral("物料"), Material(QStringLiteral("螺丝"), QStringLiteral("A001"), QStringLiteral("5")));
    NewRow(modal, *w, QStringLiteral("物料"), Material(QStringLiteral("垫片"), QStringLiteral("A002"), QStringLiteral("2.5")));
    // Row 1 is the second material. Its unit, type and creator columns prove the joins resolve the
    // ids the editor stored.
    QCOMPARE(w->FList->Value(1, QStringLiteral("MaterialName")).toString(), QStringLiteral("垫片"));
    QCOMPARE(w->FList->Value(1, QStringLiteral("UnitName")).toString(), QStringLiteral("个"));
    QCOMPARE(w->FList->Value(1, QStringLiteral("TypeName")).toString(), QStringLiteral("五金"));
    QCOMPARE(w->FList->Value(1, QStringLiteral("CreatorName")).toString(), QStringLiteral("Admin"));
    walked = true;
    // Closing the window ends its modal run, so the toolbar click below returns.
    w->close();
  };
  // The click opens the master-data window through the form host, so it runs the answer above.
  // `walked` proves the whole answer ran.
  QTest::mouseClick(frmMain.ToolButton(QStringLiteral("tbBaseInfo")), Qt::LeftButton);
  QVERIFY(walked);
  QCOMPARE(msgs.Texts(), QStringList());
  QCOMPARE(App->FAuthorizedStores.size(), 1);

  // the goods receipt of both materials into the new store from the new vendor
  int billId = 0;
  // The receipt window is also run modally. It must be exposed and active before typing, or the
  // key clicks would not reach its boxes.
  modal.answers << [&](QWidget* f) {
    auto* form = qobject_cast<TfrmMatIn*>(f);
    QVERIFY(form);
    TfrmMatIn& w = *form;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TypeText(w.edtStore, QStringLiteral("一号库"));
    // The answer for the vendor selector is appended before the button that opens it is clicked.
    modal.answers << ChooseInSelector(QStringLiteral("VendorName"), QStringLiteral("甲'供应商"));
    QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnVendor")), Qt::LeftButton);
    w.tbAddRow->trigger();
    // Typing a code fills the name and price from the material. Here the price 5 is the purchase
    // price entered in the editor.
    TypeInCell(w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
    QCOMPARE(Cell(w, 0, QStringLiteral("MaterialName")), QStringLiteral("螺丝"));
    QCOMPARE(Cell(w, 0, QStringLiteral("Price")), QStringLiteral("5"));
    TypeInCell(w, 1, QStringLiteral("MaterialCode"), QStringLiteral("A002"));
    QCOMPARE(Cell(w, 1, QStringLiteral("MaterialName")), QStringLiteral("垫片"));
    TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("10"), false);
    TypeInCell(w, 1, QStringLiteral("Amount"), QStringLiteral("4"), false);
    w.tbSave->trigger();
    QCOMPARE(msgs.Texts(QStringLiteral("error")), QStringList());
    // The bill id is read while the form still exists.
    billId = w.Document()->Header.BillId;
    w.close();
  };
  QTest::mouseClick(frmMain.ToolButton(QStringLiteral("tbMatIn")), Qt::LeftButton);
  // Every modal window opened during the receipt had an answer waiting.
  QVERIFY(modal.unexpected.isEmpty());
  QVERIFY(billId > 0);
  const int store = a->GetFieldInt(QStringLiteral("select StoreId from MStore where StoreName='一号库'"), 0);
  const int m1 = a->GetFieldInt(QStringLiteral("select MaterialId from Material where MaterialCode='A001'"), 0);
  const int m2 = a->GetFieldInt(QStringLiteral("select MaterialId from Material where MaterialCode='A002'"), 0);
  QCOMPARE(StockOnHand(*a, store, m1, 0), 10.0);
  QCOMPARE(StockOnHand(*a, store, m2, 0), 4.0);
  // Only one vendor exists, so the unfiltered select returns it, and both detail rows must carry
  // it.
  QCOMPARE(a->RecordCount(QStringLiteral("select * from MDocumentDetail where BillId=%1 and VendorId=%2")
                              .arg(billId)
                              .arg(a->GetFieldInt(QStringLiteral("select VendorId from Vendor"), 0))),
           2);
  // The test expects the average cost of the second material to equal the purchase price of 2.5
  // entered in its editor.
  QCOMPARE(a->GetFieldDou(QStringLiteral("select AverageCost from Material where MaterialId=%1").arg(m2), -1), 2.5);
}

QTEST_MAIN(RoadFromEmpty)
#include "road_from_empty.moc"
