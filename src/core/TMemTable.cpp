/*
 * Keeps a table's rows in memory as lists of QVariant, one slot per field, and serves them to Qt
 * views as a flat table model. Every value entering the table passes through Convert, which turns
 * it into the field's type or throws. The current row moves through SetRecNo, Next, Append and the
 * state calls Edit, Post, Cancel and Delete, which keep FCurrent, FEof and FState in step. Each
 * change is announced with the model's begin/end calls and the table's own signals, except while
 * DisableControls holds FDisabled above zero; then one model reset covers everything until
 * EnableControls.
 */
#include "TMemTable.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TCurrency.h"

TMemTable::TMemTable(QObject* parent) : QAbstractTableModel(parent) {}

void TMemTable::AddField(const QString& name, TFieldType type, const QString& title) {
  // Each row holds exactly one slot per field, so a column added after rows exist would leave
  // those rows short.
  if (!FRows.isEmpty()) throw EKorvathError(QStringLiteral("内部错误：表中已有数据，不能再添加字段"));
  beginInsertColumns({}, int(FFields.size()), int(FFields.size()));
  FFields.append({name, type, title.isEmpty() ? name : title});
  // A second field whose name differs only in case keeps the name mapped to the first column; the
  // new column is then reachable only by index.
  if (!FIndexes.contains(name.toLower())) FIndexes.insert(name.toLower(), int(FFields.size()) - 1);
  // Cached lookups, including misses cached as -1, may be wrong once a column exists.
  FSpellings.clear();
  endInsertColumns();
}

int TMemTable::FieldIndex(const QString& name) const {
  // every spelling asked for is remembered, so a name is lower-cased once, not per call
  auto known = FSpellings.constFind(name);
  if (known != FSpellings.constEnd()) return *known;
  // A miss is cached as -1 too, so asking again for an unknown spelling costs one hash lookup.
  const int index = FIndexes.value(name.toLower(), -1);
  FSpellings.insert(name, index);
  return index;
}

QVariant TMemTable::Convert(int col, const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return {};
  const TFieldType t = FFields.at(col).type;
  // A blank or whitespace-only string becomes null for every type but String, so an emptied grid
  // cell clears a number or date instead of failing.
  if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty() && t != TFieldType::String) return {};
  bool ok = true;
  switch (t) {
    case TFieldType::Integer: {
      const qlonglong n = value.toLongLong(&ok);
      if (!ok) {
        // A text such as "12.7" fails the integer parse, parses as a double and is truncated
        // toward zero to 12.
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok) throw EKorvathError(QStringLiteral("“%1”不是有效的整数").arg(value.toString()));
        return qlonglong(d);
      }
      return n;
    }
    case TFieldType::Float: {
      const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
      if (!ok) throw EKorvathError(QStringLiteral("“%1”不是有效的数值").arg(value.toString()));
      return d;
    }
    case TFieldType::Currency: {
      const TCurrency c = TCurrency::FromVariant(value, &ok);
      if (!ok) throw EKorvathError(QStringLiteral("“%1”不是有效的金额").arg(value.toString()));
      return c.ToDouble();
    }
    case TFieldType::Boolean:
      if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        // Only "true" (any case) or a nonzero number counts as true: "1" and "2.5" are true, "yes"
        // and "0" are false.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toDouble() != 0;
      }
      return value.toBool();
    case TFieldType::DateTime: {
      if (value.typeId() == QMetaType::QDateTime) return value;
      // A bare date is stored as that date at midnight.
      if (value.typeId() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
      const QDateTime dt = StrToDateTime(value.toString());
      if (!dt.isValid()) throw EKorvathError(QStringLiteral("“%1”不是有效的日期").arg(value.toString()));
      return dt;
    }
    case TFieldType::String:
    default: return value.toString();
  }
}

void TMemTable::SetState(TDataSetState s) {
  if (FState == s) return;
  FState = s;
  Q_EMIT StateChanged(s);
}

void TMemTable::SetCurrent(int row) {
  if (row == FCurrent) return;
  FCurrent = row;
  if (!FDisabled) Q_EMIT CurrentChanged(row);
}

void TMemTable::SetRecNo(int row) {
  // On an empty table only Eof is set; FCurrent stays -1.
  if (FRows.isEmpty()) { FEof = true; return; }
  // Moving to the row already current while browsing only clears Eof: no post and no
  // CurrentChanged.
  if (row == FCurrent && FState == TDataSetState::Browse) { FEof = false; return; }
  // A refusing BeforePost throws here, before the position changes. The bound then clamps: -5
  // gives 0, and 99 on three rows gives 2.
  Post();
  row = qBound(0, row, int(FRows.size()) - 1);
  FEof = false;
  SetCurrent(row);
}

void TMemTable::Next() {
  // On the last row Next leaves it current and only sets Eof, so a loop of First, Eof and Next
  // ends after visiting each row once.
  if (FRows.isEmpty() || FCurrent >= FRows.size() - 1) { FEof = true; return; }
  SetRecNo(FCurrent + 1);
}

void TMemTable::Append() {
  // The pending row is posted first; if BeforePost refuses it, nothing is appended.
  Post();
  const int row = int(FRows.size());
  QVariantList empty;
  for (int i = 0; i < FFields.size(); ++i) empty.append(QVariant());
  // While disabled, DisableControls has already begun a model reset, so the insert notifications
  // are left out.
  if (!FDisabled) beginInsertRows({}, row, row);
  FRows.append(empty);
  if (!FDisabled) endInsertRows();
  FEof = false;
  SetCurrent(row);
  SetState(TDataSetState::Insert);
}

void TMemTable::Edit() {
  if (FState != TDataSetState::Browse) return;
  // With no current row, editing means appending a new row in insert state.
  if (FCurrent < 0) { Append(); return; }
  // Cancel puts this copy back, undoing every field set since.
  FBackup = FRows[FCurrent];
  SetState(TDataSetState::Edit);
}

void TMemTable::Post() {
  if (FState == TDataSetState::Browse) return;
  if (BeforePost) BeforePost(*this);  // may throw: the row stays in its state
  // The row is taken before the state change so RowPosted names the posted row even if a
  // StateChanged handler moves the cursor.
  const int row = FCurrent;
  FBackup.clear();
  SetState(TDataSetState::Browse);
  if (!FDisabled) Q_EMIT RowPosted(row);
}

void TMemTable::Cancel() {
  if (FState == TDataSetState::Insert) {
    const int row = FCurrent;
    if (!FDisabled) beginRemoveRows({}, row, row);
    FRows.removeAt(row);
    if (!FDisabled) endRemoveRows();
    SetState(TDataSetState::Browse);
    FCurrent = -2;  // force the signal
    // The same index now points at the following row, or at the new last row when the last was
    // removed; -1 when none is left.
    SetCurrent(FRows.isEmpty() ? -1 : qMin(row, int(FRows.size()) - 1));
    FEof = FRows.isEmpty();
  } else if (FState == TDataSetState::Edit) {
    FRows[FCurrent] = FBackup;
    FBackup.clear();
    SetState(TDataSetState::Browse);
    // The restored row is announced over all its columns since any of them may have changed.
    if (!FDisabled) Q_EMIT dataChanged(index(FCurrent, 0), index(FCurrent, columnCount() - 1));
  }
}

void TMemTable::Delete() {
  if (FCurrent < 0) return;
  // An inserted row is dropped through Cancel, so RowDeleted is not emitted for it.
  if (FState == TDataSetState::Insert) { Cancel(); return; }
  // Pending edits are discarded rather than restored, since the row is removed anyway.
  if (FState == TDataSetState::Edit) { FBackup.clear(); SetState(TDataSetState::Browse); }
  const int row = FCurrent;
  if (!FDisabled) beginRemoveRows({}, row, row);
  FRows.removeAt(row);
  if (!FDisabled) endRemoveRows();
  if (!FDisabled) Q_EMIT RowDeleted(row);
  FCurrent = -2;
  SetCurrent(FRows.isEmpty() ? -1 : qMin(row, int(FRows.size()) - 1));
  FEof = FRows.isEmpty();
}

void TMemTable::EmptyTable() {
  beginResetModel();
  FRows.clear();
  FBackup.clear();
  FCurrent = -1;
  FEof = true;
  endResetModel();
  SetState(TDataSetState::Browse);
  // FCurrent was set directly, so SetCurrent's signal is sent by hand here.
  if (!FDisabled) Q_EMIT CurrentChanged(-1);
}

bool TMemTable::Locate(const QString& field, const QVariant& value) {
  return Locate(QStringList{field}, QVariantList{value});
}

bool TMemTable::Locate(const QStringList& fields, const QVariantList& values) {
  QList<int> cols;
  for (const QString& f : fields) {
    // Every field name is checked before the search, so an unknown name throws without moving the
    // cursor.
    const int c = FieldIndex(f);
    if (c < 0) throw EKorvathError(QStringLiteral("内部错误：字段“%1”不存在").arg(f));
    cols << c;
  }
  for (int r = 0; r < FRows.size(); ++r) {
    bool match = true;
    for (int i = 0; i < cols.size() && match; ++i) {
      const QVariant a = FRows[r][cols[i]];
      // The searched value is converted to the column's type first, so "12" finds an integer 12. A
      // missing entry in values counts as null, and null matches only null. Convert may throw on a
      // value the column cannot take.
      const QVariant b = values.value(i).isNull() ? QVariant() : Convert(cols[i], values.value(i));
      if (a.isNull() != b.isNull()) match = false;
      else if (!a.isNull() && a != b) match = false;
    }
    if (match) {
      // The first matching row becomes current through SetRecNo, which posts any pending change;
      // when nothing matches the position is left as it was.
      SetRecNo(r);
      return true;
    }
  }
  return false;
}

QVariant TMemTable::FieldValue(const QString& name) const {
  const int c = FieldIndex(name);
  if (c < 0) throw EKorvathError(QStringLiteral("内部错误：字段“%1”不存在").arg(name));
  // The name is checked even on an empty table, so a wrong name throws rather than reading as
  // null.
  if (FCurrent < 0) return {};
  return FRows[FCurrent][c];
}

bool TMemTable::FieldIsNull(const QString& name) const {
  const QVariant v = FieldValue(name);
  return !v.isValid() || v.isNull();
}

void TMemTable::SetFieldValues(const QList<QPair<QString, QVariant>>& values) {
  if (values.isEmpty()) return;
  QList<int> cols;
  for (const auto& v : values) {
    const int c = FieldIndex(v.first);
    // All names are resolved before anything changes, so an unknown field leaves the row
    // untouched.
    if (c < 0) throw EKorvathError(QStringLiteral("内部错误：字段“%1”不存在").arg(v.first));
    cols << c;
  }
  if (FCurrent < 0) Append();
  if (FState == TDataSetState::Browse) Edit();
  // The span covers every column set: columns 5 and 2 give one dataChanged for columns 2 through
  // 5.
  int first = int(FFields.size()), last = -1;
  for (int i = 0; i < values.size(); ++i) {
    FRows[FCurrent][cols[i]] = Convert(cols[i], values[i].second);
    first = qMin(first, cols[i]);
    last = qMax(last, cols[i]);
  }
  if (FDisabled) return;
  Q_EMIT dataChanged(index(FCurrent, first), index(FCurrent, last));
  for (int c : cols) Q_EMIT FieldChanged(FCurrent, FFields[c].name);
}

void TMemTable::SetFieldValue(const QString& name, const QVariant& value) {
  const int c = FieldIndex(name);
  if (c < 0) throw EKorvathError(QStringLiteral("内部错误：字段“%1”不存在").arg(name));
  if (FCurrent < 0) Append();
  // Conversion comes before Edit, so a refused value leaves a browsing row in browse state without
  // a backup.
  const QVariant converted = Convert(c, value);
  if (FState == TDataSetState::Browse) Edit();
  FRows[FCurrent][c] = converted;
  if (!FDisabled) {
    Q_EMIT dataChanged(index(FCurrent, c), index(FCurrent, c));
    Q_EMIT FieldChanged(FCurrent, FFields[c].name);
  }
}

QVariant TMemTable::Value(int row, int col) const {
  if (row < 0 || row >= FRows.size() || col < 0 || col >= FFields.size()) return {};
  return FRows[row][col];
}

void TMemTable::SetValue(int row, int col, const QVariant& value) {
  // Writes straight into the row: no state change, no backup and no FieldChanged; indices out of
  // range are ignored.
  if (row < 0 || row >= FRows.size() || col < 0 || col >= FFields.size()) return;
  FRows[row][col] = Convert(col, value);
  if (!FDisabled) Q_EMIT dataChanged(index(row, col), index(row, col));
}

// Calls nest: only the first begins the model reset and only the matching last EnableControls ends
// it.
void TMemTable::DisableControls() { ++FDisabled; if (FDisabled == 1) beginResetModel(); }

void TMemTable::EnableControls() {
  if (FDisabled == 0) return;
  if (--FDisabled == 0) {
    endResetModel();
    // Views that missed CurrentChanged while disabled learn the current row once here.
    Q_EMIT CurrentChanged(FCurrent);
  }
}

int TMemTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }
int TMemTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FFields.size()); }

QVariant TMemTable::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid()) return {};
  const QVariant v = Value(idx.row(), idx.column());
  // EditRole gives the stored value unformatted, so an editor starts from the real number or date.
  if (role == Qt::EditRole) return v;
  if (role != Qt::DisplayRole) return {};
  if (!v.isValid() || v.isNull()) return QString();
  switch (FFields[idx.column()].type) {
    case TFieldType::DateTime: return DateTimeToStr(v.toDateTime());
    // Up to 15 significant digits, so a stored 0.1 shows as 0.1 and not as its binary tail.
    case TFieldType::Float: return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::Currency: return TCurrency::FromDouble(v.toDouble()).ToShortString();
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default: return v;
  }
}

bool TMemTable::setData(const QModelIndex& idx, const QVariant& value, int role) {
  if (!idx.isValid() || role != Qt::EditRole) return false;
  // Editing another row first moves to it, which posts (or refuses) the pending change of the row
  // being left.
  if (idx.row() != FCurrent) SetRecNo(idx.row());
  SetFieldValue(FFields[idx.column()].name, value);
  return true;
}

QVariant TMemTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= FFields.size()) return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole) return FFields[section].title;
  // UserRole gives the field's name, for code that maps a view column back to a field.
  if (role == Qt::UserRole) return FFields[section].name;
  return {};
}

Qt::ItemFlags TMemTable::flags(const QModelIndex& idx) const {
  return idx.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}
