#include "ReportLogic.h"

#include "BillDocument.h"
#include "BillKinds.h"
#include "KorvathError.h"
#include "TDBAgent.h"
#include "TSqlDialect.h"

#include <QHash>
#include <cmath>
#include <memory>

namespace {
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
  d.TreeRoots = roots;
  return d;
}
}  // namespace

const QList<TReportDesc>& StockReportDescs() {
  static const QList<TReportDesc> descs = [] {
    const QString stores = QStringLiteral("仓库"), types = QStringLiteral("物料类型");
    QList<TReportDesc> l;
    TReportDesc sale = Report("TfrmSaleReport", "销售报表", "SELECT * from vwMOut", "", "", true, "", {types, QStringLiteral("客户")});
    sale.HideEditButtons = false;
    sale.CostTotal = true;
    sale.BillList = true;
    l << sale;
    TReportDesc running = Report("TfrmRunningAccountReport", "进出仓流水账", "SELECT * from vwMDocument", "", "", true, " order by BillId, ItemNo ",
                                 {QStringLiteral("单据类型"), stores, types});
    running.StatusBarHidden = true;
    l << running;
    l << Report("TfrmInventoryReport", "库存报表", "SELECT * from vwMStock ", "", " amount<>0 ", false, " order by vwMStock.MaterialId ", {stores, types});
    l << Report("TfrmInventoryWarningReport", "库存预警报表", "SELECT * from vwMStockWarning", "", "", false,
                " order by vwMStockWarning.MaterialId ", {stores, types});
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

const TReportDesc* FindReportDesc(const QString& formClass) {
  for (const TReportDesc& d : StockReportDescs())
    if (d.FormClass == formClass) return &d;
  return nullptr;
}

QString ComposeReportWhere(const TReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& from, const QDate& to) {
  QStringList parts;
  if (!desc.FixedWhere.trimmed().isEmpty()) parts << desc.FixedWhere;
  const QString filter = userFilter.trimmed().isEmpty() ? desc.DefaultFilter : userFilter;
  if (!filter.trimmed().isEmpty()) parts << filter;
  // the range is half-open: the last day counts whatever the time of the bill
  if (desc.Dated && from.isValid() && to.isValid()) parts << QStringLiteral(" ") + dialect.DateRange(QStringLiteral("BillDate"), from, to);
  return parts.join(QStringLiteral(" And "));
}

QString ComposeReportSQL(const TReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& from, const QDate& to) {
  TSQLText sql;
  sql.SelectStr = desc.SelectStr;
  sql.WhereStr = ComposeReportWhere(desc, userFilter, dialect, from, to);
  sql.OrderStr = desc.OrderStr;
  return BuildSQL(sql);
}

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

QString SearchFilter(const TSqlDialect& dialect, const QString& idField, const QString& nameField, const QString& typed) {
  const QString k = typed.trimmed();
  return QStringLiteral("(") + dialect.ContainsLike(idField, k) + QStringLiteral(" or ") + dialect.ContainsLike(nameField, k) + QStringLiteral(")");
}

QString RowFilter(const QString& field, const QVariant& id) {
  bool ok = false;
  const qint64 n = id.isNull() ? -1 : id.toLongLong(&ok);
  return field + QLatin1Char('=') + QString::number(ok ? n : -1);
}

namespace {
// Columns of the result looked up once per load (at its first row).
struct TCalcColumns {
  int amount = -1, unit2Rate = -1, averageCost = -1, standardCost = -1, price = -1, weight = -1, creatorId = -1, costSubtotal = -1;
  QHash<qint64, QVariant> operators;
  void Find(const TListRowsModel& rows) {
    amount = rows.FieldIndex(QStringLiteral("Amount"));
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

QVariant Product(const TListRowsModel& rows, int row, int amountCol, int factorCol) {
  if (amountCol < 0 || factorCol < 0) return {};
  const QVariant a = rows.Value(row, amountCol), f = rows.Value(row, factorCol);
  if (a.isNull() || f.isNull()) return QVariant(QMetaType(QMetaType::Double));
  // money to the ten-thousandth, as the database keeps it
  return std::round(a.toDouble() * f.toDouble() * 10000.0) / 10000.0;
}
}  // namespace

QList<TListCalcField> StockReportCalcFields(TDBAgent* agent, bool averageCost) {
  auto cols = std::make_shared<TCalcColumns>();
  QList<TListCalcField> l;
  l.append({QStringLiteral("Unit2Amount"), QMetaType::Double, [cols](const TListRowsModel& rows, int row) -> QVariant {
              if (row == 0) cols->Find(rows);
              if (cols->unit2Rate < 0 || cols->amount < 0) return QVariant(QMetaType(QMetaType::Double));
              const QVariant rate = rows.Value(row, cols->unit2Rate);
              if (rate.isNull() || rate.toDouble() <= 0) return QVariant(QMetaType(QMetaType::Double));
              return rows.Value(row, cols->amount).toDouble() / rate.toDouble();
            }});
  l.append({QStringLiteral("CostSubtotal"), QMetaType::Double, [cols, averageCost](const TListRowsModel& rows, int row) -> QVariant {
              const QVariant v = Product(rows, row, cols->amount, averageCost ? cols->averageCost : cols->standardCost);
              return v.isValid() ? v : QVariant(QMetaType(QMetaType::Double));
            }});
  l.append({QStringLiteral("MoneySubtotal"), QMetaType::Double, [cols](const TListRowsModel& rows, int row) -> QVariant {
              if (row == 0) cols->costSubtotal = rows.FieldIndex(QStringLiteral("CostSubtotal"));
              if (cols->price >= 0) {
                const QVariant v = Product(rows, row, cols->amount, cols->price);
                return v.isValid() ? v : QVariant(QMetaType(QMetaType::Double));
              }
              return rows.Value(row, cols->costSubtotal);
            }});
  l.append({QStringLiteral("WeightSubtotal"), QMetaType::Double, [cols](const TListRowsModel& rows, int row) -> QVariant {
              if (cols->weight < 0 || cols->amount < 0) return QVariant(QMetaType(QMetaType::Double));
              const QVariant a = rows.Value(row, cols->amount), w = rows.Value(row, cols->weight);
              if (a.isNull() || w.isNull()) return QVariant(QMetaType(QMetaType::Double));
              return a.toDouble() * w.toDouble();
            }});
  l.append({QStringLiteral("OperatorName"), QMetaType::QString, [cols, agent](const TListRowsModel& rows, int row) -> QVariant {
              if (cols->creatorId < 0 || !agent) return QVariant(QMetaType(QMetaType::QString));
              const QVariant id = rows.Value(row, cols->creatorId);
              if (id.isNull()) return QVariant(QMetaType(QMetaType::QString));
              const qint64 key = id.toLongLong();
              auto it = cols->operators.constFind(key);
              if (it != cols->operators.constEnd()) return it.value();
              const QList<QSqlRecord> found =
                  agent->ReadRows(QStringLiteral("select OperatorName from PV_Operator where OperatorId=%1").arg(SqlNum(key)));
              const QVariant name = found.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : found.first().value(0);
              cols->operators.insert(key, name);
              return name;
            }});
  return l;
}

void DeleteListBill(const QString& billKindClass, int billId) {
  if (billId <= 0) return;
  std::unique_ptr<TBillDocument> doc(CreateBillDocument(BillKind(billKindClass)));
  if (!doc->LoadData(billId)) return;  // deleted meanwhile: nothing to do
  doc->Delete();
}
