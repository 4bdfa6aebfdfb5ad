/*
 * Turns the operation journal's data into what its window shows: a SQL condition from the filter
 * fields, and readable views of an entry's JSON detail, which carries a "before" and an "after"
 * object. A side counts as a bill when it has both "lines" and "code". Bills are summarised by
 * line count and money; other rows are summarised by their scalar fields from
 * `JournalFieldChanges`, with the remaining top-level keys as a fallback.
 */
#include "JournalView.h"

#include "TSqlDialect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// An empty text, invalid JSON or a top-level value that is not an object all give an empty object,
// so callers see "no detail" instead of an error.
QJsonObject Parse(const QString& detail) {
  if (detail.isEmpty()) return {};
  return QJsonDocument::fromJson(detail.toUtf8()).object();
}

// Numbers use up to 15 significant digits, so 150 gives "150" and 0.1 gives "0.1". Strings are
// returned as they are; booleans, null and missing values give an empty string.
QString Text(const QJsonValue& v) {
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

bool IsBill(const QJsonObject& side) { return side.contains(QStringLiteral("lines")) && side.contains(QStringLiteral("code")); }

TJournalBillSide BillSide(const QJsonObject& o) {
  TJournalBillSide s;
  // A side that is not a bill keeps `present` false and empty fields.
  if (!IsBill(o)) return s;
  s.present = true;
  s.code = o.value(QStringLiteral("code")).toString();
  s.date = o.value(QStringLiteral("date")).toString();
  s.remark = o.value(QStringLiteral("remark")).toString();
  s.count = Text(o.value(QStringLiteral("count")));
  s.amount = Text(o.value(QStringLiteral("amount")));
  s.money = Text(o.value(QStringLiteral("money")));
  for (const QJsonValue& l : o.value(QStringLiteral("lines")).toArray()) {
    QStringList cells;
    // Each line is an array of cells; a line that is not an array gives an empty cell list.
    for (const QJsonValue& c : l.toArray()) cells << Text(c);
    s.lines << cells;
  }
  return s;
}
}  // namespace

QString JournalFilterWhere(const TJournalFilter& f, const TSqlDialect& dialect) {
  QStringList parts;
  // times are stored as "yyyy-MM-dd hh:mm:ss" text on every kind: the range compares text
  if (f.from.isValid()) parts << QStringLiteral("OpTime >= ") + QuotedStr(f.from.toString(QStringLiteral("yyyy-MM-dd")));
  // The end day is made exclusive on the next day, so a "to" of day N becomes `OpTime < day N+1`
  // and times late on day N still match.
  if (f.to.isValid()) parts << QStringLiteral("OpTime < ") + QuotedStr(f.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
  // Texts are trimmed first; a text that is empty after trimming adds no condition.
  if (!f.operatorName.trimmed().isEmpty()) parts << QStringLiteral("OperatorName = ") + QuotedStr(f.operatorName.trimmed());
  if (!f.action.trimmed().isEmpty()) parts << QStringLiteral("Action = ") + QuotedStr(f.action.trimmed());
  // The two `ContainsLike` tests are parenthesised so the `Or` does not break the conditions
  // joined by `And`.
  if (!f.object.trimmed().isEmpty())
    parts << QStringLiteral("(%1 Or %2)").arg(dialect.ContainsLike(QStringLiteral("ObjectKind"), f.object.trimmed()),
                                              dialect.ContainsLike(QStringLiteral("ObjectCode"), f.object.trimmed()));
  // No filter set gives an empty string.
  return parts.join(QStringLiteral(" And "));
}

QString JournalDetailSummary(const QString& detail) {
  const QJsonObject d = Parse(detail);
  if (d.isEmpty()) return {};
  const QJsonObject b = d.value(QStringLiteral("before")).toObject(), a = d.value(QStringLiteral("after")).toObject();
  if (IsBill(b) || IsBill(a)) {
    // A missing side reads "无"; otherwise the side's line count and money are shown.
    auto side = [](const QJsonObject& s) {
      return s.isEmpty() ? QStringLiteral("无") : QStringLiteral("%1 行，金额 %2").arg(Text(s.value(QStringLiteral("count"))), Text(s.value(QStringLiteral("money"))));
    };
    // With only one side present (creation or deletion), that side alone is shown, without an
    // arrow.
    if (b.isEmpty()) return side(a);
    if (a.isEmpty()) return side(b);
    return side(b) + QStringLiteral(" → ") + side(a);
  }
  QStringList parts;
  for (const QStringList& c : JournalFieldChanges(detail)) {
    // An empty before value shows only the after value. An empty after value shows only the before
    // value, but only when the whole after side is missing; otherwise the arrow form is used.
    if (c.value(1).isEmpty()) parts << c.value(0) + QStringLiteral("：") + c.value(2);
    else if (c.value(2).isEmpty() && a.isEmpty()) parts << c.value(0) + QStringLiteral("：") + c.value(1);
    else parts << c.value(0) + QStringLiteral("：") + c.value(1) + QStringLiteral(" → ") + c.value(2);
  }
  // When neither side has scalar fields, the other top-level keys of the detail are listed with
  // their values.
  if (parts.isEmpty())
    for (auto it = d.begin(); it != d.end(); ++it)
      if (it.key() != QLatin1String("before") && it.key() != QLatin1String("after")) parts << it.key() + QStringLiteral("：") + Text(it.value());
  return parts.join(QStringLiteral("；"));
}

bool JournalBillSides(const QString& detail, TJournalBillSide& before, TJournalBillSide& after) {
  const QJsonObject d = Parse(detail);
  // Both outputs are always overwritten, so values left from an earlier call never leak through.
  before = BillSide(d.value(QStringLiteral("before")).toObject());
  after = BillSide(d.value(QStringLiteral("after")).toObject());
  return before.present || after.present;
}

QList<QStringList> JournalFieldChanges(const QString& detail) {
  const QJsonObject d = Parse(detail);
  const QJsonObject b = d.value(QStringLiteral("before")).toObject(), a = d.value(QStringLiteral("after")).toObject();
  // Before's keys come first (`QJsonObject` keys are sorted), then keys found only in after. A key
  // missing on one side shows as an empty text there.
  QStringList keys = b.keys();
  for (const QString& k : a.keys())
    if (!keys.contains(k)) keys << k;
  QList<QStringList> rows;
  for (const QString& k : keys) {
    const QJsonValue vb = b.value(k), va = a.value(k);
    // Rows where either side holds an object or an array (such as bill lines) are skipped; only
    // scalar columns are listed.
    if (vb.isObject() || vb.isArray() || va.isObject() || va.isArray()) continue;
    rows << QStringList{k, Text(vb), Text(va)};
  }
  return rows;
}
