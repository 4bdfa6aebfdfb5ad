#pragma once
// The rows of a list: every row of a statement read through the agent, kept in memory
// with the statement's field names and types. No widgets: the list component shows
// these rows in its grid.
#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class TDBAgent;

class TListRowsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TListRowsModel(QObject* parent = nullptr);

  // Replaces fields and rows (one reset).
  void SetRows(const QSqlRecord& fields, const QList<QSqlRecord>& rows);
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
  QSqlRecord FFields;
  QList<QList<QVariant>> FRows;
};

// Reads every row of a statement through the agent into the model. A failing statement
// is shown by the agent (its error box) and raises ESqlError; the model keeps what it
// held. An empty result still brings the statement's fields.
void LoadListRows(TDBAgent& agent, const QString& sql, TListRowsModel& into);
