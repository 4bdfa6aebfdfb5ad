#pragma once
// Reads the cells of the first worksheet of an .xlsx file (shared strings, inline
// strings, numbers, booleans). Throws EKorvathError on a file that is not one.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

using TSheetRows = QList<QVariantList>;  // row by row, cells by column; empty cells invalid
TSheetRows ReadXlsxFirstSheet(const QString& fileName);
