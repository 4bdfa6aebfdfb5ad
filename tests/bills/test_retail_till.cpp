// The till as a cashier drives it: scans, the keys, payment and change, completing a
// sale and starting the next, refused sales staying on screen, the close question, and
// a database connection lost in the middle of a sale.
#include "BillWindowSupport.h"
#include "BillWindows.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TIniFile.h"
#include "TMainEntries.h"
#include "TfrmMatRetail.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>

namespace {
const QString kLost = QStringLiteral("数据库连接已断开，本次操作没有完成。请检查网络和数据库服务器后再操作一次，程序会重新连接数据库。");

int MaterialRows(TfrmMatRetail& w) {
  int n = 0;
  for (int r = 0; r < w.VTableDetail()->RecordCount(); ++r) n += !w.VTableDetail()->Value(r, QStringLiteral("MaterialId")).isNull();
  return n;
}

QString FocusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)"); }

// A count read on a connection of its own, so the program's connection is left alone.
int CountOutside(const TConnectionInfo& info, const QString& sql) {
  int n = -1;
  {
    QSqlDatabase db = OpenDatabaseConnection(info, QStringLiteral("till_checker"));
    QSqlQuery q(db);
    if (q.exec(sql) && q.next()) n = q.value(0).toInt();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("till_checker"));
  return n;
}
}  // namespace

class TestRetailTill : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void tillLayoutAndEntry();
  void scansMergeAndKeysEditRows();
  void screenFollowsScans();
  void paymentAndChange();
  void completedSaleStartsTheNext();
  void refusedSaleStaysOnScreen();
  void escapeAsksAndRemembers();
  void lostConnectionKeepsTheSale();
  void lostConnectionEndsItsTransaction();

private:
  // Ends the program's session under it: killed by the server, or the file connection
  // closed. Returns the killed session's id (0 on SQLite).
  int CutConnection() {
    if (A->DBType() != QXDBT_MYSQL) {
      DM->Database().close();
      return 0;
    }
    const int session = A->GetFieldInt(QStringLiteral("select CONNECTION_ID()"), 0);
    {
      QSqlDatabase killer = OpenDatabaseConnection(FDb->Info(), QStringLiteral("till_killer"));
      QSqlQuery q(killer);
      if (!q.exec(QStringLiteral("KILL %1").arg(session))) qWarning("KILL failed: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("till_killer"));
    QTest::qWait(200);
    return session;
  }
  void Open(TfrmMatRetail& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
  }
  void StartSale(TfrmMatRetail& w) {
    TypeText(w.edtStore, QStringLiteral("一号库"));
    w.edtClient->setFocus();
    TypeText(w.edtClient, QStringLiteral("零售客户"));
    QTest::keyClick(w.edtClient, Qt::Key_Return);
    QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
  }
  void Scan(TfrmMatRetail& w, const QString& code) {
    QTest::keyClicks(w.edtBarcode, code);
    QTest::keyClick(w.edtBarcode, Qt::Key_Return);
  }
  void Pay(TfrmMatRetail& w, const QString& typed) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QCOMPARE(FocusName(), QStringLiteral("edtPayMoney"));
    w.edtPayMoney->clear();
    QTest::keyClicks(w.edtPayMoney, typed);
    QTest::keyClick(w.edtPayMoney, Qt::Key_Return);
  }
  void Complete(TfrmMatRetail& w) { QTest::keyClick(w.edtReturnMoney, Qt::Key_Return); }

  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  std::unique_ptr<TModalAnswers> FModal;
  TDBAgent* A = nullptr;
};

void TestRetailTill::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FModal = std::make_unique<TModalAnswers>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  A = PrepareBillTest(*FDb);
  QVERIFY(A);
  // 5 十元商品 AB10 at 10; 6 and 7 at 0.10 and 0.20
  const char* materials[] = {"('B010','十元商品','AB10',1,6,10,9,6,0,NULL,1,'2026-01-01 00:00:00')",
                             "('C001','一角','6901',1,0.05,0.1,0.1,0.05,0,NULL,1,'2026-01-01 00:00:00')",
                             "('C002','两角','6902',1,0.1,0.2,0.2,0.1,0,NULL,1,'2026-01-01 00:00:00')"};
  for (const char* m : materials)
    A->ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, Barcode, UnitId, PurchasePrice, RetailPrice, MassPrice, "
                              "StandardCost, AverageCost, Weight, CreatorId, CreateDate) values ") +
               QString::fromUtf8(m));
  for (int m = 1; m <= 7; ++m) UpdateStock(*A, 1, m, 0, 100);
}

void TestRetailTill::cleanup() {
  if (FModal) QCOMPARE(FModal->unexpected, QStringList());
  if (FMsgs) QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char('|'))));
  A = nullptr;
  FDb.reset();
  FModal.reset();
  FMsgs.reset();
}

void TestRetailTill::tillLayoutAndEntry() {
  // 零售 opens the till without the rights check, from the menu and the tool bar
  const TMainEntry* e = FindMainEntry(QStringLiteral("miRetail"));
  QVERIFY(e);
  QCOMPARE(e->Caption, QStringLiteral("零售"));
  QVERIFY(!e->RightRequired);
  QCOMPARE(e->How, TOpenHow::ModalMaximized);
  QCOMPARE(EntryOfAction(QStringLiteral("actMatRetail")), e);
  std::unique_ptr<QWidget> made(BillWindowFactory(e->FormClass)());
  QVERIFY(qobject_cast<TfrmMatRetail*>(made.get()));

  TfrmMatRetail w;
  Open(w);
  QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
  QVERIFY(w.windowState() & Qt::WindowMaximized);
  // a new sale hides the framework's tool bar, title, author and weight
  for (QWidget* hidden : {static_cast<QWidget*>(w.tbBill), static_cast<QWidget*>(w.lblTitle), static_cast<QWidget*>(w.dbedtOperator),
                          static_cast<QWidget*>(w.dbedtOperateTime), static_cast<QWidget*>(w.ledtSumWeight)})
    QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
  QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblStore"))->text(), QStringLiteral("柜台："));
  QCOMPARE(w.dbedtCashier->text(), QStringLiteral("Admin"));
  QVERIFY(!w.dbedtBillDate->isEnabled() && !w.dbedtBillCode->isEnabled());
  QVERIFY(w.plHelp->isVisible());
  QCOMPARE(w.btnModifyPrice->text(), QStringLiteral("F1-修改售价"));
  for (QWidget* notTab : {static_cast<QWidget*>(w.edtBarcode), static_cast<QWidget*>(w.edtPayMoney), static_cast<QWidget*>(w.edtReturnMoney),
                          static_cast<QWidget*>(w.btnModifyPrice), static_cast<QWidget*>(w.btnExit)})
    QVERIFY2(!(notTab->focusPolicy() & Qt::TabFocus), qPrintable(notTab->objectName()));
  QVERIFY(w.edtReturnMoney->isReadOnly());
  // nothing remembered yet: the counter box takes the focus
  QCOMPARE(FocusName(), QStringLiteral("edtStore"));
  StartSale(w);
  // white on black while focused
  QCOMPARE(w.edtBarcode->palette().color(QPalette::Base), QColor(Qt::black));
  QCOMPARE(w.edtPayMoney->palette().color(QPalette::Base), QColor(Qt::white));
  QTest::keyClick(w.edtBarcode, Qt::Key_F10);
  QCOMPARE(w.edtBarcode->palette().color(QPalette::Base), QColor(Qt::white));
  QCOMPARE(w.edtPayMoney->palette().color(QPalette::Base), QColor(Qt::black));
  QCOMPARE(w.edtPayMoney->palette().color(QPalette::Text), QColor(Qt::white));
  w.hide();
}

void TestRetailTill::scansMergeAndKeysEditRows() {
  TfrmMatRetail w;
  Open(w);
  StartSale(w);
  for (int i = 0; i < 3; ++i) {
    Scan(w, QStringLiteral("690001"));
    QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
    QCOMPARE(w.edtBarcode->text(), QString());
  }
  QCOMPARE(MaterialRows(w), 1);
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("3"));
  QCOMPARE(Cell(w, 0, QStringLiteral("Price")), QStringLiteral("8"));  // retail price for a retail client
  // the totals and the grid's current row follow the scans at the next turn of the event
  // loop, once for any number of scans
  QCOMPARE(w.ledtSumMoney->text(), QStringLiteral("0"));
  QCoreApplication::processEvents();
  QCOMPARE(w.ledtSumMoney->text(), QStringLiteral("24"));
  QCOMPARE(w.dbgDetail->currentIndex().row(), w.VTableDetail()->RecNo());
  QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
  // typed in lower case, read in upper case
  QTest::keyClicks(w.edtBarcode, QStringLiteral("ab10"));
  QCOMPARE(w.edtBarcode->text(), QStringLiteral("AB10"));
  QTest::keyClick(w.edtBarcode, Qt::Key_Return);
  QCOMPARE(MaterialRows(w), 2);
  QCOMPARE(Cell(w, 1, QStringLiteral("MaterialName")), QStringLiteral("十元商品"));
  // F1: the price of the last row, F2 its quantity; Enter returns to the barcode box
  QTest::keyClick(w.edtBarcode, Qt::Key_F1);
  QCOMPARE(FocusName(), QStringLiteral("dbgDetail"));
  QCOMPARE(w.dbgDetail->currentIndex().row(), 1);
  QCOMPARE(w.GridField(w.dbgDetail->currentIndex().column()), QStringLiteral("Price"));
  QCOMPARE(w.VTableDetail()->RecordCount(), 2);  // the empty row being entered was given up
  TypeInCell(w, 1, QStringLiteral("Price"), QStringLiteral("9.5"));
  QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
  QTest::keyClick(w.edtBarcode, Qt::Key_F2);
  QCOMPARE(w.GridField(w.dbgDetail->currentIndex().column()), QStringLiteral("Amount"));
  TypeInCell(w, 1, QStringLiteral("Amount"), QStringLiteral("2"));
  QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
  QCoreApplication::processEvents();
  QCOMPARE(w.ledtSumMoney->text(), QStringLiteral("43"));
  // the next scan still merges into its row and the edited row keeps its values
  Scan(w, QStringLiteral("690001"));
  QCOMPARE(MaterialRows(w), 2);
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("4"));
  QCOMPARE(Cell(w, 1, QStringLiteral("Price")), QStringLiteral("9.5"));
  QCOMPARE(FMsgs->Texts(), QStringList());
  w.hide();
}

// Each scan draws only what it changed; what is on the screen after each turn of the event
// loop is what a full drawing of the grid, its row numbers and the totals shows, also
// once the rows no longer fit and the grid scrolls.
void TestRetailTill::screenFollowsScans() {
  for (int i = 0; i < 30; ++i)
    A->ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, Barcode, UnitId, PurchasePrice, RetailPrice, MassPrice, "
                              "StandardCost, AverageCost, CreatorId, CreateDate) values ('S%1', '货品%1', '77%1', 1, 1, 2, 2, 1, 0, 1, "
                              "'2026-01-01 00:00:00')")
                   .arg(i, 2, 10, QLatin1Char('0')));
  TfrmMatRetail w;
  Open(w);
  StartSale(w);
  QVERIFY(w.windowHandle());
  auto same = [&](QWidget* part) {
    const QPixmap shown = w.windowHandle()->screen()->grabWindow(w.winId()).copy(QRect(part->mapTo(&w, QPoint(0, 0)), part->size()));
    QImage drawn(part->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    part->render(&drawn);
    return shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawn;
  };
  QCoreApplication::processEvents();
  for (int i = 0; i < 30; ++i) {
    Scan(w, QStringLiteral("77%1").arg(i % 25, 2, 10, QLatin1Char('0')));  // the last five merge into rows scrolled away
    // the layout and the totals come at the next turn of the event loop, their drawing at the one after
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    QVERIFY2(same(w.dbgDetail->viewport()), qPrintable(QStringLiteral("grid after scan %1").arg(i + 1)));
    QVERIFY2(same(w.dbgDetail->verticalHeader()->viewport()), qPrintable(QStringLiteral("row numbers after scan %1").arg(i + 1)));
    QVERIFY2(same(w.ledtSumMoney), qPrintable(QStringLiteral("money total after scan %1").arg(i + 1)));
  }
  QCOMPARE(MaterialRows(w), 25);
  QCOMPARE(w.ledtSumMoney->text(), QStringLiteral("60"));
  QCOMPARE(w.dbgDetail->currentIndex().row(), w.VTableDetail()->RecNo());
  QVERIFY(w.dbgDetail->verticalScrollBar()->maximum() > 0);
  w.hide();
}

void TestRetailTill::paymentAndChange() {
  struct TCase {
    const char* name;
    QStringList scans;
    QString typed, shown, change;  // empty change: "付款不足"
  };
  const TCase cases[] = {
      {"exact", {QStringLiteral("690001")}, QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("0")},
      {"12.5 against 10", {QStringLiteral("AB10")}, QStringLiteral("12.5"), QStringLiteral("12.5"), QStringLiteral("2.5")},
      {"0.30 against 0.10 and 0.20", {QStringLiteral("6901"), QStringLiteral("6902")}, QStringLiteral("0.30"), QStringLiteral("0.30"), QStringLiteral("0")},
      {"letters ignored", {QStringLiteral("AB10")}, QStringLiteral("1a2b.5x"), QStringLiteral("12.5"), QStringLiteral("2.5")},
      {"one point only", {QStringLiteral("AB10")}, QStringLiteral("1..5"), QStringLiteral("1.5"), QString()},
      {"one cent short", {QStringLiteral("AB10")}, QStringLiteral("9.99"), QStringLiteral("9.99"), QString()},
      {"nothing typed", {QStringLiteral("AB10")}, QString(), QString(), QString()},
  };
  for (const TCase& c : cases) {
    FMsgs->Clear();
    TfrmMatRetail w;
    Open(w);
    StartSale(w);
    for (const QString& s : c.scans) Scan(w, s);
    Pay(w, c.typed);
    QVERIFY2(w.edtPayMoney->text() == c.shown, c.name);
    if (c.change.isEmpty()) {
      QVERIFY2(FMsgs->Texts(QStringLiteral("error")) == QStringList{QStringLiteral("付款不足")}, c.name);
      QVERIFY2(FocusName() == QStringLiteral("edtPayMoney"), c.name);
      QVERIFY2(w.edtReturnMoney->text().isEmpty(), c.name);
    } else {
      QVERIFY2(FMsgs->Texts().isEmpty(), qPrintable(QLatin1String(c.name) + FMsgs->Last()));
      QVERIFY2(w.edtReturnMoney->text() == c.change, qPrintable(QLatin1String(c.name) + QLatin1Char(' ') + w.edtReturnMoney->text()));
      QVERIFY2(FocusName() == QStringLiteral("edtReturnMoney"), c.name);
    }
    w.hide();
  }
}

void TestRetailTill::completedSaleStartsTheNext() {
  int billId = 0;
  {
    TfrmMatRetail w;
    Open(w);
    StartSale(w);
    Scan(w, QStringLiteral("690001"));
    Scan(w, QStringLiteral("690001"));
    Pay(w, QStringLiteral("20"));
    QCOMPARE(w.edtReturnMoney->text(), QStringLiteral("4"));
    Complete(w);
    QCOMPARE(FMsgs->Texts(), QStringList());
    const QList<QSqlRecord> heads = A->ReadRows(QStringLiteral("select BillId, BillCode from MDocument"));
    QCOMPARE(heads.size(), 1);
    billId = heads.first().value(0).toInt();
    QCOMPARE(heads.first().value(1).toString(), QStringLiteral("CC") + PadLeftZero(billId, 8));
    const QList<QSqlRecord> rows =
        A->ReadRows(QStringLiteral("select MovementId, DebitCredit, ClientId, StoreId, Amount, Cost, Price from MDocumentDetail"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0).toInt(), 601);
    QCOMPARE(rows[0].value(1).toString().trimmed(), QStringLiteral("H"));
    QCOMPARE(rows[0].value(2).toInt(), 1);
    QCOMPARE(rows[0].value(3).toInt(), 1);
    QCOMPARE(rows[0].value(4).toDouble(), 2.0);
    QVERIFY(TCurrency::FromVariant(rows[0].value(5)) == TCurrency::FromInt(4));  // the standard cost
    QVERIFY(TCurrency::FromVariant(rows[0].value(6)) == TCurrency::FromInt(8));
    QCOMPARE(StockOnHand(*A, 1, 1, 0), 98.0);
    // the next sale: empty, same counter and client, the focus on the barcode box
    QVERIFY(w.Document()->IsNew());
    QCOMPARE(MaterialRows(w), 0);
    QCOMPARE(w.edtPayMoney->text(), QString());
    QCOMPARE(w.edtReturnMoney->text(), QString());
    QCOMPARE(w.dbedtBillCode->text(), QString());
    QCOMPARE(w.edtStore->text(), QStringLiteral("一号库"));
    QCOMPARE(w.edtClient->text(), QStringLiteral("零售客户"));
    QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
    QVERIFY(!w.tbBill->isVisible());
    // and it completes on its own
    Scan(w, QStringLiteral("AB10"));
    Pay(w, QStringLiteral("10"));
    Complete(w);
    QCOMPARE(FMsgs->Texts(), QStringList());
    QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 2);
    QCOMPARE(StockOnHand(*A, 1, 5, 0), 99.0);
    QCOMPARE(StockOnHand(*A, 1, 1, 0), 98.0);
    w.hide();
  }
  // a stored sale opened from the sales list keeps the framework's commands
  TfrmMatRetail stored;
  stored.FBillId = billId;
  Open(stored);
  QVERIFY(stored.tbBill->isVisible() && stored.tbDeleteBill->isEnabled());
  QCOMPARE(MaterialRows(stored), 1);
  QCOMPARE(stored.edtClient->text(), QStringLiteral("零售客户"));
  QCOMPARE(stored.edtStore->text(), QStringLiteral("一号库"));
  stored.hide();
}

void TestRetailTill::refusedSaleStaysOnScreen() {
  UpdateStock(*A, 1, 1, 0, -99);  // one left
  TfrmMatRetail w;
  Open(w);
  StartSale(w);
  Scan(w, QStringLiteral("690001"));
  Scan(w, QStringLiteral("690001"));
  Pay(w, QStringLiteral("100"));
  Complete(w);
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("物料【螺丝】在仓库【一号库】中的库存不足！")});
  QCOMPARE(MaterialRows(w), 1);
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("2"));
  QVERIFY(w.Document()->IsNew());
  QCOMPARE(w.edtPayMoney->text(), QStringLiteral("100"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 1.0);
  // one less, but a client that does not exist: refused, the rows stay
  FMsgs->Clear();
  QTest::keyClick(w.edtReturnMoney, Qt::Key_F2);
  TypeInCell(w, 0, QStringLiteral("Amount"), QStringLiteral("1"));
  w.edtClient->clear();
  TypeText(w.edtClient, QStringLiteral("无此客户"));
  Pay(w, QStringLiteral("8"));
  Complete(w);
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{QStringLiteral("客户错误!")});
  QCOMPARE(MaterialRows(w), 1);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocumentDetail")), 0);
  // mended, the same sale completes once
  FMsgs->Clear();
  w.edtClient->clear();
  TypeText(w.edtClient, QStringLiteral("零售客户"));
  Complete(w);
  QCOMPARE(FMsgs->Texts(), QStringList());
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 1);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 0.0);
  w.hide();
}

void TestRetailTill::escapeAsksAndRemembers() {
  {
    TfrmMatRetail w;
    Open(w);
    StartSale(w);
    Scan(w, QStringLiteral("690001"));
    FMsgs->answers.enqueue(TMsgAnswer::Cancel);
    QTest::keyClick(w.edtBarcode, Qt::Key_Escape);
    QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("确定退出本销售界面吗？")});
    QVERIFY(w.isVisible());
    QCOMPARE(MaterialRows(w), 1);
    // from the change box, Cancel goes back to the barcode box
    Pay(w, QStringLiteral("10"));
    QCOMPARE(FocusName(), QStringLiteral("edtReturnMoney"));
    FMsgs->answers.enqueue(TMsgAnswer::Cancel);
    QTest::keyClick(w.edtReturnMoney, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
    QCOMPARE(MaterialRows(w), 1);
    // OK closes without asking about the unsaved rows, and remembers counter and client
    FMsgs->Clear();
    FMsgs->answers.enqueue(TMsgAnswer::Ok);
    QTest::keyClick(w.edtBarcode, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("确定退出本销售界面吗？")});
  }
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatRetailStoreName")), QStringLiteral("一号库"));
  QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("BillDefault"), QStringLiteral("frmMatRetailClientName")), QStringLiteral("零售客户"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from MDocument")), 0);
  // the next till starts with them, ready to scan
  TfrmMatRetail w;
  Open(w);
  QCOMPARE(w.edtStore->text(), QStringLiteral("一号库"));
  QCOMPARE(w.edtClient->text(), QStringLiteral("零售客户"));
  QCOMPARE(FocusName(), QStringLiteral("edtBarcode"));
  w.hide();
}

void TestRetailTill::lostConnectionKeepsTheSale() {
  TfrmMatRetail w;
  Open(w);
  StartSale(w);
  Scan(w, QStringLiteral("690001"));
  Scan(w, QStringLiteral("690001"));
  Pay(w, QStringLiteral("20"));
  // the program's session ends under it
  const int session = CutConnection();
  QVERIFY(A->DBType() != QXDBT_MYSQL || session > 0);
  Complete(w);
  QCOMPARE(FMsgs->Texts(), QStringList{kLost});
  QCOMPARE(MaterialRows(w), 1);
  QCOMPARE(Cell(w, 0, QStringLiteral("Amount")), QStringLiteral("2"));
  QVERIFY(w.Document()->IsNew());
  QCOMPARE(CountOutside(FDb->Info(), QStringLiteral("select count(*) from MDocument")), 0);
  QCOMPARE(CountOutside(FDb->Info(), QStringLiteral("select count(*) from MDocumentDetail")), 0);
  // the same sale saved again: the connection is reopened, the sale stored and moved once
  FMsgs->Clear();
  Complete(w);
  QCOMPARE(FMsgs->Texts(), QStringList());
  QVERIFY(w.Document()->IsNew());
  QCOMPARE(MaterialRows(w), 0);
  QCOMPARE(CountOutside(FDb->Info(), QStringLiteral("select count(*) from MDocument")), 1);
  QCOMPARE(CountOutside(FDb->Info(), QStringLiteral("select count(*) from MDocumentDetail")), 1);
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 98.0);
  if (session > 0) QVERIFY(A->GetFieldInt(QStringLiteral("select CONNECTION_ID()"), 0) != session);
  w.hide();
}

void TestRetailTill::lostConnectionEndsItsTransaction() {
  // cut off inside a write: the rest of that write fails too, nothing is carried over to
  // a new session, and the statement before the loss is not repeated
  {
    TTransaction tr(*A);
    A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('断线前')"));
    CutConnection();
    QVERIFY_THROWS_EXCEPTION(EConnectionLost, A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('断线时')")));
    QVERIFY(A->ConnectionLost());
    QVERIFY_THROWS_EXCEPTION(EConnectionLost, A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('同一事务')")));
  }
  QCOMPARE(FMsgs->Texts(), (QStringList{kLost, kLost}));
  // the next action reopens the connection; the vendors of the cut write are not there
  FMsgs->Clear();
  QCOMPARE(A->RecordCount(QStringLiteral("select * from Vendor where VendorName in ('断线前','断线时','同一事务')")), 0);
  QVERIFY(!A->ConnectionLost());
  A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('重连后')"));
  QCOMPARE(A->RecordCount(QStringLiteral("select * from Vendor where VendorName='重连后'")), 1);
  // the shared lists are read again on the new session
  QVERIFY(DM->ADOQryUnit->rowCount() > 0);
  QCOMPARE(FMsgs->Texts(), QStringList());
}

QTEST_MAIN(TestRetailTill)
#include "test_retail_till.moc"
