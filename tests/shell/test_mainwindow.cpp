// The main window without a database: its menus and tool bar, the show-time steps
// (translations, switches, the video question), entries without a window, child
// windows opened once, exit, help, About and the tooltips.
#include "KorvathApp.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "THintWin.h"
#include "TMainEntries.h"
#include "TestSupport.h"
#include "TfrmBaseAuthor.h"
#include "TfrmHelp.h"
#include "TKorvathApplication.h"
#include "TfrmMain.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTextBrowser>
#include <QToolTip>
#include <QRegularExpression>
#include <QtTest>

// A plain widget that stands behind the miFakeReport entry; Q_OBJECT gives it the class name the
// entry table names, which lets qobject_cast on the MDI frame's widget confirm what was opened.
class TfrmFakeReport : public QWidget {
  Q_OBJECT
public:
  TfrmFakeReport() { setObjectName(QStringLiteral("frmFakeReport")); }
};
// Registered through RegisterForm<TfrmFakeStock>() with its default constructor;
// childWindowOpenedOnce finds it with findChild once opened and closes it from inside.
class TfrmFakeStock : public QWidget {
  Q_OBJECT
public:
  TfrmFakeStock() { setObjectName(QStringLiteral("frmFakeStock")); }
};
// A QDialog, so when it is registered for TfrmMedia the main window hands it to the host's
// runModal hook, where ShowMain records its class name instead of blocking.
class TfrmFakeMedia : public QDialog {
  Q_OBJECT
};

namespace {
// Object names of the visible actions in menu order: hidden entries such as miHR drop out, while
// visible separators keep their names.
QStringList VisibleChildren(const QList<QAction*>& actions) {
  QStringList l;
  for (QAction* a : actions)
    if (a->isVisible()) l << a->objectName();
  return l;
}

// Truncates an existing file, so a test may rewrite en.ini or the help page; a failed open records
// a test failure and skips the write.
void WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}
}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void menusAndToolBar();
  void switches_data();
  void switches();
  void translations_data();
  void translations();
  void entriesWithoutWindowAreDisabled();
  void childWindowOpenedOnce();
  void videoQuestion();
  void exitAsks();
  void helpAndAbout();
  void standardDialogsSpeakChinese();
  void tooltipsFollowTheSetting();

private:
  std::unique_ptr<TfrmMain> ShowMain();

  // A fresh temporary folder for each test function serves as the program path, so en.ini and
  // help/index.html exist only when a test writes them.
  std::unique_ptr<QTemporaryDir> FDir;
  // Records each message the program shows and hands out queued answers; it is recreated in init,
  // so records start empty in every test function.
  std::unique_ptr<TScriptedMessages> FMsgs;
  // Class names of the forms the main window ran modally, appended by the runModal hook that
  // ShowMain installs.
  QStringList FModal;
};

void TestMainWindow::initTestCase() {
  // two test windows of our own, added to the table the way other libraries add theirs
  AddMainEntry(FormEntry("miFakeReport", "N6", "测试报表", "TfrmFakeReport", TOpenHow::Child, false), QStringLiteral("N12"));
  // Without a position the entry goes to the end of N6; the one above goes right after N12. Both
  // are added once for the whole run, so they are in MainEntries() in every test, including the
  // visibility loop in switches.
  AddMainEntry(FormEntry("miFakeStock", "N6", "测试库存", "TfrmFakeStock", TOpenHow::Child, false));
}

void TestMainWindow::init() {
  FDir = std::make_unique<QTemporaryDir>();
  // InitApp runs after SetAppPath so it reads the settings of this test's own folder.
  SetAppPath(FDir->path());
  InitApp();
  // All three switches start on, so the other tests see the project, department and finance
  // entries; switches overrides them before building its window.
  App->FEnableProject = App->FEnableDepartment = App->FEnableFinance = true;
  FMsgs = std::make_unique<TScriptedMessages>();
  FModal.clear();
}

void TestMainWindow::cleanup() {
  // Forms that single tests register are removed again, so each test starts without them;
  // videoQuestion's first case depends on TfrmMedia being absent.
  for (const QString& c : {QStringLiteral("TfrmFakeReport"), QStringLiteral("TfrmFakeStock"), QStringLiteral("TfrmMedia")})
    UnregisterForm(c);
  FMsgs.reset();
  FDir.reset();
}

// The current host is copied so its other hooks stay, and only runModal is replaced: it records
// the form's class name and returns 0 at once. The host is set before show() because showing may
// already ask the video question and open TfrmMedia modally.
std::unique_ptr<TfrmMain> TestMainWindow::ShowMain() {
  auto w = std::make_unique<TfrmMain>();
  TFormHost host = FormHost();
  host.runModal = [this](QWidget* f) {
    FModal << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  w->show();
  return w;
}

void TestMainWindow::menusAndToolBar() {
  auto w = ShowMain();
  QCOMPARE(w->objectName(), QStringLiteral("frmMain"));
  QCOMPARE(w->windowTitle(), QStringLiteral("Korvath"));
  QStringList top, titles;
  for (QAction* a : w->MainMenu1->actions()) {
    top << a->objectName();
    titles << a->text();
  }
  // The bar holds all ten entries, hidden ones included; the next check shows miHR, miPurchase and
  // miProduction hidden even with every switch on, which leaves seven visible.
  QCOMPARE(top, (QStringList{"miHR", "miPurchase", "miStore", "miProduction", "miSale", "miFinance", "N6", "N7", "N8", "NExit"}));
  QCOMPARE(titles, (QStringList{"人事", "采购", "仓库", "生产", "销售", "财务", "查询报表", "系统", "帮助", "退出系统"}));
  QCOMPARE(VisibleChildren(w->MainMenu1->actions()), (QStringList{"miStore", "miSale", "miFinance", "N6", "N7", "N8", "NExit"}));

  QStringList system;
  // Separators are listed with empty text, as N93 and N29 show.
  for (QAction* a : w->Menu(QStringLiteral("N7"))->actions()) system << a->objectName() + QLatin1Char('=') + a->text();
  QCOMPARE(system, (QStringList{"N71=基本资料", "N93=", "N72=用户管理", "N24=角色管理", "N73=权限管理", "miOperationJournal=操作日志", "N29=",
                                "N17=参数设置", "miSetupWizard=设置向导", "N27=数据库配置", "N56=初始化", "N25=同步库存", "N19=导入数据", "N3=备份",
                                "N5=恢复"}));
  // N19 carries a submenu whose first entry is N2.
  QCOMPARE(w->Menu(QStringLiteral("N19"))->actions().first()->objectName(), QStringLiteral("N2"));
  QCOMPARE(w->Menu(QStringLiteral("N19"))->actions().first()->text(), QStringLiteral("物料档案"));
  QVERIFY(w->Item(QStringLiteral("N9"))->isSeparator());
  QCOMPARE(w->Item(QStringLiteral("N16"))->text(), QStringLiteral("调  仓"));
  // the entries an action carries share its caption
  QCOMPARE(w->Action(QStringLiteral("actMatIn"))->text(), QStringLiteral("进仓单"));
  QCOMPARE(w->Action(QStringLiteral("actBaseInfo"))->text(), QStringLiteral("基本资料"));

  QStringList tools;
  // Separators are written as "|" so the grouping of the buttons is compared along with their
  // order and captions.
  for (QAction* a : w->ToolBar1->actions()) tools << (a->isSeparator() ? QStringLiteral("|") : a->objectName() + QLatin1Char('=') + a->text());
  QCOMPARE(tools, (QStringList{"tbOverview=首页", "tbBaseInfo=基本资料", "|", "tbMatIn=进仓单", "tbMatOut=出仓单", "tbMatRetail=零售",
                               "tbProjectIssue=工程发料单", "tbProjectReturn=工程退料单", "tbProjectIn=工程入库单", "|",
                               "tbInventory=库存查询", "|", "tbAuthor=开发者"}));
  for (QAction* a : w->ToolBar1->actions()) {
    if (a->isSeparator()) continue;
    // Each non-separator action has its own tool button with the same object name, at least 72 by
    // 36 pixels and with an icon.
    QToolButton* b = w->ToolButton(a->objectName());
    QVERIFY(b);
    QCOMPARE(b->objectName(), a->objectName());
    QVERIFY(b->width() >= 72 && b->height() >= 36);
    QVERIFY(!b->icon().isNull());
  }
  QVERIFY(w->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
  // Building and showing the window raises no message.
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainWindow::switches_data() {
  QTest::addColumn<bool>("project");
  QTest::addColumn<bool>("department");
  QTest::addColumn<bool>("finance");
  // The three low bits give every combination: bits 5 (binary 101) yields project=1, department=0,
  // finance=1.
  for (int bits = 0; bits < 8; ++bits)
    QTest::addRow("project=%d department=%d finance=%d", bits & 1, (bits >> 1) & 1, (bits >> 2) & 1)
        << bool(bits & 1) << bool(bits & 2) << bool(bits & 4);
}

void TestMainWindow::switches() {
  QFETCH(bool, project);
  QFETCH(bool, department);
  QFETCH(bool, finance);
  App->FEnableProject = project;
  App->FEnableDepartment = department;
  App->FEnableFinance = finance;
  // The switches are set on App before ShowMain, so the new window is built with them.
  auto w = ShowMain();

  const QStringList projectEntries = {"miProjectIssue", "miProjectReturn", "miProjectIn", "miProjectIssueReport",
                                      "miProjectReturnReport", "miProjectExtendReport", "miProjectInReport"};
  const QStringList projectTools = {"tbProjectIssue", "tbProjectReturn", "tbProjectIn"};
  const QStringList departmentEntries = {"miDepartmentIssue", "miDepartmentReturn", "miDepartmentExtendReport"};
  for (const QString& n : projectEntries) QCOMPARE(w->Item(n)->isVisible(), project);
  for (const QString& n : projectTools) {
    QCOMPARE(w->Tool(n)->isVisible(), project);
    QTRY_COMPARE(w->ToolButton(n)->isVisible(), project);  // the tool bar lays out on its next pass
  }
  for (const QString& n : departmentEntries) QCOMPARE(w->Item(n)->isVisible(), department);
  QCOMPARE(w->Item(QStringLiteral("miFinance"))->isVisible(), finance);
  // These three stay hidden whatever the switches say.
  for (const char* n : {"miHR", "miPurchase", "miProduction"}) QVERIFY(!w->Item(QLatin1String(n))->isVisible());

  // everything else stays
  QStringList switched = projectEntries + departmentEntries;
  switched << "miFinance" << "miHR" << "miPurchase" << "miProduction";
  // Every other table entry, including the two added in initTestCase, must be visible; its name is
  // printed on failure.
  for (const TMainEntry& e : MainEntries())
    if (!switched.contains(e.ObjectName)) QVERIFY2(w->Item(e.ObjectName)->isVisible(), qPrintable(e.ObjectName));
  for (const char* n : {"tbBaseInfo", "tbMatIn", "tbMatOut", "tbMatRetail", "tbInventory", "tbAuthor"})
    QVERIFY(w->ToolButton(QLatin1String(n))->isVisible());

  // the menus as the user sees them
  QStringList reports = VisibleChildren(w->Menu(QStringLiteral("N6"))->actions());
  QCOMPARE(reports.contains(QStringLiteral("miDepartmentExtendReport")), department);
  QCOMPARE(reports.contains(QStringLiteral("miProjectExtendReport")), project);
  QStringList bar = VisibleChildren(w->MainMenu1->actions());
  QCOMPARE(bar.contains(QStringLiteral("miFinance")), finance);
  // With finance on, the bar shows miStore, miSale, miFinance, N6, N7, N8 and NExit, which is 7;
  // without it 6.
  QCOMPARE(bar.size(), finance ? 7 : 6);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainWindow::translations_data() {
  QTest::addColumn<QString>("iniText");  // "-" no file, "shipped" the file beside the program
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("n21");
  QTest::addColumn<QString>("store");
  // Keys are matched whatever their case and with spaces around key and value, as "
  // miStore.caption = Store " shows; frmMain.Caption sets the window title.
  QTest::newRow("file with keys") << "[Translations]\nfrmMain.Caption=Korvath EN\nN21.Caption=Goods receipt\n miStore.caption = Store \n"
                                  << "Korvath EN" << "Goods receipt" << "Store";
  // Only keys present in the file are applied, and only those under [Translations], as the next
  // row shows.
  QTest::newRow("key missing") << "[Translations]\nN22.Caption=Goods issue\n" << "Korvath" << "进仓单" << "仓库";
  QTest::newRow("other section") << "[Other]\nN21.Caption=Goods receipt\n" << "Korvath" << "进仓单" << "仓库";
  QTest::newRow("file missing") << "-" << "Korvath" << "进仓单" << "仓库";
  QTest::newRow("shipped file") << "shipped" << "Korvath" << "进仓单" << "仓库";
}

void TestMainWindow::translations() {
  QFETCH(QString, iniText);
  QFETCH(QString, title);
  QFETCH(QString, n21);
  QFETCH(QString, store);
  const QString ini = FDir->filePath(QStringLiteral("en.ini"));
  // The shipped en.ini is copied from the source tree named by KORVATH_SOURCE_DIR, which must be
  // set for this row; with it, the title and these captions must stay as they are.
  if (iniText == QLatin1String("shipped"))
    QVERIFY(QFile::copy(qEnvironmentVariable("KORVATH_SOURCE_DIR") + QStringLiteral("/resources/en.ini"), ini));
  else if (iniText != QLatin1String("-"))
    WriteFile(ini, iniText.toUtf8());
  // The file is in place before ShowMain, so the window reads it while being built.
  auto w = ShowMain();
  QCOMPARE(w->windowTitle(), title);
  QCOMPARE(w->Item(QStringLiteral("N21"))->text(), n21);
  QCOMPARE(w->Menu(QStringLiteral("miStore"))->title(), store);
  // Only the "key missing" row carries an N22 key, so only it expects the translated caption.
  QCOMPARE(w->Item(QStringLiteral("N22"))->text(), iniText.contains(QStringLiteral("N22")) ? QStringLiteral("Goods issue") : QStringLiteral("出仓单"));
  // No row has a key for NExit, so its caption never changes.
  QCOMPARE(w->Item(QStringLiteral("NExit"))->text(), QStringLiteral("退出系统"));
}

void TestMainWindow::entriesWithoutWindowAreDisabled() {
  // The form factory would add 1 and the N3 command adds 100, so a final 100 shows the command ran
  // and no window was made.
  int created = 0;
  auto w = ShowMain();
  // Unregistering changes nothing on screen by itself; UpdateEntries recomputes the enabled
  // states.
  UnregisterForm(QStringLiteral("TfrmMatIn"));
  w->UpdateEntries();
  for (QAction* a : {w->Item(QStringLiteral("N21")), w->Action(QStringLiteral("actMatIn")), w->Tool(QStringLiteral("tbMatIn"))})
    QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
  QVERIFY(!w->ToolButton(QStringLiteral("tbMatIn"))->isEnabled());
  QVERIFY(w->Item(QStringLiteral("N21"))->isVisible());  // present, only disabled
  // commands without their routine as well; help, About and exit are always there
  UnregisterCommand(QStringLiteral("N3"));
  w->UpdateEntries();
  QVERIFY(!w->Item(QStringLiteral("N3"))->isEnabled());
  for (const char* n : {"miHelpFile", "miAuthor", "NExit"}) QVERIFY(w->Item(QLatin1String(n))->isEnabled());
  QVERIFY(w->ToolButton(QStringLiteral("tbAuthor"))->isEnabled());

  // registering the window enables menu item, action and tool button
  RegisterForm(QStringLiteral("TfrmMatIn"), [&created] {
    ++created;
    return new QDialog;
  });
  w->UpdateEntries();
  for (QAction* a : {w->Item(QStringLiteral("N21")), w->Action(QStringLiteral("actMatIn")), w->Tool(QStringLiteral("tbMatIn"))})
    QVERIFY(a->isEnabled());
  QVERIFY(w->ToolButton(QStringLiteral("tbMatIn"))->isEnabled());
  RegisterCommand(QStringLiteral("N3"), [&created] { created += 100; });
  w->UpdateEntries();
  // Triggering the item runs the registered routine directly.
  w->Item(QStringLiteral("N3"))->trigger();
  QCOMPARE(created, 100);
  UnregisterCommand(QStringLiteral("N3"));
  UnregisterForm(QStringLiteral("TfrmMatIn"));
  // Re-registers the shell's forms after TfrmMatIn was removed above, since cleanup removes only
  // the three test forms.
  RegisterShellForms();
}

void TestMainWindow::childWindowOpenedOnce() {
  int reports = 0;
  // The factory counts creations, so reports tells whether a trigger made a new window or reused
  // the open one.
  RegisterForm(QStringLiteral("TfrmFakeReport"), [&reports] {
    ++reports;
    return new TfrmFakeReport;
  });
  RegisterForm<TfrmFakeStock>();
  auto w = ShowMain();
  // the added entries sit where they were put
  const QList<QAction*> items = w->Menu(QStringLiteral("N6"))->actions();
  // miFakeReport was placed after N12 and miFakeStock appended, both in initTestCase.
  QCOMPARE(items.indexOf(w->Item(QStringLiteral("miFakeReport"))), items.indexOf(w->Item(QStringLiteral("N12"))) + 1);
  QCOMPARE(items.last(), w->Item(QStringLiteral("miFakeStock")));

  w->Item(QStringLiteral("miFakeReport"))->trigger();
  QCOMPARE(reports, 1);
  QCOMPARE(w->MDIClient->subWindowList().size(), 1);
  QMdiSubWindow* first = w->MDIClient->subWindowList().first();
  QVERIFY(qobject_cast<TfrmFakeReport*>(first->widget()));
  // A child entry opens its form inside MDIClient as a maximised subwindow, without runModal.
  QVERIFY(first->isMaximized());
  w->Item(QStringLiteral("miFakeStock"))->trigger();
  QCOMPARE(w->MDIClient->subWindowList().size(), 2);
  // Opening a second child makes it the active one.
  QVERIFY(w->MDIClient->activeSubWindow() != first);
  // chosen again: the same window, brought to the front
  w->Item(QStringLiteral("miFakeReport"))->trigger();
  QCOMPARE(reports, 1);
  QCOMPARE(w->MDIClient->subWindowList().size(), 2);
  QCOMPARE(w->MDIClient->activeSubWindow(), first);
  // restored by the user, it is maximised again when chosen again
  first->showNormal();
  QVERIFY(!first->isMaximized());
  w->Item(QStringLiteral("miFakeReport"))->trigger();
  QCOMPARE(reports, 1);
  QVERIFY(first->isMaximized());
  QCOMPARE(w->MDIClient->activeSubWindow(), first);
  // Child entries never go through runModal.
  QVERIFY(FModal.isEmpty());

  // a closed child window is gone; the next choice makes a new one
  QPointer<QWidget> form = first->widget();
  first->close();
  // The widget is deleted later, not inside close(), so the guarded pointer is polled until it
  // turns null.
  QTRY_VERIFY(!form);
  QTRY_COMPARE(w->MDIClient->subWindowList().size(), 1);
  w->Item(QStringLiteral("miFakeReport"))->trigger();
  QCOMPARE(reports, 2);
  QCOMPARE(w->MDIClient->subWindowList().size(), 2);
  // a child window that closes itself takes its frame along
  auto* stock = w->findChild<TfrmFakeStock*>();
  QVERIFY(stock);
  // Closing the form itself, not its frame, must also remove its QMdiSubWindow.
  stock->close();
  QTRY_COMPARE(w->MDIClient->subWindowList().size(), 1);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainWindow::videoQuestion() {
  const QString question = QStringLiteral("需要播放演示视频吗？");
  // With FAutoVideo on, showing the main window may ask whether to play the video.
  App->FAutoVideo = true;
  {
    // no video window yet: no question that could not be answered
    UnregisterForm(QStringLiteral("TfrmMedia"));
    auto w = ShowMain();
    // Without a registered TfrmMedia, miVideo is disabled and no question is asked.
    QVERIFY(!w->Item(QStringLiteral("miVideo"))->isEnabled());
    QVERIFY(FMsgs->records.isEmpty());
  }
  RegisterForm(QStringLiteral("TfrmMedia"), [] { return new TfrmFakeMedia; });
  {
    // The answer is queued before ShowMain because the question comes during show().
    FMsgs->answers.enqueue(TMsgAnswer::No);
    auto w = ShowMain();
    QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{question});
    // No leaves the video window unopened.
    QVERIFY(FModal.isEmpty());
  }
  {
    FMsgs->Clear();
    FMsgs->answers.enqueue(TMsgAnswer::Yes);
    auto w = ShowMain();
    QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{question});
    // Yes runs the factory's dialog through the hook, which records it and returns at once.
    QCOMPARE(FModal, QStringList{QStringLiteral("TfrmFakeMedia")});
    // The video window is maximised and outlives this block's main window, so it is found by class
    // here and deleted at the end.
    QVERIFY(FindFormByClass("TfrmFakeMedia")->isMaximized());
  }
  {
    FMsgs->Clear();
    FModal.clear();
    // With FAutoVideo off nothing is asked, although TfrmMedia is registered.
    App->FAutoVideo = false;
    auto w = ShowMain();
    QVERIFY(FMsgs->records.isEmpty());
    QVERIFY(FModal.isEmpty());
  }
  QVERIFY(FMsgs->unexpected.isEmpty());
  delete FindFormByClass("TfrmFakeMedia");
}

void TestMainWindow::exitAsks() {
  auto w = ShowMain();
  // NExit asks first; No leaves the window shown and FTerminated false.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w->Item(QStringLiteral("NExit"))->trigger();
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("你真的要退出系统吗？")});
  QVERIFY(w->isVisible());
  QVERIFY(!w->FTerminated);
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  w->Item(QStringLiteral("NExit"))->trigger();
  // Yes hides the window and sets FTerminated.
  QVERIFY(!w->isVisible());
  QVERIFY(w->FTerminated);

  // the window's own close button ends without a question
  FMsgs->Clear();
  auto other = ShowMain();
  // close() on the window takes the other path: it sets FTerminated without asking.
  other->close();
  QVERIFY(other->FTerminated);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestMainWindow::helpAndAbout() {
  auto w = ShowMain();
  // no help file: the user is told which file is missing
  w->Item(QStringLiteral("miHelpFile"))->trigger();
  // Nothing is handed to the desktop: opened stays empty, and exactly one message names the
  // missing file, ending with index.html.
  QVERIFY(FMsgs->opened.isEmpty());
  QCOMPARE(FMsgs->records.size(), 1);
  QVERIFY2(FMsgs->Last().startsWith(QStringLiteral("找不到帮助文件：")) && FMsgs->Last().endsWith(QStringLiteral("index.html")),
           qPrintable(FMsgs->Last()));
  FMsgs->Clear();
  // the page is shown inside the program, whatever the desktop has; a second choice
  // brings the same window to the front
  QVERIFY(QDir().mkpath(FDir->filePath(QStringLiteral("help"))));
  // The page is looked up as help/index.html under the program path.
  WriteFile(FDir->filePath(QStringLiteral("help/index.html")), "<html><body><h1>入门</h1></body></html>");
  w->Item(QStringLiteral("miHelpFile"))->trigger();
  w->Item(QStringLiteral("miHelpFile"))->trigger();
  // Two triggers leave a single TfrmHelp, shown inside the program with the page's text in
  // brwHelp.
  QCOMPARE(w->findChildren<TfrmHelp*>().size(), 1);
  TfrmHelp* help = w->findChild<TfrmHelp*>();
  QVERIFY(help->isVisible());
  QVERIFY(help->brwHelp->toPlainText().contains(QStringLiteral("入门")));
  QVERIFY(FMsgs->opened.isEmpty() && FMsgs->records.isEmpty());
  help->close();
  // The help window is deleted after it closes, so the check is polled.
  QTRY_VERIFY(!w->findChild<TfrmHelp*>());

  w->Item(QStringLiteral("miAuthor"))->trigger();
  // About goes through runModal, which returns at once here, so the dialog stays open until OK is
  // clicked.
  QCOMPARE(FModal, QStringList{QStringLiteral("TfrmBaseAuthor")});
  auto* about = w->findChild<TfrmBaseAuthor*>();
  QVERIFY(about);
  QVERIFY(about->lblProduct->text().contains(QStringLiteral("Korvath")));
  QVERIFY(about->lblVersion->text().contains(QStringLiteral("3.1")));
  about->btnOK->click();
  QTRY_VERIFY(!w->findChild<TfrmBaseAuthor*>());  // a new window each time, freed when closed
  // The tbAuthor button opens a second About window, recorded as the second FModal entry.
  QTest::mouseClick(w->ToolButton(QStringLiteral("tbAuthor")), Qt::LeftButton);
  QCOMPARE(FModal.size(), 2);
  QCOMPARE(FModal.last(), QStringLiteral("TfrmBaseAuthor"));
}

void TestMainWindow::standardDialogsSpeakChinese() {
  // Qt's own texts (file, print and message dialogs, standard buttons) come in Chinese
  QVERIFY(LoadQtTranslations());
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
  QFileDialog files;
  // The non-native dialog is built from Qt widgets, so lookInLabel and fileNameLabel can be found
  // by name.
  files.setOption(QFileDialog::DontUseNativeDialog);
  auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  auto* fileName = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  QVERIFY(lookIn && fileName);
  for (QLabel* l : {lookIn, fileName}) {
    QVERIFY2(!l->text().isEmpty(), qPrintable(l->objectName()));
    QString text = l->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));  // the shortcut letter, as in 文件名称(&N)：
    // With the shortcut marker removed, a label may hold no ASCII letter: each letter must lie
    // above code point 127.
    for (const QChar c : text) QVERIFY2(!c.isLetter() || c.unicode() > 127, qPrintable(l->text()));
  }
  // With KORVATH_SHOTS naming a folder, a picture of the dialog is saved there; otherwise the
  // dialog is never shown.
  if (const QString folder = qEnvironmentVariable("KORVATH_SHOTS"); !folder.isEmpty()) {
    files.show();
    files.grab().save(folder + QStringLiteral("/file-dialog.png"));
  }
}

void TestMainWindow::tooltipsFollowTheSetting() {
  InstallHintWindow();
  auto w = ShowMain();
  QToolButton* b = w->ToolButton(QStringLiteral("tbMatOut"));
  QVERIFY(!b->toolTip().isEmpty());
  // Sends the QHelpEvent a hover would raise at the button's centre straight to the button, so no
  // real mouse is needed.
  auto hover = [&] {
    const QPoint p = b->rect().center();
    QHelpEvent e(QEvent::ToolTip, p, b->mapToGlobal(p));
    QApplication::sendEvent(b, &e);
  };
  SetHintsEnabled(false);
  hover();
  // With hints off the event shows nothing.
  QVERIFY(!QToolTip::isVisible());
  SetHintsEnabled(true);
  hover();
  QTRY_VERIFY(QToolTip::isVisible());
  // The tooltip carries 提示 and the button's caption.
  QVERIFY(QToolTip::text().contains(QStringLiteral("提示")));
  QVERIFY(QToolTip::text().contains(QStringLiteral("出仓单")));
  SetHintsEnabled(false);
  // Turning hints off also hides a tooltip that is already showing.
  QTRY_VERIFY(!QToolTip::isVisible());
  hover();
  QVERIFY(!QToolTip::isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
