/*
 * The stock report windows, each built from its descriptor row found by class name and passed to
 * TfrmBaseKVReport. The sales list adds its own new, edit and delete of bills, opening the retail
 * window when one is registered. The inventory report adds a 趋势 action that opens one
 * TfrmStockTrend window, which then reloads whenever the current row moves to another store or
 * material. StockReportWindows pairs each class name with a factory of a new window.
 */
#include "StockReports.h"

#include "BillWindows.h"
#include "QXWidgets.h"
#include "ReportLogic.h"
#include "TListPanel.h"
#include "TMessages.h"
#include "TfrmBaseBill.h"
#include "TfrmStockTrend.h"

#include <QAction>
#include <QToolBar>

#include <memory>

namespace {
// Dereferences the lookup unchecked, so every class name passed must have a row in
// StockReportDescs or BillListDescs.
const TReportDesc& ReportRow(const char* formClass) { return *FindReportDesc(QLatin1String(formClass)); }
}  // namespace

// ---- sales list

TfrmSaleReport::TfrmSaleReport(QWidget* parent) : TfrmBaseKVReport(ReportRow("TfrmSaleReport"), parent) {}

QString TfrmSaleReport::BillFormClass() {
  // the retail sale's own window when the program has one, else the goods issue
  return BillWindowFactory(QStringLiteral("TfrmMatRetail")) ? QStringLiteral("TfrmMatRetail") : QStringLiteral("TfrmMatOut");
}

// The new bill opens maximized and modally, through the host's runModal when set, else as a
// dialog. It is destroyed on return, then the list reloads so the new bill shows.
void TfrmSaleReport::tbNewClick() {
  auto factory = BillWindowFactory(BillFormClass());
  if (!factory) return;
  std::unique_ptr<QWidget> form(factory());
  form->setWindowState(form->windowState() | Qt::WindowMaximized);
  if (FormHost().runModal) FormHost().runModal(form.get());
  else if (auto* d = qobject_cast<QDialog*>(form.get())) d->exec();
  tbRefreshClick();
}

// SaleListBillForm can throw when the bill is posted or no connection exists; the list is then not
// refreshed.
void TfrmSaleReport::tbEditClick() {
  const QVariant billId = FList->CurrentValue(QStringLiteral("BillId"));
  if (billId.isNull() || !billId.isValid()) return;
  // a posted issue is refused; the till opens only its own sales
  auto factory = BillWindowFactory(SaleListBillForm(billId.toInt(), BillFormClass()));
  if (!factory) return;
  std::unique_ptr<QWidget> form(factory());
  if (auto* bill = qobject_cast<TfrmBaseBill*>(form.get())) TfrmBaseBill::OpenBill(bill, billId.toInt());
  tbRefreshClick();
}

// Deletion always uses the goods-issue kind, even for bills the retail window made.
void TfrmSaleReport::tbDeleteClick() {
  const QVariant billId = FList->CurrentValue(QStringLiteral("BillId"));
  if (billId.isNull() || !billId.isValid()) return;
  if (Msg().Ask(QStringLiteral("确定要删除该单据吗？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
  DeleteListBill(QStringLiteral("TfrmMatOut"), billId.toInt());
  tbRefreshClick();
}

// ---- the others: their descriptor rows

TfrmBaseRunningAccountReport::TfrmBaseRunningAccountReport(const TReportDesc& desc, QWidget* parent) : TfrmBaseKVReport(desc, parent) {}
TfrmRunningAccountReport::TfrmRunningAccountReport(QWidget* parent)
    : TfrmBaseRunningAccountReport(ReportRow("TfrmRunningAccountReport"), parent) {}
// Both handlers run inside ListGuard. A row change refreshes the trend only once its window
// exists.
TfrmBaseInventoryReport::TfrmBaseInventoryReport(const TReportDesc& desc, QWidget* parent) : TfrmBaseKVReport(desc, parent) {
  tbTrend = fplBase->addAction(QStringLiteral("趋势"));
  tbTrend->setObjectName(QStringLiteral("tbTrend"));
  tbTrend->setToolTip(QStringLiteral("当前物料在该仓库的库存变化"));
  connect(tbTrend, &QAction::triggered, this, [this] { ListGuard([&] { tbTrendClick(); }); });
  connect(FList, &TListPanel::CurrentRowChanged, this, [this](int) {
    if (FTrend) ListGuard([&] { FollowRow(); });
  });
}

// The trend window is made once, with this report as its parent, and shown as its own top-level
// window. FollowRow loads the row before it is shown.
void TfrmBaseInventoryReport::tbTrendClick() {
  const QVariant material = FList->CurrentValue(QStringLiteral("MaterialId"));
  if (material.isNull() || !material.isValid()) {
    Msg().Warning(QStringLiteral("请先选择一行库存！"));
    return;
  }
  if (!FTrend) FTrend = new TfrmStockTrend(this);
  FTrend->setWindowFlag(Qt::Window, true);
  FollowRow();
  FTrend->show();
  FTrend->raise();
}

// Needs FTrend to exist; both callers check. It reloads only when the store or material differs
// from what is shown, and a row without either id leaves the trend as it is.
void TfrmBaseInventoryReport::FollowRow() {
  const QVariant material = FList->CurrentValue(QStringLiteral("MaterialId"));
  const QVariant store = FList->CurrentValue(QStringLiteral("StoreId"));
  if (material.isNull() || !material.isValid() || store.isNull() || !store.isValid()) return;
  if (FTrend->Trend().MaterialId == material.toInt() && FTrend->Trend().StoreId == store.toInt()) return;
  FTrend->ShowTrend(store.toInt(), material.toInt());
}
TfrmInventoryReport::TfrmInventoryReport(QWidget* parent) : TfrmBaseInventoryReport(ReportRow("TfrmInventoryReport"), parent) {}
// The warning report derives straight from TfrmBaseKVReport, so it has no trend action.
TfrmInventoryWarningReport::TfrmInventoryWarningReport(QWidget* parent) : TfrmBaseKVReport(ReportRow("TfrmInventoryWarningReport"), parent) {}
TfrmProjectExpendReport::TfrmProjectExpendReport(QWidget* parent) : TfrmBaseKVReport(ReportRow("TfrmProjectExpendReport"), parent) {}
TfrmDepartmentExpendReport::TfrmDepartmentExpendReport(QWidget* parent) : TfrmBaseKVReport(ReportRow("TfrmDepartmentExpendReport"), parent) {}

// Each factory makes a new window without a parent; the caller owns it.
QList<QPair<QString, std::function<QWidget*()>>> StockReportWindows() {
  return {
      {QStringLiteral("TfrmSaleReport"), [] { return new TfrmSaleReport; }},
      {QStringLiteral("TfrmRunningAccountReport"), [] { return new TfrmRunningAccountReport; }},
      {QStringLiteral("TfrmInventoryReport"), [] { return new TfrmInventoryReport; }},
      {QStringLiteral("TfrmInventoryWarningReport"), [] { return new TfrmInventoryWarningReport; }},
      {QStringLiteral("TfrmProjectExpendReport"), [] { return new TfrmProjectExpendReport; }},
      {QStringLiteral("TfrmDepartmentExpendReport"), [] { return new TfrmDepartmentExpendReport; }},
  };
}
