#pragma once
// In-memory table: the rows of a bill or of a payment's allocations. Typed, named
// fields; a current row with its state (browse, edit, insert); append, edit, post,
// cancel and delete as a data-entry grid expects; locate; change signals.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

enum class TFieldType { Integer, String, Float, Currency, Boolean, DateTime };
enum class TDataSetState { Browse, Edit, Insert };

struct TMemField {
  QString name;
  TFieldType type = TFieldType::String;
  QString title;
};

class TMemTable : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TMemTable(QObject* parent = nullptr);

  void AddField(const QString& name, TFieldType type, const QString& title = {});
  int FieldCount() const { return int(FFields.size()); }
  int FieldIndex(const QString& name) const;  // -1 when missing (case-insensitive)
  const TMemField& Field(int index) const { return FFields.at(index); }

  int RecordCount() const { return int(FRows.size()); }
  bool IsEmpty() const { return FRows.isEmpty(); }
  int RecNo() const { return FCurrent; }  // 0-based, -1 when empty
  void SetRecNo(int row);                  // posts a pending change first
  TDataSetState State() const { return FState; }
  void First() { SetRecNo(0); FEof = FRows.isEmpty(); }
  void Next();
  bool Eof() const { return FEof || FRows.isEmpty(); }

  void Append();  // posts, adds an empty row at the end and makes it current (insert state)
  void Edit();
  void Post();    // runs BeforePost (which may throw to refuse), then browse state
  void Cancel();  // drops an inserted row or restores an edited one
  void Delete();  // deletes the current row
  void EmptyTable();
  bool Locate(const QString& field, const QVariant& value);
  bool Locate(const QStringList& fields, const QVariantList& values);

  // Current row; setting enters edit state when browsing.
  QVariant FieldValue(const QString& name) const;
  void SetFieldValue(const QString& name, const QVariant& value);
  // Several fields of the current row at once: one change of the row for the views, then
  // FieldChanged for each field in the order given.
  void SetFieldValues(const QList<QPair<QString, QVariant>>& values);
  QString FieldText(const QString& name) const { return FieldValue(name).toString(); }
  double FieldDouble(const QString& name) const { return FieldValue(name).toDouble(); }
  int FieldInt(const QString& name) const { return FieldValue(name).toInt(); }
  bool FieldIsNull(const QString& name) const;

  // Direct access to any row, outside the editing states.
  QVariant Value(int row, int col) const;
  QVariant Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }
  void SetValue(int row, int col, const QVariant& value);

  // While disabled, no per-change signals are sent; enabling resets the views.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisabled > 0; }

  // Called before a row is posted; throw EKorvathError to refuse the row.
  std::function<void(TMemTable&)> BeforePost;

  // model
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
  void CurrentChanged(int row);
  void StateChanged(TDataSetState state);
  void FieldChanged(int row, const QString& field);
  void RowPosted(int row);
  void RowDeleted(int row);

private:
  QVariant Convert(int col, const QVariant& value) const;
  void SetState(TDataSetState s);
  void SetCurrent(int row);

  QList<TMemField> FFields;
  QHash<QString, int> FIndexes;  // lower-case field name → column
  mutable QHash<QString, int> FSpellings;  // every spelling asked for → column (-1: none)
  QList<QVariantList> FRows;
  QVariantList FBackup;  // the row before Edit
  int FCurrent = -1;
  bool FEof = true;
  TDataSetState FState = TDataSetState::Browse;
  int FDisabled = 0;
};
