// Every entry of every menu of the main window, opened, used and closed twice, the way a
// user goes: through the menu item (and the tool button the second time), with the main
// window's own modal runner. A timer drives each modal window while it runs and closes it.
// A bill window opened again must be a new bill with its keys in place; the till must sell
// on its second opening as on its first.
#include "BillWindowSupport.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TMainEntries.h"
#include "TfrmHelp.h"
#include "TfrmMain.h"
#include "TfrmMatRetail.h"
#include "TestSupport.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
int MaterialRows(TfrmBaseBill& w) {
  int n = 0;
  for (int r = 0; r < w.VTableDetail()->RecordCount(); ++r) n += !w.VTableDetail()->Value(r, QStringLiteral("MaterialId")).isNull();
  return n;
}

// With KORVATH_SHOTS naming a folder, a picture of the window as drawn is kept there.
void Shot(QWidget* w, const QString& name) {
  const QString folder = qEnvironmentVariable("KORVATH_SHOTS");
  if (!folder.isEmpty()) w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QDateTime NowToSecond() {
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

// Column titles of the window's grids that are bare field names (letters, digits, "_").
QStringList EnglishHeadings(QWidget* form) {
  static const QRegularExpression fieldName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  QStringList found;
  for (QTableView* grid : form->findChildren<QTableView*>()) {
    if (!grid->isVisibleTo(form) || !grid->model()) continue;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
      if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0) continue;
      const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
      if (fieldName.match(title).hasMatch()) found << grid->objectName() + QLatin1Char('.') + title;
    }
  }
  return found;
}
}  // namespace

class TestEveryWindowTwice : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup() { Finish(); }
  void everyWindowTwice();

private:
  // Runs `open`, which blocks in a modal window's loop; a timer hands that window to
  // `drive`, which uses it and closes it. A window `drive` leaves open is closed by force
  // (the test has failed then). Returns the class of the window driven, empty when none.
  QString WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& drive);
  void Choose(TfrmMain& main, const TMainEntry& e, int pass);
  void DriveBill(TfrmBaseBill* w, int pass);
  void DriveTill(TfrmMatRetail* w, int pass);
  void DriveOther(QWidget* w, const TMainEntry& e);

  QDateTime FOpenedAt;
  QHash<QString, QString> FCreateTimes;  // bill class → 制单时间 of its first opening
  int FSales = 0;
};

void TestEveryWindowTwice::init() {
  Start();
  if (!A) return;
  CopyTestResources(FDb->Folder(), {QStringLiteral("help")});
  // a material found by its 13-digit barcode, and stock for the issues and the till
  A->ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, Barcode, UnitId, PurchasePrice, RetailPrice, MassPrice, "
                            "StandardCost, AverageCost, Weight, CreatorId, CreateDate) values "
                            "('B001','垫圈甲','6901234567892',1,3,6,5,3,0,NULL,1,'2026-01-01 00:00:00')"));
  for (int m = 1; m <= 5; ++m) UpdateStock(*A, 1, m, 0, 100);
  App->FEnableProject = true;
  App->FEnableDepartment = true;
  App->FAutoVideo = false;
  // the real modal runner of the main window, never a stand-in
  SetFormHost({});
}

QString TestEveryWindowTwice::WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& drive) {
  QString driven;
  QTimer timer;
  timer.setInterval(10);
  connect(&timer, &QTimer::timeout, this, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || !driven.isEmpty()) return;
    timer.stop();
    driven = QString::fromLatin1(m->metaObject()->className());
    QPointer<QWidget> guard(m);
    drive(m);
    if (guard && guard->isVisible()) {
      qWarning("%s was left open", qPrintable(driven));
      if (auto* d = qobject_cast<QDialog*>(guard.data())) d->done(QDialog::Rejected);
      else guard->hide();
    }
  });
  timer.start();
  open();
  timer.stop();
  return driven;
}

void TestEveryWindowTwice::DriveBill(TfrmBaseBill* w, int pass) {
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  QVERIFY(QTest::qWaitForWindowActive(w));
  // a new, empty bill, made when this window opened
  QVERIFY2(w->Document()->IsNew(), qPrintable(cls));
  QCOMPARE(MaterialRows(*w), 0);
  QCOMPARE(w->dbedtBillCode->text(), QString());
  const QDateTime created = StrToDateTime(w->dbedtOperateTime->text());
  QVERIFY2(created >= FOpenedAt && created <= NowToSecond(), qPrintable(cls + QLatin1Char(' ') + w->dbedtOperateTime->text()));
  if (pass == 0) FCreateTimes.insert(cls, w->dbedtOperateTime->text());
  else QVERIFY2(created > StrToDateTime(FCreateTimes.value(cls)), qPrintable(cls));
  QCOMPARE(EnglishHeadings(w), QStringList());

  // Enter in the grid finds a material by its code, then one by its barcode
  w->edtStore->setText(QStringLiteral("一号库"));
  w->tbAddRow->trigger();
  TypeInCell(*w, 0, QStringLiteral("MaterialCode"), QStringLiteral("A001"));
  QCOMPARE(Cell(*w, 0, QStringLiteral("MaterialName")), QStringLiteral("螺丝"));
  const int barcodeRow = w->VTableDetail()->RecordCount() - 1;
  QCOMPARE(barcodeRow, 1);  // Enter opened the next row
  TypeInCell(*w, barcodeRow, QStringLiteral("Barcode"), QStringLiteral("6901234567892"));
  QCOMPARE(Cell(*w, barcodeRow, QStringLiteral("MaterialName")), QStringLiteral("垫圈甲"));
  QCOMPARE(MaterialRows(*w), 2);
  QVERIFY(FMsgs->records.isEmpty());

  // thrown away with 否: the rows never come back
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w->close();
  QVERIFY(!w->isVisible());
}

void TestEveryWindowTwice::DriveTill(TfrmMatRetail* w, int pass) {
  QVERIFY(QTest::qWaitForWindowActive(w));
  // full screen, a new sale
  QVERIFY(w->windowState() & Qt::WindowMaximized);
  QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
  QVERIFY(w->Document()->IsNew());
  QCOMPARE(MaterialRows(*w), 0);
  if (pass == 0) {
    // nothing remembered yet: counter and client are typed
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->edtStore));
    TypeText(w->edtStore, QStringLiteral("一号库"));
    w->edtClient->setFocus();
    TypeText(w->edtClient, QStringLiteral("零售客户"));
    QTest::keyClick(w->edtClient, Qt::Key_Return);
  }
  // the second time both are remembered and the scan box waits
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->edtBarcode));
  QTest::keyClicks(w->edtBarcode, QStringLiteral("690001"));
  QTest::keyClick(w->edtBarcode, Qt::Key_Return);
  QTest::keyClicks(w->edtBarcode, QStringLiteral("6901234567892"));
  QTest::keyClick(w->edtBarcode, Qt::Key_Return);
  QCoreApplication::processEvents();
  QCOMPARE(MaterialRows(*w), 2);
  QCOMPARE(w->ledtSumMoney->text(), QStringLiteral("14"));
  if (pass == 1) Shot(w, QStringLiteral("till-second-opening"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->edtPayMoney));
  QTest::keyClicks(w->edtPayMoney, QStringLiteral("20"));
  QTest::keyClick(w->edtPayMoney, Qt::Key_Return);
  QCOMPARE(w->edtReturnMoney->text(), QStringLiteral("6"));
  QTest::keyClick(w->edtReturnMoney, Qt::Key_Return);
  ++FSales;
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocument where BillCode like 'CC%'"), -1), FSales);
  // the next sale waits, empty
  QCOMPARE(MaterialRows(*w), 0);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->edtBarcode));
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Last()));
  FMsgs->answers.enqueue(TMsgAnswer::Ok);  // 确定退出本销售界面吗？
  QTest::keyClick(w->edtBarcode, Qt::Key_Escape);
  QVERIFY(!w->isVisible());
}

void TestEveryWindowTwice::DriveOther(QWidget* w, const TMainEntry& e) {
  QCOMPARE(QString::fromLatin1(w->metaObject()->className()), e.FormClass);
  QVERIFY(w->isVisible());
  QCOMPARE(EnglishHeadings(w), QStringList());
  w->close();
}

void TestEveryWindowTwice::Choose(TfrmMain& main, const TMainEntry& e, int pass) {
  // the second time through the tool button where the entry has one
  QToolButton* button = nullptr;
  for (const TToolEntry& t : ToolEntries())
    if (!t.ObjectName.isEmpty() && ((!t.Action.isEmpty() && t.Action == e.Action) || t.Target == e.ObjectName))
      button = main.ToolButton(t.ObjectName);
  auto choose = [&] {
    if (pass == 1 && button) QTest::mouseClick(button, Qt::LeftButton);
    else main.Item(e.ObjectName)->trigger();
  };
  const QString what = e.ObjectName + QLatin1Char(' ') + e.Caption;
  FOpenedAt = NowToSecond();

  if (e.How == TOpenHow::Child) {
    choose();
    QMdiSubWindow* sub = main.MDIClient->activeSubWindow();
    QVERIFY2(sub && sub->widget(), qPrintable(what));
    QPointer<QWidget> form(sub->widget());
    QCOMPARE(QString::fromLatin1(form->metaObject()->className()), e.FormClass);
    QVERIFY(sub->isMaximized());
    if (auto* refresh = form->findChild<QAction*>(QStringLiteral("tbRefresh"))) refresh->trigger();
    QCOMPARE(EnglishHeadings(form), QStringList());
    QVERIFY2(FMsgs->records.isEmpty(), qPrintable(what + QLatin1Char(' ') + FMsgs->Last()));
    if (pass == 0 && e.FormClass == QLatin1String("TfrmSettleReport")) Shot(&main, QStringLiteral("settle-report"));
    sub->close();
    QTRY_VERIFY2(form.isNull(), qPrintable(what));  // freed: the next choice makes a new one
    return;
  }
  if (e.ObjectName == QLatin1String("miHelpFile")) {
    choose();
    auto* help = main.findChild<TfrmHelp*>();
    QVERIFY(help && help->isVisible());
    QVERIFY(help->brwHelp->toPlainText().contains(QStringLiteral("Korvath")));
    if (pass == 0) Shot(help, QStringLiteral("help-window"));
    QPointer<TfrmHelp> guard(help);
    help->close();
    QTRY_VERIFY(guard.isNull());
    return;
  }
  if (e.ObjectName == QLatin1String("NExit")) {
    FMsgs->answers.enqueue(TMsgAnswer::No);
    choose();
    QCOMPARE(FMsgs->Last(), QStringLiteral("你真的要退出系统吗？"));
    QVERIFY(main.isVisible() && !main.FTerminated);
    FMsgs->Clear();
    return;
  }
  if (e.ObjectName == QLatin1String("N56")) {
    FMsgs->passwords.enqueue(QString());     // the operator's password first (Admin has none)
    FMsgs->answers.enqueue(TMsgAnswer::No);  // 初始化 asked and refused: nothing emptied
    choose();
    QCOMPARE(FMsgs->Texts(QStringLiteral("password")).size(), 1);
    QVERIFY(A->GetFieldInt(QStringLiteral("select count(*) from Material"), 0) > 0);
    FMsgs->Clear();
    return;
  }
  if (e.FormClass.isEmpty() && e.ObjectName != QLatin1String("miAuthor") && e.ObjectName != QLatin1String("miSetupWizard")) {
    // 同步库存, 备份 and 恢复 (their file dialogs answered with nothing; a list of backups, if
    // one is offered, closed again)
    if (e.ObjectName == QLatin1String("N5")) FMsgs->passwords.enqueue(QString());
    WhileModal(choose, [](QWidget* m) { m->close(); });
    FMsgs->Clear();
    return;
  }

  QPointer<QWidget> opened;
  const QString driven = WhileModal(choose, [&](QWidget* m) {
    opened = m;
    if (auto* till = qobject_cast<TfrmMatRetail*>(m)) DriveTill(till, pass);
    else if (auto* bill = qobject_cast<TfrmBaseBill*>(m)) DriveBill(bill, pass);
    else if (e.ObjectName == QLatin1String("miAuthor") || e.ObjectName == QLatin1String("miSetupWizard")) m->close();
    else DriveOther(m, e);
  });
  QVERIFY2(!driven.isEmpty(), qPrintable(what + QStringLiteral(": no modal window")));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY2(opened.isNull(), qPrintable(what + QStringLiteral(": not freed when closed")));
  QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(what + QLatin1Char(' ') + FMsgs->unexpected.join(QLatin1Char('|'))));
  FMsgs->Clear();
}

void TestEveryWindowTwice::everyWindowTwice() {
  TfrmMain main;
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  QVERIFY(FMsgs->records.isEmpty());
  int entries = 0;
  for (const TMainEntry& e : MainEntries()) {
    if (e.Kind != TEntryKind::Item) continue;
    QAction* item = main.Item(e.ObjectName);
    QMenu* menu = main.Menu(e.Parent);
    if (!item || !item->isVisible() || (menu && !menu->menuAction()->isVisible())) continue;
    QVERIFY2(item->isEnabled(), qPrintable(e.ObjectName));
    ++entries;
    for (int pass = 0; pass < 2; ++pass) {
      Choose(main, e, pass);
      if (QTest::currentTestFailed()) {
        qWarning("while choosing %s (%s), pass %d", qPrintable(e.ObjectName), qPrintable(e.Caption), pass + 1);
        return;
      }
      // a bill's second opening is a second past its first: its 制单时间 must differ
      if (pass == 0 && FindBillKind(e.FormClass)) QTest::qWait(1100);
    }
  }
  QCOMPARE(entries, 47);  // with 首页, 操作日志 and 设置向导
  QCOMPARE(FSales, 2);
}

QTEST_MAIN(TestEveryWindowTwice)
#include "test_every_window_twice.moc"
