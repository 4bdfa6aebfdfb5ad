// The material import on a real database: spreadsheets made at run time by the xlsx
// writer and files saved by LibreOffice Calc, imported through the 数据导入 window and
// through the import itself; each row one transaction, the stop rules and messages, the
// opening stock as the previous month's settlement and then on hand, the check pass.
#include "ImportSupport.h"
#include "SchemaSupport.h"
#include "TMaterialImport.h"
#include "TfrmImportData.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
using TRows = QList<QVariantList>;
// Wraps a UTF-8 literal as a QString QVariant, so WriteBook stores it as a text cell and not as a
// number.
QVariant S(const char* text) { return QString::fromUtf8(text); }
// Because it is an invalid QVariant, WriteBook skips it and leaves nothing in that cell.
const QVariant E;  // an empty cell
}  // namespace

// Each database test starts with `if (!A) return;`. Messages shown by the code under test are read
// back through FMsgs: its Texts, Last and records.
class TestMaterialImport : public TSchemaTest {
  Q_OBJECT
private Q_SLOTS:
  // Each test runs as operator 1 and starts with no authorized stores. The checks on CreatorId =
  // 1, on PV_StoreOperator with OperatorId = 1, and on FAuthorizedStores being empty or holding
  // one new id all rely on this.
  void init() {
    StartSchemaTest();
    if (!A) return;
    App->FOprID = 1;
    App->FAuthorizedStores.clear();
  }
  // Paired with StartSchemaTest in init, so every test gets its own
  // StartSchemaTest/FinishSchemaTest round.
  void cleanup() { FinishSchemaTest(); }

  void savedFiles_data();
  void savedFiles();
  void numericCellsStayExact();
  void noUnitColumnStopsAtFirstNamedRow();
  void missingUnitStopsAndEarlierRowsStay();
  void duplicatesByNameAndSpecSkipped();
  void storeWithoutQuantityGetsHeaderOnly();
  void openingPeriodIsThePreviousMonth_data();
  void openingPeriodIsThePreviousMonth();
  void failedRowLeavesNothingBehind();
  void storeWithHistoryRefused_data();
  void storeWithHistoryRefused();
  void badNumberStopsAtItsRow();
  void checkListsEveryProblemAndWritesNothing();
  void windowWhileRunning();
  void damagedFileInWindow_data();
  void damagedFileInWindow();

private:
  // FBooks only grows, so the files are named book1.xlsx, book2.xlsx and so on, and no book
  // overwrites another. A failed write returns an empty path.
  QString Book(const TRows& rows) {
    const QString path = FFiles.filePath(QStringLiteral("book%1.xlsx").arg(++FBooks));
    return WriteBook(path, rows);
  }
  // Builds "select count(*) from T", adding " where …" only when a condition is given. The
  // fallback -1 cannot be mistaken for a real count of 0.
  int Count(const QString& table, const QString& where = {}) {
    return A->GetFieldInt(QStringLiteral("select count(*) from %1%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where), -1);
  }
  QString Str(const QString& sql) { return A->GetFieldStr(sql, QStringLiteral("<none>")); }
  // Returns 0 when there is no such material, so callers check for a value above 0.
  int MaterialId(const QString& name) {
    return A->GetFieldInt(QStringLiteral("select MaterialId from Material where MaterialName=%1").arg(QuotedStr(name)), 0);
  }
  // imports a file through the window, as 打开 and 导入 do
  void ImportInWindow(const QString& path) {
    // QVERIFY inside this helper returns only from the helper. If opening fails, the caller goes
    // on, and its own later checks fail instead.
    TfrmImportData w;
    QVERIFY(w.OpenFile(path));
    QTest::mouseClick(w.btnImport, Qt::LeftButton);
  }
  // Skips the window and feeds the rows read by ReadSheetFile straight to TMaterialImport. The
  // result is checked through the returned TImportResult (Stopped, StopMessage, Imported) rather
  // than through FMsgs.
  TImportResult Run(const TRows& rows) {
    TMaterialImport import(*A, ReadSheetFile(Book(rows)));
    return import.Run();
  }

  // Holds every book and copied fixture for the whole run. Its files are removed with it when the
  // test object goes.
  QTemporaryDir FFiles;
  int FBooks = 0;
};

// the same two materials saved by LibreOffice Calc as .xlsx (and with its extension in
// capitals), as .xls, and as GB18030 text
void TestMaterialImport::savedFiles_data() {
  QTest::addColumn<QString>("fixture");
  QTest::addColumn<QString>("savedAs");
  QTest::newRow("xlsx") << QStringLiteral("lo_materials.xlsx") << QStringLiteral("物料.xlsx");
  QTest::newRow("XLSX in capitals") << QStringLiteral("lo_materials.xlsx") << QStringLiteral("物料.XLSX");
  QTest::newRow("xls") << QStringLiteral("lo_materials.xls") << QStringLiteral("物料.xls");
  QTest::newRow("csv gb18030") << QStringLiteral("gb18030_materials.csv") << QStringLiteral("物料.csv");
}

void TestMaterialImport::savedFiles() {
  if (!A) return;
  QFETCH(QString, fixture);
  QFETCH(QString, savedAs);
  const QString path = FFiles.filePath(savedAs);
  // The fixture is copied under the name given in the data row, so the capital-letter extension is
  // what the window opens.
  QVERIFY(QFile::copy(FixturePath(fixture), path));
  ImportInWindow(path);
  // the count before the rebuild's own message
  QCOMPARE(FMsgs->Texts(), (QStringList{"已导入2条记录！", "已同步库存数据！"}));

  const int screw = MaterialId(QStringLiteral("不锈钢螺丝 M3×8"));
  const int wrench = MaterialId(QStringLiteral("活动扳手"));
  QVERIFY(screw > 0 && wrench > 0);
  QCOMPARE(Count(QStringLiteral("Material")), 2);  // the second sheet is not read
  // The code is a text cell with leading zeros, and they are kept.
  QCOMPARE(Str(QStringLiteral("select MaterialCode from Material where MaterialId=%1").arg(screw)), QStringLiteral("000123"));
  QCOMPARE(Str(QStringLiteral("select Barcode from Material where MaterialId=%1").arg(screw)), QStringLiteral("6901234567890"));
  // The date cell lands in Remark as the text "2016-03-07", not as its serial number.
  QCOMPARE(Str(QStringLiteral("select Remark from Material where MaterialId=%1").arg(screw)), QStringLiteral("2016-03-07"));
  QCOMPARE(Str(QStringLiteral("select Spec from Material where MaterialId=%1").arg(screw)), QStringLiteral("M3×8"));
  // In the fixture this code is typed as a number. It is stored as "100000", not in exponent form
  // or with decimals.
  QCOMPARE(Str(QStringLiteral("select MaterialCode from Material where MaterialId=%1").arg(wrench)), QStringLiteral("100000"));
  QCOMPARE(Str(QStringLiteral("select Remark from Material where MaterialId=%1").arg(wrench)), QStringLiteral("带\"引号\"和\\反斜杠"));
  // Prices keep four decimals: 23.456789 × 10000 = 234567.89, which rounds to raw 234568. The
  // screw's 1.5 gives 15000.
  QCOMPARE(TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select PurchasePrice from Material where MaterialId=%1").arg(wrench))),
           TCurrency::FromRaw(234568));  // four decimals
  QCOMPARE(TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select PurchasePrice from Material where MaterialId=%1").arg(screw))),
           TCurrency::FromRaw(15000));
  // CreatorId comes from App->FOprID, which init set to 1.
  QCOMPARE(A->GetFieldInt(QStringLiteral("select CreatorId from Material where MaterialId=%1").arg(screw), -1), 1);

  // the brand named twice is made once; each unit once
  QCOMPARE(Count(QStringLiteral("MPBrand")), 1);
  // Both materials point at the single 华丰 row.
  QCOMPARE(Count(QStringLiteral("Material"), QStringLiteral("BrandId=(select BrandId from MPBrand where BrandName='华丰')")), 2);
  QCOMPARE(Count(QStringLiteral("MPUnit"), QStringLiteral("UnitName in ('个','把')")), 2);

  // the store is made with the tree's defaults and given to the operator
  const int store = A->GetFieldInt(QStringLiteral("select StoreId from MStore where StoreName='主仓库'"), 0);
  QVERIFY(store > 0);
  // TopId 0 and Active 1 are the defaults checked for a store the import creates.
  QCOMPARE(A->GetFieldInt(QStringLiteral("select TopId from MStore where StoreId=%1").arg(store), -1), 0);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select Active from MStore where StoreId=%1").arg(store), -1), 1);
  QCOMPARE(Count(QStringLiteral("PV_StoreOperator"), QStringLiteral("StoreId=%1 and OperatorId=1").arg(store)), 1);
  // The new store is added both as a PV_StoreOperator row and to the in-memory list. The list
  // holds store ids as strings.
  QVERIFY(App->FAuthorizedStores.contains(QString::number(store)));

  // opening stock: one settlement of the previous month, its lines, then on hand
  const int period = TMaterialImport::OpeningPeriod(QDate::currentDate());
  QCOMPARE(Count(QStringLiteral("MSettle")), 1);
  QCOMPARE(A->GetFieldInt(QStringLiteral("select Period from MSettle where StoreId=%1").arg(store), 0), period);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select Amount from MSettleDetail where MaterialId=%1").arg(screw), -1), 100.0);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select Amount from MSettleDetail where MaterialId=%1").arg(wrench), -1), 5.0);
  // Stock on hand is summed per store and material, and it equals the settled amounts.
  QCOMPARE(A->GetFieldDou(QStringLiteral("select sum(Amount) from MStock where StoreId=%1 and MaterialId=%2").arg(store).arg(screw), -1), 100.0);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select sum(Amount) from MStock where StoreId=%1 and MaterialId=%2").arg(store).arg(wrench), -1), 5.0);

  // a second import of the same file skips both materials and adds no stock
  FMsgs->Clear();
  // Materials are matched by name and spec. On the second import both are skipped, the count
  // message says 0, and no second set of settlement lines appears.
  ImportInWindow(path);
  QCOMPARE(FMsgs->Texts(), (QStringList{"已导入0条记录！", "已同步库存数据！"}));
  QCOMPARE(Count(QStringLiteral("Material")), 2);
  QCOMPARE(Count(QStringLiteral("MSettleDetail")), 2);
}

void TestMaterialImport::numericCellsStayExact() {
  if (!A) return;
  // The number cells take the exact forms of their text: the barcode 6901234567890.0 becomes
  // "6901234567890", and the code 100000.0 becomes "100000". The spare unit 盒 is created and
  // referenced through Unit2Id.
  const TImportResult r = Run({{S("物料编码"), S("物料名称"), S("条形码"), S("单位"), S("采购价"), S("重量"), S("备用单位"), S("备用单位转换率")},
                                {S("000123"), S("螺母"), 6901234567890.0, S("个"), 1.23456, 0.125, S("盒"), 100.0},
                                {100000.0, S("垫圈"), S("6901234567891"), S("个"), E, E, E, E}});
  QVERIFY2(!r.Stopped, qPrintable(r.StopMessage));
  QCOMPARE(r.Imported, 2);
  QCOMPARE(Str(QStringLiteral("select MaterialCode from Material where MaterialName='螺母'")), QStringLiteral("000123"));
  QCOMPARE(Str(QStringLiteral("select Barcode from Material where MaterialName='螺母'")), QStringLiteral("6901234567890"));
  QCOMPARE(Str(QStringLiteral("select MaterialCode from Material where MaterialName='垫圈'")), QStringLiteral("100000"));
  // 1.23456 × 10000 = 12345.6, which rounds to raw 12346.
  QCOMPARE(TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select PurchasePrice from Material where MaterialName='螺母'"))), TCurrency::FromRaw(12346));
  QCOMPARE(A->GetFieldDou(QStringLiteral("select Weight from Material where MaterialName='螺母'"), -1), 0.125);
  QCOMPARE(A->GetFieldDou(QStringLiteral("select Unit2Rate from Material where MaterialName='螺母'"), -1), 100.0);
  QCOMPARE(Str(QStringLiteral("select UnitName from MPUnit where UnitId=(select Unit2Id from Material where MaterialName='螺母')")), QStringLiteral("盒"));
  // an empty number cell is no value
  QVERIFY(A->GetFieldVar(QStringLiteral("select PurchasePrice from Material where MaterialName='垫圈'")).isNull());
}

void TestMaterialImport::noUnitColumnStopsAtFirstNamedRow() {
  if (!A) return;
  // There is no 单位 column. Row 2 has no name and raises nothing. The stop comes at row 3, the
  // first named row, before anything is written.
  ImportInWindow(Book({{S("物料名称"), S("规格")}, {E, S("空行")}, {S("螺丝"), S("M3")}, {S("螺母"), S("M3")}}));
  // Exactly one message is expected, the error, with no count or rebuild message after it.
  QCOMPARE(FMsgs->records.size(), 1);
  QCOMPARE(FMsgs->records.first().kind, QStringLiteral("error"));
  QCOMPARE(FMsgs->Last(), QStringLiteral("必需录入单位！"));
  QCOMPARE(Count(QStringLiteral("Material")), 0);
}

// rows imported before the stop stay, and their count and the rebuild follow the stop
void TestMaterialImport::missingUnitStopsAndEarlierRowsStay() {
  if (!A) return;
  // Row 2 imports with stock 7. Row 3 has no unit and stops the run. Row 4 is valid but is never
  // reached.
  ImportInWindow(Book({{S("物料名称"), S("单位"), S("期初仓库"), S("期初库存")},
                       {S("螺丝"), S("个"), S("主仓库"), 7.0},
                       {S("螺母"), E, S("主仓库"), 3.0},
                       {S("垫圈"), S("个"), E, E}}));
  // The error comes first, then the count of the one row written before the stop, then the rebuild
  // message.
  QCOMPARE(FMsgs->Texts(), (QStringList{"必需录入单位！", "已导入1条记录！", "已同步库存数据！"}));
  QCOMPARE(FMsgs->records.first().kind, QStringLiteral("error"));
  QCOMPARE(Count(QStringLiteral("Material")), 1);
  QVERIFY(MaterialId(QStringLiteral("螺丝")) > 0);
  // Only row 2's 7 is on hand; row 3's 3.0 never reaches stock.
  QCOMPARE(A->GetFieldDou(QStringLiteral("select sum(Amount) from MStock"), -1), 7.0);
}

void TestMaterialImport::duplicatesByNameAndSpecSkipped() {
  if (!A) return;
  // a material already there without a spec (NULL)
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('只')"));
  // GetIdentity returns the id of the unit just inserted, which becomes this material's UnitId.
  // Spec is left NULL.
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, CreatorId, CreateDate) values ('螺丝', %1, 1, '2026-01-05 00:00:00')")
                 .arg(A->GetIdentity()));
  // The headers are in a different order from the other tests, and the import still finds each
  // column. Of the five rows, only the first M3 and the first M4 are new, so two are imported and
  // there are three materials in all.
  ImportInWindow(Book({{S("单位"), S("规格"), S("物料名称")},
                       {S("个"), S("M3"), S("螺丝")},
                       {S("个"), S("M3"), S("螺丝")},      // same name and spec: skipped
                       {S("个"), S("M4"), S("螺丝")},
                       {S("个"), E, S("螺丝")},            // empty spec equals the NULL one
                       {S("个"), S("  M4 "), S(" 螺丝")}}));  // trimmed, so the same again
  QCOMPARE(FMsgs->Texts(), (QStringList{"已导入2条记录！", "已同步库存数据！"}));
  QCOMPARE(Count(QStringLiteral("Material")), 3);
  QCOMPARE(Count(QStringLiteral("Material"), QStringLiteral("Spec='M3'")), 1);
  QCOMPARE(Count(QStringLiteral("Material"), QStringLiteral("Spec='M4'")), 1);
}

// One row gives a store with no quantity and the other gives 0.0. Together they expect one MSettle
// header for 二号库, created once although two rows name it, and no MSettleDetail line.
void TestMaterialImport::storeWithoutQuantityGetsHeaderOnly() {
  if (!A) return;
  const TImportResult r = Run({{S("物料名称"), S("单位"), S("期初仓库"), S("期初库存")},
                                {S("螺丝"), S("个"), S("二号库"), E},
                                {S("螺母"), S("个"), S("二号库"), 0.0}});
  QVERIFY2(!r.Stopped, qPrintable(r.StopMessage));
  QCOMPARE(r.Imported, 2);
  QCOMPARE(Count(QStringLiteral("MSettle"), QStringLiteral("StoreId=(select StoreId from MStore where StoreName='二号库')")), 1);
  QCOMPARE(Count(QStringLiteral("MSettleDetail")), 0);
}

void TestMaterialImport::openingPeriodIsThePreviousMonth_data() {
  QTest::addColumn<QDate>("today");
  QTest::addColumn<int>("period");
  // Periods are written as yyyymm. January falls back to December of the year before: 2017-01
  // gives 201612.
  QTest::newRow("January") << QDate(2017, 1, 15) << 201612;
  QTest::newRow("June") << QDate(2016, 6, 1) << 201605;
  // March 31 gives 201602 even though February has no 31st day, so the day of the month is not
  // carried over.
  QTest::newRow("March 31") << QDate(2016, 3, 31) << 201602;
  QTest::newRow("December") << QDate(2026, 12, 13) << 202611;
}

// This test needs no database, so it has no `if (!A)` guard.
void TestMaterialImport::openingPeriodIsThePreviousMonth() {
  QFETCH(QDate, today);
  QFETCH(int, period);
  QCOMPARE(TMaterialImport::OpeningPeriod(today), period);
}

// a row that fails after its material was written leaves nothing of itself: not the
// material, not the unit, brand or store it made
void TestMaterialImport::failedRowLeavesNothingBehind() {
  if (!A) return;
  // With MSettleDetail renamed, writing an opening line fails. Only row 3 has a quantity, so only
  // row 3 fails, after its material, unit 盒, brand 新品牌 and store 新仓库 were made.
  A->ExecSQL(QStringLiteral("alter table MSettleDetail rename to MSettleDetailAway"));
  const TImportResult r = Run({{S("物料名称"), S("单位"), S("品牌"), S("期初仓库"), S("期初库存")},
                                {S("螺丝"), S("个"), S("华丰"), E, E},
                                {S("螺母"), S("盒"), S("新品牌"), S("新仓库"), 4.0},
                                {S("垫圈"), S("个"), E, E, E}});
  // The table is renamed back before any check. A failing QVERIFY returns at once, so checking
  // first could leave the table renamed.
  A->ExecSQL(QStringLiteral("alter table MSettleDetailAway rename to MSettleDetail"));
  QVERIFY(r.Stopped);
  // Rows are counted with the header as row 1, so the third row reports 第3行. Row 4 is valid but is
  // never imported because the stop ends the run.
  QVERIFY2(r.StopMessage.startsWith(QStringLiteral("第3行导入失败")), qPrintable(r.StopMessage));
  QCOMPARE(r.Imported, 1);
  QCOMPARE(Count(QStringLiteral("Material")), 1);
  QVERIFY(MaterialId(QStringLiteral("螺丝")) > 0);
  QCOMPARE(Count(QStringLiteral("MPUnit"), QStringLiteral("UnitName='盒'")), 0);
  QCOMPARE(Count(QStringLiteral("MPBrand"), QStringLiteral("BrandName='新品牌'")), 0);
  QCOMPARE(Count(QStringLiteral("MStore"), QStringLiteral("StoreName='新仓库'")), 0);
  // Row 2 named no store, and row 3's settlement header went with its rollback, so no MSettle row
  // remains.
  QCOMPARE(Count(QStringLiteral("MSettle")), 0);
  QCOMPARE(Count(QStringLiteral("PV_StoreOperator"), QStringLiteral("StoreId not in (select StoreId from MStore)")), 0);
  QVERIFY(App->FAuthorizedStores.isEmpty());
}

// opening stock may not go into a store that already has bills or settlements (other
// than the opening one of an earlier import)
void TestMaterialImport::storeWithHistoryRefused_data() {
  QTest::addColumn<QString>("history");
  QTest::addColumn<bool>("refused");
  // In the test body, %1 becomes the store id and %2 becomes the current opening period. A
  // settlement at 201001 counts as history. One at the opening period itself counts as an earlier
  // import's opening and is allowed. An empty text adds no history.
  QTest::newRow("bill line") << QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, StoreId, DebitCredit, Amount) values (1, 1, 101, %1, 'S', 2)") << true;
  QTest::newRow("earlier settlement") << QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, 201001, 1, '2010-02-01 00:00:00')") << true;
  QTest::newRow("opening of an earlier import") << QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, %2, 1, '2010-02-01 00:00:00')") << false;
  QTest::newRow("nothing") << QString() << false;
}

void TestMaterialImport::storeWithHistoryRefused() {
  if (!A) return;
  QFETCH(QString, history);
  QFETCH(bool, refused);
  // 主仓库 exists beforehand and is authorized, so only its history decides the outcome.
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('主仓库', 0, 0, 1)"));
  const int store = A->GetIdentity();
  App->FAuthorizedStores << QString::number(store);  // the operator's own store
  // Plain replace fills the placeholders. The bill-line text has no %2, so the second replace
  // leaves it unchanged.
  if (!history.isEmpty())
    A->ExecSQL(QString(history)
                   .replace(QLatin1String("%1"), QString::number(store))
                   .replace(QLatin1String("%2"), QString::number(TMaterialImport::OpeningPeriod(QDate::currentDate()))));
  const int settlesBefore = Count(QStringLiteral("MSettle"));
  // Row 2 goes to a new store and always imports. Row 3 goes to 主仓库 and is refused when there is
  // history. Row 4 is reached only when row 3 passes.
  ImportInWindow(Book({{S("物料名称"), S("单位"), S("期初仓库"), S("期初库存")},
                       {S("螺丝"), S("个"), S("二号库"), 5.0},
                       {S("螺母"), S("个"), S("主仓库"), 3.0},
                       {S("垫圈"), S("个"), E, E}}));
  if (refused) {
    // The refusal names the store and the row (第3行). It is followed by the count of 1 and the
    // rebuild message.
    QCOMPARE(FMsgs->Texts(), (QStringList{"仓库“主仓库”已有单据或结账记录，不能导入期初库存！（第3行）", "已导入1条记录！", "已同步库存数据！"}));
    QCOMPARE(Count(QStringLiteral("Material")), 1);
    // A refused row adds no settlement to the store.
    QCOMPARE(Count(QStringLiteral("MSettle"), QStringLiteral("StoreId=%1").arg(store)), settlesBefore);
  } else {
    QCOMPARE(FMsgs->Texts(), (QStringList{"已导入3条记录！", "已同步库存数据！"}));
    QCOMPARE(Count(QStringLiteral("MSettleDetail"), QStringLiteral("SettleId in (select SettleId from MSettle where StoreId=%1)").arg(store)), 1);
    // There is exactly one settlement either way. With no history one is made. With an earlier
    // opening at the same period, that one is reused and no second one is added.
    QCOMPARE(Count(QStringLiteral("MSettle"), QStringLiteral("StoreId=%1").arg(store)), 1);
  }
}

void TestMaterialImport::badNumberStopsAtItsRow() {
  if (!A) return;
  // The text "12.5" is accepted as a number. "十二元" stops the run, and the message names the row
  // and the column header.
  const TImportResult r = Run({{S("物料名称"), S("单位"), S("零售价")}, {S("螺丝"), S("个"), S("12.5")}, {S("螺母"), S("个"), S("十二元")}});
  QVERIFY(r.Stopped);
  QCOMPARE(r.StopMessage, QStringLiteral("第3行 零售价：“十二元”不是数字！"));
  QCOMPARE(r.Imported, 1);
  // 12.5 × 10000 gives raw 125000.
  QCOMPARE(TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select RetailPrice from Material where MaterialName='螺丝'"))), TCurrency::FromRaw(125000));
}

void TestMaterialImport::checkListsEveryProblemAndWritesNothing() {
  if (!A) return;
  // Setup: the unit 个 exists, 旧螺丝 with spec M5 exists, and 旧仓库 has a 201001 settlement, which
  // counts as history.
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('个')"));
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, Spec, UnitId, CreatorId, CreateDate) values ('旧螺丝', 'M5', %1, 1, '2026-01-05 00:00:00')")
                 .arg(A->GetIdentity()));
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('旧仓库', 0, 0, 1)"));
  const int old = A->GetIdentity();
  App->FAuthorizedStores << QString::number(old);  // the operator's own store
  A->ExecSQL(QStringLiteral("insert into MSettle (StoreId, Period, CreatorId, CreateDate) values (%1, 201001, 1, '2010-02-01 00:00:00')").arg(old));
  const QStringList tables{"Material", "MPUnit", "MPBrand", "MPType", "MStore", "MSettle", "MSettleDetail"};
  QList<int> before;
  for (const QString& t : tables) before << Count(t);

  TfrmImportData w;
  // Row 4 has two bad numbers, so six faulty rows give seven problems. Row 2 is fine even though
  // its brand and store would only be created on import.
  QVERIFY(w.OpenFile(Book({{S("物料名称"), S("规格"), S("单位"), S("重量"), S("品牌"), S("期初仓库"), S("期初库存")},
                           {S("螺丝"), S("M3"), S("个"), 1.5, S("新品牌"), S("新仓库"), 4.0},   // fine
                           {S("螺母"), S("M3"), E, E, E, E, E},                              // 3: no unit
                           {S("垫圈"), S("M3"), S("个"), S("abc"), E, E, S("十")},            // 4: two bad numbers
                           {S("螺丝"), S("M3"), S("个"), E, E, E, E},                         // 5: same as row 2
                           {S("旧螺丝"), S("M5"), S("个"), E, E, E, E},                       // 6: already there
                           {S("弹簧"), E, S("一二三四五六七八九"), E, E, E, E},               // 7: unit too long
                           {S("卡簧"), E, S("个"), E, E, S("旧仓库"), 2.0}})));               // 8: store settled
  QTest::mouseClick(w.btnCheck, Qt::LeftButton);
  // The check shows one message with the total. The details go to grdProblems in three columns:
  // row, column header, text.
  QCOMPARE(FMsgs->records.size(), 1);
  QCOMPARE(FMsgs->Last(), QStringLiteral("检查发现7个问题，请按下方列表修改表格后再导入。"));
  QVERIFY(w.grdProblems->isVisibleTo(&w));
  QStringList found;
  for (int i = 0; i < w.grdProblems->rowCount(); ++i)
    found << QStringLiteral("%1|%2|%3").arg(w.grdProblems->item(i, 0)->text(), w.grdProblems->item(i, 1)->text(), w.grdProblems->item(i, 2)->text());
  // Problems are listed by row and, within a row, in column order, so 重量 comes before 期初库存. Row
  // 7's unit has nine characters, over the limit of 8.
  QCOMPARE(found, (QStringList{"3|单位|必需录入单位！",
                               "4|重量|“abc”不是数字！",
                               "4|期初库存|“十”不是数字！",
                               "5|物料名称|与第2行的物料名称和规格重复，将跳过！",
                               "6|物料名称|物料“旧螺丝”（规格“M5”）已存在，将跳过！",
                               "7|单位|“一二三四五六七八九”超过8个字符！",
                               "8|期初仓库|仓库“旧仓库”已有单据或结账记录，不能导入期初库存！"}));
  for (int i = 0; i < tables.size(); ++i) QCOMPARE(Count(tables[i]), before[i]);

  // a clean sheet says so
  FMsgs->Clear();
  // Opening a new file in the same window replaces the sheet. A clean check reports its one data
  // row and hides the problem grid again.
  QVERIFY(w.OpenFile(Book({{S("物料名称"), S("单位")}, {S("螺丝"), S("个")}})));
  QTest::mouseClick(w.btnCheck, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("检查完毕，没有发现问题，共1行。")});
  QVERIFY(!w.grdProblems->isVisibleTo(&w));
}

// while it runs: buttons disabled, closing refused, the row count in the status bar
void TestMaterialImport::windowWhileRunning() {
  if (!A) return;
  auto* w = new TfrmImportData;
  QPointer<TfrmImportData> guard(w);
  w->show();
  // Import before any file is opened gives only the "未打开文件！" message.
  QTest::mouseClick(w->btnImport, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), QStringList{QStringLiteral("未打开文件！")});
  FMsgs->Clear();

  QVERIFY(w->OpenFile(Book({{S("物料名称"), S("单位")}, {S("螺丝"), S("个")}, {S("螺母"), S("个")}, {S("垫圈"), S("个")}})));
  // The header row is not counted as data; it becomes the horizontal header, so column 1 reads 单位.
  QCOMPARE(w->dsExcel->rowCount(), 3);
  QCOMPARE(w->dsExcel->headerData(1, Qt::Horizontal).toString(), QStringLiteral("单位"));
  QStringList seen;
  // OnProgress is called after each row with done and total. The checks run inside it at done ==
  // 1, that is, while the import is still under way.
  w->OnProgress = [&](int done, int total) {
    seen << QStringLiteral("%1/%2").arg(done).arg(total);
    if (done != 1) return;
    QVERIFY(w->Running());
    for (QToolButton* b : {w->btnOpen, w->btnCheck, w->btnImport}) QVERIFY(!b->isEnabled());
    // Both close() and Escape are refused while the import is running.
    QVERIFY(!w->close());
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QCOMPARE(w->pbProgress->value(), 1);
    QCOMPARE(w->pbProgress->maximum(), 3);
    QVERIFY2(w->lblStatus->text().contains(QStringLiteral("1/3")), qPrintable(w->lblStatus->text()));
  };
  QTest::mouseClick(w->btnImport, Qt::LeftButton);
  // Called once per row, so three calls for three rows.
  QCOMPARE(seen, (QStringList{"1/3", "2/3", "3/3"}));
  QCOMPARE(FMsgs->Texts(), (QStringList{"已导入3条记录！", "已同步库存数据！"}));
  QVERIFY(!w->Running());
  for (QToolButton* b : {w->btnOpen, w->btnCheck, w->btnImport}) QVERIFY(b->isEnabled());
  // Once the run is over, close is accepted.
  QVERIFY(w->close());
  QTRY_VERIFY(guard.isNull());  // the window frees itself when closed
}

// a damaged or foreign file: its message, nothing imported, the sheet shown before
// stays, and the window goes on working
void TestMaterialImport::damagedFileInWindow_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("says");
  QFile xlsx(FixturePath(QStringLiteral("lo_materials.xlsx")));
  QVERIFY(xlsx.open(QIODevice::ReadOnly));
  const QByteArray book = xlsx.readAll();
  QFile xls(FixturePath(QStringLiteral("lo_materials.xls")));
  QVERIFY(xls.open(QIODevice::ReadOnly));
  const QByteArray old = xls.readAll();
  // Keeps only the first two thirds of the xlsx bytes.
  QTest::newRow("truncated xlsx") << book.left(book.size() * 2 / 3) << QStringLiteral("Excel文件");
  QByteArray scratched = book;
  // Overwrites 200 bytes, starting a third of the way in, with 'x'.
  for (qsizetype i = book.size() / 3; i < book.size() / 3 + 200; ++i) scratched[i] = 'x';
  QTest::newRow("xlsx with scratched bytes") << scratched << QStringLiteral("Excel文件");
  QTest::newRow("truncated xls") << old.left(old.size() / 2) << QStringLiteral("已损坏");
  // The first 16 bytes of an ELF header, neither a spreadsheet nor text.
  QTest::newRow("a program") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) << QStringLiteral("不是Excel文件或CSV文件");
}

void TestMaterialImport::damagedFileInWindow() {
  if (!A) return;
  QFETCH(QByteArray, bytes);
  QFETCH(QString, says);
  // Every row is saved under the same .xlsx name, so the message depends on the content. It must
  // also name the file.
  const QString damaged = FFiles.filePath(QStringLiteral("坏文件.xlsx"));
  {
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  TfrmImportData w;
  // straight after opening: nothing shown, nothing to import
  FMsgs->fileNames.enqueue(damaged);
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  QCOMPARE(FMsgs->records.size(), 1);
  QCOMPARE(FMsgs->records.first().kind, QStringLiteral("error"));
  QVERIFY2(FMsgs->Last().contains(says) && FMsgs->Last().contains(QStringLiteral("坏文件.xlsx")), qPrintable(FMsgs->Last()));
  // After a failed open there is no sheet, so import answers with "未打开文件！".
  QVERIFY(!w.HasSheet());
  QTest::mouseClick(w.btnImport, Qt::LeftButton);
  QCOMPARE(FMsgs->Last(), QStringLiteral("未打开文件！"));

  // after a good sheet: the damaged file leaves it in place, and it imports
  FMsgs->Clear();
  // Two paths for two clicks: the first opens the good book, the second tries the damaged file.
  FMsgs->fileNames.enqueue(Book({{S("物料名称"), S("单位")}, {S("螺丝"), S("个")}}));
  FMsgs->fileNames.enqueue(damaged);
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  // The only message is the damaged file's error. Opening the good book shows none.
  QCOMPARE(FMsgs->records.size(), 1);
  QCOMPARE(w.dsExcel->rowCount(), 1);
  QCOMPARE(Count(QStringLiteral("Material")), 0);
  FMsgs->Clear();
  // The sheet still shown is the good one, and it imports its single row.
  QTest::mouseClick(w.btnImport, Qt::LeftButton);
  QCOMPARE(FMsgs->Texts(), (QStringList{"已导入1条记录！", "已同步库存数据！"}));
  QCOMPARE(Count(QStringLiteral("Material")), 1);
}

QTEST_MAIN(TestMaterialImport)
#include "test_material_import.moc"
