#pragma once
// What distinguishes the ten bill kinds: one descriptor each, holding every fact of a
// kind. The bill document, the bill window, the main window's menus, the rights rows of
// a new database and the print defaults all read it; a kind's window only overrides
// what really differs. Adding a kind is one entry in MakeKinds (BillKinds.cpp) plus the
// overrides it needs. No widgets here: the schema and print logic read this table too.
#include "Movements.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class TBillDocument;
struct TBillKind;

enum class TBillParty { None, Vendor, Client, Project, Department };
enum class TBillAccount { None, Payable, Receivable };
enum class TBillPrice { Purchase, RetailOrMass, StandardCost };

// What a header box's picker offers.
enum class TBillPicker {
  None,         // a plain entry field
  Unsupported,  // a button that only says the module is missing (purchase order)
  Vendor,
  Client,
  Movement,     // the kind's AllowedMovements
  Project,
  Employee,
  Department,   // the department tree when departments form one, else the list
  Store,        // the store tree when stores form one, else the list
};

// The header value a box edits.
enum class TBillHeaderField { None, Party, Movement, Employee, ToStore };

// One header box of a kind, after the base boxes (number, date, store).
struct TBillHeaderBox {
  QString LabelName;    // "lblVendor"
  QString Caption;      // "供应商："
  QString EditName;     // "edtVendor"
  QString ButtonName;   // "btnVendor"; empty: no button
  TBillPicker Picker = TBillPicker::None;
  TBillHeaderField Field = TBillHeaderField::None;
  QString RememberKey;  // suffix of the remembered value in "BillDefault" ("MovementName"); empty: none
  int MaxLength = 50;
  bool Enabled = true;
};

// Format of the printed money total (meTotal).
enum class TBillTotalFormat {
  None,   // not filled
  Money,  // "%.2m": ¥1,234.50
  Fixed2, // "#.00": 1234.50, .00 for 0
};

// Makes the document of a kind (a kind whose rows differ gives its own subclass).
using TBillDocumentFactory = std::function<TBillDocument*(const TBillKind&, QObject*)>;

struct TBillKind {
  QString FormClass;    // "TfrmMatIn": rights, layouts, templates, print settings
  QString WindowName;   // "frmMatIn": remembered defaults in "BillDefault"
  QString Caption;      // "进仓单"
  QString Title;        // "进   仓   单"
  QString Prefix;       // "JC"
  TMovement MovementId = mvNone;        // mvNone: by the header (goods issue) or by the row (count)
  QList<TMovement> AllowedMovements;    // for a header movement: the ids it may name
  QString DebitCredit;  // "S" or "H" of the stored rows
  bool Outgoing = false;    // stock posted as outgoing
  bool StockTest = false;   // CheckDetailStock before saving
  bool SignedAmount = false; // a row's quantity may be negative (the count's difference)
  bool StoresCost = false;  // Cost written
  bool UpdatesAverageCost = false;
  TBillParty Party = TBillParty::None;
  QString PartyError;       // "供应商错误!"
  bool HasEmployee = false;
  bool HasReceivingStore = false;  // the transfer's receiving store (header ToStoreName)
  QString ReceivingStoreError;     // "收货仓库错误!"
  TBillAccount Account = TBillAccount::None;
  TBillPrice Price = TBillPrice::StandardCost;
  QList<TBillHeaderBox> HeaderBoxes;
  QString FirstBox;         // the box a new bill focuses (object name); empty: the store box

  // window
  bool Prints = true;            // 预览 and 打印 shown
  bool PrintNeedsSaved = true;   // refuse to print a bill with unsaved changes
  bool ShowsMoneyTotal = true;   // the money total box shown
  QString MaterialButtonHint;    // tool tip of the grid's material button

  // print-out: the texts the window fills and the default templates
  bool FillsTitle = false;       // meTitle: " " + firm + caption + " ", growing with its text
  QString PartyMemo;             // the memo taking the party box ("meVendorName"); empty: none
  QString PrintDateFormat = QStringLiteral("yyyy-MM-dd");  // meBillDate
  TBillTotalFormat TotalFormat = TBillTotalFormat::None;   // meTotal (meTotalGreat with it)
  QString TemplateBase;          // default file without ".fr3" ("进仓单"); empty: none
  bool TemplateVariants = false; // "(带编码)" and "(带备注)" variants exist
  QString PartyLabel;            // label of the party memo on the built-in layouts ("供 应 商：")
  QString Signature;             // signature line of the built-in layout ("收货人：")
  QString TemplateSignature;     // signature line of the shipped files (empty: Signature)

  // main window and rights
  QString MenuName;     // "N21"
  QString MenuParent;   // "miStore"
  QString MenuCaption;  // "进仓单"
  QString MenuAction;   // "actMatIn"; empty: none
  bool OpenMaximized = false;
  QString RightsName;   // PV_Form.FormName; empty: opened without the rights check, no rights row

  TBillDocumentFactory MakeDocument;  // empty: the plain TBillDocument

  QStringList DefaultTemplateNames() const;  // all variants, empty when none
  const TBillHeaderBox* Box(TBillHeaderField field) const;
};

// The kind of a window class; throws for an unknown class.
const TBillKind& BillKind(const QString& formClass);
// nullptr for an unknown class (letter case ignored).
const TBillKind* FindBillKind(const QString& formClass);
const QList<TBillKind>& BillKinds();
// Replaces the document factory of a kind (the bill library gives the kinds whose rows differ theirs).
void SetBillDocumentFactory(const QString& formClass, TBillDocumentFactory factory);

// "MovementId in (551, 601)": the condition of a kind's movement picker.
QString AllowedMovementCondition(const TBillKind& kind);

// Table, key and name column of a party.
struct TPartyTable {
  QString table, idField, nameField;
};
TPartyTable PartyTable(TBillParty party);
// The detail column that carries the party's id.
QString PartyDetailField(TBillParty party);
