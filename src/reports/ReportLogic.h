#pragma once
// What a report window is made of, without the window: one descriptor row per report
// (class name, caption, query, conditions, left pane, buttons), the composition of its
// condition, the filters of its left pane, the calculated columns of the stock reports
// and the deletion of a bill from a bill list.
#include "QXUtils.h"
#include "TListRows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDBAgent;
class TSqlDialect;

enum class TReportLeftList { Materials, Projects };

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
};

// The stock reports, one row each.
const QList<TReportDesc>& StockReportDescs();
// nullptr when no report has that class.
const TReportDesc* FindReportDesc(const QString& formClass);

// The condition of one load: the fixed condition, the user filter (or the default filter
// when it is empty) and the date range, each present part joined by " And ".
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
QList<TListCalcField> StockReportCalcFields(TDBAgent* agent, bool averageCost);

// Deletes a stored bill of a bill list on the data module's connection, as the bill
// window of its kind does: one transaction under the stock lock; a posted bill is
// refused with the kind's message ("已记账不能删除") and nothing changes.
void DeleteListBill(const QString& billKindClass, int billId);
