// The bill-kind table as the rest of the program reads it: menus, rights rows and print
// defaults come from it; the shipped templates are the layouts it describes and their
// money cells hold ¥99,999,999.99.
#include "BillKinds.h"
#include "DatabaseObjects.h"
#include "TMainEntries.h"
#include "TPrintFormat.h"
#include "TPrintLayout.h"
#include "TPrintSet.h"
#include "TPrintTemplate.h"

#include <QDir>
#include <QSet>
#include <QtTest>

class TestBillKinds : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void menusRightsAndTemplatesReadTheTable();
  void shippedTemplatesAreTheDescribedLayouts();
  void moneyCellsHoldEightDigitTotals();
};

namespace {
QString TemplateFolder() { return qEnvironmentVariable("KORVATH_SOURCE_DIR") + QStringLiteral("/resources/Template"); }
}  // namespace

void TestBillKinds::menusRightsAndTemplatesReadTheTable() {
  QCOMPARE(BillKinds().size(), 10);
  QSet<QString> rights;
  for (const TRightsForm& f : RightsForms()) rights.insert(f.formCode + QLatin1Char('|') + f.formName);
  for (const TBillKind& k : BillKinds()) {
    // the main window's item of the kind is the descriptor's
    const TMainEntry* e = FindMainEntry(k.MenuName);
    QVERIFY2(e, qPrintable(k.FormClass));
    QCOMPARE(e->FormClass, k.FormClass);
    QCOMPARE(e->Caption, k.MenuCaption);
    QCOMPARE(e->Parent, k.MenuParent);
    QCOMPARE(e->RightRequired, !k.RightsName.isEmpty());
    QCOMPARE(e->Action, k.MenuAction);
    // a rights row exactly for the kinds opened with the rights check
    QCOMPARE(rights.contains(k.FormClass + QLatin1Char('|') + k.RightsName), !k.RightsName.isEmpty());
    // print defaults
    QCOMPARE(DefaultTemplateNames(k.FormClass), k.DefaultTemplateNames());
  }
  QCOMPARE(FindMainEntry(QStringLiteral("miRetail"))->How, TOpenHow::ModalMaximized);
  QCOMPARE(DefaultBillTemplateName(QStringLiteral("TfrmMatOut"), true, true), QStringLiteral("出仓单(带编码).fr3"));
  QCOMPARE(DefaultBillTemplateName(QStringLiteral("TfrmMatIn"), false, true), QStringLiteral("进仓单(带备注).fr3"));
  QCOMPARE(DefaultBillTemplateName(QStringLiteral("TfrmProjectReturn"), true, true), QStringLiteral("工程退料单.fr3"));
  QCOMPARE(DefaultBillTemplateName(QStringLiteral("TfrmMatTransfer"), true, true), QString());
  QCOMPARE(AllowedMovementCondition(BillKind(QStringLiteral("TfrmMatOut"))), QStringLiteral("MovementId in (551, 601)"));
  // the built-in layout of a kind without a file carries its party memo and no money when it has no total
  const TPrintTemplate transfer = GenericBillTemplate(QStringLiteral("TfrmMatTransfer"), QStringLiteral("调仓单"));
  QVERIFY(transfer.FindObject(QStringLiteral("meFromStoreName")));
  QVERIFY(!transfer.FindObject(QStringLiteral("meTotal")));
  QVERIFY(GenericBillTemplate(QStringLiteral("TfrmDepartmentIssue"), {}).FindObject(QStringLiteral("meDepartmentName")));
}

void TestBillKinds::shippedTemplatesAreTheDescribedLayouts() {
  QStringList shipped = QDir(TemplateFolder()).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
  QStringList described;
  for (const TBillKind& k : BillKinds()) described << k.DefaultTemplateNames();
  described.sort();
  QCOMPARE(shipped, described);
  for (const QString& name : shipped) {
    TPrintTemplate file;
    QString error;
    QVERIFY2(file.LoadFromFile(TemplateFolder() + QLatin1Char('/') + name, &error), qPrintable(error));
    const TPrintTemplate layout = DefaultBillLayout(name);
    const QList<TPrintObject*> a = file.AllObjects(), b = layout.AllObjects();
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
      QCOMPARE(a[i]->Name, b[i]->Name);
      QCOMPARE(a[i]->Text, b[i]->Text);
      QCOMPARE(a[i]->Bounds(), b[i]->Bounds());
    }
  }
}

void TestBillKinds::moneyCellsHoldEightDigitTotals() {
  const double big = 99999999.99;
  for (const QString& name : QDir(TemplateFolder()).entryList({QStringLiteral("*.fr3")}, QDir::Files)) {
    TPrintTemplate t;
    QString error;
    QVERIFY2(t.LoadFromFile(TemplateFolder() + QLatin1Char('/') + name, &error), qPrintable(error));
    int money = 0;
    for (const TPrintObject* o : t.AllObjects()) {
      QString text;
      if (o->Name == QLatin1String("meTotal")) text = FormatMoney(TCurrency::FromDouble(big));
      else if (o->Text.contains(QLatin1String("\"MoneySubtotal\"")) || o->Text.contains(QLatin1String("\"Price\"")))
        text = FormatFloatPattern(big, o->DisplayFormat);
      if (text.isEmpty()) continue;
      ++money;
      const double need = PrintTextWidth(text, o->Font);
      QVERIFY2(need <= o->Width, qPrintable(QStringLiteral("%1 %2: %3 needs %4 mm, has %5").arg(name, o->Name, text).arg(need).arg(o->Width)));
    }
    QCOMPARE(money, 3);  // unit price, row money, total
  }
}

QTEST_MAIN(TestBillKinds)
#include "test_bill_kinds.moc"
