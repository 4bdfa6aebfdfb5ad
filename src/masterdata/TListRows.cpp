/*
 * Keeps a query's result column by column. TListColumn stores one column as a vector of the type
 * of its first non-NULL value, plus a NULL bitmap with 64 rows per word. Texts are codes into a
 * list of distinct texts while they repeat enough, and a column whose values change type falls
 * back to QVariants. TListRowsModel holds one TListColumn per field as a flat table; LoadListRows
 * fills fresh columns from the agent and SetColumns swaps them in within one model reset, computes
 * the calculated fields, then drops the text look-up hashes.
 */
#include "TListRows.h"

#include "KorvathError.h"

#include "TDBAgent.h"

#include <QSqlField>
#include <QSqlQuery>

namespace {
// A text column keeps its distinct texts once while it has at most this many, or while
// at most a quarter of its rows brought a text not seen before.
constexpr qsizetype kFewTexts = 4096;

template <class T>
void PushDefault(std::vector<T>& values) {
  values.emplace_back();
}
}  // namespace

// Remembered for Start, which creates the typed store only at the first non-NULL value. The bitmap
// needs (rows + 63) / 64 words, e.g. 2 for 100 rows.
void TListColumn::Reserve(qsizetype rows) {
  FReserve = rows;
  FNulls.reserve(size_t((rows + 63) / 64));
  std::visit(
      [rows](auto& values) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, std::monostate>) values.reserve(size_t(rows));
      },
      FStore);
}

// A column of that many NULLs with no store: every bit is set, and Value answers each row with a
// NULL of type.
void TListColumn::SetNulls(qsizetype rows, const QMetaType& type) {
  *this = TListColumn();
  FNullType = type;
  FNullTypeSet = true;
  FSize = rows;
  FNulls.assign(size_t((rows + 63) / 64), ~quint64(0));
}

void TListColumn::Finish() {
  FCodes = QHash<QString, quint32>();
}

// The store's alternatives are numbered as the switches in Append and Value use them: 0 none yet,
// 1 int, 2 qint64, 3 double, 4 bool, 5 plain texts, 6 QDateTime, 7 QDate, 8 QVariant, 9 text
// codes.
void TListColumn::Start(const QMetaType& type) {
  // the first value that is not NULL: a plain store, with a default for every NULL before it
  FType = type;
  const size_t n = size_t(FSize);
  switch (type.id()) {
    case QMetaType::Int: FStore = std::vector<int>(n); break;
    case QMetaType::LongLong: FStore = std::vector<qint64>(n); break;
    case QMetaType::Double: FStore = std::vector<double>(n); break;
    case QMetaType::Bool: FStore = std::vector<bool>(n); break;
    case QMetaType::QString: FStore = std::vector<quint32>(n); break;
    case QMetaType::QDateTime: FStore = std::vector<QDateTime>(n); break;
    case QMetaType::QDate: FStore = std::vector<QDate>(n); break;
    default: FStore = std::vector<QVariant>(n, QVariant(FNullType)); break;
  }
  if (FReserve > FSize) Reserve(FReserve);
}

// Every row is rebuilt through Value, so earlier NULLs become NULLs of FNullType. One more place
// is reserved for the value that caused the switch.
void TListColumn::ToVariants() {
  std::vector<QVariant> values;
  values.reserve(size_t(qMax(FReserve, FSize + 1)));
  for (qsizetype r = 0; r < FSize; ++r) values.push_back(Value(r));
  FStore = std::move(values);
  FDistinct = QList<QString>();
  Finish();
}

void TListColumn::ToTexts() {
  const auto& codes = std::get<std::vector<quint32>>(FStore);
  std::vector<QString> texts;
  texts.reserve(size_t(qMax(FReserve, FSize + 1)));
  for (qsizetype r = 0; r < FSize; ++r)
    texts.push_back(FNulls[size_t(r / 64)] >> (r % 64) & 1 ? QString() : FDistinct[codes[size_t(r)]]);
  FStore = std::move(texts);
  FDistinct = QList<QString>();
  Finish();
}

void TListColumn::AppendText(const QString& text) {
  // the row before is often the same bill, store or material: no look-up then
  const bool previous = FSize > 0 && !(FNulls[size_t((FSize - 1) / 64)] >> ((FSize - 1) % 64) & 1);
  if (auto* codes = std::get_if<std::vector<quint32>>(&FStore)) {
    if (previous && FDistinct[codes->back()] == text) {
      codes->push_back(codes->back());
      return;
    }
    const auto it = FCodes.constFind(text);
    if (it != FCodes.constEnd()) {
      codes->push_back(it.value());
      return;
    }
    // A new text gets a code while there are fewer than 4096 distinct texts, or while they are at
    // most a quarter of the rows so far. With 4096 distinct after 20000 rows, codes go on (16384
    // <= 20000); after 10000 rows, the column turns to plain texts (16384 > 10000).
    if (FDistinct.size() < kFewTexts || FDistinct.size() * 4 <= FSize) {
      const quint32 code = quint32(FDistinct.size());
      FCodes.insert(text, code);
      FDistinct.append(text);
      codes->push_back(code);
      return;
    }
    // mostly different texts: one string per row from here on
    ToTexts();
  }
  auto& texts = std::get<std::vector<QString>>(FStore);
  if (previous && texts.back() == text) texts.push_back(texts.back());
  else texts.push_back(text);
}

void TListColumn::Append(const QVariant& value) {
  const bool null = value.isNull();
  const size_t bit = size_t(FSize % 64);
  // The NULL bit is set for every kind of store before the value is placed; a new word starts
  // every 64 rows.
  if (bit == 0) FNulls.push_back(0);
  if (null) FNulls.back() |= quint64(1) << bit;
  if (auto* variants = std::get_if<std::vector<QVariant>>(&FStore)) {
    variants->push_back(value);
    ++FSize;
    return;
  }
  // The first NULL fixes the column's NULL type; a NULL of another type turns the column into
  // QVariants, so each keeps its own type. A column still without a store pushes nothing here, and
  // Start later fills those rows with defaults.
  if (null) {
    if (!FNullTypeSet) {
      FNullType = value.metaType();
      FNullTypeSet = true;
    } else if (value.metaType() != FNullType) {
      ToVariants();
      std::get<std::vector<QVariant>>(FStore).push_back(value);
      ++FSize;
      return;
    }
    std::visit(
        [](auto& values) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, std::monostate>) PushDefault(values);
        },
        FStore);
    ++FSize;
    return;
  }
  // The first non-NULL value creates the store; any later value of another type makes the column
  // QVariants.
  if (std::holds_alternative<std::monostate>(FStore)) Start(value.metaType());
  else if (value.metaType() != FType) {
    // the values change type (SQLite keeps any value in any column): kept as they came
    ToVariants();
    std::get<std::vector<QVariant>>(FStore).push_back(value);
    ++FSize;
    return;
  }
  const void* data = value.constData();
  switch (FStore.index()) {
    case 1: std::get<1>(FStore).push_back(*static_cast<const int*>(data)); break;
    case 2: std::get<2>(FStore).push_back(*static_cast<const qint64*>(data)); break;
    case 3: std::get<3>(FStore).push_back(*static_cast<const double*>(data)); break;
    case 4: std::get<4>(FStore).push_back(*static_cast<const bool*>(data)); break;
    case 5:
    case 9: AppendText(*static_cast<const QString*>(data)); break;
    case 6: std::get<6>(FStore).push_back(*static_cast<const QDateTime*>(data)); break;
    case 7: std::get<7>(FStore).push_back(*static_cast<const QDate*>(data)); break;
    case 8: std::get<8>(FStore).push_back(value); break;
    default: break;
  }
  ++FSize;
}

QVariant TListColumn::Value(qsizetype row) const {
  if (row < 0 || row >= FSize) return {};
  if (const auto* variants = std::get_if<std::vector<QVariant>>(&FStore)) return (*variants)[size_t(row)];
  // A QVariant store carries its own NULLs; the other stores answer a set NULL bit with a NULL of
  // the column's NULL type.
  if (FNulls[size_t(row / 64)] >> (row % 64) & 1) return QVariant(FNullType);
  const size_t r = size_t(row);
  switch (FStore.index()) {
    case 1: return QVariant(std::get<1>(FStore)[r]);
    case 2: return QVariant(std::get<2>(FStore)[r]);
    case 3: return QVariant(std::get<3>(FStore)[r]);
    case 4: return QVariant(bool(std::get<4>(FStore)[r]));
    case 5: return QVariant(std::get<5>(FStore)[r]);
    case 6: return QVariant(std::get<6>(FStore)[r]);
    case 7: return QVariant(std::get<7>(FStore)[r]);
    case 9: return QVariant(FDistinct[std::get<9>(FStore)[r]]);
    default: return {};
  }
}

TListRowsModel::TListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TListRowsModel::SetRows(const QSqlRecord& fields, const QList<QSqlRecord>& rows) {
  std::vector<TListColumn> columns(size_t(fields.count()));
  for (TListColumn& c : columns) c.Reserve(rows.size());
  for (const QSqlRecord& row : rows)
    for (int i = 0; i < fields.count(); ++i) columns[size_t(i)].Append(i < row.count() ? row.value(i) : QVariant());
  SetColumns(fields, std::move(columns), rows.size());
}

// clearValues keeps only names and types. resize gives an empty column to any field without one,
// which a result of no rows relies on. The sums are cleared because they belong to the old rows,
// and Finish comes after Calculate so the calculated columns drop their hashes too.
void TListRowsModel::SetColumns(const QSqlRecord& fields, std::vector<TListColumn>&& columns, qsizetype rows) {
  beginResetModel();
  FFields = fields;
  FFields.clearValues();
  FColumns = std::move(columns);
  FColumns.resize(size_t(FFields.count()));
  FRowCount = rows;
  FSums.clear();
  Calculate();
  for (TListColumn& c : FColumns) c.Finish();
  endResetModel();
}

// Moves fields, columns, count and cached sums, leaving from empty. The calculated fields are not
// moved: the ones that count are those from was filled with.
void TListRowsModel::TakeRows(TListRowsModel& from) {
  beginResetModel();
  FFields = std::move(from.FFields);
  FColumns = std::move(from.FColumns);
  FRowCount = from.FRowCount;
  FSums = std::move(from.FSums);
  from.FFields = QSqlRecord();
  from.FColumns.clear();
  from.FRowCount = 0;
  from.FSums.clear();
  endResetModel();
}

void TListRowsModel::Calculate() {
  if (FCalcFields.isEmpty()) return;
  // every calculated field is there before the first is computed, so that each finds
  // the others by name (a new field NULL); each is computed into a column of its own
  // that then replaces the field: it reads the calculated fields before it computed
  QList<int> columns;
  for (const TListCalcField& calc : FCalcFields) {
    int column = FieldIndex(calc.name);
    if (column < 0) {
      FFields.append(QSqlField(calc.name, QMetaType(calc.type)));
      FColumns.emplace_back().SetNulls(FRowCount, QMetaType(calc.type));
      column = FFields.count() - 1;
    } else {
      // a field of the result keeps its values until its calculation is done
      FFields.replace(column, QSqlField(calc.name, QMetaType(calc.type)));
    }
    columns << column;
  }
  for (int k = 0; k < FCalcFields.size(); ++k) {
    const TListCalcField& calc = FCalcFields[k];
    TListColumn values;
    values.Reserve(FRowCount);
    // A field without a function gets NULLs. calc.value can read any column of this model,
    // including calculated ones already stored.
    for (qsizetype r = 0; r < FRowCount; ++r) values.Append(calc.value ? calc.value(*this, int(r)) : QVariant());
    FColumns[size_t(columns[k])] = std::move(values);
  }
}

// Sums are cached per column in FSums until SetColumns, TakeRows or Clear empties it. NULLs are
// skipped, and an out-of-range column gives an empty TCurrency.
TCurrency TListRowsModel::SumCurrency(int column) const {
  if (column < 0 || size_t(column) >= FColumns.size()) return {};
  if (auto it = FSums.constFind(column); it != FSums.constEnd()) return it.value();
  TCurrency total;
  const TListColumn& values = FColumns[size_t(column)];
  for (qsizetype r = 0; r < FRowCount; ++r) {
    const QVariant v = values.Value(r);
    if (!v.isNull()) total += TCurrency::FromVariant(v);
  }
  FSums.insert(column, total);
  return total;
}

void TListRowsModel::Clear() {
  FSums.clear();
  beginResetModel();
  FFields = QSqlRecord();
  FColumns.clear();
  FRowCount = 0;
  endResetModel();
}

// indexOf's answer counts only when its name matches exactly; otherwise the first name equal
// ignoring case wins, so "id" finds a field named "ID".
int TListRowsModel::FieldIndex(const QString& field) const {
  const int exact = FFields.indexOf(field);
  if (exact >= 0 && FFields.fieldName(exact) == field) return exact;
  for (int i = 0; i < FFields.count(); ++i)
    if (FFields.fieldName(i).compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TListRowsModel::Value(int row, int column) const {
  if (row < 0 || row >= FRowCount || column < 0 || size_t(column) >= FColumns.size()) return {};
  return FColumns[size_t(column)].Value(row);
}

QVariant TListRowsModel::Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }

int TListRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRowCount); }

int TListRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FFields.count(); }

QVariant TListRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return Value(index.row(), index.column());
}

QVariant TListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers are 1-based row numbers; UserRole gives the field name just as DisplayRole
  // does.
  if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  if (section < 0 || section >= FFields.count()) return {};
  if (role == Qt::DisplayRole || role == Qt::UserRole) return FFields.fieldName(section);
  return {};
}

// A streaming agent hands rows over as value lists, and progress is asked here every 1000 rows, a
// false answer throwing EKorvathError. Otherwise rows come as queries, and progress goes to the
// agent. Either way, into changes only at the final SetColumns, so a throw during the read leaves
// it as it was.
void LoadListRows(TDBAgent& agent, const QString& sql, TListRowsModel& into, const std::function<bool(qsizetype)>& progress) {
  QSqlRecord fields;
  std::vector<TListColumn> columns;
  qsizetype rows = 0;
  if (agent.StreamsRows()) {
    // rows as the server sends them: the list's columns are the only copy
    agent.ForEachRowValues(
        sql,
        [&](const QVariantList& values) {
          if (rows == 0) columns.resize(size_t(fields.count()));
          const int count = int(columns.size());
          for (int i = 0; i < count; ++i) columns[size_t(i)].Append(values.at(i));
          ++rows;
          if (progress && rows % 1000 == 0 && !progress(rows)) throw EKorvathError(QStringLiteral("读取已取消"));
        },
        true, &fields);
    into.SetColumns(fields, std::move(columns), rows);
    return;
  }
  agent.ForEachRow(
      sql,
      [&](const QSqlQuery& q) {
        if (rows == 0) {
          // the fields are known before the first row; a server that counted the rows says so
          columns.resize(size_t(fields.count()));
          // QSqlQuery::size() is -1 when the driver does not know the count, and then nothing is
          // reserved.
          if (q.size() > 0)
            for (TListColumn& c : columns) c.Reserve(q.size());
        }
        const int count = int(columns.size());
        for (int i = 0; i < count; ++i) columns[size_t(i)].Append(q.value(i));
        ++rows;
      },
      progress, true, &fields);
  into.SetColumns(fields, std::move(columns), rows);
}
