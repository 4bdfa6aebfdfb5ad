/*
 * Builds what a new database holds besides its bare tables: the fixed lists of rights forms,
 * movement types and extra indexes, the view and first-row SQL read from script files, and the
 * steps that run them through a TDBAgent. CreateDatabaseObjects sets the order. It reads every
 * script up front, then creates the tables (with inline keys on MySQL), the separate indexes on
 * other kinds, the views in dependency order, the first rows and the journal schema.
 * RegisterSchemaHooks connects these steps to TDM for new and existing databases.
 */
#include "DatabaseObjects.h"
#include "JournalSchema.h"

#include "BillKinds.h"
#include "KorvathError.h"
#include "SchemaUpgrade.h"
#include "TDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

// Built once on the first call and then returned by reference. Bill kinds that carry a rights name
// come first, in BillKinds order, then the fixed report and administration forms, then the journal
// form, and last the database commands of SystemCommandRights.
const QList<TRightsForm>& RightsForms() {
  static const QList<TRightsForm> forms = [] {
    QList<TRightsForm> f;
    // the bill kinds opened with the rights check first, in the order of their table
    for (const TBillKind& k : BillKinds())
      if (!k.RightsName.isEmpty()) f << TRightsForm{k.FormClass, k.RightsName};
    f << TRightsForm{QStringLiteral("TfrmMonthSettle"), QStringLiteral("结账")}
      << TRightsForm{QStringLiteral("TfrmInventoryReport"), QStringLiteral("库存查询")}
      << TRightsForm{QStringLiteral("TfrmInventoryWarningReport"), QStringLiteral("库存预警")}
      << TRightsForm{QStringLiteral("TfrmMatInReport"), QStringLiteral("进仓报表")}
      << TRightsForm{QStringLiteral("TfrmMatOutReport"), QStringLiteral("出仓报表")}
      << TRightsForm{QStringLiteral("TfrmRunningAccountReport"), QStringLiteral("原材料流水账")}
      << TRightsForm{QStringLiteral("TfrmMatTransferReport"), QStringLiteral("调仓报表")}
      << TRightsForm{QStringLiteral("TfrmSaleReport"), QStringLiteral("销售报表")}
      << TRightsForm{QStringLiteral("TfrmMatCheckReport"), QStringLiteral("盘点报表")}
      << TRightsForm{QStringLiteral("TfrmDepartmentExpendReport"), QStringLiteral("部门用料表")}
      << TRightsForm{QStringLiteral("TfrmProjectIssueReport"), QStringLiteral("工程发料表")}
      << TRightsForm{QStringLiteral("TfrmProjectReturnReport"), QStringLiteral("工程退料表")}
      << TRightsForm{QStringLiteral("TfrmProjectExpendReport"), QStringLiteral("工程用料表")}
      << TRightsForm{QStringLiteral("TfrmProjectInReport"), QStringLiteral("工程入库表")}
      << TRightsForm{QStringLiteral("TfrmSettleReport"), QStringLiteral("月结报表")}
      << TRightsForm{QStringLiteral("TfrmMainBaseInfo"), QStringLiteral("基本资料")}
      << TRightsForm{QStringLiteral("TfrmUserManager"), QStringLiteral("用户管理")}
      << TRightsForm{QStringLiteral("TfrmRoleManager"), QStringLiteral("角色管理")}
      << TRightsForm{QStringLiteral("TfrmRightsManager"), QStringLiteral("权限管理")}
      << TRightsForm{QStringLiteral("TfrmParameter"), QStringLiteral("参数设置")}
      << TRightsForm{QStringLiteral("TfrmImportData"), QStringLiteral("导入数据")}
      << TRightsForm{JournalFormCode(), JournalFormName()};
    // the commands on the whole database, held by the administrators
    for (const TRightsForm& command : SystemCommandRights()) f << command;
    return f;
  }();
  return forms;
}

// A static list of five entries, appended at the end of RightsForms; each code names a command,
// not a form class.
const QList<TRightsForm>& SystemCommandRights() {
  static const QList<TRightsForm> rights{
      {QStringLiteral("TfrmLaunchConfig"), QStringLiteral("数据库配置")},
      {QStringLiteral("InitializeDatabase"), QStringLiteral("初始化")},
      {QStringLiteral("SyncStock"), QStringLiteral("同步库存")},
      {QStringLiteral("BackupDatabase"), QStringLiteral("备份")},
      {QStringLiteral("RestoreDatabase"), QStringLiteral("恢复")},
  };
  return rights;
}

QString AdminRoleName() { return QStringLiteral("系统管理员"); }

// Ten entries in a static list: four "S", five "H", and the transfer with an empty direction. The
// ids are the mv constants, so this list supplies only the names and directions.
const QList<TMovementType>& MovementTypes() {
  static const QList<TMovementType> types{
      {mvReceipt, QStringLiteral("收货入库"), QStringLiteral("S")},       {mvDeptIssue, QStringLiteral("部门发料"), QStringLiteral("H")},
      {mvDeptReturn, QStringLiteral("部门退料"), QStringLiteral("S")},    {mvProjectIssue, QStringLiteral("工程发料"), QStringLiteral("H")},
      {mvProjectReturn, QStringLiteral("工程退料"), QStringLiteral("S")}, {mvTransfer, QStringLiteral("调仓"), QString()},
      {mvScrapIssue, QStringLiteral("报废出库"), QStringLiteral("H")},    {mvSalesIssue, QStringLiteral("销售出库"), QStringLiteral("H")},
      {mvCountSurplus, QStringLiteral("盘盈"), QStringLiteral("S")},      {mvCountShortage, QStringLiteral("盘亏"), QStringLiteral("H")},
  };
  return types;
}

// Eight indexes over six tables, with two each on MDocumentDetail and Material. The same list
// feeds CreateIndexSQL on the non-MySQL kinds and the inline KEY clauses on MySQL, so an entry
// added here reaches both.
const QList<TIndexDef>& CatalogueIndexes() {
  static const QList<TIndexDef> indexes{
      {QStringLiteral("IX_MDocumentDetail_BillId"), TMDocumentDetailEntity::tn(), {TMDocumentDetailEntity::fnBillId()}},
      {QStringLiteral("IX_MDocumentDetail_MaterialId_StoreId"), TMDocumentDetailEntity::tn(),
       {TMDocumentDetailEntity::fnMaterialId(), TMDocumentDetailEntity::fnStoreId()}},
      {QStringLiteral("IX_MDocument_BillDate"), TMDocumentEntity::tn(), {TMDocumentEntity::fnBillDate()}},
      {QStringLiteral("IX_MStock_StoreId_MaterialId_BatchId"), TMStockEntity::tn(),
       {TMStockEntity::fnStoreId(), TMStockEntity::fnMaterialId(), TMStockEntity::fnBatchId()}},
      {QStringLiteral("IX_MSettle_StoreId_Period"), TMSettleEntity::tn(), {TMSettleEntity::fnStoreId(), TMSettleEntity::fnPeriod()}},
      {QStringLiteral("IX_MSettleDetail_SettleId"), TMSettleDetailEntity::tn(), {TMSettleDetailEntity::fnSettleId()}},
      {QStringLiteral("IX_Material_Barcode"), TMaterialEntity::tn(), {TMaterialEntity::fnBarcode()}},
      {QStringLiteral("IX_Material_MaterialCode"), TMaterialEntity::tn(), {TMaterialEntity::fnMaterialCode()}},
  };
  return indexes;
}

// Column and table names go through the dialect's QuoteIdent, and the index name is inserted as it
// stands. For example, IX_MSettle_StoreId_Period yields CREATE INDEX IX_MSettle_StoreId_Period ON
// <quoted table> (<quoted StoreId>, <quoted Period>).
QString CreateIndexSQL(const TIndexDef& index, TDBType kind) {
  const TSqlDialect& d = TSqlDialect::For(kind);
  QStringList cols;
  for (const QString& c : index.columns) cols << d.QuoteIdent(c);
  return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index.name, d.QuoteIdent(index.table), cols.join(QStringLiteral(", ")));
}

const QStringList& ViewNames() {
  static const QStringList names{
      QStringLiteral("vwEmployee"),    QStringLiteral("vwMat"),           QStringLiteral("vwMaterial"),
      QStringLiteral("vwMBatch"),      QStringLiteral("vwMDocument"),     QStringLiteral("vwMCheck"),
      QStringLiteral("vwMDepartment"), QStringLiteral("vwMIn"),           QStringLiteral("vwMOut"),
      QStringLiteral("vwMProject"),    QStringLiteral("vwMProjectIn"),    QStringLiteral("vwMProjectOut"),
      QStringLiteral("vwMProjectReturn"), QStringLiteral("vwMSettle"),    QStringLiteral("vwMStock"),
      QStringLiteral("vwMStockWarning"),  QStringLiteral("vwMTransfer")};
  return names;
}

QString ReadSQLScript(const QString& relativeName) {
  const QString path = AppFile(QStringLiteral("SQLScript/") + relativeName);
  // the file beside the program, else the copy built into the program
  const QString builtIn = QStringLiteral(":/SQLScript/") + relativeName;
  // The outside path is used when that file exists, or when there is no built-in copy either. So a
  // script missing from both places fails on open, and the message names the outside path.
  QFile f(QFileInfo(path).isFile() || !QFileInfo(builtIn).isFile() ? path : builtIn);
  if (!f.open(QIODevice::ReadOnly)) throw EKorvathError(QStringLiteral("找不到脚本文件：") + QDir::toNativeSeparators(path));
  QString text = QString::fromUtf8(f.readAll());
  // The text is decoded as UTF-8, and a leading byte order mark is dropped so the first statement
  // does not begin with U+FEFF, which would fail ViewSQL's CREATE VIEW prefix test.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

QStringList SplitSQLStatements(const QString& script) {
  QStringList out;
  QString cur;
  const int n = script.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = script.at(i);
    // Inside a single-quoted literal everything, including ';' and '--', is copied verbatim; an
    // unclosed quote swallows the rest of the script into the current statement.
    if (c == QLatin1Char('\'')) {
      cur += c;
      for (++i; i < n; ++i) {
        cur += script.at(i);
        if (script.at(i) == QLatin1Char('\'')) {
          // Two quotes in a row are the SQL escape for one quote, so the literal goes on: 'it''s'
          // stays a single literal.
          if (i + 1 < n && script.at(i + 1) == QLatin1Char('\'')) {
            cur += script.at(++i);
            continue;
          }
          break;
        }
      }
    } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
      while (i < n && script.at(i) != QLatin1Char('\n')) ++i;
      // The comment is dropped up to its newline. The loop's ++i then skips that newline, so it is
      // added back here to keep the following text on its own line.
      cur += QLatin1Char('\n');
    } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
      const int end = script.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 1;
      cur += QLatin1Char(' ');
    } else if (c == QLatin1Char(';')) {
      // Only non-blank statements are kept, so ';;' or a trailing ';' adds no empty entry.
      if (!cur.trimmed().isEmpty()) out << cur.trimmed();
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A final statement with no closing ';' is still returned.
  if (!cur.trimmed().isEmpty()) out << cur.trimmed();
  return out;
}

QString ViewSQL(const QString& viewName) {
  const QStringList statements = SplitSQLStatements(ReadSQLScript(viewName + QStringLiteral(".sql")));
  // A view script must hold exactly one statement starting with CREATE VIEW, in any letter case.
  // Anything else, including an empty file, throws with the script name.
  if (statements.size() != 1 || !statements.first().startsWith(QLatin1String("CREATE VIEW"), Qt::CaseInsensitive))
    throw EKorvathError(QStringLiteral("脚本文件格式错误：") + viewName + QStringLiteral(".sql"));
  return statements.first();
}

QStringList InitialDataStatements() { return SplitSQLStatements(ReadSQLScript(QStringLiteral("procInitialize.sql"))); }

QString InitializeProcedureSQL(TDBType kind) {
  // Statements are joined with ';' and the last one is terminated too; statements A and B give
  // "A;\n  B;".
  const QString body = InitialDataStatements().join(QStringLiteral(";\n  ")) + QLatin1Char(';');
  if (kind == QXDBT_MYSQL) return QStringLiteral("CREATE PROCEDURE Initialize()\nBEGIN\n  ") + body + QStringLiteral("\nEND");
  // Every kind other than MySQL gets the SQL Server form with AS and SET NOCOUNT ON;
  // InstallInitialData passes only QXDBT_MYSQL or QXDBT_MSSQL.
  return QStringLiteral("CREATE PROCEDURE Initialize\nAS\nBEGIN\n  SET NOCOUNT ON;\n  ") + body + QStringLiteral("\nEND");
}

namespace {
// MySQL creates a table's indexes with the table: each separate index is a slow
// statement of its own there.
QString CreateTableWithIndexesSQL(const TEntityMeta& meta, TDBType kind) {
  QString sql = CreateTableSQL(meta, kind);
  if (kind != QXDBT_MYSQL) return sql;
  const TSqlDialect& d = TSqlDialect::For(kind);
  QString keys;
  for (const TIndexDef& ix : CatalogueIndexes()) {
    if (ix.table != meta.TableName()) continue;
    QStringList cols;
    for (const QString& c : ix.columns) cols << d.QuoteIdent(c);
    keys += QStringLiteral(", KEY %1 (%2)").arg(d.QuoteIdent(ix.name), cols.join(QStringLiteral(", ")));
  }
  // The KEY clauses go just before the last ") ENGINE=", so they land inside the column list; if
  // that text is absent, the statement is returned without them. Material, for example, gains two
  // clauses, one per entry in CatalogueIndexes.
  const int end = sql.lastIndexOf(QStringLiteral(") ENGINE="));
  if (end >= 0) sql.insert(end, keys);
  return sql;
}
}  // namespace

void CreateCatalogueTables(TDBAgent& agent) {
  // Tables are created in CatalogueTables order, in the SQL of the agent's own kind.
  for (const TEntityMeta* m : CatalogueTables()) agent.ExecSQL(CreateTableWithIndexesSQL(*m, agent.DBType()), true, true);
}

// Must run after CreateCatalogueTables, since each index needs its table to exist.
void CreateIndexes(TDBAgent& agent) {
  if (agent.DBType() == QXDBT_MYSQL) return;  // made with the tables
  for (const TIndexDef& ix : CatalogueIndexes()) agent.ExecSQL(CreateIndexSQL(ix, agent.DBType()), true, true);
}

void CreateViews(TDBAgent& agent) {
  if (agent.DBType() == QXDBT_ACCESS) return;  // the Access file ships with its queries
  // Reordering ViewNames can make a CREATE VIEW fail, because a view may read the views listed
  // before it.
  for (const QString& v : ViewNames()) agent.ExecSQL(ViewSQL(v), true, true);
}

void InstallInitialData(TDBAgent& agent) {
  switch (agent.DBType()) {
    case QXDBT_MYSQL:
      // Dropping any earlier Initialize first lets this step run on a database that already holds
      // the procedure; the SQL Server branch follows the same drop, create and call sequence.
      agent.ExecSQL(QStringLiteral("DROP PROCEDURE IF EXISTS Initialize"), true, true);
      agent.ExecSQL(InitializeProcedureSQL(QXDBT_MYSQL), true, true);
      agent.ExecSQL(QStringLiteral("Call Initialize()"), true, true);
      break;
    case QXDBT_MSSQL:
      agent.ExecSQL(QStringLiteral("IF OBJECT_ID('Initialize', 'P') IS NOT NULL DROP PROCEDURE Initialize"), true, true);
      agent.ExecSQL(InitializeProcedureSQL(QXDBT_MSSQL), true, true);
      agent.ExecSQL(QStringLiteral("Exec Initialize"), true, true);
      break;
    default:
      for (const QString& s : InitialDataStatements()) agent.ExecSQL(s, true, true);
      break;
  }
  // Finishes the agent's current query so nothing stays pending from the last statement.
  agent.Query().finish();
}

void CreateDatabaseObjects(TDBAgent& agent) {
  // Read every script first, so that a missing file stops before anything is created.
  for (const QString& v : ViewNames()) ViewSQL(v);
  InitialDataStatements();
  // On SQLite all creation runs in one transaction that is committed only after the last step; if
  // any step throws, Commit is never reached. No transaction is opened on the other kinds.
  std::optional<TTransaction> tx;
  if (agent.DBType() == QXDBT_SQLITE) tx.emplace(agent);
  CreateCatalogueTables(agent);
  CreateIndexes(agent);
  CreateViews(agent);
  InstallInitialData(agent);
  EnsureJournalSchema(agent);
  if (tx) tx->Commit();
}

void RegisterSchemaHooks() {
  // Both hooks act on the data module's DBAgent: OnNewDatabase builds the full schema, and
  // OnUpgradeSchema hands an existing one to UpgradeSchema.
  TDM::OnNewDatabase = [](TDM& dm) { CreateDatabaseObjects(*dm.DBAgent()); };
  TDM::OnUpgradeSchema = [](TDM& dm) { UpgradeSchema(*dm.DBAgent()); };
}
