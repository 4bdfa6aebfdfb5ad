#pragma once
// The rows of a list: every row of a statement read through the agent, kept in memory
// with the statement's field names and types. No widgets: the list component shows
// these rows in its grid.
#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>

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

class TListRowsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TListRowsModel(QObject* parent = nullptr);

  // Replaces fields and rows (one reset), then computes the calculated fields.
  void SetRows(const QSqlRecord& fields, const QList<QSqlRecord>& rows);
  // Calculated fields of every later SetRows.
  void SetCalcFields(const QList<TListCalcField>& fields) { FCalcFields = fields; }
  void Clear();

  // The fields of the statement (names and types, no values).
  const QSqlRecord& record() const { return FFields; }
  // Field index by name, exact first, then without regard to letter case; -1 when none.
  int FieldIndex(const QString& field) const;
  QVariant Value(int row, int column) const;
  QVariant Value(int row, const QString& field) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display and edit roles give the value as read; the header gives the field name
  // (DisplayRole and UserRole).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  void Calculate();

  QSqlRecord FFields;
  QList<QSqlRecord> FRows;
  QList<TListCalcField> FCalcFields;
};

// Reads every row of a statement through the agent into the model. A failing statement
// is shown by the agent (its error box) and raises ESqlError; the model keeps what it
// held. An empty result still brings the statement's fields.
// progress(rows read) every thousand rows; false from it stops with "读取已取消".
void LoadListRows(TDBAgent& agent, const QString& sql, TListRowsModel& into,
                  const std::function<bool(qsizetype)>& progress = {});
