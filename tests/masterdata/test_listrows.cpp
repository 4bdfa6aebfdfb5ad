// The rows of a list kept column by column: every value comes back as it was read (type,
// NULL and its type, text), whatever mix of types a column brings; equal texts share one
// string; a load through the agent gives the same cells as the agent's row-by-row read
// on SQLite and MariaDB; calculated fields see the fields before them.
#include "KorvathError.h"
#include "SchemaSupport.h"
#include "TDBAgent.h"
#include "TListRows.h"

#include <QtTest>

namespace {
// Builds a NULL QVariant that still carries a type, as a database read gives for a NULL cell.
QVariant Null(QMetaType::Type type) { return QVariant(QMetaType(type)); }

// Same type, same NULL, same value.
void CompareCell(const QVariant& got, const QVariant& want, const QString& where) {
  // Type and nullness are checked on their own, because == alone may find, for example, an Int 1
  // equal to a Double 1.0.
  QVERIFY2(got.metaType() == want.metaType(),
           qPrintable(QStringLiteral("%1: type %2, expected %3").arg(where, got.metaType().name(), want.metaType().name())));
  QVERIFY2(got.isNull() == want.isNull(), qPrintable(where + QStringLiteral(": NULL differs")));
  QVERIFY2(got == want, qPrintable(QStringLiteral("%1: %2, expected %3").arg(where, got.toString(), want.toString())));
}
}  // namespace

class TestListRows : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void columnGivesBackWhatCame_data();
  void columnGivesBackWhatCame();
  void equalTextsShareOneString();
  void loadEqualsTheRowByRowRead();
  void calculatedFields();

private:
  // FDB and FMsg live for the whole test case. A is the agent that PrepareTestSchema returns for
  // FDB, and every test reads through it.
  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  TDBAgent* A = nullptr;
};

void TestListRows::initTestCase() {
  FMsg = std::make_unique<TScriptedMessages>();
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  A = PrepareTestSchema(*FDB);
  QVERIFY(A);
  // Four bills, each with one detail line. Together they give a repeated code A1, a quote, a
  // backslash, NULL and empty remarks, a NULL price, and negative and zero values.
  struct Bill { const char* code; QDateTime date; const char* remark; const char* amount; const char* price; };
  const Bill bills[] = {
      {"A1", QDateTime(QDate(2016, 3, 7), QTime(0, 0)), "一号", "1", "0.1"},
      {"O'Brien", QDateTime(QDate(2016, 3, 8), QTime(9, 15, 30)), nullptr, "2", nullptr},
      {"A\\3", QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)), "", "3", "1234567.89"},
      {"A1", QDateTime(QDate(2017, 1, 1), QTime(0, 0)), "一号", "-4", "0"},
  };
  int item = 0;
  for (const Bill& b : bills) {
    // CreateDate reuses %2, so it equals BillDate. A missing remark is written as the literal
    // NULL, not as quoted text.
    A->ExecSQL(QStringLiteral("insert into MDocument(BillCode, BillDate, MainRemark, CreatorId, CreateDate) values(%1, %2, %3, 1, %2)")
                   .arg(QuotedStr(QString::fromLatin1(b.code)), A->Dialect().DateLiteral(b.date),
                        b.remark ? QuotedStr(QString::fromUtf8(b.remark)) : QStringLiteral("NULL")));
    // The identity of the bill just inserted links its detail line to it.
    const int bill = A->GetIdentity();
    // ItemNo runs 1 to 4 in insertion order, and the queries below order by it. The amount and
    // price texts go in unquoted, as numbers.
    A->ExecSQL(QStringLiteral("insert into MDocumentDetail(BillId, ItemNo, MovementId, DebitCredit, Amount, Price) "
                              "values(%1, %2, 101, 'S', %3, %4)")
                   .arg(SqlNum(bill), SqlNum(++item), QLatin1String(b.amount), b.price ? QLatin1String(b.price) : QLatin1String("NULL")));
  }
}

void TestListRows::cleanupTestCase() {
  FMsg.reset();
  FDB.reset();
}

void TestListRows::columnGivesBackWhatCame_data() {
  QTest::addColumn<QVariantList>("values");
  const QVariant nullInt = Null(QMetaType::Int), nullText = Null(QMetaType::QString), nullDouble = Null(QMetaType::Double);
  // NULL as both the first and the last value checks that a column can start and end without a
  // value.
  QTest::newRow("whole numbers, NULL first and last") << QVariantList{nullInt, 1, -7, nullInt, 2147483647};
  // 1<<40 needs more than 32 bits, so it must come back as a LongLong, not an Int.
  QTest::newRow("long whole numbers") << QVariantList{qint64(1) << 40, Null(QMetaType::LongLong), qint64(-3)};
  QTest::newRow("doubles") << QVariantList{0.1, nullDouble, -1234567.8901, 0.0};
  QTest::newRow("Booleans") << QVariantList{true, false, Null(QMetaType::Bool), true};
  QTest::newRow("texts: empty, NULL, quotes, repeated")
      << QVariantList{QStringLiteral("甲"), QString(""), nullText, QStringLiteral("O'Brien\\"), QStringLiteral("甲"), QStringLiteral("甲"), nullText};
  QTest::newRow("dates and times") << QVariantList{QDate(2016, 2, 29), Null(QMetaType::QDate), QDate(1900, 1, 1)};
  QTest::newRow("date-times") << QVariantList{QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)), Null(QMetaType::QDateTime)};
  QTest::newRow("only NULLs") << QVariantList{nullDouble, nullDouble, nullDouble};
  // An invalid QVariant, with no type at all, must come back invalid rather than as a typed NULL.
  QTest::newRow("a value without a type") << QVariantList{1.5, QVariant(), 2.5};
  // SQLite keeps any value in any column: a column may change its type on the way
  QTest::newRow("type changes after rows") << QVariantList{qint64(5), qint64(6), QStringLiteral("7"), 8.5, nullInt, nullText};
  // Texts that may be shared, followed by an Int: the column must still give back each text and
  // the Int.
  QTest::newRow("texts, then a number") << QVariantList{QStringLiteral("a"), nullText, QStringLiteral("b"), QStringLiteral("a"), 5, nullText};
  // NULLs of different types each keep their own type.
  QTest::newRow("NULL types change") << QVariantList{nullInt, nullText, 3, nullInt};
  // Byte arrays and times come back unchanged, NULL included.
  QTest::newRow("other types as they came") << QVariantList{QByteArray("\x01\x02"), Null(QMetaType::QByteArray), QTime(8, 30)};
}

void TestListRows::columnGivesBackWhatCame() {
  QFETCH(QVariantList, values);
  TListColumn column;
  for (const QVariant& v : values) column.Append(v);
  // Finish closes the column after the last Append and before any read.
  column.Finish();
  QCOMPARE(column.Size(), values.size());
  for (int r = 0; r < values.size(); ++r) CompareCell(column.Value(r), values[r], QStringLiteral("row %1").arg(r));
  // A row outside 0..Size()-1, past the end or below zero, gives an invalid QVariant.
  QVERIFY(!column.Value(values.size()).isValid());
  QVERIFY(!column.Value(-1).isValid());
}

void TestListRows::equalTextsShareOneString() {
  // few distinct texts (store names) share; mostly distinct ones (bill codes) are kept,
  // and a column that stopped sharing still gives every text back
  TListColumn stores, codes;
  const int rows = 20000;
  for (int r = 0; r < rows; ++r) {
    // Store names repeat in a cycle of three. Bill codes change every two rows, so half of the
    // 20000 codes are distinct.
    stores.Append(QStringLiteral("库%1").arg(r % 3));
    codes.Append(QStringLiteral("CC%1").arg(r / 2));
  }
  // Compares the addresses of the string data: equal pointers mean one shared string, not just
  // equal text.
  const auto data = [](const TListColumn& c, int r) { return c.Value(r).toString().constData(); };
  QCOMPARE(data(stores, 0), data(stores, 3));
  QCOMPARE(data(stores, 0), data(stores, rows - 2));  // 19998 = 3 × 6666
  QCOMPARE(data(stores, 1), data(stores, rows - 1));
  QVERIFY(data(stores, 0) != data(stores, 1));
  // Even after the codes column stopped sharing, a code equal to the one in the row just before
  // shares its data.
  QCOMPARE(data(codes, rows - 2), data(codes, rows - 1));  // the same text in the row before
  // Shared or not, every row reads back its own text.
  for (int r = 0; r < rows; ++r) {
    QCOMPARE(stores.Value(r).toString(), QStringLiteral("库%1").arg(r % 3));
    QCOMPARE(codes.Value(r).toString(), QStringLiteral("CC%1").arg(r / 2));
  }
}

void TestListRows::loadEqualsTheRowByRowRead() {
  const QString sql = QStringLiteral(
      "select d.BillId, d.BillCode, d.BillDate, d.MainRemark, l.Amount, l.Price, l.StoreId from MDocument d "
      "inner join MDocumentDetail l on l.BillId=d.BillId order by l.ItemNo");
  QSqlRecord fields;
  // The agent's row-by-row read is the reference, and fields receives its column names.
  const QList<QSqlRecord> want = A->ReadRows(sql, true, &fields);
  QCOMPARE(want.size(), 4);
  TListRowsModel rows;
  LoadListRows(*A, sql, rows);
  QCOMPARE(rows.rowCount(), want.size());
  // One model column per result field, with each header holding the field name.
  QCOMPARE(rows.columnCount(), fields.count());
  for (int c = 0; c < fields.count(); ++c) {
    QCOMPARE(rows.record().fieldName(c), fields.fieldName(c));
    QCOMPARE(rows.headerData(c, Qt::Horizontal).toString(), fields.fieldName(c));
    for (int r = 0; r < want.size(); ++r)
      CompareCell(rows.data(rows.index(r, c)), want[r].value(c), QStringLiteral("%1 row %2").arg(fields.fieldName(c)).arg(r));
  }
  // Value finds a field whatever its letter case: billcode finds BillCode. An unknown name gives a
  // null value.
  QCOMPARE(rows.Value(1, QStringLiteral("billcode")).toString(), QStringLiteral("O'Brien"));
  QVERIFY(rows.Value(1, QStringLiteral("Price")).isNull());
  QVERIFY(rows.Value(0, QStringLiteral("NoSuchField")).isNull());

  // a failing statement leaves the rows as they were
  FMsg->Clear();
  // The failing load throws ESqlError and reports one error, and the model keeps the four rows
  // loaded before.
  QVERIFY_THROWS_EXCEPTION(ESqlError, LoadListRows(*A, QStringLiteral("select NoSuchColumn from MDocument"), rows));
  QCOMPARE(FMsg->Texts("error").size(), 1);
  QVERIFY(FMsg->Texts("error").first().startsWith(QStringLiteral("错误002：SQL语句错误！")));
  QCOMPARE(rows.rowCount(), want.size());
  QCOMPARE(rows.Value(3, QStringLiteral("BillCode")).toString(), QStringLiteral("A1"));

  // an empty result still brings its fields
  LoadListRows(*A, QString(sql).replace(QStringLiteral(" order by"), QStringLiteral(" where 1=0 order by")), rows);
  QCOMPARE(rows.rowCount(), 0);
  QCOMPARE(rows.columnCount(), fields.count());
}

void TestListRows::calculatedFields() {
  // a new field reading one of the result, a later one reading it, and a field of the
  // result replaced by a value computed from its own
  TListRowsModel rows;
  // Calculated fields are set before loading. Each function gets the model and a row, and reads
  // other fields through Value.
  rows.SetCalcFields({
      {QStringLiteral("Twice"), QMetaType::Double,
       [](const TListRowsModel& m, int r) {
         const QVariant a = m.Value(r, QStringLiteral("Amount"));
         return a.isNull() ? Null(QMetaType::Double) : QVariant(a.toDouble() * 2);
       }},
      {QStringLiteral("TwicePlusOne"), QMetaType::Double, [](const TListRowsModel& m, int r) { return QVariant(m.Value(r, QStringLiteral("Twice")).toDouble() + 1); }},
      {QStringLiteral("Price"), QMetaType::Double,
       [](const TListRowsModel& m, int r) {
         const QVariant p = m.Value(r, QStringLiteral("Price"));
         return p.isNull() ? Null(QMetaType::Double) : QVariant(p.toDouble() * 10);
       }},
  });
  LoadListRows(*A, QStringLiteral("select l.ItemNo, l.Amount, l.Price from MDocumentDetail l order by l.ItemNo"), rows);
  // Worked: three result columns plus Twice and TwicePlusOne make five. Price replaces its column,
  // so it stays at index 2.
  QCOMPARE(rows.columnCount(), 5);
  QCOMPARE(rows.FieldIndex(QStringLiteral("Price")), 2);
  // The amounts 1, 2, 3 and -4, doubled.
  const double twice[] = {2, 4, 6, -8};
  // The prices 0.1, NULL, 1234567.89 and 0, each times ten; NULL stays NULL.
  const QVariant price[] = {1.0, Null(QMetaType::Double), 12345678.9, 0.0};
  for (int r = 0; r < 4; ++r) {
    QCOMPARE(rows.Value(r, QStringLiteral("Twice")).toDouble(), twice[r]);
    QCOMPARE(rows.Value(r, QStringLiteral("TwicePlusOne")).toDouble(), twice[r] + 1);
    const QVariant p = rows.Value(r, QStringLiteral("Price"));
    QCOMPARE(p.isNull(), price[r].isNull());
    // qFuzzyCompare is not meant for 0.0, so a zero price is checked exactly.
    if (!p.isNull()) QVERIFY(qFuzzyCompare(p.toDouble(), price[r].toDouble()) || (p.toDouble() == 0 && price[r].toDouble() == 0));
  }
  // a later load computes them again; Clear empties
  LoadListRows(*A, QStringLiteral("select l.ItemNo, l.Amount, l.Price from MDocumentDetail l where l.ItemNo=2"), rows);
  QCOMPARE(rows.rowCount(), 1);
  // Worked: ItemNo 2 has amount 2, so Twice is 4 and TwicePlusOne is 5.
  QCOMPARE(rows.Value(0, QStringLiteral("TwicePlusOne")).toDouble(), 5.0);
  rows.Clear();
  QCOMPARE(rows.rowCount(), 0);
  // After Clear, the calculated columns are gone from the count too.
  QCOMPARE(rows.columnCount(), 0);
}

QTEST_MAIN(TestListRows)
#include "test_listrows.moc"
