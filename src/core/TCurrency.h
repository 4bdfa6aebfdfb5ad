#pragma once
// Money with four decimals, kept as whole ten-thousandths. Rounding is to even
// (banker's rounding) wherever a value with more decimals comes in.
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

class TCurrency {
public:
  static constexpr int64_t Scale = 10000;

  constexpr TCurrency() = default;
  static constexpr TCurrency FromRaw(int64_t raw) { TCurrency c; c.FRaw = raw; return c; }
  static TCurrency FromDouble(double value);
  static TCurrency FromInt(int64_t units) { return FromRaw(units * Scale); }
  // Parses "1234.5", "-0.0001", "1,234.50", "¥1.00", "1e3". ok=false on anything else.
  static TCurrency FromString(const QString& text, bool* ok = nullptr);
  // Numbers give their value, texts are parsed, NULL and anything else give 0.
  static TCurrency FromVariant(const QVariant& value, bool* ok = nullptr);

  int64_t Raw() const { return FRaw; }
  double ToDouble() const { return double(FRaw) / Scale; }
  // Plain decimal text with the given number of decimals (rounded to even), "." separator.
  QString ToString(int decimals = 4) const;
  // Shortest plain text: "12.5", "3", "-0.0001".
  QString ToShortString() const;
  // "¥1,234.50": yuan sign, thousands separators, two decimals.
  QString ToMoneyText() const;
  // Rounded to the given number of decimals (0..4), halves to even.
  TCurrency Rounded(int decimals) const;
  bool IsZero() const { return FRaw == 0; }

  TCurrency operator+(TCurrency o) const { return FromRaw(FRaw + o.FRaw); }
  TCurrency operator-(TCurrency o) const { return FromRaw(FRaw - o.FRaw); }
  TCurrency operator-() const { return FromRaw(-FRaw); }
  TCurrency& operator+=(TCurrency o) { FRaw += o.FRaw; return *this; }
  TCurrency& operator-=(TCurrency o) { FRaw -= o.FRaw; return *this; }
  // Amount times a quantity (a double), rounded to four decimals.
  TCurrency operator*(double factor) const;
  auto operator<=>(const TCurrency&) const = default;

private:
  int64_t FRaw = 0;
};

// Divides with rounding to even; the divisor is positive.
int64_t DivRoundEven(int64_t value, int64_t divisor);
