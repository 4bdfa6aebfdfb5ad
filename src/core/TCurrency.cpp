/*
 * Fixed-point money held as a signed integer count of ten-thousandths, four decimals, with halves
 * rounded to even through DivRoundEven. Text is parsed digit by digit so decimal input stays
 * exact; doubles snap to the nearest ten-thousandth or go through their 15-digit text, and a
 * variant picks its path by type. Rounded underlies ToString, ToShortString and ToMoneyText.
 * Multiplying by a double scales the factor to millionths and works in 128-bit integers.
 */
#include "TCurrency.h"

#include <QLocale>
#include <cmath>

// Divides with truncation, then steps one away from zero when the remainder is over half the
// divisor, or exactly half with an odd quotient: 35/10 is 4, 25/10 is 2, -25/10 is -2 and -26/10
// is -3. Every caller here passes a positive divisor.
int64_t DivRoundEven(int64_t value, int64_t divisor) {
  int64_t q = value / divisor;
  int64_t r = value % divisor;
  if (r == 0) return q;
  const int64_t twice = 2 * (r < 0 ? -r : r);
  const int sign = value < 0 ? -1 : 1;
  if (twice > divisor || (twice == divisor && (q % 2 != 0))) q += sign;
  return q;
}

TCurrency TCurrency::FromDouble(double value) {
  // A whole number of ten-thousandths up to the double's own error (every amount the
  // program stores) needs no decimal text: below a million the 15-digit text has at
  // least nine decimals, and a value this close to n/10000 is written as exactly that.
  if (std::fabs(value) < 1e6) {
    // 1.015 * 10000 lands within a hair of 10150, so it is taken as exactly 1.0150 without
    // building any text.
    const double scaled = value * Scale;
    const double nearest = std::nearbyint(scaled);
    if (std::fabs(scaled - nearest) < 3e-6) return FromRaw(static_cast<int64_t>(nearest));
  }
  // Go through the shortest decimal text so that 1.015 is 1.015, not 1.01499999…
  bool ok = false;
  TCurrency c = FromString(QString::number(value, 'g', 15), &ok);
  if (ok) return c;
  // Reached when the text is refused, for example when it has more than 14 whole digits.
  return FromRaw(static_cast<int64_t>(std::nearbyint(value * Scale)));
}

TCurrency TCurrency::FromString(const QString& input, bool* ok) {
  if (ok) *ok = false;
  QString text = input.trimmed();
  // Thousands commas and both yen signs (U+00A5 and full-width U+FFE5) are removed, so "￥1,234.5"
  // reads as 1234.5.
  text.remove(QLatin1Char(',')).remove(QChar(0x00A5)).remove(QChar(0xFFE5));
  text = text.trimmed();
  if (text.isEmpty()) return {};
  bool neg = false;
  if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
    neg = text.startsWith(QLatin1Char('-'));
    text = text.mid(1);
  }
  int exp10 = 0;
  const int e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
  if (e >= 0) {
    bool eok = false;
    exp10 = text.mid(e + 1).toInt(&eok);
    if (!eok || exp10 > 18 || exp10 < -30) return {};
    text = text.left(e);
  }
  QString intPart = text, frac;
  const int dot = text.indexOf(QLatin1Char('.'));
  if (dot >= 0) { intPart = text.left(dot); frac = text.mid(dot + 1); }
  if (intPart.isEmpty() && frac.isEmpty()) return {};
  // Only ASCII digits pass, because the > '9' test refuses other scripts' digits that
  // QChar::isDigit accepts. An empty input, a lone "." or any other character leaves *ok false and
  // returns {}.
  for (QChar ch : intPart + frac)
    if (!ch.isDigit() || ch.unicode() > '9') return {};
  // Shift the decimal point by the exponent.
  QString digits = intPart + frac;
  // "1.5e2" gives digits 15 with the point at 3, padded to 150; "5e-3" gives the point at -2,
  // padded to 005 with the point at 0, which is 0.0050.
  int pointPos = intPart.size() + exp10;
  while (pointPos < 0) { digits.prepend(QLatin1Char('0')); ++pointPos; }
  while (pointPos > digits.size()) digits.append(QLatin1Char('0'));
  QString whole = digits.left(pointPos);
  QString fraction = digits.mid(pointPos);
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  if (whole.size() > 14) return {};  // beyond what the program keeps
  int64_t raw = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
  // Keep four decimals, round the rest to even.
  QString four = fraction.left(4).leftJustified(4, QLatin1Char('0'));
  raw += four.toLongLong();
  const QString rest = fraction.mid(4);
  if (!rest.isEmpty()) {
    const QChar first = rest.at(0);
    bool beyond = false;
    for (int i = 1; i < rest.size(); ++i)
      if (rest.at(i) != QLatin1Char('0')) beyond = true;
    // Rounds past the fourth decimal half to even: 0.00015 rounds up to 2, 0.00025 stays at 2, and
    // 0.000251 goes to 3. Because Scale is even, raw's parity is the parity of the fourth decimal,
    // and the sign is applied afterwards so rounding is symmetric.
    if (first > QLatin1Char('5') || (first == QLatin1Char('5') && (beyond || raw % 2 != 0))) raw += 1;
  }
  if (ok) *ok = true;
  return FromRaw(neg ? -raw : raw);
}

TCurrency TCurrency::FromVariant(const QVariant& value, bool* ok) {
  // NULL gives {} with *ok true. Whole-number types, bool and char included, go through FromInt,
  // and only the text path can set *ok false.
  if (ok) *ok = true;
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::Char: case QMetaType::Bool:
      return FromInt(value.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
      return FromDouble(value.toDouble());
    default:
      return FromString(value.toString(), ok);
  }
}

TCurrency TCurrency::Rounded(int decimals) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  int64_t unit = 1;
  // unit is 10 to the power of (4 - decimals): 2 decimals give 100, so raw 12350 (1.2350) becomes
  // 124 * 100, which is 1.24.
  for (int i = decimals; i < 4; ++i) unit *= 10;
  return FromRaw(DivRoundEven(FRaw, unit) * unit);
}

QString TCurrency::ToString(int decimals) const {
  if (decimals > 4) decimals = 4;
  if (decimals < 0) decimals = 0;
  const TCurrency r = Rounded(decimals);
  // Sign and magnitude are formatted separately, so -1.2345 with 2 decimals gives -1.23 and a
  // value that rounds to zero has no minus.
  const int64_t a = r.FRaw < 0 ? -r.FRaw : r.FRaw;
  QString s = QString::number(a / Scale);
  if (decimals > 0) {
    QString frac = QString::number(a % Scale).rightJustified(4, QLatin1Char('0')).left(decimals);
    s += QLatin1Char('.') + frac;
  }
  return (r.FRaw < 0 ? QStringLiteral("-") : QString()) + s;
}

QString TCurrency::ToShortString() const {
  QString s = ToString(4);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString TCurrency::ToMoneyText() const {
  const TCurrency r = Rounded(2);
  const int64_t a = r.FRaw < 0 ? -r.FRaw : r.FRaw;
  QString whole = QString::number(a / Scale);
  // Inserts commas every three digits from the right and puts the yen sign after any minus, so
  // -1234567.891 gives -¥1,234,567.89.
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  const QString frac = QString::number((a % Scale) / 100).rightJustified(2, QLatin1Char('0'));
  return (r.FRaw < 0 ? QStringLiteral("-") : QString()) + QChar(0x00A5) + whole + QLatin1Char('.') + frac;
}

TCurrency TCurrency::operator*(double factor) const {
  // Exact enough for quantities with up to six decimals: scale the factor to an integer.
  const double scaled = std::nearbyint(factor * 1e6);
  if (std::fabs(scaled) < 9e12 && std::fabs(double(FRaw)) < 9e12) {
    const __int128 prod = static_cast<__int128>(FRaw) * static_cast<int64_t>(scaled);
    // divide by 1e6 with rounding to even
    const __int128 d = 1000000;
    __int128 q = prod / d, r = prod % d;
    if (r != 0) {
      __int128 twice = 2 * (r < 0 ? -r : r);
      if (twice > d || (twice == d && (q % 2 != 0))) q += (prod < 0 ? -1 : 1);
    }
    return FromRaw(static_cast<int64_t>(q));
  }
  return FromDouble(ToDouble() * factor);
}
