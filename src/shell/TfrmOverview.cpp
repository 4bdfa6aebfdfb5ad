/*
 * Builds the home window and fills it from one snapshot of figures. Refresh recomputes the
 * operator's options with SessionOverviewOptions, loads every figure into FData with LoadOverview,
 * and then each Show method redraws its panel from FData and FOptions alone. The Show methods
 * therefore depend on Refresh having run first. A refresh is started by the constructor, F5 or 刷新,
 * a changed lead-day count, a successful material edit, and a zero-interval single-shot timer that
 * merges Committed signals from the books. The draft receipt maps the selected grid rows back to
 * FData.LowStock by index.
 */
#include "TfrmOverview.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TBooksEvents.h"
#include "TChartPanel.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TMainEntries.h"
#include "TMessages.h"
#include "TfrmBaseBill.h"
#include "TfrmMaterial.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <memory>

// A matching main entry that needs no right answers true without touching the database. Otherwise
// the operator's grant for the form class is checked for "打开", and CheckRight's result is returned
// as it is.
bool OperatorMayOpen(const QString& formClass) {
  for (const TMainEntry& e : MainEntries())
    if (e.FormClass == formClass && !e.RightRequired) return true;
  // Without the data module, its agent or the application object, no grant can be read, so the
  // window counts as closed.
  if (!DM || !DM->DBAgent() || !App) return false;
  return CheckRight(DM->DBAgent()->GetFormGrant(formClass, App->FOprID), QStringLiteral("打开"), false);
}

// Without App, Stores stays empty and AverageCost and LeadDays keep the defaults of
// TOverviewOptions. The four display switches come only from rights and the finance switch.
TOverviewOptions SessionOverviewOptions(const QDate& today) {
  TOverviewOptions o;
  o.Today = today;
  if (App) {
    // the stores of the operator's session (read at login, kept up to date by the rights)
    for (const QString& id : App->FAuthorizedStores) {
      bool ok = false;
      // Store ids that do not parse as integers are skipped; for example "12" gives 12 and "A1" is
      // dropped.
      const int n = id.toInt(&ok);
      if (ok) o.Stores << n;
    }
    o.AverageCost = App->FEnableAverageCost;
    o.LeadDays = App->FOverviewLeadDays;
  }
  o.LowStock = OperatorMayOpen(QStringLiteral("TfrmInventoryWarningReport"));
  o.Stock = OperatorMayOpen(QStringLiteral("TfrmInventoryReport"));
  // The && short-circuits, so with finance off neither money report's right is asked for and both
  // lists stay off.
  const bool finance = App && App->FEnableFinance;
  o.Payables = finance && OperatorMayOpen(QStringLiteral("TfrmPayableReport"));
  o.Receivables = finance && OperatorMayOpen(QStringLiteral("TfrmReceivableReport"));
  return o;
}

namespace {
// A read-only grid whose column count equals the number of titles. It selects whole rows, hides
// its row header and uses 22-pixel rows.
QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& titles) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(QLatin1String(name));
  g->setColumnCount(int(titles.size()));
  g->setHorizontalHeaderLabels(titles);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(22);
  // columns as wide as their texts (also before the window is first laid out)
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  g->horizontalHeader()->setStretchLastSection(true);
  g->setAlternatingRowColors(true);
  return g;
}

// The row must already exist, so callers set the row count first. Cells from firstNumber onward
// are right-aligned; with firstNumber 4 on the nine-column low-stock row, columns 4 to 8 line up
// on the right.
void SetRow(QTableWidget* g, int row, const QStringList& cells, int firstNumber) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    if (c >= firstNumber) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(row, c, item);
  }
}

// Rounds to two decimals before formatting; for example 3.14159 becomes 314.159, rounds to 314,
// and is shown from 3.14.
QString Qty(double v) { return ExactNumberText(std::round(v * 100) / 100); }
// "7月"; the first month and every January with the year ("26年1月")
QString MonthLabel(int month, bool withYear) {
  const QString m = QString::number(month % 100) + QStringLiteral("月");
  return withYear || month % 100 == 1 ? QString::number(month / 100 % 100) + QStringLiteral("年") + m : m;
}

// Works on a copy, so the caller's font is untouched; for example 10 pt becomes 8.5 pt.
QFont SmallerFont(QFont f) {
  f.setPointSizeF(f.pointSizeF() * 0.85);
  return f;
}

// One category per month, in list order, so bar set values must be appended in the same order as
// the months.
QBarCategoryAxis* MonthAxis(const QList<int>& months) {
  auto* x = new QBarCategoryAxis;
  for (int i = 0; i < months.size(); ++i) x->append(MonthLabel(months[i], i == 0));
  x->setTruncateLabels(false);
  x->setLabelsAngle(-45);
  x->setLabelsFont(SmallerFont(x->labelsFont()));
  return x;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* caption) {
  auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
  g->setObjectName(QLatin1String(name));
  return g;
}

// removeAllSeries deletes the series, but removeAxis does not delete the axis, so each axis is
// deleted here. Without this, every refresh would stack new axes onto the chart. axes() returns a
// copy, so removing entries while looping over it is allowed.
void ClearChart(QChart* chart) {
  chart->removeAllSeries();
  for (QAbstractAxis* a : chart->axes()) {
    chart->removeAxis(a);
    delete a;
  }
}

// The lower bound is at most 0, so the zero line and any negative value stay visible. The upper
// bound gets 10% headroom before nice rounding; for example, high 5000 sets 5500, which
// applyNiceNumbers then rounds.
QValueAxis* MoneyAxis(double low, double high) {
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("金额（元）"));
  y->setRange(std::min(0.0, low), high > 0 ? high * 1.1 : 100);  // nothing yet: whole-number steps up to 100
  y->applyNiceNumbers();
  y->setLabelFormat(QStringLiteral("%.0f"));
  return y;
}
}  // namespace

// Every widget exists before the final Refresh. FToday is set first because Refresh builds the
// options from it.
TfrmOverview::TfrmOverview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmOverview"));
  setWindowTitle(QStringLiteral("首页"));
  setAttribute(Qt::WA_DeleteOnClose);
  FToday = QDate::currentDate();

  tbOverview = new QToolBar(this);
  tbOverview->setObjectName(QStringLiteral("tbOverview"));
  tbOverview->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbRefresh = tbOverview->addAction(QStringLiteral("刷新"));
  tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
  tbRefresh->setShortcut(QKeySequence(Qt::Key_F5));
  // With this context, F5 only fires while focus is inside this window, so other open windows keep
  // their own F5.
  tbRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tbRefresh->setToolTip(QStringLiteral("刷新 (F5)"));
  addAction(tbRefresh);  // F5 anywhere in the window
  connect(tbRefresh, &QAction::triggered, this, [this] { Guard([&] { Refresh(); }); });
  cbxShowAtStart = new QCheckBox(QStringLiteral("启动时显示首页"), this);
  cbxShowAtStart->setObjectName(QStringLiteral("cbxShowAtStart"));
  // With no application object the box starts checked.
  cbxShowAtStart->setChecked(!App || App->FShowOverview);
  speLeadDays = new QSpinBox(this);
  speLeadDays->setObjectName(QStringLiteral("speLeadDays"));
  speLeadDays->setRange(1, 365);
  speLeadDays->setSuffix(QStringLiteral(" 天"));
  // Falls back to 14 days without App. The 1–365 range clamps a stored value outside it.
  speLeadDays->setValue(App ? App->FOverviewLeadDays : 14);
  speLeadDays->setToolTip(QStringLiteral("建议订货量 = 预警量 − 库存 + 日均出库 × 到货天数"));
  // Showing at start does not change any figure, so a toggle only saves and does not refresh.
  connect(cbxShowAtStart, &QCheckBox::toggled, this, [this] { Guard([&] { SaveParameters(); }); });
  // editingFinished also fires on Enter or focus loss with an unchanged value. The comparison
  // skips the save and the reload in that case, but only when App exists.
  connect(speLeadDays, &QSpinBox::editingFinished, this, [this] {
    Guard([&] {
      if (App && speLeadDays->value() == App->FOverviewLeadDays) return;
      SaveParameters();
      Refresh();
    });
  });
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont big = lblTitle->font();
  big.setPointSize(big.pointSize() + 2);
  big.setBold(true);
  lblTitle->setFont(big);

  // running low
  QGroupBox* grpLow = Group(this, "grpLowStock", "库存不足");
  grdLowStock = Grid(grpLow, "grdLowStock",
                     {QStringLiteral("仓库"), QStringLiteral("编码"), QStringLiteral("物料名称"), QStringLiteral("单位"), QStringLiteral("库存"),
                      QStringLiteral("预警量"), QStringLiteral("日均出库"), QStringLiteral("可用天数"), QStringLiteral("建议订货")});
  // Several rows can be chosen at once for the draft receipt.
  grdLowStock->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Grid rows are filled in FData.LowStock order, so the row number indexes that list.
  connect(grdLowStock, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Guard([&] { OpenMaterial(row); }); });
  cbxVendor = new QComboBox(grpLow);
  cbxVendor->setObjectName(QStringLiteral("cbxVendor"));
  cbxVendor->setMinimumWidth(180);
  btnDraftReceipt = new QPushButton(QStringLiteral("生成进仓单"), grpLow);
  btnDraftReceipt->setObjectName(QStringLiteral("btnDraftReceipt"));
  btnDraftReceipt->setToolTip(QStringLiteral("用选中的物料（未选则全部）和建议订货量生成一张未保存的进仓单"));
  connect(btnDraftReceipt, &QPushButton::clicked, this, [this] { Guard([&] { btnDraftReceiptClick(); }); });
  auto* lowButtons = new QHBoxLayout;
  lowButtons->addWidget(new QLabel(QStringLiteral("供应商："), grpLow));
  lowButtons->addWidget(cbxVendor);
  lowButtons->addWidget(btnDraftReceipt);
  lowButtons->addStretch();
  auto* lowLayout = new QVBoxLayout(grpLow);
  lowLayout->setContentsMargins(4, 4, 4, 4);
  lowLayout->addWidget(grdLowStock, 1);
  lowLayout->addLayout(lowButtons);

  // stock value
  QGroupBox* grpValue = Group(this, "grpStockValue", "库存金额");
  chtStockValue = new TChartPanel(QStringLiteral("chtStockValue"), grpValue);
  grdStoreValue = Grid(grpValue, "grdStoreValue", {QStringLiteral("仓库"), QStringLiteral("库存金额")});
  // Caps the width of the store table so the chart takes most of the group.
  grdStoreValue->setMaximumWidth(200);
  lblStockValue = new QLabel(grpValue);
  lblStockValue->setObjectName(QStringLiteral("lblStockValue"));
  auto* valueSide = new QVBoxLayout;
  valueSide->addWidget(lblStockValue);
  valueSide->addWidget(grdStoreValue, 1);
  auto* valueLayout = new QHBoxLayout(grpValue);
  valueLayout->setContentsMargins(4, 4, 4, 4);
  valueLayout->addWidget(chtStockValue, 1);
  valueLayout->addLayout(valueSide);

  // in and out
  QGroupBox* grpInOut = Group(this, "grpInOut", "进出仓金额");
  chtInOut = new TChartPanel(QStringLiteral("chtInOut"), grpInOut);
  auto* inOutLayout = new QVBoxLayout(grpInOut);
  inOutLayout->setContentsMargins(4, 4, 4, 4);
  inOutLayout->addWidget(chtInOut);

  // the lists: most moved, payables, receivables
  pcLists = new QTabWidget(this);
  pcLists->setObjectName(QStringLiteral("pcLists"));
  grdTopMoved = Grid(pcLists, "grdTopMoved",
                     {QStringLiteral("物料名称"), QStringLiteral("单位"), QStringLiteral("进仓数量"), QStringLiteral("出仓数量"),
                      QStringLiteral("进出金额")});
  pcLists->addTab(grdTopMoved, QStringLiteral("进出最多的物料"));
  // The grid and total parameters are references, so the member pointers are assigned here. The
  // total label is named after the page, for example "tsPayablesTotal", and the third column is
  // headed with the partner text.
  auto moneyTab = [&](const char* name, const char* label, QTableWidget*& grid, QLabel*& total, const char* partner) {
    auto* page = new QWidget(pcLists);
    page->setObjectName(QLatin1String(name));
    total = new QLabel(page);
    total->setObjectName(QString::fromLatin1(name) + QStringLiteral("Total"));
    grid = Grid(page, label,
                {QStringLiteral("单号"), QStringLiteral("日期"), QString::fromUtf8(partner), QStringLiteral("来源单号"), QStringLiteral("金额"),
                 QStringLiteral("已结"), QStringLiteral("未结")});
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(total);
    l->addWidget(grid, 1);
    return page;
  };
  tsPayables = moneyTab("tsPayables", "grdPayables", grdPayables, lblPayableTotal, "供应商");
  tsReceivables = moneyTab("tsReceivables", "grdReceivables", grdReceivables, lblReceivableTotal, "客户");
  pcLists->addTab(tsPayables, QStringLiteral("应付账款"));
  pcLists->addTab(tsReceivables, QStringLiteral("应收账款"));

  // A 2×2 layout with equal stretch, so all four panels share the space evenly.
  auto* grid = new QGridLayout;
  grid->setContentsMargins(6, 0, 6, 6);
  grid->addWidget(grpLow, 0, 0);
  grid->addWidget(grpValue, 0, 1);
  grid->addWidget(grpInOut, 1, 0);
  grid->addWidget(pcLists, 1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
  grid->setRowStretch(1, 1);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(6, 0, 6, 0);
  head->addWidget(lblTitle);
  head->addStretch();
  head->addWidget(new QLabel(QStringLiteral("到货天数："), this));
  head->addWidget(speLeadDays);
  head->addSpacing(12);
  head->addWidget(cbxShowAtStart);
  head->addWidget(tbOverview);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 4, 0, 0);
  all->addLayout(head);
  all->addLayout(grid, 1);

  // a saved bill refreshes the figures once, after the saving action has finished
  FRefreshLater = new QTimer(this);
  // While running, start() restarts the single-shot timer. Several commits handled in one
  // event-loop pass therefore cause one Refresh, after the saving code has returned.
  FRefreshLater->setSingleShot(true);
  FRefreshLater->setInterval(0);
  connect(FRefreshLater, &QTimer::timeout, this, [this] { Guard([&] { Refresh(); }); });
  connect(&BooksEvents(), &TBooksEvents::Committed, this, [this] { FRefreshLater->start(); });

  // The first load runs inside Guard, like every handler here.
  Guard([&] { Refresh(); });
}

// Throws when no database is connected. The options are rebuilt on every call, so changes to
// rights, the finance switch or the lead days take effect on the next refresh.
void TfrmOverview::Refresh() {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  FOptions = SessionOverviewOptions(FToday);
  FData = LoadOverview(*DM->DBAgent(), FOptions);
  const QString firm = App ? App->FUserName.trimmed() : QString();
  // The title is "name  首页  date"; an empty or blank user name leaves out the prefix and its two
  // spaces.
  lblTitle->setText((firm.isEmpty() ? QString() : firm + QStringLiteral("  ")) + QStringLiteral("首页  ") + DateToStr(FToday));
  LoadVendors();
  ShowLowStock();
  ShowStockValue();
  ShowInOut();
  ShowLists();
}

// The file is written before App is updated, so App keeps the stored values if writing fails.
void TfrmOverview::SaveParameters() {
  const QString section = QStringLiteral("Parameter");
  TIniFile ini(AppIniFile());
  ini.WriteString(section, QStringLiteral("启动时显示首页"), cbxShowAtStart->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  ini.WriteString(section, QStringLiteral("预计到货天数"), QString::number(speLeadDays->value()));
  try {
    ini.UpdateFile();
  } catch (const EKorvathError& e) {
    // the boxes go back to what is stored
    const QSignalBlocker a(cbxShowAtStart), b(speLeadDays);
    if (App) {
      cbxShowAtStart->setChecked(App->FShowOverview);
      speLeadDays->setValue(App->FOverviewLeadDays);
    }
    throw EKorvathError(QStringLiteral("设置保存失败：") + e.Message());
  }
  if (App) {
    App->FShowOverview = cbxShowAtStart->isChecked();
    App->FOverviewLeadDays = speLeadDays->value();
  }
}

// The chosen vendor id is reselected if it still exists. Otherwise the first vendor becomes
// current when the list is refilled, and with no vendors the index is −1, which MakeDraftReceipt
// rejects.
void TfrmOverview::LoadVendors() {
  const QVariant chosen = cbxVendor->currentData();
  cbxVendor->clear();
  for (const QSqlRecord& r : DM->DBAgent()->ReadRows(QStringLiteral("select VendorId, VendorName from Vendor order by VendorName, VendorId")))
    cbxVendor->addItem(r.value(1).toString(), r.value(0).toInt());
  const int at = cbxVendor->findData(chosen);
  if (at >= 0) cbxVendor->setCurrentIndex(at);
}

void TfrmOverview::ShowLowStock() {
  // The parent is the group box, so a missing right also disables the vendor box and the draft
  // button.
  grdLowStock->parentWidget()->setEnabled(FOptions.LowStock);
  // Dropping to zero rows first discards every old item before the new count is set.
  grdLowStock->setRowCount(0);
  grdLowStock->setRowCount(int(FData.LowStock.size()));
  for (int i = 0; i < FData.LowStock.size(); ++i) {
    const TLowStockRow& r = FData.LowStock[i];
    // An infinite DaysLeft is shown as "无出库" rather than as a number.
    const QString days = std::isinf(r.DaysLeft) ? QStringLiteral("无出库") : Qty(r.DaysLeft);
    SetRow(grdLowStock, i,
           {r.StoreName, r.MaterialCode, r.MaterialName, r.UnitName, Qty(r.Amount), Qty(r.MinStock), Qty(r.DailyIssue), days, Qty(r.Suggested)}, 4);
  }
}

// The table and total come from StoreValues. The chart draws one line per store found in
// MonthFigures, in first-seen order, plus a total line when there are two or more stores.
void TfrmOverview::ShowStockValue() {
  chtStockValue->setEnabled(FOptions.Stock);
  grdStoreValue->setRowCount(0);
  grdStoreValue->setRowCount(int(FData.StoreValues.size()));
  for (int i = 0; i < FData.StoreValues.size(); ++i)
    SetRow(grdStoreValue, i, {FData.StoreValues[i].StoreName, FData.StoreValues[i].Value.ToMoneyText()}, 1);
  lblStockValue->setText(QStringLiteral("合计：") + FData.StockValue.ToMoneyText());

  chtStockValue->SetTitle(QStringLiteral("近12个月库存金额"));
  QChart* chart = chtStockValue->Chart();
  ClearChart(chart);
  QHash<int, QString> names;
  for (const TStoreValue& v : FData.StoreValues) names.insert(v.StoreId, v.StoreName);
  QList<int> stores;
  for (const TMonthFigure& f : FData.MonthFigures)
    if (!stores.contains(f.StoreId)) stores << f.StoreId;
  double low = 0, high = 0;
  // low and high are captured by reference, so every line, the total included, widens the common y
  // range. x is the month's index in Months, not the month value.
  auto line = [&](const QString& name, const std::function<TCurrency(int)>& value) {
    auto* s = new QLineSeries;
    s->setName(name);
    s->setPointsVisible(true);
    for (int i = 0; i < FData.Months.size(); ++i) {
      const double v = value(FData.Months[i]).ToDouble();
      s->append(i, v);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    chart->addSeries(s);
  };
  for (int store : stores) {
    QString name = names.value(store);
    // A store with monthly figures but no StoreValues entry has its name looked up by id.
    if (name.isEmpty())
      name = DM->DBAgent()->GetFieldStr(QStringLiteral("select StoreName from MStore where StoreId=") + SqlNum(store), QStringLiteral("仓库"));
    // A month with no figure for this store plots as a default TCurrency.
    line(name, [&](int month) {
      for (const TMonthFigure& f : FData.MonthFigures)
        if (f.Month == month && f.StoreId == store) return f.EndValue;
      return TCurrency();
    });
  }
  // With a single store, the total line would only repeat that store's line.
  if (stores.size() > 1) line(QStringLiteral("合计"), [&](int month) { return FData.EndValue(month); });
  // the points on the months, half a month of room at either end, so no label is dropped
  auto* x = new QCategoryAxis;
  // With 12 months the range is −0.5 to 11.5, so the first and last labels are not cut off.
  x->setRange(-0.5, FData.Months.size() - 0.5);
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (int i = 0; i < FData.Months.size(); ++i) x->append(MonthLabel(FData.Months[i], i == 0), i);
  x->setTruncateLabels(false);
  x->setLabelsAngle(-45);
  x->setLabelsFont(SmallerFont(x->labelsFont()));
  x->setGridLineVisible(false);
  chart->addAxis(x, Qt::AlignBottom);
  QValueAxis* y = MoneyAxis(low, high);
  chart->addAxis(y, Qt::AlignLeft);
  // Axes must be added to the chart before series can attach to them.
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  // Without any store line there is nothing to label.
  chart->legend()->setVisible(!stores.isEmpty());
}

// Both bar sets take one value per month in Months order, matching the categories of MonthAxis.
// The y axis starts at 0, and high is the larger of either series.
void TfrmOverview::ShowInOut() {
  chtInOut->setEnabled(FOptions.Stock);
  chtInOut->SetTitle(QStringLiteral("近12个月进出仓金额"));
  QChart* chart = chtInOut->Chart();
  ClearChart(chart);
  auto* in = new QBarSet(QStringLiteral("进仓金额"));
  auto* out = new QBarSet(QStringLiteral("出仓金额"));
  double high = 0;
  for (int m : FData.Months) {
    *in << FData.InValue(m).ToDouble();
    *out << FData.OutValue(m).ToDouble();
    high = std::max({high, FData.InValue(m).ToDouble(), FData.OutValue(m).ToDouble()});
  }
  auto* series = new QBarSeries;
  series->append(in);
  series->append(out);
  chart->addSeries(series);
  QBarCategoryAxis* x = MonthAxis(FData.Months);
  chart->addAxis(x, Qt::AlignBottom);
  QValueAxis* y = MoneyAxis(0, high);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
}

// The payables and receivables grids are filled even when their tabs are hidden.
void TfrmOverview::ShowLists() {
  grdTopMoved->setRowCount(0);
  grdTopMoved->setRowCount(int(FData.TopMoved.size()));
  for (int i = 0; i < FData.TopMoved.size(); ++i) {
    const TMovedMaterial& m = FData.TopMoved[i];
    SetRow(grdTopMoved, i, {m.MaterialName, m.UnitName, Qty(m.InAmount), Qty(m.OutAmount), m.Value.ToMoneyText()}, 2);
  }
  // The label shows the count and sum passed in, not values counted from the rows shown.
  auto items = [](QTableWidget* g, QLabel* total, const QList<TOpenItem>& list, int count, TCurrency sum) {
    g->setRowCount(0);
    g->setRowCount(int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
      const TOpenItem& it = list[i];
      SetRow(g, i, {it.BillCode, DateToStr(it.BillDate), it.Partner, it.SourceCode, it.Money.ToMoneyText(), it.Paid.ToMoneyText(), it.Open().ToMoneyText()},
             4);
    }
    total->setText(QStringLiteral("未结 %1 笔，合计金额：%2").arg(QString::number(count), sum.ToMoneyText()));
  };
  items(grdPayables, lblPayableTotal, FData.Payables, FData.PayableCount, FData.PayableTotal);
  items(grdReceivables, lblReceivableTotal, FData.Receivables, FData.ReceivableCount, FData.ReceivableTotal);
  // indexOf is used because hiding tabs does not change their indexes.
  pcLists->setTabVisible(pcLists->indexOf(tsPayables), FOptions.Payables);
  pcLists->setTabVisible(pcLists->indexOf(tsReceivables), FOptions.Receivables);
}

// Reloads only when EditMaterial returns true.
void TfrmOverview::OpenMaterial(int row) {
  if (row < 0 || row >= FData.LowStock.size()) return;
  if (EditMaterial(FData.LowStock[row].MaterialId, this)) Refresh();
}

// The right to receipts is checked first, then whether any material needs ordering, then the
// vendor, so each failure gives its own message.
TfrmBaseBill* TfrmOverview::MakeDraftReceipt() {
  if (!OperatorMayOpen(QStringLiteral("TfrmMatIn"))) {
    CheckRight({}, QStringLiteral("打开"), true);
    return nullptr;
  }
  QList<int> rows;
  for (const QModelIndex& i : grdLowStock->selectionModel()->selectedRows()) rows << i.row();
  // Sorting keeps the bill lines in grid order however the rows were selected.
  std::sort(rows.begin(), rows.end());
  if (rows.isEmpty())
    for (int i = 0; i < FData.LowStock.size(); ++i) rows << i;
  QList<int> ordered;
  for (int r : rows)
    if (r < FData.LowStock.size() && FData.LowStock[r].Suggested > 0) ordered << r;
  if (ordered.isEmpty()) {
    Msg().Warning(QStringLiteral("没有需要订货的物料！"));
    return nullptr;
  }
  if (cbxVendor->currentIndex() < 0) {
    Msg().Warning(QStringLiteral("请先选择供应商！"));
    return nullptr;
  }
  auto factory = FormFactory(QStringLiteral("TfrmMatIn"));
  if (!factory) return nullptr;
  // The unique_ptr deletes the window on any early return below.
  std::unique_ptr<QWidget> window(factory());
  auto* bill = qobject_cast<TfrmBaseBill*>(window.get());
  if (!bill) return nullptr;
  for (int r : ordered) bill->AddDraftLine(FData.LowStock[r].MaterialId, FData.LowStock[r].StoreId, FData.LowStock[r].Suggested);
  // The header store comes from the first ordered row, while each line carries its own StoreId.
  bill->edtStore->setText(FData.LowStock[ordered.first()].StoreName);
  if (QLineEdit* vendor = bill->HeaderEdit(QStringLiteral("edtVendor"))) vendor->setText(cbxVendor->currentText());
  // Ownership passes to the caller.
  window.release();
  return bill;
}

// The bill is owned here, so delete-on-close is switched off; otherwise closing it would free it
// while the unique_ptr still owned it. The form host's runModal is used when set, else the bill's
// own exec.
void TfrmOverview::btnDraftReceiptClick() {
  std::unique_ptr<TfrmBaseBill> bill(MakeDraftReceipt());
  if (!bill) return;
  bill->setAttribute(Qt::WA_DeleteOnClose, false);
  if (FormHost().runModal) FormHost().runModal(bill.get());
  else bill->exec();
}
