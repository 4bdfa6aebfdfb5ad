#pragma once
// The query of a list window kept in three parts, and the query builder's conditions.
// No widgets: the windows TfrmBaseInfo and TfrmBaseFindDialog call these.
#include "QXUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

// Splits a statement at every "WHERE" and "ORDER BY" (case-sensitive). Piece 1 is the
// select part; piece 2 the where part when the text holds "WHERE", else the order part;
// piece 3 the order part. Parts the text does not give keep their earlier value.
void SplitSQLText(const QString& sql, TSQLText& into);
// "select f1,f2 from table"
QString SelectFieldsSQL(const QStringList& fields, const QString& table);

// How the query builder writes a value.
enum class TFindFieldKind { Text, DateTime, Number, Boolean };
// The kind of a field: its catalogue type (the list's own table first, then any table
// of the catalogue having a column of that name), else the type the query reported.
TFindFieldKind FindFieldKind(const QString& field, int queryMetaType, const QString& table = {});

// The operators in the order of the drop-down list, and their SQL form ("" for none).
const QStringList& FindOperatorNames();
QString ConvertOperator(const QString& name);

struct TFindTerm {
  QString field;  // field name
  QString title;  // column title (for messages)
  TFindFieldKind kind = TFindFieldKind::Text;
  QString op;     // operator name, empty when not chosen
  QString value;  // as typed
  bool Complete() const { return !field.isEmpty() && !op.isEmpty() && !value.isEmpty(); }
};

class TSqlDialect;
// The condition of the rows in order, up to the first incomplete row, joined with
// " and ". Texts and dates are quoted; 包含 is the dialect's LIKE for typed text (%, _
// and \ match only themselves); a number or Boolean column refuses a value that is
// none (EKorvathError "“<title>”的值必须是数字！" / "…必须是是或否！").
QString BuildFindFilter(const QList<TFindTerm>& terms, const TSqlDialect& dialect);
