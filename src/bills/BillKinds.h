#pragma once
// What distinguishes the ten bill kinds: one descriptor each. The bill logic and the
// bill window read everything kind-specific from here; a kind's window only adds the
// header boxes and overrides what really differs.
#include <QList>
#include <QString>
#include <QStringList>

enum class TBillParty { None, Vendor, Client, Project, Department };
enum class TBillAccount { None, Payable, Receivable };
enum class TBillPrice { Purchase, RetailOrMass, StandardCost };

struct TBillKind {
  QString FormClass;    // "TfrmMatIn": rights, layouts, templates, print settings
  QString WindowName;   // "frmMatIn": remembered defaults in "BillDefault"
  QString Caption;      // "进仓单"
  QString Title;        // "进   仓   单"
  QString Prefix;       // "JC"
  int MovementId = 0;   // 0: the movement named in the header (goods issue)
  QList<int> AllowedMovements;  // for a header movement: the ids it may name
  QString DebitCredit;  // "S" or "H"
  bool Outgoing = false;
  bool StockTest = false;
  bool StoresCost = false;
  bool UpdatesAverageCost = false;
  TBillParty Party = TBillParty::None;
  QString PartyError;   // "供应商错误!"
  bool HasEmployee = false;
  TBillAccount Account = TBillAccount::None;
  TBillPrice Price = TBillPrice::StandardCost;
  // Default templates: with codes, with remarks, plain (empty: none).
  QString TemplateWithCode, TemplateWithRemark, TemplatePlain;
  // The party memo of the print-out ("meVendorName").
  QString PartyMemo;
  // BillDate format of the print-out.
  QString PrintDateFormat = QStringLiteral("yyyy-MM-dd");
};

// The kind of a window class; throws for an unknown class.
const TBillKind& BillKind(const QString& formClass);
const QList<TBillKind>& BillKinds();

// Table, key and name column of a party.
struct TPartyTable {
  QString table, idField, nameField;
};
TPartyTable PartyTable(TBillParty party);
// The detail column that carries the party's id.
QString PartyDetailField(TBillParty party);
