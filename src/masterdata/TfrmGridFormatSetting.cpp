/*
 * Edits the column settings of one grid in a fixed-size dialog whose table has seven columns:
 * column 0 holds a row number that is never saved, and columns 1 to 6 hold the six values of each
 * row in a layout file. The constructor runs FormShow, which reads the file's rows into the grid.
 * PrepareCells then gives every cell its flags and colour, so each change to the row count is
 * followed by PrepareCells and NumberRows. TBoolCellDelegate draws columns 4 to 6 as check boxes
 * over TRUE/FALSE text and flips them. The grid's key filter and the buttons run their handlers
 * through Guard.
 */
#include "TfrmGridFormatSetting.h"

#include "KorvathError.h"
#include "TGridLayout.h"
#include "TKorvathApplication.h"
#include "TMessages.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Columns 4, 5 and 6 are the Boolean ones; the constructor's delegate loop and IsBoolColumn both
// bound the range with this constant and the literal 6, so the two must change together.
constexpr int kBoolFirst = 4;  // 是否显示, 右对齐, 只读
bool IsBoolColumn(int c) { return c >= kBoolFirst && c <= 6; }
// Background of cells the user cannot type into: column 0, and column 1 while field names are
// locked.
const QColor kFixedColor(236, 233, 216);
}  // namespace

// Any text other than TRUE (trimmed, any case) becomes TRUE. For example, "" or "x" gives "TRUE",
// and " true " gives "FALSE".
QString TBoolCellDelegate::Toggled(const QString& text) {
  return text.trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
}

// Only cells reading exactly TRUE or FALSE get a check box; any other text, including the empty
// cells of a new row, is painted as plain text by the base delegate.
void TBoolCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString t = index.data().toString().trimmed();
  const bool on = t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
  const bool off = t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
  if (!on && !off) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem bg = option;
  initStyleOption(&bg, index);
  // The item background and selection are drawn with the text removed, so the word does not show
  // behind the box.
  bg.text.clear();
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &bg, painter, option.widget);
  QStyleOptionButton box;
  // The box is 13 px at most and shrinks in low rows. With the 20 px rows set in the constructor,
  // 20 − 4 = 16, so the side is 13.
  const int side = qMin(13, option.rect.height() - 4);
  box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
  box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
  box.features = QStyleOptionButton::Flat;
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

// createEditor returns no editor and PrepareCells leaves the Boolean columns non-editable, so this
// handler is the only way a Boolean cell changes. Returning true consumes the click or key.
bool TBoolCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  bool toggle = false;
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    // The toggle fires on the release, and only when the release lands inside this cell.
    toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
  }
  if (!toggle) return false;
  model->setData(index, Toggled(index.data().toString()), Qt::EditRole);
  return true;
}

TfrmGridFormatSetting::TfrmGridFormatSetting(const QString& formClassName, const QString& gridName, QWidget* parent)
    : QDialog(parent), FFormClassName(formClassName), FGridName(gridName) {
  setObjectName(QStringLiteral("frmGridFormatSetting"));
  setWindowTitle(QStringLiteral("格式设置"));
  setFixedSize(537, 527);

  sgrdFormat = new TStringGrid(this);
  sgrdFormat->setObjectName(QStringLiteral("sgrdFormat"));
  sgrdFormat->setToolTip(QStringLiteral("按Esc键退出，↓键新增，Delete键删除。"));
  sgrdFormat->setColumnCount(7);
  sgrdFormat->verticalHeader()->hide();
  sgrdFormat->verticalHeader()->setDefaultSectionSize(20);
  sgrdFormat->verticalHeader()->setMinimumSectionSize(20);
  sgrdFormat->setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed makes typing over a selected cell start editing it.
  sgrdFormat->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  auto* boolDelegate = new TBoolCellDelegate(sgrdFormat);
  // One delegate serves all three columns; the grid owns it.
  for (int c = kBoolFirst; c <= 6; ++c) sgrdFormat->setItemDelegateForColumn(c, boolDelegate);
  // The dialog watches the grid's key presses so that Down, Enter and Delete can add or remove
  // rows (see eventFilter).
  sgrdFormat->installEventFilter(this);

  auto button = [this](QPushButton*& b, const char* name, const QString& text, void (TfrmGridFormatSetting::*slot)()) {
    b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // No button becomes the default when focused, so Enter pressed in the grid reaches the key
    // filter instead of clicking a button.
    b->setAutoDefault(false);
    // Each click runs its handler inside Guard, the same wrapper the key filter uses, so the
    // exception btnDelClick throws outside developer mode goes there.
    connect(b, &QPushButton::clicked, this, [this, slot] { Guard([&] { (this->*slot)(); }); });
  };
  button(btnNew, "btnNew", QStringLiteral("新增"), &TfrmGridFormatSetting::btnNewClick);
  button(btnDel, "btnDel", QStringLiteral("删除"), &TfrmGridFormatSetting::btnDelClick);
  button(btnUP, "btnUP", QStringLiteral("上移"), &TfrmGridFormatSetting::btnUPClick);
  button(btnDown, "btnDown", QStringLiteral("下移"), &TfrmGridFormatSetting::btnDownClick);
  button(btnSave, "btnSave", QStringLiteral(" 保存"), &TfrmGridFormatSetting::btnSaveClick);
  button(btnExit, "btnExit", QStringLiteral(" 返回"), &TfrmGridFormatSetting::btnExitClick);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {btnNew, btnDel, btnUP, btnDown}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnExit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sgrdFormat);
  layout->addLayout(buttons);

  // The grid is filled while the dialog is being built, before it is shown.
  Guard([this] { FormShow(); });
}

void TfrmGridFormatSetting::FormShow() {
  static const QStringList titles = {QStringLiteral("序号"), QStringLiteral("字段名"), QStringLiteral("标题文本"),
                                     QStringLiteral("列宽"), QStringLiteral("是否显示"), QStringLiteral("右对齐"),
                                     QStringLiteral("只读")};
  static const int widths[] = {40, 120, 80, 40, 60, 50, 40};
  sgrdFormat->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < 7; ++c) sgrdFormat->setColumnWidth(c, widths[c]);

  // The file's existence decides two things: whether rows are read, and (in PrepareCells) whether
  // the field-name column is locked.
  FFileName = GridLayoutFile(FFormClassName, FGridName);
  FFileExists = QFileInfo::exists(FFileName);
  // Without a file: four empty rows, only 序号 fixed, no numbers, field names typed in.
  SetRowCount(4);
  PrepareCells();
  if (!FFileExists) return;
  QList<QStringList> rows;
  try {
    rows = ReadGridLayoutRows(FFileName);
  } catch (...) {
    ShowCurrentException();
    return;
  }
  // A file with no rows still leaves one blank row, so item(0, c) always exists for btnDelClick
  // and SwapRows.
  SetRowCount(qMax(1, int(rows.size())));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 6; ++c) sgrdFormat->item(r, c + 1)->setText(rows[r].value(c));
  PrepareCells();
  NumberRows();
}

void TfrmGridFormatSetting::SetRowCount(int rows) {
  sgrdFormat->setRowCount(rows);
  PrepareCells();
}

// Field names (column 1) are locked only when a layout file already exists and developer mode is
// off; the row number is always locked. Cells missing after a row-count change are created here.
void TfrmGridFormatSetting::PrepareCells() {
  const bool fieldFixed = FFileExists && !IsDeveloperMode();
  for (int r = 0; r < sgrdFormat->rowCount(); ++r)
    for (int c = 0; c < 7; ++c) {
      QTableWidgetItem* it = sgrdFormat->item(r, c);
      if (!it) {
        it = new QTableWidgetItem;
        sgrdFormat->setItem(r, c, it);
      }
      const bool fixed = c == 0 || (c == 1 && fieldFixed);
      Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      // Boolean cells are never editable as text; the delegate flips them instead.
      if (!fixed && !IsBoolColumn(c)) f |= Qt::ItemIsEditable;
      it->setFlags(f);
      if (fixed) it->setBackground(kFixedColor);
      else it->setBackground(QBrush());
      if (IsBoolColumn(c) || c == 0) it->setTextAlignment(Qt::AlignCenter);
      // Column 3 is right-aligned.
      if (c == 3) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TfrmGridFormatSetting::NumberRows() {
  // Numbers depend only on position, so they are rewritten after every add, delete or move.
  for (int r = 0; r < sgrdFormat->rowCount(); ++r) sgrdFormat->item(r, 0)->setText(QString::number(r + 1));
}

// Column 0 is skipped, so each saved row has six values in grid order; a cell without an item
// gives an empty string.
QList<QStringList> TfrmGridFormatSetting::Rows() const {
  QList<QStringList> rows;
  for (int r = 0; r < sgrdFormat->rowCount(); ++r) {
    QStringList row;
    for (int c = 1; c < 7; ++c) row << (sgrdFormat->item(r, c) ? sgrdFormat->item(r, c)->text() : QString());
    rows.append(row);
  }
  return rows;
}

void TfrmGridFormatSetting::btnNewClick() {
  // The new row's items are created and flagged by PrepareCells; until then item() returns null
  // for it.
  sgrdFormat->setRowCount(sgrdFormat->rowCount() + 1);
  PrepareCells();
  NumberRows();
}

void TfrmGridFormatSetting::btnDelClick() {
  // Outside developer mode nothing is removed and the exception is thrown before any change.
  if (!IsDeveloperMode()) throw EKorvathError(QStringLiteral("不能删除列，如需删除请与软件开发商联系！"));
  const int r = sgrdFormat->currentRow();
  if (r < 0) return;
  // The last row is emptied rather than removed, so the grid never has zero rows.
  if (sgrdFormat->rowCount() <= 1) {
    for (int c = 1; c < 7; ++c) sgrdFormat->item(0, c)->setText(QString());
  } else {
    sgrdFormat->removeRow(r);
    // The cursor stays at the same index, or moves to the new last row. For example, deleting
    // index 2 of 3 rows leaves 2 rows, and qMin(2, 1) = 1. The column is kept off the locked
    // number column.
    sgrdFormat->setCurrentCell(qMin(r, sgrdFormat->rowCount() - 1), qMax(sgrdFormat->currentColumn(), 1));
  }
  NumberRows();
}

// Only columns 1 to 6 are swapped; callers renumber column 0 afterwards. Both rows must have
// items, which PrepareCells guarantees.
void TfrmGridFormatSetting::SwapRows(int a, int b) {
  for (int c = 1; c < 7; ++c) {
    const QString t = sgrdFormat->item(a, c)->text();
    sgrdFormat->item(a, c)->setText(sgrdFormat->item(b, c)->text());
    sgrdFormat->item(b, c)->setText(t);
  }
}

void TfrmGridFormatSetting::btnUPClick() {
  const int r = sgrdFormat->currentRow();
  // The first row, or no current row (−1), cannot move up.
  if (r <= 0) return;
  SwapRows(r, r - 1);
  sgrdFormat->setCurrentCell(r - 1, qMax(sgrdFormat->currentColumn(), 0));
  NumberRows();
}

void TfrmGridFormatSetting::btnDownClick() {
  const int r = sgrdFormat->currentRow();
  // The last row, or no current row, cannot move down.
  if (r < 0 || r >= sgrdFormat->rowCount() - 1) return;
  SwapRows(r, r + 1);
  sgrdFormat->setCurrentCell(r + 1, qMax(sgrdFormat->currentColumn(), 0));
  NumberRows();
}

void TfrmGridFormatSetting::btnSaveClick() {
  // an open cell editor holds the last typed text
  if (sgrdFormat->IsEditing()) {
    QWidget* editor = QApplication::focusWidget();
    // The focused descendant of the grid is the open editor; commitData makes the delegate write
    // its text into the item before Rows() reads it.
    if (editor && editor != sgrdFormat && sgrdFormat->isAncestorOf(editor))
      Q_EMIT sgrdFormat->itemDelegateForIndex(sgrdFormat->currentIndex())->commitData(editor);
  }
  // If this write throws, FSaved and FFileExists keep their old values and no success message is
  // shown.
  WriteGridLayoutRows(FFileName, Rows());
  FSaved = true;
  FFileExists = true;
  Msg().Info(QStringLiteral("保存成功"));
}

// The dialog is closed as rejected even after a save; callers learn of a save through Saved().
void TfrmGridFormatSetting::btnExitClick() { reject(); }

bool TfrmGridFormatSetting::eventFilter(QObject* watched, QEvent* event) {
  // While a cell editor is open the keys belong to the editor, so this filter only acts when the
  // grid itself is being navigated.
  if (watched == sgrdFormat && event->type() == QEvent::KeyPress &&
      !sgrdFormat->IsEditing()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int r = sgrdFormat->currentRow();
    const int last = sgrdFormat->rowCount() - 1;
    if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
      Guard([&] {
        // Down or Enter on the last row appends a row first, then moves into it. With 4 rows and
        // the cursor on index 3, the grid gets 5 rows and the cursor goes to index 4. On other
        // rows it just moves down; with no current row (−1) it goes to row 0.
        if (r == last) btnNewClick();
        sgrdFormat->setCurrentCell(qMin(r + 1, sgrdFormat->rowCount() - 1), qMax(sgrdFormat->currentColumn(), 1));
      });
      // The key is consumed so the view's own Down or Enter handling does not move the cursor a
      // second time.
      return true;
    }
    if (key == Qt::Key_Delete) {
      Guard([this] { btnDelClick(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
