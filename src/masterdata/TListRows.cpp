#include "TListRows.h"

#include "TDBAgent.h"

#include <QSqlField>
#include <QSqlQuery>

TListRowsModel::TListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TListRowsModel::SetRows(const QSqlRecord& fields, const QList<QSqlRecord>& rows) {
  beginResetModel();
  FFields = fields;
  for (int i = 0; i < FFields.count(); ++i) FFields.setValue(i, QVariant());
  FRows = rows;  // shared, not copied
  Calculate();
  endResetModel();
}

void TListRowsModel::Calculate() {
  if (FCalcFields.isEmpty()) return;
  QList<int> columns;
  for (const TListCalcField& calc : FCalcFields) {
    int column = FieldIndex(calc.name);
    if (column < 0) {
      FFields.append(QSqlField(calc.name, QMetaType(calc.type)));
      column = FFields.count() - 1;
    } else {
      FFields.replace(column, QSqlField(calc.name, QMetaType(calc.type)));
    }
    columns << column;
  }
  // every row takes the whole field list at once: one allocation of its final size
  // instead of one growth per calculated field
  const int count = FFields.count();
  for (QSqlRecord& row : FRows) {
    if (row.count() >= count) continue;
    QSqlRecord full = FFields;
    for (int i = 0; i < row.count(); ++i) full.setValue(i, row.value(i));
    row = full;
  }
  for (int k = 0; k < FCalcFields.size(); ++k) {
    const TListCalcField& calc = FCalcFields[k];
    for (int r = 0; r < FRows.size(); ++r) FRows[r].setValue(columns[k], calc.value ? calc.value(*this, r) : QVariant());
  }
}

void TListRowsModel::Clear() {
  beginResetModel();
  FFields = QSqlRecord();
  FRows.clear();
  endResetModel();
}

int TListRowsModel::FieldIndex(const QString& field) const {
  const int exact = FFields.indexOf(field);
  if (exact >= 0 && FFields.fieldName(exact) == field) return exact;
  for (int i = 0; i < FFields.count(); ++i)
    if (FFields.fieldName(i).compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TListRowsModel::Value(int row, int column) const {
  if (row < 0 || row >= FRows.size() || column < 0) return {};
  return FRows[row].value(column);
}

QVariant TListRowsModel::Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }

int TListRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }

int TListRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FFields.count(); }

QVariant TListRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return Value(index.row(), index.column());
}

QVariant TListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  if (section < 0 || section >= FFields.count()) return {};
  if (role == Qt::DisplayRole || role == Qt::UserRole) return FFields.fieldName(section);
  return {};
}

void LoadListRows(TDBAgent& agent, const QString& sql, TListRowsModel& into, const std::function<bool(qsizetype)>& progress) {
  QSqlRecord fields;
  const QList<QSqlRecord> rows = agent.ReadRows(sql, progress, true, &fields);
  into.SetRows(fields, rows);
}
