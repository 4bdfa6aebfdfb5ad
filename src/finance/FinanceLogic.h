#pragma once
// Payments to vendors and receipts from clients, without the window. The two sides are
// twins: one descriptor each (tables, fields, captions, messages, code prefix, whether
// lines without money are written) drives the same code.
//
// A bill spreads its money over the partner's open items (FPayable / FReceivable). The
// invariant kept here: an open item's paid money equals the sum of the allocation rows
// that reference it. Saving and deleting each run as one transaction under the stock
// lock; the paid money of an item changes only by a relative update whose condition holds
// the limit, so two people paying at once can never pay one item twice.
#include "KorvathLookup.h"
#include "ReportLogic.h"
#include "TCurrency.h"

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

class TDBAgent;

struct TFinanceSide {
  QString FormClass;         // TfrmPay / TfrmReceive
  QString Caption;           // 付款单
  QString Title;             // 付   款   单
  QString HeaderTable;       // FPay
  QString DetailTable;       // FPayDetail
  QString ItemTable;         // FPayable
  QString MoneyField;        // PayMoney: header amount and line amount
  QString ItemIdField;       // PayableId: the open item of a line
  QString ItemMoneyField;    // PayableMoney
  QString ItemPaidField;     // PaidMoney
  QString PartnerTable;      // Vendor
  QString PartnerIdField;    // VendorId
  QString PartnerNameField;  // VendorName
  TBaseInfo PartnerKind = biVendor;
  QString PartnerLabel;      // 供应商：
  QString PartnerEdit;       // edtVendor
  QString PartnerButton;     // btnVendor
  QString MoneyEdit;         // dbedtPayMoney
  QString MoneyLabel;        // 付款金额：
  QString AutoBox;           // cbxAutoPay
  QString AutoCaption;       // 自动付款
  QStringList GridTitles;    // BillCode, BillDate, SourceCode, item money, paid money, line money
  QString MoneyError;        // 付款金额错误
  QString PartnerError;      // 供应商错误!
  QString PaidItemError;     // 已付款不删除单据！ (deleting an item with money against it)
  QString Prefix;            // P
  bool WritesZeroLines = false;  // receipts also keep the lines that got no money
};

const TFinanceSide& PaySide();
const TFinanceSide& ReceiveSide();
// nullptr for another class name.
const TFinanceSide* FinanceSide(const QString& formClass);

// One open item listed for a bill, with this bill's money on it.
struct TAllocationLine {
  QSqlRecord Item;       // every column of the open item, as read
  int ItemId = 0;
  TCurrency ItemMoney;   // PayableMoney
  TCurrency Paid;        // PaidMoney as listed (this bill's stored money included)
  TCurrency Stored;      // what this bill had stored on the item when listed
  TCurrency Amount;      // what the bill puts on the item now
  // What the item can still take from this bill: the open balance plus this bill's own
  // stored money (so an opened bill can be saved again).
  TCurrency Limit() const { return ItemMoney - Paid + Stored; }
  TCurrency Open() const { return ItemMoney - Paid; }
};

// The code of a saved bill: prefix and the id padded to eight digits (P00000037).
QString FinanceBillCode(const TFinanceSide& side, int billId);

// The automatic allocation: the money is spread over the lines in order, each up to its
// open balance; the lines after the money runs out get 0.
void AutoAllocate(QList<TAllocationLine>& lines, TCurrency money);

// Undoes the allocation of a stored bill: each item's paid money goes down by the bill's
// line and the bill's lines are deleted. Runs inside the caller's transaction (refused
// outside one); does nothing for billId <= 0.
void ClearFinanceData(TDBAgent& agent, const TFinanceSide& side, int billId);
// Deletes a stored bill with its allocation in one transaction under the stock lock.
void DeleteFinanceBill(TDBAgent& agent, const TFinanceSide& side, int billId);
// Deletes an open item in one transaction under the stock lock; refused with the side's
// message while a line with money references it (lines without money go with it).
void DeleteOpenItem(TDBAgent& agent, const TFinanceSide& side, int itemId);

// One payment or receipt as a window shows it.
class TFinanceBill {
public:
  TFinanceBill(const TFinanceSide& side, TDBAgent& agent);

  const TFinanceSide& Side() const { return FSide; }
  TDBAgent& Agent() const { return FAgent; }

  // ---- header (0: a new bill)
  int BillId = 0;
  QString BillCode;
  QDate BillDate;
  QString PartnerName;
  QString MoneyText;   // the header amount as typed
  QString Summary;
  int CreatorId = 0;
  QDateTime CreateDate;
  QString OperatorName;
  // ---- the listed open items
  QList<TAllocationLine> Lines;

  bool IsNew() const { return BillId <= 0; }

  // An empty bill of today by the operator of the session.
  void NewBill();
  // The stored bill; false (and a new bill) when it does not exist.
  bool LoadBill(int billId);
  // The partner named exactly so; 0 when none.
  int PartnerId(const QString& name) const;
  // Lists the partner's items, oldest first: a new bill its open items, a stored bill
  // every item with this bill's money on it.
  void ListItems();
  // The automatic allocation of the typed header amount, only on a new bill. False when
  // the text is not an amount (nothing changes); an empty text is 0.
  bool AutoAllocateText(const QString& text);
  // The header amount; throws the side's money message when it is not an amount or is
  // negative.
  TCurrency HeaderMoney() const;
  // Refuses (side's money message) a negative line, a line above its limit, or lines
  // together above the header amount.
  void CheckMoney() const;
  // Writes header and allocation in one transaction under the stock lock. A failure
  // leaves the database and this bill as they were.
  void Save();
  // Deletes the stored bill with its allocation (one transaction) and starts a new one.
  void Delete();

private:
  const TFinanceSide& FSide;
  TDBAgent& FAgent;
};

// ---- the four lists of the finance menu

struct TFinanceReportDesc {
  TReportDesc Report;            // dated: the month of today, the last day counted
  const TFinanceSide* Side = nullptr;
  bool ItemList = false;         // payables / receivables (else the bills of the side)
  QString DetailSelect;          // the bills that put money on the current item
  QString DetailFilterField;     // the item id column of the detail query
};

const QList<TFinanceReportDesc>& FinanceReportDescs();
// nullptr when no finance list has that class.
const TFinanceReportDesc* FindFinanceReport(const QString& formClass);
// The detail statement of an item list for the item with that id.
QString FinanceDetailSQL(const TFinanceReportDesc& desc, int itemId);
// The statement of a list for the month of `today` (first day to last day, both counted).
QString FinanceReportSQL(const TFinanceReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& today);
