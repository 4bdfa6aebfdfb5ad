// 基本资料 in the main window opens the workspace with the rights check, from the menu
// and the tool bar; the tree editors open from its 层次 without a check.
#include "MasterDataSupport.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TTreeUtils.h"
#include "TfrmBaseTreeViewEditor.h"
#include "TfrmMain.h"
#include "TfrmMainBaseInfo.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

class TestTreeEntries : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void workspaceWithRightsTreesWithout();
};

void TestTreeEntries::workspaceWithRightsTreesWithout() {
  TScriptedMessages messages;
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  QVERIFY(a);
  a->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('clerk', '')"));
  a->ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values('一号库', 0, 1, 1)"));
  TfrmMain w;
  w.show();
  // the stand-in tree entries are gone from 系统
  for (const char* item : {"miMaterialTypeTree", "miDepartmentTree", "miStoreTree"}) QVERIFY2(!w.Item(QLatin1String(item)), item);
  QCOMPARE(w.Menu(QStringLiteral("N7"))->actions().value(1)->objectName(), QStringLiteral("N93"));

  TModalScript modal;
  // an operator without the right is refused, from the menu and the tool bar
  StartSession(QStringLiteral("clerk"), QString());
  w.Item(QStringLiteral("N71"))->trigger();
  QTest::mouseClick(w.ToolButton(QStringLiteral("tbBaseInfo")), Qt::LeftButton);
  QCOMPARE(messages.Texts(QStringLiteral("warning")),
           QStringList(2, QStringLiteral("对不起,你没有操作“打开”功能的权限!")));
  QVERIFY(modal.unexpected.isEmpty());

  // Admin opens it; 层次 opens the tree editors without a check, other kinds have none
  messages.Clear();
  StartSession(QStringLiteral("Admin"), QString());
  QStringList opened, roots;
  modal.answers << [&](QWidget* f) {
    auto* ws = qobject_cast<TfrmMainBaseInfo*>(f);
    QVERIFY(ws);
    ws->show();
    QCOMPARE(ws->windowTitle(), QStringLiteral("基本资料管理"));
    for (const char* entry : {"物料类型", "部门", "仓库"}) {
      modal.answers << [&](QWidget* t) {
        opened << QString::fromLatin1(t->metaObject()->className());
        auto* ed = qobject_cast<TfrmBaseTreeViewEditor*>(t);
        QVERIFY(ed);
        const QTreeWidgetItem* root = ed->tvData->topLevelItem(0);
        roots << root->text(0) + QLatin1Char('/') + QString::number(root->childCount());
      };
      ws->ChooseEntry(QString::fromUtf8(entry));
      ws->tbTree->trigger();
    }
    ws->ChooseEntry(QStringLiteral("供应商"));
    ws->tbTree->trigger();
  };
  QTest::mouseClick(w.ToolButton(QStringLiteral("tbBaseInfo")), Qt::LeftButton);
  QCOMPARE(opened, QStringList({"TfrmMaterialTypeTreeEditor", "TfrmDepartmentTreeEditor", "TfrmStoreTreeEditor"}));
  QCOMPARE(roots, QStringList({QStringLiteral("类型目录/0"), QStringLiteral("部门目录/0"), QStringLiteral("仓库目录/1")}));
  QCOMPARE(messages.Texts(), QStringList{QStringLiteral("供应商无层次关系")});
  QVERIFY(modal.unexpected.isEmpty());
}

QTEST_MAIN(TestTreeEntries)
#include "test_treeentries.moc"
