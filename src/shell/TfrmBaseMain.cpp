/*
 * Builds the program's main MDI window from the entry tables and routes every menu choice to its
 * handler. BuildMenus creates menus, items and handler actions from MainEntries(). BuildToolBar
 * then adds buttons that trigger those actions or items, so it must run after BuildMenus.
 * UpdateEntries enables each entry only if its form factory or command is registered. Each choice
 * passes through Guarded and ExecuteEntry, which go to a built-in handler, a rights-checked
 * command or OpenEntryForm. The window registers itself in gMainWindow and installs a form host,
 * so forms open in its MDI area or through RunModal; closing it quits the application's event
 * loop.
 */
#include "TfrmBaseMain.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TKorvathApplication.h"
#include "TDM.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TMessages.h"
#include "TfrmBaseAuthor.h"
#include "TfrmHelp.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// A QPointer, so it reads null once the main window is destroyed; TerminateApplication and the
// destructor rely on that.
QPointer<TfrmBaseMain> gMainWindow;

// Ends a local event loop when the watched window is hidden or closed.
class TModalWatcher final : public QObject {
public:
  // Parented to the watched window, so the watcher is deleted with it and needs no separate
  // cleanup.
  TModalWatcher(QWidget* w, QEventLoop* loop) : QObject(w), FLoop(loop) { w->installEventFilter(this); }

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide || e->type() == QEvent::Close) FLoop->quit();
    // Returning false lets the hide or close event still reach the window; the filter only
    // observes.
    return false;
  }

private:
  QEventLoop* FLoop;
};

// For a QDialog, returns what exec() returns. For any other widget, returns 0 once the window is
// hidden, closed or destroyed.
int RunModal(QWidget* w) {
  if (auto* dlg = qobject_cast<QDialog*>(w)) return dlg->exec();
  // a window that is no dialog: shown application-modal until it is closed
  QPointer<QWidget> guard(w);
  QEventLoop loop;
  new TModalWatcher(w, &loop);
  // A window deleted while shown sends no Hide the filter could still use, so its destruction also
  // ends the loop.
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  loop.exec(QEventLoop::DialogExec);
  // hidden without a close: a window meant to be freed on close is freed all the same
  if (guard && !guard->isVisible() && guard->testAttribute(Qt::WA_DeleteOnClose)) guard->deleteLater();
  return 0;
}

// Unknown tool names fall back to SP_FileIcon. The lookup table is static, so it is built once for
// all calls.
QIcon ToolIcon(const QString& tool) {
  QStyle* s = QApplication::style();
  static const QHash<QString, QStyle::StandardPixmap> icons = {
      {QStringLiteral("tbOverview"), QStyle::SP_DirHomeIcon},
      {QStringLiteral("tbBaseInfo"), QStyle::SP_FileDialogDetailedView},
      {QStringLiteral("tbMatIn"), QStyle::SP_ArrowDown},
      {QStringLiteral("tbMatOut"), QStyle::SP_ArrowUp},
      {QStringLiteral("tbMatRetail"), QStyle::SP_ComputerIcon},
      {QStringLiteral("tbProjectIssue"), QStyle::SP_ArrowRight},
      {QStringLiteral("tbProjectReturn"), QStyle::SP_ArrowLeft},
      {QStringLiteral("tbProjectIn"), QStyle::SP_DialogSaveButton},
      {QStringLiteral("tbInventory"), QStyle::SP_FileDialogContentsView},
      {QStringLiteral("tbAuthor"), QStyle::SP_MessageBoxInformation},
  };
  // every picture on a canvas of the same size, so that the captions line up
  const QIcon source = s->standardIcon(icons.value(tool, QStyle::SP_FileIcon));
  QIcon icon;
  // Both modes are drawn, so a disabled tool button shows a greyed picture on the same 20x20
  // canvas as the normal one.
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
    const QPixmap pm = source.pixmap(QSize(20, 20), mode);
    QPixmap canvas(20, 20);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    // Centres a smaller pixmap. For example, a 16x16 image is drawn at (2,2), and a full 20x20
    // image at (0,0).
    p.drawPixmap((20 - pm.width()) / 2, (20 - pm.height()) / 2, pm);
    p.end();
    icon.addPixmap(canvas, mode);
  }
  return icon;
}

}  // namespace

// Closing a visible main window runs closeEvent, which quits the loop; without one, the loop is
// quit directly.
void TerminateApplication() {
  if (gMainWindow && gMainWindow->isVisible()) gMainWindow->close();  // its close ends the loop
  else QCoreApplication::quit();
}

TfrmBaseMain::TfrmBaseMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Korvath"));
  QFont f = font();
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
  f.setPixelSize(13);
  setFont(f);
  // Registered before the form host is installed, so the destructor can tell whether this window
  // is the one the host belongs to.
  gMainWindow = this;

  EnsureShellForms();

  MDIClient = new QMdiArea(this);
  MDIClient->setObjectName(QStringLiteral("MDIClient"));
  MDIClient->setBackground(QColor(0xF3, 0xF3, 0xF3));
  MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(MDIClient);

  // A plain QObject that is parent to the handler actions built in BuildMenus; it owns them and
  // has no other role.
  ActionList1 = new QObject(this);
  ActionList1->setObjectName(QStringLiteral("ActionList1"));

  // Order matters: the tool bar looks up FItems and FActions filled by BuildMenus, and
  // UpdateEntries needs both.
  BuildMenus();
  BuildToolBar();
  UpdateEntries();
  InstallFormHost();
  // Adds the menu bar's and tool bar's heights to 500, so the MDI area starts at about 900x500.
  resize(900, 500 + menuBar()->sizeHint().height() + ToolBar1->sizeHint().height());
}

TfrmBaseMain::~TfrmBaseMain() {
  // Only the registered main window clears the host; the host's lambdas capture this and must not
  // outlive it.
  if (gMainWindow == this) SetFormHost({});
}

void TfrmBaseMain::InstallFormHost() {
  TFormHost host;
  // Each form becomes an MDI subwindow; both the form and its frame are freed on close.
  host.addChild = [this](QWidget* w, bool maximize) {
    QMdiSubWindow* sub = MDIClient->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // a child window that closes itself takes its frame with it
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> frame(sub);
    // The frame is held by QPointer, so a frame already deleted by its own close is skipped.
    connect(w, &QObject::destroyed, MDIClient, [frame] {
      if (frame) frame->deleteLater();
    });
    if (maximize) sub->showMaximized();
    else sub->show();
  };
  host.runModal = RunModal;
  SetFormHost(host);
}

void TfrmBaseMain::BuildMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // Returns null for a menu not created yet, so in MainEntries() a menu must come before the rows
  // placed in it.
  auto parentMenu = [this](const QString& name) -> QMenu* { return FMenus.value(name); };

  for (const TMainEntry& e : MainEntries()) {
    // The parent name "MainMenu1" puts the entry on the menu bar itself; any other name must be a
    // menu built earlier.
    const bool onBar = e.Parent == QLatin1String("MainMenu1");
    QMenu* holder = onBar ? nullptr : parentMenu(e.Parent);
    if (!onBar && !holder) continue;  // a row whose menu is unknown
    switch (e.Kind) {
      case TEntryKind::Menu: {
        QMenu* m = onBar ? MainMenu1->addMenu(e.Caption) : holder->addMenu(e.Caption);
        m->setObjectName(e.ObjectName);
        m->menuAction()->setObjectName(e.ObjectName);
        m->setFont(font());  // a menu is a window of its own: the window's font is not passed on
        // A later menu with the same object name replaces the earlier one in the lookup, though
        // both stay in the menu bar.
        FMenus.insert(e.ObjectName, m);
        break;
      }
      case TEntryKind::Separator: {
        // The holder is null only for rows on the bar, so the separator goes on the menu bar.
        QAction* s = holder ? holder->addSeparator() : MainMenu1->addSeparator();
        s->setObjectName(e.ObjectName);
        FItems.insert(e.ObjectName, s);
        break;
      }
      case TEntryKind::Item: {
        auto* a = new QAction(e.Caption, this);
        a->setObjectName(e.ObjectName);
        if (holder) holder->addAction(a);
        else MainMenu1->addAction(a);
        FItems.insert(e.ObjectName, a);
        const QString name = e.ObjectName;
        if (!e.Action.isEmpty()) {
          // the action carries the handler; the menu item and the tool button click it
          auto* act = new QAction(e.Caption, ActionList1);
          act->setObjectName(e.Action);
          FActions.insert(e.Action, act);
          // The handler receives the item's object name, not the action's, so ExecuteEntry finds
          // the table row whichever control was used.
          connect(act, &QAction::triggered, this, [this, name] { Guarded(name); });
          connect(a, &QAction::triggered, act, &QAction::trigger);
        } else {
          connect(a, &QAction::triggered, this, [this, name] { Guarded(name); });
        }
        break;
      }
    }
  }
}

void TfrmBaseMain::BuildToolBar() {
  ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar1->setIconSize(QSize(20, 20));
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  for (const TToolEntry& t : ToolEntries()) {
    if (t.ObjectName.isEmpty()) {
      ToolBar1->addSeparator();
      continue;
    }
    // A tool row names either an action (Action) or a menu item (Target). With neither found, the
    // button keeps its object name as caption, is left unconnected, and UpdateEntries disables it.
    QAction* source = t.Action.isEmpty() ? FItems.value(t.Target) : FActions.value(t.Action);
    auto* a = new QAction(source ? source->text() : t.ObjectName, this);
    a->setObjectName(t.ObjectName);
    a->setIcon(ToolIcon(t.ObjectName));
    a->setToolTip(a->text());
    if (source) connect(a, &QAction::triggered, source, &QAction::trigger);
    ToolBar1->addAction(a);
    FTools.insert(t.ObjectName, a);
    if (QWidget* b = ToolBar1->widgetForAction(a)) {
      b->setObjectName(t.ObjectName);
      // The button widget takes the tool's object name, so ToolButton() and lookups by name both
      // find it.
      b->setMinimumSize(72, 36);
    }
  }
}

QAction* TfrmBaseMain::Item(const QString& objectName) const {
  if (QAction* a = FItems.value(objectName)) return a;
  // Menus are found through their menuAction, so Hide works on whole menus as well as on items.
  if (QMenu* m = FMenus.value(objectName)) return m->menuAction();
  return nullptr;
}
QMenu* TfrmBaseMain::Menu(const QString& objectName) const { return FMenus.value(objectName); }
QAction* TfrmBaseMain::Action(const QString& objectName) const { return FActions.value(objectName); }
QAction* TfrmBaseMain::Tool(const QString& objectName) const { return FTools.value(objectName); }
QToolButton* TfrmBaseMain::ToolButton(const QString& objectName) const {
  QAction* a = Tool(objectName);
  return a ? qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a)) : nullptr;
}

// Items are enabled first; tools copy their source's state afterwards, so this loop order has to
// stay.
void TfrmBaseMain::UpdateEntries() {
  for (const TMainEntry& e : MainEntries()) {
    if (e.Kind != TEntryKind::Item) continue;
    bool available = true;
    // A form entry is available when its form class has a factory. The three built-in entries are
    // always available. Any other entry needs a registered command.
    if (!e.FormClass.isEmpty()) available = bool(FormFactory(e.FormClass));
    else if (e.ObjectName != QLatin1String("miHelpFile") && e.ObjectName != QLatin1String("miAuthor") &&
             e.ObjectName != QLatin1String("NExit"))
      available = bool(EntryCommand(e.ObjectName));
    if (QAction* a = FItems.value(e.ObjectName)) a->setEnabled(available);
    if (QAction* act = FActions.value(e.Action)) act->setEnabled(available);
  }
  for (const TToolEntry& t : ToolEntries()) {
    QAction* tool = FTools.value(t.ObjectName);
    if (!tool) continue;
    QAction* source = t.Action.isEmpty() ? FItems.value(t.Target) : FActions.value(t.Action);
    // A tool with no source, or whose source is disabled, is disabled.
    tool->setEnabled(source && source->isEnabled());
  }
}

// Looks the name up among both items/menus and tools; whichever matches is hidden.
void TfrmBaseMain::Hide(const QString& objectName) {
  if (QAction* a = Item(objectName)) a->setVisible(false);
  if (QAction* t = Tool(objectName)) t->setVisible(false);
}

void TfrmBaseMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Skips show events from the window system, such as restoring from minimised, so FormShow runs
  // only on program-requested shows.
  if (event->spontaneous()) return;
  try {
    FormShow();
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmBaseMain::FormShow() {
  // Enable states are refreshed first, because the video question below depends on whether miVideo
  // is enabled.
  UpdateEntries();
  setWindowTitle(ProductDisplayName());
  TranslateCaptions(this, AppFile(QStringLiteral("en.ini")));
  for (const QString& n : EntriesHiddenAlways()) Hide(n);
  // With no App object, none of the three switches hides anything.
  if (App && !App->FEnableProject)
    for (const QString& n : EntriesOfProjectSwitch()) Hide(n);
  if (App && !App->FEnableDepartment)
    for (const QString& n : EntriesOfDepartmentSwitch()) Hide(n);
  if (App && !App->FEnableFinance)
    for (const QString& n : EntriesOfFinanceSwitch()) Hide(n);
  // the question is asked only when the video window can open
  QAction* video = Item(QStringLiteral("miVideo"));
  // Short-circuit order means the question is never asked unless App exists, auto-video is on, and
  // miVideo exists and is enabled.
  if (App && App->FAutoVideo && video && video->isEnabled() && AskYes(QStringLiteral("需要播放演示视频吗？"))) video->trigger();
}

void TfrmBaseMain::Guarded(const QString& objectName) {
  try {
    // Any exception from an entry is reported by ShowCurrentException instead of leaving the slot.
    ExecuteEntry(objectName);
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmBaseMain::ExecuteEntry(const QString& objectName) {
  // The built-in entries are dispatched before the table lookup, so they work whatever their row
  // says.
  if (objectName == QLatin1String("miHelpFile")) return miHelpFileClick();
  if (objectName == QLatin1String("miAuthor")) return miAuthorClick();
  if (objectName == QLatin1String("NExit")) return NExitClick();
  const TMainEntry* e = FindMainEntry(objectName);
  // Unknown names and non-item rows (menus, separators) do nothing.
  if (!e || e->Kind != TEntryKind::Item) return;
  if (e->FormClass.isEmpty()) {
    const TEntryCommand command = EntryCommand(objectName);
    // A command entry with no registered command raises an error naming the entry's caption.
    if (!command) throw EKorvathError(QStringLiteral("“") + e->Caption + QStringLiteral("”功能尚未提供！"));
    // the right of a command is checked here, where menu, tool button and shortcut meet
    if (!CommandAllowed(*e)) return;
    command();
    return;
  }
  OpenEntryForm(*e);
}

bool TfrmBaseMain::CommandAllowed(const TMainEntry& e) {
  // without a connection there are no books to guard: the command reports that itself
  if (!DM || !DM->Connected() || !DM->DBAgent()) return true;
  const QString code = EntryRightsCode(e);
  // An entry with an empty rights code skips the grant check. The operator ID is 0 when there is
  // no App.
  if (!code.isEmpty() && !CheckRight(DM->DBAgent()->GetFormGrant(code, App ? App->FOprID : 0), QStringLiteral("打开"), true)) return false;
  // The password is asked for only after the right check passes, and only for entries with
  // AskPassword set.
  return !e.AskPassword || ConfirmSessionPassword();
}

void TfrmBaseMain::OpenEntryForm(const TMainEntry& e) {
  const TFormFactory factory = FormFactory(e.FormClass);
  if (!factory) throw EKorvathError(QStringLiteral("“") + e.Caption + QStringLiteral("”功能尚未提供！"));
  const QByteArray cls = e.FormClass.toLatin1();
  // Child gives a maximised MDI child, ModalMaximized a maximised modal window, and Modal an
  // unmaximised modal one; any other How sets none of the three flags.
  const bool maximize = e.How == TOpenHow::Child || e.How == TOpenHow::ModalMaximized;
  const bool child = e.How == TOpenHow::Child;
  const bool modal = e.How == TOpenHow::Modal || e.How == TOpenHow::ModalMaximized;
  if (e.RightRequired) {
    // A refused right returns here, so nothing is brought to the front.
    if (!OpenFormWithRightImpl(cls.constData(), factory, maximize, child, modal)) return;
  } else {
    ShowFormImpl(cls.constData(), factory, maximize, child, modal);
  }
  // a child window chosen again comes to the front of the MDI area
  if (child)
    if (QWidget* form = FindFormByClass(cls.constData()))
      if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        MDIClient->setActiveSubWindow(sub);
        sub->raise();
      }
}

void TfrmBaseMain::miHelpFileClick() { ShowHelpWindow(this); }

void TfrmBaseMain::miAuthorClick() {
  auto* about = new TfrmBaseAuthor(this);
  // Freed on close, so each choice of the entry builds a fresh window.
  about->setAttribute(Qt::WA_DeleteOnClose);
  // Uses the host's runModal when one is installed; otherwise the dialog runs its own exec().
  if (FormHost().runModal) FormHost().runModal(about);
  else about->exec();
}

void TfrmBaseMain::NExitClick() {
  // close() goes through closeEvent, so the confirmed exit quits the loop like any other close.
  if (AskYes(QStringLiteral("你真的要退出系统吗？"))) close();
}

void TfrmBaseMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // A close refused by the base handler leaves the program running and FTerminated false.
  if (!event->isAccepted()) return;
  FTerminated = true;
  QCoreApplication::quit();
}
