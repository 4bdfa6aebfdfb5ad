/*
 * Sets up 月结报表 on the report base: a fixed description over vwMSettle, plus year and month edits
 * inserted into the find pane. ComposedSQL turns the typed period into the query's fixed
 * condition. LoadData refuses to load when the period does not parse, and Enter in either edit
 * clears the user filter and reloads.
 */
#include "TfrmSettleReport.h"

#include "MonthSettle.h"
#include "TDM.h"
#include "TListPanel.h"
#include "TMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The dialect follows the connected agent's database type. Without a connection it follows the
// configured type, and it falls back to SQLite when no settings object exists.
const TSqlDialect& CurrentDialect() {
  TDBAgent* a = DM && DM->Connected() ? DM->DBAgent() : nullptr;
  return TSqlDialect::For(a ? a->DBType() : (App ? App->FDBType : QXDBT_SQLITE));
}
}  // namespace

const TReportDesc& SettleReportDesc() {
  static const TReportDesc desc = [] {
    TReportDesc d;
    d.FormClass = QStringLiteral("TfrmSettleReport");
    d.Caption = QStringLiteral("月结报表");
    d.SelectStr = QStringLiteral("SELECT * from vwMSettle");
    d.OrderStr = QStringLiteral("order by vwMSettle.MaterialId ");
    d.TreeRoots = {QStringLiteral("物料类型")};
    d.StoreColumn = QStringLiteral("StoreId");
    return d;
  }();
  return desc;
}

TfrmSettleReport::TfrmSettleReport(QWidget* parent) : TfrmBaseKVReport(SettleReportDesc(), parent) {
  auto* find = qobject_cast<QVBoxLayout*>(plFind->layout());
  auto edit = [&](const QString& label, const char* name, int maxLength, int at) {
    auto* row = new QHBoxLayout;
    auto* l = new QLabel(label, plFind);
    auto* e = new QLineEdit(plFind);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    l->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    l->setBuddy(e);
    row->addWidget(l);
    row->addWidget(e, 1);
    if (find) find->insertLayout(at, row);
    connect(e, &QLineEdit::returnPressed, this, [this] { Guard([this] { ledtPeriodEnter(); }); });
    return e;
  };
  // The edits go in at positions 2 and 3 of the find pane's vertical layout. When that layout is
  // not a QVBoxLayout, the edits are created but not placed.
  ledtYear = edit(QStringLiteral("会计年度"), "ledtYear", 4, 2);
  ledtMonth = edit(QStringLiteral("期间"), "ledtMonth", 2, 3);
  const TSettlePeriod p = DefaultSettlePeriod(Msg().Now().date());
  ledtYear->setText(p.YearText());
  ledtMonth->setText(p.MonthText());
}

QString TfrmSettleReport::ComposedSQL() const {
  const auto period = ParseSettlePeriod(ledtYear->text(), ledtMonth->text());
  TReportDesc desc = FDesc;
  // A period that does not parse gives " 1=0", which matches no row; 2016 and 5 give " Period =
  // 201605".
  desc.FixedWhere = period ? QStringLiteral(" Period = %1").arg(period->Period()) : QStringLiteral(" 1=0");
  return ComposeReportSQL(desc, FSQLText.WhereStr, CurrentDialect(), QDate(), QDate());
}

void TfrmSettleReport::LoadData() {
  if (!ParseSettlePeriod(ledtYear->text(), ledtMonth->text())) {
    Msg().Warning(SettlePeriodErrorText());
    return;
  }
  TfrmBaseKVReport::LoadData();
}

void TfrmSettleReport::ledtPeriodEnter() {
  FSQLText.WhereStr.clear();
  LoadData();
}
