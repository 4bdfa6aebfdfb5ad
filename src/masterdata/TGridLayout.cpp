/*
 * Reads and writes grid column layouts as XML documents and supplies the proxy models a grid shows
 * and sorts through. ReadCols is the shared parser: ReadGridLayout turns its attribute maps into
 * typed TGridColumn values, ReadGridLayoutRows turns them into raw text rows, and
 * WriteGridLayoutRows normalises rows before WriteDocument saves them through QSaveFile.
 * TGridColumnsModel keeps FColumns (the layout, or a mirror of the source headers in automatic
 * mode) and FMap (display column to source column). Every model reset here calls Remap, so views
 * never see those two lists out of step. TGridSortModel computes one sort key per source row
 * before delegating to QSortFilterProxyModel::sort.
 */
#include "TGridLayout.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TListQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Only builds the relative part and leaves the resolving to AppFile; for example, form class A and
// grid B give GridFormat/A/B.xml.
QString GridLayoutFile(const QString& formClassName, const QString& gridName) {
  return AppFile(QStringLiteral("GridFormat/") + formClassName + QLatin1Char('/') + gridName + QStringLiteral(".xml"));
}

namespace {

// Native separators, so messages on Windows show backslashes.
QString FileLabel(const QString& path) { return QDir::toNativeSeparators(path); }

// The Col elements of a layout document as attribute maps (attribute name → text),
// in order; a missing attribute is absent from its map.
QList<QList<QPair<QString, QString>>> ReadCols(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw EKorvathError(QStringLiteral("无法读取网格格式文件“%1”：%2").arg(FileLabel(path), f.errorString()));
  QXmlStreamReader xml(&f);
  QList<QList<QPair<QString, QString>>> cols;
  // Counts open elements: 1 is the root and 2 its direct children. Every child of the root becomes
  // a column whatever its tag name, and deeper elements are skipped.
  int depth = 0;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 2) {
        QList<QPair<QString, QString>> attrs;
        for (const QXmlStreamAttribute& a : xml.attributes()) attrs.append({a.name().toString(), a.value().toString()});
        cols.append(attrs);
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  // readNext stops at the first error, so this check after the loop turns a truncated or malformed
  // document into an exception rather than a partial column list.
  if (xml.hasError())
    throw EKorvathError(QStringLiteral("网格格式文件“%1”不是有效的XML文件（第%2行）：%3")
                            .arg(FileLabel(path), QString::number(xml.lineNumber()), xml.errorString()));
  return cols;
}

// Accepts only TRUE or FALSE in any letter case, with surrounding spaces ignored. Anything else,
// empty text included, sets *ok to false and yields false.
bool ParseBool(const QString& text, bool* ok) {
  const QString t = text.trimmed();
  *ok = true;
  if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) return false;
  *ok = false;
  return false;
}

// -1 means detect; 0 or 1, set through SetDeveloperModeOverride, forces the result.
int gDeveloperOverride = -1;

}  // namespace

// Attributes are matched by their position in GridLayoutAttributes, and each column starts from
// the TGridColumn defaults. An absent visibility attribute therefore leaves the column hidden, and
// an absent width leaves it at 64. number counts columns from 1 for the messages.
bool ReadGridLayout(const QString& path, QList<TGridColumn>& columns) {
  columns.clear();
  if (!QFileInfo(path).isFile()) return false;
  // A document that is not well-formed fails before any column is made.
  const auto cols = ReadCols(path);
  const QStringList& names = GridLayoutAttributes();
  int number = 0;
  for (const auto& attrs : cols) {
    ++number;
    TGridColumn c;
    for (const auto& [name, value] : attrs) {
      const int which = names.indexOf(name);
      bool ok = true;
      switch (which) {
        case 0: c.FieldName = value; break;
        case 1: c.Title = value; break;
        case 2: {
          // For example, " 80 " trims to 80, "12000" is read as 10000, and "80px" throws. Negative
          // numbers pass the qMin unchanged.
          const int w = value.trimmed().toInt(&ok);
          if (!ok)
            throw EKorvathError(QStringLiteral("网格格式文件“%1”第%2列的列宽“%3”不是整数！")
                                    .arg(FileLabel(path), QString::number(number), value));
          // a width past any screen is taken as the widest a column may be, so the
          // widths a window sums to size itself stay far from overflowing
          c.Width = qMin(w, GridMaxColumnWidth);
          break;
        }
        case 3: case 4: case 5: {
          const bool b = ParseBool(value, &ok);
          if (!ok)
            throw EKorvathError(QStringLiteral("网格格式文件“%1”第%2列的%3“%4”不是TRUE或FALSE！")
                                    .arg(FileLabel(path), QString::number(number), name, value));
          if (which == 3) c.Visible = b;
          else if (which == 4) c.RightAlign = b;
          else { c.ReadOnly = b; c.Colored = true; }
          break;
        }
        default: break;  // unknown attributes are ignored
      }
    }
    columns.append(c);
  }
  return true;
}

// Each row has exactly six cells, indexed like GridLayoutAttributes. A missing file gives an empty
// list, with no flag to tell it apart from a file without columns.
QList<QStringList> ReadGridLayoutRows(const QString& path) {
  QList<QStringList> rows;
  if (!QFileInfo(path).isFile()) return rows;
  const QStringList& names = GridLayoutAttributes();
  for (const auto& attrs : ReadCols(path)) {
    QStringList row(names.size());
    for (const auto& [name, value] : attrs) {
      const int which = names.indexOf(name);
      if (which >= 0) row[which] = value;
    }
    rows.append(row);
  }
  return rows;
}

namespace {
// Keeps tab and drops every other code below U+0020, line feed and carriage return included; for
// example, a line break pasted into a title disappears.
QString CleanCell(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text)
    if (ch.unicode() >= 0x20 || ch == QLatin1Char('\t')) out.append(ch);  // XML cannot hold other control codes
  return out;
}

// mkpath creates the whole folder chain. QSaveFile writes to a temporary file and replaces the
// target only on commit, so a failed write leaves the earlier layout in place. row.value gives
// empty text for cells a short row lacks.
void WriteDocument(const QString& path, const QList<QStringList>& rows) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath()))
    throw EKorvathError(QStringLiteral("无法创建文件夹“%1”！").arg(FileLabel(info.absolutePath())));
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw EKorvathError(QStringLiteral("无法写入网格格式文件“%1”：%2").arg(FileLabel(path), f.errorString()));
  QXmlStreamWriter xml(&f);
  xml.setAutoFormatting(false);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("Cols"));
  const QStringList& names = GridLayoutAttributes();
  for (const QStringList& row : rows) {
    xml.writeStartElement(QStringLiteral("Col"));
    for (int i = 0; i < names.size(); ++i) xml.writeAttribute(names[i], row.value(i));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  // The || skips commit once the writer has failed. An uncommitted QSaveFile discards its
  // temporary file when it is destroyed.
  if (xml.hasError() || !f.commit())
    throw EKorvathError(QStringLiteral("无法写入网格格式文件“%1”：%2").arg(FileLabel(path), f.errorString()));
}
}  // namespace

// All rows are checked into `out` before anything is written, so a bad width in the last row
// leaves the file untouched. number counts skipped rows too, so messages name the dialog row.
// Widths are not clamped here; reading clamps them.
int WriteGridLayoutRows(const QString& path, const QList<QStringList>& rows) {
  QList<QStringList> out;
  int number = 0;
  for (const QStringList& row : rows) {
    ++number;
    const QString field = CleanCell(row.value(0)).trimmed();
    if (field.isEmpty()) continue;
    bool ok = false;
    const QString widthText = row.value(2).trimmed();
    const int width = widthText.toInt(&ok);
    if (!ok)
      throw EKorvathError(QStringLiteral("第%1行（%2）的列宽“%3”必须是整数！").arg(number).arg(field, widthText));
    QStringList cells;
    cells << field << CleanCell(row.value(1)) << QString::number(width);
    for (int i = 3; i < 6; ++i) {
      bool isBool = false;
      // For example, " true " gives TRUE, while "yes" or an empty cell gives FALSE.
      cells << (ParseBool(row.value(i), &isBool) && isBool ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    out.append(cells);
  }
  WriteDocument(path, out);
  return int(out.size());
}

// Colored is not written. It comes back from the read-only attribute, which WriteDocument always
// writes. Columns with an empty field name are dropped by WriteGridLayoutRows.
void WriteGridLayout(const QString& path, const QList<TGridColumn>& columns) {
  QList<QStringList> rows;
  auto b = [](bool v) { return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
  for (const TGridColumn& c : columns)
    rows.append({c.FieldName, c.Title, QString::number(c.Width), b(c.Visible), b(c.RightAlign), b(c.ReadOnly)});
  WriteGridLayoutRows(path, rows);
}

// On Linux the TracerPid line of /proc/self/status holds the tracing process's id, 0 when there is
// none; mid(10) skips the ten characters of "TracerPid:". Other platforms report false unless an
// override is set.
bool IsDeveloperMode() {
  if (gDeveloperOverride >= 0) return gDeveloperOverride == 1;
#if defined(Q_OS_WIN)
  return IsDebuggerPresent() != 0;
#elif defined(Q_OS_LINUX)
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toInt() != 0;
  return false;
#else
  return false;
#endif
}

void SetDeveloperModeOverride(int mode) { gDeveloperOverride = mode; }

// ---------------------------------------------------------------------------------

TGridColumnsModel::TGridColumnsModel(QObject* parent) : QAbstractProxyModel(parent) {}

// The whole switch happens inside one reset. Old connections are dropped first, so a previous
// source no longer drives this model. Top-level row signals are forwarded one to one because rows
// map identically, and signals for child rows are ignored because this model is flat. Column
// changes become resets, because FMap is built from names.
void TGridColumnsModel::setSourceModel(QAbstractItemModel* source) {
  beginResetModel();
  for (const auto& c : FConnections) disconnect(c);
  FConnections.clear();
  QAbstractProxyModel::setSourceModel(source);
  if (source) {
    using M = QAbstractItemModel;
    FConnections << connect(source, &M::rowsAboutToBeInserted, this, [this](const QModelIndex& p, int f, int l) {
      if (!p.isValid()) beginInsertRows({}, f, l);
    });
    FConnections << connect(source, &M::rowsInserted, this, [this](const QModelIndex& p) {
      if (!p.isValid()) endInsertRows();
    });
    FConnections << connect(source, &M::rowsAboutToBeRemoved, this, [this](const QModelIndex& p, int f, int l) {
      if (!p.isValid()) beginRemoveRows({}, f, l);
    });
    FConnections << connect(source, &M::rowsRemoved, this, [this](const QModelIndex& p) {
      if (!p.isValid()) endRemoveRows();
    });
    FConnections << connect(source, &M::rowsAboutToBeMoved, this, [this](const QModelIndex&, int f, int l, const QModelIndex&, int d) {
      beginMoveRows({}, f, l, {}, d);
    });
    FConnections << connect(source, &M::rowsMoved, this, [this] { endMoveRows(); });
    FConnections << connect(source, &M::columnsAboutToBeInserted, this, [this] { BeginReset(); });
    FConnections << connect(source, &M::columnsInserted, this, [this] { EndReset(); });
    FConnections << connect(source, &M::columnsAboutToBeRemoved, this, [this] { BeginReset(); });
    FConnections << connect(source, &M::columnsRemoved, this, [this] { EndReset(); });
    FConnections << connect(source, &M::columnsAboutToBeMoved, this, [this] { BeginReset(); });
    FConnections << connect(source, &M::columnsMoved, this, [this] { EndReset(); });
    FConnections << connect(source, &M::modelAboutToBeReset, this, [this] { BeginReset(); });
    FConnections << connect(source, &M::modelReset, this, [this] { EndReset(); });
    FConnections << connect(source, &M::layoutAboutToBeChanged, this, [this] { SourceLayoutAboutToChange(); });
    FConnections << connect(source, &M::layoutChanged, this, [this] { SourceLayoutChanged(); });
    FConnections << connect(source, &M::dataChanged, this,
                            [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
                              // A changed source cell widens to whole proxy rows, since one source
                              // column may feed several display columns or none. Nothing is
                              // emitted while there are no display columns, because index() would
                              // then be invalid.
                              if (FColumns.isEmpty() || tl.parent().isValid()) return;
                              Q_EMIT dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1), roles);
                            });
    FConnections << connect(source, &M::headerDataChanged, this, [this](Qt::Orientation o, int f, int l) {
      if (o == Qt::Vertical) {
        Q_EMIT headerDataChanged(o, f, l);
        return;
      }
      // Horizontal titles and field names feed FMap, and in automatic mode FColumns too, so an
      // immediate reset pair remaps them.
      BeginReset();
      EndReset();
    });
  }
  Remap();
  endResetModel();
  Q_EMIT ColumnsApplied();
}

void TGridColumnsModel::BeginReset() {
  // Counts nested pairs so they give one proxy reset. For example, modelAboutToBeReset followed by
  // columnsAboutToBeInserted raises the depth to 2, and only the second EndReset remaps.
  if (FResetDepth++ == 0) beginResetModel();
}

void TGridColumnsModel::EndReset() {
  // An unpaired "done" signal is ignored, so endResetModel is never called without its begin.
  if (FResetDepth == 0) return;
  if (--FResetDepth > 0) return;
  Remap();
  endResetModel();
  Q_EMIT ColumnsApplied();
}

namespace {
// Uses the UserRole header when it is non-empty and otherwise the display title, so a source
// without field names is matched by its titles.
QString SourceFieldName(const QAbstractItemModel* m, int c) {
  const QVariant name = m->headerData(c, Qt::Horizontal, Qt::UserRole);
  return name.isValid() && !name.toString().isEmpty() ? name.toString()
                                                      : m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
}
}  // namespace

// In automatic mode the columns are rebuilt, all visible and at the default width of 64.
// FDateColumns keeps one flag per display column, taken from FindFieldKind. FMap tries an exact
// name first and then a case-insensitive one, so a layout field Price finds a source column PRICE.
// An empty field name gets only the exact lookup.
void TGridColumnsModel::Remap() {
  const QAbstractItemModel* src = sourceModel();
  const int n = src ? src->columnCount() : 0;
  if (FAuto) {
    FColumns.clear();
    for (int c = 0; c < n; ++c) {
      TGridColumn col;
      col.FieldName = SourceFieldName(src, c);
      col.Title = src->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      col.Visible = true;
      FColumns.append(col);
    }
  }
  QStringList names;
  for (int c = 0; c < n; ++c) names << SourceFieldName(src, c);
  FMap.clear();
  FDateColumns.clear();
  for (const TGridColumn& col : FColumns)
    FDateColumns.append(!col.FieldName.isEmpty() && FindFieldKind(col.FieldName, QMetaType::UnknownType) == TFindFieldKind::DateTime);
  for (const TGridColumn& col : FColumns) {
    int found = names.indexOf(col.FieldName);
    if (found < 0 && !col.FieldName.isEmpty())
      for (int c = 0; c < n && found < 0; ++c)
        if (names[c].compare(col.FieldName, Qt::CaseInsensitive) == 0) found = c;
    FMap.append(found);
  }
}

// The proxy column does not move with rows, so each persistent index is recorded as a source
// anchor at column 0 plus its proxy column. If the source has no columns, the anchors are invalid
// and those indexes are invalidated later.
void TGridColumnsModel::SourceLayoutAboutToChange() {
  Q_EMIT layoutAboutToBeChanged();
  FLayoutProxy = persistentIndexList();
  FLayoutSource.clear();
  FLayoutColumns.clear();
  const QAbstractItemModel* src = sourceModel();
  for (const QModelIndex& p : FLayoutProxy) {
    FLayoutSource.append(src && src->columnCount() > 0 ? QPersistentModelIndex(src->index(p.row(), 0)) : QPersistentModelIndex());
    FLayoutColumns.append(p.column());
  }
}

// Each recorded index moves to the anchor's new row and its old column. An anchor whose row went
// away gives an invalid index.
void TGridColumnsModel::SourceLayoutChanged() {
  QModelIndexList to;
  for (int i = 0; i < FLayoutProxy.size(); ++i) {
    const QPersistentModelIndex& s = FLayoutSource[i];
    to.append(s.isValid() ? index(s.row(), FLayoutColumns[i]) : QModelIndex());
  }
  changePersistentIndexList(FLayoutProxy, to);
  FLayoutProxy.clear();
  FLayoutSource.clear();
  FLayoutColumns.clear();
  Q_EMIT layoutChanged();
}

// ColumnsApplied is emitted after endResetModel, so views apply widths to the new header.
void TGridColumnsModel::SetColumns(const QList<TGridColumn>& columns) {
  beginResetModel();
  FAuto = false;
  FColumns = columns;
  Remap();
  endResetModel();
  Q_EMIT ColumnsApplied();
}

void TGridColumnsModel::ClearLayout() {
  beginResetModel();
  FAuto = true;
  Remap();
  endResetModel();
  Q_EMIT ColumnsApplied();
}

TGridColumn TGridColumnsModel::Column(int column) const { return FColumns.value(column); }

// Out-of-range columns are ignored. A single change still goes through SetColumns and resets the
// whole model.
void TGridColumnsModel::SetColumn(int column, const TGridColumn& c) {
  if (column < 0 || column >= FColumns.size()) return;
  QList<TGridColumn> cols = FColumns;
  cols[column] = c;
  SetColumns(cols);
}

// For example, position 5 with 3 columns appends at 3, and so does -1.
void TGridColumnsModel::InsertColumn(int position, const TGridColumn& c) {
  QList<TGridColumn> cols = FColumns;
  if (position < 0 || position > cols.size()) position = int(cols.size());
  cols.insert(position, c);
  SetColumns(cols);
}

// Exact and case-sensitive, unlike the fallback in Remap.
int TGridColumnsModel::FindColumn(const QString& field) const {
  for (int c = 0; c < FColumns.size(); ++c)
    if (FColumns[c].FieldName == field) return c;
  return -1;
}

QString TGridColumnsModel::FieldName(int column) const { return FColumns.value(column).FieldName; }

int TGridColumnsModel::SourceColumn(int column) const { return FMap.value(column, -1); }

// Automatic mode reports 0, since mirrored columns carry only the default width. For example,
// three widths of 2,000,000,000 sum to 6e9 in 64 bits and report 1,000,000.
int TGridColumnsModel::VisibleWidth() const {
  if (FAuto) return 0;
  qint64 total = 0;  // widths set in code are not clamped: the sum saturates
  for (const TGridColumn& c : FColumns)
    if (c.Visible && c.Width >= 1) total += c.Width;
  return int(qMin<qint64>(total, GridMaxTotalWidth));
}

// Names are stored in lower case so matches ignore letter case. Every cell is announced changed
// because both check state and display text depend on this set.
void TGridColumnsModel::SetBooleanFields(const QSet<QString>& fields) {
  FBooleanFields.clear();
  for (const QString& f : fields) FBooleanFields.insert(f.toLower());
  if (rowCount() > 0 && columnCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool TGridColumnsModel::IsBooleanColumn(int column) const {
  return !FBooleanFields.isEmpty() && FBooleanFields.contains(FColumns.value(column).FieldName.toLower());
}

// The row passes through unchanged. A display column whose field the source lacks maps to an
// invalid index, so its cells stay empty.
QModelIndex TGridColumnsModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || !sourceModel()) return {};
  const int c = SourceColumn(proxyIndex.column());
  if (c < 0) return {};
  return sourceModel()->index(proxyIndex.row(), c);
}

// Returns only the first display column showing that source column, even if other display columns
// show the same field.
QModelIndex TGridColumnsModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || sourceIndex.parent().isValid()) return {};
  const int c = int(FMap.indexOf(sourceIndex.column()));
  if (c < 0) return {};
  return index(sourceIndex.row(), c);
}

QModelIndex TGridColumnsModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return createIndex(row, column);
}

QModelIndex TGridColumnsModel::parent(const QModelIndex&) const { return {}; }

int TGridColumnsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel()) return 0;
  return sourceModel()->rowCount();
}

int TGridColumnsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FColumns.size());
}

bool TGridColumnsModel::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && rowCount() > 0; }

bool TGridColumnsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && sourceModel() && sourceModel()->canFetchMore({});
}

void TGridColumnsModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid() && sourceModel()) sourceModel()->fetchMore({});
}

// Alignment and background come from the layout before any mapping, so unmapped columns still
// align and take the colour.
QVariant TGridColumnsModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid()) return {};
  const TGridColumn& col = FColumns[idx.column()];
  switch (role) {
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment((col.RightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::BackgroundRole:
      if (col.Colored) return GridReadOnlyColor();
      break;
    default: break;
  }
  const QModelIndex s = mapToSource(idx);
  if (!s.isValid()) return {};
  if (IsBooleanColumn(idx.column())) {
    // NULL, "0", "false" and empty text give unchecked; any other value, for example "1", "yes" or
    // "T", gives checked. DisplayRole is then empty, so only the box shows.
    if (role == Qt::CheckStateRole) {
      const QVariant v = s.data(Qt::EditRole);
      const QString t = v.toString().trimmed().toLower();
      const bool on = !v.isNull() && t != QLatin1String("0") && t != QLatin1String("false") && !t.isEmpty();
      return on ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole) return {};
  }
  // Non-colored columns return no background, so source colours never show through.
  if (role == Qt::BackgroundRole) return {};
  if (role == Qt::DisplayRole) {
    const QVariant v = s.data(Qt::DisplayRole);
    // the second unit's amount is a quotient: shown as "0.00", never with every digit
    if (col.FieldName == QLatin1String("Unit2Amount") && !v.isNull() && v.canConvert<double>() && !v.toString().isEmpty())
      return QString::number(v.toDouble(), 'f', 2);
    return DisplayText(v, FDateColumns.value(idx.column()));
  }
  return s.data(role);
}

QVariant TGridColumnsModel::DisplayText(const QVariant& value, bool dateColumn) {
  // Dates in the program's fixed format whatever the driver hands over: MariaDB gives
  // QDateTime/QDate, SQLite the stored text "yyyy-MM-dd hh:mm:ss". The time shows only
  // where the value has one.
  if (value.isNull()) return value;
  switch (value.typeId()) {
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QString:
      // Text in a date column is reformatted only when StrToDateTime parses it; otherwise the text
      // is shown as it stands.
      if (dateColumn) {
        const QDateTime dt = StrToDateTime(value.toString());
        if (dt.isValid()) return DateTimeToStr(dt);
      }
      return value;
    default: return value;
  }
}

bool TGridColumnsModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
  const QModelIndex s = mapToSource(idx);
  // Read-only columns and columns the source lacks refuse the edit before the source is asked.
  if (!s.isValid() || FColumns[idx.column()].ReadOnly) return false;
  return sourceModel()->setData(s, value, role);
}

QVariant TGridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers pass straight through; horizontal ones come only from the layout.
  if (orientation == Qt::Vertical) return sourceModel() ? sourceModel()->headerData(section, orientation, role) : QVariant();
  if (section < 0 || section >= FColumns.size()) return {};
  switch (role) {
    case Qt::DisplayRole: return FColumns[section].Title;
    case Qt::UserRole: return FColumns[section].FieldName;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default: return {};
  }
}

Qt::ItemFlags TGridColumnsModel::flags(const QModelIndex& idx) const {
  if (!idx.isValid()) return Qt::NoItemFlags;
  const QModelIndex s = mapToSource(idx);
  // Unmapped cells stay enabled and selectable, so they can still be selected. A read-only column
  // removes only the editable flag from the source flags.
  Qt::ItemFlags f = s.isValid() ? s.flags() : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (FColumns[idx.column()].ReadOnly) f &= ~Qt::ItemIsEditable;
  return f;
}

TGridSortModel::TGridSortModel(QObject* parent) : QSortFilterProxyModel(parent) {
  // Sorts on raw edit values rather than formatted text. With dynamic sorting off, rows keep their
  // place after edits until sort is called again.
  setSortRole(Qt::EditRole);
  setDynamicSortFilter(false);
}

namespace {
// Numeric types always convert. Strings convert only when the whole text parses: "12.50" gives
// 12.5, but "12 kg" is not a number.
bool NumberOf(const QVariant& v, double* out) {
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
      *out = v.toDouble();
      return true;
    case QMetaType::QString: {
      bool ok = false;
      *out = v.toString().toDouble(&ok);
      return ok;
    }
    default: return false;
  }
}
}  // namespace

// Invalid and null values become kind 0. The number test comes first, so numeric text sorts by
// value. A QDate, unlike a QDateTime, falls through to text.
TGridSortModel::TKey TGridSortModel::KeyOf(const QVariant& v) {
  TKey k;
  if (!v.isValid() || v.isNull()) return k;
  double d = 0;
  if (NumberOf(v, &d)) {
    k.kind = 1;
    k.number = d;
  } else if (v.metaType().id() == QMetaType::QDateTime) {
    k.kind = 2;
    k.time = v.toDateTime();
  } else {
    k.kind = 3;
    k.text = v.toString();
  }
  return k;
}

bool TGridSortModel::Less(const TKey& a, const TKey& b) {
  // NULL sorts before everything else, and two NULLs compare equal.
  if (a.kind == 0 || b.kind == 0) return a.kind == 0 && b.kind != 0;
  if (a.kind == 1 && b.kind == 1) return a.number < b.number;
  if (a.kind == 2 && b.kind == 2) return a.time < b.time;
  // Mixed kinds compare as text: numbers with 15 significant digits and dates in ISO form. For
  // example, 5 against "abc" compares "5" < "abc", which is true.
  const QString x = a.kind == 3 ? a.text : a.kind == 1 ? QString::number(a.number, 'g', 15) : a.time.toString(Qt::ISODate);
  const QString y = b.kind == 3 ? b.text : b.kind == 1 ? QString::number(b.number, 'g', 15) : b.time.toString(Qt::ISODate);
  return x < y;
}

// Keys are indexed by source row and read once per row, not once per comparison. They are cleared
// afterwards, so a lessThan call outside sort falls back to reading the cells. A column out of
// range leaves no keys and uses the same fallback.
void TGridSortModel::sort(int column, Qt::SortOrder order) {
  QAbstractItemModel* src = sourceModel();
  FKeys.clear();
  if (src && column >= 0 && column < src->columnCount()) {
    const int rows = src->rowCount();
    FKeys.reserve(rows);
    for (int r = 0; r < rows; ++r) FKeys.append(KeyOf(src->index(r, column).data(sortRole())));
  }
  QSortFilterProxyModel::sort(column, order);
  FKeys.clear();
}

bool TGridSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // QSortFilterProxyModel passes source indexes here, so their rows index FKeys directly.
  if (left.row() < FKeys.size() && right.row() < FKeys.size()) return Less(FKeys[left.row()], FKeys[right.row()]);
  return Less(KeyOf(left.data(sortRole())), KeyOf(right.data(sortRole())));
}
