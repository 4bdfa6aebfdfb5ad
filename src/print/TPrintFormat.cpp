/*
 * Turns values into the text a print-out shows. FormatPrintValue chooses by the format's form: an
 * empty format gives PrintValueText, and a leading '%' goes to FormatMoney or to a fixed picture
 * for FormatFloatPattern. A picture with '0' or '#' formats numbers, date letters go to
 * FormatDateTimePattern, and anything unmatched falls back to plain text. Rounding works on the
 * value's shortest decimal text, not on the binary double, so halves round away from zero as the
 * number reads.
 */
#include "TPrintFormat.h"

#include "KorvathApp.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {

// Expects bare digits with no sign or point: "1234567" gets a comma at index 4, then at 1, giving
// "1,234,567".
QString GroupThousands(QString digits) {
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

// |value| rounded half away from zero at the given decimals, from its shortest
// decimal form (so 2.675 rounds to 2.68): integer digits and decimal digits.
void DecimalRound(double value, int decimals, QString* intPart, QString* fracPart) {
  QString s = QLocale::c().toString(std::abs(value), 'f', QLocale::FloatingPointShortest);
  s.remove(QLatin1Char(','));
  QString i = s.section(QLatin1Char('.'), 0, 0);
  QString f = s.contains(QLatin1Char('.')) ? s.section(QLatin1Char('.'), 1) : QString();
  if (i.isEmpty()) i = QStringLiteral("0");
  // The first dropped digit decides: 2.675 at 2 decimals sees '5' in "675" and rounds up. Texts
  // with fewer decimals than asked are padded with zeros on the next line.
  bool roundUp = f.size() > decimals && f.at(decimals) >= QLatin1Char('5');
  f = f.left(decimals).leftJustified(decimals, QLatin1Char('0'));
  if (roundUp) {
    // Adds one across the integer and fraction digits together, carrying through nines: 9.995 at 2
    // decimals turns "999" into "000", and the prepended '1' makes "1000", so the parts become
    // "10" and "00".
    QString all = i + f;
    int k = all.size() - 1;
    while (k >= 0) {
      if (all[k] == QLatin1Char('9')) {
        all[k] = QLatin1Char('0');
        --k;
      } else {
        all[k] = QChar(all[k].unicode() + 1);
        break;
      }
    }
    if (k < 0) all.prepend(QLatin1Char('1'));
    i = all.left(all.size() - decimals);
    f = all.right(decimals);
  }
  while (i.size() > 1 && i.startsWith(QLatin1Char('0'))) i.remove(0, 1);
  *intPart = i;
  *fracPart = f;
}

bool IsDigitPictureChar(QChar c) {
  return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

QString Unquote(const QString& literal) {
  QString out;
  for (QChar c : literal)
    if (c != QLatin1Char('"') && c != QLatin1Char('\'')) out += c;
  return out;
}

// Any date letter in either case counts, so FormatPrintValue still requires a date value or a date
// text before it uses the date path.
bool IsDateFormat(const QString& f) {
  for (QChar c : f) {
    const QChar l = c.toLower();
    if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('h') || l == QLatin1Char('n') ||
        l == QLatin1Char('s') || l == QLatin1Char('m'))
      return true;
  }
  return false;
}

}  // namespace

// Counts other than 2 are rounded first, so the dropped digits are zero. The whole part is
// grouped, and the fraction is padded to four digits and cut to the count. The minus goes before
// the yen sign.
QString FormatMoney(const TCurrency& value, int decimals) {
  decimals = qBound(0, decimals, 4);
  if (decimals == 2) return value.ToMoneyText();
  const TCurrency r = value.Rounded(decimals);
  const int64_t raw = r.Raw() < 0 ? -r.Raw() : r.Raw();
  QString text = GroupThousands(QString::number(raw / TCurrency::Scale));
  if (decimals > 0) {
    const QString frac = QString::number(raw % TCurrency::Scale).rightJustified(4, QLatin1Char('0'));
    text += QLatin1Char('.') + frac.left(decimals);
  }
  return (r.Raw() < 0 ? QStringLiteral("-") : QString()) + QChar(0x00A5) + text;
}

// Only the first ';' section is read, so the sign always comes from the value. The picture runs
// from the first '#', '0' or '.' over digit characters, and the text around it is kept without
// quotes. A section with no picture prints as its text.
QString FormatFloatPattern(double value, const QString& pattern) {
  const QString section = pattern.section(QLatin1Char(';'), 0, 0);
  int start = -1;
  for (int i = 0; i < section.size(); ++i)
    if (section[i] == QLatin1Char('#') || section[i] == QLatin1Char('0') || section[i] == QLatin1Char('.')) {
      start = i;
      break;
    }
  if (start < 0) return Unquote(section);
  int end = start;
  while (end < section.size() && IsDigitPictureChar(section[end])) ++end;
  const QString prefix = Unquote(section.left(start));
  const QString suffix = Unquote(section.mid(end));
  const QString picture = section.mid(start, end - start);
  const int dot = picture.indexOf(QLatin1Char('.'));
  const QString intPic = dot < 0 ? picture : picture.left(dot);
  const QString fracPic = dot < 0 ? QString() : picture.mid(dot + 1);
  const int minInt = int(intPic.count(QLatin1Char('0')));
  const bool thousands = intPic.contains(QLatin1Char(','));
  const int minFrac = int(fracPic.count(QLatin1Char('0')));
  const int maxFrac = minFrac + int(fracPic.count(QLatin1Char('#')));

  QString i, f;
  DecimalRound(value, maxFrac, &i, &f);
  while (f.size() > minFrac && f.endsWith(QLatin1Char('0'))) f.chop(1);
  // Judged after rounding, so -0.001 under "0.00" prints "0.00" without a minus.
  const bool zero = i == QLatin1String("0") && f.count(QLatin1Char('0')) == f.size();
  if (i == QLatin1String("0") && minInt == 0) i.clear();
  if (i.size() < minInt) i = i.rightJustified(minInt, QLatin1Char('0'));
  if (thousands) i = GroupThousands(i);
  QString text = f.isEmpty() ? i : i + QLatin1Char('.') + f;
  if (value < 0 && !zero) text.prepend(QLatin1Char('-'));
  return prefix + text + suffix;
}

QString FormatDateTimePattern(const QDateTime& value, const QString& pattern) {
  // Translate the program's date letters (mm month, nn minutes) to Qt's, quoting the rest.
  QString qt;
  QString literal;
  const auto flushLiteral = [&] {
    if (literal.isEmpty()) return;
    qt += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    literal.clear();
  };
  // Runs of one letter map together in either case, and a run longer than four is cut to four. 'm'
  // always means month, so "yyyy-mm-dd hh:nn" becomes "yyyy'-'MM'-'dd' 'hh':'mm".
  for (int i = 0; i < pattern.size();) {
    const QChar c = pattern[i].toLower();
    int n = 1;
    while (i + n < pattern.size() && pattern[i + n].toLower() == c) ++n;
    QChar q;
    if (c == QLatin1Char('y')) q = QLatin1Char('y');
    else if (c == QLatin1Char('m')) q = QLatin1Char('M');
    else if (c == QLatin1Char('d')) q = QLatin1Char('d');
    else if (c == QLatin1Char('h')) q = QLatin1Char('h');
    else if (c == QLatin1Char('n')) q = QLatin1Char('m');
    else if (c == QLatin1Char('s')) q = QLatin1Char('s');
    if (q.isNull()) {
      literal += pattern.mid(i, n);
    } else {
      flushLiteral();
      qt += QString(n > 4 ? 4 : n, q);
    }
    i += n;
  }
  flushLiteral();
  return QLocale::c().toString(value, qt);
}

// Texts are trimmed and read with the C locale's point as the decimal sign. Infinities and NaN
// give no number, and so do dates, bools and all other types.
bool PrintValueNumber(const QVariant& value, double* number) {
  if (!value.isValid() || value.isNull()) return false;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      *number = value.toDouble();
      return std::isfinite(*number);
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
      if (ok && std::isfinite(d)) *number = d;
      return ok && std::isfinite(d);
    }
    default:
      return false;
  }
}

QString PrintValueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // 15 significant digits hide binary noise, so 0.1 + 0.2 prints "0.3". The d == 0 test also
      // catches -0.0, which prints as "0".
      return QString::number(d == 0 ? 0.0 : d, 'g', 15);
    }
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default: return value.toString();
  }
}

QString FormatPrintValue(const QVariant& value, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  const QString f = format.trimmed();
  if (f.isEmpty()) return PrintValueText(value);
  double number = 0;
  // Dates and bools never count as numbers, so '%' formats print them plainly.
  const bool numeric = value.typeId() != QMetaType::QDate && value.typeId() != QMetaType::QDateTime &&
                       value.typeId() != QMetaType::Bool && PrintValueNumber(value, &number);
  if (f.startsWith(QLatin1Char('%'))) {
    if (!numeric) return PrintValueText(value);
    const QChar kind = f.back().toLower();
    int decimals = 2;
    const int dot = f.indexOf(QLatin1Char('.'));
    // The digits between '.' and the final letter set the decimals, clamped to 0..10: "%.3n" gives
    // 3, and a format with no '.' gives 2.
    if (dot >= 0) decimals = qBound(0, f.mid(dot + 1, f.size() - dot - 2).toInt(), 10);
    switch (kind.unicode()) {
      case 'm': return FormatMoney(TCurrency::FromDouble(number), qMin(decimals, 4));
      case 'd': return FormatFloatPattern(number, QStringLiteral("0"));
      case 'g': return QString::number(number, 'g', 15);
      case 'n': return FormatFloatPattern(number, QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')));
      case 'f':
      case 'e':
      // Any other final letter, 'f' and 'e' included, gives fixed decimals.
      default: return FormatFloatPattern(number, QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
    }
  }
  if (numeric && (f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#')))) return FormatFloatPattern(number, f);
  if (IsDateFormat(f)) {
    QDateTime dt;
    // Texts go through StrToDateTime, while numeric values give no valid date and print plainly.
    if (value.typeId() == QMetaType::QDate) dt = value.toDate().startOfDay();
    else if (value.typeId() == QMetaType::QDateTime) dt = value.toDateTime();
    else if (value.typeId() == QMetaType::QString) dt = StrToDateTime(value.toString());
    if (dt.isValid()) return FormatDateTimePattern(dt, f);
  }
  return PrintValueText(value);
}
