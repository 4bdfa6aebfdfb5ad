/*
 * Holds the single, editable table of main-window entries and two registries: window factories
 * keyed by class name and commands keyed by entry name. The table is built on first use from small
 * row helpers. Bill rows copy their name, parent, caption, action and rights flag from BillKind's
 * descriptor rather than from this file. AddMainEntry edits that same static list, so it must run
 * before the main window reads the table. The registries are plain hash maps filled by
 * RegisterShellForms, which EnsureShellForms runs at most once.
 */
#include "TMainEntries.h"

#include "BillKinds.h"

#include <QHash>

namespace {

// A top-level menu: its parent is the menu bar MainMenu1, it opens no window, and its kind is
// Menu.
TMainEntry Menu(const char* name, const char* caption) {
  TMainEntry e;
  e.ObjectName = QLatin1String(name);
  e.Parent = QStringLiteral("MainMenu1");
  e.Caption = QString::fromUtf8(caption);
  e.Kind = TEntryKind::Menu;
  return e;
}

// Like Menu, but nested inside another menu; for example 导入数据 sits under N7.
TMainEntry SubMenu(const char* name, const char* parent, const char* caption) {
  TMainEntry e = Menu(name, caption);
  e.Parent = QLatin1String(parent);
  return e;
}

// A separator carries only a name and a parent; its caption and form class stay empty.
TMainEntry Sep(const char* name, const char* parent) {
  TMainEntry e;
  e.ObjectName = QLatin1String(name);
  e.Parent = QLatin1String(parent);
  e.Kind = TEntryKind::Separator;
  return e;
}

// Names, class and action are taken as Latin-1 and the caption as UTF-8, so Chinese captions keep
// their characters; the action defaults to none.
TMainEntry Item(const char* name, const char* parent, const char* caption, const char* formClass, TOpenHow how, bool right,
                const char* action = "") {
  TMainEntry e;
  e.ObjectName = QLatin1String(name);
  e.Parent = QLatin1String(parent);
  e.Caption = QString::fromUtf8(caption);
  e.FormClass = QLatin1String(formClass);
  e.How = how;
  e.RightRequired = right;
  e.Action = QLatin1String(action);
  return e;
}

// A command row has no FormClass and How None; it does something only once RegisterCommand stores
// a handler under its name.
TMainEntry Command(const char* name, const char* parent, const char* caption) {
  return Item(name, parent, caption, "", TOpenHow::None, false);
}

// A command on the whole database: it runs only for an operator holding its right.
TMainEntry SystemCommand(const char* name, const char* caption, const char* rightsCode, bool askPassword) {
  // Placed in the 系统 menu (N7) with RightRequired set, so EntryRightsCode returns RightsCode
  // instead of the empty FormClass.
  TMainEntry e = Item(name, "N7", caption, "", TOpenHow::None, true);
  e.RightsCode = QLatin1String(rightsCode);
  e.AskPassword = askPassword;
  return e;
}

// The menu item of a bill kind, as its descriptor gives it.
TMainEntry Bill(const char* formClass) {
  const TBillKind& k = BillKind(QLatin1String(formClass));
  TMainEntry e;
  e.ObjectName = k.MenuName;
  e.Parent = k.MenuParent;
  e.Caption = k.MenuCaption;
  e.FormClass = k.FormClass;
  e.How = k.OpenMaximized ? TOpenHow::ModalMaximized : TOpenHow::Modal;
  // A right is required exactly when the descriptor names one.
  e.RightRequired = !k.RightsName.isEmpty();
  e.Action = k.MenuAction;
  return e;
}

// Short aliases that keep each table row on a single line.
constexpr TOpenHow Modal = TOpenHow::Modal;
constexpr TOpenHow Child = TOpenHow::Child;
constexpr TOpenHow ModalMax = TOpenHow::ModalMaximized;
constexpr bool Req = true;
constexpr bool Free = false;

// Order here is display order. A Bill row takes its parent from its descriptor, so it lands in
// that menu at this position.
QList<TMainEntry> BuildEntries() {
  return {
      Menu("miHR", "人事"),
      Menu("miPurchase", "采购"),
      Menu("miStore", "仓库"),
      Bill("TfrmMatIn"),
      Bill("TfrmMatOut"),
      Sep("N9", "miStore"),
      Bill("TfrmDepartmentIssue"),
      Bill("TfrmDepartmentReturn"),
      Sep("N14", "miStore"),
      Bill("TfrmProjectIssue"),
      Bill("TfrmProjectReturn"),
      Bill("TfrmProjectIn"),
      Sep("N91", "miStore"),
      Bill("TfrmMatTransfer"),
      Bill("TfrmMatCheck"),
      Item("N51", "miStore", "结  账", "TfrmMonthSettle", Modal, Req),
      Menu("miProduction", "生产"),
      Menu("miSale", "销售"),
      Bill("TfrmMatRetail"),
      Menu("miFinance", "财务"),
      Item("miPayable", "miFinance", "应付账款", "TfrmPayableReport", Child, Free),
      Item("miPay", "miFinance", "供应商付款", "TfrmPayReport", Child, Free),
      Sep("N26", "miFinance"),
      Item("miReceivable", "miFinance", "应收账款", "TfrmReceivableReport", Child, Free),
      Item("miReceive", "miFinance", "客户收款", "TfrmReceiveReport", Child, Free),
      Menu("N6", "查询报表"),
      Item("miOverview", "N6", "首页", "TfrmOverview", Child, Free),
      Sep("miOverviewSep", "N6"),
      Item("N61", "N6", "库存查询", "TfrmInventoryReport", Child, Req, "actInventory"),
      Item("N13", "N6", "库存预警", "TfrmInventoryWarningReport", Child, Req),
      Item("N11", "N6", "进仓报表", "TfrmMatInReport", Child, Req),
      Item("N12", "N6", "出仓报表", "TfrmMatOutReport", Child, Req),
      Item("N62", "N6", "原材料流水账", "TfrmRunningAccountReport", Child, Req),
      Item("N18", "N6", "调仓报表", "TfrmMatTransferReport", Child, Req),
      Item("N1", "N6", "销售报表", "TfrmSaleReport", Child, Req),
      Item("N4", "N6", "盘点报表", "TfrmMatCheckReport", Child, Req),
      Sep("N10", "N6"),
      Item("miDepartmentExtendReport", "N6", "部门用料表", "TfrmDepartmentExpendReport", Child, Req),
      Sep("N15", "N6"),
      Item("miProjectIssueReport", "N6", "工程发料表", "TfrmProjectIssueReport", Child, Req),
      Item("miProjectReturnReport", "N6", "工程退料表", "TfrmProjectReturnReport", Child, Req),
      Item("miProjectExtendReport", "N6", "工程用料表", "TfrmProjectExpendReport", Child, Req),
      Item("miProjectInReport", "N6", "工程入库表", "TfrmProjectInReport", Child, Req),
      Sep("N20", "N6"),
      Item("N23", "N6", "月结报表", "TfrmSettleReport", Child, Req),
      Menu("N7", "系统"),
      Item("N71", "N7", "基本资料", "TfrmMainBaseInfo", Modal, Req, "actBaseInfo"),
      Sep("N93", "N7"),
      Item("N72", "N7", "用户管理", "TfrmUserManager", Modal, Req),
      Item("N24", "N7", "角色管理", "TfrmRoleManager", Modal, Req),
      Item("N73", "N7", "权限管理", "TfrmRightsManager", Modal, Req),
      Item("miOperationJournal", "N7", "操作日志", "TfrmOperationJournal", Child, Req),
      Sep("N29", "N7"),
      Item("N17", "N7", "参数设置", "TfrmParameter", Modal, Req),
      Command("miSetupWizard", "N7", "设置向导"),
      Item("N27", "N7", "数据库配置", "TfrmLaunchConfig", Modal, Req),
      SystemCommand("N56", "初始化", "InitializeDatabase", true),
      SystemCommand("N25", "同步库存", "SyncStock", false),
      SubMenu("N19", "N7", "导入数据"),
      Item("N2", "N19", "物料档案", "TfrmImportData", Modal, Req),
      SystemCommand("N3", "备份", "BackupDatabase", false),
      SystemCommand("N5", "恢复", "RestoreDatabase", true),
      Menu("N8", "帮助"),
      Command("miHelpFile", "N8", "使用说明"),
      Item("miVideo", "N8", "视频演示", "TfrmMedia", ModalMax, Free),
      Command("miAuthor", "N8", "开发者"),
      Command("NExit", "MainMenu1", "退出系统"),
  };
}

// A function-local static: it is built once, on the first call from any function here, and later
// edited in place by AddMainEntry.
QList<TMainEntry>& Entries() {
  static QList<TMainEntry> entries = BuildEntries();
  return entries;
}

QHash<QString, TFormFactory>& Forms() {
  static QHash<QString, TFormFactory> forms;
  return forms;
}

QHash<QString, TEntryCommand>& Commands() {
  static QHash<QString, TEntryCommand> commands;
  return commands;
}

}  // namespace

const QList<TMainEntry>& MainEntries() { return Entries(); }

QString EntryRightsCode(const TMainEntry& entry) {
  // A row without RightRequired needs no right. Otherwise a command's RightsCode wins, and a
  // window falls back to its class name: N61 gives TfrmInventoryReport, N3 gives BackupDatabase.
  if (!entry.RightRequired) return {};
  return entry.RightsCode.isEmpty() ? entry.FormClass : entry.RightsCode;
}

TMainEntry FormEntry(const char* objectName, const char* parentMenu, const char* caption, const char* formClass, TOpenHow how,
                     bool rightRequired) {
  return Item(objectName, parentMenu, caption, formClass, how, rightRequired);
}

const QList<TToolEntry>& ToolEntries() {
  // Empty rows are separators. A row names either an Action or a Target; tbOverview has no action
  // and points at the menu item miOverview.
  static const QList<TToolEntry> tools = {
      {QStringLiteral("tbOverview"), {}, QStringLiteral("miOverview")},
      {QStringLiteral("tbBaseInfo"), QStringLiteral("actBaseInfo"), {}},
      {},
      {QStringLiteral("tbMatIn"), QStringLiteral("actMatIn"), {}},
      {QStringLiteral("tbMatOut"), QStringLiteral("actMatOut"), {}},
      {QStringLiteral("tbMatRetail"), QStringLiteral("actMatRetail"), {}},
      {QStringLiteral("tbProjectIssue"), QStringLiteral("actProjectIssue"), {}},
      {QStringLiteral("tbProjectReturn"), QStringLiteral("actProjectReturn"), {}},
      {QStringLiteral("tbProjectIn"), QStringLiteral("actProjectIn"), {}},
      {},
      {QStringLiteral("tbInventory"), QStringLiteral("actInventory"), {}},
      {},
      {QStringLiteral("tbAuthor"), {}, QStringLiteral("miAuthor")},
  };
  return tools;
}

const TMainEntry* FindMainEntry(const QString& objectName) {
  // Linear search; the first row with that name is returned.
  for (const TMainEntry& e : Entries())
    if (e.ObjectName == objectName) return &e;
  return nullptr;
}

const TMainEntry* EntryOfAction(const QString& action) {
  // An empty action returns null at once; otherwise it would match the first row without an
  // action, since those rows hold an empty Action too.
  if (action.isEmpty()) return nullptr;
  for (const TMainEntry& e : Entries())
    if (e.Action == action) return &e;
  return nullptr;
}

void AddMainEntry(const TMainEntry& entry, const QString& after) {
  QList<TMainEntry>& list = Entries();
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].ObjectName == entry.ObjectName) {
      list.removeAt(i);
      break;
    }
  // The anchor is searched after that removal. The loop does not break, so if several rows share
  // the anchor's name, the last one wins.
  qsizetype at = -1;
  if (!after.isEmpty())
    for (qsizetype i = 0; i < list.size(); ++i)
      if (list[i].ObjectName == after) at = i + 1;
  // With no anchor, or one not found, the row goes after the last row that is the parent itself or
  // a direct child of it. A new N7 row goes after N5 and before N8; N2 under N19 does not count.
  // An unknown parent leaves at at list.size(), which appends.
  if (at < 0) {
    // after the last row of the parent menu (or at the very end)
    at = list.size();
    for (qsizetype i = 0; i < list.size(); ++i)
      if (list[i].Parent == entry.Parent || list[i].ObjectName == entry.Parent) at = i + 1;
  }
  list.insert(at, entry);
}

// Hidden whatever the switches say; the table gives these three menus no items.
QStringList EntriesHiddenAlways() {
  return {QStringLiteral("miHR"), QStringLiteral("miPurchase"), QStringLiteral("miProduction")};
}

// Menu items and tool buttons are listed together so that one switch hides both.
QStringList EntriesOfProjectSwitch() {
  return {QStringLiteral("miProjectIssue"),       QStringLiteral("miProjectReturn"),       QStringLiteral("miProjectIn"),
          QStringLiteral("tbProjectIssue"),       QStringLiteral("tbProjectReturn"),       QStringLiteral("tbProjectIn"),
          QStringLiteral("miProjectIssueReport"), QStringLiteral("miProjectReturnReport"), QStringLiteral("miProjectExtendReport"),
          QStringLiteral("miProjectInReport")};
}

QStringList EntriesOfDepartmentSwitch() {
  return {QStringLiteral("miDepartmentIssue"), QStringLiteral("miDepartmentReturn"), QStringLiteral("miDepartmentExtendReport")};
}

// Hiding the top-level 财务 menu takes all of its items with it.
QStringList EntriesOfFinanceSwitch() { return {QStringLiteral("miFinance")}; }

// insert replaces an existing factory registered under the same class name.
void RegisterForm(const QString& className, TFormFactory factory) { Forms().insert(className, std::move(factory)); }
void UnregisterForm(const QString& className) { Forms().remove(className); }
// value() returns an empty std::function for an unknown class, which is how an unregistered window
// is detected.
TFormFactory FormFactory(const QString& className) { return Forms().value(className); }

void RegisterCommand(const QString& entryName, TEntryCommand command) { Commands().insert(entryName, std::move(command)); }
void UnregisterCommand(const QString& entryName) { Commands().remove(entryName); }
TEntryCommand EntryCommand(const QString& entryName) { return Commands().value(entryName); }

// The flag is set before RegisterShellForms runs, so a nested call made during registration
// returns at once.
void EnsureShellForms() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterShellForms();
}
