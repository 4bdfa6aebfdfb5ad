/*
 * Builds the descriptor tables of the stock reports and the bill lists once, on first use, and
 * turns a descriptor plus the user's filter, dates and stores into the condition and statement of
 * one load. It also supplies the filters of the left pane (tree node, search text, single row),
 * the calculated columns of the stock reports, the opening and deletion of a bill from a list, and
 * the texts put into a bill's print template. The five calculated columns share one TCalcColumns
 * whose indexes are found when Unit2Amount computes row 0, so that column must be computed for row
 * 0 of a load before the others read any row.
 */
#include "ReportLogic.h"

#include "BillDocument.h"
#include "BillKinds.h"
#include "KorvathError.h"
#include "KorvathApp.h"
#include "KorvathLookup.h"
#include "TDBAgent.h"
#include "TLongJob.h"
#include "TDM.h"
#include "TPrintFormat.h"
#include "TSqlDialect.h"

#include <QHash>
#include <cmath>
#include <memory>

namespace {
// Converts the literals from UTF-8 so the Chinese captions and root names survive. Because every
// descriptor built here gets StoreColumn "StoreId", ComposeReportWhere adds the operator's store
// condition to every one of these reports.
TReportDesc Report(const char* formClass, const char* caption, const char* select, const char* fixed, const char* defaultFilter, bool dated,
                   const char* order, QStringList roots) {
  TReportDesc d;
  d.FormClass = QString::fromUtf8(formClass);
  d.Caption = QString::fromUtf8(caption);
  d.SelectStr = QString::fromUtf8(select);
  d.FixedWhere = QString::fromUtf8(fixed);
  d.DefaultFilter = QString::fromUtf8(defaultFilter);
  d.Dated = dated;
  d.OrderStr = QString::fromUtf8(order);
  d.StoreColumn = QStringLiteral("StoreId");  // every view of these reports has the store
  d.TreeRoots = roots;
  return d;
}
}  // namespace

// The table is a function-local static built once by the lambda, so the references and pointers
// handed out (FindReportDesc, ReportRow) stay valid for the program's life.
const QList<TReportDesc>& StockReportDescs() {
  static const QList<TReportDesc> descs = [] {
    const QString stores = QStringLiteral("仓库"), types = QStringLiteral("物料类型");
    QList<TReportDesc> l;
    // The sales list keeps its edit buttons and works on bills, but its tree is grouped by
    // material type and customer, not by store.
    TReportDesc sale = Report("TfrmSaleReport", "销售报表", "SELECT * from vwMOut", "", "", true, "", {types, QStringLiteral("客户")});
    sale.HideEditButtons = false;
    sale.CostTotal = true;
    sale.BillList = true;
    l << sale;
    TReportDesc running = Report("TfrmRunningAccountReport", "进出仓流水账", "SELECT * from vwMDocument", "", "", true, " order by BillId, ItemNo ",
                                 {QStringLiteral("单据类型"), stores, types});
    running.StatusBarHidden = true;
    l << running;
    // The default filter hides rows with zero stock only while the user filter is empty; any typed
    // or tree filter shows them again.
    l << Report("TfrmInventoryReport", "库存报表", "SELECT * from vwMStock ", "", " amount<>0 ", false, " order by vwMStock.MaterialId ", {stores, types});
    l << Report("TfrmInventoryWarningReport", "库存预警报表", "SELECT * from vwMStockWarning", "", "", false,
                " order by vwMStockWarning.MaterialId ", {stores, types});
    // An empty root list hides the tree; this report lists projects on the left instead.
    TReportDesc project = Report("TfrmProjectExpendReport", "工程用料表", "SELECT * from vwMProject",
                                 "Where MovementId in (261,262) and ProjectId is not Null", "", false, "", {});
    project.LeftList = TReportLeftList::Projects;
    l << project;
    l << Report("TfrmDepartmentExpendReport", "部门用料表", "SELECT * from vwMDepartment", " MovementId in (201,202) and DepartmentId is not Null", "",
                false, " order by BillId, ItemNo ", {});
    return l;
  }();
  return descs;
}

// Seven rows built once like StockReportDescs. The list helper switches on the edit buttons and
// bill-list mode and names the bill window; the print helper fills how the current bill is
// printed.
const QList<TReportDesc>& BillListDescs() {
  static const QList<TReportDesc> descs = [] {
    const QString stores = QStringLiteral("仓库"), types = QStringLiteral("物料类型");
    auto list = [&](const char* formClass, const char* caption, const char* select, const char* fixed, bool dated, const char* order,
                    QStringList roots, const char* billClass) {
      TReportDesc d = Report(formClass, caption, select, fixed, "", dated, order, roots);
      d.HideEditButtons = false;
      d.BillList = true;
      d.BillFormClass = QString::fromUtf8(billClass);
      return d;
    };
    auto print = [](const char* billClass, const char* title, const char* memo, const char* field, const char* dateFormat,
                    TBillTotalFormat total) {
      TBillListPrint p;
      p.FormClass = QString::fromUtf8(billClass);
      p.Title = QString::fromUtf8(title);
      p.PartyMemo = QString::fromUtf8(memo);
      p.PartyField = QString::fromUtf8(field);
      p.DateFormat = QString::fromUtf8(dateFormat);
      p.Total = total;
      return p;
    };
    QList<TReportDesc> l;
    TReportDesc in = list("TfrmMatInReport", "进仓报表", "SELECT * from vwMIn", "", true, "", {stores, types}, "TfrmMatIn");
    // An empty DateFormat prints the bill date with its time unless midnight; the goods issue
    // prints only the date in the given pattern.
    in.Print = print("TfrmMatIn", "进仓单", "meVendorName", "VendorName", "", TBillTotalFormat::Money);
    l << in;
    TReportDesc out = list("TfrmMatOutReport", "出仓报表", "SELECT * from vwMOut", "", true, "", {stores, types}, "TfrmMatOut");
    out.Print = print("TfrmMatOut", "出仓单", "meClientName", "ClientName", "yyyy年MM月dd", TBillTotalFormat::Money);
    l << out;
    // Project issue and return have an empty title, so meTitle is not filled, and print the total
    // with two decimals and no leading zero.
    TReportDesc issue = list("TfrmProjectIssueReport", "工程发料表", "SELECT * from vwMProject", "Where MovementId = 261 and ProjectId is not Null",
                             true, "", {stores, types}, "TfrmProjectIssue");
    issue.Print = print("TfrmProjectIssue", "", "meProjectName", "ProjectName", "yyyy-MM-dd", TBillTotalFormat::Fixed2);
    l << issue;
    TReportDesc ret = list("TfrmProjectReturnReport", "工程退料表", "SELECT * from vwMProject", "Where MovementId = 262 and ProjectId is not Null",
                           true, "", {stores, types}, "TfrmProjectReturn");
    ret.Print = print("TfrmProjectReturn", "", "meProjectName", "ProjectName", "yyyy-MM-dd", TBillTotalFormat::Fixed2);
    l << ret;
    TReportDesc projIn = list("TfrmProjectInReport", "工程入库表", "SELECT * from vwMProject", "Where MovementId = 101 and ProjectId is not Null",
                              true, "", {stores, types}, "TfrmProjectIn");
    // Total None leaves out meTotal and meTotalGreat.
    projIn.Print = print("TfrmProjectIn", "", "meProjectName", "ProjectName", "yyyy-MM-dd", TBillTotalFormat::None);
    l << projIn;
    // Not dated, so the date pickers do not restrict this list. The transfer and stock-count rows
    // set no Print, so their print stays the grid's list print-out.
    TReportDesc transfer = list("TfrmMatTransferReport", "调仓报表", "SELECT * from vwMTransfer", "", false, "order by vwMTransfer.MaterialId",
                                {QStringLiteral("调入仓库"), QStringLiteral("调出仓库"), types}, "TfrmMatTransfer");
    // 'H' is the direction TreeNodeFilter uses for the sending store, so the money total counts
    // each transfer once, from its outgoing rows.
    transfer.TotalDirection = QStringLiteral("H");
    l << transfer;
    TReportDesc check = list("TfrmMatCheckReport", "盘点报表", "SELECT * from vwMCheck", "", false, " order by vwMCheck.MaterialId", {stores, types},
                             "TfrmMatCheck");
    // SignedAmount makes a count's shortage money negative in MoneySubtotal.
    check.MoneyAmountField = QStringLiteral("SignedAmount");
    l << check;
    return l;
  }();
  return descs;
}

// Searches the stock reports first, then the bill lists; the first matching class wins. The
// pointer is into the static tables, so it never dangles.
const TReportDesc* FindReportDesc(const QString& formClass) {
  for (const QList<TReportDesc>* descs : {&StockReportDescs(), &BillListDescs()})
    for (const TReportDesc& d : *descs)
      if (d.FormClass == formClass) return &d;
  return nullptr;
}

// Whitespace-only texts count as empty. Example for the inventory report with no user filter and
// no date: parts are " amount<>0 " and " " + store condition, giving " amount<>0  And  <store
// condition>". With nothing present the result is empty.
QString ComposeReportWhere(const TReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& from, const QDate& to) {
  QStringList parts;
  if (!desc.FixedWhere.trimmed().isEmpty()) parts << desc.FixedWhere;
  const QString filter = userFilter.trimmed().isEmpty() ? desc.DefaultFilter : userFilter;
  if (!filter.trimmed().isEmpty()) parts << filter;
  // the range is half-open: the last day counts whatever the time of the bill
  if (desc.Dated && from.isValid() && to.isValid()) parts << QStringLiteral(" ") + dialect.DateRange(QStringLiteral("BillDate"), from, to);
  // no row of a store the operator may not use
  if (!desc.StoreColumn.isEmpty()) parts << QStringLiteral(" ") + OperatorStoreCondition(desc.StoreColumn);
  return parts.join(QStringLiteral(" And "));
}

// The order string goes through unchanged; only the condition is composed.
QString ComposeReportSQL(const TReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& from, const QDate& to) {
  TSQLText sql;
  sql.SelectStr = desc.SelectStr;
  sql.WhereStr = ComposeReportWhere(desc, userFilter, dialect, from, to);
  sql.OrderStr = desc.OrderStr;
  return BuildSQL(sql);
}

// 单据类型 and 客户 filter by the node's caption, quoted with QuotedStr, and are checked before the id
// test, so they work without ids. The other roots need ids: under 仓库 the ids {"3","7"} give
// "StoreId in (3,7)". The transfer roots also pick the direction: sending store 'H', receiving
// store 'S'. Any other root gives no filter.
QString TreeNodeFilter(const QString& rootCaption, const QString& nodeCaption, const QStringList& ids) {
  const QString idList = ids.join(QLatin1Char(','));
  if (rootCaption == QStringLiteral("单据类型")) return QStringLiteral("MovementName = ") + QuotedStr(nodeCaption);
  if (rootCaption == QStringLiteral("客户")) return QStringLiteral("ClientName = ") + QuotedStr(nodeCaption);
  if (ids.isEmpty()) return {};
  if (rootCaption == QStringLiteral("物料类型")) return QStringLiteral("TypeId in (%1)").arg(idList);
  if (rootCaption == QStringLiteral("仓库")) return QStringLiteral("StoreId in (%1)").arg(idList);
  if (rootCaption == QStringLiteral("调出仓库")) return QStringLiteral("StoreId in (%1) and DebitCredit='H'").arg(idList);
  if (rootCaption == QStringLiteral("调入仓库")) return QStringLiteral("StoreId in (%1) and DebitCredit='S'").arg(idList);
  return {};
}

// The parentheses keep the two alternatives one term when ComposeReportWhere joins it with other
// parts by And.
QString SearchFilter(const TSqlDialect& dialect, const QString& idField, const QString& nameField, const QString& typed) {
  const QString k = typed.trimmed();
  return QStringLiteral("(") + dialect.ContainsLike(idField, k) + QStringLiteral(" or ") + dialect.ContainsLike(nameField, k) + QStringLiteral(")");
}

// A null id or one that does not convert to a number leaves ok false, so the filter becomes
// "<field>=-1"; "12" gives "<field>=12".
QString RowFilter(const QString& field, const QVariant& id) {
  bool ok = false;
  const qint64 n = id.isNull() ? -1 : id.toLongLong(&ok);
  return field + QLatin1Char('=') + QString::number(ok ? n : -1);
}

namespace {
// Columns of the result looked up once per load (at its first row).
struct TCalcColumns {
  // -1 means the column is not in the result; each lambda checks this before reading.
  int amount = -1, moneyAmount = -1, unit2Rate = -1, averageCost = -1, standardCost = -1, price = -1, weight = -1, creatorId = -1,
      costSubtotal = -1;
  QString moneyAmountField = QStringLiteral("Amount");
  // Operator names by CreatorId. Find clears it at every row 0, so a name is read once per creator
  // per load and a renamed operator shows on the next load.
  QHash<qint64, QVariant> operators;
  // Falls back to Amount when the configured money quantity (e.g. SignedAmount) is not a column of
  // the result.
  void Find(const TListRowsModel& rows) {
    amount = rows.FieldIndex(QStringLiteral("Amount"));
    moneyAmount = rows.FieldIndex(moneyAmountField);
    if (moneyAmount < 0) moneyAmount = amount;
    unit2Rate = rows.FieldIndex(QStringLiteral("Unit2Rate"));
    averageCost = rows.FieldIndex(QStringLiteral("AverageCost"));
    standardCost = rows.FieldIndex(QStringLiteral("StandardCost"));
    price = rows.FieldIndex(QStringLiteral("Price"));
    weight = rows.FieldIndex(QStringLiteral("Weight"));
    creatorId = rows.FieldIndex(QStringLiteral("CreatorId"));
    costSubtotal = rows.FieldIndex(QStringLiteral("CostSubtotal"));
    operators.clear();
  }
};

// Three outcomes: an invalid variant when a column is missing, a null double when a value is null,
// else the rounded product. Example: 3 × 1.23456 = 3.70368, × 10000 = 37036.8, rounded 37037,
// gives 3.7037.
QVariant Product(const TListRowsModel& rows, int row, int amountCol, int factorCol) {
  if (amountCol < 0 || factorCol < 0) return {};
  const QVariant a = rows.Value(row, amountCol), f = rows.Value(row, factorCol);
  if (a.isNull() || f.isNull()) return QVariant(QMetaType(QMetaType::Double));
  // money to the ten-thousandth, as the database keeps it
  return std::round(a.toDouble() * f.toDouble() * 10000.0) / 10000.0;
}
}  // namespace

// All five lambdas capture the same shared TCalcColumns, so the indexes found once serve every
// column and live as long as any field does.
QList<TListCalcField> StockReportCalcFields(TDBAgent* agent, bool averageCost, const QString& moneyAmountField) {
  auto cols = std::make_shared<TCalcColumns>();
  cols->moneyAmountField = moneyAmountField;
  QList<TListCalcField> l;
  // Amount in the second unit: Amount ÷ Unit2Rate, e.g. 24 ÷ 12 = 2. A missing, null, zero or
  // negative rate gives null instead of a division.
  l.append({QStringLiteral("Unit2Amount"), QMetaType::Double, [cols](const TListRowsModel& rows, int row) -> QVariant {
              if (row == 0) cols->Find(rows);
              if (cols->unit2Rate < 0 || cols->amount < 0) return QVariant(QMetaType(QMetaType::Double));
              const QVariant rate = rows.Value(row, cols->unit2Rate);
              if (rate.isNull() || rate.toDouble() <= 0) return QVariant(QMetaType(QMetaType::Double));
              return rows.Value(row, cols->amount).toDouble() / rate.toDouble();
            }});
  // The cost column is chosen once, when the fields are made, by averageCost. A missing column's
  // invalid result becomes a null double.
  l.append({QStringLiteral("CostSubtotal"), QMetaType::Double, [cols, averageCost](const TListRowsModel& rows, int row) -> QVariant {
              const QVariant v = Product(rows, row, cols->amount, averageCost ? cols->averageCost : cols->standardCost);
              return v.isValid() ? v : QVariant(QMetaType(QMetaType::Double));
            }});
  // With a Price column the money is the money quantity × Price; without one it repeats the row's
  // CostSubtotal, so reports without prices show cost as money.
  l.append({QStringLiteral("MoneySubtotal"), QMetaType::Double, [cols](const TListRowsModel& rows, int row) -> QVariant {
              if (row == 0) cols->costSubtotal = rows.FieldIndex(QStringLiteral("CostSubtotal"));
              if (cols->price >= 0) {
                const QVariant v = Product(rows, row, cols->moneyAmount, cols->price);
                return v.isValid() ? v : QVariant(QMetaType(QMetaType::Double));
              }
              return rows.Value(row, cols->costSubtotal);
            }});
  // Unlike the money columns, the weight product is not rounded.
  l.append({QStringLiteral("WeightSubtotal"), QMetaType::Double, [cols](const TListRowsModel& rows, int row) -> QVariant {
              if (cols->weight < 0 || cols->amount < 0) return QVariant(QMetaType(QMetaType::Double));
              const QVariant a = rows.Value(row, cols->amount), w = rows.Value(row, cols->weight);
              if (a.isNull() || w.isNull()) return QVariant(QMetaType(QMetaType::Double));
              return a.toDouble() * w.toDouble();
            }});
  // Reads go to the job's connection when one exists on this thread, else to the given agent.
  l.append({QStringLiteral("OperatorName"), QMetaType::QString, [cols, agent](const TListRowsModel& rows, int row) -> QVariant {
              // computed on a long job's thread: read on the job's own connection
              TDBAgent* reader = ThreadJobAgent() ? ThreadJobAgent() : agent;
              if (cols->creatorId < 0 || !reader) return QVariant(QMetaType(QMetaType::QString));
              const QVariant id = rows.Value(row, cols->creatorId);
              if (id.isNull()) return QVariant(QMetaType(QMetaType::QString));
              const qint64 key = id.toLongLong();
              auto it = cols->operators.constFind(key);
              if (it != cols->operators.constEnd()) return it.value();
              const QList<QSqlRecord> found =
                  reader->ReadRows(QStringLiteral("select OperatorName from PV_Operator where OperatorId=%1").arg(SqlNum(key)));
              // A creator with no operator row is cached as a null name, so it is not queried
              // again in this load.
              const QVariant name = found.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : found.first().value(0);
              cols->operators.insert(key, name);
              return name;
            }});
  return l;
}

// Ids of zero or below are ignored. The document of the list's kind does the deletion, so the
// kind's own rules apply.
void DeleteListBill(const QString& billKindClass, int billId) {
  if (billId <= 0) return;
  std::unique_ptr<TBillDocument> doc(CreateBillDocument(BillKind(billKindClass)));
  if (!doc->LoadData(billId)) return;  // deleted meanwhile: nothing to do
  doc->Delete();
}

// Throws when there is no connection or the bill is posted (checked as a goods issue). The count
// is of lines whose movement is missing or not a sales issue: zero means all lines are sales and
// the till class opens it. Example: lines of a sale and one other movement count 1 and give
// TfrmMatOut. A bill with no lines also counts 0.
QString SaleListBillForm(int billId, const QString& tillClass) {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  TDBAgent& a = *DM->DBAgent();
  const QString code = a.GetFieldStr(QStringLiteral("MDocument"), QStringLiteral("BillId"), billId, QStringLiteral("BillCode"), {}, QString());
  if (TBillDocument::IsBillPosted(a, BillKind(QStringLiteral("TfrmMatOut")), code)) throw EKorvathError(QStringLiteral("已记账不能修改"));
  const bool sales = a.GetFieldInt(QStringLiteral("select count(*) from MDocumentDetail where BillId=%1 and (MovementId is null or MovementId<>%2)")
                                       .arg(QString::number(billId), QString::number(int(mvSalesIssue))),
                                   0) == 0;
  return sales ? tillClass : QStringLiteral("TfrmMatOut");
}

namespace {
// A QDate becomes midnight of that day; any other type is parsed from its text by StrToDateTime.
QDateTime DateTimeValue(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
  if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return StrToDateTime(v.toString());
}

// "#.00": two decimals, no thousands separators, no "0" before the point
QString FixedTwoDecimals(const TCurrency& v) {
  // Example: "0.50" becomes ".50", "-0.50" becomes "-.50", "12.30" stays.
  QString t = v.ToString(2);
  if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
  else if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
  return t;
}
}  // namespace

// With no lines it returns no texts. Header values come from the first line only; the total adds
// every given line.
QList<QPair<QString, QString>> BillListPrintTexts(const TBillListPrint& print, const TListRowsModel& rows, const QList<int>& lines,
                                                  const QString& firm) {
  QList<QPair<QString, QString>> texts;
  if (lines.isEmpty()) return texts;
  const int first = lines.first();
  auto text = [&](const char* field) {
    const QVariant v = rows.Value(first, QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
  };
  // The firm name goes in front of the title, between single spaces.
  if (!print.Title.isEmpty()) texts.append({QStringLiteral("meTitle"), QStringLiteral(" ") + firm + print.Title + QStringLiteral(" ")});
  const QDateTime billDate = DateTimeValue(rows.Value(first, QStringLiteral("BillDate")));
  // Without a format the full date and time text; with one only the date part in that pattern. An
  // unreadable date gives an empty text.
  texts.append({QStringLiteral("meBillDate"), !billDate.isValid()           ? QString()
                                              : print.DateFormat.isEmpty() ? DateTimeToStr(billDate)
                                                                           : billDate.date().toString(print.DateFormat)});
  texts.append({QStringLiteral("meBillCode"), text("BillCode")});
  if (!print.PartyMemo.isEmpty()) {
    const QVariant party = rows.Value(first, print.PartyField);
    texts.append({print.PartyMemo, party.isNull() ? QString() : party.toString()});
  }
  texts.append({QStringLiteral("meStoreName"), text("StoreName")});
  if (print.Total != TBillTotalFormat::None) {
    // the lines the list holds, to the cent of the database's four places
    TCurrency total;
    for (int row : lines) total += TCurrency::FromVariant(rows.Value(row, QStringLiteral("MoneySubtotal")));
    // Money uses FormatMoney, Fixed2 the two-decimal form without leading zero. The amount in
    // words follows in meTotalGreat.
    texts.append({QStringLiteral("meTotal"), print.Total == TBillTotalFormat::Money ? FormatMoney(total) : FixedTwoDecimals(total)});
    texts.append({QStringLiteral("meTotalGreat"), MoneyToChinese(true, total)});
  }
  // Reads the OperatorName calculated column, so it is empty unless the list has the stock
  // calculated fields.
  texts.append({QStringLiteral("meOperator"), text("OperatorName")});
  const QDateTime created = DateTimeValue(rows.Value(first, QStringLiteral("CreateDate")));
  texts.append({QStringLiteral("meCreateDate"), created.isValid() ? DateTimeToStr(created) : QString()});
  const QVariant remark = rows.Value(first, QStringLiteral("MainRemark"));
  if (!remark.isNull() && remark.isValid()) texts.append({QStringLiteral("meMainRemark"), remark.toString()});
  return texts;
}
