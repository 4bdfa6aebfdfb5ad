// 参数设置: the boxes read the ini file with start-up's rule, 保存 writes the file and
// the settings together (atomically; a file that cannot be written changes nothing),
// the hint switch acts at once and the menu switches at the next start.
#include "KorvathApp.h"
#include "THintWin.h"
#include "TIniFile.h"
#include "TMainEntries.h"
#include "TestSupport.h"
#include "TfrmMain.h"
#include "TfrmParameter.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Tests the parameter window against an ini file in a fresh temporary application folder. Each
// test writes the ini text, calls InitApp to load the settings into App, then builds TfrmParameter
// and checks the boxes, the App fields and, after saving, the file and a second InitApp. The
// kSwitches table pairs each checkbox's object name with its ini key and a bool member pointer of
// TKorvathApp, so one loop can check a box, its live setting and its reread value together.
// Messages go to a TScriptedMessages recorder, so the tests can count and read them.
void WriteIni(const QString& path, const QByteArray& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

// An unreadable file gives an empty array, so a later count of a key in it is 0 rather than an
// error.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// the seven switches: box, ini key, settings field
struct TSwitch {
  const char* box;
  const char* key;
  // A member pointer lets the same entry read App->*field and saved.*field on two different
  // TKorvathApp objects.
  bool TKorvathApp::*field;
};
const TSwitch kSwitches[] = {
    {"cbxEnableProject", "启用工程管理", &TKorvathApp::FEnableProject},
    {"cbxEnableDepartment", "启用部门管理", &TKorvathApp::FEnableDepartment},
    {"cbxEnableFinance", "启用财务管理", &TKorvathApp::FEnableFinance},
    {"cbxEnableNegative", "允许负库存", &TKorvathApp::FEnableNegative},
    {"cbxAutoHint", "自动显示提示信息", &TKorvathApp::FAutoHint},
    {"cbxAutoVideo", "自动播放演示视频", &TKorvathApp::FAutoVideo},
    {"cbxEnableAverageCost", "使用移动加权平均法", &TKorvathApp::FEnableAverageCost},
};
}  // namespace

class TestParameter : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each test function gets its own empty directory as the application path, so AppIniFile starts
  // out with no file from an earlier test.
  void init() {
    FDir = std::make_unique<QTemporaryDir>();
    SetAppPath(FDir->path());
    FMsgs = std::make_unique<TScriptedMessages>();
  }
  // The recorder is dropped first, then the directory is deleted together with any ini file a test
  // wrote.
  void cleanup() {
    FMsgs.reset();
    FDir.reset();
  }

  // With no Parameter section every switch reads as off, and the amount box shows the default 1.
  void noSectionLeavesEveryBoxUnticked() {
    WriteIni(AppIniFile(), "[Connection]\r\nDBType=QXDBT_SQLITE\r\n");
    InitApp();
    TfrmParameter f;
    for (QCheckBox* box : f.findChildren<QCheckBox*>()) QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(f.findChildren<QCheckBox*>().size(), 7);
    QCOMPARE(f.ledtItemInputAmount->text(), QStringLiteral("1"));
  }

  // a box is ticked exactly when start-up reads its switch as on
  void boxesFollowTheStartUpRule_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("True") << QByteArray("True") << true;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("False") << QByteArray("False") << false;
    QTest::newRow("abc") << QByteArray("abc") << false;
    QTest::newRow("empty") << QByteArray("") << false;
  }
  void boxesFollowTheStartUpRule() {
    QFETCH(QByteArray, value);
    QFETCH(bool, on);
    // The header is lower case and padded with blanks, so the section name must match without
    // regard to case and blanks.
    QByteArray ini = "[ parameter ]\r\n";
    // keys written with blanks around them, as the page of older versions left them
    for (const TSwitch& s : kSwitches) ini += QByteArray(s.key) + "  = " + value + "\r\n";
    WriteIni(AppIniFile(), ini);
    InitApp();
    TfrmParameter f;
    for (const TSwitch& s : kSwitches) {
      auto* box = f.findChild<QCheckBox*>(QLatin1String(s.box));
      QVERIFY(box);
      QCOMPARE(box->isChecked(), on);
      QCOMPARE(App->*s.field, on);
    }
  }

  void saveWritesFileAndSettings() {
    // The old UserName is there so the test can see it replaced rather than kept beside the new
    // one.
    WriteIni(AppIniFile(), "[Connection]\r\nDBType=QXDBT_SQLITE\r\n[Parameter]\r\n启用财务管理=1\r\nUserName=旧名称\r\n");
    InitApp();
    TfrmParameter f;
    QVERIFY(f.cbxEnableFinance->isChecked());
    // every switch flips, the user texts carry quotes and backslashes
    for (QCheckBox* box : f.findChildren<QCheckBox*>()) box->setChecked(!box->isChecked());
    // The blanks are typed on purpose: the saved amount is 12 and the saved user name is trimmed
    // at both ends.
    f.ledtItemInputAmount->setText(QStringLiteral(" 12 "));
    f.ledtUserName->setText(QStringLiteral("  华东五金 'A\\B\" 公司 "));
    f.ledtUserPhone->setText(QStringLiteral("021-5555 0000"));
    f.ledtUserAddress->setText(QStringLiteral("上海市 = 浦东新区"));
    QTest::mouseClick(f.btnSave, Qt::LeftButton);
    QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("设置已保存！")});

    QCOMPARE(App->FMatInputAmount, 12);
    QCOMPARE(App->FUserName, QStringLiteral("华东五金 'A\\B\" 公司"));
    QCOMPARE(App->FUserAddress, QStringLiteral("上海市 = 浦东新区"));
    // Only 启用财务管理 was on, so after every box flips, every switch is on except the finance one.
    for (const TSwitch& s : kSwitches) QCOMPARE(App->*s.field, QLatin1String(s.box) != QLatin1String("cbxEnableFinance"));
    // A copy of the saved settings, taken before the next InitApp replaces App's values.
    const TKorvathApp saved = *App;

    // the next start reads back exactly what the page set, and keeps the connection
    InitApp();
    QCOMPARE(App->FDBType, QXDBT_SQLITE);
    QCOMPARE(App->FMatInputAmount, 12);
    QCOMPARE(App->FUserName, saved.FUserName);
    QCOMPARE(App->FUserPhone, saved.FUserPhone);
    QCOMPARE(App->FUserAddress, saved.FUserAddress);
    for (const TSwitch& s : kSwitches) QCOMPARE(App->*s.field, saved.*s.field);
    // Reads the saved file directly, to check that switches are written as the strings 0 and 1.
    const TIniFile ini(AppIniFile());
    QCOMPARE(ini.ReadString(QStringLiteral("Parameter"), QStringLiteral("启用财务管理")), QStringLiteral("0"));
    QCOMPARE(ini.ReadString(QStringLiteral("Parameter"), QStringLiteral("允许负库存")), QStringLiteral("1"));
    // one entry per key: the existing 启用财务管理 line was replaced, not repeated
    QCOMPARE(QString::fromUtf8(ReadAll(AppIniFile())).count(QStringLiteral("启用财务管理")), 1);
  }

  void nonNumericAmountStoresZero_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("abc") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("decimal") << QStringLiteral("2.5") << 0;
    QTest::newRow("negative") << QStringLiteral("-3") << -3;
    QTest::newRow("too big") << QStringLiteral("99999999999") << 0;
  }
  // btnSaveClick returns whether saving worked. The box is rewritten with the number stored, so
  // abc, 2.5 and the value beyond int range all become 0, while -3 is kept.
  void nonNumericAmountStoresZero() {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    InitApp();
    TfrmParameter f;
    f.ledtItemInputAmount->setText(typed);
    QVERIFY(f.btnSaveClick());
    QCOMPARE(f.ledtItemInputAmount->text(), QString::number(stored));
    QCOMPARE(App->FMatInputAmount, stored);
    QCOMPARE(IniReadString(AppIniFile(), QStringLiteral("Parameter"), QStringLiteral("BillItemMatInputAmount")), QString::number(stored));
  }

  void hintSwitchActsAtOnce() {
    WriteIni(AppIniFile(), "[Parameter]\r\n自动显示提示信息=1\r\n");
    InitApp();
    // Applies the loaded switch as start-up would. After that, only saving the window changes
    // HintsEnabled, with no new InitApp.
    SetHintsEnabled(App->FAutoHint);
    QVERIFY(HintsEnabled());
    TfrmParameter f;
    QVERIFY(f.cbxAutoHint->isChecked());
    f.cbxAutoHint->setChecked(false);
    QVERIFY(f.btnSaveClick());
    QVERIFY(!HintsEnabled());
    f.cbxAutoHint->setChecked(true);
    QVERIFY(f.btnSaveClick());
    QVERIFY(HintsEnabled());
  }

  void financeSwitchHidesMenuAtNextStart() {
    WriteIni(AppIniFile(), "[Parameter]\r\n启用财务管理=1\r\n");
    InitApp();
    {
      TfrmMain main;
      main.FormShow();
      QVERIFY(main.Item(QStringLiteral("miFinance"))->isVisible());
      TfrmParameter f;
      f.cbxEnableFinance->setChecked(false);
      QVERIFY(f.btnSaveClick());
    }
    InitApp();
    TfrmMain main;
    main.FormShow();
    QVERIFY(!main.Item(QStringLiteral("miFinance"))->isVisible());
  }

  // the ini file cannot be written (its name is taken by a folder): a message, and
  // neither the file nor the settings change
  void unwritableFileChangesNothing() {
    InitApp();
    // A folder at the ini file's path makes the write fail.
    QVERIFY(QDir().mkpath(AppIniFile()));
    TfrmParameter f;
    f.cbxEnableNegative->setChecked(true);
    f.ledtUserName->setText(QStringLiteral("新名称"));
    QVERIFY(!f.btnSaveClick());
    // Exactly one message, and of kind error.
    QCOMPARE(FMsgs->records.size(), 1);
    QCOMPARE(FMsgs->records.first().kind, QStringLiteral("error"));
    QVERIFY(FMsgs->Last().startsWith(QStringLiteral("设置保存失败")));
    // The values InitApp loaded stay in place: the negative-stock switch is off and the user name
    // is empty.
    QVERIFY(!App->FEnableNegative);
    QVERIFY(App->FUserName.isEmpty());
  }

  // both windows of the 系统 menu open from their entries, modally, with the rights check
  void openedFromTheSystemMenu_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("formClass");
    QTest::newRow("参数设置") << QStringLiteral("N17") << QStringLiteral("参数设置") << QStringLiteral("TfrmParameter");
    QTest::newRow("物料档案") << QStringLiteral("N2") << QStringLiteral("物料档案") << QStringLiteral("TfrmImportData");
  }
  // The entry is looked up by its menu item name. The widget built by the factory registered for
  // FormClass must report that same class name.
  void openedFromTheSystemMenu() {
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    QFETCH(QString, formClass);
    InitApp();
    const TMainEntry* e = FindMainEntry(entry);
    QVERIFY(e);
    QCOMPARE(e->Caption, caption);
    QCOMPARE(e->FormClass, formClass);
    QCOMPARE(e->How, TOpenHow::Modal);
    QVERIFY(e->RightRequired);
    EnsureShellForms();
    TFormFactory factory = FormFactory(e->FormClass);
    QVERIFY(factory);
    std::unique_ptr<QWidget> w(factory());
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), formClass);
  }

private:
  // Held by pointer so that init and cleanup can create and destroy them for each test function.
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TScriptedMessages> FMsgs;
};

QTEST_MAIN(TestParameter)
#include "test_parameter.moc"
