#pragma once
// What a report window is made of, without the window: one descriptor row per report
// (class name, caption, query, conditions, left pane, buttons), the composition of its
// condition, the filters of its left pane, the calculated columns of the stock reports
// and the deletion of a bill from a bill list.
#include "BillKinds.h"
#include "QXUtils.h"
#include "TListRows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDBAgent;
class TSqlDialect;

enum class TReportLeftList { Materials, Projects };

// How 打印 of a bill list prints the current bill through the template of its kind;
// empty BillFormClass in TReportDesc::Print: the list print-out of the grid.
struct TBillListPrint {
  QString FormClass;   // PrintSet.ini section and default template; empty: the list print-out
  QString Title;       // meTitle: " " + firm + Title + " "; empty: not filled
  QString PartyMemo;   // text object of the partner ("meVendorName")
  QString PartyField;  // its column in the list ("VendorName")
  QString DateFormat;  // meBillDate; empty: the date text, with the time unless midnight
  TBillTotalFormat Total = TBillTotalFormat::None;  // meTotal and meTotalGreat
};

struct TReportDesc {
  QString FormClass;      // PV_Form code, GridFormat folder, PrintSet.ini section
  QString Caption;
  QString SelectStr;
  QString FixedWhere;     // always part of the condition
  QString DefaultFilter;  // used while the user filter is empty
  bool Dated = false;     // BillDate within the two pickers (half-open, the last day counts)
  QString OrderStr;
  QStringList TreeRoots;  // in order; empty: the tree is hidden
  TReportLeftList LeftList = TReportLeftList::Materials;
  bool HideEditButtons = true;  // 新增, 删除, 修改 hidden (tbFind moves to the left end)
  bool CostTotal = false;       // status bar with the cost total as well (four panels)
  bool StatusBarHidden = false;
  bool BillList = false;        // 新增/修改/删除 work on the bills of its rows
  QString BillFormClass;        // bill lists: the bill window 新增 and 修改 open, and whose bills 删除 clears
  TBillListPrint Print;         // bill lists that print the current bill
  // The quantity that MoneySubtotal multiplies by the price: "SignedAmount" makes a stock
  // count's shortage money negative, so it is taken off the total instead of added.
  QString MoneyAmountField = QStringLiteral("Amount");
  // Not empty: only the rows of this direction count in the money total (a transfer has an
  // outgoing and an incoming row of the same goods; its worth counts once).
  QString TotalDirection;
  // The column the status bar's 合计金额 adds up.
  QString MoneyTotalField = QStringLiteral("MoneySubtotal");
  // Column of the rows' store: only rows of the operator's stores are shown (empty: the
  // rows have no store).
  QString StoreColumn;
};

// The stock reports, one row each.
const QList<TReportDesc>& StockReportDescs();
// The seven bill lists, one row each.
const QList<TReportDesc>& BillListDescs();
// nullptr when no report or bill list has that class.
const TReportDesc* FindReportDesc(const QString& formClass);

// The condition of one load: the fixed condition, the user filter (or the default filter
// when it is empty), the date range and the operator's stores (StoreColumn), each present
// part joined by " And ".
QString ComposeReportWhere(const TReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& from,
                           const QDate& to);
// The whole statement (BuildSQL of select, condition and order).
QString ComposeReportSQL(const TReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& from,
                         const QDate& to);

// The user filter of a click on a tree node below the root of that caption; `ids` is the
// node's id followed by those below it. Empty when the root gives no filter.
QString TreeNodeFilter(const QString& rootCaption, const QString& nodeCaption, const QStringList& ids);
// The user filter of Enter in the search field: the typed text (trimmed) within the id
// or the name; an empty text matches every row.
QString SearchFilter(const TSqlDialect& dialect, const QString& idField, const QString& nameField, const QString& typed);
// "<field>=<id>", -1 for a missing id.
QString RowFilter(const QString& field, const QVariant& id);

// The five calculated columns of the stock reports (Unit2Amount, CostSubtotal,
// MoneySubtotal, WeightSubtotal, OperatorName). Money products are rounded to the
// ten-thousandth; operator names are read once per creator and load.
QList<TListCalcField> StockReportCalcFields(TDBAgent* agent, bool averageCost, const QString& moneyAmountField = QStringLiteral("Amount"));

// Deletes a stored bill of a bill list on the data module's connection, as the bill
// window of its kind does: one transaction under the stock lock; a posted bill is
// refused with the kind's message ("已记账不能删除") and nothing changes.
void DeleteListBill(const QString& billKindClass, int billId);

// The window class that opens a stored bill of the sales list: `tillClass` for a bill
// whose rows are all sales (601), the goods-issue window (TfrmMatOut) for any other
// issue. A posted bill (one holding its receivable) is refused with "已记账不能修改".
QString SaleListBillForm(int billId, const QString& tillClass);

// The texts a bill list puts into the template's objects for one bill: `rows` are the
// bill's lines as the list holds them (only those that passed its conditions), the first
// gives the header values; meTotal is the sum of their MoneySubtotal. Pairs of object
// name and text; meMainRemark only when the bill has a remark.
QList<QPair<QString, QString>> BillListPrintTexts(const TBillListPrint& print, const TListRowsModel& rows, const QList<int>& lines,
                                                  const QString& firm);
