#pragma once
// Display formats of the print-outs.
//   "%.2m"      money: ¥1,234.50 (yuan sign, thousands separators; "%.Nm" for N decimals)
//   "%.2f"      fixed decimals; "%.2n" the same with thousands separators; "%d" whole numbers
//   "#.00"      picture formats: '0' a digit always shown, '#' a digit shown when needed,
//               ',' thousands separators, text around the digits kept ("#.00" gives ".00"
//               for 0 and "2045.50" for 2045.5; "0.00##" two to four decimals)
//   "yyyy年mm月dd", "yyyy-mm-dd hh:nn"   dates (mm month, nn minutes)
// Values without a format print in their plain form: numbers in the shortest form,
// dates in the program's fixed date format, NULL as nothing.
#include "TCurrency.h"

#include <QString>
#include <QVariant>

QString FormatMoney(const TCurrency& value, int decimals = 2);
QString FormatFloatPattern(double value, const QString& pattern);
QString FormatDateTimePattern(const QDateTime& value, const QString& pattern);
// A value as a print-out shows it, with the object's display format (may be empty).
QString FormatPrintValue(const QVariant& value, const QString& format);
// Plain text of a value (no format).
QString PrintValueText(const QVariant& value);
// The number in a value (numbers, and texts that hold a number); false when none.
bool PrintValueNumber(const QVariant& value, double* number);
