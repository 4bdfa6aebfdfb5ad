/*
 * Shared helpers for windows: month bounds, zero padding, lookups in value lists, joining SQL
 * parts, amounts in Chinese capital numerals, column sums over a model or a TMemTable, privilege
 * checks, and writing a model's rows to an .xlsx workbook through libxlsxwriter. The sums find
 * their columns by header name through ModelFieldColumn. ExactNumber and ExactNumberText cut
 * doubles to 15 significant digits, and WriteXlsx uses them together with the local date parser
 * ExportDateTime. Nothing keeps state between calls; WriteXlsx throws EKorvathError when it fails
 * or is cancelled.
 */
#include "QXUtils.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TMemTable.h"
#include "TMessages.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <xlsxwriter.h>

QDate FirstDayOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }
// Going through the first day means no table of month lengths is needed: 2016-02-10 gives
// 2016-03-01 minus one day, which is 2016-02-29.
QDate LastDayOfMonth(const QDate& d) { return FirstDayOfMonth(d).addMonths(1).addDays(-1); }
QString FirstDayOfMonthStr(const QDate& d) { return DateToStr(FirstDayOfMonth(d)); }
QString LastDayOfMonthStr(const QDate& d) { return DateToStr(LastDayOfMonth(d)); }

// A text already at or beyond the length is returned whole and never cut: ("12345", 3) stays
// "12345", while ("7", 3) becomes "007".
QString PadLeftZero(const QString& text, int length) {
  return text.size() >= length ? text : text.rightJustified(length, QLatin1Char('0'));
}

// Uses QVariant equality and stops at the first match; an empty list gives false.
bool ValueInList(const QVariantList& values, const QVariant& value) {
  for (const QVariant& v : values)
    if (v == value) return true;
  return false;
}

// Each line is split at its first '=', so a value may itself contain '='. The name of the first
// line whose value matches is returned; the result is empty when no line matches or a line has no
// '='.
QString NameOfValue(const QStringList& lines, const QString& value) {
  for (const QString& l : lines) {
    const int eq = l.indexOf(QLatin1Char('='));
    if (eq >= 0 && l.mid(eq + 1) == value) return l.left(eq);
  }
  return {};
}

// WhereStr may begin with AND and may leave out WHERE, and OrderStr may leave out ORDER BY. Select
// "SELECT * FROM t", where "AND a=1" and order "b" give "SELECT * FROM t  WHERE  a=1  ORDER BY b";
// the doubled blanks come from the joins.
QString BuildSQL(const TSQLText& sql) {
  QString where = sql.WhereStr.trimmed();
  if (!where.isEmpty()) {
    if (where.startsWith(QLatin1String("AND"), Qt::CaseInsensitive)) where = where.mid(3);
    if (!where.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive)) where = QStringLiteral(" WHERE ") + where;
  }
  QString order = sql.OrderStr.trimmed();
  if (!order.isEmpty() && !order.startsWith(QLatin1String("ORDER BY"), Qt::CaseInsensitive))
    order = QStringLiteral(" ORDER BY ") + order;
  return sql.SelectStr + QLatin1Char(' ') + where + QLatin1Char(' ') + order;
}

// Blanks around the text are allowed and the text must fit an int. A text that parses to
// 2147483647, the largest int, is refused as well.
bool IsIntegerText(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok && n != 2147483647;
}

// Writes the sign as 负, then whole yuan in four-digit groups (万亿, 亿, 万, units), then 角 and 分.
QString MoneyToChinese(bool withUnits, const TCurrency& amount) {
  static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
  static const QString posUnits[4] = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QString()};
  static const QString groupUnits[4] = {QStringLiteral("万亿"), QStringLiteral("亿"), QStringLiteral("万"), QString()};
  if (amount.Raw() < 0) return QStringLiteral("负") + MoneyToChinese(withUnits, -amount);
  // whole fen, rounded before the split
  const int64_t fen = DivRoundEven(amount.Raw(), 100);
  if (fen == 0) return withUnits ? QStringLiteral("零元整") : QStringLiteral("零");
  int64_t whole = fen / 100;
  const int f = int(fen % 100);
  int64_t groups[4];
  // groups[0] is the highest (万亿) group and groups[3] holds the units, so 10005 splits into 0, 0,
  // 1, 5.
  for (int g = 3; g >= 0; --g) { groups[g] = whole % 10000; whole /= 10000; }

  QString text[4];
  bool startsZero[4];
  for (int g = 0; g < 4; ++g) {
    startsZero[g] = false;
    if (groups[g] == 0) continue;
    // Inside a group, a run of zeros between digits becomes one 零 and trailing zeros disappear. A
    // leading zero is only recorded in startsZero. So 1001 is 壹仟零壹 and 1000 is 壹仟.
    const int d[4] = {int(groups[g] / 1000), int(groups[g] / 100 % 10), int(groups[g] / 10 % 10), int(groups[g] % 10)};
    bool seenNonZero = false, pendingZero = false;
    if (d[0] == 0) startsZero[g] = true;
    for (int p = 0; p < 4; ++p) {
      if (d[p] == 0) {
        if (seenNonZero) pendingZero = true;
        continue;
      }
      if (pendingZero) { text[g] += digits.at(0); pendingZero = false; }
      text[g] += digits.at(d[p]) + posUnits[p];
      seenNonZero = true;
    }
  }
  QString result;
  bool higherNonEmpty = false, gapSinceNonEmpty = false;
  for (int g = 0; g < 4; ++g) {
    if (text[g].isEmpty()) {
      if (higherNonEmpty) gapSinceNonEmpty = true;
      continue;
    }
    // A 零 joins two groups when the lower group starts with zero or an all-zero group lies between
    // them: 10005 is 壹万零伍 and 100000005 is 壹亿零伍.
    if (higherNonEmpty && (startsZero[g] || gapSinceNonEmpty)) result += digits.at(0);
    result += text[g] + groupUnits[g];
    higherNonEmpty = true;
    gapSinceNonEmpty = false;
  }
  // 元 follows only when there are whole yuan, so 0.05 gives 零伍分 with no 元.
  if (withUnits && !result.isEmpty()) result += QStringLiteral("元");

  // With 分 but no 角, a 零 comes before the fraction (3.05 gives 叁元零伍分). A fraction that ends in 角
  // takes 整 (12.30 gives 壹拾贰元叁角整). When there is no fraction, 整 is added only with units.
  QString fraction;
  bool fractionStartsZero = false;
  if (f % 10 > 0) fraction = digits.at(f % 10) + QStringLiteral("分");
  if (f / 10 > 0) fraction = digits.at(f / 10) + QStringLiteral("角") + fraction;
  else fractionStartsZero = true;
  if (fraction.isEmpty()) {
    if (withUnits) result += QStringLiteral("整");
  } else {
    if (fractionStartsZero) result += digits.at(0);
    result += fraction;
    if (fraction.endsWith(QStringLiteral("角"))) result += QStringLiteral("整");
  }
  return result;
}

// Accepts the two corners in either order and returns the rectangle that contains both; QRect
// counts the bottom-right point as inside.
QRect OrderRect(const QPoint& a, const QPoint& b) {
  return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

// A file that cannot be opened for reading, including a missing one, counts as 0 bytes.
qint64 FileSizeOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return f.size();
}

// When a column has a UserRole header, that is the only name tried for it; the display text is
// checked only for columns without one. The first match wins, and the result is -1 for a null
// model or when nothing matches.
int ModelFieldColumn(const QAbstractItemModel* model, const QString& field) {
  if (!model) return -1;
  for (int c = 0; c < model->columnCount(); ++c) {
    const QVariant name = model->headerData(c, Qt::Horizontal, Qt::UserRole);
    if (name.isValid() ? name.toString() == field : model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == field)
      return c;
  }
  return -1;
}

namespace {
// Skips invalid and NULL values. With a key, a row whose key text equals the key of the last
// counted row is skipped: keys A, A, B with values 5, 5, 3 give 8. Only adjacent repeats are
// caught, and NULL keys neither skip a row nor change the last key.
double SumColumn(int rows, const std::function<QVariant(int)>& value, const std::function<QVariant(int)>& key) {
  double sum = 0;
  QVariant lastKey = 0;
  for (int r = 0; r < rows; ++r) {
    const QVariant v = value(r);
    if (!v.isValid() || v.isNull()) continue;
    if (key) {
      const QVariant k = key(r);
      if (!k.isNull() && k.isValid()) {
        if (k.toString() == lastKey.toString()) continue;
        lastKey = k;
      }
    }
    sum += v.toDouble();
  }
  return sum;
}
}  // namespace

double SumDataSetField(const QAbstractItemModel* model, const QString& field, const QString& keyField) {
  const int col = ModelFieldColumn(model, field);
  if (col < 0) return 0;
  const int keyCol = keyField.isEmpty() ? -1 : ModelFieldColumn(model, keyField);
  // The lambdas hold references to col, keyCol and model, so they are only valid while this call
  // runs; EditRole supplies the stored values.
  auto value = [&](int r) { return model->data(model->index(r, col), Qt::EditRole); };
  std::function<QVariant(int)> key;
  if (keyCol >= 0) key = [&](int r) { return model->data(model->index(r, keyCol), Qt::EditRole); };
  return SumColumn(model->rowCount(), value, key);
}

double SumDataSetField(const TMemTable* table, const QString& field, const QString& keyField) {
  if (!table || table->FieldIndex(field) < 0) return 0;
  const int col = table->FieldIndex(field);
  const int keyCol = keyField.isEmpty() ? -1 : table->FieldIndex(keyField);
  auto value = [&](int r) { return table->Value(r, col); };
  std::function<QVariant(int)> key;
  if (keyCol >= 0) key = [&](int r) { return table->Value(r, keyCol); };
  return SumColumn(table->RecordCount(), value, key);
}

// Blanks, both ASCII and full-width U+3000, are removed before an exact, case-sensitive lookup, so
// "销售 单据" matches the grant "销售单据". The warning quotes the name without its blanks.
bool CheckRight(const QStringList& grants, const QString& privilege, bool showMessage) {
  QString name = privilege.trimmed();
  name.remove(QLatin1Char(' '));
  name.remove(QChar(0x3000));  // full-width blank
  if (!name.isEmpty() && grants.contains(name)) return true;
  if (showMessage) Msg().Warning(QStringLiteral("对不起,你没有操作“") + name + QStringLiteral("”功能的权限!"));
  return false;
}

// ---- spreadsheet export

QString ExactNumberText(double value) {
  // NaN and infinities give an empty text; 0 and -0.0 give "0".
  if (!std::isfinite(value)) return QString();
  if (value == 0) return QStringLiteral("0");
  QString text = QString::number(value, 'g', 15);
  // When 'g' chose an exponent, the number is written again in fixed notation with 14 minus the
  // decimal exponent as the count of decimals, then trailing zeros are trimmed. 1e-05 has exponent
  // -5, gets 19 decimals and trims to 0.00001; 1e+20 gets 0 decimals.
  if (text.contains(QLatin1Char('e'))) {
    // no exponent: fixed notation with the same 15 significant digits
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    text = QString::number(value, 'f', qMax(0, 14 - exponent));
    if (text.contains(QLatin1Char('.'))) {
      while (text.endsWith(QLatin1Char('0'))) text.chop(1);
      if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
  }
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// to_chars in general format with precision 15 writes the same digits as the 'g' 15 text, and
// from_chars reads back the double nearest to them. If parsing fails, the input is returned
// unchanged.
double ExactNumber(double value) {
  if (!std::isfinite(value)) return value;
  // the double nearest to the 15-digit text, without building a QString per cell
  char text[40];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  double exact = value;
  std::from_chars(text, written.ptr, exact);
  return exact;
}

namespace {
// A date or date-time cell: a date value, or the text form the program stores dates in.
bool ExportDateTime(const QVariant& raw, QDateTime& into) {
  // QDateTime and QDate values are taken as they are, a date becoming midnight. A string must
  // match one of the two stored layouts exactly, and any other type is not a date.
  const int t = raw.typeId();
  if (t == QMetaType::QDateTime) into = raw.toDateTime();
  else if (t == QMetaType::QDate) into = QDateTime(raw.toDate(), QTime(0, 0));
  else if (t == QMetaType::QString) {
    // "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss", read digit by digit (one per cell of a
    // long list: no format parser)
    const QString s = raw.toString();
    // Only lengths 10 and 19 with the separators in place get through. number() returns -1 for any
    // non-digit, which makes the QDate or QTime invalid, so "2016-0a-07" is refused.
    const bool withTime = s.size() == 19;
    if ((s.size() != 10 && !withTime) || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return false;
    if (withTime && (s[10] != QLatin1Char(' ') || s[13] != QLatin1Char(':') || s[16] != QLatin1Char(':'))) return false;
    auto number = [&](int from, int length) {
      int n = 0;
      for (int i = from; i < from + length; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
      }
      return n;
    };
    const QDate d(number(0, 4), number(5, 2), number(8, 2));
    const QTime time = withTime ? QTime(number(11, 2), number(14, 2), number(17, 2)) : QTime(0, 0);
    if (!d.isValid() || !time.isValid()) return false;
    into = QDateTime(d, time);
  } else {
    return false;
  }
  // Dates before 1900 are refused here, so WriteXlsx falls through and writes them as text.
  return into.isValid() && into.date().year() >= 1900;
}
}  // namespace

// libxlsxwriter builds the workbook in memory and writes it in workbook_close, so file errors only
// appear at the end. Row 0 holds the titles, and model row r goes to sheet row r + 1; the order of
// columns comes from columns[], not from the model.
void WriteXlsx(const QString& fileName, const QAbstractItemModel* model, const QList<TExportColumn>& columns, bool allText,
               const std::function<bool(int)>& progress) {
  const QByteArray path = QFile::encodeName(fileName);
  lxw_workbook* wb = workbook_new(path.constData());
  if (!wb) throw EKorvathError(QStringLiteral("无法创建文件：") + fileName);
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* textFormat = workbook_add_format(wb);
  format_set_num_format(textFormat, "@");
  lxw_format* dateFormat = workbook_add_format(wb);
  format_set_num_format(dateFormat, "yyyy-mm-dd");
  lxw_format* dateTimeFormat = workbook_add_format(wb);
  format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
  // With allText, every cell, the titles and each column's default format use the "@" text format.
  // Otherwise only dates carry a format.
  lxw_format* cellFormat = allText ? textFormat : nullptr;
  // widths from the screen (about 7 pixels a character); text columns keep their format
  for (int c = 0; c < columns.size(); ++c) {
    // Converts screen pixels at about 7 per character, so 140 pixels gives a width of 20; a width
    // of 0 or less keeps the sheet default.
    const double width = columns[c].width > 0 ? columns[c].width / 7.0 : LXW_DEF_COL_WIDTH;
    worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, cellFormat);
  }
  auto writeText = [&](int row, int col, const QString& s) {
    const QByteArray u = s.toUtf8();
    worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), u.constData(), cellFormat);
  };
  for (int c = 0; c < columns.size(); ++c) writeText(0, c, columns[c].title);
  const int rows = model->rowCount();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns.size(); ++c) {
      const QModelIndex idx = model->index(r, columns[c].column);
      const QVariant raw = model->data(idx, Qt::EditRole);
      if (!raw.isValid() || raw.isNull()) continue;
      const int t = raw.typeId();
      const bool integral = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong ||
                            t == QMetaType::Short || t == QMetaType::UShort;
      const bool floating = t == QMetaType::Double || t == QMetaType::Float;
      QDateTime dt;
      if (integral || floating) {
        const double number = floating ? ExactNumber(raw.toDouble()) : raw.toDouble();
        if (allText) writeText(r + 1, c, floating ? ExactNumberText(raw.toDouble()) : raw.toString());
        else worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), number, nullptr);
      } else if ((t != QMetaType::QString || columns[c].textAsDate) && ExportDateTime(raw, dt)) {
        if (allText) {
          writeText(r + 1, c, DateTimeToStr(dt));
        } else {
          lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(), double(dt.time().second())};
          // A value at exactly midnight gets the date-only format, so one date-time column can mix
          // both formats.
          worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &x, dt.time() == QTime(0, 0) ? dateFormat : dateTimeFormat);
        }
      } else if (t == QMetaType::QString) {
        writeText(r + 1, c, raw.toString());
      } else {
        // Any other type, bool for example, is written as the model's display text.
        writeText(r + 1, c, model->data(idx, Qt::DisplayRole).toString());
      }
    }
    // progress receives the number of data rows written so far. On cancel, the partial workbook is
    // still closed before the file is deleted and the exception thrown.
    if (progress && !progress(r + 1)) {
      workbook_close(wb);
      QFile::remove(fileName);
      throw EKorvathError(QStringLiteral("导出已取消"));
    }
  }
  // Closing is what writes the file; lxw_strerror turns its error code into the text of the
  // exception.
  const lxw_error err = workbook_close(wb);
  if (err != LXW_NO_ERROR)
    throw EKorvathError(QStringLiteral("无法写入文件：") + fileName + QStringLiteral("（") + QString::fromUtf8(lxw_strerror(err)) + QStringLiteral("）"));
}
