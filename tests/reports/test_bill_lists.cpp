// The seven bill lists opened from the main window (SQLite and MariaDB): the lines each
// list shows, 新增 / 修改 / double click opening the bill window of its kind, deleting a
// bill, and printing the current bill through its template, narrowed to the lines the
// list holds.
#include "BillLists.h"
#include "KorvathUtils.h"
#include "QXWidgets.h"
#include "ReportFixture.h"
#include "TPrintFormat.h"
#include "TPrintSet.h"
#include "TfrmBaseBill.h"
#include "TfrmBasePrintSet.h"
#include "TGridLayout.h"
#include "TMainEntries.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace {
// The warning expected, word for word, when an operator without the right triggers 新增.
const QString kRefused = QStringLiteral("对不起,你没有操作“打开”功能的权限!");
}

// Each test runs on a fresh schema from init, where A is the database agent; init stops early when
// A is null, leaving the fixture unfilled.
class TestBillLists : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void eachListShowsItsLines_data();
  void eachListShowsItsLines();
  void newAndEditOpenTheBillWindow_data();
  void newAndEditOpenTheBillWindow();
  void deleteAsksAndRefusesPostedBills();
  void printsTheCurrentBill_data();
  void printsTheCurrentBill();
  void configuredTemplateGone_data();
  void configuredTemplateGone();
  void layoutsShowTheirColumns_data();
  void layoutsShowTheirColumns();

private:
  // Null when the opened report is not a TfrmBillListReport, which each test then fails on.
  TfrmBillListReport* Open(TfrmMain& w, const QString& item) { return qobject_cast<TfrmBillListReport*>(OpenReport(w, item)); }
  // 0 when no bill carries the code.
  int BillIdOf(const QString& code) { return A->GetFieldInt(QStringLiteral("select BillId from MDocument where BillCode=%1").arg(QuotedStr(code)), 0); }
  // Returns the first list row whose BillCode equals code, or -1 when none does.
  int RowOf(TfrmBillListReport* r, const QString& code) {
    for (int i = 0; i < r->FList->RowCount(); ++i)
      if (r->FList->Value(i, QStringLiteral("BillCode")).toString() == code) return i;
    return -1;
  }
  // Modal windows are recorded instead of run: a bill window as "class billId" (with
  // " max" when maximised), the template dialog as "TfrmPrintSet section", others by name.
  void RecordModal() {
    // Only runModal is replaced; the recorder returns 0 at once, so no dialog blocks the test, and
    // cleanup puts the default host back. A TfrmMatIn window for bill 7 is recorded as "TfrmMatIn
    // 7", a new one as "TfrmMatIn 0".
    FModal.clear();
    TFormHost host = FormHost();
    host.runModal = [this](QWidget* f) {
      // Bill windows are checked before the template dialog, and anything else falls back to its
      // objectName, such as frmPrintPreview.
      if (const auto* bill = qobject_cast<TfrmBaseBill*>(f))
        FModal << QStringLiteral("%1 %2%3")
                      .arg(QString::fromLatin1(f->metaObject()->className()))
                      .arg(bill->FBillId)
                      .arg(f->windowState() & Qt::WindowMaximized ? QStringLiteral(" max") : QString());
      else if (const auto* set = qobject_cast<TfrmBasePrintSet*>(f))
        FModal << QStringLiteral("TfrmPrintSet ") + set->FFormClassName;
      else
        FModal << f->objectName();
      return 0;
    };
    SetFormHost(host);
  }

  // Reset and refilled by every init, so ids never carry over between tests.
  TReportFixture F;
  QStringList FModal;
};

void TestBillLists::init() {
  StartSchemaTest();
  if (!A) return;
  F = TReportFixture();
  F.Fill(*A);
  // a project receipt and return, a transfer and a stock count, this month
  const QDateTime day(F.first.addDays(3), QTime(14, 0));
  const QString project = QStringLiteral("NULL, %1, NULL").arg(F.project);
  const int receipt = F.Bill(*A, QStringLiteral("GCRK0001"), day);
  // The project receipt brings 3 screws into store1 at price 2.
  F.Line(*A, receipt, 1, 101, "S", F.store1, F.screw, 3, QStringLiteral("2"), project);
  const int ret = F.Bill(*A, QStringLiteral("GCTL0001"), day);
  // Movement 262 returns 1 screw to store1 for the project.
  F.Line(*A, ret, 1, 262, "S", F.store1, F.screw, 1, QStringLiteral("0"), project);
  const int transfer = F.Bill(*A, QStringLiteral("DC0001"), day);
  // A transfer is two lines, the H side leaving store1 and the S side entering store2West, which
  // the transfer list's two store roots filter apart.
  F.Line(*A, transfer, 1, 311, "H", F.store1, F.screw, 5, QStringLiteral("0"));
  F.Line(*A, transfer, 2, 311, "S", F.store2West, F.screw, 5, QStringLiteral("0"));
  const int count = F.Bill(*A, QStringLiteral("PD0001"), day);
  // The count records a gain of 2 screws (701, S) and a loss of 2 washers (702, H).
  F.Line(*A, count, 1, 701, "S", F.store1, F.screw, 2, QStringLiteral("0"));
  F.Line(*A, count, 2, 702, "H", F.store2East, F.washer, 2, QStringLiteral("0"));
  // The print templates are copied into the database folder for the print tests.
  CopyTestResources(FDb->Folder(), {QStringLiteral("Template")});
  StartSession(QStringLiteral("Admin"), QString());
  // The company name the printed titles are built from, as in " 甲公司出仓单 ".
  App->FUserName = QStringLiteral("甲公司");
  FModal.clear();
}

void TestBillLists::cleanup() {
  // Restores the default form host that RecordModal replaced.
  SetFormHost({});
  // bill windows that 新增 opened stay open for the next 新增
  // (deleting one may take others with it)
  QList<QPointer<QWidget>> bills;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmBaseBill*>(w)) bills << w;
  for (const QPointer<QWidget>& w : bills) delete w.data();
  FinishSchemaTest();
}

void TestBillLists::eachListShowsItsLines_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("caption");
  // dated says whether the list has a begin date field; the transfer and count lists have none.
  QTest::addColumn<bool>("dated");
  QTest::addColumn<QStringList>("lines");  // bill code per line, sorted
  QTest::newRow("goods receipt") << "N11" << "进仓报表" << true << QStringList{"JC0001", "JC0001"};
  // last month's CC0000 is outside the range; the bill of the last day, late, is inside
  QTest::newRow("goods issue") << "N12" << "出仓报表" << true << QStringList{"CC0001", "CC0001", "CC0002"};
  QTest::newRow("project issue") << "miProjectIssueReport" << "工程发料表" << true << QStringList{"GCFL0001"};
  QTest::newRow("project return") << "miProjectReturnReport" << "工程退料表" << true << QStringList{"GCTL0001"};
  QTest::newRow("project receipt") << "miProjectInReport" << "工程入库表" << true << QStringList{"GCRK0001"};
  // Both sides of the transfer appear, and both count lines.
  QTest::newRow("transfer") << "N18" << "调仓报表" << false << QStringList{"DC0001", "DC0001"};
  QTest::newRow("stock count") << "N4" << "盘点报表" << false << QStringList{"PD0001", "PD0001"};
}

void TestBillLists::eachListShowsItsLines() {
  QFETCH(QString, item);
  QFETCH(QString, caption);
  QFETCH(bool, dated);
  QFETCH(QStringList, lines);
  // A fresh main window per data row; the report opens as its maximised MDI child.
  TfrmMain w;
  w.show();
  TfrmBillListReport* r = Open(w, item);
  QVERIFY(r);
  QCOMPARE(r->windowTitle(), caption);
  QVERIFY(w.MDIClient->activeSubWindow()->isMaximized());
  QStringList codes;
  // Codes are sorted so the list's own row order doesn't matter.
  for (int i = 0; i < r->FList->RowCount(); ++i) codes << r->FList->Value(i, QStringLiteral("BillCode")).toString();
  codes.sort();
  QCOMPARE(codes, lines);
  QCOMPARE(r->dtpBegin != nullptr, dated);
  // All four toolbar actions show on every list.
  for (QAction* a : {r->tbNew, r->tbDelete, r->tbEdit, r->tbPrint}) QVERIFY(a->isVisible());
  QStringList roots;
  for (int i = 0; i < r->tvBase->topLevelItemCount(); ++i) roots << r->tvBase->topLevelItem(i)->text(0);
  // The tree's top-level captions must match the description's TreeRoots, order included.
  QCOMPARE(roots, r->Desc().TreeRoots);
  if (item == QStringLiteral("N18")) {
    // each store root filters one side of the transfer
    ClickNode(r->tvBase, TreeNode(r->tvBase, QStringLiteral("调出仓库"), QStringLiteral("一号库")));
    // 一号库 as the source leaves the single H line.
    QCOMPARE(r->FList->RowCount(), 1);
    QCOMPARE(r->FList->Value(0, QStringLiteral("DebitCredit")).toString(), QStringLiteral("H"));
    // 二号库 as destination keeps the S line into its child 二号库西, so a parent store takes in its
    // sub-stores.
    ClickNode(r->tvBase, TreeNode(r->tvBase, QStringLiteral("调入仓库"), QStringLiteral("二号库")));
    QCOMPARE(r->FList->RowCount(), 1);
    QCOMPARE(r->FList->Value(0, QStringLiteral("StoreId")).toInt(), F.store2West);
    // No line enters 一号库, so the list empties.
    ClickNode(r->tvBase, TreeNode(r->tvBase, QStringLiteral("调入仓库"), QStringLiteral("一号库")));
    QCOMPARE(r->FList->RowCount(), 0);
  }
  if (dated) {
    // moving the start back a month brings last month's lines in
    const int before = r->FList->RowCount();
    r->dtpBegin->setDate(F.first.addMonths(-1));
    r->tbRefresh->trigger();
    // first.addMonths(-1) is at or before first - 3, so CC0000 comes in for the goods issue list,
    // being the only bill of last month; every other dated list keeps its count.
    QCOMPARE(r->FList->RowCount(), before + (item == QStringLiteral("N12") ? 1 : 0));
  }
  // KORVATH_SHOT_DIR: a picture of the goods issue list
  const QString shots = qEnvironmentVariable("KORVATH_SHOT_DIR");
  if (!shots.isEmpty() && item == QStringLiteral("N12")) {
    w.resize(1280, 760);
    r->FList->SetCurrentRow(0);
    QCoreApplication::processEvents();
    w.grab().save(shots + QStringLiteral("/bill_list_out.png"));
  }
  // No message box was shown; on failure the last one is printed.
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

void TestBillLists::newAndEditOpenTheBillWindow_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("billCode");
  // formClass is the bill window class 修改 must open for billCode.
  QTest::addColumn<QString>("formClass");
  QTest::newRow("goods receipt list") << "N11" << "JC0001" << "TfrmMatIn";
  QTest::newRow("goods issue list") << "N12" << "CC0002" << "TfrmMatOut";
  QTest::newRow("project issue list") << "miProjectIssueReport" << "GCFL0001" << "TfrmProjectIssue";
  QTest::newRow("project return list") << "miProjectReturnReport" << "GCTL0001" << "TfrmProjectReturn";
  QTest::newRow("project receipt list") << "miProjectInReport" << "GCRK0001" << "TfrmProjectIn";
  QTest::newRow("transfer list") << "N18" << "DC0001" << "TfrmMatTransfer";
  QTest::newRow("stock count list") << "N4" << "PD0001" << "TfrmMatCheck";
}

void TestBillLists::newAndEditOpenTheBillWindow() {
  QFETCH(QString, item);
  QFETCH(QString, billCode);
  QFETCH(QString, formClass);
  TfrmMain w;
  w.show();
  TfrmBillListReport* r = Open(w, item);
  QVERIFY(r);
  // Recording starts after the list is open, so only the windows its actions open are counted.
  RecordModal();
  const int billId = BillIdOf(billCode);
  const int row = RowOf(r, billCode);
  QVERIFY(row >= 0);
  r->FList->SetCurrentRow(row);
  r->tbEdit->trigger();
  // No " max" suffix: the bill window opens modal and not maximised.
  const QString opened = QStringLiteral("%1 %2").arg(formClass).arg(billId);
  QCOMPARE(FModal, QStringList{opened});
  // a double click on a row opens that row's bill
  r->FList->SetCurrentRow(row == 0 ? 1 : 0);
  const QRect cell = r->dbgMain->visualRect(r->dbgMain->model()->index(row, 0));
  // The cell of the bill's own row is clicked, then double-clicked, as a user would.
  QTest::mouseClick(r->dbgMain->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(r->dbgMain->viewport(), Qt::LeftButton, {}, cell.center());
  QCOMPARE(FModal, (QStringList{opened, opened}));
  // 新增: a new bill of the kind, modal and not maximised
  r->tbNew->trigger();
  // 新增 opens a third window of the same class, with bill id 0.
  QCOMPARE(FModal.size(), 3);
  QCOMPARE(FModal.last(), QStringLiteral("%1 0").arg(formClass));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // an operator without the right to open the bill window is refused
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('clerk', '')"));
  const int admin = App->FOprID;
  App->FOprID = A->GetFieldInt(QStringLiteral("select OperatorId from PV_Operator where OperatorName='clerk'"), 0);
  r->tbNew->trigger();
  App->FOprID = admin;
  // Nothing was recorded, and the only warning is the refusal.
  QCOMPARE(FModal.size(), 3);
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")), QStringList{kRefused});
  // an empty list: 修改 opens nothing
  FMsgs->Clear();
  // Typing a material that no line has and pressing Return empties the list.
  TypeText(r->ledtMaterial, QStringLiteral("没有这种物料"));
  QTest::keyClick(r->ledtMaterial, Qt::Key_Return);
  QCOMPARE(r->FList->RowCount(), 0);
  r->tbEdit->trigger();
  r->tbPrint->trigger();
  r->tbDelete->trigger();
  // the transfer and count lists print the list itself (an empty one too), never a bill
  const bool printsList = formClass == QLatin1String("TfrmMatTransfer") || formClass == QLatin1String("TfrmMatCheck");
  // 3 means the empty list opened nothing; the two lists that print themselves add their preview
  // as a fourth.
  QCOMPARE(FModal.size(), printsList ? 4 : 3);
  if (printsList) QVERIFY2(!FModal.last().startsWith(formClass), qPrintable(FModal.last()));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
}

void TestBillLists::deleteAsksAndRefusesPostedBills() {
  const int receipt = BillIdOf(QStringLiteral("JC0001"));
  // A payable for JC0001 makes it posted, which delete must refuse.
  CreatePayable(*A, receipt);
  // Counts of bills, lines and payables plus all stock rows, compared before and after each
  // delete.
  auto snapshot = [&] { return BooksSnapshot(*A, QStringLiteral("FPayable")); };
  const QStringList before = snapshot();
  TfrmMain w;
  w.show();
  // a posted receipt: asked, refused, nothing changed
  TfrmBillListReport* in = Open(w, QStringLiteral("N11"));
  QVERIFY(in);
  // Row 1 is JC0001's second line; both of the list's rows belong to that bill.
  in->FList->SetCurrentRow(1);
  // Answers are queued before the trigger, one per question box, so this Yes confirms the delete
  // that is then refused.
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  in->tbDelete->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("确定要删除该单据吗？")});
  QCOMPARE(FMsgs->Last(), QStringLiteral("已记账不能删除"));
  QCOMPARE(snapshot(), before);
  // The list still holds both lines of the refused bill.
  QCOMPARE(in->FList->RowCount(), 2);

  // a project issue: No keeps it; Yes deletes it, gives the stock back and lists again
  FMsgs->Clear();
  TfrmBillListReport* issue = Open(w, QStringLiteral("miProjectIssueReport"));
  QVERIFY(issue);
  QCOMPARE(issue->FList->RowCount(), 1);
  issue->FList->SetCurrentRow(0);
  // No leaves the books exactly as they were.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  issue->tbDelete->trigger();
  QCOMPARE(snapshot(), before);
  // Read before the delete: giving the issue back adds its 10 screws to store1.
  const double onHand = StockOnHand(*A, F.store1, F.screw, 0);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  issue->tbDelete->trigger();
  QVERIFY(FMsgs->unexpected.isEmpty());
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocument where BillCode='GCFL0001'"), -1), 0);
  // Movement 261 lines were only in GCFL0001, so none may remain.
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocumentDetail where MovementId=261"), -1), 0);
  QCOMPARE(StockOnHand(*A, F.store1, F.screw, 0), onHand + 10);
  // The list reloads after the delete and is now empty.
  QCOMPARE(issue->FList->RowCount(), 0);
}

void TestBillLists::printsTheCurrentBill_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("billCode");
  QTest::addColumn<QString>("narrow");          // typed into the search field first; empty: none
  // Each entry is an object name and its expected text, split at the first '='.
  QTest::addColumn<QStringList>("texts");       // object=text
  QTest::addColumn<QStringList>("printed");     // materials on the print-out
  QTest::addColumn<QStringList>("notPrinted");
  // The same month as the fixture, computed again from the clock.
  const QDate first = FirstDayOfMonth(QDate::currentDate()), last = LastDayOfMonth(QDate::currentDate());
  const QString screw = QStringLiteral("螺丝"), washer = QStringLiteral("O'Brien垫片");
  // 30 × 3.3333 = 99.999 of the two lines' 115.049
  QTest::newRow("goods issue narrowed to one material")
      << "N12" << "CC0001" << screw
      << QStringList{"meTitle= 甲公司出仓单 ", "meBillDate=" + last.toString(QStringLiteral("yyyy年MM月dd")), "meBillCode=CC0001",
                     "meClientName=张三", "meStoreName=一号库", "meTotal=¥100.00", "meTotalGreat=壹佰元整", "meOperator=Admin"}
      << QStringList{screw} << QStringList{washer};
  // The whole sale, 99.999 + 15.05 = 115.049, prints rounded as ¥115.05, and its create date
  // carries the bill's 18:30:15.
  QTest::newRow("goods issue, whole bill") << "N12" << "CC0001" << ""
                                           << QStringList{"meTotal=¥115.05", "meTotalGreat=壹佰壹拾伍元零伍分",
                                                          "meCreateDate=" + last.toString(QStringLiteral("yyyy-MM-dd")) + " 18:30:15"}
                                           << QStringList{screw, washer} << QStringList{};
  // 100 × 2.5 + 50 × 1.1; the date with its time
  QTest::newRow("goods receipt") << "N11" << "JC0001" << ""
                                 << QStringList{"meTitle= 甲公司进仓单 ", "meBillDate=" + first.toString(QStringLiteral("yyyy-MM-dd")) + " 09:00:00",
                                                "meTotal=¥305.00", "meTotalGreat=叁佰零伍元整"}
                                 << QStringList{screw, washer} << QStringList{};
  // A bill of zero-price lines prints its total as .00 and names the project.
  QTest::newRow("project issue, total 0") << "miProjectIssueReport" << "GCFL0001" << ""
                                          << QStringList{"meBillDate=" + first.addDays(2).toString(QStringLiteral("yyyy-MM-dd")),
                                                         "meProjectName=一号工程", "meTotal=.00"}
                                          << QStringList{screw} << QStringList{};
  // no default template: the built-in layout, no total
  QTest::newRow("project receipt") << "miProjectInReport" << "GCRK0001" << ""
                                   << QStringList{"meBillCode=GCRK0001", "meProjectName=一号工程",
                                                  "meBillDate=" + first.addDays(3).toString(QStringLiteral("yyyy-MM-dd"))}
                                   << QStringList{screw} << QStringList{};
}

void TestBillLists::printsTheCurrentBill() {
  QFETCH(QString, item);
  QFETCH(QString, billCode);
  QFETCH(QString, narrow);
  QFETCH(QStringList, texts);
  QFETCH(QStringList, printed);
  QFETCH(QStringList, notPrinted);
  TfrmMain w;
  w.show();
  TfrmBillListReport* r = Open(w, item);
  QVERIFY(r);
  // Narrowing first means the print must follow the narrowed list, e.g. only the screw line of
  // CC0001.
  if (!narrow.isEmpty()) {
    TypeText(r->ledtMaterial, narrow);
    QTest::keyClick(r->ledtMaterial, Qt::Key_Return);
  }
  // sorted by a title click (bill code, descending): the print follows the list's rows
  QHeaderView* header = r->dbgMain->horizontalHeader();
  const int codeColumn = r->FList->GridColumn(QStringLiteral("BillCode"));
  QVERIFY(codeColumn >= 0);
  // True when any shown row maps to a different source row, i.e. the header sort reordered the
  // list.
  auto sortedDiffers = [&] {
    for (int i = 0; i < r->FList->RowCount(); ++i)
      if (r->FList->SortModel()->mapToSource(r->FList->SortModel()->index(i, 0)).row() != i) return true;
    return false;
  };
  // one of the two directions differs from the statement's own order
  for (int click = 0; click < 2 && !sortedDiffers(); ++click)
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(codeColumn) + 5, 5));
  // Only when the first and last codes differ must some direction reorder the rows; a list of one
  // bill may stay in source order.
  if (r->FList->RowCount() > 1 && r->FList->Value(0, QStringLiteral("BillCode")) != r->FList->Value(r->FList->RowCount() - 1, QStringLiteral("BillCode")))
    QVERIFY(sortedDiffers());
  // Row count and current row are saved to check the list is left as it was after printing.
  const int rows = r->FList->RowCount();
  const int row = RowOf(r, billCode);
  QVERIFY(row >= 0);
  r->FList->SetCurrentRow(row);
  // Recording starts after the sort clicks, so only what print opens is recorded.
  RecordModal();
  r->tbPrint->trigger();
  // The only modal is the preview; no bill window opens.
  QCOMPARE(FModal, QStringList{QStringLiteral("frmPrintPreview")});
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  for (const QString& t : texts) {
    // section keeps everything after the first '=' as the text, so "meTotal=¥100.00" gives name
    // meTotal and text ¥100.00.
    const QString name = t.section(QLatin1Char('='), 0, 0), text = t.section(QLatin1Char('='), 1);
    TPrintObject* m = r->frxReport1.FindText(name);
    QVERIFY2(m, qPrintable(name));
    QCOMPARE(m->Text, text);
  }
  // the print-out holds the bill's lines that the list holds, and only those
  int lines = 0;
  // Counts the list rows of this bill, e.g. 1 for CC0001 narrowed to 螺丝 and 2 for the whole bill.
  for (int i = 0; i < r->FList->RowCount(); ++i) lines += r->FList->Value(i, QStringLiteral("BillCode")).toString() == billCode;
  QCOMPARE(r->PrintLines()->rowCount(), lines);
  // The BillCode index comes from the list's Rows model and is used on PrintLines, so both share
  // their columns.
  const int printedCode = r->FList->Rows()->FieldIndex(QStringLiteral("BillCode"));
  for (int i = 0; i < lines; ++i)
    QCOMPARE(r->PrintLines()->index(i, printedCode).data(Qt::EditRole).toString(), billCode);
  QStringList pageTexts;
  // Prepare lays out the pages; materials are looked for among the texts of all of them.
  for (const TPrintedPage& page : r->frxReport1.Prepare().Pages) pageTexts << page.Texts();
  for (const QString& m : printed) QVERIFY2(pageTexts.contains(m), qPrintable(m));
  for (const QString& m : notPrinted) QVERIFY2(!pageTexts.contains(m), qPrintable(m));
  // the list is as it was, at the same row
  QCOMPARE(r->FList->RowCount(), rows);
  QCOMPARE(r->FList->CurrentRow(), row);
  // a bill without a remark leaves the template's own text
  if (TPrintObject* remark = r->frxReport1.FindText(QStringLiteral("meMainRemark"))) {
    // A freshly loaded copy of the same form class's template gives the unedited remark text.
    TPrintReport fresh;
    LoadListTemplate(fresh, r->Desc().Print.FormClass, QString());
    QCOMPARE(remark->Text, fresh.FindText(QStringLiteral("meMainRemark"))->Text);
  }
  // KORVATH_SHOT_DIR: the narrowed print-out as PDF
  const QString shots = qEnvironmentVariable("KORVATH_SHOT_DIR");
  if (!shots.isEmpty() && !narrow.isEmpty()) r->frxReport1.ExportPdf(shots + QStringLiteral("/bill_list_print.pdf"));
}

void TestBillLists::configuredTemplateGone_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("billCode");
  QTest::addColumn<QString>("formClass");
  QTest::newRow("goods issue list") << "N12" << "CC0001" << "TfrmMatOut";
  QTest::newRow("project receipt list") << "miProjectInReport" << "GCRK0001" << "TfrmProjectIn";
}

void TestBillLists::configuredTemplateGone() {
  QFETCH(QString, item);
  QFETCH(QString, billCode);
  QFETCH(QString, formClass);
  // The configured template path points into the database folder at a file nothing here creates.
  WriteTemplatePath(formClass, FDb->Folder() + QStringLiteral("/gone.fr3"));
  TfrmMain w;
  w.show();
  TfrmBillListReport* r = Open(w, item);
  QVERIFY(r);
  const int row = RowOf(r, billCode);
  r->FList->SetCurrentRow(row);
  RecordModal();
  // Print must report the missing template and stop: no preview, current row unchanged.
  r->tbPrint->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("找不到打印模板")});
  QVERIFY(FModal.isEmpty());
  QCOMPARE(r->FList->CurrentRow(), row);
  // 打印设置 edits the section of the bill kind
  FMsgs->Clear();
  r->tbPrintSetting->trigger();
  QCOMPARE(FModal, QStringList{QStringLiteral("TfrmPrintSet ") + formClass});
}

void TestBillLists::layoutsShowTheirColumns_data() {
  QTest::addColumn<QString>("formClass");
  // One data row per description of both the bill lists and the stock reports, named by its form
  // class.
  for (const QList<TReportDesc>* descs : {&BillListDescs(), &StockReportDescs()})
    for (const TReportDesc& d : *descs) QTest::newRow(qPrintable(d.FormClass)) << d.FormClass;
}

void TestBillLists::layoutsShowTheirColumns() {
  QFETCH(QString, formClass);
  // the layout files shipped beside the program
  CopyTestResources(FDb->Folder(), {QStringLiteral("GridFormat")});
  QList<TGridColumn> layout;
  // The test fails when the layout file for this class's dbgMain can't be read.
  QVERIFY(ReadGridLayout(GridLayoutFile(formClass, QStringLiteral("dbgMain")), layout));
  QString item;
  // The last main entry with this form class supplies the action to trigger.
  for (const TMainEntry& e : MainEntries())
    if (e.FormClass == formClass) item = e.ObjectName;
  QVERIFY(!item.isEmpty());
  TfrmMain w;
  w.resize(1280, 760);
  w.show();
  TfrmBaseKVReport* r = OpenReport(w, item);
  QVERIFY(r);
  // The fixture must give this report at least one row.
  QVERIFY(r->FList->RowCount() > 0);
  // every column names a field of the report's view, and the grid shows the visible ones
  // with their titles, in order (the cost column of the other costing method hidden)
  const QString hiddenCost = App->FEnableAverageCost ? QStringLiteral("StandardCost") : QStringLiteral("AverageCost");
  QStringList expected;
  for (const TGridColumn& c : layout) {
    QVERIFY2(r->FList->HasField(c.FieldName), qPrintable(c.FieldName));
    QVERIFY2(!c.Title.isEmpty(), qPrintable(c.FieldName));
    // Only visible columns other than the hidden cost are expected, in the layout file's order.
    if (c.Visible && c.FieldName != hiddenCost) expected << c.Title;
  }
  QStringList shown;
  QHeaderView* header = r->dbgMain->horizontalHeader();
  // Walks visual positions through logicalIndex, so the titles compare in the order shown and
  // hidden sections drop out.
  for (int v = 0; v < header->count(); ++v)
    if (!header->isSectionHidden(header->logicalIndex(v)))
      shown << r->dbgMain->model()->headerData(header->logicalIndex(v), Qt::Horizontal, Qt::DisplayRole).toString();
  QCOMPARE(shown, expected);
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  // KORVATH_SHOT_DIR: a picture of each window (the stock on hand with a store chosen)
  const QString shots = qEnvironmentVariable("KORVATH_SHOT_DIR");
  if (!shots.isEmpty()) {
    if (formClass == QStringLiteral("TfrmInventoryReport"))
      ClickNode(r->tvBase, TreeNode(r->tvBase, QStringLiteral("仓库"), QStringLiteral("二号库")));
    // Reports without a tree skip expanding it.
    if (r->tvBase->topLevelItemCount() > 0) r->tvBase->expandAll();
    r->FList->SetCurrentRow(0);
    QCoreApplication::processEvents();
    w.grab().save(shots + QLatin1Char('/') + formClass + QStringLiteral(".png"));
  }
}

QTEST_MAIN(TestBillLists)
#include "test_bill_lists.moc"
