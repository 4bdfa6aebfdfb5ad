// Tree hierarchies: the tree table, the three editors and the drop-down tree, on
// SQLite and MariaDB.
#include "KorvathError.h"
#include "SchemaSupport.h"
#include "TTreeTable.h"
#include "TTreeUtils.h"
#include "TfrmBaseTreeViewEditor.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

// Qt Test runs init before each slot and cleanup after it, so every test starts from emptied
// tables and a fresh TScriptedMessages. The database and schema agent are set up once for the
// whole run.
class TestTrees : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void newStoreBelongsToItsCreator();
  void emptyTableAndInactiveRows();
  void addRenameAndDuplicates();
  void renameInPlace();
  void upAndDown();
  void upAndDownWithTies();
  void moveByDrop();
  void deleteSubtree();
  void deleteRefusedWhileUsed();
  void dropDownSelector();

private:
  int Add(const QString& table, const QString& name, int topId, int sortNum, bool active = true);
  QString Names(QTreeWidgetItem* node) const;
  QTreeWidgetItem* Node(TfrmBaseTreeViewEditor& ed, const QString& text) const;
  // Reads one integer through FAgent with -1 as the default value, so tests can compare counts,
  // ids and sort numbers directly.
  int Int(const QString& sql) { return FAgent->GetFieldInt(sql, -1); }

  // Lives for the whole run; FMsg, below, is recreated for each slot.
  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  TDBAgent* FAgent = nullptr;
};

// Prepares the schema once; every slot then works through the same FAgent.
void TestTrees::initTestCase() {
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  FAgent = PrepareTestSchema(*FDB);
  QVERIFY(FAgent);
}

// Dropped only after the last slot, so the tables emptied in init stay in one database for all
// tests.
void TestTrees::cleanupTestCase() { FDB.reset(); }

// Rows left by one test would shift counts, ids and sort order in the next, so all six tables the
// tests touch are emptied first.
void TestTrees::init() {
  FMsg = std::make_unique<TScriptedMessages>();
  for (const char* t : {"MPType", "Department", "MStore", "MStock", "Material", "PV_StoreOperator"})
    FAgent->ExecSQL(QStringLiteral("delete from %1").arg(QLatin1String(t)));
}

// Fails the test on any message no script expected, and on any queued answer left over. A leftover
// Yes means the code never asked the question the test expected.
void TestTrees::cleanup() {
  QVERIFY2(FMsg->unexpected.isEmpty(), qPrintable(FMsg->unexpected.join('\n')));
  QVERIFY(FMsg->answers.isEmpty());
  FMsg.reset();
}

// The name column comes from the table: MPType gives TypeName, MStore gives StoreName, and any
// other table gives DepartmentName. QuotedStr lets names with quotes be stored as typed, and
// inactive rows are written with Active 0.
int TestTrees::Add(const QString& table, const QString& name, int topId, int sortNum, bool active) {
  const QString nameField = table == "MPType" ? "TypeName" : table == "MStore" ? "StoreName" : "DepartmentName";
  FAgent->ExecSQL(QStringLiteral("insert into %1(%2, TopId, SortNum, Active) values(%3, %4, %5, %6)")
                      .arg(table, nameField, QuotedStr(name), SqlNum(topId), SqlNum(sortNum), SqlNum(active ? 1 : 0)));
  return FAgent->GetIdentity();
}

// Renders the children of node, not node itself, as a comma list, with each subtree in
// parentheses. For example, A over D over E gives "A(D(E))". A childless node gives an empty
// string.
QString TestTrees::Names(QTreeWidgetItem* node) const {
  QStringList l;
  for (int i = 0; i < node->childCount(); ++i) {
    QString s = node->child(i)->text(0);
    if (node->child(i)->childCount() > 0) s += "(" + Names(node->child(i)) + ")";
    l << s;
  }
  return l.join(',');
}

// An exact, recursive text match over the whole tree, returning the first hit or nullptr. The
// tests keep node texts unique, so the first hit is the only one.
QTreeWidgetItem* TestTrees::Node(TfrmBaseTreeViewEditor& ed, const QString& text) const {
  const auto found = ed.tvData->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

void TestTrees::emptyTableAndInactiveRows() {
  {
    // Scoped so this editor is destroyed, and its store rows deleted, before the department part
    // begins.
    TfrmStoreTreeEditor ed;
    QCOMPARE(ed.windowTitle(), QStringLiteral("仓库管理"));
    QCOMPARE(ed.tvData->topLevelItemCount(), 1);
    QCOMPARE(ed.tvData->topLevelItem(0)->text(0), QStringLiteral("仓库目录"));
    QCOMPARE(ed.tvData->topLevelItem(0)->childCount(), 0);
    // the window reused by the main window shows the rows added meanwhile
    ed.show();
    // Hiding and showing again must reload: the row inserted while hidden has to appear on the
    // second show.
    ed.hide();
    Add("MStore", QStringLiteral("新建库"), 0, 1);
    ed.show();
    QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("新建库"));
    FAgent->ExecSQL("delete from MStore");
  }
  // B is inactive, so B and C below it are both left out. F takes the column defaults for TopId,
  // SortNum and Active.
  const int a = Add("Department", "A", 0, 1);
  const int b = Add("Department", "B", 0, 2, false);
  Add("Department", "C", b, 1);  // below an inactive row: not shown either
  const int d = Add("Department", "D", a, 1);
  Add("Department", "E", d, 1);
  FAgent->ExecSQL(QStringLiteral("insert into Department(DepartmentName) values('F')"));  // defaults: top level, active
  TfrmDepartmentTreeEditor ed;
  QTreeWidgetItem* root = ed.tvData->topLevelItem(0);
  QCOMPARE(root->text(0), QStringLiteral("部门目录"));
  QCOMPARE(Names(root), QStringLiteral("F,A(D(E))"));
  QVERIFY(root->isExpanded());
  // Only the root is open after loading; A stays collapsed even though it has children.
  QVERIFY(!Node(ed, "A")->isExpanded());  // expand level 0
  QStringList ids;
  // The ids of A and everything below it, A first: A, D and E, so 3.
  ed.FTVEditor->GetIndexList(Node(ed, "A"), ids);
  QCOMPARE(ids.size(), 3);
  QCOMPARE(ids.first(), QString::number(a));
  QCOMPARE(ed.FTVEditor->GetRootText(Node(ed, "E")), QStringLiteral("部门目录"));
  QCOMPARE(NodeData(Node(ed, "D")).Index, d);
  // Nothing has been selected yet, so no node index is reported.
  QCOMPARE(ed.FTVEditor->GetSelectedNodeIndex(), -1);
}

void TestTrees::newStoreBelongsToItsCreator() {
  InitApp();
  // Operator 1 creates the store. The insert must add a PV_StoreOperator row for that operator and
  // put the new id, as text, into FAuthorizedStores.
  App->FOprID = 1;
  TTreeTable stores(FAgent, QStringLiteral("MStore"), QStringLiteral("StoreId"), QStringLiteral("StoreName"), QStringLiteral("TopId"),
                    QStringLiteral("SortNum"));
  const int id = stores.Insert(0, QStringLiteral("一号库"));
  QCOMPARE(Int(QStringLiteral("select count(*) from PV_StoreOperator where StoreId=%1 and OperatorId=1").arg(id)), 1);
  QVERIFY(App->FAuthorizedStores.contains(QString::number(id)));
  TTreeTable types(FAgent, QStringLiteral("MPType"), QStringLiteral("TypeId"), QStringLiteral("TypeName"), QStringLiteral("TopId"),
                   QStringLiteral("SortNum"));
  // A type insert through the same class adds no operator row, so the count stays at the one from
  // the store.
  types.Insert(0, QStringLiteral("五金"));
  QCOMPARE(Int("select count(*) from PV_StoreOperator"), 1);
}

void TestTrees::addRenameAndDuplicates() {
  TfrmMaterialTypeTreeEditor ed;
  ed.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ed));
  // With nothing selected, a new node named "新类型" goes to the top level with SortNum 1 and Active
  // 1. It is selected and opened for editing.
  ed.tbNew->trigger();
  QTreeWidgetItem* node = Node(ed, QStringLiteral("新类型"));
  QVERIFY(node);
  QCOMPARE(ed.tvData->currentItem(), node);
  QVERIFY(ed.tvData->isPersistentEditorOpen(node) || ed.tvData->findChild<QLineEdit*>());
  QCOMPARE(Int("select count(*) from MPType where TypeName='新类型' and TopId=0 and SortNum=1 and Active=1"), 1);
  // a node still carrying the default name blocks the next addition
  ed.tbNew->trigger();
  QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("错误：类型名重复！")}));
  QCOMPARE(Int("select count(*) from MPType"), 1);

  // renamed (a name with a quote), the next addition goes below the selected node
  ed.tvDataEdited(node, QStringLiteral("五金'工具"));
  QCOMPARE(node->text(0), QStringLiteral("五金'工具"));
  QCOMPARE(NodeData(node).Caption, QStringLiteral("五金'工具"));
  const int parent = NodeData(node).Index;
  QCOMPARE(Int(QStringLiteral("select count(*) from MPType where TypeName='五金''工具' and TypeId=%1").arg(parent)), 1);
  // With the renamed node selected, the new child's TopId must equal the parent's TypeId.
  ed.tvData->setCurrentItem(node);
  ed.tbNew->trigger();
  QTreeWidgetItem* child = Node(ed, QStringLiteral("新类型"));
  QCOMPARE(child->parent(), node);
  QCOMPARE(Int(QStringLiteral("select TopId from MPType where TypeId=%1").arg(NodeData(child).Index)), parent);

  // renaming to a name that exists is refused and the node keeps its text
  FMsg->Clear();
  // The name belongs to another row, so the rename throws EKorvathError and the node keeps its
  // text.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, ed.tvDataEdited(child, QStringLiteral("五金'工具")));
  QCOMPARE(child->text(0), QStringLiteral("新类型"));
  // an unchanged name is no rename (and no duplicate)
  ed.tvDataEdited(child, QStringLiteral("新类型"));
  // A blank name also throws; neither call adds or renames a row.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, ed.tvDataEdited(child, QStringLiteral("  ")));
  QCOMPARE(Int("select count(*) from MPType where TypeName='新类型'"), 1);

  // the root is no row: renaming changes its text until the next reload
  QTreeWidgetItem* root = ed.tvData->topLevelItem(0);
  // The root maps to no row, so only its text changes. The row count stays 2, and LoadTree
  // restores the fixed caption.
  ed.tvDataEdited(root, QStringLiteral("全部类型"));
  QCOMPARE(root->text(0), QStringLiteral("全部类型"));
  QCOMPARE(Int("select count(*) from MPType"), 2);
  ed.FTVEditor->LoadTree(0);
  QCOMPARE(ed.tvData->topLevelItem(0)->text(0), QStringLiteral("类型目录"));
}

void TestTrees::renameInPlace() {
  Add("MStore", QStringLiteral("一号库"), 0, 1);
  TfrmStoreTreeEditor ed;
  ed.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ed));
  ed.tvData->setCurrentItem(Node(ed, QStringLiteral("一号库")));
  // Goes through the real in-place editor: the focused QLineEdit accepts at most 255 characters.
  ed.tbEdit->trigger();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  QCOMPARE(editor->maxLength(), 255);
  editor->selectAll();
  QTest::keyClicks(editor, "Store 'A'");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits queued
  QCOMPARE(Int("select count(*) from MStore where StoreName='Store ''A'''"), 1);
  QVERIFY(Node(ed, "Store 'A'"));
  // A successful rename records no message at all.
  QVERIFY(FMsg->records.isEmpty());
  // typed duplicate: the message, the node keeps its text
  Add("MStore", QStringLiteral("二号库"), 0, 2);
  // Reloaded so the second store's node exists before it is selected and renamed to the first
  // store's name.
  ed.FTVEditor->LoadTree(0);
  ed.tvData->setCurrentItem(Node(ed, QStringLiteral("二号库")));
  ed.tbEdit->trigger();
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClicks(editor, "Store 'A'");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits queued
  QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("错误：仓库名重复！")}));
  QVERIFY(Node(ed, QStringLiteral("二号库")));
}

void TestTrees::upAndDown() {
  const int a = Add("MStore", "A", 0, 1), b = Add("MStore", "B", 0, 2), c = Add("MStore", "C", 0, 3);
  TfrmStoreTreeEditor ed;
  QTreeWidgetItem* root = ed.tvData->topLevelItem(0);
  // Reports the SortNum of a, b and c, in that order, as "x,y,z".
  auto sorts = [&] {
    return QStringLiteral("%1,%2,%3").arg(Int(QStringLiteral("select SortNum from MStore where StoreId=%1").arg(a)))
        .arg(Int(QStringLiteral("select SortNum from MStore where StoreId=%1").arg(b)))
        .arg(Int(QStringLiteral("select SortNum from MStore where StoreId=%1").arg(c)));
  };
  ed.tvData->setCurrentItem(Node(ed, "A"));
  // Both moves are no-ops at the ends of the list, so the numbers stay "1,2,3".
  ed.tbUp->trigger();  // the first child up: nothing changes
  ed.tvData->setCurrentItem(Node(ed, "C"));
  ed.tbDown->trigger();  // the last child down: nothing changes
  QCOMPARE(sorts(), QStringLiteral("1,2,3"));
  ed.tvData->setCurrentItem(Node(ed, "B"));
  // B moving up swaps sort numbers with A, from 1,2,3 to 2,1,3. The root is fetched again rather
  // than reusing the earlier pointer.
  ed.tbUp->trigger();
  root = ed.tvData->topLevelItem(0);
  QCOMPARE(Names(root), QStringLiteral("B,A,C"));
  QCOMPARE(sorts(), QStringLiteral("2,1,3"));
  QCOMPARE(ed.tvData->currentItem()->text(0), QStringLiteral("B"));  // the moved node stays selected
  // Two moves down from B,A,C: first A,B,C, then A,C,B.
  ed.tbDown->trigger();
  ed.tbDown->trigger();
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("A,C,B"));
  // the root does not move
  ed.tvData->setCurrentItem(ed.tvData->topLevelItem(0));
  ed.tbUp->trigger();
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("A,C,B"));
}

void TestTrees::upAndDownWithTies() {
  // A and B share SortNum 1, and A is listed first.
  const int a = Add("Department", "A", 0, 1), b = Add("Department", "B", 0, 1), c = Add("Department", "C", 0, 2);
  TfrmDepartmentTreeEditor ed;
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("A,B,C"));
  ed.tvData->setCurrentItem(Node(ed, "A"));
  ed.tbDown->trigger();  // equal numbers: the rows after A are renumbered first, then swapped
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("B,A,C"));
  auto sort = [&](int id) { return Int(QStringLiteral("select SortNum from Department where DepartmentId=%1").arg(id)); };
  // After the move down, A has 2, B has 1 and C keeps 3, so the tie is gone in the table.
  QCOMPARE(QList<int>({sort(a), sort(b), sort(c)}), QList<int>({2, 1, 3}));
  // up with a tie
  FAgent->ExecSQL(QStringLiteral("update Department set SortNum=3 where DepartmentId=%1").arg(a));
  ed.FTVEditor->LoadTree(0);
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("B,A,C"));  // A and C tie at 3, A first
  ed.tvData->setCurrentItem(Node(ed, "C"));
  ed.tbUp->trigger();
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("B,C,A"));
}

void TestTrees::moveByDrop() {
  const int a = Add("MPType", "A", 0, 1);
  const int a1 = Add("MPType", "A1", a, 1);
  Add("MPType", "A2", a1, 1);
  const int b = Add("MPType", "B", 0, 2);
  TfrmMaterialTypeTreeEditor ed;
  auto topOf = [&](int id) { return Int(QStringLiteral("select TopId from MPType where TypeId=%1").arg(id)); };
  ed.FTVEditor->LoadTree(5);
  // onto its own descendant: refused after the question
  ed.tvData->setCurrentItem(Node(ed, "A"));
  // Dropping A onto its own grandchild A2 asks the question first; even after Yes, A's TopId stays
  // 0.
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  ed.tvDataDragDrop(Node(ed, "A2"));
  QCOMPARE(FMsg->Texts("question"), QStringList({QStringLiteral("您确认要移动吗？")}));
  QCOMPARE(topOf(a), 0);
  // onto itself and onto its present parent: nothing
  FMsg->answers << TMsgAnswer::Yes << TMsgAnswer::Yes;
  ed.tvDataDragDrop(Node(ed, "A"));
  ed.tvDataDragDrop(ed.tvData->topLevelItem(0));
  QCOMPARE(topOf(a), 0);
  // answered No: nothing
  ed.tvData->setCurrentItem(Node(ed, "B"));
  FMsg->answers.enqueue(TMsgAnswer::No);
  ed.tvDataDragDrop(Node(ed, "A1"));
  QCOMPARE(topOf(b), 0);
  // Yes: moved and reloaded, the node still selected
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  // B moves under A1, giving "A(A1(A2,B))". After the reload, B is still the selected node.
  ed.tvDataDragDrop(Node(ed, "A1"));
  QCOMPARE(topOf(b), a1);
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("A(A1(A2,B))"));
  QCOMPARE(ed.tvData->currentItem()->text(0), QStringLiteral("B"));
  // and back to the top level by a drop onto the root
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  ed.tvDataDragDrop(ed.tvData->topLevelItem(0));
  QCOMPARE(topOf(b), 0);
  // the root itself cannot move
  ed.tvData->setCurrentItem(ed.tvData->topLevelItem(0));
  // Moving the root is refused with false, whatever the target id.
  QVERIFY(!ed.FTVEditor->ModifyNodeTopId(a, ed.tvData->topLevelItem(0)));
}

void TestTrees::deleteSubtree() {
  // The name holds double quotes, and the question shows it inside another pair of them.
  const int a = Add("Department", QStringLiteral("总部\"A\""), 0, 1);
  const int a1 = Add("Department", "A1", a, 1);
  Add("Department", "A2", a1, 1);
  Add("Department", "A1b", a, 2, false);  // inactive rows below go too
  Add("Department", "B", 0, 2);
  TfrmDepartmentTreeEditor ed;
  ed.tvData->setCurrentItem(Node(ed, QStringLiteral("总部\"A\"")));
  FMsg->answers.enqueue(TMsgAnswer::No);
  ed.tbDel->trigger();
  QCOMPARE(FMsg->Texts("question"), QStringList({QStringLiteral("你确认要删除\"总部\"A\"\"吗?")}));
  // Answered No, so all 5 rows remain.
  QCOMPARE(Int("select count(*) from Department"), 5);
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  ed.tbDel->trigger();
  // Answered Yes, the whole subtree goes, including the inactive A1b. From 5 rows, only B is left.
  QCOMPARE(Int("select count(*) from Department"), 1);
  QCOMPARE(Names(ed.tvData->topLevelItem(0)), QStringLiteral("B"));
  // the root cannot be deleted
  FMsg->Clear();
  ed.tvData->setCurrentItem(ed.tvData->topLevelItem(0));
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  ed.tbDel->trigger();
  // The root cannot be deleted; the table keeps its one row.
  QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("禁止删除根节点！")}));
  QCOMPARE(Int("select count(*) from Department"), 1);
}

void TestTrees::deleteRefusedWhileUsed() {
  const int top = Add("MStore", QStringLiteral("总库"), 0, 1);
  const int used = Add("MStore", QStringLiteral("一号'库"), top, 1);
  // The stock row uses the child, while the operator assignment sits on the parent.
  FAgent->ExecSQL(QStringLiteral("insert into MStock(StoreId, MaterialId, Amount) values(%1, 1, 5)").arg(used));
  FAgent->ExecSQL(QStringLiteral("insert into PV_StoreOperator(StoreId, OperatorId) values(%1, 1)").arg(top));
  TfrmStoreTreeEditor ed;
  ed.tvData->setCurrentItem(Node(ed, QStringLiteral("总库")));
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  ed.tbDel->trigger();
  // Deleting the parent is refused by naming the used child. Both rows and the child node stay.
  QCOMPARE(FMsg->Texts("error"), QStringList({QStringLiteral("仓库“一号'库”已被库存使用，不能删除！")}));
  QCOMPARE(Int("select count(*) from MStore"), 2);
  QVERIFY(Node(ed, QStringLiteral("一号'库")));
  // once unused: the stores and their operator assignments go together
  FAgent->ExecSQL("delete from MStock");
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  ed.tvData->setCurrentItem(Node(ed, QStringLiteral("总库")));
  ed.tbDel->trigger();
  // With the stock gone, both stores go, along with the operator row assigned to the parent.
  QCOMPARE(Int("select count(*) from MStore"), 0);
  QCOMPARE(Int("select count(*) from PV_StoreOperator"), 0);

  // a type that materials use
  const int type = Add("MPType", QStringLiteral("五金"), 0, 1);
  // The date is written with the current dialect's literal.
  FAgent->ExecSQL(QStringLiteral("insert into Material(MaterialName, TypeId, UnitId, CreatorId, CreateDate) values('钉', %1, 1, 1, %2)")
                      .arg(SqlNum(type), DM->Dialect().DateLiteral(QDate(2016, 1, 1))));
  TTreeTable types(nullptr, "MPType", "TypeId", "TypeName", "TopId", "SortNum");
  QString message;
  // The message is caught and compared, not just the fact that an exception was thrown.
  try {
    types.DeleteSubtree(type);
  } catch (const EKorvathError& e) {
    message = e.Message();
  }
  QCOMPARE(message, QStringLiteral("类型“五金”已被物料使用，不能删除！"));
}

void TestTrees::dropDownSelector() {
  const int a = Add("Department", QStringLiteral("生产部"), 0, 1);
  const int a1 = Add("Department", QStringLiteral("一车间"), a, 1);
  Add("Department", QStringLiteral("一班"), a1, 1);
  QWidget host;
  host.resize(400, 400);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  int chosenId = -1;
  QString chosen;
  // The selector belongs to host and is shown as soon as it is created.
  auto* sel = new TTreeSelector(DM->DBType(), QStringLiteral("部门目录"), "SortNum", "DepartmentName", "TopId",
                                "DepartmentId", "Department", &host);
  sel->setGeometry(10, 30, 180, 200);
  sel->FCallBack = [&](int id, const QString& caption) {
    chosenId = id;
    chosen = caption;
  };
  QVERIFY(sel->isVisible());
  QTreeWidgetItem* root = sel->tvSelector->topLevelItem(0);
  // The root and level 1 are expanded, level 2 is collapsed, and the items cannot be edited.
  QVERIFY(root->isExpanded());
  QVERIFY(root->child(0)->isExpanded());                 // level 1 open
  QVERIFY(!root->child(0)->child(0)->isExpanded());      // level 2 closed
  QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("一车间"));
  QVERIFY(sel->tvSelector->editTriggers() == QAbstractItemView::NoEditTriggers);
  sel->tvSelector->setCurrentItem(root->child(0)->child(0));
  // Return on a node calls FCallBack with its id and caption, then hides the selector.
  QTest::keyClick(sel->tvSelector, Qt::Key_Return);
  QCOMPARE(chosenId, a1);
  QCOMPARE(chosen, QStringLiteral("一车间"));
  QVERIFY(!sel->isVisible());
  // the root can be chosen: id 0
  sel->show();
  sel->tvSelector->setCurrentItem(root);
  // The signal is emitted directly. Choosing the root reports id 0 with the root caption.
  emit sel->tvSelector->itemDoubleClicked(root, 0);
  QCOMPARE(chosenId, 0);
  QCOMPARE(chosen, QStringLiteral("部门目录"));
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestTrees)
#include "test_trees.moc"
