#pragma once
// Reads the cells of the first worksheet of an .xlsx file (shared strings, inline
// strings in one or several runs, numbers, booleans). A number whose cell format shows
// a date or a time comes back as QDate, QTime or QDateTime, as the format shows it.
// Throws EKorvathError on a file that is not one.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

using TSheetRows = QList<QVariantList>;  // row by row, cells by column; empty cells invalid
TSheetRows ReadXlsxFirstSheet(const QString& fileName);

// What a cell's number format shows its number as (also used by the .xls reader).
enum class TNumberShown { Number, Date, Time, DateTime };
// A format code ("yyyy-mm-dd", "h:mm", "#,##0.00"): outside quoted texts, escaped
// characters and bracketed sections, the letters of dates and times decide.
TNumberShown NumberShownByCode(const QString& code);
// The built-in formats (ids below 164), the East Asian date formats included.
TNumberShown NumberShownByBuiltIn(int id);
// A serial number (days since the workbook's epoch) as what its format shows: QDate,
// QTime or QDateTime; numbers out of the date range stay numbers.
QVariant SerialAsShown(double serial, TNumberShown shown, bool date1904);
