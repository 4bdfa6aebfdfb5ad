// The list query's parts and the query builder's conditions (no database).
#include "KorvathError.h"
#include "KorvathLookup.h"
#include "QXUtils.h"
#include "TListQuery.h"
#include "TSqlDialect.h"

#include <QtTest>

Q_DECLARE_METATYPE(TFindTerm)

class TestListQuery : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void splitAndCompose_data();
  void splitAndCompose();
  void findFilter_data();
  void findFilter();
  void findFilterRefusals_data();
  void findFilterRefusals();
  void fieldKinds();
  void pickerQueries();
};

// Each row gives the filter already in WhereStr before splitting, the statement to split, the
// three parts expected from it, and the text BuildSQL composes from those parts.
void TestListQuery::splitAndCompose_data() {
  QTest::addColumn<QString>("filter");  // given at creation
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("select");
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("composed");
  QTest::newRow("three parts") << "" << "select * from Vendor WHERE VendorId>3 ORDER BY VendorName"
                               << "select * from Vendor " << " VendorId>3 " << " VendorName"
                               << "select * from Vendor   WHERE VendorId>3  ORDER BY VendorName";
  // With no upper-case WHERE in the statement, the filter set beforehand stays as the where part,
  // and BuildSQL wraps it in a WHERE with blanks around it.
  QTest::newRow("no WHERE keeps the filter") << "VendorId=2" << "select * from Vendor ORDER BY VendorName"
                                             << "select * from Vendor " << "VendorId=2" << " VendorName"
                                             << "select * from Vendor   WHERE VendorId=2  ORDER BY VendorName";
  // A filter starting with "and" loses that word when composed: "and x=1" becomes " WHERE  x=1 ".
  // An empty order part adds no ORDER BY.
  QTest::newRow("and-clause") << "and x=1" << "select * from T" << "select * from T" << "and x=1" << ""
                              << "select * from T  WHERE  x=1 ";
  // A where part of only blanks composes with no WHERE keyword at all, so the query lists every
  // row.
  QTest::newRow("blank where part") << "" << "SELECT * FROM Vendor WHERE   ORDER BY VendorName"
                                    << "SELECT * FROM Vendor " << "   " << " VendorName"
                                    << "SELECT * FROM Vendor    ORDER BY VendorName";
  // Only the upper-case keywords split the text. A lower-case where stays in the select part, and
  // the where part comes out empty.
  QTest::newRow("lower case is no separator") << "" << "select * from T where a=1" << "select * from T where a=1" << ""
                                              << "" << "select * from T where a=1  ";
}

// SplitSQLText fills the parts of t in place. The filter is put into WhereStr first to show
// whether splitting keeps it or replaces it.
void TestListQuery::splitAndCompose() {
  QFETCH(QString, filter);
  QFETCH(QString, sql);
  TSQLText t;
  t.WhereStr = filter;
  SplitSQLText(sql, t);
  QTEST(t.SelectStr, "select");
  QTEST(t.WhereStr, "where");
  QTEST(t.OrderStr, "order");
  QTEST(BuildSQL(t), "composed");
}

void TestListQuery::findFilter_data() {
  QTest::addColumn<QList<TFindTerm>>("terms");
  QTest::addColumn<QString>("filter");
  using K = TFindFieldKind;
  // A term holds the field name, caption, kind, the operator by its shown name, and the typed
  // value. The shown operator name reaches SQL through ConvertOperator.
  const TFindTerm contains{"MaterialName", QStringLiteral("名称"), K::Text, QStringLiteral("包含"), "ab"};
  const TFindTerm ge{"Amount", QStringLiteral("数量"), K::Number, QStringLiteral("大于或等于"), "5"};
  const TFindTerm date{"BillDate", QStringLiteral("日期"), K::DateTime, QStringLiteral("等于"), "2016-01-01"};
  // 包含 becomes LIKE, with the value wrapped in % and '!' declared as the escape sign.
  QTest::newRow("contains") << QList<TFindTerm>{contains} << "MaterialName LIKE '%ab%' ESCAPE '!'";
  QTest::newRow("number") << QList<TFindTerm>{ge} << "Amount>=5";
  QTest::newRow("date") << QList<TFindTerm>{date} << "BillDate='2016-01-01'";
  // Complete terms are joined with a lower-case "and".
  QTest::newRow("joined") << QList<TFindTerm>{contains, ge} << "MaterialName LIKE '%ab%' ESCAPE '!' and Amount>=5";
  TFindTerm noValue = ge;
  noValue.value.clear();
  // A term with no value ends the list. The date term after it is dropped as well, not just the
  // empty one.
  QTest::newRow("second row without value") << QList<TFindTerm>{contains, noValue, date} << "MaterialName LIKE '%ab%' ESCAPE '!'";
  TFindTerm noOp = contains;
  noOp.op.clear();
  // A missing operator in the first term gives an empty filter, even though the second term is
  // complete.
  QTest::newRow("first row without operator") << QList<TFindTerm>{noOp, ge} << "";
  TFindTerm quote{"VendorName", QStringLiteral("名称"), K::Text, QStringLiteral("不等于"), "O'Brien\\"};
  // For the MySQL dialect the single quote is doubled, and the backslash is kept as it was typed.
  QTest::newRow("quote and backslash") << QList<TFindTerm>{quote} << "VendorName<>'O''Brien\\'";
  TFindTerm likeQuote{"VendorName", QStringLiteral("名称"), K::Text, QStringLiteral("包含"), "a' or 1=1 --"};
  QTest::newRow("contains with quote") << QList<TFindTerm>{likeQuote} << "VendorName LIKE '%a'' or 1=1 --%' ESCAPE '!'";
  // what a user types into 包含 is matched literally
  TFindTerm wild{"MaterialCode", QStringLiteral("编码"), K::Text, QStringLiteral("包含"), "5%_A\\1!"};
  // Worked: 5%_A\1! becomes 5!%!_A\1!!. Each %, _ and ! gets a ! in front of it, so only the outer
  // % signs act as wildcards.
  QTest::newRow("contains wildcards") << QList<TFindTerm>{wild} << "MaterialCode LIKE '%5!%!_A\\1!!%' ESCAPE '!'";
  TFindTerm boolean{"Active", QStringLiteral("有效"), K::Boolean, QStringLiteral("等于"), QStringLiteral("是")};
  // The Boolean text 是 is written as 1.
  QTest::newRow("boolean") << QList<TFindTerm>{boolean} << "Active=1";
  TFindTerm negative{"Amount", QStringLiteral("数量"), K::Number, QStringLiteral("小于"), " -2.5 "};
  // Number values are trimmed first: " -2.5 " gives Amount<-2.5.
  QTest::newRow("negative number") << QList<TFindTerm>{negative} << "Amount<-2.5";
}

void TestListQuery::findFilter() {
  QFETCH(QList<TFindTerm>, terms);
  // These filters use the MySQL dialect; the refusals below use SQLite.
  QTEST(BuildFindFilter(terms, TSqlDialect::For(QXDBT_MYSQL)), "filter");
}

// A value that its field kind cannot take makes BuildFindFilter throw instead of quoting the
// value. The test checks the message the user sees.
void TestListQuery::findFilterRefusals_data() {
  QTest::addColumn<TFindTerm>("term");
  QTest::addColumn<QString>("message");
  QTest::newRow("text in a number") << TFindTerm{"Amount", QStringLiteral("数量"), TFindFieldKind::Number, QStringLiteral("等于"), "5 or 1=1"}
                                    << QStringLiteral("“数量”的值必须是数字！");
  // Only plain decimals pass, so exponent notation such as 1e3 is refused.
  QTest::newRow("exponent") << TFindTerm{"Amount", QStringLiteral("数量"), TFindFieldKind::Number, QStringLiteral("等于"), "1e3"}
                            << QStringLiteral("“数量”的值必须是数字！");
  QTest::newRow("boolean") << TFindTerm{"Active", QStringLiteral("有效"), TFindFieldKind::Boolean, QStringLiteral("等于"), "maybe"}
                           << QStringLiteral("“有效”的值必须是是或否！");
}

void TestListQuery::findFilterRefusals() {
  QFETCH(TFindTerm, term);
  QFETCH(QString, message);
  // got stays empty when nothing is thrown, so a missing refusal fails the comparison.
  QString got;
  try {
    BuildFindFilter({term}, TSqlDialect::For(QXDBT_SQLITE));
  } catch (const EKorvathError& e) {
    got = e.Message();
  }
  QCOMPARE(got, message);
}

void TestListQuery::fieldKinds() {
  QCOMPARE(ConvertOperator(QStringLiteral("大于或等于")), QStringLiteral(">="));
  QCOMPARE(ConvertOperator(QStringLiteral("包含")), QStringLiteral("%"));
  // An operator name the list does not know maps to an empty string.
  QCOMPARE(ConvertOperator(QStringLiteral("像")), QString());
  QCOMPARE(FindOperatorNames().size(), 7);
  // catalogue types first, then what the query reported
  QCOMPARE(FindFieldKind("VendorName", QMetaType::UnknownType), TFindFieldKind::Text);
  QCOMPARE(FindFieldKind("PurchasePrice", QMetaType::QString), TFindFieldKind::Number);  // Currency
  QCOMPARE(FindFieldKind("BillDate", QMetaType::QString), TFindFieldKind::DateTime);
  // Active counts as Boolean even though the query reports a 64-bit integer.
  QCOMPARE(FindFieldKind("Active", QMetaType::LongLong), TFindFieldKind::Boolean);
  QCOMPARE(FindFieldKind("TotalQty", QMetaType::Double), TFindFieldKind::Number);
  QCOMPARE(FindFieldKind("Unit2Name", QMetaType::QString), TFindFieldKind::Text);
}

void TestListQuery::pickerQueries() {
  // the condition travels as its own part, so a value holding WHERE cannot cut it
  const QString cond = MaterialPickerCondition("Barcode", QStringLiteral("x' WHERE ORDER BY"));
  // Worked: the value's quote is doubled and the value sits inside LIKE '%…%', so its WHERE and
  // ORDER BY stay text. The OR IS NULL is kept inside the parentheses.
  QCOMPARE(cond, QStringLiteral("(Barcode LIKE '%x'' WHERE ORDER BY%' ESCAPE '!' OR Barcode IS NULL)"));
  const TBaseInfoQuery m = BaseInfoQuery(biMaterial, cond);
  // The condition goes into WhereStr, and BuildSQL places it between the vwMBatch select and the
  // ORDER BY MaterialName.
  QCOMPARE(BuildSQL(m.sql), QStringLiteral("SELECT * FROM vwMBatch   WHERE ") + cond + QStringLiteral("  ORDER BY MaterialName"));
  QCOMPARE(m.caption, QStringLiteral("物料"));
  // A null value gives the pattern %%, which matches any non-null barcode, and the IS NULL branch
  // adds the rest.
  QCOMPARE(MaterialPickerCondition("Barcode", QVariant()), QStringLiteral("(Barcode LIKE '%%' ESCAPE '!' OR Barcode IS NULL)"));
  // an empty condition lists every row
  QCOMPARE(BuildSQL(BaseInfoQuery(biVendor, "  ").sql), QStringLiteral("SELECT * FROM Vendor    ORDER BY VendorName"));
  // the store picker ignores a condition: it offers the operator's own stores only
  QCOMPARE(BaseInfoQuery(biStore, "ignored").sql.WhereStr.trimmed(), QStringLiteral("1=0"));
  QCOMPARE(BaseInfoQuery(biEmployee, {}).caption, QStringLiteral("员工"));
  // Asking for the biBrand picker throws EKorvathError.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, BaseInfoQuery(biBrand, {}));
  // A field name that is not a plain name is refused, not pasted into the condition.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, MaterialPickerCondition("Barcode) OR (1=1", "x"));
  // result lines: read by name, numbers that do not parse give 0
  const TMaterialInfo info = MaterialInfoFromSelection(
      {"MaterialId=12", "MaterialCode=C1", "MaterialName=A=B", "BatchId=", "PurchasePrice=12.5", "Weight=abc", "UnitName=个"});
  QCOMPARE(info.MaterialId, 12);
  // Only the first = splits a line, so MaterialName=A=B gives the name A=B.
  QCOMPARE(info.MaterialName, QStringLiteral("A=B"));
  QCOMPARE(info.MaterialCode, QString());  // not taken from the picker
  // "BatchId=" with nothing after it gives 0, as "Weight=abc" does below.
  QCOMPARE(info.BatchId, 0);
  QCOMPARE(info.PurchasePrice, TCurrency::FromString(QStringLiteral("12.5")));
  QCOMPARE(info.Weight, 0.0);
  // An empty selection leaves MaterialId at 0.
  QCOMPARE(MaterialInfoFromSelection({}).MaterialId, 0);
}

QTEST_MAIN(TestListQuery)
#include "test_listquery.moc"
