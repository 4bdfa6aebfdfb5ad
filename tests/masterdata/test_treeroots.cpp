// Several hierarchies side by side in one tree control, as the stock reports show
// 单据类型, 仓库 and 物料类型: each tree object loads, finds and writes under its own
// root only, on SQLite and MariaDB.
#include "KorvathError.h"
#include "SchemaSupport.h"
#include "TTreeUtils.h"

#include <QTreeWidget>
#include <QtTest>

class TestTreeRoots : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void threeRootsSideBySide();
  void writesStayInTheirOwnHierarchy();

private:
  int Add(const QString& table, const QString& name, int topId, int sortNum);
  static QString Names(const QTreeWidgetItem* node);
  std::unique_ptr<TTreeUtils> Stores(QTreeWidget& tree) const;
  std::unique_ptr<TTreeUtils> Types(QTreeWidget& tree) const;

  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  TDBAgent* A = nullptr;
  int FStore2 = 0, FStore5 = 0, FStore9 = 0, FType1 = 0, FType2 = 0;
};

int TestTreeRoots::Add(const QString& table, const QString& name, int topId, int sortNum) {
  const QString field = table == "MPType" ? "TypeName" : "StoreName";
  A->ExecSQL(QStringLiteral("insert into %1(%2, TopId, SortNum, Active) values(%3, %4, %5, 1)")
                 .arg(table, field, QuotedStr(name), SqlNum(topId), SqlNum(sortNum)));
  return A->GetIdentity();
}

QString TestTreeRoots::Names(const QTreeWidgetItem* node) {
  QStringList l;
  for (int i = 0; i < node->childCount(); ++i) {
    QString s = node->child(i)->text(0);
    if (node->child(i)->childCount() > 0) s += "(" + Names(node->child(i)) + ")";
    l << s;
  }
  return l.join(',');
}

std::unique_ptr<TTreeUtils> TestTreeRoots::Stores(QTreeWidget& tree) const {
  return std::make_unique<TTreeUtils>(&tree, 2, 1, 0, QStringLiteral("仓库"), "SortNum", "StoreName", "TopId", "StoreId", "MStore");
}

std::unique_ptr<TTreeUtils> TestTreeRoots::Types(QTreeWidget& tree) const {
  return std::make_unique<TTreeUtils>(&tree, 2, 1, 0, QStringLiteral("物料类型"), "SortNum", "TypeName", "TopId", "TypeId", "MPType");
}

void TestTreeRoots::initTestCase() {
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  A = PrepareTestSchema(*FDB);
  QVERIFY(A);
  FMsg = std::make_unique<TScriptedMessages>();
  // store and type ids overlap on purpose
  const int one = Add("MStore", QStringLiteral("一号库"), 0, 1);
  FStore2 = Add("MStore", QStringLiteral("二号库"), 0, 2);
  FStore5 = Add("MStore", QStringLiteral("二号库东"), FStore2, 1);
  FStore9 = Add("MStore", QStringLiteral("二号库西"), FStore2, 2);
  Q_UNUSED(one);
  FType1 = Add("MPType", QStringLiteral("五金"), 0, 1);
  FType2 = Add("MPType", QStringLiteral("螺丝"), FType1, 1);
}

void TestTreeRoots::cleanupTestCase() {
  FMsg.reset();
  FDB.reset();
}

void TestTreeRoots::threeRootsSideBySide() {
  QTreeWidget tree;
  // a root of fixed entries first, as the running account has
  auto* kinds = new QTreeWidgetItem(QStringList{QStringLiteral("单据类型")});
  for (const char* k : {"进仓", "出仓", "移仓", "盘点"}) kinds->addChild(new QTreeWidgetItem(QStringList{QString::fromUtf8(k)}));
  tree.addTopLevelItem(kinds);
  auto stores = Stores(tree);
  stores->LoadTree(0);
  auto types = Types(tree);
  types->LoadTree(0);
  QCOMPARE(tree.topLevelItemCount(), 3);
  QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("单据类型"));
  QCOMPARE(tree.topLevelItem(0)->childCount(), 4);
  QCOMPARE(stores->Root(), tree.topLevelItem(1));
  QCOMPARE(types->Root(), tree.topLevelItem(2));
  QCOMPARE(Names(stores->Root()), QStringLiteral("一号库,二号库(二号库东,二号库西)"));
  QCOMPARE(Names(types->Root()), QStringLiteral("五金(螺丝)"));
  QCOMPARE(stores->Roots().size(), 3);

  // the same id in two hierarchies: each object finds its own row
  QTreeWidgetItem* store = stores->FindNode(FStore2);
  QVERIFY(store);
  QCOMPARE(store->text(0), QStringLiteral("二号库"));
  QTreeWidgetItem* type = types->FindNode(FType2);
  QCOMPARE(type->text(0), QStringLiteral("螺丝"));
  QCOMPARE(types->FindNode(QStringLiteral("仓库"), FStore9)->text(0), QStringLiteral("二号库西"));
  QCOMPARE(stores->FindNode(QStringLiteral("物料类型"), FType1)->text(0), QStringLiteral("五金"));
  QVERIFY(!stores->FindNode(QStringLiteral("客户"), 1));
  QCOMPARE(stores->GetRootText(type), QStringLiteral("物料类型"));
  QCOMPARE(types->GetRootText(store->child(1)), QStringLiteral("仓库"));

  // the filter ids of a click: the node and everything below it, in tree order
  QStringList ids;
  stores->GetIndexList(store, ids);
  QCOMPARE(ids, (QStringList{QString::number(FStore2), QString::number(FStore5), QString::number(FStore9)}));

  // reloading one hierarchy rebuilds its root in its place and keeps the others
  const int added = Add("MStore", QStringLiteral("三号库"), 0, 3);
  tree.setCurrentItem(stores->FindNode(FStore9));
  stores->LoadTree(0);
  QCOMPARE(tree.topLevelItemCount(), 3);
  QCOMPARE(tree.topLevelItem(0), kinds);
  QCOMPARE(tree.topLevelItem(1), stores->Root());
  QCOMPARE(tree.topLevelItem(2), types->Root());
  QCOMPARE(Names(stores->Root()), QStringLiteral("一号库,二号库(二号库东,二号库西),三号库"));
  QCOMPARE(NodeData(tree.currentItem()).Index, FStore9);  // the selection comes back
  QCOMPARE(Names(types->Root()), QStringLiteral("五金(螺丝)"));
  // a selection in another hierarchy is not taken for one of this table's rows
  tree.setCurrentItem(types->FindNode(FType1));
  stores->LoadTree(0);
  QCOMPARE(NodeData(tree.currentItem()).Index, FType1);
  QCOMPARE(tree.currentItem()->text(0), QStringLiteral("五金"));
  stores->UpdateImages();
  types->UpdateImages();
  A->ExecSQL(QStringLiteral("delete from MStore where StoreId=%1").arg(added));
}

void TestTreeRoots::writesStayInTheirOwnHierarchy() {
  QTreeWidget tree;
  auto stores = Stores(tree);
  stores->LoadTree(0);
  auto types = Types(tree);
  types->LoadTree(0);
  const int storeRows = A->RecordCount("select * from MStore");
  const int typeRows = A->RecordCount("select * from MPType");

  // with a type selected, a new store goes under the stores' root, not under the type
  tree.setCurrentItem(types->FindNode(FType1));
  QVERIFY(stores->AddChildNode(QStringLiteral("新仓库")));
  const int id = A->GetFieldInt("select StoreId from MStore where StoreName='新仓库'", -1);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select TopId from MStore where StoreId=%1").arg(id), -1), 0);
  QCOMPARE(stores->Root()->child(stores->Root()->childCount() - 1)->text(0), QStringLiteral("新仓库"));
  QCOMPARE(Names(types->Root()), QStringLiteral("五金(螺丝)"));
  // a type node handed to the stores' object changes no table
  QTreeWidgetItem* screw = types->FindNode(FType2);
  QVERIFY(!stores->AddChildNode(QStringLiteral("错处"), screw));
  QVERIFY(!stores->DeleteTree(screw));
  QVERIFY(!stores->ModifyNodeTopId(0, screw));
  QVERIFY(!stores->MoveNode(screw, true));
  stores->ModifyNodeCaption(QStringLiteral("改名"), screw);
  QCOMPARE(screw->text(0), QStringLiteral("螺丝"));
  QCOMPARE(A->RecordCount("select * from MPType"), typeRows);
  QCOMPARE(A->GetFieldStr(QStringLiteral("select TypeName from MPType where TypeId=%1").arg(FType2), QString()), QStringLiteral("螺丝"));
  QCOMPARE(A->RecordCount("select * from MStore"), storeRows + 1);
  // its own nodes it still deletes; no root of either can go
  QVERIFY(stores->DeleteTree(stores->FindNode(id)));
  QCOMPARE(A->RecordCount("select * from MStore"), storeRows);
  QVERIFY_THROWS_EXCEPTION(EKorvathError, types->DeleteTree(stores->Root()));
  QVERIFY(types->DeleteTree(screw));
  QCOMPARE(A->RecordCount("select * from MPType"), typeRows - 1);
  QCOMPARE(Names(types->Root()), QStringLiteral("五金"));
  QCOMPARE(tree.topLevelItemCount(), 2);
}

QTEST_MAIN(TestTreeRoots)
#include "test_treeroots.moc"
