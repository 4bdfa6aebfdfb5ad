// Statement texts for the kinds without a server here (SQL Server, Access), and the
// script files beside the program.
#include "DatabaseObjects.h"
#include "Entities.h"
#include "KorvathError.h"
#include "SchemaUpgrade.h"

#include <QtTest>

namespace {
// A database known only by its shape; records the statements the upgrade runs.
class TScriptedTarget final : public TSchemaTarget {
public:
  // Only the kind is set here; the lists start empty and has551 false, so a fresh target looks
  // like an empty database until Current() fills it.
  explicit TScriptedTarget(TDBType kind) : FKind(kind) {}
  TDBType Kind() const override { return FKind; }
  QStringList Tables() override { return tables; }
  QStringList Views() override { return views; }
  // QMap::value gives an empty list for a table that has no entry, so an unknown table reads as
  // having no columns.
  QStringList Columns(const QString& t) override { return columns.value(t); }
  // The table name is ignored: an index counts as present if its name is anywhere in the list, on
  // any table.
  bool HasIndex(const QString&, const QString& i) override { return indexes.contains(i); }
  // Every query is logged in order so the test can compare the exact questions asked. The answer
  // is has551 whatever the text, so either every record check succeeds or none does.
  bool RecordExist(const QString& sql) override {
    queries << sql;
    return has551;
  }
  // Statements are kept in call order, and the tests compare the whole list, so the upgrade's
  // order of steps is checked too. A table counts as created when the text holds its name followed
  // by "](". That matches both "[dbo].[MPBrand](" on SQL Server and "[MPBrand](" on Access, so
  // later reads of Tables() see the new table.
  void Exec(const QString& sql) override {
    statements << sql;
    // a created table joins the shape, as a database would show it
    if (sql.startsWith(u"CREATE TABLE"_qs))
      for (const TEntityMeta* m : CatalogueTables())
        if (sql.contains(QLatin1Char('[') + m->TableName() + QStringLiteral("]("))) tables << m->TableName();
  }
  // The prefix lets the expected lists tell statements whose failure may be ignored from those run
  // plainly; on Access, indexes come through here.
  void ExecOptional(const QString& sql) override { statements << u"optional: "_qs + sql; }

  // the current catalogue
  void Current() {
    // Current() copies the whole catalogue: every table with its field names, every view and
    // index, and the 551 movement record as present. The tests then remove pieces to mimic an
    // older database.
    for (const TEntityMeta* m : CatalogueTables()) {
      tables << m->TableName();
      columns[m->TableName()] = m->FieldNames();
    }
    views = ViewNames();
    for (const TIndexDef& ix : CatalogueIndexes()) indexes << ix.name;
    has551 = true;
  }

  TDBType FKind;
  QStringList tables, views, indexes, statements, queries;
  QMap<QString, QStringList> columns;
  bool has551 = false;
};

// qEnvironmentVariable returns an empty string when the variable is unset, which makes the path
// "/resources".
QString Resources() { return qEnvironmentVariable("KORVATH_SOURCE_DIR") + u"/resources"_qs; }
}  // namespace

class TestSchemaText : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest runs this once before the other slots, which run in the order declared.
  void initTestCase();
  void createTableSqlServerAndAccess();
  void createTableMySQLAndSQLite();
  void entityStatementTexts();
  void conditionTexts();
  void valueTexts();
  void upgradeOfAnOldDatabase_data();
  void upgradeOfAnOldDatabase();
  void upgradeOfACurrentDatabase();
  void splitStatements();
  void scriptsArePortable();
  void missingScriptIsReported();
};

// Script reads look under this folder. missingScriptIsReported points it elsewhere and sets it
// back at its end.
void TestSchemaText::initTestCase() { SetAppPath(Resources()); }

// QCOMPARE is exact, so the double spaces and the "NUll" spelling in these texts must be produced
// character for character. SQL Server gets the dbo schema, IDENTITY(1,1) and a named clustered
// key; Access gets Counter(1, 1) with an inline Primary Key.
void TestSchemaText::createTableSqlServerAndAccess() {
  QCOMPARE(CreateTableSQL(TMPBrandEntity::Meta(), QXDBT_MSSQL),
           u"CREATE TABLE [dbo].[MPBrand]( [BrandId] Integer  NOT NUll IDENTITY(1,1) ,[BrandName] VarChar (255)  NOT NUll, "
           "CONSTRAINT [PK_MP_Brand] PRIMARY KEY CLUSTERED  ([BrandId]) ON [PRIMARY]) ON [PRIMARY]"_qs);
  QCOMPARE(CreateTableSQL(TMPBrandEntity::Meta(), QXDBT_ACCESS),
           u"CREATE TABLE [MPBrand]( [BrandId] Counter(1, 1) NOT NUll Primary Key ,[BrandName] VarChar (255)  NOT NUll)"_qs);
  // a Boolean with a default, a date, money, a float; the assigned key of MMovement
  const QString store = CreateTableSQL(TMStoreEntity::Meta(), QXDBT_MSSQL);
  // QVERIFY2 prints the whole statement if the check fails.
  QVERIFY2(store.contains(u",[Active] Bit  NUll  Default ((1)), CONSTRAINT [PK_Store]"_qs), qPrintable(store));
  QVERIFY(store.contains(u",[TopId] Integer  NUll  Default ((0)),"_qs));
  const QString material = CreateTableSQL(TMaterialEntity::Meta(), QXDBT_MSSQL);
  QVERIFY(material.contains(u",[CreateDate] DateTime NOT NUll, CONSTRAINT"_qs));
  QVERIFY(material.contains(u",[PurchasePrice] Money  NUll ,"_qs));
  QVERIFY(material.contains(u",[Weight] Float  NUll ,"_qs));
  // MMovement's key has no IDENTITY, so ids are supplied by the caller. The constraint names
  // PK_MP_Brand, PK_Store and PK_Table_1 show that the name is not built from the table name.
  QCOMPARE(CreateTableSQL(TMMovementEntity::Meta(), QXDBT_MSSQL),
           u"CREATE TABLE [dbo].[MMovement]( [MovementId] Integer  NOT NUll,[MovementName] VarChar (50)  NOT NUll, "
           "CONSTRAINT [PK_Table_1] PRIMARY KEY CLUSTERED  ([MovementId]) ON [PRIMARY]) ON [PRIMARY]"_qs);
  // On Access, money columns become Currency. When the last column is the only text in the list,
  // it closes the parenthesis with no constraint clause.
  QVERIFY(CreateTableSQL(TMaterialEntity::Meta(), QXDBT_ACCESS).contains(u",[PurchasePrice] Currency  NUll ,"_qs));
  QVERIFY(CreateTableSQL(TMPUnitEntity::Meta(), QXDBT_ACCESS).contains(u"[UnitName] VarChar (8)  NOT NUll)"_qs));
}

// MySQL uses backticks, auto_increment and an InnoDB utf8mb4 suffix. SQLite keeps brackets and
// writes autoincrement.
void TestSchemaText::createTableMySQLAndSQLite() {
  QCOMPARE(CreateTableSQL(TMPBrandEntity::Meta(), QXDBT_MYSQL),
           u"CREATE TABLE `MPBrand`( `BrandId` Integer  NOT NUll Primary Key  auto_increment ,`BrandName` VarChar (255)  NOT NUll)"
           " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_qs);
  QCOMPARE(CreateTableSQL(TMPBrandEntity::Meta(), QXDBT_SQLITE),
           u"CREATE TABLE [MPBrand]( [BrandId] Integer  NOT NUll Primary Key  autoincrement ,[BrandName] VarChar (255)  NOT NUll)"_qs);
  const QString my = CreateTableSQL(TMaterialEntity::Meta(), QXDBT_MYSQL);
  // Money becomes DECIMAL(19,4), a float becomes DOUBLE, and a Boolean becomes tinyint(1). Its
  // default is written as a bare "Default 1", where SQL Server writes "((1))".
  QVERIFY(my.contains(u"`PurchasePrice` DECIMAL(19,4)  NUll ,"_qs));
  QVERIFY(my.contains(u"`Weight` DOUBLE  NUll ,"_qs));
  QVERIFY(CreateTableSQL(TMStoreEntity::Meta(), QXDBT_MYSQL).contains(u"`Active` tinyint(1)  NUll  Default 1)"_qs));
  QVERIFY(CreateTableSQL(TEmployeeEntity::Meta(), QXDBT_SQLITE).contains(u"[IsDimission] Bit  NUll  Default 0)"_qs));
}

void TestSchemaText::entityStatementTexts() {
  TMPBrandEntity b;
  b.SetBrandName(u"O'Brien"_qs);
  // The autoincrement key is left out of the insert, and the single quote in the value is doubled.
  QCOMPARE(b.InsertSQL(QXDBT_MSSQL), u"insert into MPBrand ([BrandName]) values('O''Brien')"_qs);
  QCOMPARE(b.InsertSQL(QXDBT_MYSQL), u"insert into MPBrand (`BrandName`) values('O''Brien')"_qs);
  // With no key, update and delete give empty text rather than a statement that has no where
  // clause.
  QCOMPARE(b.UpdateSQL(QXDBT_MSSQL), QString());  // no key yet
  QCOMPARE(b.DeleteSQL(QXDBT_MSSQL), QString());
  b.SetBrandId(5);
  // A numeric key is written bare in the where clause.
  QCOMPARE(b.UpdateSQL(QXDBT_MSSQL), u"update MPBrand set [BrandName]='O''Brien' where  [BrandId]=5"_qs);
  QCOMPARE(b.DeleteSQL(QXDBT_MSSQL), u"delete from MPBrand where  [BrandId]=5"_qs);
  // the key column of MMovement is written with the values, empty values as null
  TMMovementEntity m;
  m.SetMovementId(551);
  // An assigned key is written with the values, quoted as '551'. The unset MovementName is left
  // out of the insert but written as null in the update.
  QCOMPARE(m.InsertSQL(QXDBT_SQLITE), u"insert into MMovement ([MovementId]) values('551')"_qs);
  QCOMPARE(m.UpdateSQL(QXDBT_MSSQL), u"update MMovement set [MovementId]='551', [MovementName]=null where  [MovementId]=551"_qs);
  // nothing to insert: no statement
  TMPUnitEntity u;
  // When no field is set, InsertSQL returns an empty string, not a statement.
  QCOMPARE(u.InsertSQL(QXDBT_MSSQL), QString());
  // a text key would be quoted; a key that is not a number is never written bare
  b.SetStrByIndex(TMPBrandEntity::idxBrandId, u"5 or 1=1"_qs);
  // Because the key text is not a number, it is quoted, so the whole text is compared as one
  // literal.
  QCOMPARE(b.DeleteSQL(QXDBT_MSSQL), u"delete from MPBrand where  [BrandId]='5 or 1=1'"_qs);
}

void TestSchemaText::conditionTexts() {
  TMaterialEntity m;
  // 0 or an empty text on a column that allows NULL: NULL counts as that value
  QCOMPARE(m.ConditionSQL(u"TypeId"_qs, 0, QXDBT_MSSQL), u"IsNull(TypeId,0)=0"_qs);
  QCOMPARE(m.ConditionSQL(u"Barcode"_qs, QString(), QXDBT_MSSQL), u"IsNull(Barcode,'')=''"_qs);
  QCOMPARE(m.ConditionSQL(u"TypeId"_qs, false, QXDBT_ACCESS), u"IIF(IsNull(TypeId),0,TypeId)=0"_qs);
  QCOMPARE(m.ConditionSQL(u"Barcode"_qs, u""_qs, QXDBT_ACCESS), u"IIF(IsNull(Barcode),'',Barcode)=''"_qs);
  QCOMPARE(m.ConditionSQL(u"TypeId"_qs, u"0"_qs, QXDBT_SQLITE), u"IfNull(TypeId,0)=0"_qs);
  QCOMPARE(m.ConditionSQL(u"Barcode"_qs, QVariant(), QXDBT_MYSQL), u"IfNull(Barcode,'')=''"_qs);
  // any other value compares the column itself, so that keys and indexes serve
  QCOMPARE(m.ConditionSQL(u"TypeId"_qs, 3, QXDBT_MSSQL), u"TypeId=3"_qs);
  QCOMPARE(m.ConditionSQL(u"Barcode"_qs, u"69'01"_qs, QXDBT_MSSQL), u"Barcode='69''01'"_qs);
  QCOMPARE(m.ConditionSQL(u"TypeId"_qs, u"3"_qs, QXDBT_SQLITE), u"TypeId=3"_qs);
  QCOMPARE(m.ConditionSQL(u"Weight"_qs, 1.5, QXDBT_MYSQL), u"Weight=1.5"_qs);
  // A column that allows no NULL is never wrapped, even for 0 or empty text.
  QCOMPARE(m.ConditionSQL(u"MaterialId"_qs, 0, QXDBT_MSSQL), u"MaterialId=0"_qs);  // a NOT NULL column
  QCOMPARE(m.ConditionSQL(u"MaterialName"_qs, QString(), QXDBT_ACCESS), u"MaterialName=''"_qs);
  // Access date literals go between # signs.
  QCOMPARE(m.ConditionSQL(u"CreateDate"_qs, QDateTime(QDate(2016, 3, 7), QTime(9, 5, 30)), QXDBT_ACCESS),
           u"CreateDate=#2016-03-07 09:05:30#"_qs);
  // An invalid QVariant on a date column gives "is null" rather than a wrapped comparison.
  QCOMPARE(m.ConditionSQL(u"CreateDate"_qs, QVariant(), QXDBT_SQLITE), u"CreateDate is null"_qs);
  // The conditions are joined with " And ". Names are matched without letter case and written as
  // the catalogue spells them, so typeid becomes TypeId.
  QCOMPARE(m.SelectWhereSQL({u"TypeId"_qs, u"MaterialName"_qs}, {0, u"螺丝"_qs}, QXDBT_MSSQL),
           u"select * from Material where IsNull(TypeId,0)=0 And MaterialName='螺丝'"_qs);
  QCOMPARE(m.SelectWhereSQL({u"typeid"_qs}, {1}, QXDBT_SQLITE), u"select * from Material where TypeId=1"_qs);
  // Text that is not a number on an integer column, an unknown column, and unequal counts of names
  // and values all throw EKorvathError.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, m.ConditionSQL(u"TypeId"_qs, u"x"_qs, QXDBT_MSSQL));
  QVERIFY_THROWS_EXCEPTION(EKorvathError, m.ConditionSQL(u"Nope"_qs, 1, QXDBT_MSSQL));
  QVERIFY_THROWS_EXCEPTION(EKorvathError, m.SelectWhereSQL({u"TypeId"_qs}, {}, QXDBT_MSSQL));
}

void TestSchemaText::valueTexts() {
  TMaterialEntity m;
  m.SetCreateDate(QDateTime(QDate(2016, 3, 7), QTime(9, 5, 30)));
  // Dates are held as "yyyy-MM-dd HH:mm:ss" text and read back as the same QDateTime.
  QCOMPARE(m.GetStrByIndex(TMaterialEntity::idxCreateDate), u"2016-03-07 09:05:30"_qs);
  QCOMPARE(m.CreateDate(), QDateTime(QDate(2016, 3, 7), QTime(9, 5, 30)));
  m.SetMaterialName(u"x"_qs);
  QVERIFY(m.InsertSQL(QXDBT_MSSQL).contains(u"'2016-03-07 09:05:30'"_qs));
  // a date loaded in the short form is written in full
  m.SetStrByIndex(TMaterialEntity::idxCreateDate, u"2016-03-07"_qs);
  QVERIFY(m.InsertSQL(QXDBT_SQLITE).contains(u"'2016-03-07 00:00:00'"_qs));
  m.SetStrByIndex(TMaterialEntity::idxCreateDate, u"not a date"_qs);
  // Text that does not parse as a date reads back as a null QDateTime.
  QCOMPARE(m.CreateDate(), QDateTime());

  // Reading rules for one text: "4.0" gives 4 as an integer, but "2.5" gives 0, so only whole
  // values convert. "True" is true as a Boolean but 0 as a number. Any nonzero number, including
  // -3, is true, while "abc" and the empty text give zero and false.
  const struct { const char* text; int i; double d; bool b; } cases[] = {
      {"12", 12, 12, true}, {"0", 0, 0, false}, {"-3", -3, -3, true}, {"2.5", 0, 2.5, true},
      {"True", 0, 0, true}, {"False", 0, 0, false}, {"abc", 0, 0, false}, {"", 0, 0, false}, {"4.0", 4, 4, true}};
  for (const auto& c : cases) {
    m.SetStrByIndex(TMaterialEntity::idxTypeId, QString::fromLatin1(c.text));
    m.SetStrByIndex(TMaterialEntity::idxWeight, QString::fromLatin1(c.text));
    QCOMPARE(m.TypeId(), c.i);
    // For doubles, QCOMPARE uses a fuzzy comparison.
    QCOMPARE(m.Weight(), c.d);
    QCOMPARE(m.GetBoolByIndex(TMaterialEntity::idxTypeId), c.b);
  }
  // In double arithmetic, 0.1 + 0.2 is 0.30000000000000004, yet the stored text is "0.3", so the
  // value is shortened when written.
  m.SetWeight(0.1 + 0.2);
  QCOMPARE(m.GetStrByIndex(TMaterialEntity::idxWeight), u"0.3"_qs);
  m.SetPurchasePrice(TCurrency::FromString(u"1234.5600"_qs));
  // Trailing zeros of a currency value are dropped, and text that is not a number reads as a
  // default TCurrency.
  QCOMPARE(m.GetStrByIndex(TMaterialEntity::idxPurchasePrice), u"1234.56"_qs);
  m.SetStrByIndex(TMaterialEntity::idxPurchasePrice, u"x"_qs);
  QCOMPARE(m.PurchasePrice(), TCurrency());

  TMStoreEntity s;
  s.SetActive(true);
  // Booleans are stored as "1". Setting the text "True" is still written as '1' in the insert
  // below.
  QCOMPARE(s.GetStrByIndex(TMStoreEntity::idxActive), u"1"_qs);
  s.SetStrByIndex(TMStoreEntity::idxActive, u"True"_qs);
  s.SetStoreName(u"a"_qs);
  // The key StoreId and the unset TopId and SortNum are left out; only the set fields appear, in
  // catalogue order.
  QCOMPARE(s.InsertSQL(QXDBT_MYSQL), u"insert into MStore (`StoreName`,`Active`) values('a','1')"_qs);
  s.Clear();
  // Clear() empties all five values but keeps the field list.
  QVERIFY(s.ValueList() == QStringList(5, QString()));
  QCOMPARE(s.FieldNameList(), (QStringList{u"StoreId"_qs, u"StoreName"_qs, u"TopId"_qs, u"SortNum"_qs, u"Active"_qs}));
  // SetValue finds the field without letter case.
  s.SetValue(u"storename"_qs, u"b"_qs);
  QCOMPARE(s.Value(u"StoreName"_qs), u"b"_qs);
}

// Each row gives the exact statement list for an old database. The order is: the six finance
// tables, the fixed data updates, new columns, then each cost move as add, copy, drop, followed by
// indexes and rights. On the SQL Server row, views come last.
void TestSchemaText::upgradeOfAnOldDatabase_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QStringList>("expected");
  const QStringList finance{u"FPayable"_qs, u"FPay"_qs, u"FPayDetail"_qs, u"FReceivable"_qs, u"FReceive"_qs, u"FReceiveDetail"_qs};
  QStringList common;
  for (const QString& t : finance) common << CreateTableSQL(*CatalogueTable(t), QXDBT_MSSQL);
  QStringList mssql = common;
  mssql << u"update MMovement set MovementName='销售出库' where MovementId=601"_qs
        << u"insert into MMovement(MovementId,MovementName) values(551,'报废出库')"_qs
        << u"alter table Employee add IsDimission bit"_qs
        << u"update PV_Form set FormCode='TfrmMonthSettle' where FormCode='TfrmSettleAccount'"_qs
        << u"alter table Material add PurchasePrice money"_qs << u"alter table Material add RetailPrice money"_qs
        << u"alter table Material add MassPrice money"_qs << u"alter table Material add StandardCost money"_qs
        << u"update Material set StandardCost=StandardPrice where StandardCost is null"_qs
        << u"alter table Material drop column StandardPrice"_qs << u"alter table Material add AverageCost money"_qs
        << u"update Material set AverageCost=AveragePrice where AverageCost is null"_qs
        << u"alter table Material drop column AveragePrice"_qs << u"alter table Client add IsMass bit"_qs
        << u"alter table MDocumentDetail add Cost money"_qs << u"alter table MSettleDetail add Cost money"_qs
        << u"update MDocumentDetail set DebitCredit='H', Amount=-Amount where MovementId=702 and Amount<0"_qs;
  // On SQL Server, indexes run plainly. On Access they go through ExecOptional, and no views are
  // created there.
  for (const TIndexDef& ix : CatalogueIndexes()) mssql << CreateIndexSQL(ix, QXDBT_MSSQL);
  // the rights of the commands on the whole database, given to the administrators' roles
  QStringList rights;
  // Each system command form takes three statements: its PV_Form row, its '打开' privilege, and a
  // grant of that privilege to every role that holds '打开' on TfrmUserManager or TfrmRightsManager.
  for (const TRightsForm& r : SystemCommandRights())
    rights << u"insert into PV_Form(FormCode, FormName) values('%1', '%2')"_qs.arg(r.formCode, r.formName)
           << u"insert into PV_Privilege(FormId, PrivilegeName) select FormId, '打开' from PV_Form where FormCode='%1'"_qs.arg(r.formCode)
           << u"insert into PV_RolePrivilege(RoleId, PrivilegeId) select distinct rp.RoleId, np.PrivilegeId from PV_RolePrivilege rp, "
              "PV_Privilege p, PV_Form f, PV_Privilege np, PV_Form nf where rp.PrivilegeId=p.PrivilegeId and p.FormId=f.FormId and "
              "p.PrivilegeName='打开' and f.FormCode in ('TfrmUserManager', 'TfrmRightsManager') and np.FormId=nf.FormId and "
              "np.PrivilegeName='打开' and nf.FormCode='%1'"_qs.arg(r.formCode);
  mssql << rights;
  for (const QString& v : ViewNames()) mssql << ViewSQL(v);
  QTest::newRow("SQL Server") << int(QXDBT_MSSQL) << mssql;

  QStringList access;
  for (const QString& t : finance) access << CreateTableSQL(*CatalogueTable(t), QXDBT_ACCESS);
  access << u"update MMovement set MovementName='销售出库' where MovementId=601"_qs
         << u"insert into MMovement(MovementId,MovementName) values(551,'报废出库')"_qs
         << u"alter table Employee add IsDimission bit"_qs
         << u"update PV_Form set FormCode='TfrmMonthSettle' where FormCode='TfrmSettleAccount'"_qs
         << u"alter table Material add PurchasePrice currency"_qs << u"alter table Material add RetailPrice currency"_qs
         << u"alter table Material add MassPrice currency"_qs << u"alter table Material add StandardCost currency"_qs
         << u"update Material set StandardCost=StandardPrice where StandardCost is null"_qs
         << u"alter table Material drop StandardPrice"_qs << u"alter table Material add AverageCost currency"_qs
         << u"update Material set AverageCost=AveragePrice where AverageCost is null"_qs
         << u"alter table Material drop AveragePrice"_qs << u"alter table Client add IsMass bit"_qs
         << u"alter table MDocumentDetail add Cost money"_qs << u"alter table MSettleDetail add Cost money"_qs
         << u"update MDocumentDetail set DebitCredit='H', Amount=-Amount where MovementId=702 and Amount<0"_qs;
  for (const TIndexDef& ix : CatalogueIndexes()) access << u"optional: "_qs + CreateIndexSQL(ix, QXDBT_ACCESS);
  access << rights;
  QTest::newRow("Access") << int(QXDBT_ACCESS) << access;
}

void TestSchemaText::upgradeOfAnOldDatabase() {
  QFETCH(int, kind);
  QFETCH(QStringList, expected);
  TScriptedTarget db{TDBType(kind)};
  // The test starts from the current shape and removes what the upgrade must add. The old price
  // columns are put back in odd letter case.
  db.Current();
  const QStringList finance{u"FPayable"_qs, u"FPay"_qs, u"FPayDetail"_qs, u"FReceivable"_qs, u"FReceive"_qs, u"FReceiveDetail"_qs};
  for (const QString& t : finance) db.tables.removeAll(t);
  db.columns[u"Employee"_qs].removeAll(u"IsDimission"_qs);
  db.columns[u"Client"_qs].removeAll(u"IsMass"_qs);
  db.columns[u"MDocumentDetail"_qs].removeAll(u"Cost"_qs);
  db.columns[u"MSettleDetail"_qs].removeAll(u"Cost"_qs);
  QStringList& mat = db.columns[u"Material"_qs];
  for (const char* c : {"PurchasePrice", "RetailPrice", "MassPrice", "StandardCost", "AverageCost"}) mat.removeAll(QString::fromLatin1(c));
  mat << u"standardprice"_qs << u"AVERAGEPRICE"_qs;  // names compare without letter case
  db.views.clear();
  db.indexes.clear();
  // RecordExist now answers no to every query, so the 551 insert and all the rights rows are
  // written.
  db.has551 = false;
  UpgradeSchema(db);
  QCOMPARE(db.statements, expected);
  QStringList queries{u"select * from MMovement where MovementId=551"_qs};
  for (const TRightsForm& r : SystemCommandRights()) queries << u"select FormId from PV_Form where FormCode='%1'"_qs.arg(r.formCode);
  // Expected questions: one for movement 551, then one PV_Form lookup per system command form, in
  // that order.
  QCOMPARE(db.queries, queries);
}

void TestSchemaText::upgradeOfACurrentDatabase() {
  for (TDBType kind : {QXDBT_MSSQL, QXDBT_ACCESS}) {
    TScriptedTarget db(kind);
    db.Current();
    UpgradeSchema(db);
    // These three updates run even on a current database. Running them again changes nothing,
    // because after the amount update no Amount<0 rows remain for movement 702.
    QStringList expected{u"update MMovement set MovementName='销售出库' where MovementId=601"_qs,
                         u"update PV_Form set FormCode='TfrmMonthSettle' where FormCode='TfrmSettleAccount'"_qs,
                         u"update MDocumentDetail set DebitCredit='H', Amount=-Amount where MovementId=702 and Amount<0"_qs};
    if (kind == QXDBT_ACCESS)
      for (const TIndexDef& ix : CatalogueIndexes()) expected << u"optional: "_qs + CreateIndexSQL(ix, kind);
    QCOMPARE(db.statements, expected);
  }
  // an interrupted cost migration (new column added, old one still there) finishes
  TScriptedTarget db(QXDBT_MSSQL);
  db.Current();
  // Material now has both StandardCost and StandardPrice, so only the copy and the drop are
  // expected.
  db.columns[u"Material"_qs] << u"StandardPrice"_qs;
  UpgradeSchema(db);
  QVERIFY(db.statements.contains(u"update Material set StandardCost=StandardPrice where StandardCost is null"_qs));
  QVERIFY(db.statements.contains(u"alter table Material drop column StandardPrice"_qs));
  QVERIFY(!db.statements.contains(u"alter table Material add StandardCost money"_qs));
}

void TestSchemaText::splitStatements() {
  QCOMPARE(SplitSQLStatements(u"insert into t values('a;b'); -- c; d\nselect 'it''s;' ; /* x; y */ update t set a=1;\n\n"_qs),
           (QStringList{u"insert into t values('a;b')"_qs, u"select 'it''s;'"_qs, u"update t set a=1"_qs}));
  QCOMPARE(SplitSQLStatements(u"-- only a comment\n"_qs), QStringList());
  // A last statement with no semicolon is still returned.
  QCOMPARE(SplitSQLStatements(u"select 1"_qs), QStringList{u"select 1"_qs});
}

void TestSchemaText::scriptsArePortable() {
  // one CREATE VIEW per file, nothing one of SQLite, MySQL and SQL Server lacks
  const QStringList foreign{u"||"_qs, u"`"_qs, u"["_qs, u" LIMIT "_qs, u" TOP "_qs, u"IFNULL("_qs, u"ISNULL("_qs,
                            u"CONCAT("_qs, u"N'"_qs, u"GETDATE"_qs, u"NOW("_qs, u"ORDER BY"_qs, u"\""_qs, u"CAST("_qs};
  for (const QString& v : ViewNames()) {
    const QString sql = ViewSQL(v);
    QVERIFY2(sql.startsWith(u"CREATE VIEW "_qs + v + u" AS"_qs), qPrintable(v));
    // Both sides are upper-cased, so " TOP " also catches " top ", and "ISNULL(" catches
    // "IsNull(".
    for (const QString& f : foreign) QVERIFY2(!sql.toUpper().contains(f.toUpper()), qPrintable(v + u": "_qs + f));
  }
  // the first rows: every form of the rights check, the movement types, Admin first
  const QStringList init = InitialDataStatements();
  // The first initial statement must mention 'Admin'.
  QVERIFY(init.first().contains(u"'Admin'"_qs));
  const QString all = init.join(QLatin1Char('\n'));
  for (const TRightsForm& f : RightsForms()) QVERIFY2(all.contains(u"'"_qs + f.formCode + u"', '"_qs + f.formName + u"'"_qs), qPrintable(f.formCode));
  // Movement types are inserted as values(id, 'name'), with the id bare.
  for (const TMovementType& t : MovementTypes()) QVERIFY(all.contains(QStringLiteral("values(%1, '%2')").arg(t.id).arg(t.name)));
  const QString proc = InitializeProcedureSQL(QXDBT_MSSQL);
  // The SQL Server procedure uses "AS" before BEGIN and ends with ";\nEND". The MySQL one adds
  // "()" and has no AS.
  QVERIFY(proc.startsWith(u"CREATE PROCEDURE Initialize\nAS\nBEGIN\n"_qs));
  QVERIFY(proc.endsWith(u";\nEND"_qs));
  QVERIFY(InitializeProcedureSQL(QXDBT_MYSQL).startsWith(u"CREATE PROCEDURE Initialize()\nBEGIN\n"_qs));
  // the procedures of the SQL Server master catalogue
  QVERIFY(ReadSQLScript(u"procKillAll.sql"_qs).contains(u"CREATE PROCEDURE dbo.KillAll @DBName"_qs));
  QVERIFY(ReadSQLScript(u"procKillAllDrop.sql"_qs).contains(u"DROP PROCEDURE dbo.KillAll"_qs));
}

void TestSchemaText::missingScriptIsReported() {
  // The text is read while the resources folder is still current, so it can be compared with the
  // built-in copy.
  const QString shipped = ViewSQL(u"vwMat"_qs);
  QTemporaryDir dir;
  SetAppPath(dir.path());
  // a program folder without its scripts uses the copies built into the program
  QCOMPARE(ViewSQL(u"vwMat"_qs), shipped);
  try {
    ReadSQLScript(u"vwNone.sql"_qs);
    QFAIL("no error");
  } catch (const EKorvathError& e) {
    // The message must start with the fixed prefix and end with the requested file name.
    QVERIFY2(e.Message().startsWith(u"找不到脚本文件："_qs) && e.Message().endsWith(u"vwNone.sql"_qs), qPrintable(e.Message()));
  }
  // the file beside the program comes first; one that holds more than a view is refused
  QDir(dir.path()).mkdir(u"SQLScript"_qs);
  QFile f(dir.filePath(u"SQLScript/vwMat.sql"_qs));
  QVERIFY(f.open(QIODevice::WriteOnly));
  // A view followed by a second statement must be rejected with EKorvathError, not run.
  f.write("CREATE VIEW vwMat AS SELECT 1; DROP TABLE Material");
  f.close();
  QVERIFY_THROWS_EXCEPTION(EKorvathError, ViewSQL(u"vwMat"_qs));
  // The path goes back to the resources folder before the temporary folder is removed at the end
  // of the slot.
  SetAppPath(Resources());
}

// QTEST_MAIN supplies main(), and the moc include is needed because a Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestSchemaText)
#include "test_schema_text.moc"
