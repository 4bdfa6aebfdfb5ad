/*
 * Builds the 结账 window with fixed geometry and drives settling and unsettling for the chosen store
 * and the typed period. Two fields hold the shared state: FStoreId, which is 0 (all stores) until
 * a store is picked, and FPrevousPeriod, the store's latest settled period. ShowPreviousPeriod
 * refreshes FPrevousPeriod on opening, on picking a store and after each settle or unsettle. Both
 * actions parse the period, check the operator's right when a single store is chosen, then run the
 * database work as a write job. Exceptions not handled here go to Guard.
 */
#include "TfrmMonthSettle.h"

#include "KorvathApp.h"
#include "KorvathPickers.h"
#include "TDM.h"
#include "TLongJob.h"
#include "TMessages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

namespace {
// Throws instead of returning when there is no data module or agent, so callers need no null
// check.
TDBAgent& Agent() {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

QLineEdit* LabelledEdit(QWidget* parent, const char* name, const QString& label, int x, int y, int width) {
  auto* l = new QLabel(label, parent);
  l->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
  l->setGeometry(x, y, width, 16);
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setGeometry(x, y + 17, width, 22);
  l->setBuddy(e);
  return e;
}
}  // namespace

TfrmMonthSettle::TfrmMonthSettle(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMonthSettle"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("结账"));
  setFixedSize(240, 188);

  ledtStore = LabelledEdit(this, "ledtStore", QStringLiteral("处理仓库"), 16, 8, 186);
  ledtStore->setReadOnly(true);
  btnStore = new QToolButton(this);
  btnStore->setObjectName(QStringLiteral("btnStore"));
  btnStore->setText(QStringLiteral("…"));
  btnStore->setGeometry(204, 25, 22, 22);
  ledtYear = LabelledEdit(this, "ledtYear", QStringLiteral("会计年度"), 16, 54, 100);
  ledtYear->setMaxLength(4);
  ledtMonth = LabelledEdit(this, "ledtMonth", QStringLiteral("会计期间"), 126, 54, 100);
  ledtMonth->setMaxLength(2);
  btnSettle = new QPushButton(QStringLiteral("结  账"), this);
  btnSettle->setObjectName(QStringLiteral("btnSettle"));
  btnSettle->setGeometry(16, 112, 90, 26);
  btnUnSettle = new QPushButton(QStringLiteral("反结账"), this);
  btnUnSettle->setObjectName(QStringLiteral("btnUnSettle"));
  btnUnSettle->setGeometry(136, 112, 90, 26);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 166, 240, 22);
  sbPeriod = new QLabel(StatusBar1);
  sbPeriod->setObjectName(QStringLiteral("sbPeriod"));
  sbPeriod->setMinimumWidth(300);
  StatusBar1->addWidget(sbPeriod);

  connect(btnStore, &QToolButton::clicked, this, [this] { Guard([this] { btnStoreClick(); }); });
  connect(btnSettle, &QPushButton::clicked, this, [this] { Guard([this] { btnSettleClick(); }); });
  connect(btnUnSettle, &QPushButton::clicked, this, [this] { Guard([this] { btnUnSettleClick(); }); });

  // The default is the previous month: any day of 2016-06 gives 2016 and 05, and any day of
  // 2016-01 gives 2015 and 12.
  const TSettlePeriod p = DefaultSettlePeriod(Msg().Now().date());
  ledtMonth->setText(p.MonthText());
  ledtYear->setText(p.YearText());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  // Guarded so that a database error while opening is shown and the window still opens, with 0 in
  // the status bar.
  Guard([this] { ShowPreviousPeriod(); });
}

void TfrmMonthSettle::ShowPreviousPeriod() {
  // Reset first so that, if LatestSettledPeriod throws, the field and the status bar read 0 rather
  // than the previous store's period.
  FPrevousPeriod = 0;
  sbPeriod->setText(QStringLiteral("上一期间：0"));
  FPrevousPeriod = LatestSettledPeriod(Agent(), FStoreId);
  sbPeriod->setText(QStringLiteral("上一期间：") + QString::number(FPrevousPeriod));
}

void TfrmMonthSettle::StoreSelected(int storeId, const QString& storeName) {
  FStoreId = storeId;
  ledtStore->setText(storeName);
  ShowPreviousPeriod();
}

void TfrmMonthSettle::btnStoreClick() {
  if (TableFormsTree(QStringLiteral("MStore"))) {
    ShowTreePopup(this, QStringLiteral("tsStore"), ledtStore->mapToGlobal(QPoint(0, ledtStore->height())), QStringLiteral("仓库目录"),
                  QStringLiteral("MStore"), QStringLiteral("StoreId"), QStringLiteral("StoreName"),
                  [this](int id, const QString& name) { Guard([&] { StoreSelected(id, name); }); });
    return;
  }
  const QStringList row = SelectBaseInfo(biStore);
  if (!row.isEmpty()) StoreSelected(SelectionValue(row, QStringLiteral("StoreId")).toInt(), SelectionValue(row, QStringLiteral("StoreName")));
}

void TfrmMonthSettle::btnSettleClick() {
  const auto period = ParseSettlePeriod(ledtYear->text(), ledtMonth->text());
  if (!period) {
    Msg().Warning(SettlePeriodErrorText());
    return;
  }
  // The parsed values are written back normalised, so a month typed as " 5" becomes "05".
  ledtYear->setText(period->YearText());
  ledtMonth->setText(period->MonthText());
  // Period is Year*100+Month. With 201605 settled, 2016/05 and earlier are refused here without
  // touching the database, while 2016/06 goes on.
  if (FPrevousPeriod >= period->Period()) {
    Msg().Warning(EPeriodFrozen(FPrevousPeriod).Message());
    return;
  }
  // Store 0, meaning all stores, skips this check.
  if (FStoreId > 0) CheckStoreRight(FStoreId, true);  // only the operator's own stores
  try {
    const int storeId = FStoreId, creator = App ? App->FOprID : 0;
    const bool average = App && App->FEnableAverageCost;
    RunLongJob(
        QStringLiteral("月结"), TJobMode::Write,
        [&](TJobContext& job) { SettleMonth(job.Agent(), storeId, *period, creator, average); }, this);
  } catch (const EJobCancelled&) {
    Msg().Info(QStringLiteral("已取消月结，数据没有改变。"));
    return;
  } catch (const EPeriodFrozen& e) {
    // settled meanwhile by someone else
    ShowPreviousPeriod();
    Msg().Warning(e.Message());
    return;
  } catch (...) {
    // Any other failure gets a short message and is then rethrown, so the Guard around the click
    // handles it.
    Msg().Error(QStringLiteral("月结失败"));
    throw;
  }
  ShowPreviousPeriod();
  Msg().Info(QStringLiteral("月结已完成"));
}

// Unlike settling, there is no frozen-period check first. Whether the period was settled is learnt
// from UnsettleMonth's result.
void TfrmMonthSettle::btnUnSettleClick() {
  const auto period = ParseSettlePeriod(ledtYear->text(), ledtMonth->text());
  if (!period) {
    Msg().Warning(SettlePeriodErrorText());
    return;
  }
  if (FStoreId > 0) CheckStoreRight(FStoreId, true);
  bool found = false;
  const int storeId = FStoreId;
  try {
    RunLongJob(
        QStringLiteral("反结账"), TJobMode::Write, [&](TJobContext& job) { found = UnsettleMonth(job.Agent(), storeId, *period); }, this);
  } catch (const EJobCancelled&) {
    Msg().Info(QStringLiteral("已取消反结账，数据没有改变。"));
    return;
  }
  // Refreshed in both cases, since deleting a settlement can lower the latest settled period.
  ShowPreviousPeriod();
  if (found)
    Msg().Info(UnsettledText(*period));
  else
    Msg().Warning(NotSettledText(*period));
}
