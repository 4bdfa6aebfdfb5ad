// The overview's figures against sums computed here in SQL of their own, on fourteen
// months of bills in two stores; what an operator of one store sees; the window's
// refresh after a saved bill and its draft goods receipt.
#include "../schema/SchemaSupport.h"
#include "BillDocument.h"
#include "BillKinds.h"
#include "KorvathUtils.h"
#include "OverviewFigures.h"
#include "QXUtils.h"
#include "TChartPanel.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TIniFile.h"
#include "TSqlDialect.h"
#include "TfrmBaseBill.h"
#include "TfrmOverview.h"
#include "StockReports.h"
#include "TListPanel.h"
#include "TfrmStockTrend.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>

namespace {
// A fixed today, so the 90-day issue window, the twelve months and Fill's bills do not depend on
// when the test runs; two bills lie after it.
const QDate kToday(2026, 6, 15);

// One expected warning row: amount is on hand, suggested the rounded reorder quantity, and
// daysLeft the key the rows are sorted by.
struct TExpectedLow {
  int store, material;
  double amount, suggested, daysLeft;
};
}  // namespace

class TestOverviewFigures : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void figuresEqualIndependentSums_data();
  void figuresEqualIndependentSums();
  void operatorSeesOnlyHisStoreAndRights();
  void windowRefreshesAfterSavedBillAndDraftsReceipt();
  void stockTrendFollowsMovementsAndSettlements();

private:
  void Fill();
  int Bill(const QDate& date);
  void Line(int bill, int item, int movement, const char* dc, int store, int material, double amount);
  // the checks of every figure for the stores given
  void CheckFigures(const TOverviewData& d, const QList<int>& stores, bool averageCost, int leadDays);
  // Reads a single aggregate and converts it to double.
  double Num(const QString& sql) { return A->GetFieldVar(sql).toDouble(); }

  // The two store ids, set in Fill in insert order, and the ids of the partners the open items
  // refer to.
  int s1 = 0, s2 = 0, vendor = 0, client = 0;
  // Ids of the twelve materials; index i matches the name 物料i.
  QList<int> mats;
  // Item number within the current bill: Bill resets it and Line raises it.
  int item = 0;
};

void TestOverviewFigures::init() {
  StartSchemaTest();
  if (!A) return;
  // Cleared because Fill appends and the fixture object lives across test functions.
  mats.clear();
  Fill();
  StartSession(QStringLiteral("Admin"), QString());
}

void TestOverviewFigures::cleanup() { FinishSchemaTest(); }

int TestOverviewFigures::Bill(const QDate& date) {
  // The date goes through the dialect's literal, so the same statement runs on each database.
  A->ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values ('T', %1, 1, %1)")
                 .arg(A->Dialect().DateLiteral(QDateTime(date, QTime(10, 30)))));
  item = 0;
  // Returns the new bill's id; item restarts so the next Line numbers from 1.
  return A->GetIdentity();
}

void TestOverviewFigures::Line(int bill, int, int movement, const char* dc, int store, int material, double amount) {
  // ItemNo comes from the item counter, not the second argument; every line has price 1.
  A->ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, Amount, Price) "
                            "values (%1, %2, %3, %4, %5, '%6', %7, 1)")
                 .arg(SqlNum(bill), SqlNum(++item), SqlNum(movement), SqlNum(material), SqlNum(store), QLatin1String(dc), SqlNum(amount)));
}

void TestOverviewFigures::Fill() {
  // All inserts run in one transaction, committed at the end of Fill.
  TTransaction tr(*A);
  // The first identity goes to s1 and the second to s2, since s1 is 0 until set.
  for (const char* name : {"一号库", "二号库"}) {
    A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values (%1, 0, 0, 1)").arg(QuotedStr(QString::fromUtf8(name))));
    (s1 ? s2 : s1) = A->GetIdentity();
  }
  // Both stores are linked to operator 1.
  for (int s : {s1, s2}) A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, 1)").arg(s));
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('个')"));
  const int unit = A->GetIdentity();
  // twelve materials, costs exact in binary; warning levels: 0, 1 and 3 always short,
  // 5 never, the rest without a level
  for (int i = 0; i < 12; ++i) {
    const QString min = i == 0 ? QStringLiteral("10000") : i == 1 ? QStringLiteral("5000") : i == 3 ? QStringLiteral("100000") : i == 5 ? QStringLiteral("1") : QStringLiteral("NULL");
    // The NULL level is inserted as SQL text, so the column stays null rather than 0. Costs step
    // by 0.25 and 0.5: material 3 costs 1.75 standard and 2.0 average, so sums here and in the
    // program match without rounding.
    A->ExecSQL(QStringLiteral("insert into Material (MaterialName, MaterialCode, UnitId, StandardCost, AverageCost, MinStock, CreatorId, CreateDate) "
                              "values (%1, %2, %3, %4, %5, %6, 1, '2025-01-01 00:00:00')")
                   .arg(QuotedStr(QStringLiteral("物料%1").arg(i)), QuotedStr(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'))), SqlNum(unit),
                        SqlNum(1 + i * 0.25), SqlNum(0.5 + i * 0.5), min));
    mats << A->GetIdentity();
  }
  A->ExecSQL(QStringLiteral("insert into Vendor (VendorName) values ('甲供应商')"));
  vendor = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values ('乙客户', 0)"));
  client = A->GetIdentity();

  // fourteen months: 2025-05 … 2026-06
  for (int k = 0; k < 14; ++k) {
    // Month k starts k months after the first; its bills fall on days 2, 10 and 15, and in some
    // months on 25 and 28.
    const QDate month = QDate(2025, 5, 1).addMonths(k);
    int b = Bill(month.addDays(1));
    for (int i = 0; i < 12; ++i) {
      // Receipts under movement 101: s1 gets 10+i+k of each material, s2 5+k of the even ones;
      // material 2 in month 3 gives 15 and 8.
      Line(b, 0, 101, "S", s1, mats[i], 10 + i + k);
      if (i % 2 == 0) Line(b, 0, 101, "S", s2, mats[i], 5 + k);
    }
    b = Bill(month.addDays(9));
    for (int i = 0; i < 12; ++i) {
      // Issues under movement 201: s1 takes 3+(i*k)%7, so material 4 in month 5 gives 3+20%7=9; s2
      // always gives 2 of its even materials.
      Line(b, 0, 201, "H", s1, mats[i], 3 + (i * k) % 7);
      if (i % 2 == 0) Line(b, 0, 201, "H", s2, mats[i], 2);
    }
    b = Bill(month.addDays(14));
    // Movement 311 moves 4 of material 1 from s1 to s2, so s2 holds material 1 without ever
    // receiving it; the figures leave 311 out of received and issued value.
    Line(b, 0, 311, "H", s1, mats[1], 4);
    Line(b, 0, 311, "S", s2, mats[1], 4);
    // Every third month (k 0, 3, 6, 9, 12) books 702 and 701; they change stock but count neither
    // as issues nor as moved value.
    if (k % 3 == 0) {
      b = Bill(month.addDays(24));
      Line(b, 0, 702, "H", s1, mats[3], 1);
      Line(b, 0, 701, "S", s2, mats[0], 2);
    }
    // The last three months (k 11 to 13) issue 50 of material 0 from s1 under 601, which does
    // count as an issue.
    if (k >= 11) {
      b = Bill(month.addDays(27));
      Line(b, 0, 601, "H", s1, mats[0], 50);
    }
  }
  // after today: later this month and next month (they are in today's stock)
  int b = Bill(QDate(2026, 6, 20));
  Line(b, 0, 101, "S", s1, mats[4], 7);
  // The next month's bill is outside the twelve months yet still lowers s1's stock of material 0
  // by 5.
  b = Bill(QDate(2026, 7, 5));
  Line(b, 0, 601, "H", s1, mats[0], 5);
  // MStock is derived from all lines, future ones included, so it equals the on-hand sums
  // CheckFigures computes.
  A->ExecSQL(QStringLiteral("insert into MStock (StoreId, MaterialId, Amount) select StoreId, MaterialId, "
                            "sum(case when DebitCredit='S' then Amount else -Amount end) from MDocumentDetail group by StoreId, MaterialId"));

  // open items: two open payables on one day (kept in id order), one paid in part, one paid
  auto openItem = [&](const char* table, const char* partner, int partnerId, const char* money, const char* paid, const char* date, const char* m,
                  const char* p, const char* code) {
    A->ExecSQL(QStringLiteral("insert into %1 (BillCode, BillDate, %2, SourceCode, Summary, %3, %4, CreatorId, CreateDate) values (%5, %6, %7, 'JC1', '', %8, %9, 1, %6)")
                   .arg(QLatin1String(table), QLatin1String(partner), QLatin1String(money), QLatin1String(paid), QuotedStr(QLatin1String(code)),
                        QuotedStr(QLatin1String(date)), SqlNum(partnerId), QLatin1String(m), QLatin1String(p)));
  };
  // Open parts: PA3 100-30=70, PA1 50, PAX 0, PA2 20.5, so three payables are open with 140.5; PA1
  // and PA2 share a date and PA1 has the lower id.
  openItem("FPayable", "VendorId", vendor, "PayableMoney", "PaidMoney", "2026-01-10 00:00:00", "100", "30", "PA3");
  openItem("FPayable", "VendorId", vendor, "PayableMoney", "PaidMoney", "2025-12-01 00:00:00", "50", "0", "PA1");
  openItem("FPayable", "VendorId", vendor, "PayableMoney", "PaidMoney", "2026-02-01 00:00:00", "100", "100", "PAX");
  openItem("FPayable", "VendorId", vendor, "PayableMoney", "PaidMoney", "2025-12-01 00:00:00", "20.5", "0", "PA2");
  // RAX is fully received; RA1 leaves 99.99-9.99=90 open.
  openItem("FReceivable", "ClientId", client, "ReceivableMoney", "ReceivedMoney", "2026-03-01 00:00:00", "80", "80", "RAX");
  openItem("FReceivable", "ClientId", client, "ReceivableMoney", "ReceivedMoney", "2026-04-01 00:00:00", "99.99", "9.99", "RA1");
  tr.Commit();
}

void TestOverviewFigures::CheckFigures(const TOverviewData& d, const QList<int>& stores, bool averageCost, int leadDays) {
  const TSqlDialect& dl = A->Dialect();
  // Values use the cost basis chosen by the test row.
  const QString cost = averageCost ? QStringLiteral("m.AverageCost") : QStringLiteral("m.StandardCost");
  QStringList ids;
  for (int s : stores) ids << QString::number(s);
  // inStores limits the top-ten sums to the stores given.
  const QString inStores = QStringLiteral(" in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
  const QString lines = QStringLiteral(" from MDocumentDetail d inner join MDocument h on h.BillId=d.BillId inner join Material m on m.MaterialId=d.MaterialId ");
  // Receipts (S) count plus, every other line minus, each times the chosen cost.
  const QString signedValue = QStringLiteral("sum(case when d.DebitCredit='S' then d.Amount else -d.Amount end * ") + cost + QLatin1Char(')');

  // running low: on hand from the lines, issues of the 90 days up to today
  QList<TExpectedLow> low;
  for (int s : stores)
    for (int m : mats) {
      const QVariant min = A->GetFieldVar(QStringLiteral("select MinStock from Material where MaterialId=") + SqlNum(m));
      if (min.isNull()) continue;
      const QString key = QStringLiteral(" and d.StoreId=%1 and d.MaterialId=%2").arg(SqlNum(s), SqlNum(m));
      // the warning list covers what a store keeps: a material never in it is not short there
      if (Num(QStringLiteral("select count(*)") + lines + QStringLiteral(" where 1=1") + key) == 0) continue;
      const double onHand = Num(QStringLiteral("select sum(case when d.DebitCredit='S' then d.Amount else -d.Amount end)") + lines + QStringLiteral(" where 1=1") + key);
      // Only materials strictly below their level are expected; equal is not short.
      if (!(onHand < min.toDouble())) continue;
      // Issues leave out 701 and 702 and cover 90 days: from today minus 89 up to the end of
      // today.
      const double issued = Num(QStringLiteral("select sum(d.Amount)") + lines + QStringLiteral(" where d.DebitCredit='H' and d.MovementId<>701 and d.MovementId<>702 and h.BillDate>=") +
                                dl.DateLiteral(kToday.addDays(-89)) + QStringLiteral(" and h.BillDate<") + dl.DateLiteral(kToday.addDays(1)) + key);
      const double daily = issued / 90;
      // need restores the level and covers the issues expected during the lead days; it is rounded
      // up to cents with a 1e-6 allowance, so 12.341 becomes 12.35, while a value a hair above
      // 12.34 from float error stays 12.34.
      const double need = min.toDouble() - onHand + daily * leadDays;
      // A material with no issues in the window never runs out, so infinity sorts it last.
      low.append({s, m, onHand, std::ceil(need * 100 - 1e-6) / 100, daily > 0 ? onHand / daily : INFINITY});
    }
  // The stable sort keeps the store-then-material order among equal days left.
  std::stable_sort(low.begin(), low.end(), [](const TExpectedLow& a, const TExpectedLow& b) { return a.daysLeft < b.daysLeft; });
  QVERIFY(!low.isEmpty());
  // With Fill's data this is three rows for s1 (materials 0, 1, 3) and two for s2 (0, 1); s2 has
  // no line of material 3 or 5.
  QCOMPARE(d.LowStock.size(), low.size());
  for (int i = 0; i < low.size(); ++i) {
    QCOMPARE(d.LowStock[i].StoreId, low[i].store);
    QCOMPARE(d.LowStock[i].MaterialId, low[i].material);
    // The amount is compared exactly, the suggestion within 1e-9.
    QCOMPARE(d.LowStock[i].Amount, low[i].amount);
    QVERIFY2(std::abs(d.LowStock[i].Suggested - low[i].suggested) < 1e-9,
             qPrintable(QStringLiteral("%1 vs %2").arg(QString::number(d.LowStock[i].Suggested), QString::number(low[i].suggested))));
  }

  // stock value per store: every line ever, signed, at the cost of the stock reports
  QCOMPARE(d.StoreValues.size(), stores.size());
  TCurrency total;
  for (int i = 0; i < stores.size(); ++i) {
    QCOMPARE(d.StoreValues[i].StoreId, stores[i]);
    // A store's value takes every line of that store with no date bound, future ones included.
    const TCurrency v = TCurrency::FromDouble(Num(QStringLiteral("select ") + signedValue + lines + QStringLiteral("where d.StoreId=") + SqlNum(stores[i])));
    QCOMPARE(d.StoreValues[i].Value, v);
    total += v;
  }
  // The total is the sum of the store values.
  QCOMPARE(d.StockValue, total);

  // per month: the value at the month's end, received and issued value
  QCOMPARE(d.Months.size(), 12);
  // The twelve months run back from today's month.
  QCOMPARE(d.Months.first(), 202507);
  QCOMPARE(d.Months.last(), 202606);
  QCOMPARE(d.MonthFigures.size(), 12 * stores.size());
  for (const TMonthFigure& f : d.MonthFigures) {
    QVERIFY(stores.contains(f.StoreId));
    // Month is kept as year*100+month: 202511 splits into 2025 and 11.
    const QDate first(f.Month / 100, f.Month % 100, 1);
    const QString store = QStringLiteral(" and d.StoreId=") + SqlNum(f.StoreId);
    const QString range = QStringLiteral(" and h.BillDate>=") + dl.DateLiteral(first) + QStringLiteral(" and h.BillDate<") + dl.DateLiteral(first.addMonths(1));
    // The end value sums every line before the next month's first day, so it is a running balance,
    // not the month's movement.
    QCOMPARE(f.EndValue, TCurrency::FromDouble(Num(QStringLiteral("select ") + signedValue + lines + QStringLiteral("where h.BillDate<") +
                                                   dl.DateLiteral(first.addMonths(1)) + store)));
    // Transfers and the 701/702 movements change stock but are neither received nor issued value.
    const QString moved = QStringLiteral(" and d.MovementId not in (311, 701, 702)");
    QCOMPARE(f.InValue, TCurrency::FromDouble(Num(QStringLiteral("select sum(d.Amount*") + cost + QLatin1Char(')') + lines +
                                                  QStringLiteral("where d.DebitCredit='S'") + moved + store + range)));
    QCOMPARE(f.OutValue, TCurrency::FromDouble(Num(QStringLiteral("select sum(d.Amount*") + cost + QLatin1Char(')') + lines +
                                                   QStringLiteral("where d.DebitCredit='H'") + moved + store + range)));
  }
  QVERIFY(d.InValue(202606) > TCurrency());  // the future receipt of this month counts in June

  // top ten by moved value in the twelve months: received and issued added up here
  std::map<int, double> value;
  // S and H sums are added, so moved value is received plus issued value, not the net.
  for (const char* dc : {"S", "H"})
    for (const QSqlRecord& r : A->ReadRows(QStringLiteral("select d.MaterialId, sum(d.Amount*") + cost + QLatin1Char(')') + lines +
                                           QStringLiteral("where d.DebitCredit='%1' and d.MovementId not in (311, 701, 702) and d.StoreId").arg(QLatin1String(dc)) +
                                           inStores + QStringLiteral(" and h.BillDate>='2025-07-01' and h.BillDate<'2026-07-01' group by d.MaterialId")))
      value[r.value(0).toInt()] += r.value(1).toDouble();
  QList<std::pair<int, double>> ranked(value.begin(), value.end());
  // std::map yields ascending material ids, so the stable sort keeps lower ids first among equal
  // values.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // Both stores move all twelve materials, so ten are expected; s2 alone moves only the six even
  // ones.
  QCOMPARE(d.TopMoved.size(), std::min<qsizetype>(10, ranked.size()));
  for (int i = 0; i < d.TopMoved.size(); ++i) {
    QCOMPARE(d.TopMoved[i].MaterialId, ranked[i].first);
    QCOMPARE(d.TopMoved[i].Value, TCurrency::FromDouble(ranked[i].second));
  }
}

void TestOverviewFigures::figuresEqualIndependentSums_data() {
  QTest::addColumn<bool>("averageCost");
  QTest::addColumn<int>("leadDays");
  // Each row sets the cost basis and the lead days used by the suggestion.
  QTest::newRow("standard cost, 14 days") << false << 14;
  QTest::newRow("average cost, 30 days") << true << 30;
}

void TestOverviewFigures::figuresEqualIndependentSums() {
  if (!A) return;
  QFETCH(bool, averageCost);
  QFETCH(int, leadDays);
  // The settings are set on App before SessionOverviewOptions reads them.
  App->FEnableAverageCost = averageCost;
  App->FOverviewLeadDays = leadDays;
  App->FEnableFinance = true;
  const TOverviewOptions o = SessionOverviewOptions(kToday);
  QCOMPARE(o.Stores, (QList<int>{s1, s2}));
  QVERIFY(o.LowStock && o.Stock && o.Payables && o.Receivables);
  const TOverviewData d = LoadOverview(*A, o);
  CheckFigures(d, {s1, s2}, averageCost, leadDays);
  // The checks below read d further, so a failed figure check stops the test here.
  if (QTest::currentTestFailed()) return;

  // open payables oldest first (same day: in id order), totals of the open part
  QStringList codes;
  for (const TOpenItem& i : d.Payables) codes << i.BillCode;
  // Oldest first: PA1 and PA2 share a date and keep id order, PA3 follows, and the paid PAX is
  // left out.
  QCOMPARE(codes, (QStringList{"PA1", "PA2", "PA3"}));
  // The last one, PA3, has 100-30=70 open.
  QCOMPARE(d.Payables.last().Open(), TCurrency::FromInt(70));
  QCOMPARE(d.PayableCount, 3);
  QCOMPARE(d.PayableTotal, TCurrency::FromDouble(Num(QStringLiteral("select sum(PayableMoney-PaidMoney) from FPayable where PayableMoney>PaidMoney"))));
  QCOMPARE(d.PayableTotal, TCurrency::FromString(QStringLiteral("140.5")));
  QCOMPARE(d.Receivables.size(), 1);
  QCOMPARE(d.Receivables.first().Partner, QStringLiteral("乙客户"));
  // Only RA1 is open, with 99.99-9.99=90.
  QCOMPARE(d.ReceivableTotal, TCurrency::FromInt(90));

  // the statements are aggregates: a handful, whatever the number of lines
  QVERIFY(OverviewStatements(*A, o).size() <= 8);
}

void TestOverviewFigures::operatorSeesOnlyHisStoreAndRights() {
  if (!A) return;
  // 库管: store 二号库 only, the two stock reports and nothing of finance
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('库管', '')"));
  const int op = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into PV_Role (RoleName) values ('库存')"));
  const int role = A->GetIdentity();
  // The role gets every privilege of the two stock report forms and nothing else.
  A->ExecSQL(QStringLiteral("insert into PV_RolePrivilege (RoleId, PrivilegeId) select %1, p.PrivilegeId from PV_Privilege p inner join PV_Form f on "
                            "f.FormId=p.FormId where f.FormCode in ('TfrmInventoryReport', 'TfrmInventoryWarningReport')")
                 .arg(role));
  A->ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) values (%1, %2)").arg(SqlNum(role), SqlNum(op)));
  // The operator is linked to s2 only, so o.Stores must be {s2}.
  A->ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(SqlNum(s2), SqlNum(op)));
  App->FEnableFinance = true;
  // the finance lists ask for the right when the main window does
  AddMainEntry(FormEntry("miPayable", "miFinance", "应付账款", "TfrmPayableReport", TOpenHow::Child, true));
  StartSession(QStringLiteral("库管"), QString());
  const TOverviewOptions o = SessionOverviewOptions(kToday);
  QCOMPARE(o.Stores, QList<int>{s2});
  QVERIFY(o.LowStock && o.Stock && !o.Payables && o.Receivables);
  const TOverviewData d = LoadOverview(*A, o);
  // Figures for s2 alone, at standard cost with 14 lead days.
  CheckFigures(d, {s2}, false, 14);
  if (QTest::currentTestFailed()) return;
  // Each value s2 moved is positive.
  for (const TMovedMaterial& m : d.TopMoved) QVERIFY(m.Value > TCurrency());
  QVERIFY(d.Payables.isEmpty() && d.PayableTotal.IsZero());
  // The entry is added again without the right requirement, for the tests that follow.
  AddMainEntry(FormEntry("miPayable", "miFinance", "应付账款", "TfrmPayableReport", TOpenHow::Child, false));

  // without the stock reports nothing of the stock shows, and no store is no figure
  A->ExecSQL(QStringLiteral("delete from PV_RoleOperator where OperatorId=") + SqlNum(op));
  App->FEnableFinance = false;
  StartSession(QStringLiteral("库管"), QString());
  const TOverviewOptions none = SessionOverviewOptions(kToday);
  QVERIFY(!none.LowStock && !none.Stock && !none.Payables && !none.Receivables);
  const TOverviewData empty = LoadOverview(*A, none);
  // Options with every part off load nothing.
  QVERIFY(empty.LowStock.isEmpty() && empty.StoreValues.isEmpty() && empty.MonthFigures.isEmpty() && empty.TopMoved.isEmpty());
  TOverviewOptions noStore = o;
  noStore.Stores.clear();
  // An empty store list yields no store values even with the parts on.
  QVERIFY(LoadOverview(*A, noStore).StoreValues.isEmpty());
}

void TestOverviewFigures::windowRefreshesAfterSavedBillAndDraftsReceipt() {
  if (!A) return;
  EnsureShellForms();
  TfrmOverview w;
  // FToday is set before Refresh so the window computes with the same today as CheckFigures.
  w.FToday = kToday;
  w.Refresh();
  w.resize(1366, 680);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Five rows with Fill's data: three for s1 and two for s2.
  const int shortRows = int(w.Data().LowStock.size());
  QCOMPARE(w.grdLowStock->rowCount(), shortRows);
  QCOMPARE(w.grdStoreValue->rowCount(), 2);
  QCOMPARE(w.chtStockValue->Chart()->series().size(), 3);  // two stores and their sum
  QCOMPARE(w.chtInOut->Chart()->series().size(), 1);
  QVERIFY(w.chtStockValue->Chart()->title().contains(QStringLiteral("库存金额")));
  QVERIFY(FMsgs->records.isEmpty());

  // a receipt saved in this run lifts the first material over its level: F5 is not needed
  const TLowStockRow first = w.Data().LowStock.first();
  TBillDocument doc(BillKind(QStringLiteral("TfrmMatIn")));
  doc.InitBill(first.StoreName);
  doc.Header.PartyName = QStringLiteral("甲供应商");
  TMemTable* t = doc.Detail();
  t->Append();
  t->SetFieldValue(QStringLiteral("MaterialId"), first.MaterialId);
  t->SetFieldValue(QStringLiteral("StoreId"), first.StoreId);
  // Amount = level − on hand + 1 puts the material just over its level.
  t->SetFieldValue(QStringLiteral("Amount"), first.MinStock - first.Amount + 1);
  t->SetFieldValue(QStringLiteral("Price"), 1);
  t->Post();
  doc.Save();
  QTRY_COMPARE(w.grdLowStock->rowCount(), shortRows - 1);
  // That store and material pair is gone; the same material may remain for the other store.
  for (const TLowStockRow& r : w.Data().LowStock) QVERIFY(!(r.StoreId == first.StoreId && r.MaterialId == first.MaterialId));

  // the lead days are a parameter: kept in the ini file, the suggestions follow at once
  const double before = w.Data().LowStock.first().Suggested;
  w.speLeadDays->setValue(44);
  // The spin box applies its value on editingFinished, emitted here by hand.
  emit w.speLeadDays->editingFinished();
  QCOMPARE(App->FOverviewLeadDays, 44);
  // The value lands in the Parameter section of the program's ini file under 预计到货天数.
  QCOMPARE(TIniFile(AppIniFile()).ReadString(QStringLiteral("Parameter"), QStringLiteral("预计到货天数")), QStringLiteral("44"));
  const TLowStockRow now = w.Data().LowStock.first();
  // The first row's suggestion is recomputed with 44 lead days by the same rounding rule as
  // CheckFigures.
  QVERIFY(std::abs(now.Suggested - std::ceil((now.MinStock - now.Amount + now.DailyIssue * 44) * 100 - 1e-6) / 100) < 1e-9);
  // A positive daily issue over more lead days must raise the suggestion.
  QVERIFY(now.DailyIssue > 0 && now.Suggested > before);
  w.cbxShowAtStart->setChecked(false);
  QVERIFY(!App->FShowOverview);
  InitApp();  // as the next start reads it
  QVERIFY(!App->FShowOverview);
  QCOMPARE(App->FOverviewLeadDays, 44);
  // After InitApp, the session is started again before the window reads more data.
  StartSession(QStringLiteral("Admin"), QString());

  // F5 reads again: a material without a warning level leaves the list
  const int dropped = w.Data().LowStock.last().MaterialId;
  int left = 0;
  for (const TLowStockRow& r : w.Data().LowStock) left += r.MaterialId != dropped;
  A->ExecSQL(QStringLiteral("update Material set MinStock=NULL where MaterialId=") + SqlNum(dropped));
  w.activateWindow();
  // F5 reaches the grid only while the window is active and the grid has focus.
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.grdLowStock->setFocus();
  QTest::keyClick(w.grdLowStock, Qt::Key_F5);
  // F5 reads the database again, so each row of the dropped material vanishes.
  QCOMPARE(w.grdLowStock->rowCount(), left);
  QVERIFY(left >= 2);

  // a draft receipt of the first two rows for the chosen vendor; nothing is saved
  const int bills = A->GetFieldInt(QStringLiteral("select count(*) from MDocument"), -1);
  w.grdLowStock->selectRow(0);
  // Row 1 is added to row 0's selection, so the draft takes both rows.
  w.grdLowStock->selectionModel()->select(w.grdLowStock->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.cbxVendor->setCurrentIndex(w.cbxVendor->findText(QStringLiteral("甲供应商")));
  // The unique_ptr deletes the returned bill at its reset below.
  std::unique_ptr<TfrmBaseBill> bill(w.MakeDraftReceipt());
  QVERIFY(bill);
  QCOMPARE(bill->Kind().FormClass, QStringLiteral("TfrmMatIn"));
  QCOMPARE(bill->HeaderEdit(QStringLiteral("edtVendor"))->text(), QStringLiteral("甲供应商"));
  TMemTable* rows = bill->VTableDetail();
  QCOMPARE(rows->RecordCount(), 2);
  for (int i = 0; i < 2; ++i) {
    QCOMPARE(rows->Value(i, QStringLiteral("MaterialId")).toInt(), w.Data().LowStock[i].MaterialId);
    QCOMPARE(rows->Value(i, QStringLiteral("StoreId")).toInt(), w.Data().LowStock[i].StoreId);
    // Each draft line carries its row's material, store and suggested amount.
    QCOMPARE(rows->Value(i, QStringLiteral("Amount")).toDouble(), w.Data().LowStock[i].Suggested);
  }
  QVERIFY(bill->Document()->IsNew());
  // shown, it keeps the draft; saved by the user, it is an ordinary receipt
  bill->show();
  // Showing the bill keeps the two lines and the header taken from the first row and the chosen
  // vendor.
  QCOMPARE(rows->RecordCount(), 2);
  QCOMPARE(bill->edtStore->text(), w.Data().LowStock[0].StoreName);
  QCOMPARE(bill->HeaderEdit(QStringLiteral("edtVendor"))->text(), QStringLiteral("甲供应商"));
  // No bill was written to MDocument.
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocument"), -1), bills);
  bill.reset();

  QVERIFY(FMsgs->records.isEmpty());
}

void TestOverviewFigures::stockTrendFollowsMovementsAndSettlements() {
  if (!A) return;
  // an opening balance without a bill, and a settlement of March 2026
  A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+25 where StoreId=%1 and MaterialId=%2").arg(SqlNum(s1), SqlNum(mats[0])));
  // A settlement of s1 for period 202603 holding 77 of material 0.
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, 202603, 1, '2026-04-01 00:00:00')").arg(SqlNum(s1)));
  const int settle = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into MSettleDetail (SettleId, MaterialId, LastAmount, InAmount, OutAmount, Amount) values (%1, %2, 0, 0, 0, 77)")
                 .arg(SqlNum(settle), SqlNum(mats[0])));
  const TStockTrend t = LoadStockTrend(*A, s1, mats[0]);
  QCOMPARE(t.StoreName, QStringLiteral("一号库"));
  QCOMPARE(t.MaterialName, QStringLiteral("物料0"));
  // One point per bill line of the pair, the lines after today included.
  QCOMPARE(t.Points.size(), A->GetFieldInt(QStringLiteral("select count(*) from MDocumentDetail where StoreId=%1 and MaterialId=%2").arg(SqlNum(s1), SqlNum(mats[0])), -1));
  const double onHand = A->GetFieldDou(QStringLiteral("select Amount from MStock where StoreId=%1 and MaterialId=%2").arg(SqlNum(s1), SqlNum(mats[0])), 0);
  QCOMPARE(t.Current, onHand);
  QCOMPARE(t.Points.last().Balance, onHand);
  // in date order; each balance is the one before plus the movement; the opening 25 stays
  QCOMPARE(t.Points.first().Balance - t.Points.first().Change, 25.0);
  for (int i = 1; i < t.Points.size(); ++i) {
    QVERIFY(t.Points[i - 1].Date <= t.Points[i].Date);
    QCOMPARE(t.Points[i].Balance, t.Points[i - 1].Balance + t.Points[i].Change);
  }
  QCOMPARE(t.Settlements.size(), 1);
  // A settlement is dated on the last day of its period.
  QCOMPARE(t.Settlements.first().Date, QDate(2026, 3, 31));
  QCOMPARE(t.Settlements.first().Amount, 77.0);

  // 趋势 in 库存查询: the current row's material in its store, following the selection
  EnsureShellForms();
  TfrmInventoryReport report;
  report.show();
  // LoadData fills the list after show().
  report.LoadData();
  QVERIFY(report.FList->RowCount() > 1);
  report.FList->SetCurrentRow(0);
  // The trend button opens TrendWindow for the current row.
  report.tbTrendClick();
  TfrmStockTrend* trend = report.TrendWindow();
  QVERIFY(trend && trend->isVisible());
  QCOMPARE(trend->Trend().MaterialId, report.FList->CurrentValue(QStringLiteral("MaterialId")).toInt());
  QCOMPARE(trend->grdMoves->rowCount(), int(trend->Trend().Points.size()));
  // Moving to row 1 updates the open trend window without another click.
  report.FList->SetCurrentRow(1);
  QCOMPARE(trend->Trend().MaterialId, report.FList->CurrentValue(QStringLiteral("MaterialId")).toInt());
  QCOMPARE(trend->Trend().StoreId, report.FList->CurrentValue(QStringLiteral("StoreId")).toInt());
  // the chart saved as a picture
  const QString png = FDb->Folder() + QStringLiteral("/趋势.png");
  // The save dialog's answer is queued, so SavePngClick writes to png without showing a dialog.
  FMsgs->fileNames.enqueue(png);
  trend->chtTrend->SavePngClick();
  QImage image(png);
  // The picture must load and be at least 400 pixels wide.
  QVERIFY(!image.isNull() && image.width() >= 400);
  QVERIFY(FMsgs->records.isEmpty());
}

QTEST_MAIN(TestOverviewFigures)
#include "test_overview_figures.moc"
