#pragma once
// The table behind the main window's menus and tool bar, and the registry of the
// windows and commands its entries open.
//
// Every menu item of the main window is one row of MainEntries(): its object name
// (N21), the menu it sits in (miStore), its caption, the action it shares with a tool
// button (actMatIn), the window class it opens (TfrmMatIn), how (modal, MDI child,
// modal maximised) and whether the operator needs the privilege "打开" on that class.
// The main window builds its menus from this table; an entry whose window (or
// command) is not registered is shown disabled.
//
// Adding a window that a library builds — one line in RegisterShellForms()
// (src/shell/TShellForms.cpp), beside an include of its header:
//
//     RegisterForm<TfrmMatIn>();                 // opens the rows whose FormClass is "TfrmMatIn"
//
// The class must be a QWidget (usually a QDialog) with Q_OBJECT, constructible without
// arguments; its class name is the key of the table and of the rights tables
// (PV_Form.FormCode), and an open instance of exactly that class is reused.
// Commands that open no window (备份, 初始化 …) are registered by the entry's name:
//
//     RegisterCommand(QStringLiteral("N3"), [] { BackupDatabase(); });
//
// A window that the table does not list yet gets a row of its own first, e.g.
//
//     AddMainEntry(FormEntry("miStoreTree", "N7", "仓库设置", "TfrmStoreTree", TOpenHow::Modal, false),
//                  QStringLiteral("N71"));
//     RegisterForm<TfrmStoreTree>();
//
// (inserted after N71 in the 系统 menu; pass no anchor to append to the menu). The
// registry is read when the main window is built and again when it is shown.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum class TOpenHow {
  None,            // not a window (command, separator, sub-menu)
  Modal,           // not maximised, not an MDI child, modal
  Child,           // maximised MDI child of the main window
  ModalMaximized,  // maximised, not an MDI child, modal
};

enum class TEntryKind { Menu, Item, Separator };

struct TMainEntry {
  QString ObjectName;     // component name: N21, miRetail, N9 …
  QString Parent;         // object name of the menu holding it; "MainMenu1" for the menu bar
  QString Caption;
  QString FormClass;      // window opened; empty for commands, separators and menus
  TOpenHow How = TOpenHow::None;
  bool RightRequired = false;  // "打开" must be granted on FormClass
  QString Action;         // action shared with a tool button (actMatIn); empty when none
  TEntryKind Kind = TEntryKind::Item;
  // Commands on the whole database: the PV_Form code of their right (checked like a
  // window's "打开" before the command runs) and whether the operator's password is
  // asked first (初始化, 恢复).
  QString RightsCode;
  bool AskPassword = false;
};

// The PV_Form code whose "打开" the entry needs; empty when it needs none.
QString EntryRightsCode(const TMainEntry& entry);

// One button of the tool bar; an empty name is a separator.
struct TToolEntry {
  QString ObjectName;  // tbMatIn
  QString Action;      // actMatIn; empty for tbAuthor
  QString Target;      // menu item the button clicks (tbAuthor → miAuthor)
};

// A menu item that opens a window (names in ASCII, the caption in UTF-8).
TMainEntry FormEntry(const char* objectName, const char* parentMenu, const char* caption, const char* formClass, TOpenHow how,
                     bool rightRequired);

// Entries of the main window in display order (menus, items and separators).
const QList<TMainEntry>& MainEntries();
const QList<TToolEntry>& ToolEntries();
// nullptr when there is no such entry.
const TMainEntry* FindMainEntry(const QString& objectName);
// The entry an action belongs to (actMatIn → N21).
const TMainEntry* EntryOfAction(const QString& action);
// Adds a row (before the main window is built), after the entry named `after` or at the
// end of its parent menu. A row with an existing name replaces it.
void AddMainEntry(const TMainEntry& entry, const QString& after = {});

// The entries hidden by the switches of the parameter page (in the order applied).
QStringList EntriesHiddenAlways();       // miHR, miPurchase, miProduction
QStringList EntriesOfProjectSwitch();    // FEnableProject off
QStringList EntriesOfDepartmentSwitch(); // FEnableDepartment off
QStringList EntriesOfFinanceSwitch();    // FEnableFinance off

// ---- registry

using TFormFactory = std::function<QWidget*()>;
// Registers (or replaces) the factory of a window class.
void RegisterForm(const QString& className, TFormFactory factory);
template <class T>
void RegisterForm() {
  RegisterForm(QString::fromLatin1(T::staticMetaObject.className()), [] { return new T(); });
}
void UnregisterForm(const QString& className);
TFormFactory FormFactory(const QString& className);  // empty function when none

using TEntryCommand = std::function<void()>;
void RegisterCommand(const QString& entryName, TEntryCommand command);
void UnregisterCommand(const QString& entryName);
TEntryCommand EntryCommand(const QString& entryName);  // empty function when none

// Registers the windows and commands of the program's libraries (one line each, see
// above). Called once by the first main window; calling it again registers again.
void RegisterShellForms();
// RegisterShellForms once per run (the main window calls it; tests call it before
// putting stand-ins in place of real windows).
void EnsureShellForms();
