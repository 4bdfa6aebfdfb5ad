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
