/*
 * Describes tables as metadata and turns an entity's field values into SQL for several database
 * kinds. TEntityMeta holds a table's columns as TFieldAttribute, its key columns in declaration
 * order and its key constraint name; CreateTableSQL writes a dialect-specific CREATE TABLE from
 * it. TBaseEntity pairs a meta with a TDBAgent and keeps one text per column in FValueList, in the
 * meta's column order. The typed getters and setters convert to and from these texts,
 * CopyCurrentRow fills them from the agent's current query row, and Insert, Update, Delete and
 * Save build statements from them, with an empty text meaning no value. Reads by field (Load,
 * Exist, GetField*) build their where clauses through LiteralFor, which writes each value as a
 * literal of its column's kind.
 */
#include "BaseEntity.h"

#include "KorvathError.h"

#include <QSqlField>
#include <QSqlRecord>

// Returns String for a value outside the listed kinds. KindOfName below inverts this, so the two
// must keep the same names.
QString ColumnKindName(TColumnKind kind) {
  switch (kind) {
    case TColumnKind::Integer: return QStringLiteral("Integer");
    case TColumnKind::String: return QStringLiteral("String");
    case TColumnKind::Double: return QStringLiteral("Double");
    case TColumnKind::Currency: return QStringLiteral("Currency");
    case TColumnKind::Boolean: return QStringLiteral("Boolean");
    case TColumnKind::TDateTime: return QStringLiteral("TDateTime");
  }
  return QStringLiteral("String");
}

namespace {
TColumnKind KindOfName(const QString& name) {
  for (TColumnKind k : {TColumnKind::Integer, TColumnKind::String, TColumnKind::Double, TColumnKind::Currency,
                        TColumnKind::Boolean, TColumnKind::TDateTime})
    if (ColumnKindName(k) == name) return k;
  return TColumnKind::Integer;  // any other type name is written as it is, like Integer
}

// Delegates identifier quoting to the dialect of the given database kind.
QString Quote(const QString& name, TDBType kind) { return TSqlDialect::For(kind).QuoteIdent(name); }

// Only true numeric types count; Bool and numeric strings return false.
bool IsNumberVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
      return true;
    default: return false;
  }
}

// A number text for SQL, or empty when the text is not a number.
QString NumberText(const QString& text) {
  // Integer parsing is tried first, so "12" is written as an integer and "1.5" falls through to
  // the double. The d == d test rejects NaN, which is unequal to itself.
  const QString t = text.trimmed();
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  if (ok) return SqlNum(qint64(n));
  const double d = t.toDouble(&ok);
  if (ok && d == d) return SqlNum(d);
  return {};
}

// A QDate becomes midnight of that day; anything else is parsed as text by StrToDateTime and can
// yield an invalid QDateTime.
QDateTime DateOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return StrToDateTime(v.toString());
}

// True for "true" in any case or for any nonzero number; e.g. "2" and "-0.5" are true, while
// "yes", "false" and "" are false.
bool IsTrueText(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const double d = t.toDouble(&ok);
  return ok && d != 0;
}
}  // namespace

// ---- TFieldAttribute

TFieldAttribute::TFieldAttribute(QString AFieldName, QString ATypeName, int ASize, bool AAllowNull, bool AIsIdentity,
                                 bool AIsPrimaryKey, bool AIsUnique, QString ADescription, QString ADefaultValue)
    : FFieldName(std::move(AFieldName)),
      FTypeName(std::move(ATypeName)),
      FSize(ASize),
      FAllowNull(AAllowNull),
      FIsIdentity(AIsIdentity),
      FIsPrimaryKey(AIsPrimaryKey),
      FIsUnique(AIsUnique),
      FDescription(std::move(ADescription)),
      FDefaultValue(std::move(ADefaultValue)),
      FKind(KindOfName(FTypeName)) {}

// ---- TEntityMeta

TEntityMeta::TEntityMeta(const char* tableName, const char* keyName, std::initializer_list<TColumnDef> columns)
    : FTableName(QString::fromUtf8(tableName)), FKeyName(QString::fromUtf8(keyName)) {
  // Columns compiled in as TColumnDef: the unique flag is set equal to primaryKey, the description
  // is left empty, and keys are collected in declaration order.
  for (const TColumnDef& c : columns) {
    FFields.append(TFieldAttribute(QString::fromUtf8(c.name), ColumnKindName(c.kind), c.size, c.allowNull, c.identity,
                                   c.primaryKey, c.primaryKey, QString(), QString::fromUtf8(c.defaultValue)));
    if (c.primaryKey) FKeys << QString::fromUtf8(c.name);
  }
}

// Keys are taken from the fields' primary-key flags, in field order.
TEntityMeta::TEntityMeta(const QString& tableName, const QString& keyName, const QList<TFieldAttribute>& fields)
    : FTableName(tableName), FKeyName(keyName), FFields(fields) {
  for (const auto& f : FFields)
    if (f.FIsPrimaryKey) FKeys << f.FFieldName;
}

QStringList TEntityMeta::FieldNames() const {
  QStringList l;
  for (const auto& f : FFields) l << f.FFieldName;
  return l;
}

// Trims the name and compares case-insensitively, returning the first match or -1.
int TEntityMeta::IndexOf(const QString& fieldName) const {
  const QString n = fieldName.trimmed();
  for (int i = 0; i < FFields.size(); ++i)
    if (FFields.at(i).FFieldName.compare(n, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Throws EKorvathError naming the table and the field when the field is unknown.
const TFieldAttribute& TEntityMeta::Field(const QString& fieldName) const {
  const int i = IndexOf(fieldName);
  if (i < 0) throw EKorvathError(QStringLiteral("表%1中没有字段%2！").arg(FTableName, fieldName));
  return FFields.at(i);
}

// Only the first identity column is reported.
int TEntityMeta::IdentityIndex() const {
  for (int i = 0; i < FFields.size(); ++i)
    if (FFields.at(i).FIsIdentity) return i;
  return -1;
}

// ---- CREATE TABLE

QString DefaultExpression(const TFieldAttribute& field, TDBType kind) {
  // MSSQL keeps the default text as written. Other kinds strip every enclosing pair of
  // parentheses, e.g. "((0))" becomes "0".
  QString d = field.FDefaultValue.trimmed();
  if (d.isEmpty() || kind == QXDBT_MSSQL) return d;
  while (d.size() >= 2 && d.startsWith(QLatin1Char('(')) && d.endsWith(QLatin1Char(')'))) d = d.mid(1, d.size() - 2).trimmed();
  return d;
}

QString ColumnTypeSQL(const TFieldAttribute& field, TDBType kind) {
  return TSqlDialect::For(kind).ColumnType(field.FTypeName, field.FSize);
}

// Each column is written as name, type, nullability, identity clause and default. Primary keys are
// inline for every kind except MSSQL, which instead gets a named clustered constraint listing all
// keys.
QString CreateTableSQL(const TEntityMeta& meta, TDBType kind) {
  QString sql;
  switch (kind) {
    case QXDBT_MSSQL: sql = QStringLiteral("CREATE TABLE [dbo].[%1]( ").arg(meta.TableName()); break;
    case QXDBT_MYSQL: sql = QStringLiteral("CREATE TABLE `%1`( ").arg(meta.TableName()); break;
    default: sql = QStringLiteral("CREATE TABLE [%1]( ").arg(meta.TableName()); break;
  }
  for (const TFieldAttribute& f : meta.Fields()) {
    const QString name = Quote(f.FFieldName, kind);
    QString col;
    // On Access an identity column is written as Counter(1, 1) in place of its type.
    if (kind == QXDBT_ACCESS && f.FIsIdentity)
      col = name + QStringLiteral(" Counter(1, 1)");
    else if (f.FKind == TColumnKind::TDateTime)
      col = name + QLatin1Char(' ') + ColumnTypeSQL(f, kind);
    else
      col = name + QLatin1Char(' ') + ColumnTypeSQL(f, kind) + QLatin1Char(' ');
    col += f.FAllowNull ? QStringLiteral(" NUll ") : QStringLiteral(" NOT NUll");
    const QString def = DefaultExpression(f, kind);
    if (kind == QXDBT_MSSQL) {
      if (f.FIsIdentity) col += QStringLiteral(" IDENTITY(1,1) ");
    } else {
      if (f.FIsPrimaryKey) col += QStringLiteral(" Primary Key ");
      if (f.FIsIdentity && kind == QXDBT_MYSQL) col += QStringLiteral(" auto_increment ");
      if (f.FIsIdentity && kind == QXDBT_SQLITE) col += QStringLiteral(" autoincrement ");
    }
    if (!def.isEmpty()) col += QStringLiteral(" Default ") + def;
    sql += col + QLatin1Char(',');
  }
  const QStringList keys = meta.Keys();
  // For MSSQL the constraint follows the last column's comma. Otherwise that trailing comma is
  // removed before the closing parenthesis, which also covers MSSQL when the table has no keys.
  if (kind == QXDBT_MSSQL && !keys.isEmpty()) {
    sql += QStringLiteral(" CONSTRAINT [%1] PRIMARY KEY CLUSTERED ").arg(meta.KeyName());
    QStringList quoted;
    for (const QString& k : keys) quoted << QLatin1Char('[') + k + QLatin1Char(']');
    sql += QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    sql += QStringLiteral(" ON [PRIMARY]) ON [PRIMARY]");
  } else {
    if (sql.endsWith(QLatin1Char(','))) sql.chop(1);
    sql += QLatin1Char(')');
    if (kind == QXDBT_MYSQL) sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  }
  return sql;
}

// ---- TBaseEntity

TBaseEntity::TBaseEntity(TDBAgent* ADBAgent, const TEntityMeta& meta) : FDBAgent(ADBAgent), FMeta(&meta) {
  // Keeps a pointer to meta, so the meta must outlive the entity.
  InitFieldList();
}

// Names and values are parallel lists in column order, and every value starts empty.
void TBaseEntity::InitFieldList() {
  FFieldNameList.clear();
  FValueList.clear();
  for (const auto& f : FMeta->Fields()) {
    FFieldNameList << f.FFieldName;
    FValueList << QString();
  }
}

// Throws, naming the table, when the entity was built without an agent.
TDBAgent& TBaseEntity::Agent() const {
  if (!FDBAgent) throw EKorvathError(QStringLiteral("内部错误：%1没有数据库连接！").arg(FMeta->TableName()));
  return *FDBAgent;
}

// Empties the values but keeps the field names.
void TBaseEntity::Clear() {
  for (QString& v : FValueList) v.clear();
}

// Booleans are normalised to 1 or 0. Date-times are rewritten in the full format when parsable and
// passed through unchanged when not; other kinds are written as stored.
QString TBaseEntity::WriteText(int index) const {
  const TFieldAttribute& f = FMeta->Fields().at(index);
  const QString& v = FValueList.at(index);
  switch (f.FKind) {
    case TColumnKind::Boolean: return IsTrueText(v) ? QStringLiteral("1") : QStringLiteral("0");
    case TColumnKind::TDateTime: {
      const QDateTime dt = StrToDateTime(v);
      return dt.isValid() ? DateTimeToFullStr(dt) : v;
    }
    default: return v;
  }
}

// Null is written per kind: '' for String, 0 for Boolean and numbers, NULL for date-times. Numeric
// kinds take a bool as 1/0, a double or float as a double, and other numeric types as a 64-bit
// integer. Text is parsed by NumberText, so " 42 " gives 42 and "abc" throws. An invalid date also
// throws.
QString TBaseEntity::LiteralFor(const TFieldAttribute& field, const QVariant& value, TDBType kind) {
  const bool isNull = !value.isValid() || value.isNull();
  switch (field.FKind) {
    case TColumnKind::String:
      if (isNull) return QStringLiteral("''");
      if (value.typeId() == QMetaType::QString) return QuotedStr(value.toString());
      return QuotedStr(TDBAgent::VarToStr(value));
    case TColumnKind::Boolean:
      if (isNull) return QStringLiteral("0");
      return TDBAgent::VarToBool(value) ? QStringLiteral("1") : QStringLiteral("0");
    case TColumnKind::TDateTime: {
      if (isNull) return QStringLiteral("NULL");
      const QDateTime dt = DateOf(value);
      if (!dt.isValid()) throw EKorvathError(QStringLiteral("“%1”不是有效的日期！").arg(value.toString()));
      return TSqlDialect::For(kind).DateLiteral(dt);
    }
    default: {
      if (isNull) return QStringLiteral("0");
      if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
      if (IsNumberVariant(value)) {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) return SqlNum(value.toDouble());
        return SqlNum(qint64(value.toLongLong()));
      }
      const QString n = NumberText(value.toString());
      if (n.isEmpty()) throw EKorvathError(QStringLiteral("“%1”不是有效的数字！").arg(value.toString()));
      return n;
    }
  }
}

// The column name is used unquoted. A NULL literal, which only date-times produce, becomes an is
// null test.
QString TBaseEntity::ConditionSQL(const QString& AField, const QVariant& AValue, TDBType kind) const {
  const TFieldAttribute& f = FMeta->Field(AField);
  const QString col = f.FFieldName;
  const QString lit = LiteralFor(f, AValue, kind);
  if (lit == QLatin1String("NULL")) return col + QStringLiteral(" is null");
  const QString none = f.IsText() ? QStringLiteral("''") : QStringLiteral("0");
  // NULL compares as 0 or as an empty text. Only a search for that value needs the
  // NULL-replacing form; every other search compares the column itself, so that the
  // database can use its key and indexes.
  if (!f.FAllowNull || lit != none || f.FKind == TColumnKind::TDateTime) return col + QLatin1Char('=') + lit;
  switch (kind) {
    case QXDBT_MSSQL: return QStringLiteral("IsNull(%1,%2)=%3").arg(col, none, lit);
    case QXDBT_ACCESS: return QStringLiteral("IIF(IsNull(%1),%2,%1)=%3").arg(col, none, lit);
    default: return QStringLiteral("IfNull(%1,%2)=%3").arg(col, none, lit);
  }
}

// Throws unless fields and values are equal in number and not empty; several conditions are joined
// with And.
QString TBaseEntity::SelectWhereSQL(const QStringList& ArrField, const QVariantList& ArrValue, TDBType kind) const {
  if (ArrField.size() != ArrValue.size() || ArrField.isEmpty())
    throw EKorvathError(QStringLiteral("内部错误：字段与值的个数不一致！"));
  if (ArrField.size() == 1)
    return QStringLiteral("select * from %1 where ").arg(FMeta->TableName()) + ConditionSQL(ArrField.first(), ArrValue.first(), kind);
  QStringList conds;
  for (int i = 0; i < ArrField.size(); ++i) conds << ConditionSQL(ArrField.at(i), ArrValue.at(i), kind);
  return QStringLiteral("select * from %1 where %2").arg(FMeta->TableName(), conds.join(QStringLiteral(" And ")));
}

// Identity columns and empty values are left out, so the database supplies their defaults. Every
// value is written as quoted text, numbers included. When no column is left, the result is empty
// and Insert does nothing.
QString TBaseEntity::InsertSQL(TDBType kind) const {
  QStringList cols, vals;
  for (int i = 0; i < FMeta->Fields().size(); ++i) {
    const TFieldAttribute& f = FMeta->Fields().at(i);
    if (f.FIsIdentity || FValueList.at(i).isEmpty()) continue;
    cols << Quote(f.FFieldName, kind);
    vals << QuotedStr(WriteText(i));
  }
  if (cols.isEmpty()) return {};
  return QStringLiteral("insert into %1 (%2) values(%3)").arg(FMeta->TableName(), cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')));
}

// Returns empty when any key value is empty, and also when the table has no keys. Text keys are
// quoted; other keys are written as numbers, or quoted when the text is not a number.
QString TBaseEntity::KeyCondition(TDBType kind, const QString& joiner) const {
  QStringList conds;
  for (const QString& k : FMeta->Keys()) {
    const int i = FMeta->IndexOf(k);
    const TFieldAttribute& f = FMeta->Fields().at(i);
    const QString v = FValueList.at(i);
    if (v.isEmpty()) return {};
    QString lit;
    if (f.IsText()) {
      lit = QuotedStr(v);
    } else {
      lit = NumberText(v);
      if (lit.isEmpty()) lit = QuotedStr(v);
    }
    conds << QStringLiteral(" %1=%2").arg(Quote(f.FFieldName, kind), lit);
  }
  return conds.join(joiner);
}

// Writes every non-identity column, and an empty value becomes null, so an update also clears
// columns whose text is empty.
QString TBaseEntity::UpdateSQL(TDBType kind) const {
  const QString where = KeyCondition(kind, QStringLiteral(" and "));
  if (where.isEmpty()) return {};
  QStringList sets;
  for (int i = 0; i < FMeta->Fields().size(); ++i) {
    const TFieldAttribute& f = FMeta->Fields().at(i);
    if (f.FIsIdentity) continue;
    const QString v = FValueList.at(i).isEmpty() ? QStringLiteral("null") : QuotedStr(WriteText(i));
    sets << QStringLiteral(" %1=%2").arg(Quote(f.FFieldName, kind), v);
  }
  // Empty only when every column is an identity column.
  if (sets.isEmpty()) return {};
  return QStringLiteral("update %1 set").arg(FMeta->TableName()) + sets.join(QLatin1Char(',')) + QStringLiteral(" where ") + where;
}

QString TBaseEntity::DeleteSQL(TDBType kind) const {
  const QString where = KeyCondition(kind, QStringLiteral(" and "));
  if (where.isEmpty()) return {};
  return QStringLiteral("delete from %1 where ").arg(FMeta->TableName()) + where;
}

void TBaseEntity::CreateTable() { Agent().ExecSQL(CreateTableSQL(Agent().DBType()), true, true); }

void TBaseEntity::Insert() {
  TDBAgent& a = Agent();
  const QString sql = InsertSQL(a.DBType());
  if (sql.isEmpty()) return;
  a.ExecSQL(sql, true, true);
  // The new identity value is read back right after the insert, so a later Update or Delete of
  // this entity can find the row.
  const int id = FMeta->IdentityIndex();
  if (id >= 0) FValueList[id] = QString::number(a.GetIdentity());
}

void TBaseEntity::Update() {
  TDBAgent& a = Agent();
  const QString sql = UpdateSQL(a.DBType());
  // An empty statement is an error only when the key is empty. With a key but no settable column,
  // nothing is done.
  if (sql.isEmpty()) {
    if (KeyCondition(a.DBType(), QStringLiteral(" and ")).isEmpty())
      throw EKorvathError(QStringLiteral("内部错误：%1的主键为空，不能更新！").arg(FMeta->TableName()));
    return;
  }
  a.ExecSQL(sql, true, true);
}

// Does nothing when any key value is empty.
void TBaseEntity::Delete() {
  TDBAgent& a = Agent();
  const QString sql = DeleteSQL(a.DBType());
  if (sql.isEmpty()) return;
  a.ExecSQL(sql, true, true);
}

// Any empty key value means a new row, so it inserts; e.g. an identity key not yet assigned. With
// all keys filled it updates if the row exists and inserts otherwise, and a table with no keys
// always inserts. Key texts are passed as strings and converted by LiteralFor.
void TBaseEntity::Save() {
  QStringList keys = FMeta->Keys();
  QVariantList values;
  for (const QString& k : keys) {
    const QString v = FValueList.at(FMeta->IndexOf(k));
    if (v.isEmpty()) {
      Insert();
      return;
    }
    values << QVariant(v);
  }
  if (!keys.isEmpty() && Exist(keys, values))
    Update();
  else
    Insert();
}

// Must be called while the agent's query stands on a row. Columns missing from the result, and
// null values, become empty; booleans become 1/0, date-times the full format, currency its short
// text, and other values VarToStr.
void TBaseEntity::CopyCurrentRow() {
  QSqlQuery& q = Agent().Query();
  const QSqlRecord rec = q.record();
  for (int i = 0; i < FMeta->Fields().size(); ++i) {
    const TFieldAttribute& f = FMeta->Fields().at(i);
    const int c = rec.indexOf(f.FFieldName);
    if (c < 0) {
      FValueList[i].clear();
      continue;
    }
    const QVariant v = q.value(c);
    if (!v.isValid() || v.isNull()) {
      FValueList[i].clear();
      continue;
    }
    switch (f.FKind) {
      case TColumnKind::Boolean: FValueList[i] = TDBAgent::VarToBool(v) ? QStringLiteral("1") : QStringLiteral("0"); break;
      case TColumnKind::TDateTime: {
        const QDateTime dt = DateOf(v);
        FValueList[i] = dt.isValid() ? DateTimeToFullStr(dt) : TDBAgent::VarToStr(v);
        break;
      }
      case TColumnKind::Currency: {
        bool ok = false;
        const TCurrency c2 = TCurrency::FromVariant(v, &ok);
        FValueList[i] = ok ? c2.ToShortString() : TDBAgent::VarToStr(v);
        break;
      }
      default: FValueList[i] = TDBAgent::VarToStr(v); break;
    }
  }
}

// Uses only the first key column, unquoted, and returns false when the table has no keys.
bool TBaseEntity::Load(int AId) {
  const QStringList keys = FMeta->Keys();
  if (keys.isEmpty()) return false;
  return LoadFirstRow(QStringLiteral("select * from %1 where %2=%3").arg(FMeta->TableName(), keys.first()).arg(AId));
}

// Values are copied only when a row is found and are otherwise left as they were; finish() then
// releases the query's result set.
bool TBaseEntity::LoadFirstRow(const QString& sql) {
  TDBAgent& a = Agent();
  const bool found = a.RecordExist(sql, true);
  if (found) CopyCurrentRow();
  a.Query().finish();
  return found;
}

bool TBaseEntity::Load(const QString& AField, const QVariant& AValue) {
  return Load(QStringList{AField}, QVariantList{AValue});
}

bool TBaseEntity::Load(const QStringList& ArrField, const QVariantList& ArrValue) {
  return LoadFirstRow(SelectWhereSQL(ArrField, ArrValue, Agent().DBType()));
}

bool TBaseEntity::Exist(const QString& AField, const QVariant& AValue) {
  return Exist(QStringList{AField}, QVariantList{AValue});
}

// Checks for a row as Load does, but copies nothing.
bool TBaseEntity::Exist(const QStringList& ArrField, const QVariantList& ArrValue) {
  TDBAgent& a = Agent();
  const bool found = a.RecordExist(SelectWhereSQL(ArrField, ArrValue, a.DBType()), true);
  a.Query().finish();
  return found;
}

namespace {
// The key value of a keyed read, typed by its column so that the agent writes it right.
QVariant KeyValueFor(const TFieldAttribute& f, const QVariant& v, TDBType kind) {
  // Text keys become strings, with null as an empty string. Other kinds pass through LiteralFor
  // first, which throws on bad input; date-times are returned in the full format, and numbers as
  // qlonglong when the literal is an integer, else as a double.
  if (f.IsText()) return QVariant(v.isValid() && !v.isNull() ? TDBAgent::VarToStr(v) : QString());
  const QString lit = TBaseEntity::LiteralFor(f, v, kind);
  if (f.FKind == TColumnKind::TDateTime) return QVariant(DateTimeToFullStr(DateOf(v)));
  bool ok = false;
  const qlonglong n = lit.toLongLong(&ok);
  if (ok) return QVariant(n);
  return QVariant(lit.toDouble());
}
}  // namespace

// Falls back to 0 as the default; the single-field GetFieldDou and GetFieldStr follow the same
// pattern.
int TBaseEntity::GetFieldInt(const QString& AField, const QVariant& AValue, const QString& AResultField) {
  TDBAgent& a = Agent();
  const TFieldAttribute& f = FMeta->Field(AField);
  return a.GetFieldInt(FMeta->TableName(), f.FFieldName, KeyValueFor(f, AValue, a.DBType()), AResultField, QString(), 0);
}

double TBaseEntity::GetFieldDou(const QString& AField, const QVariant& AValue, const QString& AResultField) {
  TDBAgent& a = Agent();
  const TFieldAttribute& f = FMeta->Field(AField);
  return a.GetFieldDou(FMeta->TableName(), f.FFieldName, KeyValueFor(f, AValue, a.DBType()), AResultField, QString(), 0);
}

QString TBaseEntity::GetFieldStr(const QString& AField, const QVariant& AValue, const QString& AResultField) {
  TDBAgent& a = Agent();
  const TFieldAttribute& f = FMeta->Field(AField);
  return a.GetFieldStr(FMeta->TableName(), f.FFieldName, KeyValueFor(f, AValue, a.DBType()), AResultField, QString(), QString());
}

namespace {
// Unlike ConditionSQL, each condition here is a plain column=literal with no NULL-replacing form,
// and the result column is inserted as given.
QString MultiSelect(const TEntityMeta& meta, const QStringList& fields, const QVariantList& values, const QString& result,
                    TDBType kind) {
  if (fields.size() != values.size() || fields.isEmpty()) throw EKorvathError(QStringLiteral("内部错误：字段与值的个数不一致！"));
  QStringList conds;
  for (int i = 0; i < fields.size(); ++i) {
    const TFieldAttribute& f = meta.Field(fields.at(i));
    conds << f.FFieldName + QLatin1Char('=') + TBaseEntity::LiteralFor(f, values.at(i), kind);
  }
  return QStringLiteral("select %1 from %2 where %3").arg(result, meta.TableName(), conds.join(QStringLiteral(" and ")));
}
}  // namespace

int TBaseEntity::GetFieldInt(const QStringList& ArrField, const QVariantList& ArrValue, const QString& AResultField) {
  TDBAgent& a = Agent();
  return a.GetFieldInt(MultiSelect(*FMeta, ArrField, ArrValue, AResultField, a.DBType()), 0);
}

// A null result gives 0. A numeric variant is converted directly; any other value is parsed as
// text, giving 0 when it is not a number.
double TBaseEntity::GetFieldDou(const QStringList& ArrField, const QVariantList& ArrValue, const QString& AResultField) {
  TDBAgent& a = Agent();
  const QVariant v = a.GetFieldVar(MultiSelect(*FMeta, ArrField, ArrValue, AResultField, a.DBType()));
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const double d = v.toString().toDouble(&ok);
  return IsNumberVariant(v) ? v.toDouble() : (ok ? d : 0);
}

QString TBaseEntity::GetFieldStr(const QStringList& ArrField, const QVariantList& ArrValue, const QString& AResultField) {
  TDBAgent& a = Agent();
  return a.GetFieldStr(MultiSelect(*FMeta, ArrField, ArrValue, AResultField, a.DBType()), QString());
}

// Both maxima are passed straight to the agent for this table.
int TBaseEntity::GetMaxInt(const QString& AField) { return Agent().GetMaxInt(FMeta->TableName(), AField); }
QString TBaseEntity::GetMaxStr(const QString& AField) { return Agent().GetMaxStr(FMeta->TableName(), AField); }

// ---- value texts

int TBaseEntity::GetIntByIndex(int index) const {
  // Integer text is used directly. Otherwise a whole double within int range is accepted, e.g.
  // "12.0" gives 12, while "12.5" and "3e9" give 0.
  const QString t = FValueList.at(index).trimmed();
  bool ok = false;
  const int n = t.toInt(&ok);
  if (ok) return n;
  const double d = t.toDouble(&ok);
  if (ok && d == double(qint64(d)) && d >= -2147483648.0 && d <= 2147483647.0) return int(d);
  return 0;
}
void TBaseEntity::SetIntByIndex(int index, int value) { FValueList[index] = QString::number(value); }

double TBaseEntity::GetFloatByIndex(int index) const {
  bool ok = false;
  const double d = FValueList.at(index).trimmed().toDouble(&ok);
  // Non-numbers and NaN read as 0.
  return ok && d == d ? d : 0;
}
// Stored with 15 significant digits.
void TBaseEntity::SetFloatByIndex(int index, double value) { FValueList[index] = QString::number(value, 'g', 15); }

TCurrency TBaseEntity::GetCurrByIndex(int index) const {
  bool ok = false;
  const TCurrency c = TCurrency::FromString(FValueList.at(index), &ok);
  // Unparsable text gives a default TCurrency.
  return ok ? c : TCurrency();
}
void TBaseEntity::SetCurrByIndex(int index, const TCurrency& value) { FValueList[index] = value.ToShortString(); }

QString TBaseEntity::GetStrByIndex(int index) const { return FValueList.at(index); }
void TBaseEntity::SetStrByIndex(int index, const QString& value) { FValueList[index] = value; }

bool TBaseEntity::GetBoolByIndex(int index) const { return IsTrueText(FValueList.at(index)); }
void TBaseEntity::SetBoolByIndex(int index, bool value) { FValueList[index] = value ? QStringLiteral("1") : QStringLiteral("0"); }

QDateTime TBaseEntity::GetDateTimeByIndex(int index) const { return StrToDateTime(FValueList.at(index)); }
void TBaseEntity::SetDateTimeByIndex(int index, const QDateTime& value) { FValueList[index] = DateTimeToFullStr(value); }

// The name is trimmed and matched case-insensitively, as in IndexOf.
QString TBaseEntity::Value(const QString& fieldName) const {
  const int i = FMeta->IndexOf(fieldName);
  if (i < 0) FMeta->Field(fieldName);  // throws
  return FValueList.at(i);
}

void TBaseEntity::SetValue(const QString& fieldName, const QString& text) {
  const int i = FMeta->IndexOf(fieldName);
  if (i < 0) FMeta->Field(fieldName);  // throws
  FValueList[i] = text;
}
