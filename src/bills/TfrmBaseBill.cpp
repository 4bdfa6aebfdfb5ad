/*
 * Implements the shared bill window: a toolbar of commands, a header of boxes three to a row, the
 * detail grid over the document's detail table, totals and a footer. Toolbar commands run through
 * Guard, which refreshes the totals afterwards. HeaderToDocument and DocumentToHeader copy the
 * boxes to and from the document's header around each save, print, close and load. Enter or Tab in
 * a material cell looks the material up or opens a picker, and EnterMaterial then fills or merges
 * the row and appends a blank one. During scanner entry, totals and the grid's current cell are
 * refreshed by a zero-delay timer rather than at once.
 */
#include "TfrmBaseBill.h"

#include "BillRows.h"
#include "GridColumns.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "KorvathPickers.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TKorvathApplication.h"
#include "TMessages.h"
#include "TPrintFormat.h"
#include "TPrintSet.h"
#include "TTreeUtils.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// Every database call here goes through this, so a missing data module or agent becomes an
// EKorvathError rather than a null dereference.
TDBAgent& Agent() {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

// Rounds to four decimals before formatting: 1.23456 × 10000 = 12345.6, rounded to 12346, gives
// 1.2346. Summed doubles therefore show no stray trailing digits.
QString PlainNumber(double v) { return SqlNum(std::round(v * 10000.0) / 10000.0); }

// Every cell is edited as text: numbers with any number of decimals and any size, the
// table converting (and refusing) what was typed.
class TBillCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Called with each new cell editor: the window puts its picker button over it.
  std::function<void(QLineEdit*, const QModelIndex&)> EditorMade;
  // The frameless editor fits inside the cell. A length limit is set only when the model is the
  // grid-columns model and the column's catalogue size is positive, so non-text columns stay
  // unlimited.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    // text no longer than the column holds, as in the header boxes
    if (auto* m = qobject_cast<const TGridColumnsModel*>(index.model()))
      if (const int size = BillColumnMaxLength(m->FieldName(index.column())); size > 0) e->setMaxLength(size);
    // Runs after the editor exists, so the window can raise its picker button over it and set the
    // text margin.
    if (EditorMade) EditorMade(e, index);
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QVariant v = index.data(Qt::EditRole);
    QString text = v.toString();
    // Doubles are edited with up to 15 significant digits, so 2.5 edits as "2.5". Other values use
    // their plain string.
    if (v.typeId() == QMetaType::Double) text = QString::number(v.toDouble(), 'g', 15);
    static_cast<QLineEdit*>(editor)->setText(text);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
    // Text equal to the current value is not written back, so entering and leaving a cell
    // unchanged makes no setData call and no recalculation.
    if (text == index.data(Qt::EditRole).toString()) return;
    // setData converts the text and may throw for text the column refuses. The exception is shown
    // here and does not leave the view's commit.
    try {
      model->setData(index, text, Qt::EditRole);
    } catch (...) {
      ShowCurrentException();
    }
  }
};

// The rows a print-out shows: those with a material (a blank row added after a save is
// not printed).
class TPrintedRows : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
  bool filterAcceptsRow(int row, const QModelIndex&) const override {
    // The source is always the detail TMemTable set in PreparePrintReport, so the cast holds. Rows
    // with a NULL MaterialId are filtered out.
    const auto* t = static_cast<const TMemTable*>(sourceModel());
    return !t->Value(row, QStringLiteral("MaterialId")).isNull();
  }
};

// "#.00": two decimals, no leading zero (.00, .50, 2045.50).
QString FixedTwo(const TCurrency& v) {
  // ToString(2) gives "0.50", which becomes ".50", and "-0.50" becomes "-.50". A nonzero integer
  // part is kept, as in 2045.50.
  QString t = v.ToString(2);
  if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
  else if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
  return t;
}

// The grid's headers, which never measure their labels while rows are added: the row
// numbers have a fixed width, and the column titles' height is measured again only when
// the font, the style or the titles change.
class TBillGridHeader : public QHeaderView {
public:
  // A click on a section selects it, and the current section is highlighted.
  TBillGridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
  }
  QSize sizeHint() const override {
    // Row numbers use the fixed width set by the window and the default section height, so adding
    // rows never measures their labels.
    if (orientation() == Qt::Vertical) return {minimumWidth(), defaultSectionSize()};
    // The column titles' height is measured once and cached in FHint until one of the handlers
    // below clears it.
    if (!FHint.isValid()) FHint = QHeaderView::sizeHint();
    return FHint;
  }
  void setModel(QAbstractItemModel* model) override {
    // Connections to the previous model are dropped so its signals no longer clear the cache; the
    // new model starts unmeasured.
    for (const auto& c : FConnections) disconnect(c);
    FConnections.clear();
    QHeaderView::setModel(model);
    FHint = QSize();
    if (!model) return;
    FTitles = Titles();
    auto forget = [this] { FHint = QSize(); };
    // emptying the rows resets the model without touching the titles: the height stays
    auto check = [this] {
      // modelReset and layoutChanged also fire when rows are emptied or reordered, so only a real
      // change of titles forgets the measured height.
      const QStringList titles = Titles();
      if (titles != FTitles) FHint = QSize();
      FTitles = titles;
    };
    // Title and column changes always forget the height; resets and layout changes go through the
    // title check.
    FConnections << connect(model, &QAbstractItemModel::headerDataChanged, this, forget)
                 << connect(model, &QAbstractItemModel::columnsInserted, this, forget)
                 << connect(model, &QAbstractItemModel::columnsRemoved, this, forget)
                 << connect(model, &QAbstractItemModel::modelReset, this, check)
                 << connect(model, &QAbstractItemModel::layoutChanged, this, check);
  }

protected:
  bool viewportEvent(QEvent* e) override {
    // Font and style changes can arrive on the viewport or on the header itself; both clear the
    // cache so the next sizeHint measures again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) FHint = QSize();
    return QHeaderView::viewportEvent(e);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) FHint = QSize();
    QHeaderView::changeEvent(e);
  }

private:
  QStringList Titles() const {
    QStringList titles;
    if (orientation() == Qt::Vertical || !model()) return titles;
    for (int c = 0; c < model()->columnCount(); ++c) titles << model()->headerData(c, Qt::Horizontal).toString();
    return titles;
  }

  // Mutable because the const sizeHint fills it lazily. An invalid size means not measured yet.
  mutable QSize FHint;
  QStringList FTitles;  // the titles FHint was measured for
  QList<QMetaObject::Connection> FConnections;
};

// The bill's grid. Rows appended at the end (a scan, Enter on the last row) leave the rows
// above them where they were: after such a layout only the rows from the first new one
// down are drawn again, not the whole grid. Any other change of the rows, columns, fonts
// or style lays out and draws everything as before.
class TBillGrid : public QTableView {
public:
  using QTableView::QTableView;

  void setModel(QAbstractItemModel* model) override {
    for (const auto& c : FConnections) disconnect(c);
    FConnections.clear();
    QTableView::setModel(model);
    // A new model gets a full layout, and no appends are pending.
    FAppendedFrom = -1;
    FFullLayout = true;
    if (!model) return;
    using M = QAbstractItemModel;
    // the row numbers above an appended row stay as they are drawn
    FConnections << connect(model, &M::rowsAboutToBeInserted, this, [this](const QModelIndex& parent, int first) {
      // Only a top-level insert exactly at the end, with updates on, silences the row-number
      // header: e.g. 5 rows and an insert at 5. FNumbersQuiet records that this handler disabled
      // updates, so rowsInserted re-enables only what it disabled.
      QWidget* numbers = verticalHeader()->viewport();
      FNumbersQuiet = !parent.isValid() && first == this->model()->rowCount() && numbers->updatesEnabled();
      if (FNumbersQuiet) numbers->setAttribute(Qt::WA_UpdatesDisabled, true);
    });
    FConnections << connect(model, &M::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
      if (parent.isValid()) return;
      // Turns the row numbers' updates back on and repaints only the band from the top of row
      // first to the bottom of row last.
      if (std::exchange(FNumbersQuiet, false)) {
        QHeaderView* numbers = verticalHeader();
        numbers->viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
        const int top = numbers->sectionViewportPosition(first);
        const int bottom = numbers->sectionViewportPosition(last) + numbers->sectionSize(last);
        numbers->viewport()->update(QRect(0, top, numbers->viewport()->width(), bottom - top));
      }
      // An insert that ends at the new last row counts as an append. FAppendedFrom keeps the
      // lowest first row over several appends before one layout, so appends at 5 and then 6 keep
      // 5. An insert higher up shifts rows and forces a full layout.
      if (last == this->model()->rowCount() - 1) FAppendedFrom = FAppendedFrom < 0 ? first : qMin(FAppendedFrom, first);
      else FFullLayout = true;
    });
    auto full = [this] { FFullLayout = true; };
    FConnections << connect(model, &M::rowsRemoved, this, full) << connect(model, &M::rowsMoved, this, full)
                 << connect(model, &M::columnsInserted, this, full) << connect(model, &M::columnsRemoved, this, full)
                 << connect(model, &M::columnsMoved, this, full) << connect(model, &M::modelReset, this, full)
                 << connect(model, &M::layoutChanged, this, full);
  }
  void reset() override {
    // Anything that redoes the whole view asks for a full layout on the next pass.
    FFullLayout = true;
    QTableView::reset();
  }
  void setRootIndex(const QModelIndex& index) override {
    FFullLayout = true;
    QTableView::setRootIndex(index);
  }
  void doItemsLayout() override {
    // Both markers are taken and cleared together, so each layout consumes exactly what was
    // recorded since the previous one.
    const int from = std::exchange(FAppendedFrom, -1);
    const bool full = std::exchange(FFullLayout, false);
    QWidget* port = viewport();
    // The partial repaint is only for pure appends on a shown viewport that has updates on.
    // Everything else gets Qt's normal layout and full repaint.
    if (full || from < 0 || !isVisible() || !port->updatesEnabled()) {
      QTableView::doItemsLayout();
      return;
    }
    // while the rows fit: a scroll bar coming or the rows moving up is drawn in full
    auto scrolling = [this] {
      return QList<int>{horizontalScrollBar()->value(), verticalScrollBar()->value(), verticalScrollBar()->maximum(),
                        int(verticalScrollBar()->isVisible())};
    };
    // Snapshot of both scroll positions, the vertical range and whether the vertical bar is shown,
    // to compare after the layout.
    const QList<int> before = scrolling();
    const QRect area = port->geometry();
    // Qt's layout runs with the viewport's updates off, so it cannot schedule a repaint of the
    // whole area; the repaint is chosen below.
    port->setAttribute(Qt::WA_UpdatesDisabled, true);
    QTableView::doItemsLayout();
    port->setAttribute(Qt::WA_UpdatesDisabled, false);
    const int last = model()->rowCount() - 1;
    // top is the viewport y of the first appended row and bottom the lower edge of the last row.
    // bottom is -1 when no row remains from "from" on.
    const int top = rowViewportPosition(from), bottom = last >= from ? rowViewportPosition(last) + rowHeight(last) : -1;
    // Repaints everything if anything scrolled, or the bar has any range (the rows no longer all
    // fit), or the viewport moved or resized, or the new band is not wholly visible. Otherwise,
    // with rows 0-9 shown and row 10 at y 240-264 of a 400-high viewport, only that strip is
    // repainted.
    if (before != scrolling() || before.at(2) != 0 || area != port->geometry() || top < 0 || bottom < top || bottom > port->height())
      port->update();
    else
      port->update(QRect(0, top, port->width(), bottom - top));
  }

protected:
  void changeEvent(QEvent* e) override {
    switch (e->type()) {
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::PaletteChange:
      // These change how every row is drawn or sized, so the next layout must be full.
      case QEvent::LayoutDirectionChange: FFullLayout = true; break;
      default: break;
    }
    QTableView::changeEvent(e);
  }

private:
  // -1 when no append is pending. This is the lowest first row of the appends since the last
  // layout.
  int FAppendedFrom = -1;  // the first row appended since the last layout
  // Set by anything other than a pure append; it forces Qt's full layout on the next pass.
  bool FFullLayout = true;
  // True only between rowsAboutToBeInserted and rowsInserted, when this grid disabled the
  // row-number header's updates.
  bool FNumbersQuiet = false;
  QList<QMetaObject::Connection> FConnections;
};

// The application's style, with a line edit's frame and background drawn from a picture
// made once per size, state and colours: the same pixels, without stroking the rounded
// frame again on every repaint.
class TCachedFrameStyle : public QProxyStyle {
public:
  // Proxies the application's current style by name, so the cached frames look like the uncached
  // ones.
  TCachedFrameStyle() : QProxyStyle(QApplication::style()->name()) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const QRect r = option->rect;
    // Only line-edit panels of at most 400×100 on a painter with a device are cached. Other
    // elements and larger frames are drawn directly, which keeps big pixmaps out of the cache.
    if (element != PE_PanelLineEdit || !frame || r.isEmpty() || r.width() > 400 || r.height() > 100 || !painter->device()) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    // The key covers everything the drawing depends on: size, state flags, palette, line widths,
    // direction and pixel ratio. A focused or disabled box therefore never reuses another state's
    // picture.
    const QString key = QStringLiteral("korvath-frame-%1-%2-%3-%4-%5-%6-%7-%8")
                            .arg(r.width())
                            .arg(r.height())
                            .arg(uint(option->state))
                            .arg(option->palette.cacheKey())
                            .arg(frame->lineWidth)
                            .arg(frame->midLineWidth)
                            .arg(int(option->direction))
                            .arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
      // The picture is sized in device pixels with its ratio set, and starts transparent so the
      // rounded corners show what lies behind.
      picture = QPixmap(r.size() * ratio);
      picture.setDevicePixelRatio(ratio);
      picture.fill(Qt::transparent);
      QStyleOptionFrame at(*frame);
      // The frame is drawn at the origin of the picture; the drawPixmap below puts it at the
      // option's own position.
      at.rect = QRect(QPoint(0, 0), r.size());
      QPainter p(&picture);
      QProxyStyle::drawPrimitive(element, &at, &p, widget);
      p.end();
      QPixmapCache::insert(key, picture);
    }
    painter->drawPixmap(r.topLeft(), picture);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    // the application's own hints (tool tips at once and the like)
    return QApplication::style() != this ? QApplication::style()->styleHint(hint, option, widget, data)
                                         : QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Sets a total box's text only when it changes (a scan must not lay out unchanged text).
void SetTotalText(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

// A width of 0 leaves the box's width to the layout.
QLineEdit* ReadOnlyEdit(const QString& name, QWidget* parent, int width = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  if (width > 0) e->setFixedWidth(width);
  return e;
}
}  // namespace

TfrmBaseBill::TfrmBaseBill(const TBillKind& kind, QWidget* parent) : QDialog(parent) {
  // The document exists before BuildUi, which builds the header boxes and grid from the kind and
  // the detail table.
  FDocument = CreateBillDocument(kind, this);
  setObjectName(kind.WindowName);
  setWindowTitle(kind.Caption);
  BuildUi();
  TMemTable* t = VTableDetail();
  // Runs before each row is posted. A row with neither material nor store posts untouched; any
  // other row without its own store takes the header store's id and name.
  t->BeforePost = [this](TMemTable& table) {
    if (table.FieldIsNull(QStringLiteral("MaterialId")) && table.FieldIsNull(QStringLiteral("StoreId"))) return;  // an untouched row
    // the store's id and name come with it: no lookups while the row is posted
    const QString storeName = edtStore->text();
    bool applied = false;
    {
      // FQuietFields stops OnFieldChanged from recalculating while ApplyHeaderStore sets the store
      // columns. The rollback restores it when the block ends, even if the lookup throws.
      QScopedValueRollback quiet(FQuietFields, true);
      applied = ApplyHeaderStore(table, FLookups.StoreId(Agent(), storeName), storeName);
    }
    if (applied) return;
    // the row cannot get a store: discard it and send the user to the header's store
    const int row = table.RecNo();
    // Cleanup waits for the next event-loop turn because the table is in the middle of a post. It
    // cancels the edit if the same row is still being edited, deletes the row if it still has no
    // store, and focuses the store box.
    QTimer::singleShot(0, this, [this, row] {
      TMemTable* d = VTableDetail();
      if (d->RecNo() == row && d->State() != TDataSetState::Browse) d->Cancel();
      if (row < d->RecordCount() && d->Value(row, QStringLiteral("StoreId")).isNull()) {
        d->SetRecNo(row);
        d->Delete();
      }
      edtStore->setFocus();
    });
    // Throwing aborts the post, so a row is never stored without a store.
    throw EKorvathError(QStringLiteral("处理仓库错误"));
  };
  // A changed field recalculates its row. Deleting a row or resetting the table only changes the
  // sums, so those just refresh the totals.
  connect(t, &TMemTable::FieldChanged, this, &TfrmBaseBill::OnFieldChanged);
  connect(t, &TMemTable::RowDeleted, this, [this] { UpdateTotals(); });
  connect(t, &QAbstractItemModel::modelReset, this, [this] { UpdateTotals(); });
}

TfrmBaseBill::~TfrmBaseBill() {
  // The application-wide filter is removed here too, in case the window is destroyed without being
  // closed.
  if (qApp) qApp->removeEventFilter(this);
}

void TfrmBaseBill::BuildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 6);
  root->setSpacing(4);

  tbBill = new QToolBar(this);
  tbBill->setObjectName(QStringLiteral("tbBill"));
  tbBill->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each action and its toolbar button share the object name. The command runs inside Guard, so
  // the totals are refreshed after it.
  auto action = [&](QAction*& a, const char* name, const char* caption, void (TfrmBaseBill::*slot)()) {
    a = tbBill->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    if (QWidget* w = tbBill->widgetForAction(a)) w->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, slot] { Guard([this, slot] { (this->*slot)(); }); });
  };
  action(tbNewBill, "tbNewBill", "开单", &TfrmBaseBill::NewBill);
  action(tbSave, "tbSave", "保存", &TfrmBaseBill::SaveBill);
  action(tbAccount, "tbAccount", "记账", &TfrmBaseBill::PostBill);
  action(tbDeleteBill, "tbDeleteBill", "删除", &TfrmBaseBill::DeleteBill);
  tbBill->addSeparator();
  action(tbAddRow, "tbAddRow", "增行", &TfrmBaseBill::AddRow);
  action(tbDeleteRow, "tbDeleteRow", "减行", &TfrmBaseBill::DeleteRow);
  tbBill->addSeparator();
  action(tbPriview, "tbPriview", "预览", &TfrmBaseBill::Preview);
  action(tbPrint, "tbPrint", "打印", &TfrmBaseBill::PrintBill);
  action(tbFormat, "tbFormat", "格式", &TfrmBaseBill::FormatGrid);
  tbBill->addSeparator();
  tbExit = tbBill->addAction(QStringLiteral(" 退出 "));
  tbExit->setObjectName(QStringLiteral("tbExit"));
  if (QWidget* w = tbBill->widgetForAction(tbExit)) w->setObjectName(QStringLiteral("tbExit"));
  // Exit calls close() directly, so it goes through closeEvent and CanClose instead of Guard.
  connect(tbExit, &QAction::triggered, this, &QDialog::close);
  root->addWidget(tbBill);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 0, 10, 0);
  root->addLayout(body, 1);

  lblTitle = new QLabel(Kind().Title, this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont tf = lblTitle->font();
  tf.setPointSize(18);
  tf.setBold(true);
  tf.setUnderline(true);
  lblTitle->setFont(tf);
  lblTitle->setAlignment(Qt::AlignCenter);
  body->addWidget(lblTitle);

  FHeaderLayout = new QGridLayout;
  FHeaderLayout->setHorizontalSpacing(6);
  body->addLayout(FHeaderLayout);
  auto* lblCode = new QLabel(QStringLiteral("单号："), this);
  lblCode->setObjectName(QStringLiteral("lblBillCode"));
  dbedtBillCode = ReadOnlyEdit(QStringLiteral("dbedtBillCode"), this);
  dbedtBillCode->setEnabled(false);
  auto* lblDate = new QLabel(QStringLiteral("单据日期："), this);
  lblDate->setObjectName(QStringLiteral("lblBillDate"));
  dbedtBillDate = new QDateEdit(this);
  dbedtBillDate->setObjectName(QStringLiteral("dbedtBillDate"));
  dbedtBillDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dbedtBillDate->setCalendarPopup(true);
  dbedtBillDate->setSpecialValueText(QStringLiteral(" "));  // the minimum date: no bill
  FHeaderLayout->addWidget(lblCode, 0, 0, Qt::AlignRight);
  FHeaderLayout->addWidget(dbedtBillCode, 0, 1, 1, 2);
  FHeaderLayout->addWidget(lblDate, 0, 3, Qt::AlignRight);
  FHeaderLayout->addWidget(dbedtBillDate, 0, 4, 1, 2);
  // The code and date take slots 0 and 1 of row 0, so the store box, as the third header box, ends
  // row 0 and kind boxes start on row 1.
  FHeaderCount = 2;
  edtStore = AddHeaderBox(QStringLiteral("lblStore"), QStringLiteral("处理仓库："), QStringLiteral("edtStore"), QStringLiteral("btnStore"),
                          [this] { StorePicker(); });
  // The store box's button is found by name because AddHeaderBox returns only the box.
  btnStore = findChild<QToolButton*>(QStringLiteral("btnStore"));
  AddKindHeaderBoxes();

  dbgDetail = new TBillGrid(this);
  dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
  // Both headers are replaced so appending rows never measures labels; see TBillGridHeader.
  dbgDetail->setVerticalHeader(new TBillGridHeader(Qt::Vertical, dbgDetail));
  dbgDetail->setHorizontalHeader(new TBillGridHeader(Qt::Horizontal, dbgDetail));
  dbgDetail->setSelectionBehavior(QAbstractItemView::SelectItems);
  dbgDetail->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgDetail->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  dbgDetail->verticalHeader()->setDefaultSectionSize(24);
  dbgDetail->verticalHeader()->setFixedWidth(28);
  // Grid columns are display columns of FGridModel; GridField maps a display column to its field
  // name.
  FGridModel = InstallGridColumns(dbgDetail, VTableDetail());
  auto* delegate = new TBillCellDelegate(dbgDetail);
  // an open cell editor lies over its cell: the picker button stays above it, and the
  // typed text keeps clear of the button
  delegate->EditorMade = [this](QLineEdit* editor, const QModelIndex&) {
    // The right text margin equals the row height, which is the side of the square picker button.
    PlacePickerButtons();
    for (QToolButton* b : {btnMatSelect, btnStoreSelect})
      if (!b->isHidden()) {
        editor->setTextMargins(0, 0, dbgDetail->verticalHeader()->defaultSectionSize(), 0);
        b->raise();
      }
  };
  dbgDetail->setItemDelegate(delegate);
  body->addWidget(dbgDetail, 1);
  connect(dbgDetail->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
    // a cell chosen by a command stays chosen: a pending refresh no longer moves it
    FGridRowPending = false;
    // moving between rows changes no figure: the totals stay as they are
    ::Guard([&] {
      // The table's current record changes only when the row changes, so moving between columns of
      // one row does nothing to the table.
      if (cur.isValid() && cur.row() != VTableDetail()->RecNo()) VTableDetail()->SetRecNo(cur.row());
    });
    PlacePickerButtons();
  });
  // Horizontal scrolling moves the current cell, so the button is placed again.
  connect(dbgDetail->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &TfrmBaseBill::PlacePickerButtons);
  // A zero-interval single-shot timer: many start() calls during one burst of scanned rows
  // collapse into one RefreshViews on the next event-loop turn.
  FViewRefresh = new QTimer(this);
  FViewRefresh->setSingleShot(true);
  FViewRefresh->setInterval(0);
  connect(FViewRefresh, &QTimer::timeout, this, [this] { ::Guard([this] { RefreshViews(); }); });

  // The button's parent is the grid's viewport, so the cell rectangles from visualRect can place
  // it directly.
  btnMatSelect = new QToolButton(dbgDetail->viewport());
  btnMatSelect->setObjectName(QStringLiteral("btnMatSelect"));
  btnMatSelect->setText(QStringLiteral("…"));
  btnMatSelect->setToolTip(Kind().MaterialButtonHint);
  // A click leaves focus where it was.
  btnMatSelect->setFocusPolicy(Qt::NoFocus);  // a click leaves the cell editor open with its text
  btnMatSelect->hide();
  connect(btnMatSelect, &QToolButton::clicked, this, [this] { Guard([this] { MaterialPicker(); }); });
  btnStoreSelect = new QToolButton(dbgDetail->viewport());
  btnStoreSelect->setObjectName(QStringLiteral("btnStoreSelect"));
  btnStoreSelect->setText(QStringLiteral("…"));
  btnStoreSelect->setFocusPolicy(Qt::NoFocus);
  btnStoreSelect->hide();
  connect(btnStoreSelect, &QToolButton::clicked, this, [this] { Guard([this] { RowStorePicker(); }); });

  auto* totals = new QHBoxLayout;
  auto* lblSum = new QLabel(QStringLiteral("合计："), this);
  lblSum->setObjectName(QStringLiteral("lblSum"));
  totals->addWidget(lblSum);
  auto total = [&](QLineEdit*& e, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    // Each total box is 110 wide and its label is named "<box>Label"; LoadGridLayout finds the
    // label by that name to hide it with the box.
    e = ReadOnlyEdit(QLatin1String(name), this, 110);
    e->setAlignment(Qt::AlignRight);
    DrawFrameFromCache(e);
    totals->addWidget(l);
    totals->addWidget(e);
  };
  total(ledtSumAmount, "ledtSumAmount", "数量");
  total(ledtSumMoney, "ledtSumMoney", "金额");
  total(ledtSumWeight, "ledtSumWeight", "总重");
  totals->addStretch(1);
  body->addLayout(totals);

  auto* footer = new QGridLayout;
  auto* lblRemark = new QLabel(QStringLiteral("备注："), this);
  lblRemark->setObjectName(QStringLiteral("lblRemark"));
  dbedtRemark = new QLineEdit(this);
  dbedtRemark->setObjectName(QStringLiteral("dbedtRemark"));
  dbedtRemark->setMaxLength(50);
  auto* lblOperator = new QLabel(QStringLiteral("制单："), this);
  lblOperator->setObjectName(QStringLiteral("lblOperator"));
  dbedtOperator = ReadOnlyEdit(QStringLiteral("dbedtOperator"), this, 120);
  auto* lblTime = new QLabel(QStringLiteral("制单时间："), this);
  lblTime->setObjectName(QStringLiteral("lblOperateTime"));
  dbedtOperateTime = ReadOnlyEdit(QStringLiteral("dbedtOperateTime"), this, 150);
  footer->addWidget(lblRemark, 0, 0);
  footer->addWidget(dbedtRemark, 0, 1);
  footer->addWidget(lblOperator, 0, 2);
  footer->addWidget(dbedtOperator, 0, 3);
  footer->addWidget(lblTime, 0, 4);
  footer->addWidget(dbedtOperateTime, 0, 5);
  footer->setColumnStretch(1, 1);
  body->addLayout(footer);

  // textEdited fires only for typing, not for setText, so loading a bill does not mark it
  // modified.
  connect(dbedtRemark, &QLineEdit::textEdited, this, [this] { FDocument->SetModified(); });
  // The date box marks a change only after the first showing, and not while DocumentToHeader sets
  // it, since that clears FShown meanwhile.
  connect(dbedtBillDate, &QDateEdit::dateChanged, this, [this] { if (FShown) FDocument->SetModified(); });
  tbPriview->setVisible(Kind().Prints);
  tbPrint->setVisible(Kind().Prints);
  resize(1000, 620);
}

void TfrmBaseBill::AddKindHeaderBoxes() {
  // The lambda copies the box, so the picker outlives this loop. A disabled box also disables its
  // button.
  for (const TBillHeaderBox& box : Kind().HeaderBoxes) {
    std::function<void()> picker;
    if (box.Picker != TBillPicker::None)
      picker = [this, box] { HeaderPicker(box, HeaderEdit(box.EditName)); };
    QLineEdit* edit = AddHeaderBox(box.LabelName, box.Caption, box.EditName, box.ButtonName, picker, box.MaxLength);
    edit->setEnabled(box.Enabled);
    if (!box.ButtonName.isEmpty())
      if (auto* b = findChild<QToolButton*>(box.ButtonName)) b->setEnabled(box.Enabled);
  }
}

QLineEdit* TfrmBaseBill::HeaderEdit(const QString& editName) const { return findChild<QLineEdit*>(editName); }

QLineEdit* TfrmBaseBill::HeaderEdit(TBillHeaderField field) const {
  const TBillHeaderBox* box = Kind().Box(field);
  return box ? HeaderEdit(box->EditName) : nullptr;
}

QString TfrmBaseBill::PartyText() const {
  QLineEdit* e = HeaderEdit(TBillHeaderField::Party);
  return e ? e->text() : QString();
}

void TfrmBaseBill::HeaderPicker(const TBillHeaderBox& box, QLineEdit* edit) {
  if (!edit) return;
  // Marks the bill modified because setText, unlike typing, emits no textEdited.
  auto put = [this, edit](const QString& name) {
    edit->setText(name);
    FDocument->SetModified();
  };
  auto fromList = [&](TBaseInfo kind, const QString& where, const char* field) {
    const QStringList row = SelectBaseInfo(kind, where);
    if (!row.isEmpty()) put(SelectionValue(row, QLatin1String(field)));
  };
  // The tree popup opens just below the box. Choosing a node puts its name in the box, focuses the
  // box and then calls PressTab.
  auto fromTree = [&](const QString& table, const QString& root, const QString& idField, const QString& nameField) {
    ShowTreePopup(this, edit->objectName() + QStringLiteral("Tree"), edit->mapToGlobal(QPoint(0, edit->height())), root, table, idField,
                  nameField, [this, edit, put](int, const QString& name) {
                    put(name);
                    edit->setFocus();
                    PressTab();
                  });
  };
  switch (box.Picker) {
    case TBillPicker::Unsupported: Msg().Info(QStringLiteral("不支持采购模块！")); break;
    case TBillPicker::Vendor: fromList(biVendor, QString(), "VendorName"); break;
    case TBillPicker::Client: fromList(biClient, QString(), "ClientName"); break;
    case TBillPicker::Movement: fromList(biMovement, AllowedMovementCondition(Kind()), "MovementName"); break;
    case TBillPicker::Project: fromList(biProject, QString(), "ProjectName"); break;
    case TBillPicker::Employee: fromList(biEmployee, QString(), "EmployeeName"); break;
    case TBillPicker::Department:
      // Department and store use a tree popup when the table forms a tree, and the flat list
      // otherwise.
      if (TableFormsTree(QStringLiteral("Department")))
        fromTree(QStringLiteral("Department"), QStringLiteral("部门目录"), QStringLiteral("DepartmentId"), QStringLiteral("DepartmentName"));
      else
        fromList(biDepartment, QString(), "DepartmentName");
      break;
    case TBillPicker::Store:
      if (TableFormsTree(QStringLiteral("MStore")))
        fromTree(QStringLiteral("MStore"), QStringLiteral("仓库目录"), QStringLiteral("StoreId"), QStringLiteral("StoreName"));
      else
        fromList(biStore, QString(), "StoreName");
      break;
    case TBillPicker::None: break;
  }
}

QLineEdit* TfrmBaseBill::AddHeaderBox(const QString& labelName, const QString& caption, const QString& editName,
                                      const QString& buttonName, const std::function<void()>& picker, int maxLength) {
  // Boxes fill three slots per grid row, each slot taking three columns (label, box, button). The
  // fifth box (count 4) goes to row 1, slot 1, columns 3-5.
  const int row = FHeaderCount / 3 + (FHeaderCount % 3 ? 0 : 0);
  const int slot = FHeaderCount % 3;
  ++FHeaderCount;
  auto* label = new QLabel(caption, this);
  label->setObjectName(labelName);
  auto* edit = new QLineEdit(this);
  edit->setObjectName(editName);
  edit->setMaxLength(maxLength);
  FHeaderLayout->addWidget(label, row, slot * 3, Qt::AlignRight);
  FHeaderLayout->addWidget(edit, row, slot * 3 + 1);
  if (picker) {
    edit->setToolTip(QStringLiteral("双击或按回车键可以选择\n按回车键可以跳到一下格"));
    auto* button = new QToolButton(this);
    button->setObjectName(buttonName);
    button->setText(QStringLiteral("…"));
    FHeaderLayout->addWidget(button, row, slot * 3 + 2);
    connect(button, &QToolButton::clicked, this, [this, picker] { Guard(picker); });
    // A box with a picker is remembered with it, so eventFilter can open the picker on a
    // double-click or on Enter in an empty box.
    FPickers.append({edit, picker});
    edit->installEventFilter(this);
  } else {
    edit->setToolTip(QStringLiteral("按回车键可以跳到一下格"));
  }
  connect(edit, &QLineEdit::textEdited, this, [this] { FDocument->SetModified(); });
  return edit;
}

void TfrmBaseBill::Guard(const std::function<void()>& command) {
  ::Guard(command);
  UpdateTotals();
}

void TfrmBaseBill::OpenBill(TfrmBaseBill* form, int billId) {
  // FBillId must be set before the window is shown, because InitializeOnce loads it. The host's
  // runModal is used when present, exec() otherwise.
  form->FBillId = billId;
  if (FormHost().runModal) FormHost().runModal(form);
  else form->exec();
}

// ---- life cycle

void TfrmBaseBill::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // the key handling belongs to every showing: closing took it away
  qApp->installEventFilter(this);
  // Acts only on the first showing.
  InitializeOnce();
}

void TfrmBaseBill::InitializeOnce() {
  // FShown is set before loading, so later calls (AddDraftLine calls this too) do nothing. The
  // date box reports user changes from now on.
  if (FShown) return;
  FShown = true;
  Guard([this] {
    LoadGridLayout();
    // Posting to accounts is hidden without an application object, with finance disabled, or for
    // kinds that do not post.
    if (!App || !App->FEnableFinance || Kind().Account == TBillAccount::None) tbAccount->setVisible(false);
    LoadData();
  });
}

void TfrmBaseBill::InitBill() {
  // the remembered values are part of the new bill: opening it changes nothing
  auto remembered = [&](const QString& suffix) { return IniReadString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(suffix)); };
  // Defaults come from the ini section BillDefault under keys made by DefaultsKey. Only boxes with
  // a RememberKey and a Party, Movement or ToStore field feed the preset.
  TBillHeader preset;
  preset.StoreName = remembered(QStringLiteral("StoreName"));
  for (const TBillHeaderBox& box : Kind().HeaderBoxes) {
    if (box.RememberKey.isEmpty()) continue;
    const QString value = remembered(box.RememberKey);
    switch (box.Field) {
      case TBillHeaderField::Party: preset.PartyName = value; break;
      case TBillHeaderField::Movement: preset.MovementName = value; break;
      case TBillHeaderField::ToStore: preset.ToStoreName = value; break;
      default: break;
    }
  }
  FDocument->InitBill(preset);
  DocumentToHeader();
  // plain entry fields (delivery note) are not stored: a new bill starts them empty
  for (const TBillHeaderBox& box : Kind().HeaderBoxes)
    if (box.Field == TBillHeaderField::None)
      if (QLineEdit* e = HeaderEdit(box.EditName)) e->clear();
  // A new bill has no id, so a later LoadData starts a new one again.
  FBillId = 0;
  UpdateButtons();
  if (QWidget* w = FirstHeaderBox()) w->setFocus();
}

void TfrmBaseBill::LoadData() {
  // An id that does not load falls back to a new bill.
  if (FBillId > 0 && FDocument->LoadData(FBillId)) {
    DocumentToHeader();
    UpdateButtons();
  } else {
    InitBill();
  }
  UpdateTotals();
}

QWidget* TfrmBaseBill::FirstHeaderBox() const {
  // The kind's named first box if it exists; otherwise the store box.
  if (QLineEdit* e = Kind().FirstBox.isEmpty() ? nullptr : HeaderEdit(Kind().FirstBox)) return e;
  return edtStore;
}

namespace {
// Returns the header string behind a box's field, or nullptr for fields without one; the copy
// loops skip those boxes.
QString* HeaderValue(TBillHeader& h, TBillHeaderField field) {
  switch (field) {
    case TBillHeaderField::Party: return &h.PartyName;
    case TBillHeaderField::Movement: return &h.MovementName;
    case TBillHeaderField::Employee: return &h.EmployeeName;
    case TBillHeaderField::ToStore: return &h.ToStoreName;
    default: return nullptr;
  }
}
}  // namespace

// The minimum date stands for no date and is shown blank. It is copied only when the header
// already has a date, so a window emptied by DeleteBill keeps BillDate invalid.
void TfrmBaseBill::HeaderToDocument() {
  TBillHeader& h = FDocument->Header;
  // a window showing no bill (after 删除) keeps the header without a date
  if (dbedtBillDate->date() != dbedtBillDate->minimumDate() || h.BillDate.isValid())
    h.BillDate = QDateTime(dbedtBillDate->date(), QTime(0, 0));
  h.MainRemark = dbedtRemark->text();
  h.StoreName = edtStore->text();
  for (const TBillHeaderBox& box : Kind().HeaderBoxes)
    if (QString* v = HeaderValue(h, box.Field))
      if (QLineEdit* e = HeaderEdit(box.EditName)) *v = e->text();
}

void TfrmBaseBill::DocumentToHeader() {
  const TBillHeader& h = FDocument->Header;
  const bool shown = FShown;
  FShown = false;  // setting the boxes is no user change
  dbedtBillCode->setText(h.BillCode);
  // no bill: the date box shows nothing
  dbedtBillDate->setDate(h.BillDate.isValid() ? h.BillDate.date() : dbedtBillDate->minimumDate());
  dbedtRemark->setText(h.MainRemark);
  edtStore->setText(h.StoreName);
  // A non-const copy, because HeaderValue takes a modifiable header.
  TBillHeader copy = h;
  for (const TBillHeaderBox& box : Kind().HeaderBoxes)
    if (const QString* v = HeaderValue(copy, box.Field))
      if (QLineEdit* e = HeaderEdit(box.EditName)) e->setText(*v);
  dbedtOperator->setText(h.OperatorName);
  dbedtOperateTime->setText(h.CreateDate.isValid() ? DateTimeToFullStr(h.CreateDate) : QString());
  // Restored afterwards, so a call before the first showing leaves FShown false.
  FShown = shown;
}

void TfrmBaseBill::UpdateButtons() {
  // A new bill can only be saved. A saved, unposted bill enables every command. A posted bill
  // allows only a new bill.
  const bool isNew = FDocument->IsNew();
  const bool posted = !isNew && FDocument->IsPosted();
  tbNewBill->setEnabled(!isNew);
  tbSave->setEnabled(!posted);
  tbAccount->setEnabled(!isNew && !posted);
  tbDeleteBill->setEnabled(!isNew && !posted);
}

void TfrmBaseBill::NewBill() {
  // The row being edited is posted and the header copied first, so Modified() sees every change.
  // An unsaved bill refuses a new one by throwing.
  VTableDetail()->Post();
  HeaderToDocument();
  if (FDocument->Modified()) throw EKorvathError(QStringLiteral("单据未保存！"));
  InitBill();
}

void TfrmBaseBill::SaveBill() {
  FLookups.Clear();  // the save sees stores and clients as they are now
  // The order matters. The editor's text reaches the table before the post, and the rows and boxes
  // reach the document before Save.
  CommitGridEditor();
  VTableDetail()->Post();
  HeaderToDocument();
  FDocument->Save();
  // The saved id lets a later LoadData reload this bill.
  FBillId = FDocument->Header.BillId;
  DocumentToHeader();
  btnMatSelect->hide();
  tbNewBill->setEnabled(true);
  tbSave->setEnabled(false);
  tbAccount->setEnabled(true);
  tbDeleteBill->setEnabled(true);
}

void TfrmBaseBill::PostBill() {
  tbNewBill->setEnabled(true);
  FDocument->PostToAccounts();
  tbSave->setEnabled(false);
  tbAccount->setEnabled(false);
  tbDeleteBill->setEnabled(false);
}

void TfrmBaseBill::DeleteBill() {
  // Only Yes deletes. The header then shows the emptied document, and the unstored entry boxes are
  // cleared too.
  if (Msg().Ask(QStringLiteral("确定要删除该单据吗？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
  FDocument->Delete();
  FBillId = 0;
  DocumentToHeader();
  for (const TBillHeaderBox& box : Kind().HeaderBoxes)
    if (box.Field == TBillHeaderField::None)
      if (QLineEdit* e = HeaderEdit(box.EditName)) e->clear();
  tbNewBill->setEnabled(true);
  tbSave->setEnabled(false);
  tbAccount->setEnabled(false);
  tbDeleteBill->setEnabled(false);
}

bool TfrmBaseBill::CanClose() {
  CommitGridEditor();
  try {
    // A row the table refuses (e.g. no store for BeforePost) keeps the window open.
    VTableDetail()->Post();
  } catch (...) {
    ShowCurrentException();
    return false;
  }
  HeaderToDocument();
  TMemTable* t = VTableDetail();
  bool anyRow = false;
  // Only rows with a material count, so a blank row left at the end does not make a new bill worth
  // asking about.
  for (int r = 0; r < t->RecordCount(); ++r)
    if (!t->Value(r, QStringLiteral("MaterialId")).isNull()) anyRow = true;
  if (FDocument->IsNew() && !anyRow) return true;  // nothing to keep, nothing remembered
  // Yes saves and keeps the window open; No closes without saving, and Cancel keeps the window
  // open.
  if (FDocument->Modified()) {
    switch (Msg().Ask(QStringLiteral("单据已更改，是否保存？"), TMsgButtons::YesNoCancel)) {
      case TMsgAnswer::Cancel: return false;
      case TMsgAnswer::Yes: Guard([this] { SaveBill(); }); return false;
      default: break;
    }
  }
  RememberDefaults();
  return true;
}

void TfrmBaseBill::RememberDefaults() {
  try {
    // The store and each box with a RememberKey are written on every close that CanClose allows,
    // and InitBill reads them for the next new bill.
    IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(QStringLiteral("StoreName")), edtStore->text());
    for (const TBillHeaderBox& box : Kind().HeaderBoxes)
      if (!box.RememberKey.isEmpty())
        if (QLineEdit* e = HeaderEdit(box.EditName))
          IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(box.RememberKey), e->text());
  } catch (const EKorvathError&) {
    // a program folder that cannot be written keeps nothing; the bill is not affected
  }
}

void TfrmBaseBill::closeEvent(QCloseEvent* e) {
  // QDialog's close handler calls reject(). FClosing, set around it, lets that second path through
  // without asking again, and is restored afterwards.
  if (FClosing || CanClose()) {
    qApp->removeEventFilter(this);
    e->accept();
    const bool closing = FClosing;
    FClosing = true;  // QDialog's close handler rejects: no second question
    QDialog::closeEvent(e);
    FClosing = closing;
  } else {
    e->ignore();
  }
}

void TfrmBaseBill::reject() {
  // Escape and other rejections ask the same question as closing the window.
  if (!FClosing && !CanClose()) return;
  FClosing = true;
  qApp->removeEventFilter(this);
  QDialog::reject();
  FClosing = false;
}

// ---- rows and totals

void TfrmBaseBill::CommitGridEditor() {
  QWidget* editor = QApplication::focusWidget();
  // Only a focused widget inside the grid, other than the grid or its viewport, counts as an open
  // cell editor.
  if (!editor || editor == dbgDetail || editor == dbgDetail->viewport() || !dbgDetail->isAncestorOf(editor)) return;
  // commitData writes the editor's text through setModelData; closeEditor then closes it without
  // moving to another cell.
  Q_EMIT dbgDetail->itemDelegate()->commitData(editor);
  Q_EMIT dbgDetail->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int TfrmBaseBill::CurrentDetailRow() const { return VTableDetail()->RecNo(); }

void TfrmBaseBill::OnFieldChanged(int row, const QString& field) {
  // Set while several columns are written together; the caller then recalculates once.
  if (FQuietFields) return;
  static const QStringList recalc{QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("Weight"), QStringLiteral("StoreId"),
                                  QStringLiteral("MaterialId")};
  if (!recalc.contains(field)) return;
  // the database is asked only for what the changed field can change, and for the second
  // unit only while the grid shows it
  int lookups = rlNone;
  // A changed Price asks nothing (rlNone), StoreId asks the store name, and MaterialId or Amount
  // asks the second unit only while it is shown. MoneySubtotal and WeightSubtotal are recomputed
  // in every case.
  if (field == QLatin1String("StoreId")) lookups |= rlStoreName;
  if (FShowGridUnit2 && (field == QLatin1String("MaterialId") || field == QLatin1String("Amount"))) lookups |= rlSecondUnit;
  // A failed lookup is shown, and the totals are still refreshed after it.
  try {
    RecalcRow(Agent(), *VTableDetail(), row, lookups);
  } catch (...) {
    ShowCurrentException();
  }
  UpdateTotals();
}

void TfrmBaseBill::UpdateTotals() {
  // During scanner entry the totals wait for the timer, so a burst of rows shows them once.
  if (FScannerEntry && FViewRefresh) {
    FViewRefresh->start();
    return;
  }
  ShowTotals();
}

void TfrmBaseBill::RefreshViews() {
  ShowTotals();
  // Set by FocusGridRow during scanner entry; a cell the user picked since then clears it.
  if (!FGridRowPending) return;
  FGridRowPending = false;
  const int row = VTableDetail()->RecNo();
  if (row >= 0) dbgDetail->setCurrentIndex(FGridModel->index(row, FirstShownGridColumn()));
}

int TfrmBaseBill::FirstShownGridColumn() const {
  // The first column that is neither hidden nor zero-width; 0 when there is none.
  for (int c = 0; c < FGridModel->columnCount(); ++c)
    if (!dbgDetail->isColumnHidden(c) && dbgDetail->columnWidth(c) > 0) return c;
  return 0;
}

void TfrmBaseBill::DrawFrameFromCache(QLineEdit* box) {
  // one style for every such box; it lives as long as the application
  static QPointer<TCachedFrameStyle> style;
  // QPointer clears itself if the style is destroyed. With qApp as its parent, the style lives as
  // long as the application.
  if (!style) {
    style = new TCachedFrameStyle;
    style->setParent(qApp);
  }
  box->setStyle(style);
}

void TfrmBaseBill::ShowTotals() {
  // Before BuildUi has made the total boxes, nothing is shown.
  if (!ledtSumAmount) return;
  const TMemTable* t = VTableDetail();
  SetTotalText(ledtSumAmount, PlainNumber(SumDataSetField(t, QStringLiteral("Amount"))));
  SetTotalText(ledtSumMoney, SumMoney(t, QStringLiteral("MoneySubtotal")).ToShortString());
  SetTotalText(ledtSumWeight, PlainNumber(SumDataSetField(t, QStringLiteral("WeightSubtotal"))));
}

void TfrmBaseBill::AddDraftLine(int materialId, int storeId, double amount) {
  InitializeOnce();  // showing the window later keeps the lines
  TMemTable* t = VTableDetail();
  const TMaterialInfo info = GetMaterialInfo(materialId);
  // an empty row left at the end is used first
  const int last = t->RecordCount() - 1;
  // A blank last row is reused, so a draft does not leave an empty row above its line.
  if (last >= 0 && t->Value(last, QStringLiteral("MaterialId")).isNull()) t->SetRecNo(last);
  else t->Append();
  {
    // The columns are written quietly and then recalculated once as a store change, which also
    // looks up the store's name. A draft line never takes the mass price.
    QScopedValueRollback quiet(FQuietFields, true);
    FillRowFromMaterial(*t, Kind(), info, false);
    t->SetFieldValue(QStringLiteral("StoreId"), storeId);
    t->SetFieldValue(QStringLiteral("Amount"), amount);
  }
  OnFieldChanged(t->RecNo(), QStringLiteral("StoreId"));
  t->Post();
  FDocument->SetModified();
  ShowTotals();
}

void TfrmBaseBill::AddRow() {
  // Append makes the new row current, and the grid moves to it.
  VTableDetail()->Append();
  FocusGridRow(VTableDetail()->RecNo());
}

void TfrmBaseBill::DeleteRow() {
  TMemTable* t = VTableDetail();
  // An empty table has nothing to delete, and the bill stays unmodified.
  if (t->IsEmpty()) return;
  t->Delete();
  FDocument->SetModified();
}

void TfrmBaseBill::FocusGridRow(int row) {
  if (row < 0) return;
  // During scanner entry the grid follows the current row at the next event-loop turn.
  if (FScannerEntry && FViewRefresh) {
    // the grid follows the data's current row at the next turn of the event loop
    FGridRowPending = true;
    FViewRefresh->start();
    return;
  }
  dbgDetail->setFocus();
  dbgDetail->setCurrentIndex(FGridModel->index(row, FirstShownGridColumn()));
}

QString TfrmBaseBill::GridField(int displayColumn) const { return FGridModel->FieldName(displayColumn); }

void TfrmBaseBill::LoadGridLayout() {
  // A layout file that fails to load is reported, and the grid keeps its columns.
  try {
    LoadGridColumns(dbgDetail, GridLayoutFile(Kind().FormClass, QStringLiteral("dbgDetail")));
  } catch (const EKorvathError& e) {
    Msg().Error(e.Message());
  }
  auto visible = [&](const char* field) {
    const int c = FGridModel->FindColumn(QLatin1String(field));
    return c >= 0 && !dbgDetail->isColumnHidden(c);
  };
  FShowGridStore = visible("StoreName");
  // The second unit is looked up only when both its columns exist and at least one is shown.
  FShowGridUnit2 = FGridModel->FindColumn(QStringLiteral("Unit2Amount")) >= 0 && FGridModel->FindColumn(QStringLiteral("Unit2Name")) >= 0 &&
                   (visible("Unit2Amount") || visible("Unit2Name"));
  ledtSumWeight->setVisible(visible("Weight"));
  findChild<QLabel*>(QStringLiteral("ledtSumWeightLabel"))->setVisible(visible("Weight"));
  // The money total shows only for kinds that show it, and only while the money column is visible.
  const bool money = Kind().ShowsMoneyTotal && visible("MoneySubtotal");
  ledtSumMoney->setVisible(money);
  findChild<QLabel*>(QStringLiteral("ledtSumMoneyLabel"))->setVisible(money);
}

void TfrmBaseBill::FormatGrid() {
  if (ShowGridFormatSetting(Kind().FormClass, QStringLiteral("dbgDetail"), this)) LoadGridLayout();
}

void TfrmBaseBill::PlacePickerButtons() {
  const QModelIndex cur = dbgDetail->currentIndex();
  QToolButton* b = nullptr;
  if (cur.isValid()) {
    const QString field = GridField(cur.column());
    // BatchId is a lookup column but gets no material button.
    if (IsMaterialLookupColumn(field) && field != QLatin1String("BatchId")) b = btnMatSelect;
    else if (field == QLatin1String("StoreName")) b = btnStoreSelect;
  }
  // a button that stays is only moved: showing and hiding costs a layout each time
  for (QToolButton* other : {btnMatSelect, btnStoreSelect})
    if (other != b && !other->isHidden()) other->hide();
  // A button that stays shown is only moved, since showing and hiding each cost a layout.
  if (!b) return;
  const QRect r = dbgDetail->visualRect(cur);
  // A square at the cell's right end: a cell spanning x 100-199 with height 24 gets a button at x
  // 176-199.
  const QRect place(r.right() - r.height() + 1, r.top(), r.height(), r.height());
  if (b->geometry() != place) b->setGeometry(place);
  if (b->isHidden()) {
    b->show();
    b->raise();
  }
}

void TfrmBaseBill::GridEnter() {
  TMemTable* t = VTableDetail();
  // With no row being edited, or no rows at all, Enter opens the material picker.
  if (t->State() == TDataSetState::Browse || t->IsEmpty()) {
    MaterialPicker();
    return;
  }
  const QModelIndex cur = dbgDetail->currentIndex();
  const QString field = cur.isValid() ? GridField(cur.column()) : QString();
  if (!IsMaterialLookupColumn(field)) return;
  // Enter in other columns does nothing. In a lookup column, a value that finds no material opens
  // the picker.
  if (!EnterByColumn(field)) MaterialPicker();
}

bool TfrmBaseBill::EnterByColumn(const QString& field) {
  TMemTable* t = VTableDetail();
  // one statement finds the material and brings everything the row needs
  const int batch = t->FieldValue(QStringLiteral("BatchId")).toInt();
  // BatchId is read first because the lookup result does not carry the row's batch. In the BatchId
  // column the material comes from the row's MaterialId; elsewhere it is searched by the typed
  // value.
  TMaterialInfo info = field == QLatin1String("BatchId") ? GetMaterialInfo(t->FieldValue(QStringLiteral("MaterialId")).toInt())
                                                         : FindMaterialInfo(Agent(), field, t->FieldValue(field));
  // A MaterialId below 1 means nothing was found.
  if (info.MaterialId < 1) return false;
  info.BatchId = batch;
  EnterMaterial(info);
  return true;
}

void TfrmBaseBill::EnterMaterial(const TMaterialInfo& info) {
  TMemTable* t = VTableDetail();
  if (t->IsEmpty()) t->Append();
  // The row's own store if set, else the header's; this identifies duplicates together with
  // material and batch.
  const int store = RowStoreId(*t, FLookups.StoreId(Agent(), edtStore->text()));
  // Adds the input amount (1 without an application object) to a row with the same material, batch
  // and store and deletes the current row. Only when no such row exists is this row filled.
  if (!RepeatMatAdd(*t, info.MaterialId, info.BatchId, store, App ? App->FMatInputAmount : 1)) {
    {
      // the calculated columns and the totals once for the whole row, not once per column
      QScopedValueRollback quiet(FQuietFields, true);
      // The client is looked up only for kinds that price by retail or mass.
      const bool mass = Kind().Price == TBillPrice::RetailOrMass && FLookups.MassClient(Agent(), PartyText());
      FillRowFromMaterial(*t, Kind(), info, mass);
    }
    // One recalculation for the whole row, as a material change.
    OnFieldChanged(t->RecNo(), QStringLiteral("MaterialId"));
    t->Post();
  }
  FDocument->SetModified();
  // A blank row follows every entry, ready for the next scan or Enter.
  t->Append();
  FocusGridRow(t->RecNo());
}

void TfrmBaseBill::MaterialPicker() {
  TMemTable* t = VTableDetail();
  CommitGridEditor();  // what was typed into the cell filters the list
  dbgDetail->setFocus();
  const QModelIndex cur = dbgDetail->currentIndex();
  const QString field = cur.isValid() ? GridField(cur.column()) : QStringLiteral("MaterialName");
  // The list is filtered by the current lookup column; BatchId and other columns filter by
  // material name.
  const QString column = IsMaterialLookupColumn(field) && field != QLatin1String("BatchId") ? field : QStringLiteral("MaterialName");
  const QVariant value = t->RecNo() >= 0 ? t->FieldValue(column) : QVariant();
  // A MaterialId below 1 means the list was closed without a choice.
  const TMaterialInfo chosen = SelectMaterial(column, value);
  if (chosen.MaterialId < 1) return;
  TMaterialInfo info = GetMaterialInfo(chosen.MaterialId);
  // prices and costs as the list returned them
  info.PurchasePrice = chosen.PurchasePrice;
  info.StandardCost = chosen.StandardCost;
  info.AverageCost = chosen.AverageCost;
  info.RetailPrice = chosen.RetailPrice;
  info.MassPrice = chosen.MassPrice;
  info.BatchId = chosen.BatchId;
  EnterMaterial(info);
}

void TfrmBaseBill::StorePicker() {
  // A throwaway box describing the header's store, so the store box shares HeaderPicker's
  // tree-or-list choice.
  TBillHeaderBox store;
  store.EditName = edtStore->objectName();
  store.Picker = TBillPicker::Store;
  HeaderPicker(store, edtStore);
}

void TfrmBaseBill::RowStorePicker() {
  TMemTable* t = VTableDetail();
  if (t->IsEmpty()) return;
  const int row = t->RecNo();
  // The row is captured when the picker opens. The tree popup answers later, so the row is checked
  // against the current row count first.
  auto choose = [this, row](int id) {
    TMemTable* d = VTableDetail();
    if (row < 0 || row >= d->RecordCount()) return;
    if (d->RecNo() != row) d->SetRecNo(row);
    d->SetFieldValue(QStringLiteral("StoreId"), id);
    d->Post();
    FDocument->SetModified();
    UpdateTotals();
  };
  if (TableFormsTree(QStringLiteral("MStore"))) {
    const int col = FGridModel->FindColumn(QStringLiteral("StoreName"));
    const QRect cell = col >= 0 ? dbgDetail->visualRect(FGridModel->index(row, col)) : QRect();
    // The popup opens one pixel below the row's store cell, or at the viewport's corner when the
    // grid has no StoreName column.
    const QPoint below = dbgDetail->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() + QPoint(0, 1) : QPoint(0, 0));
    ShowTreePopup(this, QStringLiteral("tsRowStore"), below, QStringLiteral("仓库目录"), QStringLiteral("MStore"), QStringLiteral("StoreId"),
                  QStringLiteral("StoreName"), [this, choose](int id, const QString&) { Guard([&] { choose(id); }); });
    return;
  }
  const QStringList chosen = SelectBaseInfo(biStore);
  if (chosen.isEmpty()) return;
  choose(SelectionValue(chosen, QStringLiteral("StoreId")).toInt());
}

bool TfrmBaseBill::TypedIntoMaterialCell(QWidget* w) const {
  auto* editor = qobject_cast<QLineEdit*>(w);
  if (!editor || !dbgDetail->isAncestorOf(editor)) return false;
  const QModelIndex cur = dbgDetail->currentIndex();
  if (!cur.isValid() || !IsMaterialLookupColumn(GridField(cur.column()))) return false;
  // Only a nonempty text that differs from the cell's value counts; pressing Tab over an unchanged
  // cell moves on as usual.
  const QString typed = editor->text().trimmed();
  return !typed.isEmpty() && typed != cur.data(Qt::EditRole).toString();
}

// ---- printing

void TfrmBaseBill::PreparePrintReport() {
  // Posts the row and copies the header so the check and the printed texts see the latest entry.
  VTableDetail()->Post();
  HeaderToDocument();
  if (Kind().PrintNeedsSaved && (FDocument->Modified() || FDocument->IsNew())) throw EKorvathError(QStringLiteral("单据未保存，不能打印！"));
  // The filter proxy is created once; invalidate() refilters it on each print so rows added since
  // are included.
  if (!FPrintRows) {
    FPrintRows = new TPrintedRows(this);
    FPrintRows->setSourceModel(VTableDetail());
  }
  FPrintRows->invalidate();
  frxReport1.SetDataSource(FPrintRows);
  auto visible = [&](const char* field) {
    const int c = FGridModel->FindColumn(QLatin1String(field));
    return c >= 0 && !dbgDetail->isColumnHidden(c);
  };
  // The template depends on whether the material code and detail remark columns are shown.
  LoadBillTemplate(frxReport1, Kind().FormClass, visible("MaterialCode"), visible("DetailRemark"), Kind().Caption);
  FillPrintTexts();
}

void TfrmBaseBill::FillPrintTexts() {
  const TBillHeader& h = FDocument->Header;
  const TBillKind& k = Kind();
  // Only kinds that fill the title get the user's name before their caption.
  if (k.FillsTitle)
    if (TPrintObject* m = frxReport1.FindText(QStringLiteral("meTitle"))) {
      m->SetText(QStringLiteral(" ") + (App ? App->FUserName : QString()) + k.Caption + QStringLiteral(" "));
      m->SetAutoWidth(true);
    }
  frxReport1.SetText(QStringLiteral("meBillDate"), h.BillDate.date().toString(k.PrintDateFormat));
  frxReport1.SetText(QStringLiteral("meBillCode"), h.BillCode);
  if (!k.PartyMemo.isEmpty()) {
    QLineEdit* party = HeaderEdit(TBillHeaderField::Party);
    // Kinds without a party box print the receiving store in the same text.
    if (!party) party = HeaderEdit(TBillHeaderField::ToStore);
    frxReport1.SetText(k.PartyMemo, party ? party->text() : QString());
  }
  frxReport1.SetText(QStringLiteral("meStoreName"), edtStore->text());
  // the total of the rows themselves, not the text of the total box
  const TCurrency total = FDocument->MoneyTotal();
  if (k.TotalFormat != TBillTotalFormat::None) {
    // Money format or two decimals without a leading zero, as the kind chooses; the amount in
    // words is printed with either.
    frxReport1.SetText(QStringLiteral("meTotal"), k.TotalFormat == TBillTotalFormat::Money ? FormatMoney(total) : FixedTwo(total));
    frxReport1.SetText(QStringLiteral("meTotalGreat"), MoneyToChinese(true, total));
  }
  frxReport1.SetText(QStringLiteral("meOperator"), dbedtOperator->text());
  frxReport1.SetText(QStringLiteral("meCreateDate"), dbedtOperateTime->text());
  frxReport1.SetText(QStringLiteral("meMainRemark"), dbedtRemark->text());
}

void TfrmBaseBill::Preview() {
  PreparePrintReport();
  frxReport1.Preview(this);
}

void TfrmBaseBill::PrintBill() {
  PreparePrintReport();
  frxReport1.Print(this);
}

// ---- keyboard

bool TfrmBaseBill::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on a box with a picker opens the picker and is consumed.
  if (event->type() == QEvent::MouseButtonDblClick)
    for (const auto& p : FPickers)
      if (p.first == watched) {
        Guard(p.second);
        return true;
      }
  // The filter is installed on the whole application, so only key presses while this window is
  // visible are examined.
  if (event->type() != QEvent::KeyPress || !isVisible()) return QDialog::eventFilter(watched, event);
  auto* w = qobject_cast<QWidget*>(watched);
  // Keys belong to this window only when the widget lies in it; other windows' widgets pass
  // through.
  if (!w || w->window() != this) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && TypedIntoMaterialCell(w)) {
    // Tab out of a material cell with something new typed into it finds the material as Enter does
    Q_EMIT dbgDetail->itemDelegate()->commitData(w);
    Q_EMIT dbgDetail->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
    Guard([this] { GridEnter(); });
    return true;
  }
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
  // Enter anywhere in the grid commits an open editor first, then looks up or picks the material.
  if (w == dbgDetail || dbgDetail->isAncestorOf(w)) {
    if (w != dbgDetail && w != dbgDetail->viewport()) {
      // an open cell editor: take its text first
      Q_EMIT dbgDetail->itemDelegate()->commitData(w);
      Q_EMIT dbgDetail->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
    }
    Guard([this] { GridEnter(); });
    return true;
  }
  // Enter in an empty box that has a picker opens the picker. With text in the box, it falls
  // through and moves to the next box.
  for (const auto& p : FPickers)
    if (p.first == w && w->property("text").toString().isEmpty()) {
      Guard(p.second);
      return true;
    }
  // Enter moves focus forward in line edits, date boxes and spin boxes, as Tab would.
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QDateEdit*>(w) || w->inherits("QAbstractSpinBox")) {
    focusNextChild();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
