// The main window's entries of the settlement and maintenance: 结账 opens its window
// with the rights check, 月结报表 its report, 同步库存 and 初始化 run their commands.
#include "SettleFixture.h"
#include "QXWidgets.h"
#include "TLoginLogic.h"
#include "TMainEntries.h"
#include "TfrmMain.h"
#include "TfrmSettleReport.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

class TestSettleShell : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void entriesOpenTheirWindowsAndRunTheirCommands();
};

void TestSettleShell::init() {
  StartSchemaTest();
  if (!A) return;
  FillSettleMasterData(*A);
  AddMarchAprilBills(*A);
}

void TestSettleShell::cleanup() {
  SetFormHost({});
  FinishSchemaTest();
}

void TestSettleShell::entriesOpenTheirWindowsAndRunTheirCommands() {
  QStringList modal;
  TfrmMain w;
  w.show();
  // modal windows are recorded, not run (after the main window has installed its host)
  TFormHost host = FormHost();
  host.runModal = [&modal](QWidget* f) {
    modal << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  StartSession(QStringLiteral("Admin"), QString());
  w.UpdateEntries();
  for (const char* n : {"N51", "N23", "N25", "N56", "N3", "N5"}) QVERIFY2(w.Item(QLatin1String(n))->isEnabled(), n);

  FMsgs->Clear();
  w.Item(QStringLiteral("N51"))->trigger();
  QCOMPARE(modal, QStringList{QStringLiteral("TfrmMonthSettle")});

  w.Item(QStringLiteral("N23"))->trigger();
  QVERIFY(w.MDIClient->activeSubWindow());
  auto* report = qobject_cast<TfrmSettleReport*>(w.MDIClient->activeSubWindow()->widget());
  QVERIFY(report);
  QCOMPARE(report->windowTitle(), QStringLiteral("月结报表"));

  A->ExecSQL(QStringLiteral("update MStock set Amount=Amount+1"));
  w.Item(QStringLiteral("N25"))->trigger();
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("已同步库存数据！")});
  QCOMPARE(StockOnHand(*A, 1, 2, 0), 16.0);

  // 初始化 asks for the operator's password (Admin has none) before its question
  FMsgs->Clear();
  FMsgs->passwords.enqueue(QString());
  FMsgs->answers.enqueue(TMsgAnswer::No);
  w.Item(QStringLiteral("N56"))->trigger();
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")), QStringList{QStringLiteral("初始化数据库，会把软件里的数据全部删除，是否继续？")});
  QCOMPARE(FMsgs->Texts(QStringLiteral("password")).size(), 1);
  QVERIFY(A->RecordCount(QStringLiteral("select * from MDocument")) > 0);
  QVERIFY(FMsgs->unexpected.isEmpty());
}

QTEST_MAIN(TestSettleShell)
#include "test_settle_shell.moc"
