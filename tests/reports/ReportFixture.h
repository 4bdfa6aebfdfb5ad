/*
 * Seeds a report test database and offers the helpers that drive the main window's reports. Fill
 * builds the master rows first, then bills through Bill and their lines through Line, then MStock
 * rows written directly, keeping each new id in a field so tests can compare against it. Bills are
 * dated from the current month held in first and last, so whichever day the test runs they fall
 * inside or just outside that month. BooksSnapshot reduces counts and stock to strings that
 * compare with QCOMPARE, and OpenReport, TreeNode and ClickNode open a report and click its tree
 * the way a user would.
 */
#pragma once
// A database with stores (one with two sub-stores), types, materials (one with a quote
// in its name), clients, a project, a department, bills of this month and of the month
// before, and the stock they leave; and the main window opening reports as Admin.
#include "../schema/SchemaSupport.h"
#include "KorvathApp.h"
#include "QXUtils.h"
#include "StockReports.h"
#include "TDBAgent.h"
#include "TListPanel.h"
#include "TMainEntries.h"
#include "TSqlDialect.h"
#include "TfrmMain.h"
#include "TLoginLogic.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QtTest>

struct TReportFixture {
  // store2East and store2West get store2 as their TopId, so store2 is a parent store with two
  // children while store1 stands alone.
  int store1 = 0, store2 = 0, store2East = 0, store2West = 0;
  int screw = 0, washer = 0;  // 螺丝, O'Brien垫片
  int hardware = 0, electric = 0;
  int clientA = 0, clientB = 0, project = 0, department = 0;
  // saleBill is dated the month's last day at 18:30:15, freeSaleBill the second day with movement
  // 551 instead of 601, and oldSaleBill three days before first, so in the previous month.
  int saleBill = 0, oldSaleBill = 0, freeSaleBill = 0;
  // The current month's bounds, set by Fill from the clock.
  QDate first, last;

  int Id(TDBAgent& a, const QString& sql) { return a.GetFieldInt(sql, 0); }

  // Inserts a bill header with creator 1 and BillDate equal to CreateDate, writing the date
  // through the agent's dialect so the same text works on each database, and returns the new
  // BillId from GetIdentity, which must follow the insert directly.
  int Bill(TDBAgent& a, const QString& code, const QDateTime& date) {
    const TSqlDialect& d = a.Dialect();
    a.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, CreatorId, CreateDate) values (%1, %2, 1, %2)")
                  .arg(QuotedStr(code), d.DateLiteral(date)));
    return a.GetIdentity();
  }
  // party is spliced as raw SQL into the ClientId, ProjectId and DepartmentId slots, so it must
  // hold exactly three comma-separated values: "5, NULL, NULL" sets client 5, "NULL, 2, NULL"
  // project 2. price also goes in unquoted, so "0" or "3.3333" is passed as text, while dc is
  // quoted and amount goes through SqlNum.
  void Line(TDBAgent& a, int bill, int item, int movement, const char* dc, int store, int material, double amount, const QString& price,
            const QString& party = QStringLiteral("NULL, NULL, NULL")) {
    a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, ClientId, ProjectId, "
                             "DepartmentId, Amount, Price) values (%1, %2, %3, %4, %5, '%6', %7, %8, %9)")
                  .arg(bill)
                  .arg(item)
                  .arg(movement)
                  .arg(material)
                  .arg(store)
                  .arg(QLatin1String(dc), party, SqlNum(amount), price));
  }
  // Writes an MStock row as given; nothing ties it to the bill lines, so the caller keeps the two
  // consistent.
  void Stock(TDBAgent& a, int store, int material, double amount) {
    a.ExecSQL(QStringLiteral("insert into MStock (StoreId, MaterialId, Amount) values (%1, %2, %3)").arg(store).arg(material).arg(SqlNum(amount)));
  }

  // Order matters: stores, types, materials and parties must exist before the lines that name
  // them, and each id is read with GetIdentity right after its own insert.
  void Fill(TDBAgent& a) {
    const QDate today = QDate::currentDate();
    first = FirstDayOfMonth(today);
    last = LastDayOfMonth(today);
    // TopId 0 makes a root store; SortNum orders stores under the same parent.
    auto store = [&](const char* name, int top, int sort) {
      a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values (%1, %2, %3, 1)").arg(QuotedStr(QString::fromUtf8(name))).arg(top).arg(sort));
      return a.GetIdentity();
    };
    store1 = store("一号库", 0, 0);
    store2 = store("二号库", 0, 1);
    store2East = store("二号库东", store2, 0);
    store2West = store("二号库西", store2, 1);
    // Admin and the session may use every store: reports show the rows of the operator's
    // stores only
    for (int s : {store1, store2, store2East, store2West}) {
      a.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) select %1, OperatorId from PV_Operator where OperatorName='Admin'").arg(s));
      // The session list is only filled when App exists at the time Fill runs; the database rows
      // are written either way.
      if (App) App->FAuthorizedStores << QString::number(s);
    }
    auto type = [&](const char* name) {
      a.ExecSQL(QStringLiteral("insert into MPType (TypeName, TopId, SortNum, Active) values (%1, 0, 0, 1)").arg(QuotedStr(QString::fromUtf8(name))));
      return a.GetIdentity();
    };
    hardware = type("五金");
    electric = type("电料");
    // The numeric fields are passed as SQL text, which lets the washer take NULL for weight and
    // minimum stock and 0 for Unit2Rate.
    auto material = [&](const QString& name, int type, const char* standard, const char* average, const char* rate, const char* weight, const char* minStock) {
      a.ExecSQL(QStringLiteral("insert into Material (MaterialName, TypeId, UnitId, StandardCost, AverageCost, Unit2Rate, Weight, MinStock, CreatorId, "
                               "CreateDate) values (%1, %2, 1, %3, %4, %5, %6, %7, 1, '2026-01-01 00:00:00')")
                    .arg(QuotedStr(name))
                    .arg(type)
                    .arg(QLatin1String(standard), QLatin1String(average), QLatin1String(rate), QLatin1String(weight), QLatin1String(minStock)));
      return a.GetIdentity();
    };
    screw = material(QStringLiteral("螺丝"), hardware, "2", "2.5", "10", "0.5", "100");
    washer = material(QStringLiteral("O'Brien垫片"), electric, "1.2", "1.1", "0", "NULL", "NULL");
    auto client = [&](const char* name) {
      a.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values (%1, 0)").arg(QuotedStr(QString::fromUtf8(name))));
      return a.GetIdentity();
    };
    clientA = client("张三");
    clientB = client("李四");
    // Only the first project's id is kept; the second project has no bill here.
    a.ExecSQL(QStringLiteral("insert into Project (ProjectName, BeginDate) values ('一号工程', '2026-01-01 00:00:00')"));
    project = a.GetIdentity();
    a.ExecSQL(QStringLiteral("insert into Project (ProjectName, BeginDate) values ('二号工程', '2026-01-01 00:00:00')"));
    a.ExecSQL(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('车间', 0, 0, 1)"));
    department = a.GetIdentity();

    // The receipt brings 100 screws at 2.5 into store1 and 50 washers at 1.1 into store2East, 250
    // + 55 = 305 in all.
    const int receipt = Bill(a, QStringLiteral("JC0001"), QDateTime(first, QTime(9, 0)));
    Line(a, receipt, 1, 101, "S", store1, screw, 100, QStringLiteral("2.5"));
    Line(a, receipt, 2, 101, "S", store2East, washer, 50, QStringLiteral("1.1"));
    // the last day of the range, late in the day
    saleBill = Bill(a, QStringLiteral("CC0001"), QDateTime(last, QTime(18, 30, 15)));
    // 30 × 3.3333 = 99.999 and 7 × 2.15 = 15.05, so this sale to client A totals 115.049.
    Line(a, saleBill, 1, 601, "H", store1, screw, 30, QStringLiteral("3.3333"), QStringLiteral("%1, NULL, NULL").arg(clientA));
    Line(a, saleBill, 2, 601, "H", store2East, washer, 7, QStringLiteral("2.15"), QStringLiteral("%1, NULL, NULL").arg(clientA));
    freeSaleBill = Bill(a, QStringLiteral("CC0002"), QDateTime(first.addDays(1), QTime(10, 0)));
    Line(a, freeSaleBill, 1, 551, "H", store1, screw, 4, QStringLiteral("0.1"), QStringLiteral("%1, NULL, NULL").arg(clientB));
    // last month: outside the first range
    oldSaleBill = Bill(a, QStringLiteral("CC0000"), QDateTime(first.addDays(-3), QTime(8, 0)));
    Line(a, oldSaleBill, 1, 601, "H", store1, screw, 5, QStringLiteral("4"), QStringLiteral("%1, NULL, NULL").arg(clientB));
    // Project and department issues carry price 0 and put their party id in the second or third
    // slot of party.
    const int projectBill = Bill(a, QStringLiteral("GCFL0001"), QDateTime(first.addDays(2), QTime(11, 0)));
    Line(a, projectBill, 1, 261, "H", store1, screw, 10, QStringLiteral("0"), QStringLiteral("NULL, %1, NULL").arg(project));
    const int deptBill = Bill(a, QStringLiteral("BMFL0001"), QDateTime(first.addDays(2), QTime(12, 0)));
    Line(a, deptBill, 1, 201, "H", store2East, washer, 3, QStringLiteral("0"), QStringLiteral("NULL, NULL, %1").arg(department));
    Line(a, deptBill, 2, 201, "H", store1, screw, 1, QStringLiteral("0"), QStringLiteral("NULL, NULL, %1").arg(department));

    // Each row is the receipt less every issue entered above, last month's included: 100 - 30 - 4
    // - 5 - 10 - 1 = 50 screws and 50 - 7 - 3 = 40 washers; the zero rows give store2West and the
    // parent store2 entries with nothing on hand.
    Stock(a, store1, screw, 100 - 30 - 4 - 5 - 10 - 1);
    Stock(a, store2East, washer, 50 - 7 - 3);
    Stock(a, store2West, washer, 0);
    Stock(a, store2, screw, 0);
  }
};

// What a refused delete must leave as it was: the bills, their lines, the open items of
// `itemsTable` (FPayable or FReceivable) and the stock.
inline QStringList BooksSnapshot(TDBAgent& a, const QString& itemsTable) {
  // Counts come first in table order, then one "store/material/amount" entry per stock row sorted
  // by store and material, e.g. "3/5/50", so equal lists mean equal counts and equal stock.
  QStringList s;
  for (const QString& table : {QStringLiteral("MDocument"), QStringLiteral("MDocumentDetail"), itemsTable})
    s << QString::number(a.GetFieldInt(QStringLiteral("select count(*) from ") + table, -1));
  for (const QSqlRecord& rec : a.ReadRows(QStringLiteral("select StoreId, MaterialId, Amount from MStock order by StoreId, MaterialId")))
    s << QStringLiteral("%1/%2/%3").arg(rec.value(0).toInt()).arg(rec.value(1).toInt()).arg(rec.value(2).toDouble());
  return s;
}

// The main window with Admin logged in; reports open as its MDI children.
inline TfrmBaseKVReport* OpenReport(TfrmMain& w, const QString& item) {
  // Triggering the main window's action opens the report; the active MDI sub-window is then taken
  // as the result, and null comes back when none is active or its widget is not a
  // TfrmBaseKVReport.
  w.Item(item)->trigger();
  QMdiSubWindow* sub = w.MDIClient->activeSubWindow();
  return sub ? qobject_cast<TfrmBaseKVReport*>(sub->widget()) : nullptr;
}

// Searches breadth first under each top-level item whose text is root, the root itself included,
// and returns the first node captioned caption; a root without a match passes on to the next root
// of the same text, and null means no match anywhere.
inline QTreeWidgetItem* TreeNode(QTreeWidget* tree, const QString& root, const QString& caption) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = tree->topLevelItem(i);
    if (r->text(0) != root) continue;
    QList<QTreeWidgetItem*> todo{r};
    while (!todo.isEmpty()) {
      QTreeWidgetItem* n = todo.takeFirst();
      if (n->text(0) == caption) return n;
      for (int c = 0; c < n->childCount(); ++c) todo << n->child(c);
    }
  }
  return nullptr;
}

// node must not be null. Selecting and scrolling come first so visualItemRect lies inside the
// viewport, then a real mouse click on its centre runs the tree's own click handling.
inline void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
  tree->setCurrentItem(node);
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}
