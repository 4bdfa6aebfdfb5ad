// Shared routines without a database: money, ini files, passwords, clause builder,
// rights test, window reuse, in-memory table, spreadsheet export.
#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TCurrency.h"
#include "TIniFile.h"
#include "TMemTable.h"
#include "TXlsxReader.h"
#include "TestSupport.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <vector>

// Empty QWidget subclasses, each with its own meta-object, give ShowForm and FindFormByClass
// distinct class names to look up. Each window test uses a different one, so windows left behind
// by one test never match in another.
class TProbeForm : public QWidget {
  Q_OBJECT
};

class TOtherProbeForm : public QWidget {
  Q_OBJECT
};

class TChildProbeForm : public QWidget {
  Q_OBJECT
};

// Each slot that has a _data twin runs once for every row the twin adds.
class TestCore : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void currencyParsingAndRounding_data();
  void currencyParsingAndRounding();
  void currencyArithmeticIsExact();
  void currencyFromDoubleReadsTheShortestText();
  void currencyProductRoundsWithTheSign_data();
  void currencyProductRoundsWithTheSign();
  void moneyToChinese_data();
  void moneyToChinese();
  void scramblePassword();
  void iniRules();
  void iniSwitches_data();
  void iniSwitches();
  void settingsDefaultsAndTrailingBlanks();
  void buildSQL_data();
  void buildSQL();
  void smallRoutines();
  void checkRight();
  void checkRightBlanks_data();
  void checkRightBlanks();
  void showFormReusesWindow();
  void showFormFindsTheSameWindow();
  void showFormMaximisesChildAgain();
  void translateCaptions();
  void memTableEditing();
  void memTableRefusedPostKeepsRow();
  void sumDataSetField();
  void exportReadBack();
  void exportRefusesWithoutData();
  void dateFormats();
};

void TestCore::currencyParsingAndRounding_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("four");
  // The expected values are the amounts rounded to four decimals and written with all four digits.
  QTest::newRow("plain") << "1234.5" << true << "1234.5000";
  QTest::newRow("negative") << "-0.0001" << true << "-0.0001";
  // A leading ¥ and comma grouping are accepted by FromString.
  QTest::newRow("separators and sign") << "¥1,234.50" << true << "1234.5000";
  // 0.00005 is exactly half a unit between 0.0000 and 0.0001 and rounds to the even 0.0000, while
  // 0.00015 rounds to the even 0.0002.
  QTest::newRow("half to even down") << "0.00005" << true << "0.0000";
  QTest::newRow("half to even up") << "0.00015" << true << "0.0002";
  QTest::newRow("above half") << "0.000051" << true << "0.0001";
  QTest::newRow("exponent") << "1e3" << true << "1000.0000";
  // Unparseable or empty text clears the flag and yields zero.
  QTest::newRow("text") << "abc" << false << "0.0000";
  QTest::newRow("two points") << "1.2.3" << false << "0.0000";
  QTest::newRow("empty") << "" << false << "0.0000";
}

void TestCore::currencyParsingAndRounding() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(QString, four);
  // parsed starts as the opposite of the expected flag, so the comparison proves that FromString
  // wrote it.
  bool parsed = !ok;
  const TCurrency c = TCurrency::FromString(text, &parsed);
  QCOMPARE(parsed, ok);
  QCOMPARE(c.ToString(4), four);
}

// A double becomes the currency its 15-digit text names, whichever way the conversion
// takes: amounts of four decimals and arbitrary doubles, small and large, of both signs.
void TestCore::currencyFromDoubleReadsTheShortestText() {
  // The fixed seed makes the 60,000 generated values the same on every run.
  QRandomGenerator random(12345);
  QList<double> values{0.0, -0.0, 1.015, 2.675, 0.1 + 0.2, 1.00005, 999999.9999, 1e6, 1234567.1234, -0.00005, 0.00004999, 123.45675};
  for (int i = 0; i < 20000; ++i) {
    // bounded minus 10^9 spans -10^9 to 10^9-1 ten-thousandths, about ±100,000.0000 with at most
    // four decimals. Each pass adds that amount, its product by 3.7 (more decimals) and a uniform
    // double in ±1e6.
    const qint64 units = qint64(random.bounded(2000000000)) - 1000000000;  // ±100,000.0000
    values << double(units) / 10000 << double(units) / 10000 * 3.7 << random.generateDouble() * 2e6 - 1e6;
  }
  for (double v : values) {
    bool ok = false;
    // The expected value comes from the 15-significant-digit text. A double like 2.675, stored
    // slightly below the half, must therefore become 2.6750 and not 2.6749.
    const TCurrency viaText = TCurrency::FromString(QString::number(v, 'g', 15), &ok);
    QVERIFY(ok);
    // On failure the message shows the value with 17 digits, enough to name the exact double.
    QVERIFY2(TCurrency::FromDouble(v) == viaText, qPrintable(QString::number(v, 'g', 17)));
  }
}

void TestCore::currencyArithmeticIsExact() {
  // 0.1 + 0.2 in doubles is not 0.3; in currency it is.
  const TCurrency a = TCurrency::FromDouble(0.1), b = TCurrency::FromDouble(0.2);
  // FromDouble reads 0.1 and 0.2 as exactly 0.1000 and 0.2000, so their sum equals 0.3000 with no
  // binary error.
  QCOMPARE(a + b, TCurrency::FromString(QStringLiteral("0.3")));
  // After FromDouble, 1.015 and 2.675 are exact halves at the second decimal. Half to even rounds
  // them up to 1.02 and 2.68 because the kept digits 1 and 7 are odd.
  QCOMPARE(TCurrency::FromDouble(1.015).Rounded(2).ToString(2), QStringLiteral("1.02"));
  QCOMPARE(TCurrency::FromDouble(2.675).Rounded(2).ToString(2), QStringLiteral("2.68"));
  QCOMPARE((TCurrency::FromString(QStringLiteral("12.34")) * 3.0).ToString(2), QStringLiteral("37.02"));
  // 0.3333 × 0.5 = 0.16665, a half at the fifth decimal, so it goes to the even 0.1666.
  QCOMPARE((TCurrency::FromString(QStringLiteral("0.3333")) * 0.5).ToString(4), QStringLiteral("0.1666"));  // 0.16665 → even
  // ToMoneyText adds ¥, groups thousands and shows two decimals. A minus goes before the ¥, and
  // -1234567.891 (held as -1234567.8910) is shown as .89.
  QCOMPARE(TCurrency::FromString(QStringLiteral("1234.5")).ToMoneyText(), QStringLiteral("¥1,234.50"));
  QCOMPARE(TCurrency::FromString(QStringLiteral("-1234567.891")).ToMoneyText(), QStringLiteral("-¥1,234,567.89"));
  // ToShortString drops trailing zeros: 12.50 becomes 12.5.
  QCOMPARE(TCurrency::FromString(QStringLiteral("12.50")).ToShortString(), QStringLiteral("12.5"));
}

void TestCore::currencyProductRoundsWithTheSign_data() {
  QTest::addColumn<QString>("money");
  QTest::addColumn<double>("factor");
  QTest::addColumn<QString>("product");
  // Worked cases: 0.0001 × 0.5 = 0.00005 rounds to the even 0.0000, 0.0001 × 1.5 = 0.00015 rounds
  // to 0.0002, and 12.3456 × 0.25 = 3.0864 is exact.
  const struct { const char* m; double f; const char* p; } cases[] = {
      {"0.0001", 0.6, "0.0001"},   {"0.0001", 0.4, "0.0000"},  {"0.0001", 0.5, "0.0000"},  // half to even
      {"0.0001", 1.5, "0.0002"},   {"12.3456", 0.25, "3.0864"}, {"2.5", 3.0, "7.5000"},
  };
  // the same product with the sign on the money, on the factor and on both
  for (const auto& c : cases) {
    const QString p = QString::fromLatin1(c.p);
    // A product that rounds to zero is expected as 0.0000 without a minus, so a negative zero must
    // not show a sign.
    const QString negated = p == QLatin1String("0.0000") ? p : QLatin1Char('-') + p;
    // Each case gives four rows: the sign on neither side, on the factor, on the money, or on
    // both. Two negatives give the positive product.
    QTest::newRow(QByteArray(c.m) + " x " + QByteArray::number(c.f)) << QString::fromLatin1(c.m) << c.f << p;
    QTest::newRow(QByteArray(c.m) + " x -" + QByteArray::number(c.f)) << QString::fromLatin1(c.m) << -c.f << negated;
    QTest::newRow(QByteArray("-") + c.m + " x " + QByteArray::number(c.f)) << QLatin1Char('-') + QString::fromLatin1(c.m) << c.f << negated;
    QTest::newRow(QByteArray("-") + c.m + " x -" + QByteArray::number(c.f)) << QLatin1Char('-') + QString::fromLatin1(c.m) << -c.f << p;
  }
}

void TestCore::currencyProductRoundsWithTheSign() {
  QFETCH(QString, money);
  QFETCH(double, factor);
  QFETCH(QString, product);
  QCOMPARE((TCurrency::FromString(money) * factor).ToString(4), product);
}

void TestCore::moneyToChinese_data() {
  QTest::addColumn<QString>("amount");
  QTest::addColumn<bool>("units");
  QTest::addColumn<QString>("text");
  // With units the text reads yuan, jiao and fen and ends in 整 when no fen is left; without units
  // the bare number is read. A run of zeros reads 零 once (1005 gives 壹仟零伍), amounts are rounded to
  // the fen first (0.995 gives 壹元整, 1.015 gives 壹元零贰分), and a negative amount starts with 负.
  const struct { const char* a; bool u; const char* t; } cases[] = {
      {"1005", true, "壹仟零伍元整"}, {"10500", true, "壹万零伍佰元整"}, {"2345.67", true, "贰仟叁佰肆拾伍元陆角柒分"},
      {"12.30", true, "壹拾贰元叁角整"}, {"12.05", true, "壹拾贰元零伍分"}, {"0.50", true, "伍角整"},
      {"0.05", true, "零伍分"}, {"20000000", true, "贰仟万元整"}, {"1.00", true, "壹元整"}, {"101", true, "壹佰零壹元整"},
      {"0", true, "零元整"}, {"0", false, "零"},
      // settled cases
      {"-12.5", true, "负壹拾贰元伍角整"}, {"0.995", true, "壹元整"}, {"100000005", true, "壹亿零伍元整"},
      {"100000000", true, "壹亿元整"}, {"1.015", true, "壹元零贰分"}, {"1005", false, "壹仟零伍"},
      {"10000000000001", true, "壹拾万亿零壹元整"}, {"100010", true, "壹拾万零壹拾元整"},
      // an empty 万 group between non-zero groups reads 零 once
      {"100001000", true, "壹亿零壹仟元整"}, {"100001000", false, "壹亿零壹仟"}, {"1000010000", true, "壹拾亿零壹万元整"},
      {"100100000", true, "壹亿零壹拾万元整"}, {"110001000", true, "壹亿壹仟万壹仟元整"}, {"100000100.5", true, "壹亿零壹佰元伍角整"}};
  // Rows without units get " no units" in their name, so one amount can appear twice without a
  // duplicate row name.
  for (const auto& c : cases)
    QTest::newRow(QByteArray(c.a) + (c.u ? "" : " no units")) << QString::fromUtf8(c.a) << c.u << QString::fromUtf8(c.t);
}

void TestCore::moneyToChinese() {
  QFETCH(QString, amount);
  QFETCH(bool, units);
  QFETCH(QString, text);
  QCOMPARE(MoneyToChinese(units, TCurrency::FromString(amount)), text);
}

void TestCore::scramblePassword() {
  // Mode 0 scrambles and mode 1 restores. The plain stored form sits between a leading P and a
  // trailing W, so an empty password is stored as just PW and reads back empty.
  const QString ab = ScramblePassword(QStringLiteral("ab"), 0);
  QCOMPARE(ab, QStringLiteral("P") + QChar(51) + QChar(41) + QChar(51) + QChar(94) + QStringLiteral("W"));
  QCOMPARE(ScramblePassword(ab, 1), QStringLiteral("ab"));
  QCOMPARE(ScramblePassword(QString(), 0), QStringLiteral("PW"));
  QCOMPARE(ScramblePassword(QStringLiteral("PW"), 1), QString());
  // passwords an ini line cannot hold in the plain form, and characters above code 188
  for (const QString& pw : {QStringLiteral("Fred"), QStringLiteral("day"), QStringLiteral("密码O'Brien\\x")}) {
    const QString stored = ScramblePassword(pw, 0);
    QVERIFY2(stored.startsWith(QLatin1Char('X')), qPrintable(stored));
    // The stored text must hold no NUL, CR or LF, since one ini line could not keep them.
    for (QChar ch : stored) QVERIFY(ch.unicode() != 0 && ch != QLatin1Char('\n') && ch != QLatin1Char('\r'));
    QCOMPARE(ScramblePassword(stored, 1), pw);
  }
  // and the stored form survives an ini file round trip
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("a.ini"));
  for (const QString& pw : {QStringLiteral("secret!"), QStringLiteral("Fred"), QStringLiteral("x y")}) {
    IniWriteString(ini, QStringLiteral("Connection"), QStringLiteral("Password"), ScramblePassword(pw, 0));
    // The value is read back with lower-case section and key names, so the lookup ignores letter
    // case.
    QCOMPARE(ScramblePassword(IniReadString(ini, QStringLiteral("connection"), QStringLiteral("password")), 1), pw);
  }
}

void TestCore::iniRules() {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.ini"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // The file is written raw with CRLF endings, a blank line, and blanks before the = and after the
  // value, so reading must trim them.
  f.write("[Parameter]\r\n自动显示提示信息  =1\r\nUserName = 甲公司  \r\n\r\n[Other]\r\nx=1\r\n");
  f.close();
  TIniFile ini(file);
  // Section names match with surrounding blanks trimmed and without regard to case.
  QCOMPARE(ini.ReadString(QStringLiteral(" parameter "), QStringLiteral("自动显示提示信息")), QStringLiteral("1"));
  QCOMPARE(ini.ReadString(QStringLiteral("PARAMETER"), QStringLiteral("username")), QStringLiteral("甲公司"));
  QCOMPARE(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
  // a write with other case and blanks replaces the entry in place, never a duplicate
  ini.WriteString(QStringLiteral("parameter"), QStringLiteral("自动显示提示信息"), QStringLiteral("0"));
  ini.WriteString(QStringLiteral("Parameter"), QStringLiteral("UserPhone"), QStringLiteral("123"));
  ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
  // UpdateFile saves the changes, which a second TIniFile then reads from the file afresh.
  ini.UpdateFile();
  TIniFile back(file);
  // Keys keep their first spelling and order, UserPhone is appended to the end of its section, and
  // the new section comes after the existing ones.
  QCOMPARE(back.ReadSection(QStringLiteral("Parameter")),
           (QStringList{QStringLiteral("自动显示提示信息"), QStringLiteral("UserName"), QStringLiteral("UserPhone")}));
  QCOMPARE(back.ReadString(QStringLiteral("Parameter"), QStringLiteral("自动显示提示信息")), QStringLiteral("0"));
  QCOMPARE(back.ReadString(QStringLiteral("Other"), QStringLiteral("x")), QStringLiteral("1"));
  QCOMPARE(back.ReadString(QStringLiteral("new"), QStringLiteral("K")), QStringLiteral("v"));
  QCOMPARE(back.Sections(), (QStringList{QStringLiteral("Parameter"), QStringLiteral("Other"), QStringLiteral("New")}));
  // a missing file reads as defaults; writing into a folder that does not exist is an error
  QCOMPARE(IniReadString(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
  // A missing file reads as the default, but writing into a folder that does not exist throws
  // EKorvathError.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, IniWriteString(dir.filePath(QStringLiteral("no/such/dir/x.ini")), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
}

void TestCore::iniSwitches_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("on");
  // 1, -1 and true in any letter case count as on; everything else, the empty text included,
  // counts as off.
  QTest::newRow("1") << "1" << true;
  QTest::newRow("-1") << "-1" << true;
  QTest::newRow("True") << "True" << true;
  QTest::newRow("tRUE") << "tRUE" << true;
  QTest::newRow("0") << "0" << false;
  QTest::newRow("False") << "False" << false;
  QTest::newRow("abc") << "abc" << false;
  QTest::newRow("empty") << "" << false;
}

void TestCore::iniSwitches() {
  QFETCH(QString, text);
  QFETCH(bool, on);
  QCOMPARE(IniSwitchValue(text), on);
}

void TestCore::settingsDefaultsAndTrailingBlanks() {
  QTemporaryDir dir;
  SetAppPath(dir.path());
  // With no ini file in the program folder, InitApp keeps the built-in defaults.
  InitApp();  // no ini file at all
  QCOMPARE(App->FDBType, QXDBT_NONE);
  QCOMPARE(App->FMatInputAmount, 1);
  QVERIFY(!App->FEnableNegative && !App->FAutoHint && !App->FEnableFinance && !App->FEnableProject);
  QVERIFY(App->FAuthorizedStores.isEmpty());
  QCOMPARE(App->FVersionNo, QStringLiteral("3.1"));

  // The file is written as korvath.INI, yet InitApp still finds it.
  QFile f(dir.filePath(QStringLiteral("korvath.INI")));  // letter case of the file name does not matter
  QVERIFY(f.open(QIODevice::WriteOnly));
  // Password holds the scrambled form, which InitApp turns back into pw. BillItemMatInputAmount=x2
  // is not a whole number, so the default 1 stays. True and -1 count as on and abc as off, by the
  // switch rules above.
  f.write(QStringLiteral("[connection]\nDBType=QXDBT_MYSQL\nServer=db1\nPassword=%1\n[Parameter]\n"
                         "BillItemMatInputAmount=x2\n自动显示提示信息  =True\n允许负库存 = -1\n启用财务管理=abc\n")
              .arg(ScramblePassword(QStringLiteral("pw"), 0))
              .toUtf8());
  f.close();
  InitApp();
  QCOMPARE(App->FDBType, QXDBT_MYSQL);
  QCOMPARE(App->FServer, QStringLiteral("db1"));
  QCOMPARE(App->FDBPassword, QStringLiteral("pw"));
  QCOMPARE(App->FMatInputAmount, 1);  // not a whole number
  QVERIFY(App->FAutoHint);
  QVERIFY(App->FEnableNegative);
  QVERIFY(!App->FEnableFinance);
  // An unknown type name maps to QXDBT_NONE.
  QCOMPARE(DBTypeFromName(QStringLiteral("QXDBT_ORACLE")), QXDBT_NONE);
}

void TestCore::buildSQL_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("result");
  // A leading and/AND in the where part is replaced by WHERE, text that already starts with where
  // is kept as given, and an empty order adds nothing. The doubled blanks are part of the exact
  // text BuildSQL produces.
  QTest::newRow("blank and Active=1") << " and Active=1" << "" << "select * from T  WHERE  Active=1 ";
  QTest::newRow("empty") << "" << "" << "select * from T  ";
  QTest::newRow("AND upper") << "AND a=1 AND b=2" << "Name" << "select * from T  WHERE  a=1 AND b=2  ORDER BY Name";
  QTest::newRow("WHERE kept") << "where a=1" << "order by x desc" << "select * from T where a=1 order by x desc";
}

void TestCore::buildSQL() {
  QFETCH(QString, where);
  QFETCH(QString, order);
  QFETCH(QString, result);
  QCOMPARE(BuildSQL({QStringLiteral("select * from T"), where, order}), result);
}

void TestCore::smallRoutines() {
  QCOMPARE(PadLeftZero(QStringLiteral("45"), 8), QStringLiteral("00000045"));
  // Text longer than the width comes back unchanged, and numbers are padded the same way as text.
  QCOMPARE(PadLeftZero(QStringLiteral("123456789"), 8), QStringLiteral("123456789"));
  QCOMPARE(PadLeftZero(12, 8), QStringLiteral("00000012"));
  QCOMPARE(FirstDayOfMonth(QDate(2016, 3, 7)), QDate(2016, 3, 1));
  // 2016 is a leap year, so February ends on the 29th.
  QCOMPARE(LastDayOfMonth(QDate(2016, 2, 7)), QDate(2016, 2, 29));
  QCOMPARE(LastDayOfMonthStr(QDate(2015, 12, 31)), QStringLiteral("2015-12-31"));
  QVERIFY(IsIntegerText(QStringLiteral("12")));
  // IsIntegerText refuses 2147483647 as well as decimal text.
  QVERIFY(!IsIntegerText(QStringLiteral("2147483647")));
  QVERIFY(!IsIntegerText(QStringLiteral("1.5")));
  const QStringList lines{QStringLiteral("QXDBT_ACCESS=MS ACCESS"), QStringLiteral("QXDBT_MYSQL=MySQL"), QStringLiteral("X=mysql")};
  // NameOfValue returns the part before the = of a matching line, and an empty string when no line
  // matches.
  QCOMPARE(NameOfValue(lines, QStringLiteral("MySQL")), QStringLiteral("QXDBT_MYSQL"));
  QCOMPARE(NameOfValue(lines, QStringLiteral("None")), QString());
  QVERIFY(ValueInList({1, 2, QStringLiteral("a")}, QStringLiteral("a")));
  QVERIFY(!ValueInList({1, 2}, 3));
  // OrderRect takes the smaller coordinates as the top-left corner: (10,2) and (3,8) give (3,2) to
  // (10,8).
  QCOMPARE(OrderRect(QPoint(10, 2), QPoint(3, 8)), QRect(QPoint(3, 2), QPoint(10, 8)));
  QCOMPARE(QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
  // SqlNum writes plain decimals without exponent notation, even for 1e-5.
  QCOMPARE(SqlNum(1234567.5), QStringLiteral("1234567.5"));
  QCOMPARE(SqlNum(1e-5), QStringLiteral("0.00001"));
}

void TestCore::checkRight() {
  TScriptedMessages msgs;
  const QStringList grants{QStringLiteral("打开"), QStringLiteral("保存")};
  // Blanks inside and around the requested name are ignored when it is matched against the grants.
  QVERIFY(CheckRight(grants, QStringLiteral("打 开"), true));
  QVERIFY(CheckRight(grants, QStringLiteral(" 保存 "), true));
  QVERIFY(msgs.records.isEmpty());
  // When the last argument is false a refusal shows no warning. When it is true, one warning names
  // the privilege with its blanks removed.
  QVERIFY(!CheckRight(grants, QStringLiteral("删 除"), false));
  QVERIFY(msgs.records.isEmpty());
  QVERIFY(!CheckRight(grants, QStringLiteral("删除"), true));
  QCOMPARE(msgs.Texts(QStringLiteral("warning")), QStringList{QStringLiteral("对不起,你没有操作“删除”功能的权限!")});
}

void TestCore::showFormReusesWindow() {
  TProbeForm* first = nullptr;
  // ShowForm creates the window into the null pointer it is given. A second call with another null
  // pointer finds the existing window instead of making a new one.
  ShowForm(first, false, false, false);
  QVERIFY(first && first->isVisible());
  TProbeForm* second = nullptr;
  ShowForm(second, false, false, false);
  QCOMPARE(second, first);
  // a modal window goes through the host's runner
  int modalRuns = 0;
  // The host's second member runs modal windows. The count shows that the modal call used it and
  // still reused the same window.
  SetFormHost({nullptr, [&](QWidget*) { ++modalRuns; return 1; }});
  ShowForm(second, false, false, true);
  QCOMPARE(modalRuns, 1);
  QCOMPARE(second, first);
  // Resetting the host keeps later calls away from the lambda, which captures a local variable.
  SetFormHost({});
  delete first;
  // Once the window is deleted, ShowForm makes a new one.
  TProbeForm* third = nullptr;
  ShowForm(third, false, false, false);
  QVERIFY(third != nullptr);
  delete third;
}

void TestCore::checkRightBlanks_data() {
  QTest::addColumn<QString>("privilege");
  QTest::addColumn<bool>("granted");
  QTest::addColumn<QString>("shownName");
  QTest::newRow("full-width inside") << QStringLiteral("打\u3000开") << true << QString();
  QTest::newRow("full-width around") << QStringLiteral("\u3000保存\u3000") << true << QString();
  QTest::newRow("both kinds") << QStringLiteral(" 打 \u3000开 ") << true << QString();
  QTest::newRow("full-width, not held") << QStringLiteral("删\u3000除") << false << QStringLiteral("删除");
  // A request that is empty or made only of blanks is refused, and the warning names an empty
  // privilege.
  QTest::newRow("empty") << QString() << false << QString();
  QTest::newRow("ASCII blanks only") << QStringLiteral("   ") << false << QString();
  QTest::newRow("full-width blanks only") << QStringLiteral("\u3000\u3000") << false << QString();
  QTest::newRow("mixed blanks only") << QStringLiteral(" \u3000 ") << false << QString();
}

void TestCore::checkRightBlanks() {
  QFETCH(QString, privilege);
  QFETCH(bool, granted);
  QFETCH(QString, shownName);
  TScriptedMessages msgs;
  // a privilege row stored with an empty name grants nothing either
  const QStringList grants{QStringLiteral("打开"), QStringLiteral("保存"), QString()};
  QCOMPARE(CheckRight(grants, privilege, true), granted);
  const QStringList expected =
      granted ? QStringList{} : QStringList{QStringLiteral("对不起,你没有操作“") + shownName + QStringLiteral("”功能的权限!")};
  QCOMPARE(msgs.Texts(QStringLiteral("warning")), expected);
}

void TestCore::showFormFindsTheSameWindow() {
  // ShowForm's own window wins over windows of the class made elsewhere, however many
  TOtherProbeForm* opened = nullptr;
  ShowForm(opened, false, false, false);
  QVERIFY(opened);
  // Twenty more visible windows of the same class are made outside ShowForm.
  std::vector<std::unique_ptr<TOtherProbeForm>> others;
  for (int i = 0; i < 20; ++i) {
    others.push_back(std::make_unique<TOtherProbeForm>());
    others.back()->show();
  }
  for (int i = 0; i < 3; ++i) {
    TOtherProbeForm* again = nullptr;
    // Every call returns the window that ShowForm opened itself, not one of the twenty.
    QCOMPARE(ShowForm(again, false, false, false), opened);
  }
  QCOMPARE(FindFormByClass("TOtherProbeForm"), opened);
  delete opened;

  // none opened by ShowForm: a visible one before the hidden ones, and then always that one
  for (auto& o : others) o->hide();
  // With ShowForm's window deleted and the others hidden, the only visible one is chosen.
  others[7]->show();
  QCOMPARE(FindFormByClass("TOtherProbeForm"), others[7].get());
  // After that window is destroyed a hidden one is chosen, and the same one on every later call,
  // even after fifty unrelated widgets are created.
  others[7].reset();
  QWidget* chosen = FindFormByClass("TOtherProbeForm");
  QVERIFY(chosen && !chosen->isVisible());
  std::vector<std::unique_ptr<QWidget>> unrelated;
  for (int i = 0; i < 50; ++i) unrelated.push_back(std::make_unique<QWidget>());
  for (int i = 0; i < 3; ++i) {
    TOtherProbeForm* again = nullptr;
    QCOMPARE(ShowForm(again, false, false, false), chosen);
    QCOMPARE(FindFormByClass("TOtherProbeForm"), chosen);
  }
}

void TestCore::showFormMaximisesChildAgain() {
  QMainWindow main;
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  main.show();
  // The host's first member places a new child window, here in an MDI sub-window that is maximised
  // when asked.
  SetFormHost({[area](QWidget* w, bool maximize) {
                 QMdiSubWindow* sub = area->addSubWindow(w);
                 if (maximize) sub->showMaximized();
                 else sub->show();
               },
               nullptr});
  TChildProbeForm* form = nullptr;
  ShowForm(form, true, true, false);
  // The form's parent is the sub-window the host made.
  auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  QVERIFY(sub);
  QVERIFY(sub->isMaximized());
  // the user restores it, opens another child, then chooses the first again
  sub->showNormal();
  QVERIFY(!sub->isMaximized());
  area->addSubWindow(new QWidget)->show();
  QVERIFY(area->activeSubWindow() != sub);
  TChildProbeForm* again = nullptr;
  // Showing the same form again maximises and activates its existing sub-window without adding a
  // third one.
  QCOMPARE(ShowForm(again, true, true, false), form);
  QCOMPARE(area->subWindowList().size(), 2);
  QVERIFY(sub->isMaximized());
  QCOMPARE(area->activeSubWindow(), sub);
  QVERIFY(!main.isMaximized());  // the frame around the area stays as it was
  // minimised, it comes back maximised as well
  sub->showMinimized();
  ShowForm(again, true, true, false);
  QVERIFY(sub->isMaximized());
  // The host is reset because its lambda captures the local area.
  SetFormHost({});
}

void TestCore::translateCaptions() {
  QTemporaryDir dir;
  QMainWindow w;
  w.setObjectName(QStringLiteral("frmMain"));
  w.setWindowTitle(QStringLiteral("库存"));
  QMenu* m = w.menuBar()->addMenu(QStringLiteral("仓库"));
  m->setObjectName(QStringLiteral("miStore"));
  QAction* a = m->addAction(QStringLiteral("进仓单"));
  a->setObjectName(QStringLiteral("miMatIn"));
  auto* l = new QLabel(QStringLiteral("标签"), &w);
  l->setObjectName(QStringLiteral("lblX"));
  TranslateCaptions(&w, dir.filePath(QStringLiteral("en.ini")));  // no file: nothing changes
  QCOMPARE(a->text(), QStringLiteral("进仓单"));
  // Keys are the object name plus .Caption in the Translations section, and they cover a window
  // title, an action's text and a label's text.
  IniWriteString(dir.filePath(QStringLiteral("en.ini")), QStringLiteral("Translations"), QStringLiteral("frmMain.Caption"), QStringLiteral("Stock"));
  IniWriteString(dir.filePath(QStringLiteral("en.ini")), QStringLiteral("Translations"), QStringLiteral("miMatIn.Caption"), QStringLiteral("Goods receipt"));
  IniWriteString(dir.filePath(QStringLiteral("en.ini")), QStringLiteral("Translations"), QStringLiteral("lblX.Caption"), QStringLiteral("Label"));
  TranslateCaptions(&w, dir.filePath(QStringLiteral("en.ini")));
  QCOMPARE(w.windowTitle(), QStringLiteral("Stock"));
  QCOMPARE(a->text(), QStringLiteral("Goods receipt"));
  QCOMPARE(l->text(), QStringLiteral("Label"));
  QCOMPARE(m->title(), QStringLiteral("仓库"));  // key missing: unchanged
}

void TestCore::memTableEditing() {
  TMemTable t;
  t.AddField(QStringLiteral("MaterialId"), TFieldType::Integer);
  t.AddField(QStringLiteral("Amount"), TFieldType::Float);
  t.AddField(QStringLiteral("Price"), TFieldType::Currency);
  t.AddField(QStringLiteral("Remark"), TFieldType::String);
  QSignalSpy changed(&t, &TMemTable::FieldChanged);
  QSignalSpy posted(&t, &TMemTable::RowPosted);
  t.Append();
  QCOMPARE(t.State(), TDataSetState::Insert);
  // Field names match without regard to case, and text is converted to the field's type.
  t.SetFieldValue(QStringLiteral("materialid"), QStringLiteral("7"));
  t.SetFieldValue(QStringLiteral("Amount"), 2.5);
  t.SetFieldValue(QStringLiteral("Price"), QStringLiteral("1.23456"));
  t.Post();
  QCOMPARE(t.State(), TDataSetState::Browse);
  QCOMPARE(posted.count(), 1);
  // Three field changes and one post were signalled for the first row.
  QCOMPARE(changed.count(), 3);
  // Currency fields keep four decimals, so 1.23456 becomes 1.2346.
  QCOMPARE(t.FieldValue(QStringLiteral("Price")).toDouble(), 1.2346);
  t.Append();
  t.SetFieldValue(QStringLiteral("MaterialId"), 8);
  // Cancel in insert state drops the new row, so only the first row remains.
  t.Cancel();  // drops the inserted row
  QCOMPARE(t.RecordCount(), 1);
  t.Append();
  t.SetFieldValue(QStringLiteral("MaterialId"), 9);
  t.SetFieldValue(QStringLiteral("Remark"), QStringLiteral("O'Brien \\ 引号"));
  t.Append();  // posts the previous row first
  t.SetFieldValue(QStringLiteral("MaterialId"), 10);
  t.Post();
  QCOMPARE(t.RecordCount(), 3);
  QVERIFY(t.Locate(QStringLiteral("MaterialId"), 9));
  // RecNo counts from 0, so MaterialId 9 is the second row.
  QCOMPARE(t.RecNo(), 1);
  QCOMPARE(t.FieldText(QStringLiteral("Remark")), QStringLiteral("O'Brien \\ 引号"));
  t.SetFieldValue(QStringLiteral("Amount"), 4);  // browse → edit
  QCOMPARE(t.State(), TDataSetState::Edit);
  t.Cancel();  // restores the row
  // Amount was never set on this row, so after Cancel it is null again.
  QVERIFY(t.FieldIsNull(QStringLiteral("Amount")));
  QVERIFY(!t.Locate(QStringLiteral("MaterialId"), 99));
  // Text that cannot be converted to the field's type, and an unknown field name, both throw
  // EKorvathError.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, t.SetFieldValue(QStringLiteral("Amount"), QStringLiteral("abc")));
  QVERIFY_THROWS_EXCEPTION(EKorvathError, t.FieldValue(QStringLiteral("NoSuchField")));
  // Delete removes the current row (MaterialId 9), leaving 7 and 10.
  t.Delete();
  QCOMPARE(t.RecordCount(), 2);
  QCOMPARE(t.Value(1, QStringLiteral("MaterialId")).toInt(), 10);
  // iteration
  QList<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids << t.FieldInt(QStringLiteral("MaterialId"));
  QCOMPARE(ids, (QList<int>{7, 10}));
  // a grid edit goes through the same path
  QVERIFY(t.setData(t.index(0, 1), QStringLiteral("3.5"), Qt::EditRole));
  t.Post();
  QCOMPARE(t.Value(0, 1).toDouble(), 3.5);
  // The UserRole header data carries the field name.
  QCOMPARE(t.headerData(1, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("Amount"));
}

void TestCore::memTableRefusedPostKeepsRow() {
  TMemTable t;
  t.AddField(QStringLiteral("Amount"), TFieldType::Float);
  // When BeforePost throws, the post is refused and the row stays in insert state with its values,
  // so it can be corrected and posted again.
  t.BeforePost = [](TMemTable& tt) {
    if (tt.FieldDouble(QStringLiteral("Amount")) <= 0) throw EKorvathError(QStringLiteral("数量必须大于0"));
  };
  t.Append();
  t.SetFieldValue(QStringLiteral("Amount"), 0);
  QVERIFY_THROWS_EXCEPTION(EKorvathError, t.Post());
  QCOMPARE(t.State(), TDataSetState::Insert);
  t.SetFieldValue(QStringLiteral("Amount"), 1);
  t.Post();
  QCOMPARE(t.State(), TDataSetState::Browse);
}

void TestCore::sumDataSetField() {
  TMemTable t;
  t.AddField(QStringLiteral("Money"), TFieldType::Float);
  // Three rows are added, the middle one holding a null value; each Append posts the row before
  // it.
  for (const QVariant& v : {QVariant(1.5), QVariant(), QVariant(2.0)}) {
    t.Append();
    t.SetFieldValue(QStringLiteral("Money"), v);
  }
  t.Post();
  // Nulls count as zero, a missing field sums to 0, and the model overload gives the same total.
  QCOMPARE(SumDataSetField(&t, QStringLiteral("Money")), 3.5);
  QCOMPARE(SumDataSetField(&t, QStringLiteral("Missing")), 0.0);
  QCOMPARE(SumDataSetField(&t, QStringLiteral("Money")), SumDataSetField(static_cast<QAbstractItemModel*>(&t), QStringLiteral("Money")));
}

void TestCore::exportReadBack() {
  TScriptedMessages msgs;
  QTemporaryDir dir;
  QStandardItemModel model(3, 3);
  model.setHorizontalHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量")});
  const QVariant rows[3][3] = {{QStringLiteral("001"), QStringLiteral("螺丝'M8\""), 12.5},
                               {QStringLiteral("002"), QStringLiteral("垫片\\"), 3},
                               {QStringLiteral("003"), QVariant(), -1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) model.setData(model.index(r, c), rows[r][c], Qt::EditRole);
  QTableView view;
  view.setModel(&model);
  view.setColumnHidden(1, true);  // only visible columns are written

  // The queued name has no extension. ExportGridToExcel adds .xlsx, writes the file and hands it
  // to OpenDocument.
  msgs.fileNames.enqueue(dir.filePath(QStringLiteral("out")));
  const QString written = ExportGridToExcel(&view);
  QCOMPARE(written, dir.filePath(QStringLiteral("out.xlsx")));
  QCOMPARE(msgs.opened, QStringList{written});
  TSheetRows sheet = ReadXlsxFirstSheet(written);
  // The sheet has a header row plus three data rows. Numbers come back as numbers, so -1 reads
  // back as the double -1.0.
  QCOMPARE(sheet.size(), 4);
  QCOMPARE(sheet[0], (QVariantList{QStringLiteral("编码"), QStringLiteral("数量")}));
  QCOMPARE(sheet[1], (QVariantList{QStringLiteral("001"), 12.5}));
  QCOMPARE(sheet[3], (QVariantList{QStringLiteral("003"), -1.0}));

  // "@" writes every cell as text
  view.setColumnHidden(1, false);
  msgs.fileNames.enqueue(dir.filePath(QStringLiteral("text.xlsx")));
  // With the format @, every cell is written as text, so 12.5 reads back as the string 12.5.
  sheet = ReadXlsxFirstSheet(ExportGridToExcel(&view, QStringLiteral("@")));
  QCOMPARE(sheet[1], (QVariantList{QStringLiteral("001"), QStringLiteral("螺丝'M8\""), QStringLiteral("12.5")}));
  QCOMPARE(sheet[2][1], QVariant(QStringLiteral("垫片\\")));

  // the user cancels the file dialog: nothing written, nothing opened
  QCOMPARE(ExportGridToExcel(&view), QString());
  QCOMPARE(msgs.opened.size(), 2);
  QVERIFY(msgs.unexpected.isEmpty());

  // a broken spreadsheet is refused with a message, not a crash
  QFile bad(dir.filePath(QStringLiteral("bad.xlsx")));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("PK\x03\x04 not really a zip");
  bad.close();
  // A file that is not a valid spreadsheet makes ReadXlsxFirstSheet throw EKorvathError.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, ReadXlsxFirstSheet(bad.fileName()));
}

void TestCore::exportRefusesWithoutData() {
  TScriptedMessages msgs;
  QTableView view;
  try {
    // A view without a model has no data to export, so the call throws with this message.
    ExportGridToExcel(&view);
    QFAIL("expected an error");
  } catch (const EKorvathError& e) {
    QCOMPARE(e.Message(), QStringLiteral("没有可以导出的数据！"));
  }
}

void TestCore::dateFormats() {
  const QDateTime dt(QDate(2016, 3, 7), QTime(9, 5, 30));
  QCOMPARE(DateToStr(dt.date()), QStringLiteral("2016-03-07"));
  QCOMPARE(TimeToStr(dt.time(), false), QStringLiteral("09:05"));
  QCOMPARE(TimeToStr(dt.time(), true), QStringLiteral("09:05:30"));
  QCOMPARE(DateTimeToFullStr(dt), QStringLiteral("2016-03-07 09:05:30"));
  QCOMPARE(StrToDateTime(QStringLiteral("2016-03-07 09:05:30")), dt);
  // A date alone reads as midnight, and text in any other format gives an invalid QDateTime.
  QCOMPARE(StrToDateTime(QStringLiteral("2016-03-07")), QDateTime(QDate(2016, 3, 7), QTime(0, 0)));
  QVERIFY(!StrToDateTime(QStringLiteral("07/03/2016x")).isValid());
  const TSqlDialect& d = TSqlDialect::For(QXDBT_SQLITE);
  // The range is half-open: the end date is covered by comparing below the next day's midnight.
  QCOMPARE(d.DateRange(QStringLiteral("BillDate"), QDate(2016, 3, 1), QDate(2016, 3, 31)),
           QStringLiteral("BillDate >= '2016-03-01 00:00:00' and BillDate < '2016-04-01 00:00:00'"));
  // The ACCESS dialect wraps date literals in # signs.
  QCOMPARE(TSqlDialect::For(QXDBT_ACCESS).DateLiteral(dt), QStringLiteral("#2016-03-07 09:05:30#"));
}

QTEST_MAIN(TestCore)
#include "test_core.moc"
