#pragma once
// Routines that many windows share.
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
class QTableView;
class QWidget;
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

// Privilege list test: blanks in the name are removed; shows
// "对不起,你没有操作“<name>”功能的权限!" when wanted and missing.
bool CheckRight(const QStringList& grants, const QString& privilege, bool showMessage);

// Sends Tab to the focused widget so that the focus moves on.
void PressTab();

// Captions of a window, its menu items and labels from the "Translations" section of
// an ini file ("<objectName>.Caption").
void TranslateCaptions(QWidget* form, const QString& iniFile);

// Windows opened once. The host shows child windows inside the main window and runs
// modal windows; tests replace the modal runner so that nothing blocks.
struct TFormHost {
  std::function<void(QWidget*, bool maximize)> addChild;  // make a child window of the main window
  std::function<int(QWidget*)> runModal;                   // show modally, return the result
};
void SetFormHost(const TFormHost& host);
const TFormHost& FormHost();
// The last open window of exactly this class name, or nullptr.
QWidget* FindFormByClass(const char* className);
// Shows (and creates when none exists) the window; the factory builds a new one.
QWidget* ShowFormImpl(const char* className, const std::function<QWidget*()>& factory, bool maximize, bool child, bool modal);
template <class T>
T* ShowForm(T*& ref, bool maximize, bool child, bool modal) {
  ref = static_cast<T*>(ShowFormImpl(T::staticMetaObject.className(), [] { return new T(); }, maximize, child, modal));
  return ref;
}
// GetFormGrant of the logged-in operator on the class, "打开" tested, then ShowForm.
bool OpenFormWithRightImpl(const char* className, const std::function<QWidget*()>& factory, bool maximize, bool child, bool modal);
template <class T>
T* OpenFormWithRight(T*& ref, bool maximize, bool child, bool modal) {
  if (!OpenFormWithRightImpl(T::staticMetaObject.className(), [] { return new T(); }, maximize, child, modal)) return nullptr;
  ref = static_cast<T*>(FindFormByClass(T::staticMetaObject.className()));
  return ref;
}

// Writes the visible columns of a grid (titles, then every row) to an .xlsx file the
// user picks and opens it. "@" as cell format writes every cell as text. Returns the
// file written, or an empty text when nothing was written.
QString ExportGridToExcel(QTableView* grid, const QString& cellFormat = {});
// The same for a model and the columns to write (tests and list windows without a view).
struct TExportColumn { int column; QString title; };
// Writes rows to fileName; progress(row) returning false cancels. Throws EKorvathError.
void WriteXlsx(const QString& fileName, const QAbstractItemModel* model, const QList<TExportColumn>& columns,
               bool allText, const std::function<bool(int)>& progress = {});
