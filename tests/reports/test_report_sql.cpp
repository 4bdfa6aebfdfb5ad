// The statements the stock reports compose from their left pane, find and date range,
// each checked as text and run against the database (SQLite and MariaDB).
#include "ReportFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

// Each test function opens a report on the filled fixture as Admin, drives its left tree or search
// box, and compares the composed statement and the row count with expectations built
// independently.
class TestReportSql : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void composedStatement_data();
  void composedStatement();
  void refreshAfterMovingTheStartBack();
  void failingConditionLeavesTheListEmpty();

private:
  // Rebuilt and refilled in init for every test function, so the ids used in expand are those of
  // the current schema.
  TReportFixture F;
};

void TestReportSql::init() {
  StartSchemaTest();
  // With no database in A nothing is filled and no session is started.
  if (!A) return;
  F = TReportFixture();
  F.Fill(*A);
  StartSession(QStringLiteral("Admin"), QString());
}

void TestReportSql::cleanup() { FinishSchemaTest(); }

// action: "none", "tree:<root>/<node>", "enter:<text>"; where: the condition expected
// with {S} for the stores under 二号库, {R} for the range of this month, {L:<text>} for the
// like condition of the typed text; count: SQL counting the rows independently.
void TestReportSql::composedStatement_data() {
  QTest::addColumn<QString>("report");
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("count");
  // With no action N61 keeps its default condition, spaces included, so zero stock is hidden.
  QTest::newRow("default filter") << "N61" << "none" << " amount<>0 " << "select count(*) from vwMStock where Amount<>0";
  // Clicking a store selects it together with its two sub-stores.
  QTest::newRow("store with sub-stores") << "N61" << "tree:仓库/二号库" << "StoreId in ({S})"
                                         << "select count(*) from MStock where StoreId in ({S})";
  QTest::newRow("type narrows") << "N61" << "tree:物料类型/电料" << "TypeId in ({T})"
                                << "select count(*) from MStock s inner join Material m on m.MaterialId=s.MaterialId where m.MaterialName like 'O%'";
  // An empty search becomes a like condition on empty text and matches every stock row.
  QTest::newRow("empty enter") << "N61" << "enter:" << "{L:}" << "select count(*) from MStock";
  // Spaces around the typed text are dropped; the count query doubles the quote by hand.
  QTest::newRow("quote doubled") << "N61" << "enter: O'Brien " << "{L:O'Brien}"
                                 << "select count(*) from MStock s inner join Material m on m.MaterialId=s.MaterialId where m.MaterialName like 'O''Brien%'";
  // The expected count of 0 means a typed % must not act as a wildcard.
  QTest::newRow("wildcards typed") << "N61" << "enter:10%" << "{L:10%}" << "select 0";
  QTest::newRow("movement kind in range") << "N62" << "tree:单据类型/出仓" << "MovementName = '出仓' And {R}"
                                          << "select count(*) from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId "
                                             "where d.DebitCredit='H' and h.BillCode<>'CC0000'";
  QTest::newRow("client in range") << "N1" << "tree:客户/张三" << "ClientName = '张三' And {R}" << "select 2";
  // The project search is appended after the report's fixed condition, which keeps its own Where.
  QTest::newRow("fixed and project search") << "miProjectExtendReport" << "enter:一号"
                                            << "Where MovementId in (261,262) and ProjectId is not Null And {P:一号}" << "select 1";
  QTest::newRow("fixed only") << "miDepartmentExtendReport" << "none" << " MovementId in (201,202) and DepartmentId is not Null" << "select 2";
}

void TestReportSql::composedStatement() {
  QFETCH(QString, report);
  QFETCH(QString, action);
  QFETCH(QString, where);
  QFETCH(QString, count);
  // The dialect of the database in use, so the expected text fits SQLite or MariaDB alike.
  const TSqlDialect& d = A->Dialect();
  // Replaces each placeholder with the text the report composes; for "{L:O'Brien}" k is O'Brien
  // and the marker becomes "(" + ContainsLike on MaterialId + " or " + ContainsLike on
  // MaterialName + ")".
  auto expand = [&](QString s) {
    s.replace(QStringLiteral("{S}"), QStringLiteral("%1,%2,%3").arg(F.store2).arg(F.store2East).arg(F.store2West));
    s.replace(QStringLiteral("{T}"), QString::number(F.electric));
    // The leading space reproduces the double space after "And" in the composed text.
    s.replace(QStringLiteral("{R}"), QStringLiteral(" ") + d.DateRange(QStringLiteral("BillDate"), F.first, F.last));
    // Only the first {L:} and the first {P:} are expanded; each data row has at most one.
    const qsizetype l = s.indexOf(QStringLiteral("{L:"));
    if (l >= 0) {
      const qsizetype e = s.indexOf(QLatin1Char('}'), l);
      const QString k = s.mid(l + 3, e - l - 3);
      s.replace(l, e - l + 1,
                QStringLiteral("(") + d.ContainsLike(QStringLiteral("MaterialId"), k) + QStringLiteral(" or ") + d.ContainsLike(QStringLiteral("MaterialName"), k) + QStringLiteral(")"));
    }
    const qsizetype p = s.indexOf(QStringLiteral("{P:"));
    if (p >= 0) {
      const qsizetype e = s.indexOf(QLatin1Char('}'), p);
      const QString k = s.mid(p + 3, e - p - 3);
      s.replace(p, e - p + 1,
                QStringLiteral("(") + d.ContainsLike(QStringLiteral("ProjectId"), k) + QStringLiteral(" or ") + d.ContainsLike(QStringLiteral("ProjectName"), k) + QStringLiteral(")"));
    }
    return s;
  };
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, report);
  QVERIFY(r);
  if (action.startsWith(QStringLiteral("tree:"))) {
    // path[0] names the root and path[1] the node beneath it.
    const QStringList path = action.mid(5).split(QLatin1Char('/'));
    QTreeWidgetItem* node = TreeNode(r->tvBase, path[0], path[1]);
    QVERIFY(node);
    ClickNode(r->tvBase, node);
  } else if (action.startsWith(QStringLiteral("enter:"))) {
    // Cleared first so the typed text replaces whatever the box held; Return runs the search.
    r->ledtMaterial->clear();
    TypeText(r->ledtMaterial, action.mid(6));
    QTest::keyClick(r->ledtMaterial, Qt::Key_Return);
  }
  TSQLText expected;
  // Select and order come from the report's own Desc, so only the where part is spelled out here.
  expected.SelectStr = r->Desc().SelectStr;
  // every load keeps to the operator's stores (Admin holds all four)
  expected.WhereStr = expand(where) +
                      QStringLiteral(" And  StoreId in (%1,%2,%3,%4)").arg(F.store1).arg(F.store2).arg(F.store2East).arg(F.store2West);
  expected.OrderStr = r->Desc().OrderStr;
  QCOMPARE(r->LastSQL(), BuildSQL(expected));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // GetFieldInt returns -1 when the count fails, which no row count equals.
  QCOMPARE(r->FList->RowCount(), A->GetFieldInt(expand(count), -1));
  if (action.startsWith(QStringLiteral("tree:物料类型"))) {
    // the left list was narrowed to the type first
    QCOMPARE(r->dbgMaterial->RowCount(), 1);
    QCOMPARE(r->dbgMaterial->Value(0, QStringLiteral("MaterialId")).toInt(), F.washer);
  }
  if (action.startsWith(QStringLiteral("enter:")) && report == QStringLiteral("N61")) {
    // the left list shows the same materials, and reloading it kept the user filter
    QCOMPARE(r->dbgMaterial->RowCount(), action == QStringLiteral("enter:") ? 2 : action.contains(QLatin1Char('\'')) ? 1 : 0);
    // FSQLText keeps only the user condition; the store condition is added when the statement is
    // built.
    QCOMPARE(r->FSQLText.WhereStr, expand(where));
  }
}

void TestReportSql::refreshAfterMovingTheStartBack() {
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N62"));
  QVERIFY(r);
  const int thisMonth = r->FList->RowCount();
  QCOMPARE(thisMonth, 8);  // every line but last month's
  // Moving the start back one month brings last month's line into range.
  r->dtpBegin->setDate(F.first.addMonths(-1));
  r->tbRefresh->trigger();
  const QString once = r->LastSQL();
  QVERIFY(once.contains(A->Dialect().DateRange(QStringLiteral("BillDate"), F.first.addMonths(-1), F.last)));
  QCOMPARE(r->FList->RowCount(), 9);
  // A second refresh must build the identical statement, so the range is not added twice.
  r->tbRefresh->trigger();
  QCOMPARE(r->LastSQL(), once);
  QCOMPARE(r->FList->RowCount(), 9);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestReportSql::failingConditionLeavesTheListEmpty() {
  // a view without the column of a tree filter: the database error is shown, the list empties
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N13"));
  QVERIFY(r);
  QVERIFY(r->FList->RowCount() > 0);
  // Set directly, bypassing the tree, to a condition on a column the N13 view lacks.
  r->FSQLText.WhereStr = QStringLiteral("MovementName = '出仓'");
  r->tbRefresh->trigger();
  // One failed load shows exactly one error.
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")).size(), 1);
  QCOMPARE(r->FList->RowCount(), 0);
  // The money total is cleared along with the rows.
  QCOMPARE(r->sbMoneyTotal->text(), QString());
}

QTEST_MAIN(TestReportSql)
#include "test_report_sql.moc"
