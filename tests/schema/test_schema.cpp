// The catalogue on a real database (SQLite or MariaDB): tables, views, indexes, first
// rows, entity round trips, and the upgrade of an old-shape database.
#include "DatabaseObjects.h"
#include "Entities.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "SchemaUpgrade.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {
// One column of the catalogue fixture. The flags text supplies identity, key and default.
struct TCatalogueColumn {
  QString name, type;
  int size = 0;
  bool allowNull = true, identity = false, key = false;
  QString defaultValue;
};
struct TCatalogueTable {
  QString name, entity, key, keyName;
  QList<TCatalogueColumn> columns;
};

// Parses catalogue.txt. Blank lines and lines starting with '#' are skipped. A "table" line gives
// name, entity, key and key name, split at single blanks. Every other line is a column split at
// '|', with field 0 unused, then name, type, size, "yes" for nullable, and flags. A column line
// must come after a table line, since it is appended to the last table.
QList<TCatalogueTable> ReadCatalogue() {
  QFile f(QStringLiteral(KORVATH_FIXTURES "/catalogue.txt"));
  // qFatal ends the whole run, because no catalogue check can proceed without the fixture.
  if (!f.open(QIODevice::ReadOnly)) qFatal("catalogue fixture missing");
  QList<TCatalogueTable> tables;
  for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1String("table "))) {
      const QStringList p = line.split(QLatin1Char(' '));
      tables.append({p[1], p[2], p[3], p[4], {}});
      continue;
    }
    const QStringList p = line.split(QLatin1Char('|'));
    TCatalogueColumn c;
    c.name = p[1].trimmed();
    c.type = p[2].trimmed();
    c.size = p[3].trimmed().toInt();
    c.allowNull = p[4].trimmed() == QLatin1String("yes");
    const QString flags = p[5].trimmed();
    c.identity = flags.contains(QLatin1String("identity"));
    // An identity column also counts as a key. For example, flags "identity" give identity and key
    // both true.
    c.key = c.identity || flags.contains(QLatin1String("key"));
    const int d = flags.indexOf(QLatin1String("default "));
    // "default " is 8 characters, so mid(d + 8) takes what follows it. For example, "key default
    // 0" gives key true and default "0".
    if (d >= 0) c.defaultValue = flags.mid(d + 8).trimmed();
    tables.last().columns.append(c);
  }
  return tables;
}

// Every table's columns and rows as text, and the indexes and views: a picture of the
// database to compare before and after.
QString Dump(TDBAgent& a) {
  TAgentSchemaTarget t(a);
  QStringList out;
  QStringList tables = t.Tables();
  // Tables and views are sorted without regard to case, and rows are sorted as text. Two dumps
  // then compare equal whatever order the database returns.
  tables.sort(Qt::CaseInsensitive);
  for (const QString& table : tables) {
    out << QStringLiteral("table ") + table + QLatin1Char(' ') + t.Columns(table).join(QLatin1Char(','));
    QSqlQuery q(a.Connection());
    // A table that cannot be read turns the whole dump into this one message, which differs from
    // any normal dump.
    if (!q.exec(QStringLiteral("select * from ") + table)) return QStringLiteral("cannot read ") + table;
    QStringList rows;
    while (q.next()) {
      QStringList cells;
      for (int i = 0; i < q.record().count(); ++i) cells << TDBAgent::VarToStr(q.value(i));
      rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    out << rows;
  }
  QStringList views = t.Views();
  views.sort(Qt::CaseInsensitive);
  out << QStringLiteral("views ") + views.join(QLatin1Char(','));
  // Each catalogue index is listed as name=1 or name=0.
  for (const TIndexDef& ix : CatalogueIndexes()) out << ix.name + QLatin1Char('=') + (t.HasIndex(ix.table, ix.name) ? u"1"_qs : u"0"_qs);
  return out.join(QLatin1Char('\n'));
}

// A target that records the statements it runs.
class TRecordingTarget final : public TSchemaTarget {
public:
  // Reads pass straight to the wrapped agent target. Exec and ExecOptional log the statement
  // before running it, so a test can see exactly what UpgradeSchema sends.
  explicit TRecordingTarget(TDBAgent& a) : FInner(a) {}
  TDBType Kind() const override { return FInner.Kind(); }
  QStringList Tables() override { return FInner.Tables(); }
  QStringList Views() override { return FInner.Views(); }
  QStringList Columns(const QString& t) override { return FInner.Columns(t); }
  bool HasIndex(const QString& t, const QString& i) override { return FInner.HasIndex(t, i); }
  bool RecordExist(const QString& s) override { return FInner.RecordExist(s); }
  void Exec(const QString& s) override { statements << s; FInner.Exec(s); }
  void ExecOptional(const QString& s) override { statements << s; FInner.ExecOptional(s); }
  QStringList statements;

private:
  TAgentSchemaTarget FInner;
};

QString SqlText(TDBAgent& a, const QString& sql) {
  QSqlQuery q(a.Connection());
  if (!q.exec(sql) || !q.next()) return QStringLiteral("<none>");
  return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
}
}  // namespace

class TestSchema : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void catalogueTablesAndColumns();
  void viewsAnswerWithTheColumnsRead();
  void viewCategoriesAndBatches();
  void initialRows();
  void indexesExist();
  void saveInsertsAndSetsIdentity();
  void saveWithAssignedKeyInserts();
  void loadThenSaveKeepsBooleansAndDates();
  void updateWritesNullForEmptyValues();
  void insertWithNothingSendsNothing();
  void conditionsAndSingleValues();
  void badValuesAreRefused();
  void upgradeOfAnOldShapeDatabase();

private:
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TTestDatabase> FDb;
  // Agent of the prepared schema. It stays null in the upgrade test, which builds its own
  // old-shape tables.
  TDBAgent* A = nullptr;
};

void TestSchema::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDb = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDb);
  InitApp();
  // The upgrade test needs an empty database to build an old shape, so it stops before
  // PrepareTestSchema creates the current catalogue.
  if (QByteArray(QTest::currentTestFunction()) == "upgradeOfAnOldShapeDatabase") return;
  A = PrepareTestSchema(*FDb);
  QVERIFY2(A, qPrintable(FMsgs->Texts().join(QLatin1Char('\n'))));
  // Preparing the schema must show no message box.
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char('\n'))));
}

void TestSchema::cleanup() {
  A = nullptr;
  FDb.reset();
  FMsgs.reset();
}

void TestSchema::catalogueTablesAndColumns() {
  const QList<TCatalogueTable> expected = ReadCatalogue();
  // The fixture and the built-in catalogue both hold 31 tables, matched below by name through
  // CatalogueTable.
  QCOMPARE(expected.size(), 31);
  QCOMPARE(CatalogueTables().size(), 31);
  TAgentSchemaTarget target(*A);
  const QStringList dbTables = target.Tables();
  for (const TCatalogueTable& t : expected) {
    const TEntityMeta* meta = CatalogueTable(t.name);
    QVERIFY2(meta, qPrintable(t.name));
    QCOMPARE(meta->TableName(), t.name);
    QCOMPARE(meta->KeyName(), t.keyName);
    QCOMPARE(meta->Keys(), QStringList{t.key});
    QCOMPARE(meta->Fields().size(), t.columns.size());
    for (int i = 0; i < t.columns.size(); ++i) {
      const TCatalogueColumn& c = t.columns.at(i);
      const TFieldAttribute& f = meta->Fields().at(i);
      const QString where = t.name + QLatin1Char('.') + c.name;
      QCOMPARE(f.FieldName(), c.name);
      QVERIFY2(f.TypeName() == c.type, qPrintable(where));
      QVERIFY2(f.Size() == c.size, qPrintable(where));
      QVERIFY2(f.AllowNull() == c.allowNull, qPrintable(where));
      QVERIFY2(f.IsIdentity() == c.identity, qPrintable(where));
      // Each catalogue key is a single column that is both primary key and unique, so both flags
      // must equal c.key.
      QVERIFY2(f.IsPrimaryKey() == c.key && f.IsUnique() == c.key, qPrintable(where));
      QVERIFY2(f.DefaultValue() == c.defaultValue, qPrintable(where));
    }
    // the real table: the same columns in the same order, NOT NULL where the catalogue says
    QVERIFY2(dbTables.contains(t.name), qPrintable(t.name));  // exact letter case
    // record() reads the live columns of the table. Their order must match the catalogue order
    // exactly.
    const QSqlRecord rec = A->Connection().record(t.name);
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    QStringList expectedNames;
    for (const auto& c : t.columns) expectedNames << c.name;
    QCOMPARE(names, expectedNames);
    // Only columns that are NOT NULL and not identity must report Required.
    for (const auto& c : t.columns)
      if (!c.allowNull && !c.identity)
        QVERIFY2(rec.field(c.name).requiredStatus() == QSqlField::Required, qPrintable(t.name + QLatin1Char('.') + c.name));
  }
  // the class functions of the entities
  QCOMPARE(TMStockEntity::tn(), u"MStock"_qs);
  QCOMPARE(TMStockEntity::fnStoreId(), u"StoreId"_qs);
  QCOMPARE(TMMovementEntity::keyname(), u"PK_Table_1"_qs);
  QCOMPARE(TMSettleDetailEntity::keyname(), u"PK_MStockSettleDetail"_qs);
  // Index constants and column counts must follow the catalogue's field order.
  QCOMPARE(int(TMaterialEntity::idxCreateDate), 21);
  QCOMPARE(int(TMDocumentDetailEntity::ColumnCount), 17);
}

void TestSchema::viewsAnswerWithTheColumnsRead() {
  // The column set shared by every document-line view.
  const QStringList lineCols{"BillId", "ItemNo", "BillDate", "BillCode", "DebitCredit", "MovementId", "MovementName",
                             "StoreId", "StoreName", "TypeId", "MaterialId", "MaterialName", "BatchId", "Amount",
                             "Price", "Weight", "Unit2Rate", "StandardCost", "AverageCost", "MainRemark", "CreateDate",
                             "CreatorId", "VendorName", "ClientName", "ProjectId", "ProjectName", "DepartmentId"};
  const QList<QPair<QString, QStringList>> views{
      {"vwMat", {"MaterialId", "MaterialCode", "MaterialName", "ModelName", "UnitName", "Barcode", "Weight", "Spec",
                 "Element", "PurchasePrice", "StandardCost", "AverageCost", "RetailPrice", "MassPrice", "Unit2Id", "Unit2Rate"}},
      {"vwMBatch", {"MaterialId", "BatchId", "MaterialCode", "MaterialName", "Barcode", "ModelName", "UnitName", "Element",
                    "Spec", "Weight", "PurchasePrice", "StandardCost", "AverageCost", "RetailPrice", "MassPrice"}},
      {"vwMaterial", {"MaterialId", "MaterialName", "TypeId"}},
      {"vwEmployee", {"EmployeeId", "EmployeeName", "DepartmentName"}},
      {"vwMDocument", lineCols},
      {"vwMIn", lineCols},
      {"vwMOut", lineCols},
      {"vwMProject", lineCols},
      {"vwMProjectIn", lineCols},
      {"vwMProjectOut", lineCols},
      {"vwMProjectReturn", lineCols},
      {"vwMDepartment", lineCols},
      {"vwMTransfer", lineCols},
      {"vwMCheck", lineCols},
      {"vwMSettle", {"SettleId", "Period", "StoreId", "MaterialId", "BatchId", "Amount", "TypeId", "MaterialName",
                     "LastAmount", "InAmount", "OutAmount", "Cost", "StandardCost", "AverageCost"}},
      {"vwMStock", {"StoreId", "TypeId", "MaterialId", "MaterialName", "BatchId", "Amount", "StandardCost", "AverageCost"}},
      {"vwMStockWarning", {"StoreId", "TypeId", "MaterialId", "MaterialName", "Amount", "MinStock"}},
  };
  // The list must name every view in ViewNames, so a view added to the catalogue without an entry
  // here fails.
  QCOMPARE(views.size(), ViewNames().size());
  for (const auto& [view, columns] : views) {
    QSqlQuery q(A->Connection());
    // "where 1=0" returns no rows but still yields the view's column set in q.record().
    QVERIFY2(q.exec(QStringLiteral("select * from %1 where 1=0").arg(view)), qPrintable(view + q.lastError().text()));
    for (const QString& c : columns) QVERIFY2(q.record().indexOf(c) >= 0, qPrintable(view + QLatin1Char('.') + c));
  }
  // no view offers Price where a line has none: the stock views compute money from costs
  QSqlQuery q(A->Connection());
  QVERIFY(q.exec(u"select * from vwMStock where 1=0"_qs));
  QCOMPARE(q.record().indexOf(u"Price"_qs), -1);
}

void TestSchema::viewCategoriesAndBatches() {
  TDBAgent& a = *A;
  // Minimal reference rows: unit 1 and store 1, used by the material and the lines below.
  a.ExecSQL(u"insert into MPUnit (UnitName) values ('个')"_qs);
  a.ExecSQL(u"insert into MStore (StoreName) values ('一号库')"_qs);
  TMaterialEntity m(&a);
  m.SetMaterialName(u"螺丝"_qs);
  m.SetUnitId(1);
  m.SetMinStock(10);
  m.SetCreatorId(1);
  m.SetCreateDate(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  m.Save();
  a.ExecSQL(u"insert into MBatch (MaterialId) values (1)"_qs);
  // vwMBatch gives a row with a null BatchId for the material itself, plus one row per batch.
  // Material 1 with one batch gives 2 rows.
  QCOMPARE(a.RecordCount(u"select * from vwMBatch"_qs), 2);
  QCOMPARE(a.RecordCount(u"select * from vwMBatch where BatchId is null and UnitName='个'"_qs), 1);
  // the material picker's condition on an empty barcode lists every row
  QCOMPARE(a.RecordCount(u"SELECT * FROM vwMBatch WHERE (Barcode LIKE '%%' OR Barcode IS NULL) ORDER BY MaterialName"_qs), 2);

  TMDocumentEntity doc(&a);
  doc.SetBillDate(QDateTime(QDate(2026, 5, 3), QTime(10, 0)));
  doc.SetCreatorId(1);
  doc.SetCreateDate(QDateTime(QDate(2026, 5, 3), QTime(10, 0)));
  doc.Save();
  // Each movement id and side is paired with the category name that vwMDocument must show in
  // MovementName. The loop below checks them by item number.
  const struct { int movement; const char* dc; double amount; const char* category; } lines[] = {
      {101, "S", 5, "进仓"}, {601, "H", 1, "出仓"}, {551, "H", 1, "出仓"}, {311, "H", 2, "移仓"},
      {311, "S", 2, "移仓"}, {701, "S", 1, "盘点"}, {702, "H", 3, "盘点"}, {201, "H", 1, "出仓"}, {202, "S", 1, "进仓"}};
  int item = 0;
  for (const auto& l : lines) {
    TMDocumentDetailEntity d(&a);
    d.SetBillId(doc.BillId());
    d.SetItemNo(++item);
    d.SetMovementId(l.movement);
    d.SetMaterialId(1);
    d.SetStoreId(1);
    d.SetDebitCredit(QString::fromLatin1(l.dc));
    d.SetAmount(l.amount);
    d.Save();
  }
  for (int i = 0; i < item; ++i)
    QCOMPARE(a.GetFieldStr(QStringLiteral("select MovementName from vwMDocument where ItemNo=%1").arg(i + 1), QString()),
             QString::fromUtf8(lines[i].category));
  QCOMPARE(a.RecordCount(u"select * from vwMIn"_qs), 1);
  QCOMPARE(a.RecordCount(u"select * from vwMOut"_qs), 2);
  QCOMPARE(a.RecordCount(u"select * from vwMTransfer where DebitCredit='H'"_qs), 1);
  QCOMPARE(a.RecordCount(u"select * from vwMCheck"_qs), 2);
  // vwMCheck signs the amount by side: movement 702 on H with amount 3 gives -3.
  QCOMPARE(a.GetFieldDou(u"select SignedAmount from vwMCheck where MovementId=702"_qs, 0), -3.0);
  QCOMPARE(a.GetFieldStr(u"select MovementTypeName from vwMOut where MovementId=551"_qs, QString()), u"报废出库"_qs);

  // There are two stock rows for store 1 and material 1: 4 without a batch and 5 in batch 1.
  // vwMStockWarning sums them to 9, below MinStock 10, so the material appears. Raising the batch
  // row to 6 makes 10, and the warning row goes away.
  a.ExecSQL(u"insert into MStock (StoreId, MaterialId, Amount) values (1, 1, 4)"_qs);
  a.ExecSQL(u"insert into MStock (StoreId, MaterialId, BatchId, Amount) values (1, 1, 1, 5)"_qs);
  QCOMPARE(a.GetFieldDou(u"select Amount from vwMStockWarning where StoreId=1 and MaterialId=1"_qs, -1), 9.0);
  a.ExecSQL(u"update MStock set Amount=6 where BatchId=1"_qs);
  QCOMPARE(a.RecordCount(u"select * from vwMStockWarning"_qs), 0);
}

void TestSchema::initialRows() {
  TDBAgent& a = *A;
  // Admin is operator 1 with an empty password and the only operator.
  TPV_OperatorEntity admin(&a);
  QVERIFY(admin.Load(1));
  QCOMPARE(admin.OperatorName(), u"Admin"_qs);
  QCOMPARE(admin.Password(), QString());
  QCOMPARE(a.RecordCount(u"select * from PV_Operator"_qs), 1);

  QCOMPARE(a.RecordCount(u"select * from MMovement"_qs), MovementTypes().size());
  // Each movement type loads by its id with its catalogued name.
  for (const TMovementType& t : MovementTypes()) {
    TMMovementEntity mv(&a);
    QVERIFY(mv.Load(t.id));
    QCOMPARE(mv.MovementName(), t.name);
  }
  QCOMPARE(TMMovementEntity(&a).GetFieldStr(TMMovementEntity::fnMovementId(), 551, TMMovementEntity::fnMovementName()), u"报废出库"_qs);
  QCOMPARE(TMMovementEntity(&a).GetFieldStr(TMMovementEntity::fnMovementId(), 601, TMMovementEntity::fnMovementName()), u"销售出库"_qs);

  QCOMPARE(RightsForms().size(), 36);
  QCOMPARE(a.RecordCount(u"select * from PV_Form"_qs), RightsForms().size());
  // There are 36 rights forms, one PV_Form row each. Each grants operator 1 only open, under a
  // form name that matches the catalogue.
  for (const TRightsForm& f : RightsForms()) {
    const QStringList grants = a.GetFormGrant(f.formCode, 1);
    QVERIFY2(grants == QStringList{u"打开"_qs}, qPrintable(f.formCode));
    // CheckRight must accept the right written with an inner blank.
    QVERIFY(CheckRight(grants, u"打 开"_qs, false));
    QCOMPARE(TPV_FormEntity(&a).GetFieldStr(TPV_FormEntity::fnFormCode(), f.formCode, TPV_FormEntity::fnFormName()), f.formName);
  }
  // A form outside the rights forms has no grant.
  QVERIFY(a.GetFormGrant(u"TfrmMatRetail"_qs, 1).isEmpty());
  // the role manager finds a form by its name: names are unique
  QCOMPARE(a.RecordCount(u"select distinct FormName from PV_Form"_qs), RightsForms().size());
  QCOMPARE(a.GetFieldStr(u"select RoleName from PV_Role"_qs, QString()), AdminRoleName());
  // a second operator gets nothing until a role is granted
  a.ExecSQL(u"insert into PV_Operator (OperatorName, Password) values ('张三', '1')"_qs);
  // Operator 2 has no role yet, so every grant query returns nothing.
  QVERIFY(a.GetFormGrant(u"TfrmMatIn"_qs, 2).isEmpty());
}

void TestSchema::indexesExist() {
  TAgentSchemaTarget t(*A);
  for (const TIndexDef& ix : CatalogueIndexes()) QVERIFY2(t.HasIndex(ix.table, ix.name), qPrintable(ix.name));
  // HasIndex answers false for an index that does not exist, rather than failing.
  QVERIFY(!t.HasIndex(u"Material"_qs, u"IX_None"_qs));
  QCOMPARE(CatalogueIndexes().size(), 8);
}

void TestSchema::saveInsertsAndSetsIdentity() {
  // The identity is assigned on insert, so the first brand gets 1 and the second gets 2. Saving an
  // entity that holds a key updates that row.
  TMPBrandEntity b(A);
  b.SetBrandName(u"O'Brien \\ 品牌"_qs);
  b.Save();
  QCOMPARE(b.BrandId(), 1);
  QVERIFY(!b.IsNullByIndex(TMPBrandEntity::idxBrandId));
  TMPBrandEntity b2(A);
  b2.SetBrandName(u"第二"_qs);
  b2.Save();
  QCOMPARE(b2.BrandId(), 2);
  // a second Save updates the same row
  b.SetBrandName(u"改名"_qs);
  b.Save();
  QCOMPARE(A->RecordCount(u"select * from MPBrand"_qs), 2);
  TMPBrandEntity r(A);
  QVERIFY(r.Load(1));
  QCOMPARE(r.BrandName(), u"改名"_qs);
  QVERIFY(r.Load(TMPBrandEntity::fnBrandName(), u"第二"_qs));
  QCOMPARE(r.BrandId(), 2);
  // quotes and backslashes come back as typed
  b.SetBrandName(u"O'Brien \\ 品牌"_qs);
  b.Update();
  QVERIFY(r.Load(1));
  QCOMPARE(r.BrandName(), u"O'Brien \\ 品牌"_qs);
  // Delete removes the row; an empty key deletes nothing
  TMPBrandEntity empty(A);
  // An entity whose key is null deletes nothing, so both rows remain.
  empty.Delete();
  QCOMPARE(A->RecordCount(u"select * from MPBrand"_qs), 2);
  r.Delete();
  QVERIFY(!TMPBrandEntity(A).Exist(TMPBrandEntity::fnBrandId(), 1));
  // After id 1 is deleted, only id 2 remains, so the maximum is 2.
  QCOMPARE(r.GetMaxInt(TMPBrandEntity::fnBrandId()), 2);
}

void TestSchema::saveWithAssignedKeyInserts() {
  TMMovementEntity m(A);
  m.SetMovementId(999);
  m.SetMovementName(u"测试移动"_qs);
  // With an assigned key and no row yet, Save inserts. The second Save updates, leaving one row
  // with id 999.
  m.Save();
  TMMovementEntity r(A);
  QVERIFY(r.Load(999));
  QCOMPARE(r.MovementName(), u"测试移动"_qs);
  m.SetMovementName(u"改名"_qs);
  m.Save();
  QCOMPARE(A->RecordCount(u"select * from MMovement where MovementId=999"_qs), 1);
  QCOMPARE(r.GetFieldStr(TMMovementEntity::fnMovementId(), 999, TMMovementEntity::fnMovementName()), u"改名"_qs);
  // Load by id without a row: false, values unchanged
  QVERIFY(!r.Load(12345));
  QCOMPARE(r.MovementId(), 999);
}

void TestSchema::loadThenSaveKeepsBooleansAndDates() {
  TMStoreEntity s(A);
  s.SetStoreName(u"总库"_qs);
  s.SetActive(true);
  s.SetTopId(0);
  s.SetSortNum(3);
  s.Save();
  TMStoreEntity l(A);
  QVERIFY(l.Load(s.StoreId()));
  QVERIFY(l.Active());
  l.SetStoreName(u"总库二"_qs);
  l.Save();
  QCOMPARE(A->GetFieldInt(u"select count(*) from MStore where Active=1 and SortNum=3 and TopId=0"_qs, 0), 1);
  // a store inserted without the tree columns takes the defaults
  A->ExecSQL(u"insert into MStore (StoreName) values ('分库')"_qs);
  QCOMPARE(A->GetFieldInt(u"select count(*) from MStore where StoreName='分库' and Active=1 and SortNum=0 and TopId=0"_qs, 0), 1);
  // a loaded Boolean "True" is written back as 1
  l.SetStrByIndex(TMStoreEntity::idxActive, u"True"_qs);
  l.Update();
  QCOMPARE(A->GetFieldInt(QStringLiteral("select Active from MStore where StoreId=%1").arg(l.StoreId()), -1), 1);

  // 7 March 2016 09:05:30 is kept as the text 2016-03-07 09:05:30; midnight keeps its time
  TMDocumentEntity d(A);
  d.SetBillDate(QDateTime(QDate(2016, 3, 7), QTime(9, 5, 30)));
  // The setter keeps the date as text in the form yyyy-MM-dd HH:mm:ss.
  QCOMPARE(d.GetStrByIndex(TMDocumentEntity::idxBillDate), u"2016-03-07 09:05:30"_qs);
  d.SetCreateDate(QDateTime(QDate(2016, 3, 7), QTime(0, 0)));
  d.SetCreatorId(1);
  d.Save();
  TMDocumentEntity dl(A);
  QVERIFY(dl.Load(d.BillId()));
  QCOMPARE(dl.BillDate(), QDateTime(QDate(2016, 3, 7), QTime(9, 5, 30)));
  QCOMPARE(dl.CreateDate(), QDateTime(QDate(2016, 3, 7), QTime(0, 0)));
  dl.SetMainRemark(u"备注"_qs);
  dl.Save();
  // Only SQLite is checked for the raw text. There the seconds and the midnight time must be
  // stored, and Active must be stored as an integer.
  if (A->DBType() == QXDBT_SQLITE) {
    QCOMPARE(SqlText(*A, u"select BillDate from MDocument"_qs), u"2016-03-07 09:05:30"_qs);
    QCOMPARE(SqlText(*A, u"select CreateDate from MDocument"_qs), u"2016-03-07 00:00:00"_qs);
    QCOMPARE(SqlText(*A, u"select typeof(Active) from MStore where StoreId=1"_qs), u"integer"_qs);
  }
  QVERIFY(dl.Load(d.BillId()));
  QCOMPARE(dl.BillDate(), QDateTime(QDate(2016, 3, 7), QTime(9, 5, 30)));
  QCOMPARE(dl.CreateDate(), QDateTime(QDate(2016, 3, 7), QTime(0, 0)));
  QCOMPARE(dl.MainRemark(), u"备注"_qs);
  // a date range on the stored text finds the bill on its day
  QCOMPARE(A->RecordCount(u"select * from MDocument where "_qs +
                          A->Dialect().DateRange(u"BillDate"_qs, QDate(2016, 3, 7), QDate(2016, 3, 7))),
           1);

  // money keeps four decimals exactly
  TMaterialEntity m(A);
  m.SetMaterialName(u"料"_qs);
  m.SetUnitId(1);
  m.SetCreatorId(1);
  m.SetCreateDate(QDateTime::currentDateTime());
  // TCurrency keeps four decimals as a scaled integer, so "12.3456" has Raw 123456. The weight 0.1
  // + 0.2 is not exactly 0.3 as a double, and QCOMPARE compares doubles fuzzily.
  m.SetPurchasePrice(TCurrency::FromString(u"12.3456"_qs));
  m.SetWeight(0.1 + 0.2);
  m.Save();
  TMaterialEntity ml(A);
  QVERIFY(ml.Load(m.MaterialId()));
  QCOMPARE(ml.PurchasePrice().Raw(), qint64(123456));
  QCOMPARE(ml.Weight(), 0.3);
  // A money field never set stays NULL rather than 0.
  QVERIFY(ml.IsNullByIndex(TMaterialEntity::idxMassPrice));
}

void TestSchema::updateWritesNullForEmptyValues() {
  TVendorEntity v(A);
  v.SetVendorName(u"供应商"_qs);
  v.SetAddress(u"地址"_qs);
  v.SetFax(u"123"_qs);
  v.Save();
  TVendorEntity l(A);
  QVERIFY(l.Load(v.VendorId()));
  QCOMPARE(l.Address(), u"地址"_qs);
  // Both SetNullByIndex and an empty string are written as NULL on Update.
  l.SetNullByIndex(TVendorEntity::idxAddress);
  l.SetStrByIndex(TVendorEntity::idxFax, QString());
  l.Update();
  QCOMPARE(SqlText(*A, QStringLiteral("select Address from Vendor where VendorId=%1").arg(v.VendorId())), u"<null>"_qs);
  QCOMPARE(SqlText(*A, QStringLiteral("select Fax from Vendor where VendorId=%1").arg(v.VendorId())), u"<null>"_qs);
  // a text column that is NULL matches an empty value
  QVERIFY(TVendorEntity(A).Exist(TVendorEntity::fnAddress(), QString()));
  QVERIFY(!TVendorEntity(A).Exist(TVendorEntity::fnAddress(), u"地址"_qs));
  TVendorEntity byNull(A);
  // A null QVariant condition finds the row whose Fax is NULL.
  QVERIFY(byNull.Load(TVendorEntity::fnFax(), QVariant()));
  QCOMPARE(byNull.VendorName(), u"供应商"_qs);
}

void TestSchema::insertWithNothingSendsNothing() {
  TMPUnitEntity u(A);
  // A known statement is run first. lastQuery after Insert then proves that Insert sent nothing
  // when no field was set.
  A->ExecSQL(u"select 1"_qs);
  u.Insert();
  QCOMPARE(A->Query().lastQuery(), u"select 1"_qs);
  QVERIFY(u.IsNullByIndex(TMPUnitEntity::idxUnitId));
  QCOMPARE(A->RecordCount(u"select * from MPUnit"_qs), 0);
  // Save on an empty entity is the same insert: nothing
  u.Save();
  QCOMPARE(A->RecordCount(u"select * from MPUnit"_qs), 0);
}

void TestSchema::conditionsAndSingleValues() {
  TClientEntity c(A);
  c.SetClientName(u"客户甲"_qs);
  c.SetIsMass(true);
  c.SetEmail(u"a@b"_qs);
  c.Save();
  TClientEntity c2(A);
  c2.SetClientName(u"客户乙"_qs);
  c2.SetIsMass(false);
  c2.Save();
  TClientEntity e(A);
  // Conditions pair columns and values by position and must all hold, so name and IsMass must both
  // match.
  QVERIFY(e.Exist(QStringList{TClientEntity::fnClientName(), TClientEntity::fnIsMass()}, QVariantList{u"客户甲"_qs, true}));
  QVERIFY(!e.Exist(QStringList{TClientEntity::fnClientName(), TClientEntity::fnIsMass()}, QVariantList{u"客户甲"_qs, false}));
  // An empty Email matches the second client's NULL email, and 0 matches IsMass false.
  QVERIFY(e.Load(QStringList{TClientEntity::fnIsMass(), TClientEntity::fnEmail()}, QVariantList{0, QString()}));
  QCOMPARE(e.ClientName(), u"客户乙"_qs);
  QCOMPARE(e.GetFieldInt(TClientEntity::fnClientName(), u"客户乙"_qs, TClientEntity::fnClientId()), c2.ClientId());
  // No matching row gives 0.
  QCOMPARE(e.GetFieldInt(TClientEntity::fnClientName(), u"没有"_qs, TClientEntity::fnClientId()), 0);
  // The text "1" for an integer key is accepted as a number.
  QCOMPARE(e.GetFieldStr(TClientEntity::fnClientId(), u"1"_qs, TClientEntity::fnClientName()), u"客户甲"_qs);
  QCOMPARE(e.GetFieldStr(QStringList{TClientEntity::fnClientId(), TClientEntity::fnIsMass()}, QVariantList{1, true},
                         TClientEntity::fnEmail()),
           u"a@b"_qs);
  QCOMPARE(e.GetFieldInt(QStringList{TClientEntity::fnClientName(), TClientEntity::fnIsMass()}, QVariantList{u"客户乙"_qs, 0},
                         TClientEntity::fnClientId()),
           2);
  QCOMPARE(e.GetMaxStr(TClientEntity::fnClientName()), u"客户甲"_qs);  // 甲 U+7532 sorts after 乙 U+4E59

  TMDocumentDetailEntity d(A);
  // No bill with BillId 7 exists, yet the detail row still saves.
  d.SetBillId(7);
  d.SetItemNo(1);
  d.SetMovementId(101);
  d.SetDebitCredit(u"S"_qs);
  d.SetAmount(2.5);
  d.SetPrice(TCurrency::FromString(u"3.25"_qs));
  d.Save();
  QCOMPARE(d.GetFieldDou(TMDocumentDetailEntity::fnDetailId(), d.DetailId(), TMDocumentDetailEntity::fnAmount()), 2.5);
  QCOMPARE(d.GetFieldDou(QStringList{TMDocumentDetailEntity::fnBillId(), TMDocumentDetailEntity::fnItemNo()}, QVariantList{7, 1},
                         TMDocumentDetailEntity::fnPrice()),
           3.25);
  // a NULL integer column matches 0
  QVERIFY(d.Exist(TMDocumentDetailEntity::fnBatchId(), 0));
}

void TestSchema::badValuesAreRefused() {
  TMPBrandEntity b(A);
  b.SetBrandName(u"x"_qs);
  b.Save();
  try {
    // Values are checked against the column type before any SQL is built. Text for a number column
    // raises EKorvathError that quotes the value.
    b.Exist(TMPBrandEntity::fnBrandId(), u"1 or 1=1"_qs);
    QFAIL("a number column took text");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), u"“1 or 1=1”不是有效的数字！"_qs);
  }
  try {
    // An unknown column name raises, naming both the table and the column.
    b.Load(u"NoSuchColumn"_qs, 1);
    QFAIL("an unknown column was accepted");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), u"表MPBrand中没有字段NoSuchColumn！"_qs);
  }
  // a failing statement raises after the agent's error box; the row stays as it was
  TMPUnitEntity u(A);
  u.SetUnitName(u"一二三四五六七八九"_qs);  // more than 8 characters
  // The length overflow is checked only on MySQL. There Insert shows error 002, throws ESqlError,
  // and inserts nothing.
  if (A->DBType() == QXDBT_MYSQL) {
    QVERIFY_THROWS_EXCEPTION(ESqlError, u.Insert());
    QVERIFY(FMsgs->Last().startsWith(u"错误002：SQL语句错误！"_qs));
    QCOMPARE(A->RecordCount(u"select * from MPUnit"_qs), 0);
  }
  // The brand saved at the start is untouched by the calls that failed.
  QCOMPARE(A->RecordCount(u"select * from MPBrand"_qs), 1);
}

void TestSchema::upgradeOfAnOldShapeDatabase() {
  const TDBType kind = FDb->Info().type;
  {
    // an earlier version's database: no finance tables, no later columns, old cost
    // columns, the old month-end form code, a signed stock count shortage
    QSqlDatabase c = OpenDatabaseConnection(FDb->Info(), u"old_shape"_qs);
    {
      TDBAgent a(c, kind);
      const QStringList finance{"FPayable", "FPay", "FPayDetail", "FReceivable", "FReceive", "FReceiveDetail"};
      const QMap<QString, QStringList> dropped{{"Employee", {"IsDimission"}},
                                               {"Client", {"IsMass"}},
                                               {"Material", {"PurchasePrice", "RetailPrice", "MassPrice", "StandardCost", "AverageCost"}},
                                               {"MDocumentDetail", {"Cost"}},
                                               {"MSettleDetail", {"Cost"}}};
      // Recreates every catalogue table except the finance ones, leaving out the listed columns.
      // Material gets StandardPrice and AveragePrice in place of its cost columns.
      for (const TEntityMeta* m : CatalogueTables()) {
        if (finance.contains(m->TableName())) continue;
        QList<TFieldAttribute> fields;
        for (const TFieldAttribute& f : m->Fields())
          if (!dropped.value(m->TableName()).contains(f.FieldName())) fields << f;
        if (m->TableName() == u"Material"_qs) {
          fields << TFieldAttribute(u"StandardPrice"_qs, u"Currency"_qs, 8, true, false, false, false, {}, {});
          fields << TFieldAttribute(u"AveragePrice"_qs, u"Currency"_qs, 8, true, false, false, false, {}, {});
        }
        a.ExecSQL(CreateTableSQL(TEntityMeta(m->TableName(), m->KeyName(), fields), kind));
      }
      // Old-shape rows: short movement names, the old form code, and a count shortage stored on
      // side H with the negative amount -4.
      a.ExecSQL(u"insert into PV_Operator (OperatorName, Password) values ('Admin', '')"_qs);
      a.ExecSQL(u"insert into MMovement (MovementId, MovementName) values (601, '销售')"_qs);
      a.ExecSQL(u"insert into MMovement (MovementId, MovementName) values (702, '盘亏')"_qs);
      a.ExecSQL(u"insert into PV_Form (FormCode, FormName) values ('TfrmSettleAccount', '结账')"_qs);
      a.ExecSQL(u"insert into Employee (EmployeeName) values ('李四')"_qs);
      a.ExecSQL(u"insert into Material (MaterialName, UnitId, StandardPrice, AveragePrice, CreatorId, CreateDate) "
                "values ('旧料', 1, 2.5, 3.25, 1, '2015-01-01 00:00:00')"_qs);
      a.ExecSQL(u"insert into MDocument (BillDate, CreatorId, CreateDate) values ('2015-02-01 00:00:00', 1, '2015-02-01 00:00:00')"_qs);
      a.ExecSQL(u"insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount) "
                "values (1, 1, 702, 1, 1, 'H', -4)"_qs);
      a.ExecSQL(u"insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount) "
                "values (1, 2, 701, 1, 1, 'S', 2)"_qs);
    }
    c.close();
  }
  QSqlDatabase::removeDatabase(u"old_shape"_qs);

  // the data module upgrades it when it connects
  CopyTestResources(FDb->Folder());
  RegisterSchemaHooks();
  TDM* dm = FDb->OpenDM();
  QVERIFY(dm->Connected());
  QVERIFY2(FMsgs->records.isEmpty(), qPrintable(FMsgs->Texts().join(QLatin1Char('\n'))));
  TDBAgent& a = *dm->DBAgent();
  TAgentSchemaTarget t(a);
  for (const TEntityMeta* m : CatalogueTables()) QVERIFY2(t.Tables().contains(m->TableName()), qPrintable(m->TableName()));
  const QStringList materialColumns = t.Columns(u"Material"_qs);
  // The old price columns are gone after their values moved: StandardPrice 2.5 became StandardCost
  // and AveragePrice 3.25 became AverageCost, while PurchasePrice stays NULL.
  QVERIFY(!materialColumns.contains(u"StandardPrice"_qs, Qt::CaseInsensitive));
  QVERIFY(!materialColumns.contains(u"AveragePrice"_qs, Qt::CaseInsensitive));
  TMaterialEntity m(&a);
  QVERIFY(m.Load(1));
  QCOMPARE(m.StandardCost().ToShortString(), u"2.5"_qs);
  QCOMPARE(m.AverageCost().ToShortString(), u"3.25"_qs);
  QVERIFY(m.IsNullByIndex(TMaterialEntity::idxPurchasePrice));
  // Movement 601 is renamed, 551 is added, and the form code is replaced by TfrmMonthSettle.
  QCOMPARE(a.GetFieldStr(u"select MovementName from MMovement where MovementId=601"_qs, QString()), u"销售出库"_qs);
  QCOMPARE(a.GetFieldStr(u"select MovementName from MMovement where MovementId=551"_qs, QString()), u"报废出库"_qs);
  QCOMPARE(a.GetFieldStr(u"select FormCode from PV_Form"_qs, QString()), u"TfrmMonthSettle"_qs);
  // The shortage of -4 on H becomes 4 on H, and the positive 701 line keeps 2. vwMCheck then shows
  // the shortage signed as -4.
  QCOMPARE(a.GetFieldDou(u"select Amount from MDocumentDetail where MovementId=702"_qs, 0), 4.0);
  QCOMPARE(a.GetFieldStr(u"select DebitCredit from MDocumentDetail where MovementId=702"_qs, QString()), u"H"_qs);
  QCOMPARE(a.GetFieldDou(u"select Amount from MDocumentDetail where MovementId=701"_qs, 0), 2.0);
  QVERIFY(t.Columns(u"Employee"_qs).contains(u"IsDimission"_qs));
  QVERIFY(t.Columns(u"Client"_qs).contains(u"IsMass"_qs));
  QVERIFY(t.Columns(u"MDocumentDetail"_qs).contains(u"Cost"_qs));
  QVERIFY(t.Columns(u"MSettleDetail"_qs).contains(u"Cost"_qs));
  QCOMPARE(a.RecordCount(u"select * from vwMDocument"_qs), 2);
  QCOMPARE(a.GetFieldDou(u"select SignedAmount from vwMCheck where MovementId=702"_qs, 0), -4.0);
  // A material without batches gives the single row of vwMBatch.
  QCOMPARE(a.RecordCount(u"select * from vwMBatch"_qs), 1);
  // new rows of the finance tables work through their entities
  TFPayEntity pay(&a);
  pay.SetBillDate(QDateTime::currentDateTime());
  pay.SetCreatorId(1);
  pay.SetCreateDate(QDateTime::currentDateTime());
  pay.SetPayMoney(TCurrency::FromInt(5));
  pay.Save();
  // The finance table is created empty, so its identity starts at 1.
  QCOMPARE(pay.BillId(), 1);

  // a second run changes nothing
  const QString before = Dump(a);
  TRecordingTarget rec(a);
  UpgradeSchema(rec);
  QCOMPARE(Dump(a), before);
  for (const QString& s : rec.statements) QVERIFY2(s.startsWith(u"update "_qs), qPrintable(s));
  QCOMPARE(rec.statements.size(), 3);
  UpgradeSchema(a);
  QCOMPARE(Dump(a), before);
  QVERIFY(FMsgs->records.isEmpty());
}

QTEST_MAIN(TestSchema)
#include "test_schema.moc"
