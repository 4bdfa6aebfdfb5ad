#pragma once
// Grid column layouts: the files GridFormat/<FormClass>/<GridName>.xml beside the
// program, and the proxy model through which a grid shows the fields of its data by
// name, with the titles, widths, visibility, alignment and read-only flags of a layout.
// No widgets here: the view side lives in GridColumns.h.
#include <QAbstractProxyModel>
#include <QSortFilterProxyModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>

// One column of a layout file (one element Col).
struct TGridColumn {
  QString FieldName;
  QString Title;
  int Width = 64;
  bool Visible = false;     // a column without 是否显示 stays hidden
  bool RightAlign = false;
  bool ReadOnly = false;
  bool Colored = false;     // cream background: set whenever 只读 is present
  bool operator==(const TGridColumn&) const = default;
};

// The widest column a layout file gives (wider widths are read as this), and the most
// that VisibleWidth reports.
inline constexpr int GridMaxColumnWidth = 10000;
inline constexpr int GridMaxTotalWidth = 1000000;

// The six attributes, in the order they are written.
inline const QStringList& GridLayoutAttributes() {
  static const QStringList names = {QStringLiteral("字段名"), QStringLiteral("标题文本"), QStringLiteral("列宽"),
                                    QStringLiteral("是否显示"), QStringLiteral("右对齐"), QStringLiteral("只读")};
  return names;
}
inline const QColor& GridReadOnlyColor() {
  static const QColor cream(255, 251, 240);
  return cream;
}

// The layout file of a form's grid: <program>/GridFormat/<class>/<grid>.xml, found
// without regard to letter case; the path to use when it does not exist yet.
QString GridLayoutFile(const QString& formClassName, const QString& gridName);

// Reads a layout file into columns. A missing file gives false and no columns.
// A broken file (not well-formed XML, a width that is not a whole number, a Boolean
// that is neither TRUE nor FALSE) throws EKorvathError with a Chinese message;
// `columns` then holds the columns read before the fault.
bool ReadGridLayout(const QString& path, QList<TGridColumn>& columns);
// The raw attribute texts of every Col, in order (the layout dialog shows them as they
// stand); absent attributes are empty. Throws EKorvathError when the XML is broken.
QList<QStringList> ReadGridLayoutRows(const QString& path);
// Writes the rows of the layout dialog (six cells: field, title, width, visible,
// right-aligned, read-only) as a layout file, atomically, creating the folder.
// Rows without a field name are skipped, Boolean cells other than TRUE are written
// FALSE; a width that is not a whole number refuses the whole file (EKorvathError,
// nothing written). Returns the number of columns written.
int WriteGridLayoutRows(const QString& path, const QList<QStringList>& rows);
void WriteGridLayout(const QString& path, const QList<TGridColumn>& columns);

// Developer mode: a debugger is attached to the program. Tests set it explicitly.
bool IsDeveloperMode();
void SetDeveloperModeOverride(int mode);  // -1: detect, 0: off, 1: on

// The model that a grid shows: it maps each display column to the source column of the
// same field name (exact, else without regard to letter case). Without a layout it
// mirrors the source's columns. Rows are the source's rows, one to one.
// Header: DisplayRole the title, UserRole the field name. Cells of a field that the
// source lacks are empty. Read-only columns refuse editing; colored ones return the
// cream background. Fields named in BooleanFields show as check boxes.
class TGridColumnsModel : public QAbstractProxyModel {
  Q_OBJECT
public:
  explicit TGridColumnsModel(QObject* parent = nullptr);

  void setSourceModel(QAbstractItemModel* source) override;

  // Layout columns; SetColumns switches the automatic mirror off, ClearLayout on.
  const QList<TGridColumn>& Columns() const { return FColumns; }
  void SetColumns(const QList<TGridColumn>& columns);
  void ClearLayout();
  bool HasLayout() const { return !FAuto; }
  TGridColumn Column(int column) const;
  void SetColumn(int column, const TGridColumn& c);
  void InsertColumn(int position, const TGridColumn& c);  // position <0 or past the end: append
  // First display column of the field (exact name), -1 when none.
  int FindColumn(const QString& field) const;
  QString FieldName(int column) const;
  // Source column of a display column, -1 when the source lacks the field.
  int SourceColumn(int column) const;
  // Sum of the widths of visible columns of width >= 1 (at most GridMaxTotalWidth).
  int VisibleWidth() const;

  void SetBooleanFields(const QSet<QString>& fields);
  // The shown text of a value: dates and date texts of a date column in the fixed
  // format ("yyyy-MM-dd", with " hh:mm:ss" only when the time is not midnight).
  static QVariant DisplayText(const QVariant& value, bool dateColumn);

  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
  // The columns changed (layout set or cleared, source columns changed): views apply
  // widths and visibility again.
  void ColumnsApplied();

private:
  void Remap();
  void BeginReset();
  void EndReset();
  void SourceLayoutAboutToChange();
  void SourceLayoutChanged();
  bool IsBooleanColumn(int column) const;

  QList<TGridColumn> FColumns;  // in automatic mode: mirrors the source
  QList<int> FMap;
  QList<bool> FDateColumns;  // fields that the catalogue types as date-time
  bool FAuto = true;
  QSet<QString> FBooleanFields;
  QList<QPersistentModelIndex> FLayoutSource;
  QList<int> FLayoutColumns;
  QModelIndexList FLayoutProxy;
  QList<QMetaObject::Connection> FConnections;
  int FResetDepth = 0;
};

// In-memory sort of a list's rows: NULL first, numbers (also numbers held as text, as
// some drivers return decimals) by value, everything else by text.
class TGridSortModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit TGridSortModel(QObject* parent = nullptr);
  // Reads the column's values once, then sorts on them.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
  struct TKey {
    int kind = 0;  // 0 NULL, 1 number, 2 date-time, 3 text
    double number = 0;
    QDateTime time;
    QString text;
  };
  static TKey KeyOf(const QVariant& v);
  static bool Less(const TKey& a, const TKey& b);
  QList<TKey> FKeys;  // by source row, while sorting
};
