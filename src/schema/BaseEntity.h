#pragma once
// Entity mapping: one class per table, whose columns come from one static table per
// entity. The base class keeps one row's values as texts and builds the statements that
// create the table and insert, update, delete, load and test rows through the agent.
//
// Declaring an entity (see MStoreEntity.h):
//
//   #define KORVATH_MSTORE_COLUMNS(C)
//     C(StoreId,   Integer, 4,   NotNull, IdentityKey, "")
//     C(StoreName, String,  255, NotNull, Plain,       "")
//     ...
//   KORVATH_DECLARE_ENTITY(TMStoreEntity, "MStore", "PK_Store", KORVATH_MSTORE_COLUMNS)
//
// From that one table the class gets, per column `X`: the index constant `idxX`, the
// name function `fnX()` ("X"), the typed getter `X()` and the setter `SetX(value)`; and
// the class functions `tn()`, `keyname()`, `keys()` and `Meta()`.
#include "TCurrency.h"
#include "TDBAgent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Column types of the catalogue.
enum class TColumnKind { Integer, String, Double, Currency, Boolean, TDateTime };
QString ColumnKindName(TColumnKind kind);  // "Integer", "String", ... "TDateTime"

// Metadata of one column.
class TFieldAttribute {
public:
  TFieldAttribute() = default;
  TFieldAttribute(QString AFieldName, QString ATypeName, int ASize, bool AAllowNull, bool AIsIdentity,
                  bool AIsPrimaryKey, bool AIsUnique, QString ADescription, QString ADefaultValue);

  const QString& FieldName() const { return FFieldName; }
  const QString& TypeName() const { return FTypeName; }
  int Size() const { return FSize; }
  bool AllowNull() const { return FAllowNull; }
  bool IsIdentity() const { return FIsIdentity; }
  bool IsPrimaryKey() const { return FIsPrimaryKey; }
  bool IsUnique() const { return FIsUnique; }
  const QString& Description() const { return FDescription; }
  const QString& DefaultValue() const { return FDefaultValue; }
  TColumnKind Kind() const { return FKind; }
  bool IsText() const { return FKind == TColumnKind::String; }

  QString FFieldName;
  QString FTypeName;
  int FSize = 0;
  bool FAllowNull = true;
  bool FIsIdentity = false;
  bool FIsPrimaryKey = false;
  bool FIsUnique = false;
  QString FDescription;
  QString FDefaultValue;
  TColumnKind FKind = TColumnKind::String;
};

// One column of an entity's static table.
struct TColumnDef {
  const char* name;
  TColumnKind kind;
  int size;
  bool allowNull;
  bool identity;
  bool primaryKey;
  const char* defaultValue;  // SQL Server form, "((0))", or ""
};

// Everything about one table: names, columns in order, key columns.
class TEntityMeta {
public:
  TEntityMeta(const char* tableName, const char* keyName, std::initializer_list<TColumnDef> columns);
  // A table described at run time (fixtures, tools).
  TEntityMeta(const QString& tableName, const QString& keyName, const QList<TFieldAttribute>& fields);

  const QString& TableName() const { return FTableName; }
  const QString& KeyName() const { return FKeyName; }
  const QList<TFieldAttribute>& Fields() const { return FFields; }
  QStringList FieldNames() const;
  QStringList Keys() const { return FKeys; }
  // Index of a column by name (letter case ignored); -1 when there is none.
  int IndexOf(const QString& fieldName) const;
  // The column's attribute; throws EKorvathError for a name the table does not have.
  const TFieldAttribute& Field(const QString& fieldName) const;
  // First identity column, or -1.
  int IdentityIndex() const;

private:
  QString FTableName;
  QString FKeyName;
  QList<TFieldAttribute> FFields;
  QStringList FKeys;
};

// The CREATE TABLE statement of a table for a database kind.
QString CreateTableSQL(const TEntityMeta& meta, TDBType kind);
// The default of a column as written for a kind: "((0))" on SQL Server, "0" elsewhere;
// empty when the column has none.
QString DefaultExpression(const TFieldAttribute& field, TDBType kind);
// The column type of a field as written in CREATE TABLE / ALTER TABLE for a kind.
QString ColumnTypeSQL(const TFieldAttribute& field, TDBType kind);

class TBaseEntity {
public:
  TBaseEntity(TDBAgent* ADBAgent, const TEntityMeta& meta);
  virtual ~TBaseEntity() = default;
  TBaseEntity(const TBaseEntity&) = default;
  TBaseEntity& operator=(const TBaseEntity&) = default;

  const TEntityMeta& EntityMeta() const { return *FMeta; }
  TDBAgent* DBAgent() const { return FDBAgent; }
  void SetDBAgent(TDBAgent* agent) { FDBAgent = agent; }
  const QStringList& FieldNameList() const { return FFieldNameList; }
  const QStringList& ValueList() const { return FValueList; }

  // ---- statements (run through the agent; SQL errors raise with the agent's error box)
  void CreateTable();
  void Insert();
  void Update();
  void Delete();
  void Save();
  // Load: true and the row's values when a row matches; false and the values unchanged.
  bool Load(int AId);
  bool Load(const QString& AField, const QVariant& AValue);
  bool Load(const QStringList& ArrField, const QVariantList& ArrValue);
  bool Exist(const QString& AField, const QVariant& AValue);
  bool Exist(const QStringList& ArrField, const QVariantList& ArrValue);

  int GetFieldInt(const QString& AField, const QVariant& AValue, const QString& AResultField);
  double GetFieldDou(const QString& AField, const QVariant& AValue, const QString& AResultField);
  QString GetFieldStr(const QString& AField, const QVariant& AValue, const QString& AResultField);
  int GetFieldInt(const QStringList& ArrField, const QVariantList& ArrValue, const QString& AResultField);
  double GetFieldDou(const QStringList& ArrField, const QVariantList& ArrValue, const QString& AResultField);
  QString GetFieldStr(const QStringList& ArrField, const QVariantList& ArrValue, const QString& AResultField);
  int GetMaxInt(const QString& AField);
  QString GetMaxStr(const QString& AField);

  void Clear();

  // ---- statement texts for a kind (what the operations above send)
  QString CreateTableSQL(TDBType kind) const { return ::CreateTableSQL(*FMeta, kind); }
  // Empty when there is nothing to insert.
  QString InsertSQL(TDBType kind) const;
  QString UpdateSQL(TDBType kind) const;
  // Empty when a key value is empty.
  QString DeleteSQL(TDBType kind) const;
  // The condition of one column and value: "Col=5"; for 0 or an empty text on a column
  // that allows NULL, the NULL-replacing form of the kind ("IfNull(Col,0)=0" and kin).
  QString ConditionSQL(const QString& AField, const QVariant& AValue, TDBType kind) const;
  QString SelectWhereSQL(const QStringList& ArrField, const QVariantList& ArrValue, TDBType kind) const;

  // ---- value texts; an empty text means "no value" (NULL)
  int GetIntByIndex(int index) const;
  void SetIntByIndex(int index, int value);
  double GetFloatByIndex(int index) const;
  void SetFloatByIndex(int index, double value);
  TCurrency GetCurrByIndex(int index) const;
  void SetCurrByIndex(int index, const TCurrency& value);
  QString GetStrByIndex(int index) const;
  void SetStrByIndex(int index, const QString& value);
  bool GetBoolByIndex(int index) const;
  void SetBoolByIndex(int index, bool value);
  QDateTime GetDateTimeByIndex(int index) const;
  void SetDateTimeByIndex(int index, const QDateTime& value);
  bool IsNullByIndex(int index) const { return FValueList.at(index).isEmpty(); }
  void SetNullByIndex(int index) { FValueList[index].clear(); }
  // By column name (letter case ignored); unknown names throw EKorvathError.
  QString Value(const QString& fieldName) const;
  void SetValue(const QString& fieldName, const QString& text);

  // A value as its SQL literal for a column (numbers bare, texts quoted, dates per kind).
  static QString LiteralFor(const TFieldAttribute& field, const QVariant& value, TDBType kind);

protected:
  void InitFieldList();

private:
  TDBAgent& Agent() const;
  QString WriteText(int index) const;  // value text as written to the database
  QString KeyCondition(TDBType kind, const QString& joiner) const;
  void CopyCurrentRow();
  // Copies the first row of the statement; false (values unchanged) when there is none.
  bool LoadFirstRow(const QString& sql);

  TDBAgent* FDBAgent = nullptr;
  const TEntityMeta* FMeta = nullptr;
  QStringList FFieldNameList;
  QStringList FValueList;
};

// ---- typed access used by the generated getters and setters
template <TColumnKind K> struct TColumnAccess;
template <> struct TColumnAccess<TColumnKind::Integer> {
  using Type = int;
  static int Get(const TBaseEntity& e, int i) { return e.GetIntByIndex(i); }
  static void Set(TBaseEntity& e, int i, int v) { e.SetIntByIndex(i, v); }
};
template <> struct TColumnAccess<TColumnKind::String> {
  using Type = QString;
  static QString Get(const TBaseEntity& e, int i) { return e.GetStrByIndex(i); }
  static void Set(TBaseEntity& e, int i, const QString& v) { e.SetStrByIndex(i, v); }
};
template <> struct TColumnAccess<TColumnKind::Double> {
  using Type = double;
  static double Get(const TBaseEntity& e, int i) { return e.GetFloatByIndex(i); }
  static void Set(TBaseEntity& e, int i, double v) { e.SetFloatByIndex(i, v); }
};
template <> struct TColumnAccess<TColumnKind::Currency> {
  using Type = TCurrency;
  static TCurrency Get(const TBaseEntity& e, int i) { return e.GetCurrByIndex(i); }
  static void Set(TBaseEntity& e, int i, const TCurrency& v) { e.SetCurrByIndex(i, v); }
};
template <> struct TColumnAccess<TColumnKind::Boolean> {
  using Type = bool;
  static bool Get(const TBaseEntity& e, int i) { return e.GetBoolByIndex(i); }
  static void Set(TBaseEntity& e, int i, bool v) { e.SetBoolByIndex(i, v); }
};
template <> struct TColumnAccess<TColumnKind::TDateTime> {
  using Type = QDateTime;
  static QDateTime Get(const TBaseEntity& e, int i) { return e.GetDateTimeByIndex(i); }
  static void Set(TBaseEntity& e, int i, const QDateTime& v) { e.SetDateTimeByIndex(i, v); }
};

// Words of the column tables.
inline constexpr bool KORVATH_NULL_Null = true;
inline constexpr bool KORVATH_NULL_NotNull = false;
inline constexpr bool KORVATH_IDENT_IdentityKey = true;
inline constexpr bool KORVATH_IDENT_Key = false;
inline constexpr bool KORVATH_IDENT_Plain = false;
inline constexpr bool KORVATH_PK_IdentityKey = true;
inline constexpr bool KORVATH_PK_Key = true;
inline constexpr bool KORVATH_PK_Plain = false;

#define KORVATH_ENTITY_INDEX(name, kind, size, nul, role, def) idx##name,
#define KORVATH_ENTITY_DEF(name, kind, size, nul, role, def) \
  TColumnDef{#name, TColumnKind::kind, size, KORVATH_NULL_##nul, KORVATH_IDENT_##role, KORVATH_PK_##role, def},
#define KORVATH_ENTITY_MEMBERS(name, kind, size, nul, role, def)                                              \
  static QString fn##name() { return QStringLiteral(#name); }                                               \
  TColumnAccess<TColumnKind::kind>::Type name() const { return TColumnAccess<TColumnKind::kind>::Get(*this, idx##name); } \
  void Set##name(const TColumnAccess<TColumnKind::kind>::Type& value) {                                     \
    TColumnAccess<TColumnKind::kind>::Set(*this, idx##name, value);                                           \
  }

#define KORVATH_DECLARE_ENTITY(Class, table, pkName, COLUMNS)                                   \
  class Class final : public TBaseEntity {                                                     \
  public:                                                                                      \
    enum Index : int { COLUMNS(KORVATH_ENTITY_INDEX) ColumnCount };                            \
    explicit Class(TDBAgent* ADBAgent = nullptr) : TBaseEntity(ADBAgent, Meta()) {}            \
    static const TEntityMeta& Meta() {                                                         \
      static const TEntityMeta meta(table, pkName, {COLUMNS(KORVATH_ENTITY_DEF)});             \
      return meta;                                                                             \
    }                                                                                          \
    static QString tn() { return QStringLiteral(table); }                                      \
    static QString keyname() { return QStringLiteral(pkName); }                                \
    static QStringList keys() { return Meta().Keys(); }                                        \
    COLUMNS(KORVATH_ENTITY_MEMBERS)                                                            \
  };
