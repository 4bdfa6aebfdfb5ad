/*
 * Edits one payment or receipt bill: a header of date, partner, amount and note, plus allocation
 * lines that spread the amount over the partner's open items. The dialog owns a TFinanceBill, and
 * TAllocationModel reads and writes that bill's Lines directly for the grid. Build creates the
 * widgets and routes every toolbar and change handler through Guard. The first showEvent loads the
 * bill named by FBillId. ShowBill pushes bill values into the editors with FFilling set, so the
 * text-change handlers neither re-list items nor reallocate. Saving copies the header back with
 * ReadHeader before TFinanceBill::Save. TfrmReceive reuses all of it with ReceiveSide.
 */
#include "TfrmPay.h"

#include "KorvathError.h"
#include "KorvathLookup.h"
#include "KorvathPickers.h"
#include "QXWidgets.h"
#include "TDBAgent.h"
#include "TDM.h"
#include "TMessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Throws EKorvathError when there is no data module, it is not connected, or it has no agent.
// Because the dialog constructor calls this in its initializer list, a form is never built without
// a database.
TDBAgent& FinanceAgent() {
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

QString MoneyText(TCurrency c) { return c.ToShortString(); }
}  // namespace

// ---- TAllocationModel

TAllocationModel::TAllocationModel(TFinanceBill& bill, QObject* parent) : QAbstractTableModel(parent), FBill(bill) {}

// A flat table: child indexes have no rows or columns, and the top level has one row per
// allocation line.
int TAllocationModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FBill.Lines.size()); }
int TAllocationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

// Alignment is answered before the role filter, so money columns 3 to 5 are right-aligned whatever
// is asked. Only display and edit roles get cell values.
QVariant TAllocationModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FBill.Lines.size()) return {};
  const TAllocationLine& l = FBill.Lines.at(index.row());
  if (role == Qt::TextAlignmentRole) return int(index.column() >= 3 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  switch (index.column()) {
    case 0: return l.Item.value(QStringLiteral("BillCode"));
    // The bill date's text is cut to its first ten characters.
    case 1: return TDBAgent::VarToStr(l.Item.value(QStringLiteral("BillDate"))).left(10);
    case 2: return l.Item.value(QStringLiteral("SourceCode"));
    case 3: return MoneyText(l.ItemMoney);
    case 4: return MoneyText(l.Paid);
    case 5: return MoneyText(l.Amount);
  }
  return {};
}

// Only the amount column (5) accepts edits. Empty text sets a default TCurrency. Unparsable text
// shows a warning and returns false, so the line keeps its old Amount. Only this one cell is
// reported changed, and other lines are not rebalanced.
bool TAllocationModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != AmountColumn || index.row() >= FBill.Lines.size()) return false;
  const QString text = value.toString().trimmed();
  bool ok = true;
  const TCurrency amount = text.isEmpty() ? TCurrency() : TCurrency::FromString(text, &ok);
  if (!ok) {
    Msg().Warning(QStringLiteral("“%1”不是有效的金额！").arg(text));
    return false;
  }
  FBill.Lines[index.row()].Amount = amount;
  Q_EMIT dataChanged(index, index);
  return true;
}

QVariant TAllocationModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  // Titles come from the side's GridTitles. A section past the end of that list gets no text.
  if (role == Qt::DisplayRole && section >= 0 && section < FBill.Side().GridTitles.size()) return FBill.Side().GridTitles.at(section);
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags TAllocationModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.column() == AmountColumn) f |= Qt::ItemIsEditable;
  return f;
}

// An empty reset pair. Callers use it after the bill's Lines were replaced or changed in bulk, so
// the view re-reads row count and all cells.
void TAllocationModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---- TfrmPay

TfrmPay::TfrmPay(QWidget* parent) : TfrmPay(PaySide(), parent) {}

// FBill is built in the initializer list before Build runs, because Build hands *FBill to the
// model, which keeps a reference to it.
TfrmPay::TfrmPay(const TFinanceSide& side, QWidget* parent)
    : QDialog(parent), FSide(side), FBill(std::make_unique<TFinanceBill>(side, FinanceAgent())) {
  // The dialog deletes itself when closed; OpenBill never frees the forms it creates.
  setAttribute(Qt::WA_DeleteOnClose);
  Build();
}

TfrmPay::~TfrmPay() = default;

void TfrmPay::Build() {
  setWindowTitle(FSide.Caption);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setFixedSize(700, 500);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Each action runs its member slot inside Guard. The toolbar button also gets the action's
  // object name, so both can be found by name. Exit is wired straight to close, without Guard.
  auto tool = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon, void (TfrmPay::*slot)()) {
    QAction* a = ToolBar1->addAction(style()->standardIcon(icon), caption);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, slot] { Guard([&] { (this->*slot)(); }); });
    if (QWidget* b = ToolBar1->widgetForAction(a)) b->setObjectName(QLatin1String(name));
    return a;
  };
  tbNewBill = tool("tbNewBill", QStringLiteral("开单"), QStyle::SP_FileIcon, &TfrmPay::tbNewBillClick);
  tbSave = tool("tbSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton, &TfrmPay::tbSaveClick);
  tbDeleteBill = tool("tbDeleteBill", QStringLiteral("删除"), QStyle::SP_TrashIcon, &TfrmPay::tbDeleteBillClick);
  tbExit = ToolBar1->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral(" 退出 "));
  tbExit->setObjectName(QStringLiteral("tbExit"));
  connect(tbExit, &QAction::triggered, this, &QDialog::close);

  auto* plBody = new QWidget(this);
  plBody->setObjectName(QStringLiteral("plBody"));
  plTop = new QWidget(plBody);
  plTop->setObjectName(QStringLiteral("plTop"));
  plTop->setFixedHeight(185);

  lblTitle = new QLabel(FSide.Title, plTop);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont title(QStringLiteral("宋体"), 18);
  title.setBold(true);
  title.setUnderline(true);
  lblTitle->setFont(title);
  lblTitle->setAlignment(Qt::AlignCenter);

  const QString next = QStringLiteral("按回车键可以跳到一下格");
  // Every line edit gets this dialog as event filter, so Enter moves to the next field and the
  // partner edit can open its picker.
  auto edit = [&](const QString& name, const QString& tip) {
    auto* e = new QLineEdit(plTop);
    e->setObjectName(name);
    if (!tip.isEmpty()) e->setToolTip(tip);
    e->installEventFilter(this);
    return e;
  };
  dbedtBillDate = new QDateEdit(plTop);
  dbedtBillDate->setObjectName(QStringLiteral("dbedtBillDate"));
  dbedtBillDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  dbedtBillDate->setCalendarPopup(true);
  dbedtBillDate->setToolTip(next);
  dbedtBillDate->installEventFilter(this);
  edtPartner = edit(FSide.PartnerEdit, QStringLiteral("双击或按回车键可以选择\n") + next);
  edtPartner->setMaxLength(255);
  btnPartner = new QToolButton(plTop);
  btnPartner->setObjectName(FSide.PartnerButton);
  btnPartner->setText(QStringLiteral("…"));
  btnPartner->setFixedWidth(22);
  connect(btnPartner, &QToolButton::clicked, this, [this] { Guard([&] { SelectPartner(); }); });
  // The bill code is only ever set from the bill, on show or after save.
  dbedtBillCode = edit(QStringLiteral("dbedtBillCode"), {});
  dbedtBillCode->setEnabled(false);
  dbedtMoney = edit(FSide.MoneyEdit, next);
  ebedtSummary = edit(QStringLiteral("ebedtSummary"), next);
  ebedtSummary->setMaxLength(100);
  dbedtOperator = edit(QStringLiteral("dbedtOperator"), {});
  dbedtOperator->setEnabled(false);
  dbedtOperator->setReadOnly(true);
  dbedtOperateTime = edit(QStringLiteral("dbedtOperateTime"), {});
  dbedtOperateTime->setEnabled(false);
  dbedtOperateTime->setReadOnly(true);
  cbxAuto = new QCheckBox(FSide.AutoCaption, plTop);
  cbxAuto->setObjectName(FSide.AutoBox);
  // Automatic allocation starts switched on.
  cbxAuto->setChecked(true);

  // Six grid columns hold label/editor pairs; the title spans all six on row 0.
  auto* grid = new QGridLayout(plTop);
  grid->addWidget(lblTitle, 0, 0, 1, 6);
  auto label = [&](const QString& text, QWidget* buddy, int row, int col) {
    auto* l = new QLabel(text, plTop);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(l, row, col);
  };
  label(QStringLiteral("单据日期："), dbedtBillDate, 1, 0);
  grid->addWidget(dbedtBillDate, 1, 1);
  label(FSide.PartnerLabel, edtPartner, 1, 2);
  auto* partnerBox = new QHBoxLayout;
  partnerBox->setSpacing(0);
  partnerBox->addWidget(edtPartner, 1);
  partnerBox->addWidget(btnPartner);
  grid->addLayout(partnerBox, 1, 3);
  label(QStringLiteral("单号："), dbedtBillCode, 1, 4);
  grid->addWidget(dbedtBillCode, 1, 5);
  label(FSide.MoneyLabel, dbedtMoney, 2, 0);
  grid->addWidget(dbedtMoney, 2, 1);
  label(QStringLiteral("备注："), ebedtSummary, 2, 2);
  grid->addWidget(ebedtSummary, 2, 3, 1, 3);
  label(QStringLiteral("制单："), dbedtOperator, 3, 0);
  grid->addWidget(dbedtOperator, 3, 1);
  label(QStringLiteral("制单时间："), dbedtOperateTime, 3, 2);
  grid->addWidget(dbedtOperateTime, 3, 3);
  grid->addWidget(cbxAuto, 3, 5);

  FModel = new TAllocationModel(*FBill, this);
  dbgDetail = new QTableView(plBody);
  dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
  dbgDetail->setModel(FModel);
  dbgDetail->horizontalHeader()->setDefaultSectionSize(100);
  dbgDetail->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  dbgDetail->verticalHeader()->setDefaultSectionSize(22);
  dbgDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgDetail->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* body = new QVBoxLayout(plBody);
  body->setContentsMargins(4, 0, 4, 4);
  body->addWidget(plTop);
  body->addWidget(dbgDetail, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar1);
  layout->addWidget(plBody, 1);

  // textChanged also fires on programmatic setText, which is why ShowBill and tbSaveClick set
  // FFilling around their writes.
  connect(edtPartner, &QLineEdit::textChanged, this, [this] { Guard([&] { edtPartnerChange(); }); });
  connect(dbedtMoney, &QLineEdit::textChanged, this, [this] { Guard([&] { dbedtMoneyChange(); }); });

  // Centres the fixed-size dialog on the primary screen's available area.
  if (QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

// FBillId must be set before the form is shown, because loading happens in the first showEvent.
// The host's runModal hook is used when set; otherwise exec runs the dialog locally.
void TfrmPay::OpenBill(int billId) {
  auto* form = new TfrmPay();
  form->FBillId = billId;
  if (FormHost().runModal) FormHost().runModal(form);
  else form->exec();
}

void TfrmPay::ClearData(int billId) { ClearFinanceData(FinanceAgent(), PaySide(), billId); }

// FShown makes the load run once. A later show, such as after minimising, keeps the user's edits.
void TfrmPay::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FShown) return;
  FShown = true;
  Guard([&] { LoadBill(); });
}

// When TFinanceBill::LoadBill reports nothing stored, FBillId drops to 0 and the form acts as a
// new bill with only Save enabled. A stored bill gets all three buttons.
void TfrmPay::LoadBill() {
  const bool stored = FBill->LoadBill(FBillId);
  if (!stored) FBillId = 0;
  ShowBill();
  if (stored) SetButtons(true, true, true);
  else SetButtons(false, true, false);
  if (!stored) dbedtBillDate->setFocus();
}

void TfrmPay::ShowBill() {
  FFilling = true;
  // A new bill has an invalid date, so the editor shows today.
  dbedtBillDate->setDate(FBill->BillDate.isValid() ? FBill->BillDate : QDate::currentDate());
  edtPartner->setText(FBill->PartnerName);
  dbedtBillCode->setText(FBill->BillCode);
  dbedtMoney->setText(FBill->MoneyText);
  ebedtSummary->setText(FBill->Summary);
  dbedtOperator->setText(FBill->OperatorName);
  dbedtOperateTime->setText(FBill->CreateDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  FFilling = false;
  FModel->Reset();
}

// Allocation amounts already live in the bill through the model's setData; only the header is
// copied back here.
void TfrmPay::ReadHeader() {
  FBill->BillDate = dbedtBillDate->date();
  FBill->PartnerName = edtPartner->text();
  FBill->MoneyText = dbedtMoney->text();
  FBill->Summary = ebedtSummary->text();
}

void TfrmPay::SetButtons(bool newEnabled, bool saveEnabled, bool deleteEnabled) {
  tbNewBill->setEnabled(newEnabled);
  tbSave->setEnabled(saveEnabled);
  tbDeleteBill->setEnabled(deleteEnabled);
}

// Every edit of the partner text re-lists items by that name, which replaces the lines. On a new
// bill with auto allocation on, the typed amount is spread again over the new lines.
void TfrmPay::edtPartnerChange() {
  if (FFilling) return;
  FBill->PartnerName = edtPartner->text();
  FBill->ListItems();
  // a new bill spreads the amount already typed over the new partner's items
  if (FBill->IsNew() && cbxAuto->isChecked()) FBill->AutoAllocateText(dbedtMoney->text());
  FModel->Reset();
}

// Only new bills with auto allocation on react. The grid is reset only when AutoAllocateText
// reports a change.
void TfrmPay::dbedtMoneyChange() {
  if (FFilling || !FBill->IsNew() || !cbxAuto->isChecked()) return;
  if (FBill->AutoAllocateText(dbedtMoney->text())) FModel->Reset();
}

void TfrmPay::tbNewBillClick() {
  FBillId = 0;
  FBill->NewBill();
  ShowBill();
  SetButtons(false, true, false);
  dbedtBillDate->setFocus();
}

// After Save, FBillId follows the stored id. Save is then disabled and New and Delete enabled,
// until the user starts a new bill.
void TfrmPay::tbSaveClick() {
  // a line still in its editor is taken over first
  if (QWidget* f = QApplication::focusWidget(); f && f != dbgDetail && dbgDetail->isAncestorOf(f)) dbgDetail->setFocus();
  ReadHeader();
  FBill->Save();
  FBillId = FBill->BillId;
  FFilling = true;
  dbedtBillCode->setText(FBill->BillCode);
  FFilling = false;
  FModel->Reset();
  SetButtons(true, false, true);
}

void TfrmPay::tbDeleteBillClick() {
  // A bill never stored has nothing to delete. Otherwise the user must answer Yes before
  // TFinanceBill::Delete runs. Afterwards only New stays enabled.
  if (FBill->IsNew()) return;
  if (Msg().Ask(QStringLiteral("确定要删除该单据吗？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
  FBill->Delete();
  FBillId = 0;
  ShowBill();
  SetButtons(true, false, false);
}

// An empty selection means the picker was cancelled. Setting the chosen name goes through
// textChanged, so edtPartnerChange lists that partner's items.
void TfrmPay::SelectPartner() {
  const QStringList chosen = SelectBaseInfo(FSide.PartnerKind);
  if (chosen.isEmpty()) return;
  edtPartner->setText(SelectionValue(chosen, FSide.PartnerNameField));
}

// Double-click on the partner edit opens the picker. Enter on an empty partner opens it too, and
// Enter on an empty amount is swallowed. Any other Enter moves focus to the next usable widget.
// Every Enter is consumed, so it never reaches the dialog's own key handling.
bool TfrmPay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == edtPartner) {
    Guard([&] { SelectPartner(); });
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == edtPartner && edtPartner->text().isEmpty()) {
        Guard([&] { SelectPartner(); });
        return true;
      }
      // an empty amount keeps the focus
      if (watched == dbedtMoney && dbedtMoney->text().trimmed().isEmpty()) return true;
      if (auto* w = qobject_cast<QWidget*>(watched)) {
        QWidget* nextWidget = w->nextInFocusChain();
        // The walk skips disabled, hidden and non-tab-focus widgets; for example, from the date it
        // skips past nothing, but past the amount it skips the disabled bill code. It stops if it
        // comes back round to the starting widget.
        while (nextWidget && nextWidget != w && (!nextWidget->isEnabled() || !(nextWidget->focusPolicy() & Qt::TabFocus) || !nextWidget->isVisible()))
          nextWidget = nextWidget->nextInFocusChain();
        if (nextWidget) nextWidget->setFocus(Qt::TabFocusReason);
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- TfrmReceive

TfrmReceive::TfrmReceive(QWidget* parent) : TfrmPay(ReceiveSide(), parent) {}

// Same flow as TfrmPay::OpenBill, but the form uses the receipt side.
void TfrmReceive::OpenBill(int billId) {
  auto* form = new TfrmReceive();
  form->FBillId = billId;
  if (FormHost().runModal) FormHost().runModal(form);
  else form->exec();
}

// Same as TfrmPay::ClearData with the receipt side's descriptor.
void TfrmReceive::ClearData(int billId) { ClearFinanceData(FinanceAgent(), ReceiveSide(), billId); }
