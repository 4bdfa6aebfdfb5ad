// A bill list's rows from the database (SQLite and MariaDB) printed through a template:
// the query model is the row source, its columns found without regard to letter case.
#include "KorvathError.h"
#include "PrintFixture.h"
#include "TDBAgent.h"
#include "TDM.h"
#include "TSqlDialect.h"
#include "TestSupport.h"

#include <QSqlQueryModel>

class TestPrintDb : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void queryRowsPrint();
};

// Column lookup in the query model must ignore letter case. The select renames amount to AMOUNT,
// and the printout must still show it where the template reads Amount. MoneySubTotal is computed
// in SQL as Amount*Price.
void TestPrintDb::queryRowsPrint() {
  // The Clear below drops everything recorded while the data module opened, so the final check on
  // records only counts messages raised by the table setup and the print path.
  TScriptedMessages msgs;
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  InitApp();
  QVERIFY(db.OpenDM());
  msgs.Clear();  // the data module finds no master tables in this bare database
  TDBAgent& a = *DM->DBAgent();
  const TSqlDialect& d = DM->Dialect();
  // Amount and Price take their column types from the current dialect's ColumnType, so one
  // statement serves every database the test runs on.
  a.ExecSQL(QStringLiteral("create table PrintRows (ItemNo int, MaterialName varchar(80), Amount %1, Price %2, DetailRemark varchar(80))")
                .arg(d.ColumnType(QStringLiteral("Double"), 0), d.ColumnType(QStringLiteral("Currency"), 0)));
  // The names contain a multiplication sign, an apostrophe and a backslash, which QuotedStr must
  // carry into the insert unchanged. Row i gets names[i % 3], so row 4 holds the apostrophe name
  // again.
  const QStringList names = {QStringLiteral("铜芯电缆 YJV-3×4"), QStringLiteral("O'Brien 扳手"), QStringLiteral("反斜杠\\螺丝")};
  // Row i stores Amount 1.5 + i and Price 2.25. Only rows where i % 4 is 0 get a remark; the rest
  // store NULL. For example, row 3 has Amount 4.5 and a NULL remark.
  for (int i = 0; i < 40; ++i)
    a.ExecSQL(QStringLiteral("insert into PrintRows values (%1, %2, %3, %4, %5)")
                  .arg(i)
                  .arg(QuotedStr(names[i % 3]), SqlNum(1.5 + i), SqlNum(2.25), i % 4 ? QStringLiteral("NULL") : QuotedStr(QStringLiteral("急"))));
  QSqlQueryModel model;
  model.setQuery(QStringLiteral("select ItemNo, MaterialName, amount as AMOUNT, Price, Amount*Price as MoneySubTotal, DetailRemark "
                                "from PrintRows order by ItemNo"),
                 DM->Database());
  // QSqlQueryModel can load rows in batches, and the count of 40 and the printed row map both need
  // every row fetched.
  FetchAllRows(&model);
  QCOMPARE(model.rowCount(), 40);

  TPrintReport r;
  QVERIFY(r.LoadFromFile(ShippedTemplate(QStringLiteral("工程发料单.fr3"))));
  r.SetDataSource(&model);
  double total = 0;
  // The sum is 2.25 × (40 × 1.5 + 780) = 2.25 × 840 = 1890, so meTotal is set to "1890.00".
  for (int i = 0; i < 40; ++i) total += (1.5 + i) * 2.25;
  r.SetText(QStringLiteral("meTotal"), FormatFloatPattern(total, QStringLiteral("#.00")));
  const TPrintLayout l = r.Prepare();
  // Forty rows do not fit on one page of this template, so the row map below has to gather items
  // from more than one page.
  QVERIFY(l.PageCount() >= 2);
  // Printed items carry the index of the source row they came from. Items outside the data band
  // have Row below zero and are skipped.
  QMap<int, QStringList> rows;
  for (const TPrintedPage& p : l.Pages)
    for (const TPrintedItem& i : p.Items)
      if (i.Row >= 0) rows[i.Row] << i.Text;
  QCOMPARE(rows.size(), 40);
  for (int i = 0; i < 40; ++i) {
    QVERIFY2(rows[i].contains(names[i % 3]), qPrintable(rows[i].join(QLatin1Char('|'))));
    QVERIFY(rows[i].contains(QString::number(1.5 + i)));                          // AMOUNT read as Amount
    QVERIFY(rows[i].contains(QStringLiteral("2.25")));
    // The subtotal computed by the query is printed with the template's thousands-separator
    // pattern, the same one used here to build the expected text.
    QVERIFY(rows[i].contains(FormatFloatPattern((1.5 + i) * 2.25, QStringLiteral("#,##0.00"))));
    QCOMPARE(rows[i].last(), i % 4 ? QString() : QStringLiteral("急"));            // NULL prints nothing
  }
  QCOMPARE(l.Find(QStringLiteral("meTotal"))->Text, FormatFloatPattern(total, QStringLiteral("#.00")));
  // Any message recorded after the Clear fails the test, and the texts are shown in the failure.
  QVERIFY2(msgs.records.isEmpty(), qPrintable(msgs.Texts().join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestPrintDb)
#include "test_print_db.moc"
