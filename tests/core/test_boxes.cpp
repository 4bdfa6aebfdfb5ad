// Combo and list boxes filled from a statement (QXWidgets.h) on a real database.
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TDBAgent.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QListWidget>
#include <QtTest>

class TestBoxes : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void boxesFromStatement();
};

void TestBoxes::boxesFromStatement() {
  TScriptedMessages msgs;
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  TDBAgent* a = db.OpenDM()->DBAgent();
  QVERIFY(a);
  a->ExecSQL(QStringLiteral("create table Box (Id Integer NOT NULL Primary Key, Name %1 NULL)")
                 .arg(a->Dialect().ColumnType(QStringLiteral("String"), 20)));
  a->ExecSQL(QStringLiteral("insert into Box (Id,Name) values (7,'甲')"));
  a->ExecSQL(QStringLiteral("insert into Box (Id,Name) values (9,'O''Brien')"));
  msgs.Clear();  // the data module's lookup lists are not in this bare database

  QComboBox combo;
  combo.addItem(QStringLiteral("old"));
  LoadCombox(*a, QStringLiteral("select Id,Name from Box order by Id"), &combo);
  QCOMPARE(combo.count(), 2);
  QCOMPARE(combo.itemText(1), QStringLiteral("O'Brien"));
  QCOMPARE(combo.itemData(0).toInt(), 7);
  QCOMPARE(combo.itemData(1).toInt(), 9);
  // table and field: one column, the id 0
  LoadCombox(*a, QStringLiteral("Box"), QStringLiteral("Name"), &combo);
  QCOMPARE(combo.count(), 2);
  QCOMPARE(combo.itemData(0).toInt(), 0);

  QListWidget list;
  LoadListBox(*a, QStringLiteral("select Id,Name from Box order by Id desc"), &list);
  QCOMPARE(list.count(), 2);
  QCOMPARE(list.item(0)->text(), QStringLiteral("O'Brien"));
  QCOMPARE(list.item(0)->data(Qt::UserRole).toInt(), 9);
  QVERIFY(msgs.records.isEmpty());

  // a failing statement shows the agent's box, throws and leaves the box as it was
  QVERIFY_THROWS_EXCEPTION(ESqlError, LoadListBox(*a, QStringLiteral("select Id,Name from NoSuchBox"), &list));
  QCOMPARE(list.count(), 2);
  QCOMPARE(msgs.records.size(), 1);
  QVERIFY(msgs.records.first().text.startsWith(QStringLiteral("错误002：SQL语句错误！")));
}

QTEST_MAIN(TestBoxes)
#include "test_boxes.moc"
