/*
 * Builds the finance list windows on the report framework, each driven by the descriptor found
 * under its class name. Item lists hide 新增 and 修改, put 查找 first and add a detail list below the
 * main list; it reloads after every load and on each row change, showing the bills with money on
 * the current item. Bill lists open the modal bill window for a new or the current bill and
 * refresh once it closes. 删除 goes to the item or bill deletion of the finance logic, then
 * refreshes.
 */
#include "FinanceReports.h"

#include "KorvathError.h"
#include "QXWidgets.h"
#include "TDBAgent.h"
#include "TDM.h"
#include "TListPanel.h"
#include "TMessages.h"
#include "TSqlDialect.h"
#include "TfrmPay.h"

#include <QAction>
#include <QFont>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Every statement and deletion here goes through the data module's agent; with no connection this
// throws before anything is read or written.
TDBAgent& ReportAgent() {
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

// The argument must be the class name of one of the finance lists; the four constructors below
// pass exactly those.
const TFinanceReportDesc& FinanceRow(const char* formClass) { return *FindFinanceReport(QLatin1String(formClass)); }
}  // namespace

TfrmFinanceReport::TfrmFinanceReport(const TFinanceReportDesc& desc, QWidget* parent) : TfrmBaseReport(desc.Report, parent), FFinance(desc) {
  if (!desc.ItemList) return;
  // 新增 and 修改 hidden, 查找 first
  tbNew->setVisible(false);
  tbEdit->setVisible(false);
  fplBase->removeAction(tbFind);
  // Removing 查找 and reinserting it before the current first action moves it to the front; with no
  // actions left, value(0) gives nullptr and Qt appends instead.
  fplBase->insertAction(fplBase->actions().value(0), tbFind);

  dbgDetail = new TListPanel(plClient, QStringLiteral("dbgDetail"));
  dbgDetail->setObjectName(QStringLiteral("plDetail"));
  dbgDetail->SetLayoutName(desc.Report.FormClass, QStringLiteral("dbgDetail"));
  dbgDetail->setFixedHeight(142);
  dbgDetail->Grid()->setFont(QFont(QStringLiteral("宋体"), 9));
  dbgDetail->Grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto* client = static_cast<QVBoxLayout*>(plClient->layout());
  // Inserting at the main list's index plus one puts the detail list directly below it, above
  // anything else in the client area.
  client->insertWidget(client->indexOf(FList) + 1, dbgDetail);
  connect(FList, &TListPanel::CurrentRowChanged, this, [this] { ListGuard([&] { LoadDetail(); }); });
}

QString TfrmFinanceReport::ComposedSQL() const {
  // The month comes from the session's clock, so reopening or refreshing a list on another day can
  // change the rows it covers.
  return FinanceReportSQL(FFinance, FSQLText.WhereStr, ReportAgent().Dialect(), Msg().Now().date());
}

void TfrmFinanceReport::AfterLoad() {
  TfrmBaseReport::AfterLoad();
  if (dbgDetail) ListGuard([&] { LoadDetail(); });
}

void TfrmFinanceReport::LoadDetail() {
  if (!dbgDetail) return;
  // The BillId column of the current row is passed to the detail statement as the item id.
  const QVariant id = FList->CurrentValue(QStringLiteral("BillId"));
  // no current row: an id no item has, so the list shows its columns and no rows
  dbgDetail->LoadSQL(FinanceDetailSQL(FFinance, id.isValid() && !id.isNull() ? id.toInt() : -1));
  dbgDetail->ApplyLayout();
}

void TfrmFinanceReport::OpenBillWindow(int billId) {
  // the bill window is modal and frees itself when closed, so a new one each time is the
  // one instance there is; 0 opens an empty bill
  if (FFinance.Side == &PaySide()) TfrmPay::OpenBill(billId);
  else TfrmReceive::OpenBill(billId);
}

void TfrmFinanceReport::tbNewClick() {
  if (FFinance.ItemList) return;
  OpenBillWindow(0);
  tbRefreshClick();  // the bill just saved is in the list, as in the bill lists
}

void TfrmFinanceReport::tbEditClick() {
  if (FFinance.ItemList) return;
  const QVariant id = FList->CurrentValue(QStringLiteral("BillId"));
  if (!id.isValid() || id.isNull()) return;
  OpenBillWindow(id.toInt());
  tbRefreshClick();
}

void TfrmFinanceReport::tbDeleteClick() {
  const QVariant id = FList->CurrentValue(QStringLiteral("BillId"));
  if (!id.isValid() || id.isNull()) return;
  if (FFinance.ItemList) {
    // No question is asked here; a refused deletion throws the side's paid-item message and skips
    // the refresh.
    DeleteOpenItem(ReportAgent(), *FFinance.Side, id.toInt());
  } else {
    if (Msg().Ask(QStringLiteral("确定要删除该单据吗？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
    DeleteFinanceBill(ReportAgent(), *FFinance.Side, id.toInt());
  }
  tbRefreshClick();
}

TfrmPayableReport::TfrmPayableReport(QWidget* parent) : TfrmFinanceReport(FinanceRow("TfrmPayableReport"), parent) {}
TfrmReceivableReport::TfrmReceivableReport(QWidget* parent) : TfrmFinanceReport(FinanceRow("TfrmReceivableReport"), parent) {}
TfrmPayReport::TfrmPayReport(QWidget* parent) : TfrmFinanceReport(FinanceRow("TfrmPayReport"), parent) {}
TfrmReceiveReport::TfrmReceiveReport(QWidget* parent) : TfrmFinanceReport(FinanceRow("TfrmReceiveReport"), parent) {}

// Each factory returns a new parentless window, so whoever calls it owns the widget.
QList<QPair<QString, std::function<QWidget*()>>> FinanceWindows() {
  return {
      {QStringLiteral("TfrmPayableReport"), [] { return static_cast<QWidget*>(new TfrmPayableReport()); }},
      {QStringLiteral("TfrmPayReport"), [] { return static_cast<QWidget*>(new TfrmPayReport()); }},
      {QStringLiteral("TfrmReceivableReport"), [] { return static_cast<QWidget*>(new TfrmReceivableReport()); }},
      {QStringLiteral("TfrmReceiveReport"), [] { return static_cast<QWidget*>(new TfrmReceiveReport()); }},
      {QStringLiteral("TfrmPay"), [] { return static_cast<QWidget*>(new TfrmPay()); }},
      {QStringLiteral("TfrmReceive"), [] { return static_cast<QWidget*>(new TfrmReceive()); }},
  };
}
