/*
 * Upgrades an existing database to the current catalogue through the TSchemaTarget interface, so
 * the same steps can run on a live TDBAgent or on another target. UpgradeSchema(TSchemaTarget&)
 * first creates the catalogue tables the database lacks, so that later steps can read and write
 * them. It then fixes the movement-type rows, adds or migrates columns, rewrites stock count
 * shortages, creates indexes, grants new administrator form rights and creates missing views. The
 * agent overload first decides whether the database is ours, wraps a SQLite run in a transaction
 * when none is open, and after the steps hashes plain passwords and ensures the journal schema.
 * Most steps test what exists before writing, so a second run skips them.
 */
#include "SchemaUpgrade.h"
#include "JournalSchema.h"

#include "DatabaseObjects.h"
#include "Entities.h"
#include "KorvathError.h"
#include "Movements.h"
#include "TPasswordHash.h"

#include <QSqlField>
#include <QSqlRecord>
#include <optional>

namespace {
// Names reported by the database may differ in case from the catalogue's, so membership ignores
// case.
bool Has(const QStringList& list, const QString& name) { return list.contains(name, Qt::CaseInsensitive); }

// "alter table ... add ..." for a column of the catalogue. SQL Server and Access keep the
// type words of their earlier upgrades (bit, money, currency; SQL Server has no currency);
// MySQL and SQLite take the catalogue's type and default.
QString AddColumnSQL(TDBType kind, const QString& table, const QString& column, const QString& serverType) {
  // SQL Server and Access take the given type word unchanged, except that "currency" becomes
  // "money" on SQL Server. Example: (MSSQL, Material, PurchasePrice, "currency") gives "alter
  // table Material add PurchasePrice money".
  if (kind == QXDBT_MSSQL || kind == QXDBT_ACCESS) {
    QString type = serverType;
    if (kind == QXDBT_MSSQL && type == QLatin1String("currency")) type = QStringLiteral("money");
    return QStringLiteral("alter table %1 add %2 %3").arg(table, column, type);
  }
  QString sql = QStringLiteral("alter table %1 add %2 ").arg(table, column);
  // Other kinds look the column up in the catalogue to get its declared type and default.
  const TEntityMeta* meta = CatalogueTable(table);
  const int i = meta ? meta->IndexOf(column) : -1;
  if (i < 0) return sql + serverType;  // a column the catalogue no longer has
  const TFieldAttribute& f = meta->Fields().at(i);
  sql += ColumnTypeSQL(f, kind);
  const QString def = DefaultExpression(f, kind);
  // A default is appended only when DefaultExpression gives text for this kind.
  if (!def.isEmpty()) sql += QStringLiteral(" Default ") + def;
  return sql;
}

QString DropColumnSQL(TDBType kind, const QString& table, const QString& column) {
  // Access takes "drop <column>"; the other kinds take "drop column <column>".
  if (kind == QXDBT_ACCESS) return QStringLiteral("alter table %1 drop %2").arg(table, column);
  return QStringLiteral("alter table %1 drop column %2").arg(table, column);
}

// Old cost column → new one: add the new column when missing, copy what it lacks, drop
// the old one. Triggered by the old column, so an interrupted run finishes later.
void MigrateCostColumn(TSchemaTarget& db, const QStringList& columns, const QString& oldName, const QString& newName) {
  const TDBType kind = db.Kind();
  const QString table = TMaterialEntity::tn();
  // Order matters: the new column is added, then rows where it is still null are filled from the
  // old one, so values already in the new column are kept, and only then is the old column
  // dropped. If a run stops after the copy, the old column is still there, so the next run repeats
  // the copy (which touches only nulls) and the drop.
  if (Has(columns, oldName)) {
    if (!Has(columns, newName)) db.Exec(AddColumnSQL(kind, table, newName, QStringLiteral("currency")));
    db.Exec(QStringLiteral("update %1 set %2=%3 where %2 is null").arg(table, newName, oldName));
    db.Exec(DropColumnSQL(kind, table, oldName));
  } else if (!Has(columns, newName)) {
    db.Exec(AddColumnSQL(kind, table, newName, QStringLiteral("currency")));
  }
}
}  // namespace

// ---- on an agent

QStringList TAgentSchemaTarget::Tables() {
  // Each metadata call first finishes the agent's shared query, so that a result left open by an
  // earlier step is not still active while the connection's catalogue is read.
  FAgent.Query().finish();
  QStringList out;
  // SQLite's internal sqlite_ tables are left out, so they never count as tables in the "ours or
  // empty" decision of UpgradeSchema(TDBAgent&).
  for (const QString& t : FAgent.Connection().tables(QSql::Tables))
    if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) out << t;
  return out;
}

QStringList TAgentSchemaTarget::Views() {
  FAgent.Query().finish();
  return FAgent.Connection().tables(QSql::Views);
}

QStringList TAgentSchemaTarget::Columns(const QString& table) {
  FAgent.Query().finish();
  // The fields of the table's record give the column names; a table the driver cannot find gives
  // an empty record and so an empty list.
  const QSqlRecord rec = FAgent.Connection().record(table);
  QStringList out;
  for (int i = 0; i < rec.count(); ++i) out << rec.fieldName(i);
  return out;
}

// Each kind asks its own system catalogue. Any other kind, Access included, answers false, and
// UpgradeSchema then creates the index through ExecOptional.
bool TAgentSchemaTarget::HasIndex(const QString& table, const QString& index) {
  QString sql;
  switch (FAgent.DBType()) {
    case QXDBT_SQLITE:
      sql = QStringLiteral("select name from sqlite_master where type='index' and name=%1").arg(QuotedStr(index));
      break;
    case QXDBT_MYSQL:
      sql = QStringLiteral("select INDEX_NAME from information_schema.STATISTICS where TABLE_SCHEMA=database() "
                           "and TABLE_NAME=%1 and INDEX_NAME=%2")
                .arg(QuotedStr(table), QuotedStr(index));
      break;
    case QXDBT_MSSQL:
      sql = QStringLiteral("select name from sys.indexes where name=%1 and object_id=OBJECT_ID(%2)").arg(QuotedStr(index), QuotedStr(table));
      break;
    default: return false;
  }
  const bool found = FAgent.RecordExist(sql, false);
  FAgent.Query().finish();
  return found;
}

bool TAgentSchemaTarget::RecordExist(const QString& sql) {
  const bool found = FAgent.RecordExist(sql, true);
  FAgent.Query().finish();
  return found;
}

// Exec passes true as the second ExecSQL argument and ExecOptional passes false; per the
// interface, Exec raises on failure and ExecOptional ignores it.
void TAgentSchemaTarget::Exec(const QString& sql) { FAgent.ExecSQL(sql, true, false); }
void TAgentSchemaTarget::ExecOptional(const QString& sql) { FAgent.ExecSQL(sql, false, false); }

// ---- rights and passwords

bool AddAdministratorFormRight(TSchemaTarget& db, const QString& formCode, const QString& formName) {
  const QString code = QuotedStr(formCode);
  const QString open = QuotedStr(QStringLiteral("打开"));
  // The test is on FormCode alone, so a second call for the same code writes nothing and returns
  // false.
  if (db.RecordExist(QStringLiteral("select FormId from PV_Form where FormCode=") + code)) return false;
  db.Exec(QStringLiteral("insert into PV_Form(FormCode, FormName) values(%1, %2)").arg(code, QuotedStr(formName)));
  // The new privilege is tied to the form by selecting it back by its code, so the new form's
  // identity value is never needed.
  db.Exec(QStringLiteral("insert into PV_Privilege(FormId, PrivilegeName) select FormId, %1 from PV_Form where FormCode=%2").arg(open, code));
  // Grants the new 打开 to each role that holds 打开 on either administrator form. "distinct" gives a
  // role holding both forms only one row; if no role holds either form, nothing is inserted.
  db.Exec(QStringLiteral("insert into PV_RolePrivilege(RoleId, PrivilegeId) "
                         "select distinct rp.RoleId, np.PrivilegeId from PV_RolePrivilege rp, PV_Privilege p, PV_Form f, PV_Privilege np, PV_Form nf "
                         "where rp.PrivilegeId=p.PrivilegeId and p.FormId=f.FormId and p.PrivilegeName=%1 "
                         "and f.FormCode in ('TfrmUserManager', 'TfrmRightsManager') "
                         "and np.FormId=nf.FormId and np.PrivilegeName=%1 and nf.FormCode=%2")
              .arg(open, code));
  return true;
}

void HashPlainPasswords(TDBAgent& agent) {
  QList<QPair<int, QString>> plain;
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select OperatorId, Password from PV_Operator"))) {
    const QString stored = TDBAgent::VarToStr(r.value(1));
    // Empty values and values that are already hashes are skipped, so a rerun hashes nothing
    // twice.
    if (!stored.isEmpty() && !IsOperatorPasswordHash(stored)) plain.append({r.value(0).toInt(), stored});
  }
  if (plain.isEmpty()) return;
  QList<QPair<int, QString>> hashed;
  // All hashes are computed before any transaction is opened, so the slow hashing does not run
  // inside it.
  for (const auto& [id, password] : plain) hashed.append({id, HashOperatorPassword(password)});
  std::optional<TTransaction> tx;
  // A transaction is opened here only when the agent has none. Otherwise the updates join the
  // caller's transaction and the caller commits them.
  if (!agent.FInTransaction) tx.emplace(agent);
  for (const auto& [id, hash] : hashed)
    agent.ExecSQL(QStringLiteral("update PV_Operator set Password=%1 where OperatorId=%2").arg(QuotedStr(hash), SqlNum(id)), true, false);
  if (tx) tx->Commit();
}

// ---- the steps

void UpgradeSchema(TSchemaTarget& db) {
  const TDBType kind = db.Kind();

  // Tables of the catalogue that the database lacks (earlier versions had no finance
  // tables), created before any step that reads or writes them.
  for (const TEntityMeta* m : CatalogueTables())
    if (!Has(db.Tables(), m->TableName())) db.Exec(CreateTableSQL(*m, kind));

  // The name of the sales issue movement is rewritten on every run. This is one of the two
  // movement rows written even on a current database.
  db.Exec(QStringLiteral("update %1 set %2=%3 where %4=%5")
              .arg(TMMovementEntity::tn(), TMMovementEntity::fnMovementName(), QuotedStr(QStringLiteral("销售出库")),
                   TMMovementEntity::fnMovementId())
              .arg(int(mvSalesIssue)));
  // The scrap issue movement row is inserted only when its id is missing.
  if (!db.RecordExist(QStringLiteral("select * from %1 where %2=%3").arg(TMMovementEntity::tn(), TMMovementEntity::fnMovementId()).arg(int(mvScrapIssue))))
    db.Exec(QStringLiteral("insert into %1(%2,%3) values(%4,%5)")
                .arg(TMMovementEntity::tn(), TMMovementEntity::fnMovementId(), TMMovementEntity::fnMovementName())
                .arg(int(mvScrapIssue))
                .arg(QuotedStr(QStringLiteral("报废出库"))));

  if (!Has(db.Columns(TEmployeeEntity::tn()), TEmployeeEntity::fnIsDimission()))
    db.Exec(AddColumnSQL(kind, TEmployeeEntity::tn(), TEmployeeEntity::fnIsDimission(), QStringLiteral("bit")));

  // Renames the month-end form code; on a database that has no TfrmSettleAccount row, no row
  // changes.
  db.Exec(QStringLiteral("update %1 set %2=%3 where %2=%4")
              .arg(TPV_FormEntity::tn(), TPV_FormEntity::fnFormCode(), QuotedStr(QStringLiteral("TfrmMonthSettle")),
                   QuotedStr(QStringLiteral("TfrmSettleAccount"))));

  QStringList cols = db.Columns(TMaterialEntity::tn());
  for (const QString& c : {TMaterialEntity::fnPurchasePrice(), TMaterialEntity::fnRetailPrice(), TMaterialEntity::fnMassPrice()})
    if (!Has(cols, c)) db.Exec(AddColumnSQL(kind, TMaterialEntity::tn(), c, QStringLiteral("currency")));
  // The column list is read again so that MigrateCostColumn sees the columns just added.
  cols = db.Columns(TMaterialEntity::tn());
  MigrateCostColumn(db, cols, QStringLiteral("StandardPrice"), TMaterialEntity::fnStandardCost());
  MigrateCostColumn(db, cols, QStringLiteral("AveragePrice"), TMaterialEntity::fnAverageCost());

  if (!Has(db.Columns(TClientEntity::tn()), TClientEntity::fnIsMass()))
    db.Exec(AddColumnSQL(kind, TClientEntity::tn(), TClientEntity::fnIsMass(), QStringLiteral("bit")));
  if (!Has(db.Columns(TMDocumentDetailEntity::tn()), TMDocumentDetailEntity::fnCost()))
    db.Exec(AddColumnSQL(kind, TMDocumentDetailEntity::tn(), TMDocumentDetailEntity::fnCost(), QStringLiteral("money")));
  if (!Has(db.Columns(TMSettleDetailEntity::tn()), TMSettleDetailEntity::fnCost()))
    db.Exec(AddColumnSQL(kind, TMSettleDetailEntity::tn(), TMSettleDetailEntity::fnCost(), QStringLiteral("money")));

  // Stock count shortages of earlier versions were stored with a negative quantity;
  // they are kept as outgoing rows with the positive quantity.
  db.Exec(QStringLiteral("update %1 set %2='H', %3=-%3 where %4=%5 and %3<0")
              .arg(TMDocumentDetailEntity::tn(), TMDocumentDetailEntity::fnDebitCredit(), TMDocumentDetailEntity::fnAmount(),
                   TMDocumentDetailEntity::fnMovementId())
              .arg(int(mvCountShortage)));

  // Access cannot be asked whether an index exists, so each index is created on every run with
  // failures ignored. Other kinds create only the missing ones.
  for (const TIndexDef& ix : CatalogueIndexes()) {
    if (kind == QXDBT_ACCESS)
      db.ExecOptional(CreateIndexSQL(ix, kind));
    else if (!db.HasIndex(ix.table, ix.name))
      db.Exec(CreateIndexSQL(ix, kind));
  }

  // Forms already present are left as they are, so a right that was taken away is not granted
  // again; the returned flag is not needed here.
  for (const TRightsForm& right : SystemCommandRights()) AddAdministratorFormRight(db, right.formCode, right.formName);

  // Views are not handled on Access.
  if (kind != QXDBT_ACCESS) {
    const QStringList views = db.Views();
    for (const QString& v : ViewNames())
      if (!Has(views, v)) db.Exec(ViewSQL(v));
  }
}

void UpgradeSchema(TDBAgent& agent) {
  TAgentSchemaTarget target(agent);
  const QStringList tables = target.Tables();
  bool ours = false;
  // One catalogue table is enough to treat the database as ours.
  for (const TEntityMeta* m : CatalogueTables())
    if (Has(tables, m->TableName())) ours = true;
  if (!ours) {
    // An empty database is filled like a new one; one holding other tables is not ours.
    if (tables.isEmpty() && target.Views().isEmpty()) CreateDatabaseObjects(agent);
    return;
  }
  std::optional<TTransaction> tx;
  // Only SQLite is wrapped here, so the schema statements, hashing and journal schema commit
  // together. Other kinds run without a transaction opened here.
  if (agent.DBType() == QXDBT_SQLITE && !agent.FInTransaction) tx.emplace(agent);
  UpgradeSchema(target);
  HashPlainPasswords(agent);
  EnsureJournalSchema(agent);
  // Commits only a transaction opened in this function; a caller's own transaction is left for the
  // caller to commit.
  if (tx) tx->Commit();
}
