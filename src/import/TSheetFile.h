#pragma once
// Spreadsheets that users hand the import: .xlsx, .xls and .csv (UTF-8, or GB18030 as
// Chinese spreadsheet programs save it). The reader is chosen by the file's first bytes,
// not by its name; the first sheet in workbook order is read. Cells come back as
// QString, double, bool, QDate, QTime or QDateTime; empty cells are invalid QVariants.
#include "TXlsxReader.h"

#include <QByteArray>
#include <QString>

enum class TSheetKind { Xlsx, Xls, Csv };

// What the bytes are; throws EKorvathError naming the file when they are none of the
// three (an empty file, an image, a program).
TSheetKind SheetKindOf(const QString& fileName, const QByteArray& head);

// Reads the first sheet; throws EKorvathError with a message that names the file and
// what is wrong with it.
TSheetRows ReadSheetFile(const QString& fileName);
TSheetRows ReadXlsFirstSheet(const QString& fileName);
// Comma-separated text: quotes around cells, doubled quotes inside them, line breaks in
// quoted cells; a UTF-8 byte-order mark or valid UTF-8, else GB18030.
TSheetRows ReadCsvText(const QString& fileName, const QByteArray& bytes);

// A cell as the text a text column takes: trimmed; a whole number without exponent or
// decimals (6901234567890, not 6.90123e+12), a date as 2016-03-07.
QString CellText(const QVariant& cell);
