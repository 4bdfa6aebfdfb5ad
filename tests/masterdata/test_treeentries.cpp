// The tree editors open from the main window's 系统 menu without the "打开" check.
#include "QXUtils.h"
#include "QXWidgets.h"
#include "SchemaSupport.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TTreeUtils.h"
#include "TfrmBaseTreeViewEditor.h"
#include "TfrmMain.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

class TestTreeEntries : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void openWithoutRights();
};

void TestTreeEntries::openWithoutRights() {
  TScriptedMessages messages;
  TTestDatabase db;
  KORVATH_REQUIRE_DB(db);
  InitApp();
  TDBAgent* a = PrepareTestSchema(db);
  QVERIFY(a);
  a->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('clerk', '')"));
  a->ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values('一号库', 0, 1, 1)"));
  TfrmMain w;
  QStringList opened, roots;
  TFormHost host = FormHost();
  host.runModal = [&](QWidget* f) {
    opened << QString::fromLatin1(f->metaObject()->className());
    if (auto* ed = qobject_cast<TfrmBaseTreeViewEditor*>(f)) {
      const QTreeWidgetItem* root = ed->tvData->topLevelItem(0);
      roots << root->text(0) + QLatin1Char('/') + QString::number(root->childCount());
    }
    return 0;
  };
  SetFormHost(host);
  w.show();
  StartSession(QStringLiteral("clerk"), QString());  // holds no right at all
  QStringList captions;
  for (const char* item : {"miMaterialTypeTree", "miDepartmentTree", "miStoreTree"}) {
    QAction* act = w.Item(QLatin1String(item));
    QVERIFY2(act && act->isEnabled() && act->isVisible(), item);
    captions << act->text();
    act->trigger();
  }
  QCOMPARE(captions, QStringList({QStringLiteral("类型管理"), QStringLiteral("部门管理"), QStringLiteral("仓库管理")}));
  QCOMPARE(opened, QStringList({"TfrmMaterialTypeTreeEditor", "TfrmDepartmentTreeEditor", "TfrmStoreTreeEditor"}));
  QCOMPARE(roots, QStringList({QStringLiteral("类型目录/0"), QStringLiteral("部门目录/0"), QStringLiteral("仓库目录/1")}));
  QVERIFY2(messages.records.isEmpty(), qPrintable(messages.Texts().join('\n')));
  // placed after 基本资料
  const QList<QAction*> system = w.Menu(QStringLiteral("N7"))->actions();
  QCOMPARE(system.value(1)->objectName(), QStringLiteral("miMaterialTypeTree"));
  SetFormHost({});
}

QTEST_MAIN(TestTreeEntries)
#include "test_treeentries.moc"
