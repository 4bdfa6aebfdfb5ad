/*
 * Turns the bill framework's form into a full-screen till: BuildTill adds the cashier, barcode,
 * payment and change boxes and a help panel, and eventFilter sends keys to the command methods. A
 * barcode Enter runs Scan, which fills the last empty row and lets the grid's own Barcode handling
 * look up the material. F1/F2 open the price or quantity cell, Enter in the payment box runs
 * Payment, and Enter in the change box runs CompleteSale, which saves through SaveBill and then
 * calls NewBill. NewBill reaches InitBill, and FNextSale, which is set only around that call,
 * makes the next sale keep the counter and client. ShowBillParts hides the framework's parts for a
 * new sale; LoadData shows them again for a stored one.
 */
#include "TfrmMatRetail.h"

#include "BillRows.h"
#include "GridColumns.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "TIniFile.h"
#include "TMessages.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QScreen>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Both the main Return key and the keypad Enter count, so either one confirms a box.
bool IsEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// The logo is painted at run time on a transparent pixmap, so the corners outside the rounded
// rectangle show the panel behind it.
QPixmap TillLogo() {
  QPixmap p(180, 90);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(0, 90, 160));
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(QRectF(2, 2, 176, 86), 12, 12);
  QFont f = g.font();
  f.setPointSize(22);
  f.setBold(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRectF(0, 0, 180, 90), Qt::AlignCenter, QStringLiteral("收银台"));
  return p;
}
}  // namespace

// The base constructor has already built the header boxes and the grid from the descriptor;
// BuildTill runs after it because it rearranges those widgets.
TfrmMatRetail::TfrmMatRetail(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatRetail")), parent) {
  edtClient = HeaderEdit(QStringLiteral("edtClient"));
  btnClient = findChild<QToolButton*>(QStringLiteral("btnClient"));
  BuildTill();
}

void TfrmMatRetail::OpenMatRetailBill(int billId) {
  TfrmMatRetail form;
  OpenBill(&form, billId);
}

// The cashier and barcode boxes are added to the base form's header grid, the payment row goes
// below the grid, and the help panel goes to the right of the bill body. The frameless, maximised
// state is set here and applied again in showEvent.
void TfrmMatRetail::BuildTill() {
  setWindowFlag(Qt::FramelessWindowHint, true);
  FScannerEntry = true;
  setWindowState(Qt::WindowMaximized);
  if (auto* l = findChild<QLabel*>(QStringLiteral("lblStore"))) l->setText(QStringLiteral("柜台："));
  if (auto* l = findChild<QLabel*>(QStringLiteral("lblBillDate"))) l->setText(QStringLiteral("日期："));
  // The date of a sale is not edited at the till.
  dbedtBillDate->setEnabled(false);

  // Puts three label/box pairs on each header row, each pair taking three grid columns (label,
  // box, gap). FHeaderCount continues from the boxes the base already placed; for example, a count
  // of 4 gives row 1, slot 1, so the label goes in column 3 and the box in column 4.
  auto place = [this](QLabel* label, QWidget* w) {
    const int row = FHeaderCount / 3, slot = FHeaderCount % 3;
    ++FHeaderCount;
    FHeaderLayout->addWidget(label, row, slot * 3, Qt::AlignRight);
    FHeaderLayout->addWidget(w, row, slot * 3 + 1);
  };
  lblCashier = new QLabel(QStringLiteral("收银员："), this);
  lblCashier->setObjectName(QStringLiteral("lblCashier"));
  dbedtCashier = new QLineEdit(this);
  dbedtCashier->setObjectName(QStringLiteral("dbedtCashier"));
  dbedtCashier->setReadOnly(true);
  // The cashier box is only filled by DocumentToHeader and is never a Tab stop.
  dbedtCashier->setFocusPolicy(Qt::NoFocus);
  place(lblCashier, dbedtCashier);
  auto* lblBarcode = new QLabel(QStringLiteral("条码："), this);
  lblBarcode->setObjectName(QStringLiteral("lblBarcode"));
  edtBarcode = new QLineEdit(this);
  edtBarcode->setObjectName(QStringLiteral("edtBarcode"));
  edtBarcode->setFocusPolicy(Qt::ClickFocus);  // reached by its key handling, never by Tab
  // The box takes the length limit of the Barcode column; a size of 0 or less leaves the line
  // edit's default.
  if (const int size = BillColumnMaxLength(QStringLiteral("Barcode")); size > 0) edtBarcode->setMaxLength(size);
  QFont big = edtBarcode->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  edtBarcode->setFont(big);
  // textEdited fires only for the user's typing, not for setText, so the setText below does not
  // fire this handler again. setText moves the cursor to the end, so the typed position is put
  // back. For example, typing "ab12" shows "AB12".
  connect(edtBarcode, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int pos = edtBarcode->cursorPosition();
    edtBarcode->setText(upper);
    edtBarcode->setCursorPosition(pos);
  });
  place(lblBarcode, edtBarcode);

  // grid titles in a larger font
  QFont head = dbgDetail->horizontalHeader()->font();
  head.setPointSize(head.pointSize() + 3);
  dbgDetail->horizontalHeader()->setFont(head);
  // Rows 30 pixels high, to go with the larger title font.
  dbgDetail->verticalHeader()->setDefaultSectionSize(30);

  // payment and change under the totals
  auto* root = qobject_cast<QVBoxLayout*>(layout());
  // The root layout is expected to hold the bill body as its second item. The payment row is
  // inserted two places after the grid; for example, with the grid at index 3, the row goes in at
  // 5, after the item that follows the grid.
  auto* body = qobject_cast<QVBoxLayout*>(root->itemAt(1)->layout());
  auto* pay = new QHBoxLayout;
  // Each money box is right-aligned, 180 pixels wide and limited to 16 characters, and takes focus
  // only by click, so Tab never reaches it. Keys and Enter move focus into it instead. The change
  // box is read-only.
  auto money = [&](QLineEdit*& e, const char* name, const char* caption, bool readOnly) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    l->setFont(big);
    e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    e->setFocusPolicy(Qt::ClickFocus);
    e->setFont(big);
    e->setAlignment(Qt::AlignRight);
    e->setMaxLength(16);
    e->setFixedWidth(180);
    pay->addWidget(l);
    pay->addWidget(e);
  };
  money(edtPayMoney, "edtPayMoney", "    实收款", false);
  money(edtReturnMoney, "edtReturnMoney", "     找赎", true);
  pay->addStretch(1);
  body->insertLayout(body->indexOf(dbgDetail) + 2, pay);
  // The three key boxes start in their unfocused colours; eventFilter inverts the colours on focus
  // in and switches them back on focus out.
  for (QLineEdit* e : {edtBarcode, edtPayMoney, edtReturnMoney}) {
    SetFocusColours(e, false);
    DrawFrameFromCache(e);
  }

  // the help panel on the right
  plHelp = new QFrame(this);
  plHelp->setObjectName(QStringLiteral("plHelp"));
  plHelp->setFrameShape(QFrame::StyledPanel);
  auto* help = new QVBoxLayout(plHelp);
  imgLogo = new QLabel(plHelp);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setPixmap(TillLogo());
  imgLogo->setAlignment(Qt::AlignCenter);
  help->addWidget(imgLogo);
  // The buttons take no focus, so a click leaves the cursor in the barcode or payment box. Each
  // click runs its action through Guard, as the matching keys in eventFilter do.
  auto button = [&](QPushButton*& b, const char* name, const char* caption, const std::function<void()>& run) {
    b = new QPushButton(QString::fromUtf8(caption), plHelp);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(48);
    b->setFont(big);
    connect(b, &QPushButton::clicked, this, [this, run] { Guard(run); });
    help->addWidget(b);
  };
  button(btnModifyPrice, "btnModifyPrice", "F1-修改售价", [this] { EditColumn(QStringLiteral("Price")); });
  button(btnModifyQty, "btnModifyQty", "F2-修改数量", [this] { EditColumn(QStringLiteral("Amount")); });
  button(btnPayment, "btnPayment", "F10-付款", [this] { edtPayMoney->setFocus(); });
  button(btnExit, "btnExit", "ESC-退出", [this] { close(); });
  help->addStretch(1);
  // The body layout is taken out of the root and given no parent, because a layout can only be
  // added to another layout while it has none. It then goes into a row beside the help panel,
  // which is put back at index 1 with stretch 1.
  root->takeAt(1);
  body->setParent(nullptr);
  auto* columns = new QHBoxLayout;
  columns->addLayout(body, 1);
  columns->addWidget(plHelp);
  root->insertLayout(1, columns, 1);
  // The size used when the window is not maximised.
  resize(1024, 768);
}

// A focused box is shown white on black and an unfocused one black on white.
void TfrmMatRetail::SetFocusColours(QLineEdit* edit, bool focused) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, focused ? Qt::black : Qt::white);
  p.setColor(QPalette::Text, focused ? Qt::white : Qt::black);
  edit->setPalette(p);
}

void TfrmMatRetail::ShowBillParts(bool show) {
  tbBill->setVisible(show);
  lblTitle->setVisible(show);
  for (const char* name : {"lblOperator", "dbedtOperator", "lblOperateTime", "dbedtOperateTime"})
    if (auto* w = findChild<QWidget*>(QLatin1String(name))) w->setVisible(show);
  // The total weight box and its label are shown only with the other parts and only when the grid
  // has a visible Weight column.
  const int weight = FindGridColumn(dbgDetail, QStringLiteral("Weight"));
  const bool showWeight = show && weight >= 0 && !dbgDetail->isColumnHidden(weight);
  ledtSumWeight->setVisible(showWeight);
  if (auto* l = findChild<QLabel*>(QStringLiteral("ledtSumWeightLabel"))) l->setVisible(showWeight);
}

// Besides initialising the document, this clears the payment and change boxes, hides the
// framework's parts and sets the bill id back to 0 for a new sale. Focus goes to the first empty
// box of counter and client, or to the barcode box when both are filled.
void TfrmMatRetail::InitBill() {
  // the counter and client: those of the sale just completed, else the remembered ones
  TBillHeader preset;
  if (FNextSale) {
    preset.StoreName = edtStore->text();
    preset.PartyName = edtClient->text();
  } else {
    // The remembered counter and client are read from the ini file's BillDefault section.
    preset.StoreName = IniReadString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(QStringLiteral("StoreName")));
    preset.PartyName = IniReadString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(QStringLiteral("ClientName")));
  }
  Document()->InitBill(preset);
  DocumentToHeader();
  FBillId = 0;
  UpdateButtons();
  ShowBillParts(false);
  edtPayMoney->clear();
  edtReturnMoney->clear();
  if (edtStore->text().isEmpty()) edtStore->setFocus();
  else if (edtClient->text().isEmpty()) edtClient->setFocus();
  else edtBarcode->setFocus();
}

void TfrmMatRetail::LoadData() {
  TfrmBaseBill::LoadData();
  // a stored sale keeps the framework's commands, so it can be saved again or deleted
  if (!Document()->IsNew()) ShowBillParts(true);
}

void TfrmMatRetail::DocumentToHeader() {
  TfrmBaseBill::DocumentToHeader();
  // The cashier box shows the document's operator.
  dbedtCashier->setText(Document()->Header.OperatorName);
}

void TfrmMatRetail::HeaderPicker(const TBillHeaderBox& box, QLineEdit* edit) {
  TfrmBaseBill::HeaderPicker(box, edit);
  // Once a client has been picked, scanning can start at once.
  if (edit == edtClient && !edtClient->text().isEmpty()) edtBarcode->setFocus();
}

// Cancel keeps the till open. Only a confirmed exit stores the defaults that InitBill reads for
// the next start.
bool TfrmMatRetail::CanClose() {
  if (Msg().Ask(QStringLiteral("确定退出本销售界面吗？"), TMsgButtons::OkCancel) != TMsgAnswer::Ok) return false;
  RememberDefaults();
  return true;
}

void TfrmMatRetail::showEvent(QShowEvent* e) {
  // the till fills the screen on every showing, whoever shows it; the geometry too, for a
  // desktop without a window manager that would honour the maximised state
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  // The window state is added only when it is missing, so a window that is already maximised is
  // not maximised again.
  if (!(windowState() & Qt::WindowMaximized)) setWindowState(windowState() | Qt::WindowMaximized);
  TfrmBaseBill::showEvent(e);
}

// ---- the till's commands

void TfrmMatRetail::Scan() {
  // Leading and trailing spaces are dropped, and an empty box does nothing.
  const QString barcode = edtBarcode->text().trimmed();
  if (barcode.isEmpty()) return;
  TMemTable* t = VTableDetail();
  TGridColumnsModel* cols = GridColumns(dbgDetail);
  int col = cols->FindColumn(QStringLiteral("Barcode"));
  // When the grid has no Barcode column, one is inserted at index 2, or at the end when the grid
  // has fewer than two columns.
  if (col < 0) col = InsertGridColumn(dbgDetail, QStringLiteral("条码"), QStringLiteral("Barcode"), qMin(2, cols->columnCount()), false, 100);
  // a scan goes into the empty row at the end, never over a filled row
  if (t->State() != TDataSetState::Browse) t->Post();
  const int last = t->RecordCount() - 1;
  // A last row with no material is reused; otherwise a new row is appended. For example, with
  // three rows of which the last is empty, row 2 is edited.
  if (last >= 0 && t->Value(last, QStringLiteral("MaterialId")).isNull()) {
    t->SetRecNo(last);
    t->Edit();
  } else {
    t->Append();
  }
  t->SetFieldValue(QStringLiteral("Barcode"), barcode);
  // EnterByColumn runs the grid's Enter handling for the Barcode field; when it reports success,
  // the row keeps the material it found.
  if (EnterByColumn(QStringLiteral("Barcode"))) return;
  // an unknown barcode leaves no half row behind; the cashier scans on
  t->Cancel();
  // The exception reaches the Guard in eventFilter, which still clears the barcode box and puts
  // focus back in it.
  throw EKorvathError(QStringLiteral("条码【") + barcode + QStringLiteral("】没有对应的物料！"));
}

// Moves the cursor to the given column of the current row, making that column editable and visible
// first. With an unknown field or an empty table, only the grid gets focus.
void TfrmMatRetail::EditColumn(const QString& field) {
  TMemTable* t = VTableDetail();
  // an open cell editor is given up
  QWidget* editor = QApplication::focusWidget();
  // Only an editor inside the grid is closed, and what was typed in it is dropped; the grid and
  // its viewport themselves are left alone.
  if (editor && editor != dbgDetail && editor != dbgDetail->viewport() && dbgDetail->isAncestorOf(editor))
    Q_EMIT dbgDetail->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  // an appended row not yet filled is dropped; a filled row keeps what was typed into it
  if (t->State() == TDataSetState::Insert && t->FieldIsNull(QStringLiteral("MaterialId"))) t->Cancel();
  else if (t->State() != TDataSetState::Browse) t->Post();
  TGridColumnsModel* cols = GridColumns(dbgDetail);
  const int col = cols->FindColumn(field);
  dbgDetail->setFocus();
  if (col < 0) return;
  TGridColumn c = cols->Column(col);
  if (c.ReadOnly || !c.Visible) {
    c.ReadOnly = false;
    c.Visible = true;
    cols->SetColumn(col, c);
  }
  if (t->IsEmpty()) return;
  dbgDetail->setCurrentIndex(cols->index(t->RecNo(), col));
}

// The trimmed text is parsed, so a box holding " 50 " counts as 50.
TCurrency TfrmMatRetail::PaidMoney() const {
  bool ok = false;
  const TCurrency paid = TCurrency::FromString(edtPayMoney->text().trimmed(), &ok);
  return ok ? paid : TCurrency();
}

// A change of exactly zero is accepted. For example, with a total of 35.50, a payment of 50 shows
// 14.50 and moves focus to the change box, so the next Enter completes the sale. A payment of 30
// clears the change and throws.
void TfrmMatRetail::Payment() {
  const TCurrency change = PaidMoney() - Document()->MoneyTotal();
  if (change < TCurrency()) {
    edtReturnMoney->clear();
    edtPayMoney->setFocus();
    throw EKorvathError(QStringLiteral("付款不足"));
  }
  edtReturnMoney->setText(change.ToShortString());
  edtReturnMoney->setFocus();
}

// CompleteSale handles its own errors rather than throwing, because eventFilter calls it without
// Guard.
void TfrmMatRetail::CompleteSale() {
  TMemTable* t = VTableDetail();
  try {
    if (t->State() != TDataSetState::Browse) t->Post();
    // the rows may have changed since the payment was typed: it is checked again
    Payment();
    bool anyRow = false;
    // The loop stops at the first row with a material. A new sale with no such row is not saved,
    // but the screen is still reset for the next sale.
    for (int r = 0; r < t->RecordCount() && !anyRow; ++r) anyRow = !t->Value(r, QStringLiteral("MaterialId")).isNull();
    if (anyRow || !Document()->IsNew()) SaveBill();
  } catch (...) {
    ShowCurrentException();  // the sale stays on screen as it was
    UpdateTotals();
    return;
  }
  edtPayMoney->clear();
  edtReturnMoney->clear();
  // FNextSale is true only during NewBill, so InitBill keeps this counter and client. Any later
  // new bill reads the remembered defaults again.
  FNextSale = true;
  Guard([this] { NewBill(); });
  FNextSale = false;
  edtBarcode->setFocus();
}

// ---- keyboard

bool TfrmMatRetail::PaymentKey(QKeyEvent* key) {
  if (IsEnter(key)) {
    Guard([this] { Payment(); });
    return true;
  }
  if (key->key() == Qt::Key_Backspace) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
  const QString text = key->text();
  if (text.size() != 1) return true;
  const QChar c = text.at(0);
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return false;
  if (c == QLatin1Char('.')) {
    // one decimal point: a second one is dropped unless it replaces the selected one
    QString rest = edtPayMoney->text();
    if (edtPayMoney->hasSelectedText()) rest.remove(edtPayMoney->selectionStart(), edtPayMoney->selectedText().size());
    return rest.contains(QLatin1Char('.'));
  }
  return true;
}

bool TfrmMatRetail::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
      (w == edtBarcode || w == edtPayMoney || w == edtReturnMoney)) {
    SetFocusColours(static_cast<QLineEdit*>(w), event->type() == QEvent::FocusIn);
    return TfrmBaseBill::eventFilter(watched, event);
  }
  // Only key presses in this visible window are handled here; popups and other windows go to the
  // base filter.
  if (event->type() != QEvent::KeyPress || !isVisible() || !w || w->window() != this) return TfrmBaseBill::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    // F1, F2, F10 and Esc work from any box in the window, before the per-box handling below.
    case Qt::Key_F1: Guard([this] { EditColumn(QStringLiteral("Price")); }); return true;
    case Qt::Key_F2: Guard([this] { EditColumn(QStringLiteral("Amount")); }); return true;
    case Qt::Key_F10: edtPayMoney->setFocus(); return true;
    case Qt::Key_Escape: {
      const bool fromChange = w == edtReturnMoney;
      close();
      // close() runs CanClose; when the exit is refused the window stays visible, and an Esc from
      // the change box then sends the cashier back to scanning.
      if (isVisible() && fromChange) edtBarcode->setFocus();
      return true;
    }
    default: break;
  }
  if (w == edtPayMoney) return PaymentKey(key);
  if (!IsEnter(key)) return TfrmBaseBill::eventFilter(watched, event);
  if (w == edtBarcode) {
    Guard([this] { Scan(); });
    edtBarcode->setFocus();
    // The box is cleared and given focus again even when Scan threw, so a wrong barcode never has
    // to be deleted by hand.
    edtBarcode->clear();
    return true;
  }
  if (w == edtReturnMoney) {
    CompleteSale();
    return true;
  }
  if (w == edtClient && !edtClient->text().isEmpty()) {
    edtBarcode->setFocus();
    return true;
  }
  if (w == dbgDetail || dbgDetail->isAncestorOf(w)) {
    // The base filter handles the Enter first, which can fill the row; the edit is then posted and
    // the cursor goes back to the barcode box.
    const bool handled = TfrmBaseBill::eventFilter(watched, event);
    // a price or quantity typed in the grid is kept before the next scan
    Guard([this] {
      if (VTableDetail()->State() == TDataSetState::Edit) VTableDetail()->Post();
    });
    edtBarcode->setFocus();
    return handled;
  }
  return TfrmBaseBill::eventFilter(watched, event);
}
