/*
 * Builds the bill kind descriptors once and finds them by window class. Also maps a party kind to
 * its table, key column and name column.
 */
#include "BillKinds.h"

#include "KorvathError.h"

namespace {
// Two kinds: a receipt with a fixed movement and an issue whose movement is picked in the header
// from an allowed list.
QList<TBillKind> MakeKinds() {
  QList<TBillKind> k;
  TBillKind in;
  in.FormClass = QStringLiteral("TfrmMatIn");
  in.WindowName = QStringLiteral("frmMatIn");
  in.Caption = QStringLiteral("进仓单");
  in.Title = QStringLiteral("进   仓   单");
  in.Prefix = QStringLiteral("JC");
  // A non-zero MovementId makes ResolveMovement ignore the header's movement name.
  in.MovementId = 101;
  in.DebitCredit = QStringLiteral("S");
  in.UpdatesAverageCost = true;
  in.Party = TBillParty::Vendor;
  in.PartyError = QStringLiteral("供应商错误!");
  in.Account = TBillAccount::Payable;
  in.Price = TBillPrice::Purchase;
  in.TemplateWithCode = QStringLiteral("进仓单(带编码).fr3");
  in.TemplateWithRemark = QStringLiteral("进仓单(带备注).fr3");
  in.TemplatePlain = QStringLiteral("进仓单.fr3");
  in.PartyMemo = QStringLiteral("meVendorName");
  k << in;

  TBillKind out;
  out.FormClass = QStringLiteral("TfrmMatOut");
  out.WindowName = QStringLiteral("frmMatOut");
  out.Caption = QStringLiteral("出仓单");
  out.Title = QStringLiteral("出   仓   单");
  out.Prefix = QStringLiteral("CC");
  // With MovementId 0, the header's movement name must resolve to one of AllowedMovements.
  out.MovementId = 0;
  out.AllowedMovements = {551, 601};
  out.DebitCredit = QStringLiteral("H");
  out.Outgoing = true;
  out.StockTest = true;
  out.StoresCost = true;
  out.Party = TBillParty::Client;
  out.PartyError = QStringLiteral("客户错误!");
  out.Account = TBillAccount::Receivable;
  out.Price = TBillPrice::RetailOrMass;
  out.TemplateWithCode = QStringLiteral("出仓单(带编码).fr3");
  out.TemplateWithRemark = QStringLiteral("出仓单(带备注).fr3");
  out.TemplatePlain = QStringLiteral("出仓单.fr3");
  out.PartyMemo = QStringLiteral("meClientName");
  out.PrintDateFormat = QStringLiteral("yyyy年MM月dd");
  k << out;
  return k;
}
}  // namespace

const QList<TBillKind>& BillKinds() {
  // Built on first call and kept for the program's life, so the references BillKind returns stay
  // valid; TBillDocument stores one.
  static const QList<TBillKind> kinds = MakeKinds();
  return kinds;
}

const TBillKind& BillKind(const QString& formClass) {
  for (const TBillKind& k : BillKinds())
    if (k.FormClass == formClass) return k;
  // An unknown class throws instead of returning a default kind.
  throw EKorvathError(QStringLiteral("内部错误：未知的单据类型 ") + formClass);
}

TPartyTable PartyTable(TBillParty party) {
  switch (party) {
    case TBillParty::Vendor: return {QStringLiteral("Vendor"), QStringLiteral("VendorId"), QStringLiteral("VendorName")};
    case TBillParty::Client: return {QStringLiteral("Client"), QStringLiteral("ClientId"), QStringLiteral("ClientName")};
    case TBillParty::Project: return {QStringLiteral("Project"), QStringLiteral("ProjectId"), QStringLiteral("ProjectName")};
    case TBillParty::Department: return {QStringLiteral("Department"), QStringLiteral("DepartmentId"), QStringLiteral("DepartmentName")};
    // None gives empty strings, so PartyDetailField(None) is empty too.
    default: return {};
  }
}

QString PartyDetailField(TBillParty party) { return PartyTable(party).idField; }
