#pragma once
// The rows of a list: every row of a statement read through the agent, kept in memory
// with the statement's field names and types. No widgets: the list component shows
// these rows in its grid.
//
// The values are kept column by column, each column in the plain type its values came
// in (whole numbers, doubles, texts, dates) with a bit per row for NULL; a column whose
// values change type keeps them as they came. A text column with few distinct texts
// (store names, units, kinds) keeps each text once and a number per row. A million
// lines of a report stay a few hundred bytes each.
#include "TCurrency.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <variant>
#include <vector>

class TDBAgent;
class TListRowsModel;

// A field computed for every row after a load (the reports' Unit2Amount, CostSubtotal,
// MoneySubtotal, …). `value` reads the row's fields from the model, including the
// calculated fields before it; a field of the same name in the result is replaced.
struct TListCalcField {
  QString name;
  QMetaType::Type type = QMetaType::Double;
  std::function<QVariant(const TListRowsModel& rows, int row)> value;
};

// The values of one field for every row, appended in row order. Value(row) gives back
// the value as it was appended: the same type, the same NULL.
class TListColumn {
public:
  void Append(const QVariant& value);
  QVariant Value(qsizetype row) const;
  qsizetype Size() const { return FSize; }
  void Reserve(qsizetype rows);
  // `rows` NULLs of a type at once (a field whose values are not computed yet).
  void SetNulls(qsizetype rows, const QMetaType& type);
  // Every value appended: drops what was kept only for appending.
  void Finish();

private:
  using TStore = std::variant<std::monostate, std::vector<int>, std::vector<qint64>, std::vector<double>, std::vector<bool>,
                              std::vector<QString>, std::vector<QDateTime>, std::vector<QDate>, std::vector<QVariant>,
                              std::vector<quint32>>;
  void Start(const QMetaType& type);
  void ToVariants();
  void AppendText(const QString& text);
  void ToTexts();

  TStore FStore;            // monostate while every value so far was NULL
  QMetaType FType;          // the type of the non-NULL values (kept as typed values)
  QMetaType FNullType;      // the type NULLs of this column carry
  bool FNullTypeSet = false;
  std::vector<quint64> FNulls;  // a bit per row
  qsizetype FSize = 0;
  qsizetype FReserve = 0;
  // a text column starts as its distinct texts and their number for every row, and
  // becomes one string per row when most rows bring a text not seen before
  QList<QString> FDistinct;
  QHash<QString, quint32> FCodes;  // only while appending
};

class TListRowsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TListRowsModel(QObject* parent = nullptr);

  // Replaces fields and rows (one reset), then computes the calculated fields.
  void SetRows(const QSqlRecord& fields, const QList<QSqlRecord>& rows);
  // Calculated fields of every later SetRows.
  void SetCalcFields(const QList<TListCalcField>& fields) { FCalcFields = fields; }
  const QList<TListCalcField>& CalcFields() const { return FCalcFields; }
  // Takes the fields and rows of another model (one reset; the other is left empty):
  // rows read and computed on a job's thread come into the list shown at once.
  void TakeRows(TListRowsModel& from);
  void Clear();

  // The fields of the statement (names and types, no values).
  const QSqlRecord& record() const { return FFields; }
  // Field index by name, exact first, then without regard to letter case; -1 when none.
  int FieldIndex(const QString& field) const;
  QVariant Value(int row, int column) const;
  // The sum of a field's values as money, NULLs left out. Kept until the rows change, so
  // a sum made where the rows were read (a long job's thread) costs the window nothing.
  TCurrency SumCurrency(int column) const;
  QVariant Value(int row, const QString& field) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display and edit roles give the value as read; the header gives the field name
  // (DisplayRole and UserRole).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Replaces fields and rows with columns read elsewhere (one reset), then computes the
  // calculated fields. Every column holds `rows` values.
  void SetColumns(const QSqlRecord& fields, std::vector<TListColumn>&& columns, qsizetype rows);

private:
  void Calculate();

  QSqlRecord FFields;
  std::vector<TListColumn> FColumns;
  qsizetype FRowCount = 0;
  QList<TListCalcField> FCalcFields;
  mutable QHash<int, TCurrency> FSums;
};

// Reads every row of a statement through the agent into the model. A failing statement
// is shown by the agent (its error box) and raises ESqlError; the model keeps what it
// held. An empty result still brings the statement's fields.
// progress(rows read) every thousand rows; false from it stops with "读取已取消".
void LoadListRows(TDBAgent& agent, const QString& sql, TListRowsModel& into,
                  const std::function<bool(qsizetype)>& progress = {});
