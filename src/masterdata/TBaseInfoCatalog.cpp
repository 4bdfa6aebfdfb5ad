/*
 * Describes each kind of master data as a TBaseInfoEntry and decides whether a row may be deleted.
 * UsesOf lists, for each table, the tables and columns that refer to its id. BaseInfoUsage queries
 * those in order and words a refusal for the first hit. DeleteBaseInfoRow runs that check, removes
 * dependent rows and the row itself, and journals it, all inside one transaction.
 */
#include "TBaseInfoCatalog.h"
#include "TOpJournal.h"

#include "KorvathError.h"
#include "QXUtils.h"
#include "TSqlDialect.h"

namespace {
TBaseInfoEntry Entry(const char* text, const char* kind, const char* table, const char* id, const char* name, const char* editor,
                     const char* tree = "", const char* view = "") {
  // The text is read as UTF-8 for the Chinese names and the identifiers as Latin-1. selectPart
  // reads from the view when one is given, so 物料 lists with "select * from vwMaterial " while
  // deletes still go to Material.
  TBaseInfoEntry e;
  e.text = QString::fromUtf8(text);
  e.kindName = QString::fromLatin1(kind);
  e.table = QString::fromLatin1(table);
  e.idColumn = QString::fromLatin1(id);
  e.nameColumn = QString::fromLatin1(name);
  e.editorClass = QString::fromLatin1(editor);
  e.treeEditor = QString::fromLatin1(tree);
  e.selectPart = QStringLiteral("select * from %1 ").arg(*view ? QString::fromLatin1(view) : e.table);
  e.orderPart = QStringLiteral(" order by %1").arg(e.idColumn);
  return e;
}

// One place that refers to a row: table and column hold its id, and what names it in the refusal.
struct TUse {
  const char* table;
  const char* column;
  const char* what;
};

// Table names compare case-sensitively. An unlisted table yields no uses, so BaseInfoUsage lets
// any row of it be deleted. Tree tables list their own TopId, so a node that still has children is
// refused.
QList<TUse> UsesOf(const QString& table) {
  if (table == QLatin1String("MPType")) return {{"Material", "TypeId", "物料"}, {"MPType", "TopId", "下级类型"}};
  if (table == QLatin1String("MPUnit")) return {{"Material", "UnitId", "物料"}, {"Material", "Unit2Id", "物料"}};
  if (table == QLatin1String("MPModel")) return {{"Material", "ModelId", "物料"}};
  if (table == QLatin1String("MPBrand")) return {{"Material", "BrandId", "物料"}};
  if (table == QLatin1String("Material")) return {{"MDocumentDetail", "MaterialId", "单据"}, {"MStock", "MaterialId", "库存"}};
  if (table == QLatin1String("MStore"))
    return {{"MDocumentDetail", "StoreId", "单据"}, {"MStock", "StoreId", "库存"}, {"MSettle", "StoreId", "月结"}, {"MStore", "TopId", "下级仓库"}};
  if (table == QLatin1String("Vendor")) return {{"MDocumentDetail", "VendorId", "单据"}, {"FPayable", "VendorId", "应付款"}, {"FPay", "VendorId", "付款单"}};
  if (table == QLatin1String("Client"))
    return {{"MDocumentDetail", "ClientId", "单据"}, {"FReceivable", "ClientId", "应收款"}, {"FReceive", "ClientId", "收款单"}};
  if (table == QLatin1String("Department"))
    return {{"MDocumentDetail", "DepartmentId", "单据"}, {"Employee", "DepartmentId", "员工"}, {"Department", "TopId", "下级部门"}};
  if (table == QLatin1String("Employee")) return {{"MDocumentDetail", "EmployeeId", "单据"}};
  if (table == QLatin1String("Project")) return {{"MDocumentDetail", "ProjectId", "单据"}};
  return {};
}
}  // namespace

QList<TBaseInfoEntry> BaseInfoCatalog(bool withProject) {
  QList<TBaseInfoEntry> l{
      Entry("物料类型", "biMaterialType", "MPType", "TypeId", "TypeName", "TfrmMaterialType", "TfrmMaterialTypeTreeEditor"),
      Entry("计量单位", "biUnit", "MPUnit", "UnitId", "UnitName", "TfrmUnits"),
      Entry("型号", "biModel", "MPModel", "ModelId", "ModelName", "TfrmModel"),
      Entry("品牌", "biBrand", "MPBrand", "BrandId", "BrandName", "TfrmBrand"),
      Entry("物料", "biMaterial", "Material", "MaterialId", "MaterialName", "TfrmMaterial", "", "vwMaterial"),
      Entry("仓库", "biStore", "MStore", "StoreId", "StoreName", "TfrmStore", "TfrmStoreTreeEditor"),
      Entry("供应商", "biVendor", "Vendor", "VendorId", "VendorName", "TfrmVendor"),
      Entry("客户", "biClient", "Client", "ClientId", "ClientName", "TfrmClient"),
      Entry("部门", "biDepartment", "Department", "DepartmentId", "DepartmentName", "TfrmDepartment", "TfrmDepartmentTreeEditor"),
      Entry("员工", "biEmployee", "Employee", "EmployeeId", "EmployeeName", "TfrmEmployee", "", "vwEmployee"),
  };
  // Appended last, so 工程 always ends the list.
  if (withProject) l << Entry("工程", "biProject", "Project", "ProjectId", "ProjectName", "TfrmProject");
  return l;
}

QString BaseInfoUsage(TDBAgent& agent, const TBaseInfoEntry& entry, int id) {
  // Uses are checked in list order and only the first one found is reported. For example, a store
  // id found in MDocumentDetail gives 单据 even if MStock holds it too.
  for (const TUse& u : UsesOf(entry.table)) {
    if (agent.RecordExist(QStringLiteral("select %1 from %2 where %1=%3").arg(QString::fromLatin1(u.column), QString::fromLatin1(u.table), SqlNum(id)),
                          false)) {
      // The name is read from the entry's own table by id; if it cannot be read, the quotes in the
      // message stay empty.
      const QString name = agent.GetFieldStr(
          QStringLiteral("select %1 from %2 where %3=%4").arg(entry.nameColumn, entry.table, entry.idColumn, SqlNum(id)), QString());
      return QStringLiteral("%1“%2”已被%3使用，不能删除！").arg(entry.text, name, QString::fromUtf8(u.what));
    }
  }
  return {};
}

void DeleteBaseInfoRow(TDBAgent& agent, const TBaseInfoEntry& entry, int id) {
  // The usage check runs inside the same transaction as the deletes.
  TTransaction tr(agent);
  const QString used = BaseInfoUsage(agent, entry, id);
  if (!used.isEmpty()) throw EKorvathError(used);
  // The row's fields are captured before any delete, so the journal can record what was removed.
  const QVariantMap before = JournalRowFields(agent, entry.table, entry.idColumn, id);
  // Dependent batch and store-operator rows are deleted before the row itself.
  if (entry.table == QLatin1String("Material")) agent.ExecSQL(QStringLiteral("delete from MBatch where MaterialId=%1").arg(SqlNum(id)));
  if (entry.table == QLatin1String("MStore")) agent.ExecSQL(QStringLiteral("delete from PV_StoreOperator where StoreId=%1").arg(SqlNum(id)));
  agent.ExecSQL(QStringLiteral("delete from %1 where %2=%3").arg(entry.table, entry.idColumn, SqlNum(id)));
  JournalMasterRow(agent, QStringLiteral("删除资料"), entry.table, entry.idColumn, id, before);
  // Commit is the last step, reached only when the check, the deletes and the journal entry have
  // all returned without throwing.
  tr.Commit();
}
