#pragma once
// Routines that many windows share (no widgets here: those are in QXWidgets.h).
#include "TCurrency.h"

#include <QDate>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAbstractItemModel;
class TMemTable;

struct TSQLText {
  QString SelectStr;
  QString WhereStr;
  QString OrderStr;
};

QDate FirstDayOfMonth(const QDate& d);
QDate LastDayOfMonth(const QDate& d);
QString FirstDayOfMonthStr(const QDate& d);
QString LastDayOfMonthStr(const QDate& d);
QString PadLeftZero(const QString& text, int length);
inline QString PadLeftZero(qint64 n, int length) { return PadLeftZero(QString::number(n), length); }
bool ValueInList(const QVariantList& values, const QVariant& value);
QString NameOfValue(const QStringList& nameValueLines, const QString& value);
QString BuildSQL(const TSQLText& sql);
bool IsIntegerText(const QString& text);
QString MoneyToChinese(bool withUnits, const TCurrency& amount);
QRect OrderRect(const QPoint& a, const QPoint& b);
qint64 FileSizeOf(const QString& path);

// Sum of a column over every row of a model; NULL cells are skipped. 0 when the
// column does not exist. With a key column, consecutive rows of one key count once.
double SumDataSetField(const QAbstractItemModel* model, const QString& field, const QString& keyField = {});
double SumDataSetField(const TMemTable* table, const QString& field, const QString& keyField = {});
// Column of a model by its field name (header text at Qt::UserRole or Qt::DisplayRole).
int ModelFieldColumn(const QAbstractItemModel* model, const QString& field);

// Privilege list test: blanks in the name (ASCII and full-width) are removed, and an
// empty name is never granted; shows
// "对不起,你没有操作“<name>”功能的权限!" when wanted and missing.
// A number as exact decimal text: at most 15 significant digits (so that a computed
// 8455.949999999999 is 8455.95), never an exponent (100000, 0.00001), no trailing zeros.
QString ExactNumberText(double value);
// The same number as written to a spreadsheet: the double of ExactNumberText.
double ExactNumber(double value);

bool CheckRight(const QStringList& grants, const QString& privilege, bool showMessage);

// Writes rows of a model to an .xlsx file (the widget side, ExportGridToExcel, is in
// QXWidgets.h): the columns to write with their titles.
// width: the column's width on screen in pixels (0: the sheet's default width).
// textAsDate: a text of the stored date form is written as a date (date columns); a
// text column (remarks, names) keeps every text as text.
struct TExportColumn { int column; QString title; int width = 0; bool textAsDate = true; };
// Writes rows to fileName; progress(row) returning false cancels. Throws EKorvathError.
// Numbers are written as numbers and dates (also date texts "yyyy-MM-dd[ hh:mm:ss]") as
// dates; with allText every cell is text, a number as its exact decimal text.
void WriteXlsx(const QString& fileName, const QAbstractItemModel* model, const QList<TExportColumn>& columns,
               bool allText, const std::function<bool(int)>& progress = {});
