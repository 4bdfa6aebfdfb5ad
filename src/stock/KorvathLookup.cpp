/*
 * Answers the lookups that bills need without opening a window. It says which master-data kinds
 * have a picker and gives each picker's query in three SQL parts, builds the LIKE condition for
 * the material picker, and reads a material's data from a picker's "name=value" lines, a query
 * record or vwMat. It also turns App->FAuthorizedStores into store id lists, SQL conditions and
 * right checks. All three material sources go through the same tolerant Int, Num and Money
 * helpers, so a missing or unreadable value becomes zero instead of an error.
 */
#include "KorvathLookup.h"

#include <QHash>
#include <QSqlQuery>

#include "Entities.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "TDM.h"
#include "TSqlDialect.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include "TMessages.h"

bool BaseInfoHasPicker(TBaseInfo kind) {
  switch (kind) {
    // These are exactly the kinds that BaseInfoQuery rejects with an exception.
    case biMaterialType: case biModel: case biUnit: case biBrand: return false;
    default: return true;
  }
}

TBaseInfoQuery BaseInfoQuery(TBaseInfo kind, const QString& where) {
  TBaseInfoQuery q;
  // plain pads the select and order parts with spaces so they can be joined as they are, and
  // leaves WhereStr empty.
  auto plain = [&](const QString& table, const QString& order, const QString& caption) {
    q.sql.SelectStr = QStringLiteral("SELECT * FROM ") + table + QLatin1Char(' ');
    q.sql.OrderStr = QLatin1Char(' ') + order;
    q.caption = caption;
  };
  auto filtered = [&](const QString& table, const QString& order, const QString& caption) {
    plain(table, order, caption);
    // A blank or all-space condition leaves WhereStr empty, so every row is listed; any other
    // condition is used verbatim.
    q.sql.WhereStr = where.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + where + QLatin1Char(' ');
  };
  switch (kind) {
    case biEmployee: plain(TEmployeeEntity::tn(), TEmployeeEntity::fnEmployeeName(), QStringLiteral("员工")); break;
    case biDepartment: plain(TDepartmentEntity::tn(), TDepartmentEntity::fnDepartmentName(), QStringLiteral("部门")); break;
    case biVendor: filtered(TVendorEntity::tn(), TVendorEntity::fnVendorName(), QStringLiteral("供应商")); break;
    case biClient: plain(TClientEntity::tn(), TClientEntity::fnClientName(), QStringLiteral("客户")); break;
    case biStore:
      // only the operator's own stores can be chosen
      plain(TMStoreEntity::tn(), TMStoreEntity::fnStoreName(), QStringLiteral("仓库"));
      // The store picker ignores the caller's condition. With no authorised store the condition is
      // "1=0", so the picker lists nothing.
      q.sql.WhereStr = QLatin1Char(' ') + OperatorStoreCondition(TMStoreEntity::fnStoreId()) + QLatin1Char(' ');
      break;
    case biMovement: filtered(TMMovementEntity::tn(), TMMovementEntity::fnMovementName(), QStringLiteral("移动类型")); break;
    // The material picker reads vwMBatch rather than the Material table, sorted by material name.
    case biMaterial: filtered(QStringLiteral("vwMBatch"), TMaterialEntity::fnMaterialName(), QStringLiteral("物料")); break;
    case biProject: plain(TProjectEntity::tn(), TProjectEntity::fnProjectName(), QStringLiteral("工程")); break;
    default: throw EKorvathError(QStringLiteral("该类基础资料没有选择窗口！"));
  }
  return q;
}

QString MaterialPickerCondition(const TSqlDialect& dialect, const QString& column, const QVariant& value) {
  // The column name is pasted into the SQL unquoted and only the value is escaped by ContainsLike,
  // so the name must match this pattern: "Spec" passes and "Spec)" throws.
  static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!ident.match(column).hasMatch()) throw EKorvathError(QStringLiteral("字段名错误：") + column);
  // A null or invalid value becomes empty text. The LIKE then matches every non-null value and the
  // IS NULL branch covers the rest, so every row matches.
  const QString text = value.isNull() || !value.isValid() ? QString() : value.toString();
  return QStringLiteral("(%1 OR %2 IS NULL)").arg(dialect.ContainsLike(column, text), column);
}

QString MaterialPickerCondition(const QString& column, const QVariant& value) {
  const TSqlDialect& d = DM && DM->DBAgent() ? DM->DBAgent()->Dialect() : TSqlDialect::For(QXDBT_SQLITE);
  return MaterialPickerCondition(d, column, value);
}

QString SelectionValue(const QStringList& lines, const QString& name) {
  for (const QString& line : lines) {
    // The split is at the first '=', so a value may contain '=' itself: the line "Spec=a=b" looked
    // up as "spec" gives "a=b". The first matching line wins.
    const int eq = int(line.indexOf(QLatin1Char('=')));
    if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
  }
  return {};
}

namespace {
// A value that does not convert gives a default TCurrency rather than failing.
TCurrency Money(const QVariant& v) {
  bool ok = false;
  const TCurrency c = TCurrency::FromVariant(v, &ok);
  return ok ? c : TCurrency();
}
double Num(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  return ok ? d : 0;
}
int Int(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (ok) return n;
  // Falls back to parsing as a double and truncating toward zero: "12.9" gives 12, and "abc" gives
  // 0.
  const double d = text.trimmed().toDouble(&ok);  // decimals handed over as text
  return ok ? int(d) : 0;
}
}  // namespace

TMaterialInfo MaterialInfoFromSelection(const QStringList& lines) {
  TMaterialInfo m;
  if (lines.isEmpty()) return m;
  auto v = [&](const QString& name) { return SelectionValue(lines, name); };
  m.MaterialId = Int(v(QStringLiteral("MaterialId")));
  m.Barcode = v(QStringLiteral("Barcode"));
  m.MaterialName = v(QStringLiteral("MaterialName"));
  m.UnitName = v(QStringLiteral("UnitName"));
  m.Element = v(QStringLiteral("Element"));
  m.Spec = v(QStringLiteral("Spec"));
  m.Weight = Num(v(QStringLiteral("Weight")));
  m.PurchasePrice = Money(v(QStringLiteral("PurchasePrice")));
  m.StandardCost = Money(v(QStringLiteral("StandardCost")));
  m.AverageCost = Money(v(QStringLiteral("AverageCost")));
  m.RetailPrice = Money(v(QStringLiteral("RetailPrice")));
  m.MassPrice = Money(v(QStringLiteral("MassPrice")));
  m.BatchId = Int(v(QStringLiteral("BatchId")));
  return m;
}

namespace {
// The columns of vwMat that a TMaterialInfo holds.
QString MaterialInfoColumns() {
  // The position of each name here must match the index MaterialInfoFromColumns reads it from.
  return QStringLiteral("MaterialId, Barcode, MaterialCode, MaterialName, ModelName, UnitName, Element, Spec, Weight, PurchasePrice, "
                        "StandardCost, AverageCost, RetailPrice, MassPrice, Unit2Rate, Unit2Id");
}
}  // namespace

// A row of MaterialInfoColumns(), read by position.
static TMaterialInfo MaterialInfoFromColumns(const QVariantList& q) {
  // BatchId is not among the columns, so it stays 0.
  TMaterialInfo m;
  // Each cell goes through VarToStr before parsing, and Int and Num turn blank text into 0.
  auto text = [&](int i) { return TDBAgent::VarToStr(q.value(i)); };
  m.MaterialId = Int(text(0));
  m.Barcode = text(1);
  m.MaterialCode = text(2);
  m.MaterialName = text(3);
  m.ModelName = text(4);
  m.UnitName = text(5);
  m.Element = text(6);
  m.Spec = text(7);
  m.Weight = Num(text(8));
  m.PurchasePrice = Money(q.value(9));
  m.StandardCost = Money(q.value(10));
  m.AverageCost = Money(q.value(11));
  m.RetailPrice = Money(q.value(12));
  m.MassPrice = Money(q.value(13));
  m.Unit2Rate = Num(text(14));
  m.Unit2Id = Int(text(15));
  return m;
}

TMaterialInfo MaterialInfoFromRecord(const QSqlRecord& rec) {
  TMaterialInfo m;
  // Fields are read by name, so the order of the record's columns does not matter.
  auto value = [&](const char* name) { return rec.value(QLatin1String(name)); };
  auto text = [&](const char* name) { return TDBAgent::VarToStr(value(name)); };
  m.MaterialId = Int(text("MaterialId"));
  m.Barcode = text("Barcode");
  m.MaterialCode = text("MaterialCode");
  m.MaterialName = text("MaterialName");
  m.ModelName = text("ModelName");
  m.UnitName = text("UnitName");
  m.Element = text("Element");
  m.Spec = text("Spec");
  m.Weight = Num(text("Weight"));
  // money as the database holds it: DECIMAL and money columns come as text or numbers
  m.PurchasePrice = Money(value("PurchasePrice"));
  m.StandardCost = Money(value("StandardCost"));
  m.AverageCost = Money(value("AverageCost"));
  m.RetailPrice = Money(value("RetailPrice"));
  m.MassPrice = Money(value("MassPrice"));
  m.Unit2Rate = Num(text("Unit2Rate"));
  m.Unit2Id = Int(text("Unit2Id"));
  return m;
}

TMaterialInfo GetMaterialInfo(int materialId) {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  TMaterialInfo m;
  // When no row matches, m stays default-constructed with MaterialId 0.
  DM->DBAgent()->ForEachPrepared(QStringLiteral("select %1 from vwMat where MaterialId=?").arg(MaterialInfoColumns()), {materialId},
                                 [&m](const QVariantList& q) { m = MaterialInfoFromColumns(q); });
  return m;
}

TMaterialInfo FindMaterialInfo(TDBAgent& agent, const QString& field, const QVariant& value) {
  static const QStringList textColumns{QStringLiteral("Barcode"), QStringLiteral("MaterialCode"), QStringLiteral("MaterialName"),
                                       QStringLiteral("ModelName")};
  // A null or blank value is not searched at all.
  if (value.isNull() || value.toString().trimmed().isEmpty()) return {};
  QVariant key;
  QString column;
  if (field.compare(QLatin1String("MaterialId"), Qt::CaseInsensitive) == 0) {
    bool ok = false;
    // For MaterialId, text that is not an integer, such as "12a", means not found.
    const int id = value.toString().trimmed().toInt(&ok);
    if (!ok) return {};
    key = id;
    column = QStringLiteral("MaterialId");
  } else {
    // The field is matched case-insensitively against the fixed list, and the list's own spelling
    // is stored, so only these four names ever reach the SQL.
    for (const QString& c : textColumns)
      if (c.compare(field, Qt::CaseInsensitive) == 0) column = c;
    if (column.isEmpty()) return {};
    key = value.toString();
  }
  // two rows are enough to know the value is not unique
  // the statement's text is made once per column and kind of database
  static QHash<QString, QString> statements;
  // One statement text per column and database type, keyed as in "Barcode/<type number>".
  const QString cacheKey = column + QLatin1Char('/') + QString::number(int(agent.DBType()));
  auto sql = statements.constFind(cacheKey);
  if (sql == statements.constEnd())
    sql = statements.insert(cacheKey, agent.Dialect().TopN(QStringLiteral("%1 from vwMat where %2 = ?").arg(MaterialInfoColumns(), column), 2));
  TMaterialInfo m;
  const int found = agent.ForEachPrepared(*sql, {key}, [&m](const QVariantList& q) { m = MaterialInfoFromColumns(q); });
  // found is the row count: 0 means missing and 2 means ambiguous, for example two materials
  // sharing one barcode. Both give MaterialId 0.
  return found == 1 ? m : TMaterialInfo();
}

QList<int> OperatorStoreIds() {
  QList<int> ids;
  if (!App) return ids;
  // Entries are trimmed and parsed. Non-numeric entries are dropped, and a repeated id is kept
  // once, at its first position.
  for (const QString& s : App->FAuthorizedStores) {
    bool ok = false;
    const int id = s.trimmed().toInt(&ok);
    if (ok && !ids.contains(id)) ids << id;
  }
  return ids;
}

// The id list is rebuilt from App on each call.
bool StoreInSight(int storeId) { return OperatorStoreIds().contains(storeId); }

QString OperatorStoreCondition(const QString& column) {
  QStringList ids;
  for (int id : OperatorStoreIds()) ids << SqlNum(id);
  // "1=0" keeps the SQL valid while matching no row.
  if (ids.isEmpty()) return QStringLiteral("1=0");
  return column + QStringLiteral(" in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool CheckStoreRight(int storeId, bool raise) {
  // This matches the exact text QString::number produces, such as "5"; unlike OperatorStoreIds,
  // the entries are not trimmed here.
  if (App && App->FAuthorizedStores.contains(QString::number(storeId))) return true;
  if (!raise) return false;
  QString name;
  // The store's name is read only for the message; without a connection the message has an empty
  // name.
  if (DM && DM->DBAgent())
    name = DM->DBAgent()->GetFieldStr(QStringLiteral("Select %1 from %2 where %3=%4")
                                          .arg(TMStoreEntity::fnStoreName(), TMStoreEntity::tn(),
                                               TMStoreEntity::fnStoreId(), SqlNum(storeId)),
                                      QString());
  throw EKorvathError(QStringLiteral("您无权操作：") + name);
}
