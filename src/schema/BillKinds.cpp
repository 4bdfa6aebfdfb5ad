/*
 * Builds, on first use, one shared list of bill kinds such as receipt, issue, department and
 * project families, transfer, stock check and retail. Each entry describes a bill window's
 * captions, code prefix, movement, debit/credit side, party, header boxes, print templates and
 * menu placement. Small helpers (Box, Kind, Party, Menu, Family) fill the records, and MakeKinds
 * applies per-kind overrides afterwards. Lookups search the list by form class.
 * SetBillDocumentFactory writes into the same list, so a kind's factory is only there after it has
 * been registered.
 */
#include "BillKinds.h"

#include "KorvathError.h"

namespace {

// Captions are decoded as UTF-8, while object names and the remember key are read as Latin-1, so
// names must be plain ASCII. By default a box has no remember key and a 50-character limit, and
// the delivery-order box also has no button or picker.
TBillHeaderBox Box(const char* label, const char* caption, const char* edit, const char* button, TBillPicker picker,
                   TBillHeaderField field, const char* remember = "", int maxLength = 50) {
  TBillHeaderBox b;
  b.LabelName = QLatin1String(label);
  b.Caption = QString::fromUtf8(caption);
  b.EditName = QLatin1String(edit);
  b.ButtonName = QLatin1String(button);
  b.Picker = picker;
  b.Field = field;
  b.RememberKey = QLatin1String(remember);
  b.MaxLength = maxLength;
  return b;
}

TBillHeaderBox DeliveryOrderBox() {
  return Box("lblDeliveryOrder", "送货单号：", "ledtDeliveryOrder", "", TBillPicker::None, TBillHeaderField::None);
}
TBillHeaderBox EmployeeBox() {
  return Box("lblEmployee", "员工：", "edtEmployee", "btnEmployee", TBillPicker::Employee, TBillHeaderField::Employee);
}

// The window name drops the first character of the form class. Outgoing is true only for
// debit/credit "H". The menu caption and rights name start as the caption, and the menu parent
// starts as miStore; callers override these afterwards where they differ.
TBillKind Kind(const char* formClass, const char* caption, const char* title, const char* prefix, TMovement movement,
               const char* debitCredit) {
  TBillKind k;
  k.FormClass = QLatin1String(formClass);
  k.WindowName = k.FormClass.mid(1);  // TfrmMatIn → frmMatIn
  k.Caption = QString::fromUtf8(caption);
  k.Title = QString::fromUtf8(title);
  k.Prefix = QLatin1String(prefix);
  k.MovementId = movement;
  k.DebitCredit = QLatin1String(debitCredit);
  k.Outgoing = k.DebitCredit == QLatin1String("H");
  k.MenuCaption = k.Caption;
  k.RightsName = k.Caption;
  k.MenuParent = QStringLiteral("miStore");
  k.MaterialButtonHint = QStringLiteral("单击可以打开物料选择窗口\n在当前列按回车键也可以打开物料选择窗口");
  return k;
}

void Menu(TBillKind& k, const char* name, const char* action = "") {
  k.MenuName = QLatin1String(name);
  k.MenuAction = QLatin1String(action);
}

// The error text and label are UTF-8 captions; the memo is the name of a memo control.
void Party(TBillKind& k, TBillParty party, const char* error, const char* memo, const char* label) {
  k.Party = party;
  k.PartyError = QString::fromUtf8(error);
  k.PartyMemo = QLatin1String(memo);
  k.PartyLabel = QString::fromUtf8(label);
}

// The project and department families: party box, employee box, "#.00" totals.
TBillKind Family(const char* formClass, const char* caption, const char* title, const char* prefix, TMovement movement,
                 const char* debitCredit, TBillParty party, const char* signature) {
  TBillKind k = Kind(formClass, caption, title, prefix, movement, debitCredit);
  // Any party other than Project takes the department branch.
  const bool project = party == TBillParty::Project;
  if (project) {
    Party(k, party, "工程错误!", "meProjectName", "工    程：");
    k.HeaderBoxes << Box("lblProject", "工程：", "edtProject", "btnProject", TBillPicker::Project, TBillHeaderField::Party);
    k.FirstBox = QStringLiteral("edtProject");
  } else {
    Party(k, party, "部门错误!", "meDepartmentName", "部    门：");
    k.HeaderBoxes << Box("lblDepartment", "部门：", "edtDepartment", "btnDepartment", TBillPicker::Department, TBillHeaderField::Party);
    k.FirstBox = QStringLiteral("edtDepartment");
  }
  k.HeaderBoxes << EmployeeBox();
  k.HasEmployee = true;
  k.TotalFormat = TBillTotalFormat::Fixed2;
  k.PrintDateFormat = QStringLiteral("yyyy-MM-dd");
  k.Signature = QString::fromUtf8(signature);
  return k;
}

// The order is that of the rights rows (PV_Form) of a new database.
QList<TBillKind> MakeKinds() {
  QList<TBillKind> kinds;

  // The vendor box allows 255 characters. The purchase-order box is shown disabled with a picker
  // marked unsupported, and input focus starts at the delivery order rather than the vendor.
  TBillKind in = Kind("TfrmMatIn", "进仓单", "进   仓   单", "JC", mvReceipt, "S");
  Party(in, TBillParty::Vendor, "供应商错误!", "meVendorName", "供 应 商：");
  in.UpdatesAverageCost = true;
  in.Account = TBillAccount::Payable;
  in.Price = TBillPrice::Purchase;
  in.HeaderBoxes << Box("lblVendor", "供应商：", "edtVendor", "btnVendor", TBillPicker::Vendor, TBillHeaderField::Party, "", 255)
                 << DeliveryOrderBox();
  TBillHeaderBox purchase = Box("lblPurchaseOrder", "采购单号：", "ledtPurchaseOrder", "btnPurchaseItem", TBillPicker::Unsupported,
                                TBillHeaderField::None);
  purchase.Enabled = false;
  in.HeaderBoxes << purchase;
  in.FirstBox = QStringLiteral("ledtDeliveryOrder");
  in.MaterialButtonHint = QStringLiteral("单击可以打开物料选择器\n在当前列按下回车键也可以打开物料选择器");
  in.FillsTitle = true;
  in.TotalFormat = TBillTotalFormat::Money;
  in.TemplateBase = QStringLiteral("进仓单");
  in.TemplateVariants = true;
  in.Signature = QStringLiteral("收货人：");
  Menu(in, "N21", "actMatIn");
  kinds << in;

  // The bill has no fixed movement. Its movement comes from the movement box, which may hold only
  // the two movements in AllowedMovements, and the box remembers the last choice under
  // "MovementName".
  TBillKind out = Kind("TfrmMatOut", "出仓单", "出   仓   单", "CC", mvNone, "H");
  out.AllowedMovements = {mvScrapIssue, mvSalesIssue};
  Party(out, TBillParty::Client, "客户错误!", "meClientName", "客    户：");
  out.StockTest = true;
  out.StoresCost = true;
  out.Account = TBillAccount::Receivable;
  out.Price = TBillPrice::RetailOrMass;
  out.HeaderBoxes << Box("Label2", "客户：", "edtClient", "btnClient", TBillPicker::Client, TBillHeaderField::Party, "", 255)
                  << Box("lblMovement", "移动类型：", "edtMovement", "btnMovement", TBillPicker::Movement, TBillHeaderField::Movement,
                         "MovementName")
                  << DeliveryOrderBox();
  out.FirstBox = QStringLiteral("edtClient");
  out.FillsTitle = true;
  out.TotalFormat = TBillTotalFormat::Money;
  out.PrintDateFormat = QStringLiteral("yyyy年MM月dd");
  out.TemplateBase = QStringLiteral("出仓单");
  out.TemplateVariants = true;
  out.Signature = QStringLiteral("收货人：");
  out.TemplateSignature = QStringLiteral("收货人签字：");
  Menu(out, "N22", "actMatOut");
  kinds << out;

  // Only the department issue tests stock; the department return keeps the family defaults apart
  // from its memo name.
  TBillKind deptIssue = Family("TfrmDepartmentIssue", "部门发料单", "发   料   单", "BMFL", mvDeptIssue, "H", TBillParty::Department, "领料人：");
  deptIssue.StockTest = true;
  Menu(deptIssue, "miDepartmentIssue");
  kinds << deptIssue;

  TBillKind deptReturn = Family("TfrmDepartmentReturn", "部门退料单", "退   料   单", "BMTL", mvDeptReturn, "S", TBillParty::Department, "退料人：");
  deptReturn.PartyMemo = QStringLiteral("meProjectName");  // the return's templates name it so
  Menu(deptReturn, "miDepartmentReturn");
  kinds << deptReturn;

  TBillKind projIssue = Family("TfrmProjectIssue", "工程发料单", "发   料   单", "GCFL", mvProjectIssue, "H", TBillParty::Project, "领料人：");
  projIssue.StoresCost = true;
  projIssue.TemplateBase = QStringLiteral("工程发料单");
  Menu(projIssue, "miProjectIssue", "actProjectIssue");
  kinds << projIssue;

  TBillKind projReturn = Family("TfrmProjectReturn", "工程退料单", "退   料   单", "GCTL", mvProjectReturn, "S", TBillParty::Project, "退料人：");
  projReturn.StoresCost = true;
  projReturn.TemplateBase = QStringLiteral("工程退料单");
  Menu(projReturn, "miProjectReturn", "actProjectReturn");
  kinds << projReturn;

  TBillKind projIn = Family("TfrmProjectIn", "工程入库单", "入   库   单", "GCRK", mvReceipt, "S", TBillParty::Project, "收货人：");
  // Project receipts print no totals, although they share the receipt movement with the vendor
  // receipt.
  projIn.TotalFormat = TBillTotalFormat::None;
  Menu(projIn, "miProjectIn", "actProjectIn");
  kinds << projIn;

  // The header box holds the receiving store, while the party memo and label describe the store
  // the goods come from. A transfer can print before it is saved.
  TBillKind transfer = Kind("TfrmMatTransfer", "调仓单", "调   仓   单", "DC", mvTransfer, "H");
  transfer.StockTest = true;
  transfer.HasReceivingStore = true;
  transfer.ReceivingStoreError = QStringLiteral("收货仓库错误!");
  transfer.HeaderBoxes << Box("lblFromStore", "收货仓库：", "edtToStore", "btnToStore", TBillPicker::Store, TBillHeaderField::ToStore,
                              "ToStoreName", 255);
  transfer.PartyMemo = QStringLiteral("meFromStoreName");
  transfer.PartyLabel = QStringLiteral("调入仓库：");
  transfer.PrintNeedsSaved = false;
  transfer.Signature = QStringLiteral("经手人：");
  transfer.MenuCaption = QStringLiteral("调  仓");
  transfer.RightsName = QStringLiteral("调仓");
  Menu(transfer, "N16");
  kinds << transfer;

  TBillKind check = Kind("TfrmMatCheck", "盘点单", "盘   点   单", "PD", mvNone, "S");  // 701 "S" / 702 "H" by the sign
  check.Outgoing = false;
  check.StockTest = true;  // shortages only: the rows are tested as incoming
  // The sign of each row's amount decides the direction, so the bill neither prints nor shows a
  // money total.
  check.SignedAmount = true;
  check.Prints = false;
  check.ShowsMoneyTotal = false;
  check.Signature = QStringLiteral("盘点人：");
  check.MenuCaption = QStringLiteral("盘  点");
  check.RightsName = QStringLiteral("盘点");
  Menu(check, "N42");
  kinds << check;

  // Retail shares the "CC" prefix and the sales movement with the issue bill. It lives under the
  // sale menu, opens maximized, has no party memo or label, and clears the rights name.
  TBillKind retail = Kind("TfrmMatRetail", "销售", "销   售   单", "CC", mvSalesIssue, "H");
  Party(retail, TBillParty::Client, "客户错误!", "", "");
  retail.StockTest = true;
  retail.StoresCost = true;
  retail.Price = TBillPrice::RetailOrMass;
  TBillHeaderBox client = Box("lblClient", "客户：", "edtClient", "btnClient", TBillPicker::Client, TBillHeaderField::Party, "ClientName", 255);
  retail.HeaderBoxes << client;
  retail.FirstBox = QStringLiteral("edtClient");
  retail.Prints = false;
  retail.TotalFormat = TBillTotalFormat::Money;
  retail.Signature = QStringLiteral("收款人：");
  retail.MenuParent = QStringLiteral("miSale");
  retail.MenuCaption = QStringLiteral("零售");
  retail.OpenMaximized = true;
  retail.RightsName.clear();
  Menu(retail, "miRetail", "actMatRetail");
  kinds << retail;
  return kinds;
}

// Built once on the first call; C++ guarantees the static is initialised only once. The reference
// is mutable so that factories can be stored into the entries later.
QList<TBillKind>& Kinds() {
  static QList<TBillKind> kinds = MakeKinds();
  return kinds;
}
}  // namespace

// No base gives no names, and a base without variants gives one file. With variants the coded and
// remarked templates come first and the plain one last, for example "出仓单(带编码).fr3",
// "出仓单(带备注).fr3", "出仓单.fr3".
QStringList TBillKind::DefaultTemplateNames() const {
  if (TemplateBase.isEmpty()) return {};
  const QString fr3 = QStringLiteral(".fr3");
  if (!TemplateVariants) return {TemplateBase + fr3};
  return {TemplateBase + QStringLiteral("(带编码)") + fr3, TemplateBase + QStringLiteral("(带备注)") + fr3, TemplateBase + fr3};
}

// Returns the first box bound to the field, pointing into HeaderBoxes; it stays valid only while
// that list is unchanged. Asking for None finds unbound boxes such as the delivery order.
const TBillHeaderBox* TBillKind::Box(TBillHeaderField field) const {
  for (const TBillHeaderBox& b : HeaderBoxes)
    if (b.Field == field) return &b;
  return nullptr;
}

const QList<TBillKind>& BillKinds() { return Kinds(); }

// The class name is trimmed and compared ignoring letter case; null means no kind matches.
const TBillKind* FindBillKind(const QString& formClass) {
  for (const TBillKind& k : Kinds())
    if (k.FormClass.compare(formClass.trimmed(), Qt::CaseInsensitive) == 0) return &k;
  return nullptr;
}

const TBillKind& BillKind(const QString& formClass) {
  if (const TBillKind* k = FindBillKind(formClass)) return *k;
  throw EKorvathError(QStringLiteral("内部错误：未知的单据类型 ") + formClass);
}

// Unlike FindBillKind, this needs the exact class name. An unknown name changes nothing.
void SetBillDocumentFactory(const QString& formClass, TBillDocumentFactory factory) {
  for (TBillKind& k : Kinds())
    if (k.FormClass == formClass) k.MakeDocument = std::move(factory);
}

// Turns the allowed movements into an SQL filter using their enum numbers, for example "MovementId
// in (a, b)" for two movements, in list order.
QString AllowedMovementCondition(const TBillKind& kind) {
  QStringList ids;
  for (TMovement m : kind.AllowedMovements) ids << QString::number(int(m));
  return QStringLiteral("MovementId in (%1)").arg(ids.join(QStringLiteral(", ")));
}

// Gives a party's table, id column and name column. Parties without a table, such as None, get an
// empty record, so PartyDetailField returns an empty text for them.
TPartyTable PartyTable(TBillParty party) {
  switch (party) {
    case TBillParty::Vendor: return {QStringLiteral("Vendor"), QStringLiteral("VendorId"), QStringLiteral("VendorName")};
    case TBillParty::Client: return {QStringLiteral("Client"), QStringLiteral("ClientId"), QStringLiteral("ClientName")};
    case TBillParty::Project: return {QStringLiteral("Project"), QStringLiteral("ProjectId"), QStringLiteral("ProjectName")};
    case TBillParty::Department: return {QStringLiteral("Department"), QStringLiteral("DepartmentId"), QStringLiteral("DepartmentName")};
    default: return {};
  }
}

QString PartyDetailField(TBillParty party) { return PartyTable(party).idField; }
