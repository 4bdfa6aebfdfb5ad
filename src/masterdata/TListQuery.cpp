/*
 * Splits a list window's query into its three parts, builds a plain select, and writes the query
 * builder's condition. Each term's field kind, taken from the catalogue or else from the type the
 * query reported, decides whether its value is quoted, checked as a number or turned into 1 or 0.
 */
#include "TListQuery.h"

#include "Entities.h"
#include "KorvathError.h"
#include "TSqlDialect.h"

#include <QMetaType>
#include <QRegularExpression>

// Cuts at each keyword in turn: "select a from t WHERE x=1 ORDER BY a" gives "select a from t ", "
// x=1 " and " a". "select a from t ORDER BY a" gives two pieces, and the second becomes the order
// part. The first piece always exists, even for empty text.
void SplitSQLText(const QString& sql, TSQLText& into) {
  static const QString where = QStringLiteral("WHERE");
  static const QString order = QStringLiteral("ORDER BY");
  QStringList pieces;
  int start = 0;
  for (int i = 0; i < sql.size();) {
    int len = 0;
    if (QStringView(sql).mid(i).startsWith(where)) len = int(where.size());
    else if (QStringView(sql).mid(i).startsWith(order)) len = int(order.size());
    if (len == 0) {
      ++i;
      continue;
    }
    pieces << sql.mid(start, i - start);
    i += len;
    start = i;
  }
  pieces << sql.mid(start);
  into.SelectStr = pieces[0];
  if (pieces.size() >= 2) {
    if (sql.contains(where)) into.WhereStr = pieces[1];
    else into.OrderStr = pieces[1];
  }
  if (pieces.size() >= 3) into.OrderStr = pieces[2];
}

QString SelectFieldsSQL(const QStringList& fields, const QString& table) {
  return QStringLiteral("select %1 from %2").arg(fields.join(QLatin1Char(',')), table);
}

namespace {
TFindFieldKind KindOfColumn(TColumnKind k) {
  switch (k) {
    case TColumnKind::String: return TFindFieldKind::Text;
    case TColumnKind::TDateTime: return TFindFieldKind::DateTime;
    case TColumnKind::Boolean: return TFindFieldKind::Boolean;
    default: return TFindFieldKind::Number;
  }
}
}  // namespace

// Three sources in order: the list's own table, then the first catalogue table with a column of
// that name, then the query's metatype, where any type not listed counts as text.
TFindFieldKind FindFieldKind(const QString& field, int queryMetaType, const QString& table) {
  if (const TEntityMeta* own = table.isEmpty() ? nullptr : CatalogueTable(table)) {
    const int i = own->IndexOf(field);
    if (i >= 0) return KindOfColumn(own->Fields().at(i).Kind());
  }
  for (const TEntityMeta* meta : CatalogueTables()) {
    const int i = meta->IndexOf(field);
    if (i >= 0) return KindOfColumn(meta->Fields().at(i).Kind());
  }
  switch (queryMetaType) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
      return TFindFieldKind::Number;
    case QMetaType::Bool: return TFindFieldKind::Boolean;
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime: return TFindFieldKind::DateTime;
    default: return TFindFieldKind::Text;
  }
}

const QStringList& FindOperatorNames() {
  static const QStringList names = {QStringLiteral("包含"), QStringLiteral("大于"), QStringLiteral("等于"),
                                    QStringLiteral("小于"), QStringLiteral("不等于"), QStringLiteral("大于或等于"),
                                    QStringLiteral("小于或等于")};
  return names;
}

// The two lists are parallel: a name's position in FindOperatorNames picks the SQL operator. "%"
// only marks the containment case that BuildFindFilter hands to the dialect.
QString ConvertOperator(const QString& name) {
  static const QStringList ops = {QStringLiteral("%"), QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<"),
                                  QStringLiteral("<>"), QStringLiteral(">="), QStringLiteral("<=")};
  const int i = FindOperatorNames().indexOf(name);
  return i < 0 ? QString() : ops[i];
}

QString BuildFindFilter(const QList<TFindTerm>& terms, const TSqlDialect& dialect) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  QStringList parts;
  for (const TFindTerm& t : terms) {
    // A break, not a continue: an incomplete term or an unknown operator ends the condition, so
    // every term after it is dropped.
    if (!t.Complete()) break;
    const QString op = ConvertOperator(t.op);
    if (op.isEmpty()) break;
    // Containment goes to the dialect for every kind, numbers and Booleans included.
    if (op == QLatin1String("%")) {
      parts << dialect.ContainsLike(t.field, t.value);
      continue;
    }
    switch (t.kind) {
      case TFindFieldKind::Text:
      case TFindFieldKind::DateTime:
        parts << t.field + op + QuotedStr(t.value);
        break;
      case TFindFieldKind::Number: {
        // The pattern takes "-3", "12." and ".5" but refuses "1e3" and "1,5"; the trimmed text is
        // written as typed.
        const QString v = t.value.trimmed();
        if (!number.match(v).hasMatch()) throw EKorvathError(QStringLiteral("“%1”的值必须是数字！").arg(t.title));
        parts << t.field + op + v;
        break;
      }
      case TFindFieldKind::Boolean: {
        const QString v = t.value.trimmed().toLower();
        QString b;
        if (v == QLatin1String("1") || v == QLatin1String("true") || v == QStringLiteral("是")) b = QStringLiteral("1");
        else if (v == QLatin1String("0") || v == QLatin1String("false") || v == QStringLiteral("否")) b = QStringLiteral("0");
        else throw EKorvathError(QStringLiteral("“%1”的值必须是是或否！").arg(t.title));
        parts << t.field + op + b;
        break;
      }
    }
  }
  return parts.join(QStringLiteral(" and "));
}
