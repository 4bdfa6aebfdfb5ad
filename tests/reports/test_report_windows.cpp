// The six stock reports opened from the main window on one fixture (SQLite and MariaDB):
// rows and status totals against the same sums done in SQL, the last day of the range,
// the default filter against a store click and an empty search, the costing switch, and
// deleting bills from the sales list.
#include "ReportFixture.h"
#include "KorvathUtils.h"
#include "GridColumns.h"
#include "TGridLayout.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include "QXWidgets.h"
#include "TPrintLayout.h"
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

// Each test function opens reports from a main window over the filled fixture as Admin and checks
// them against SQL on the same tables, the tree, the search box, the costing switch, editing,
// deleting and printing.
class TestReportWindows : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void rowsAndTotalsMatchSql_data();
  void rowsAndTotalsMatchSql();
  void inventoryDefaultFilterStoreClickAndEmptySearch();
  void averageCostSwitchAndCalculatedColumns();
  void projectAndDepartmentLeftLists();
  void salesListDelete();
  void salesListOpensOnlyWhatTheTillMayChange();
  void printPreviewOfTheList();
  void transferCountsOnceAndShortageIsNegative();

private:
  // The statement must return at least one row; its first column becomes a TCurrency so totals
  // compare as exact decimals.
  TCurrency SqlMoney(const QString& sql) { return TCurrency::FromVariant(A->ReadRows(sql).first().value(0)); }
  // Returns -1 when the value cannot be read, which no row count equals.
  int Count(const QString& sql) { return A->GetFieldInt(sql, -1); }
  // Linear search over the listed rows; gives the first row with that BillId, or -1 when the bill
  // is not listed.
  int RowOfBill(TfrmBaseKVReport* r, int billId) {
    for (int i = 0; i < r->FList->RowCount(); ++i)
      if (r->FList->Value(i, QStringLiteral("BillId")).toInt() == billId) return i;
    return -1;
  }

  // Rebuilt and refilled in init for every test function.
  TReportFixture F;
};

void TestReportWindows::init() {
  StartSchemaTest();
  if (!A) return;
  F = TReportFixture();
  F.Fill(*A);
  StartSession(QStringLiteral("Admin"), QString());
}

void TestReportWindows::cleanup() { FinishSchemaTest(); }

void TestReportWindows::rowsAndTotalsMatchSql_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("countSql");
  QTest::addColumn<QString>("moneySql");  // empty: the status bar is hidden
  // Bill CC0000 lies outside the reports' default date range, so the expected SQL leaves it out.
  const QString inRange = QStringLiteral(" h.BillCode<>'CC0000' ");
  const QString lines = QStringLiteral("from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId ");
  // Movements 551 and 601 make up the sales list; money is amount × price per line.
  QTest::newRow("sales list") << "N1" << "销售报表" << "select count(*) " + lines + "where d.MovementId in (551,601) and" + inRange
                              << "select sum(d.Amount*d.Price) " + lines + "where d.MovementId in (551,601) and" + inRange;
  QTest::newRow("running account") << "N62" << "进出仓流水账" << "select count(*) " + lines + "where" + inRange << "";
  QTest::newRow("stock on hand") << "tbInventory" << "库存报表" << "select count(*) from MStock where Amount<>0"
                                 << "select sum(s.Amount*m.StandardCost) from MStock s inner join Material m on m.MaterialId=s.MaterialId where s.Amount<>0";
  QTest::newRow("stock warning") << "N13" << "库存预警报表"
                                 << "select count(*) from MStock s inner join Material m on m.MaterialId=s.MaterialId where s.Amount<m.MinStock"
                                 << "select sum(s.Amount*m.StandardCost) from MStock s inner join Material m on m.MaterialId=s.MaterialId where s.Amount<m.MinStock";
  // These two reports apply no date range, so their SQL has none either.
  QTest::newRow("project usage") << "miProjectExtendReport" << "工程用料表" << "select count(*) from MDocumentDetail where MovementId in (261,262)"
                                 << "select sum(Amount*Price) from MDocumentDetail where MovementId in (261,262)";
  QTest::newRow("department usage") << "miDepartmentExtendReport" << "部门用料表" << "select count(*) from MDocumentDetail where MovementId in (201,202)"
                                    << "select sum(Amount*Price) from MDocumentDetail where MovementId in (201,202)";
}

void TestReportWindows::rowsAndTotalsMatchSql() {
  QFETCH(QString, item);
  QFETCH(QString, caption);
  QFETCH(QString, countSql);
  QFETCH(QString, moneySql);
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = nullptr;
  // Items starting with tb are toolbar buttons; the others are opened through OpenReport.
  if (item.startsWith(QStringLiteral("tb"))) {
    QTest::mouseClick(w.ToolButton(item), Qt::LeftButton);
    // The report just opened is the active MDI subwindow.
    r = qobject_cast<TfrmBaseKVReport*>(w.MDIClient->activeSubWindow()->widget());
  } else {
    r = OpenReport(w, item);
  }
  QVERIFY(r);
  QVERIFY(w.MDIClient->activeSubWindow()->isMaximized());
  QCOMPARE(r->windowTitle(), caption);
  // Compared with the SQL count before checking that rows exist, so an empty fixture cannot pass
  // both by both being 0.
  QCOMPARE(r->FList->RowCount(), Count(countSql));
  QVERIFY(r->FList->RowCount() > 0);
  if (moneySql.isEmpty()) {
    QVERIFY(r->sbBase->isHidden());
  } else {
    QVERIFY(!r->sbBase->isHidden());
    QCOMPARE(r->sbMoneyTotal->text(), SqlMoney(moneySql).ToShortString());
  }
  // 新增, 删除, 修改 only in the sales list; 查找 then comes first
  const bool edits = item == QStringLiteral("N1");
  QCOMPARE(r->tbNew->isVisible(), edits);
  QCOMPARE(r->tbDelete->isVisible(), edits);
  QCOMPARE(r->tbEdit->isVisible(), edits);
  // Relative to the report, so the check holds whatever the main window shows; the tree appears
  // only when Desc lists roots.
  QCOMPARE(r->tvBase->isVisibleTo(r), !r->Desc().TreeRoots.isEmpty());
  QStringList roots;
  // Roots must appear in the order Desc gives.
  for (int i = 0; i < r->tvBase->topLevelItemCount(); ++i) roots << r->tvBase->topLevelItem(i)->text(0);
  QCOMPARE(roots, r->Desc().TreeRoots);
  if (edits) {
    // the bill of the last day, late in the day, is listed; last month's is not
    QVERIFY(RowOfBill(r, F.saleBill) >= 0);
    QCOMPARE(RowOfBill(r, F.oldSaleBill), -1);
    QCOMPARE(r->sbCostTotal->text(), SqlMoney(QStringLiteral("select sum(d.Amount*m.StandardCost) from MDocumentDetail d inner join MDocument h on "
                                                             "h.BillId=d.BillId inner join Material m on m.MaterialId=d.MaterialId where "
                                                             "d.MovementId in (551,601) and h.BillCode<>'CC0000'"))
                                         .ToShortString());
    // With average cost off, the cost total uses StandardCost.
    QCOMPARE(r->sbCostTotal->text(), QStringLiteral("76.4"));
    QCOMPARE(r->sbMoneyTotal->text(), QStringLiteral("115.449"));
  }
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // closing frees the window
  QPointer<TfrmBaseKVReport> gone(r);
  w.MDIClient->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(gone.isNull());
}

void TestReportWindows::inventoryDefaultFilterStoreClickAndEmptySearch() {
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N61"));
  QVERIFY(r);
  // Counts listed rows whose Amount is exactly 0.
  auto zeroRows = [&] {
    int n = 0;
    for (int i = 0; i < r->FList->RowCount(); ++i) n += r->FList->Value(i, QStringLiteral("Amount")).toDouble() == 0;
    return n;
  };
  // The default filter hides zero stock, leaving two rows.
  QCOMPARE(r->FList->RowCount(), 2);
  QCOMPARE(zeroRows(), 0);
  QCOMPARE(r->sbMoneyTotal->text(), QStringLiteral("148"));  // 50 × 2 + 40 × 1.2
  // a store with its sub-stores, zero rows included
  ClickNode(r->tvBase, TreeNode(r->tvBase, QStringLiteral("仓库"), QStringLiteral("二号库")));
  // The store click drops the default filter: three rows, two of them zero, and only 40 × 1.2 = 48
  // remains of the money.
  QCOMPARE(r->FList->RowCount(), 3);
  QCOMPARE(zeroRows(), 2);
  QCOMPARE(r->sbMoneyTotal->text(), QStringLiteral("48"));
  // a root does nothing
  const QString before = r->LastSQL();
  // Clicking a root must not reload, so the statement stays the same.
  ClickNode(r->tvBase, r->tvBase->topLevelItem(0));
  QCOMPARE(r->LastSQL(), before);
  // an empty search matches every material: every row
  QTest::keyClick(r->ledtMaterial, Qt::Key_Return);
  QCOMPARE(r->FList->RowCount(), Count(QStringLiteral("select count(*) from MStock")));
  QCOMPARE(r->dbgMaterial->RowCount(), 2);
  // choosing a material in the left list narrows the report to it
  const int row = r->dbgMaterial->Value(0, QStringLiteral("MaterialId")).toInt() == F.washer ? 0 : 1;
  // Choosing a left row at once sets the user condition to that material's id.
  r->dbgMaterial->SetCurrentRow(1 - row);
  QCOMPARE(r->FSQLText.WhereStr, QStringLiteral("MaterialId=%1").arg(F.screw));
  r->dbgMaterial->SetCurrentRow(row);
  QCOMPARE(r->FSQLText.WhereStr, QStringLiteral("MaterialId=%1").arg(F.washer));
  // The washer has two stock rows.
  QCOMPARE(r->FList->RowCount(), 2);
  // 刷新 keeps the user filter
  r->tbRefresh->trigger();
  QCOMPARE(r->FList->RowCount(), 2);
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

void TestReportWindows::averageCostSwitchAndCalculatedColumns() {
  // Must be set before the report opens, as the cost total and column visibility are fixed then;
  // it is reset at the end.
  App->FEnableAverageCost = true;
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N1"));
  QVERIFY(r);
  // 30 × 2.5 + 7 × 1.1 + 4 × 2.5
  QCOMPARE(r->sbCostTotal->text(), QStringLiteral("92.7"));
  // Index of a field among the list's columns, -1 when absent; used as a view column of dbgMain.
  auto column = [&](const QString& field) {
    for (int c = 0; c < r->FList->Columns()->columnCount(); ++c)
      if (r->FList->Columns()->Column(c).FieldName == field) return c;
    return -1;
  };
  const int standard = column(QStringLiteral("StandardCost"));
  const int average = column(QStringLiteral("AverageCost"));
  QVERIFY(standard >= 0 && average >= 0);
  // With average cost on, only the AverageCost column is shown.
  QVERIFY(r->dbgMain->isColumnHidden(standard));
  QVERIFY(!r->dbgMain->isColumnHidden(average));
  bool sawScrew = false, sawWasher = false;
  for (int i = 0; i < r->FList->RowCount(); ++i) {
    // Reads a field of the current row i.
    auto v = [&](const char* f) { return r->FList->Value(i, QLatin1String(f)); };
    QCOMPARE(v("OperatorName").toString(), QStringLiteral("Admin"));
    if (v("MaterialId").toInt() == F.washer) {
      sawWasher = true;
      QVERIFY(v("Unit2Amount").isNull());  // rate 0
      // With no second unit, both calculated fields stay null rather than 0.
      QVERIFY(v("WeightSubtotal").isNull());
      QCOMPARE(TCurrency::FromVariant(v("MoneySubtotal")), TCurrency::FromString(QStringLiteral("15.05")));
    } else if (v("BillId").toInt() == F.saleBill) {
      sawScrew = true;
      QCOMPARE(v("Unit2Amount").toDouble(), 3.0);
      QCOMPARE(v("WeightSubtotal").toDouble(), 15.0);
      // 30 × 2.5 = 75, the first term of the cost total above.
      QCOMPARE(TCurrency::FromVariant(v("CostSubtotal")), TCurrency::FromString(QStringLiteral("75")));
      // Compared as TCurrency so 99.999 is checked to its third decimal, free of double rounding.
      QCOMPARE(TCurrency::FromVariant(v("MoneySubtotal")), TCurrency::FromString(QStringLiteral("99.999")));
    }
  }
  QVERIFY(sawScrew && sawWasher);
  App->FEnableAverageCost = false;
}

void TestReportWindows::projectAndDepartmentLeftLists() {
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* p = OpenReport(w, QStringLiteral("miProjectExtendReport"));
  QVERIFY(p);
  QCOMPARE(p->FList->RowCount(), 1);
  // The left pane is relabelled for projects.
  QCOMPARE(p->lblMaterial->text(), QStringLiteral("工程："));
  TypeText(p->ledtMaterial, QStringLiteral("二号"));
  QTest::keyClick(p->ledtMaterial, Qt::Key_Return);
  // The search matches one project in the left list, and no usage line belongs to it.
  QCOMPARE(p->FList->RowCount(), 0);
  QCOMPARE(p->dbgMaterial->RowCount(), 1);
  p->ledtMaterial->clear();
  QTest::keyClick(p->ledtMaterial, Qt::Key_Return);
  QCOMPARE(p->dbgMaterial->RowCount(), 2);
  for (int i = 0; i < 2; ++i) {
    p->dbgMaterial->SetCurrentRow(i);
    // Only the fixture's own project has a usage line.
    const bool mine = p->dbgMaterial->Value(i, QStringLiteral("ProjectId")).toInt() == F.project;
    QCOMPARE(p->FList->RowCount(), mine ? 1 : 0);
  }

  TfrmBaseKVReport* d = OpenReport(w, QStringLiteral("miDepartmentExtendReport"));
  QVERIFY(d);
  QCOMPARE(d->FList->RowCount(), 2);
  TypeText(d->ledtMaterial, QStringLiteral("O'Brien"));
  QTest::keyClick(d->ledtMaterial, Qt::Key_Return);
  // The quote is typed as is; exactly one left row matches O'Brien.
  QCOMPARE(d->dbgMaterial->RowCount(), 1);
  d->dbgMaterial->SetCurrentRow(0);
  QCOMPARE(d->FList->RowCount(), 1);
  // The one department line left is the washer's.
  QCOMPARE(d->FList->Value(0, QStringLiteral("MaterialId")).toInt(), F.washer);
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

// 修改 and a double click open a row's bill: a posted goods issue is refused, a scrap
// issue opens in the goods-issue window, never in the till that would save it as a sale.
void TestReportWindows::salesListOpensOnlyWhatTheTillMayChange() {
  // The receivable makes saleBill posted; the snapshot shows that opening bills never changes the
  // books.
  CreateReceivable(*A, F.saleBill);
  const QStringList before = BooksSnapshot(*A, QStringLiteral("FReceivable"));
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N1"));
  QVERIFY(r);
  // the main window hosts modal windows: from here on the test does, noting what opens
  QStringList opened;
  const TFormHost saved = FormHost();
  TFormHost host = saved;
  // Records the class of each modal window and returns 0 without showing it.
  host.runModal = [&](QWidget* f) {
    opened << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  // Puts the original host back when the function returns, also when a check fails early.
  const auto restore = qScopeGuard([&] { SetFormHost(saved); });

  r->FList->SetCurrentRow(RowOfBill(r, F.saleBill));
  r->tbEdit->trigger();
  // The double click goes through the same path as 修改, so both attempts must be refused with the
  // same error.
  Q_EMIT r->dbgMain->doubleClicked(r->dbgMain->currentIndex());
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), (QStringList{QStringLiteral("已记账不能修改"), QStringLiteral("已记账不能修改")}));
  QCOMPARE(opened, QStringList());

  r->FList->SetCurrentRow(RowOfBill(r, F.freeSaleBill));
  r->tbEdit->trigger();
  // The unposted bill opens once, in the goods-issue window.
  QCOMPARE(opened, QStringList{QStringLiteral("TfrmMatOut")});
  QCOMPARE(BooksSnapshot(*A, QStringLiteral("FReceivable")), before);
}

void TestReportWindows::salesListDelete() {
  CreateReceivable(*A, F.saleBill);
  auto snapshot = [&] { return BooksSnapshot(*A, QStringLiteral("FReceivable")); };
  const QStringList before = snapshot();
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N1"));
  QVERIFY(r);
  // The fixture puts three lines in this month's sales list.
  QCOMPARE(r->FList->RowCount(), 3);

  // a posted goods issue: asked, refused, nothing changed
  r->FList->SetCurrentRow(RowOfBill(r, F.saleBill));
  // The answer is queued before the trigger; the confirmation comes before the posted check
  // refuses.
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  r->tbDelete->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("确定要删除该单据吗？")});
  QCOMPARE(FMsgs->Last(), QStringLiteral("已记账不能删除"));
  QCOMPARE(snapshot(), before);
  QCOMPARE(r->FList->RowCount(), 3);

  // an unposted one: answering No keeps it, Yes deletes it and gives its stock back
  FMsgs->Clear();
  r->FList->SetCurrentRow(RowOfBill(r, F.freeSaleBill));
  // Answering No must leave books and bill untouched.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  r->tbDelete->trigger();
  QCOMPARE(snapshot(), before);
  // Stock before the delete, so the 4 screws of the deleted line can be checked as given back.
  const double onHand = StockOnHand(*A, F.store1, F.screw, 0);
  r->FList->SetCurrentRow(RowOfBill(r, F.freeSaleBill));
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  r->tbDelete->trigger();
  // One question for No, one for Yes since the Clear.
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")).size(), 2);
  QVERIFY(FMsgs->unexpected.isEmpty());
  QCOMPARE(Count(QStringLiteral("select count(*) from MDocument where BillId=%1").arg(F.freeSaleBill)), 0);
  QCOMPARE(Count(QStringLiteral("select count(*) from MDocumentDetail where BillId=%1").arg(F.freeSaleBill)), 0);
  // The bill's 4 screws go back to store1.
  QCOMPARE(StockOnHand(*A, F.store1, F.screw, 0), onHand + 4);
  // The list reloads without the deleted bill.
  QCOMPARE(r->FList->RowCount(), 2);
  QCOMPARE(RowOfBill(r, F.freeSaleBill), -1);
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
}

void TestReportWindows::printPreviewOfTheList() {
  // KORVATH_SHOT_DIR: pictures of two reports and the print-out go there
  const QString shots = qEnvironmentVariable("KORVATH_SHOT_DIR");
  TfrmMain w;
  // A fixed size keeps the saved pictures comparable.
  w.resize(1280, 760);
  w.show();
  TfrmBaseKVReport* inventory = OpenReport(w, QStringLiteral("N61"));
  QVERIFY(inventory);
  ClickNode(inventory->tvBase, TreeNode(inventory->tvBase, QStringLiteral("仓库"), QStringLiteral("二号库")));
  if (!shots.isEmpty()) w.grab().save(shots + QStringLiteral("/inventory.png"));
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N1"));
  QVERIFY(r);
  if (!shots.isEmpty()) w.grab().save(shots + QStringLiteral("/sales.png"));

  QStringList modal;
  TFormHost host = FormHost();
  // Records each modal window by object name and returns 0 without showing it.
  host.runModal = [&](QWidget* f) {
    modal << f->objectName();
    return 0;
  };
  SetFormHost(host);
  r->tbPrint->trigger();
  // Printing opens only the preview.
  QCOMPARE(modal, QStringList{QStringLiteral("frmPrintPreview")});
  // the print-out lists every row with the list's visible columns
  const TPrintLayout layout = r->frxReport1.Prepare();
  QVERIFY(layout.PageCount() >= 1);
  QStringList texts;
  for (const TPrintedPage& page : layout.Pages) texts << page.Texts();
  QVERIFY(texts.join(QLatin1Char('|')).contains(QStringLiteral("销售报表")));
  QVERIFY(texts.contains(QStringLiteral("CC0001")));
  QVERIFY(texts.contains(QStringLiteral("CC0002")));
  QVERIFY(texts.contains(QStringLiteral("O'Brien垫片")));
  // Bill CC0000 lies outside the default range and is not printed.
  QVERIFY(!texts.contains(QStringLiteral("CC0000")));
  QTemporaryDir dir;
  const QString pdf = (shots.isEmpty() ? dir.path() : shots) + QStringLiteral("/sales.pdf");
  r->frxReport1.ExportPdf(pdf);
  QFile f(pdf);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The written file must begin with the PDF header.
  QCOMPARE(f.read(5), QByteArray("%PDF-"));
  // 打印设置 opens the template dialog
  r->tbPrintSetting->trigger();
  // 打印设置 adds a second modal window.
  QCOMPARE(modal.size(), 2);
  // Resets the host by hand; this function uses no scope guard.
  SetFormHost({});
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

void TestReportWindows::transferCountsOnceAndShortageIsNegative() {
  // a transfer worth 10 is two rows of 4 × 2.5; a count finds 2 × 1.1 more and 3 × 2 less
  const int transfer = F.Bill(*A, QStringLiteral("DC0001"), QDateTime(F.first, QTime(14, 0)));
  F.Line(*A, transfer, 1, 311, "H", F.store1, F.screw, 4, QStringLiteral("2.5"));
  // Movement 311 takes 4 screws out of store1 (H) and into store2 (S).
  F.Line(*A, transfer, 2, 311, "S", F.store2, F.screw, 4, QStringLiteral("2.5"));
  const int count = F.Bill(*A, QStringLiteral("PD0001"), QDateTime(F.first, QTime(15, 0)));
  F.Line(*A, count, 1, 701, "S", F.store1, F.washer, 2, QStringLiteral("1.1"));
  F.Line(*A, count, 2, 702, "H", F.store1, F.screw, 3, QStringLiteral("2"));
  TfrmMain w;
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, QStringLiteral("N18"));
  QVERIFY(r);
  QCOMPARE(r->FList->RowCount(), 2);
  // The total is 10, not 20: the transfer is counted once.
  QCOMPARE(r->sbMoneyTotal->text(), QStringLiteral("10"));
  r = OpenReport(w, QStringLiteral("N4"));
  QVERIFY(r);
  QCOMPARE(r->FList->RowCount(), 2);
  QStringList money;
  for (int row = 0; row < 2; ++row) money << QString::number(r->FList->Value(row, QStringLiteral("MoneySubtotal")).toDouble());
  money.sort();
  // Sorted as text, "-6" precedes "2.2"; the shortage 3 × 2 is negative and the surplus 2 × 1.1 is
  // positive.
  QCOMPARE(money, (QStringList{QStringLiteral("-6"), QStringLiteral("2.2")}));
  // 2.2 − 6 = −3.8.
  QCOMPARE(r->sbMoneyTotal->text(), QStringLiteral("-3.8"));
  // the second unit's amount on screen: a quotient such as 66 ÷ 3 or 70 ÷ 3 with two decimals
  A->ExecSQL(QStringLiteral("update Material set Unit2Rate=3 where MaterialId=%1").arg(F.screw));
  r = OpenReport(w, QStringLiteral("N61"));
  QVERIFY(r);
  const int col = FindGridColumn(r->dbgMain, QStringLiteral("Unit2Amount"));
  QVERIFY(col >= 0);
  // An optional minus, digits, a point and exactly two decimals.
  static const QRegularExpression twoDecimals(QStringLiteral("^-?\\d+\\.\\d\\d$"));
  int quotients = 0;
  for (int row = 0; row < r->FList->RowCount(); ++row) {
    const QVariant value = r->dbgMain->model()->index(row, col).data();
    if (value.isNull()) continue;  // no second unit: nothing is shown
    const QString shown = value.toString();
    QVERIFY2(twoDecimals.match(shown).hasMatch(), qPrintable(shown));
    ++quotients;
  }
  // At least one row has a second unit.
  QVERIFY(quotients > 0);
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

QTEST_MAIN(TestReportWindows)
#include "test_report_windows.moc"
