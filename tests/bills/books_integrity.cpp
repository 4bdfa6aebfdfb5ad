// The books stay as they were whatever a user tries: a bill into a settled month, a
// posted or foreign bill reopened from the sales list, impossible values, a second
// material with the same code, texts with NUL, a cut-off backup, deleting oneself. Each
// refusal names its reason and leaves every table exactly as before. What must go
// through does: master data whose lookups are gone, two employees of one name, texts
// holding %1, %2 and %10.
#include "BillWindowSupport.h"
#include "DatabaseMaintenance.h"
#include "Entities.h"
#include "FinanceLogic.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "MasterDataSupport.h"
#include "MonthSettle.h"
#include "ReportLogic.h"
#include "TMasterEditors.h"
#include "TMaterialImport.h"
#include "TRightsLogic.h"
#include "TSheetFile.h"
#include "TfrmMaterial.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <thread>

namespace {
// The refusal every frozen-period case expects. The bills of those cases fall in or before the
// month that Settle(1, ...) closes, and the text names that period.
const QString kFrozenMay = QStringLiteral("202605以前的会计期间已冻结，请先反结账！");
// Holds a pattern sign, placeholder markers, a quote and a backslash, so code that formats,
// matches or quotes these texts would change them; the tests expect them back exactly.
const QString kPercentTexts = QStringLiteral("100%_done! %1 %2 %10 '\\");

// One detail row of a test bill: material id, store id, amount and price. The defaults give
// material 1 in store 1, amount 2 at 0.5.
struct TLine {
  int material = 1;
  int store = 1;
  double amount = 2;
  double price = 0.5;
};

// Every row of every table of the catalogue, in key order.
QString Books(TDBAgent& a) {
  QStringList out;
  // A snapshot that proves nothing was written. Each catalogue table becomes a header line and its
  // rows sorted by the first column, with NULLs spelled out so they differ from empty text. Two
  // equal snapshots mean every table holds the same rows.
  for (const TEntityMeta* t : CatalogueTables()) {
    out << QStringLiteral("== ") + t->TableName();
    // The table name goes through the dialect's identifier quoting, so the same statement runs on
    // each database type.
    for (const QSqlRecord& r : a.ReadRows(QStringLiteral("select * from %1 order by 1").arg(a.Dialect().QuoteIdent(t->TableName())))) {
      QStringList cells;
      for (int i = 0; i < r.count(); ++i) cells << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
      out << cells.join(QLatin1Char('|'));
    }
  }
  return out.join(QLatin1Char('\n'));
}

// Sets the party, movement or receiving store each kind's header takes, using names from the
// fixture and init(). Other kinds keep the header InitBill gave them.
void SetHeaderOfKind(TBillDocument& doc, const QString& cls) {
  if (cls == QLatin1String("TfrmMatIn")) doc.Header.PartyName = QStringLiteral("甲'供应商");
  if (cls == QLatin1String("TfrmMatOut") || cls == QLatin1String("TfrmMatRetail")) doc.Header.PartyName = QStringLiteral("零售客户");
  if (cls == QLatin1String("TfrmMatOut")) doc.Header.MovementName = QStringLiteral("销售出库");
  if (cls.startsWith(QLatin1String("TfrmProject"))) doc.Header.PartyName = QStringLiteral("一号'工程");
  if (cls.startsWith(QLatin1String("TfrmDepartment"))) doc.Header.PartyName = QStringLiteral("维修部");
  if (cls == QLatin1String("TfrmMatTransfer")) doc.Header.ToStoreName = QStringLiteral("二号库");
}
}  // namespace

// Each test gets a fresh database from init(). refusals runs once per case of Cases() and compares
// the books before and after the act.
class BooksIntegrity : public TBillWindowTest {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup() { Finish(); }
  void refusals_data();
  void refusals();
  void refusedReceiptKeepsTheAverage();
  void settlementRacingASave();
  void cutBackupLeavesTheBooks();
  void savedAsTheyWere();
  void textsStayAsTyped();
  void boxesStopAtTheColumnLength();
  void sheetCellsStayWhatTheyAre();

private:
  // A refusal case. prepare may write and runs before the snapshot. act must leave the books equal
  // to the snapshot and end with message, either thrown as an error or shown as the first error
  // box.
  struct TCase {
    QString name;
    std::function<void()> prepare;  // before the books are taken
    std::function<void()> act;      // must be refused: throws, or shows an error
    QString message;
  };
  QList<TCase> Cases();

  // A new bill of a kind dated `date`, one row per line (not saved).
  std::unique_ptr<TBillDocument> NewBill(const QString& cls, const QDate& date, const QList<TLine>& lines = {TLine()}) {
    // The document starts from InitBill on store 1's name and gets a midnight date. Each line's
    // material name is read from the database; the row messages quote that name.
    std::unique_ptr<TBillDocument> doc(CreateBillDocument(BillKind(cls)));
    doc->InitBill(QStringLiteral("一号库"));
    SetHeaderOfKind(*doc, cls);
    doc->Header.BillDate = QDateTime(date, QTime(0, 0));
    TMemTable* t = doc->Detail();
    for (const TLine& l : lines) {
      t->Append();
      t->SetFieldValue(QStringLiteral("MaterialId"), l.material);
      t->SetFieldValue(QStringLiteral("MaterialName"), A->GetFieldStr(QStringLiteral("select MaterialName from Material where MaterialId=%1").arg(l.material), {}));
      t->SetFieldValue(QStringLiteral("StoreId"), l.store);
      t->SetFieldValue(QStringLiteral("Amount"), l.amount);
      t->SetFieldValue(QStringLiteral("Price"), l.price);
      t->Post();
    }
    return doc;
  }
  // Passes on whatever Save throws, and returns the id the save put in the header.
  int SaveBill(const QString& cls, const QDate& date, const QList<TLine>& lines = {TLine()}) {
    auto doc = NewBill(cls, date, lines);
    doc->Save();
    return doc->Header.BillId;
  }
  void Settle(int store, int year, int month) { SettleMonth(*A, store, TSettlePeriod{year, month}, 1, true); }
  // The kind's stored bill loaded into a document of `cls`.
  std::unique_ptr<TBillDocument> Load(const QString& cls, int billId) {
    std::unique_ptr<TBillDocument> doc(CreateBillDocument(BillKind(cls)));
    // A missing bill becomes an error instead of a document left empty.
    if (!doc->LoadData(billId)) throw EKorvathError(QStringLiteral("bill not found"));
    return doc;
  }
  // Runs an editor of the master data with `fill`, then OK.
  int RunEditor(const QString& cls, int id, const std::function<void(TfrmBaseEditor&)>& fill) {
    std::unique_ptr<TfrmBaseEditor> e(CreateEditor(cls, id));
    e->show();
    fill(*e);
    // Returns the dialog result after OK; QDialog::Accepted means the editor took the input.
    ClickButton(e.get(), "btnOK");
    return e->result();
  }
  // The material editor on `id` (0: new) with `fill`, then OK.
  void RunMaterial(int id, const std::function<void(TfrmMaterial&)>& fill) {
    // The answer runs inside EditMaterial, while this call is still active, so the reference to
    // fill is still valid when it runs.
    FModal->answers << [&](QWidget* w) {
      auto* m = qobject_cast<TfrmMaterial*>(w);
      QVERIFY(m);
      m->show();
      fill(*m);
      // When OK did not close the window (a refused save), Cancel closes it so that EditMaterial
      // can return.
      if (m->isVisible()) ClickButton(m, "btnOK");
      if (m->isVisible()) ClickButton(m, "btnCancel");
    };
    EditMaterial(id);
  }
  QString CsvWithNulStore(int* row);
  // Set by a case's prepare and read by its act; both run within one refusals row.
  int FBillId = 0;  // the bill a case's preparation made
};

void BooksIntegrity::init() {
  Start();
  if (!A) return;
  // Adds the project and department named as SetHeaderOfKind expects, and an employee for the
  // editor tests; the quote in the project name is doubled for SQL.
  A->ExecSQL(QStringLiteral("insert into Project (ProjectName, BeginDate) values ('一号''工程', %1)").arg(A->Dialect().DateLiteral(QDateTime(QDate(2026, 1, 1), QTime(0, 0)))));
  A->ExecSQL(QStringLiteral("insert into Department (DepartmentName, TopId, SortNum, Active) values ('维修部', 0, 0, 1)"));
  A->ExecSQL(QStringLiteral("insert into Employee (DepartmentId, EmployeeName, IsDimission) values (1, '张三', 0)"));
  // 20 screws at 0.50 in store 1 since April: stock for every kind, an average to keep
  SaveBill(QStringLiteral("TfrmMatIn"), QDate(2026, 4, 10), {TLine{1, 1, 20, 0.5}});
  // This is the baseline for refusedReceiptKeepsTheAverage and for every case that must not move
  // the average: 20 at 0.50 gives 0.5.
  QCOMPARE(TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select AverageCost from Material where MaterialId=1"))), TCurrency::FromString(QStringLiteral("0.5")));
}

QList<BooksIntegrity::TCase> BooksIntegrity::Cases() {
  QList<TCase> cases;
  // One date inside the settled month, one in the month after it, and one later.
  const QDate may20(2026, 5, 20), june10(2026, 6, 10), july1(2026, 7, 1);
  auto settleMay = [this] { Settle(1, 2026, 5); };

  // every kind, into a month its store has settled
  for (const char* c : {"TfrmMatIn", "TfrmMatOut", "TfrmMatRetail", "TfrmMatTransfer", "TfrmMatCheck", "TfrmProjectIssue", "TfrmProjectReturn",
                        "TfrmProjectIn", "TfrmDepartmentIssue", "TfrmDepartmentReturn"}) {
    const QString cls = QLatin1String(c);
    // [=] copies cls, so each case keeps its own kind after the loop variable is gone.
    cases << TCase{QStringLiteral("frozen: new ") + cls, settleMay, [=, this] { SaveBill(cls, may20); }, kFrozenMay};
  }
  // A date before the settled month is frozen too, and gets the same text naming the settled
  // period.
  cases << TCase{QStringLiteral("frozen: a month before the settled one"), settleMay, [=, this] { SaveBill(QStringLiteral("TfrmMatIn"), QDate(2026, 4, 30)); }, kFrozenMay};
  // Only store 2, the receiving store, is settled. The transfer out of store 1 must still be
  // refused.
  cases << TCase{QStringLiteral("frozen: transfer into a settled receiving store"), [this] { Settle(2, 2026, 5); },
                 [=, this] { SaveBill(QStringLiteral("TfrmMatTransfer"), may20); }, kFrozenMay};
  // The bill is saved while its month is open, and the earlier month is settled afterwards, so the
  // act only moves the date back into the frozen month.
  auto juneBillThenMay = [=, this] {
    FBillId = SaveBill(QStringLiteral("TfrmMatOut"), june10);
    Settle(1, 2026, 5);
  };
  cases << TCase{QStringLiteral("frozen: date moved into a settled month on re-save"), juneBillThenMay, [=, this] {
                   auto doc = Load(QStringLiteral("TfrmMatOut"), FBillId);
                   doc->Header.BillDate = QDateTime(may20, QTime(0, 0));
                   doc->Save();
                 }, kFrozenMay};
  // The bill is saved into the month before that month is settled. Any later re-save, date move or
  // delete of it must be refused, even when nothing changed.
  auto mayBillThenMay = [=, this] {
    FBillId = SaveBill(QStringLiteral("TfrmMatTransfer"), may20);
    Settle(1, 2026, 5);
  };
  cases << TCase{QStringLiteral("frozen: re-save unchanged"), mayBillThenMay, [this] { Load(QStringLiteral("TfrmMatTransfer"), FBillId)->Save(); }, kFrozenMay};
  cases << TCase{QStringLiteral("frozen: moved out of a settled month"), mayBillThenMay, [=, this] {
                   auto doc = Load(QStringLiteral("TfrmMatTransfer"), FBillId);
                   doc->Header.BillDate = QDateTime(july1, QTime(0, 0));
                   doc->Save();
                 }, kFrozenMay};
  cases << TCase{QStringLiteral("frozen: delete"), mayBillThenMay, [this] { Load(QStringLiteral("TfrmMatTransfer"), FBillId)->Delete(); }, kFrozenMay};
  cases << TCase{QStringLiteral("frozen: delete from a list"), mayBillThenMay, [this] { DeleteListBill(QStringLiteral("TfrmMatTransfer"), FBillId); }, kFrozenMay};

  // the sales list and the till
  auto postedIssue = [=, this] {
    // An issue to the wholesale client, posted to the accounts. The cases then open it through the
    // sales list with the till's class, or re-save or delete it through the till.
    auto doc = NewBill(QStringLiteral("TfrmMatOut"), july1);
    doc->Header.PartyName = QStringLiteral("批发客户");
    doc->Save();
    doc->PostToAccounts();
    FBillId = doc->Header.BillId;
  };
  cases << TCase{QStringLiteral("sales list: posted issue"), postedIssue, [this] { SaleListBillForm(FBillId, QStringLiteral("TfrmMatRetail")); },
                 QStringLiteral("已记账不能修改")};
  cases << TCase{QStringLiteral("till: posted issue re-saved"), postedIssue, [this] { Load(QStringLiteral("TfrmMatRetail"), FBillId)->Save(); },
                 QStringLiteral("已记账不能修改")};
  cases << TCase{QStringLiteral("till: posted issue deleted"), postedIssue, [this] { Load(QStringLiteral("TfrmMatRetail"), FBillId)->Delete(); },
                 QStringLiteral("已记账不能删除")};
  // SaleListBillForm sends a scrap issue to the issue window, not to the till. Saving it through
  // the till's document is refused because the bill type does not match.
  cases << TCase{QStringLiteral("till: scrap issue re-saved as a sale"), [=, this] {
                   auto doc = NewBill(QStringLiteral("TfrmMatOut"), july1);
                   doc->Header.MovementName = QStringLiteral("报废出库");
                   doc->Save();
                   FBillId = doc->Header.BillId;
                   QCOMPARE(SaleListBillForm(FBillId, QStringLiteral("TfrmMatRetail")), QStringLiteral("TfrmMatOut"));
                 },
                 [this] { Load(QStringLiteral("TfrmMatRetail"), FBillId)->Save(); }, QStringLiteral("单据类型不符，不能在此修改！")};

  // impossible values
  cases << TCase{QStringLiteral("negative price"), {}, [=, this] { SaveBill(QStringLiteral("TfrmMatIn"), july1, {TLine{2, 1, 3, 1}, TLine{1, 1, 5, -1}}); },
                 QStringLiteral("第2行（螺丝）的单价不能为负数！")};
  // Row numbers in these messages count from 1 and quote the row's material name. The
  // negative-price case above names row 2 because its second line carries the bad price.
  cases << TCase{QStringLiteral("negative amount"), {}, [=, this] { SaveBill(QStringLiteral("TfrmMatOut"), july1, {TLine{1, 1, -5, 8}}); },
                 QStringLiteral("第1行（螺丝）的数量不能为负数！")};
  cases << TCase{QStringLiteral("empty bill"), {}, [=, this] { SaveBill(QStringLiteral("TfrmMatRetail"), july1, {}); }, QStringLiteral("单据没有物料明细，不能保存！")};
  // A row with an amount but no material id counts as no material row at all, so it gets the same
  // refusal as a bill with no rows.
  cases << TCase{QStringLiteral("bill of rows without a material"), {}, [=, this] {
                   auto doc = NewBill(QStringLiteral("TfrmMatIn"), july1, {});
                   doc->Detail()->Append();
                   doc->Detail()->SetFieldValue(QStringLiteral("Amount"), 3);
                   doc->Detail()->Post();
                   doc->Save();
                 }, QStringLiteral("单据没有物料明细，不能保存！")};
  // A new material given material 1's code. A name and a unit are filled in as well.
  cases << TCase{QStringLiteral("duplicate material code"), {}, [this] {
                   RunMaterial(0, [](TfrmMaterial& m) {
                     TypeText(m.dbcbxMaterialName->lineEdit(), QStringLiteral("新螺丝"));
                     m.dblcmbUnit->setCurrentIndex(1);
                     Retype(m.FEdits.value(QStringLiteral("MaterialCode")), QStringLiteral("A001"));
                   });
                 }, QStringLiteral("物料编码“A001”已被其他物料使用！")};
  // Material 2 is edited to take material 1's barcode from the fixture.
  cases << TCase{QStringLiteral("duplicate barcode on edit"), {}, [this] {
                   RunMaterial(2, [](TfrmMaterial& m) { Retype(m.FEdits.value(QStringLiteral("Barcode")), QStringLiteral("690001")); });
                 }, QStringLiteral("条形码“690001”已被其他物料使用！")};
  // A new store named like fixture store 2.
  cases << TCase{QStringLiteral("duplicate store name"), {}, [this] {
                   RunEditor(QStringLiteral("TfrmStore"), 0, [](TfrmBaseEditor& e) { Retype(e.Edit(QStringLiteral("StoreName")), QStringLiteral("二号库")); });
                 }, QStringLiteral("仓库名称已存在！")};

  // Sheet rows count the title as row 1. Row 2 reuses a stored code, row 4 repeats row 3's new
  // code, and row 5 reuses a stored barcode; row 6 has neither, so it raises nothing.
  cases << TCase{QStringLiteral("duplicate codes and barcodes in a sheet"), {}, [this] {
                   const QString file = FDb->Folder() + QStringLiteral("/codes.csv");
                   QFile f(file);
                   QVERIFY(f.open(QIODevice::WriteOnly));
                   f.write(QStringLiteral("物料名称,单位,物料编码,条形码\n新料一,个,A001,\n新料二,个,B1,\n新料三,个,B1,\n新料四,个,,690001\n新料五,个,,\n").toUtf8());
                   f.close();
                   TMaterialImport import(*A, ReadSheetFile(file));
                   QStringList found;
                   for (const TImportProblem& p : import.Check()) found << p.Text();
                   // Run imports nothing and stops at the first problem. The checked list is
                   // thrown as one text, so refusals compares all three problems and the books.
                   const TImportResult result = import.Run();
                   QCOMPARE(result.Imported, 0);
                   QCOMPARE(result.StopMessage, QStringLiteral("第2行：物料编码“A001”已被其他物料使用！"));
                   throw EKorvathError(found.join(QLatin1Char('|')));
                 },
                 QStringLiteral("第2行 物料编码：物料编码“A001”已被其他物料使用！|第4行 物料编码：与第3行的物料编码重复！|第5行 条形码：条形码“690001”已被其他物料使用！")};

  // NUL in every kind of box that writes
  const QString nul = QStringLiteral("备") + QChar(0) + QStringLiteral("注");
  // The same NUL text goes into the header remark of three kinds, a detail remark, a payment
  // summary, a vendor name, a material name and a sheet cell. Each must give NulCharacterText().
  for (const char* c : {"TfrmMatTransfer", "TfrmMatCheck", "TfrmMatIn"}) {
    const QString cls = QLatin1String(c);
    cases << TCase{QStringLiteral("NUL in the remark of ") + cls, {}, [=, this] {
                     auto doc = NewBill(cls, july1);
                     doc->Header.MainRemark = nul;
                     doc->Save();
                   }, NulCharacterText()};
  }
  cases << TCase{QStringLiteral("NUL in a row's remark"), {}, [=, this] {
                   auto doc = NewBill(QStringLiteral("TfrmMatOut"), july1);
                   doc->Detail()->SetValue(0, doc->Detail()->FieldIndex(QStringLiteral("DetailRemark")), nul);
                   doc->Save();
                 }, NulCharacterText()};
  // prepare saves a receipt from the vendor before the snapshot; only the payment belongs to the
  // act.
  cases << TCase{QStringLiteral("NUL in a payment's summary"), [=, this] { NewBill(QStringLiteral("TfrmMatIn"), july1)->Save(); }, [=, this] {
                   TFinanceBill pay(PaySide(), *A);
                   pay.NewBill();
                   pay.PartnerName = QStringLiteral("甲'供应商");
                   pay.Summary = nul;
                   pay.Save();
                 }, NulCharacterText()};
  cases << TCase{QStringLiteral("NUL in a vendor's name"), {}, [=, this] {
                   RunEditor(QStringLiteral("TfrmVendor"), 1, [&](TfrmBaseEditor& e) { e.Edit(QStringLiteral("VendorName"))->setText(nul); });
                 }, NulCharacterText()};
  cases << TCase{QStringLiteral("NUL in a material's name"), {}, [=, this] {
                   RunMaterial(1, [&](TfrmMaterial& m) { m.dbcbxMaterialName->setEditText(nul); });
                 }, NulCharacterText()};
  cases << TCase{QStringLiteral("NUL in a store name of a sheet"), {}, [this] {
                   int row = 0;
                   // row receives the sheet row of the NUL line. Check must report exactly one
                   // problem, on that row.
                   const QString file = CsvWithNulStore(&row);
                   TMaterialImport import(*A, ReadSheetFile(file));
                   const QList<TImportProblem> problems = import.Check();
                   QCOMPARE(problems.size(), 1);
                   QCOMPARE(problems.first().Row, row);
                   throw EKorvathError(problems.first().What);
                 }, QStringLiteral("“三号库”含有空字符（NUL）！")};

  // the operator who works cannot delete himself, even with another administrator
  cases << TCase{QStringLiteral("self-delete"), [this] {
                   // A second operator gets all of operator 1's roles, so operator 1 is not the
                   // only administrator. Deleting operator 1, the logged-in one, must still be
                   // refused.
                   A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('second', '')"));
                   const int second = A->GetIdentity();
                   A->ExecSQL(QStringLiteral("insert into PV_RoleOperator (RoleId, OperatorId) select RoleId, %1 from PV_RoleOperator where OperatorId=1").arg(second));
                 },
                 [this] { DeleteOperator(*A, 1); }, QStringLiteral("不能删除当前登录的用户！")};
  return cases;
}

QString BooksIntegrity::CsvWithNulStore(int* row) {
  // past the first 4 KB, where no sniffing of the file looks
  QByteArray csv = QStringLiteral("物料名称,单位,期初仓库,期初库存\n").toUtf8();
  // The title is sheet row 1 and filler k is row k+1. After the loop, line is one past the last
  // filler, so the NUL line is row line+1. With 3 fillers, line ends at 4 and the NUL line is row
  // 5.
  int line = 1;
  while (csv.size() < 6000) {
    csv += QStringLiteral("填充料%1,个,,\n").arg(line).toUtf8();
    ++line;
  }
  // The NUL is a raw byte between the two halves of the store name.
  csv += QByteArray("NUL料,个,三号") + QByteArray(1, '\0') + QByteArray("库,5\n");
  *row = line + 1;
  const QString file = FDb->Folder() + QStringLiteral("/nul.csv");
  QFile f(file);
  if (f.open(QIODevice::WriteOnly)) f.write(csv);
  return file;
}

void BooksIntegrity::refusals_data() {
  // Each test row carries only the index; refusals builds the cases again to get the lambdas.
  QTest::addColumn<int>("index");
  const QList<TCase> cases = Cases();
  for (int i = 0; i < cases.size(); ++i) QTest::newRow(qPrintable(cases[i].name)) << i;
}

void BooksIntegrity::refusals() {
  QFETCH(int, index);
  const QList<TCase> cases = Cases();
  const TCase& c = cases.at(index);
  // prepare runs first and must show no error, so a case cannot pass on a message caused by its
  // setup.
  if (c.prepare) c.prepare();
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList());
  const QString before = Books(*A);
  QString message;
  try {
    c.act();
  } catch (const EKorvathError& e) {
    message = e.Message();
  }
  // When nothing was thrown, the refusal must have come as an error box, and the first recorded
  // error is used. With none, the text is empty and the comparison fails.
  if (message.isEmpty()) message = FMsgs->Texts(QStringLiteral("error")).value(0);
  QCOMPARE(message, c.message);
  // The snapshot after the refusal must equal the one taken before: nothing written, nothing half
  // written.
  QCOMPARE(Books(*A), before);
  // Drops the messages recorded during this row.
  FMsgs->Clear();
}

void BooksIntegrity::refusedReceiptKeepsTheAverage() {
  auto average = [this] { return TCurrency::FromVariant(A->GetFieldVar(QStringLiteral("select AverageCost from Material where MaterialId=1"))); };
  // A receipt with a negative price is refused and leaves the average at 0.5.
  QVERIFY_THROWS_EXCEPTION(EKorvathError, SaveBill(QStringLiteral("TfrmMatIn"), QDate(2026, 7, 1), {TLine{1, 1, 30, -0.2}}));
  QCOMPARE(average(), TCurrency::FromString(QStringLiteral("0.5")));
  // a stock count keeps its signed difference
  SaveBill(QStringLiteral("TfrmMatCheck"), QDate(2026, 7, 1), {TLine{1, 1, -4, 0.5}});
  // The 20 from init() minus the counted difference of 4 leaves 16.
  QCOMPARE(StockOnHand(*A, 1, 1, 0), 16.0);
  SaveBill(QStringLiteral("TfrmMatIn"), QDate(2026, 7, 2), {TLine{1, 1, 16, 1}});
  // 16 at 0.5 plus 16 at 1, over 32, gives 0.75. Had the count added 4 instead, the stock would be
  // 24 and the average 0.7.
  QCOMPARE(average(), TCurrency::FromString(QStringLiteral("0.75")));
}

// A settlement on another connection and a save of a bill into the month it settles run
// at once: either the bill is saved first and the settlement counts it, or the
// settlement comes first and the save is refused. Never a bill the settlement left out.
void BooksIntegrity::settlementRacingASave() {
  // The connection details the settler thread uses to open its own connection under a name for
  // each month.
  const TConnectionInfo info = FDb->Info();
  int refused = 0;
  // Months run in order, so each save is dated after every earlier settlement and can only be
  // frozen by its own month's settlement.
  for (int month = 7; month <= 12; ++month) {
    QString settleError;
    A->Query().finish();  // no read of this connection left open across the wait
    std::thread settler([&] {
      const QString name = QStringLiteral("settler_%1").arg(month);
      {
        // The settler's QSqlDatabase and agent live in this inner block, so they are gone before
        // removeDatabase, as Qt requires for removing a connection.
        QSqlDatabase db = OpenDatabaseConnection(info, name);
        TDBAgent agent(db, info.type);
        try {
          SettleMonth(agent, 1, TSettlePeriod{2026, month}, 1, true);
        } catch (const EKorvathError& e) {
          settleError = e.Message();
        }
        db.close();
      }
      QSqlDatabase::removeDatabase(name);
    });
    // the save starts later and later; the last one only after the settlement is done
    if (month == 12) settler.join();
    else std::this_thread::sleep_for(std::chrono::milliseconds((month - 7) * 40));
    QString saveError;
    int billId = 0;
    try {
      billId = SaveBill(QStringLiteral("TfrmMatIn"), QDate(2026, month, 15), {TLine{1, 1, 3, 0.5}});
    } catch (const EKorvathError& e) {
      saveError = e.Message();
    }
    // Joined before any check, also when the save finished first.
    if (settler.joinable()) settler.join();
    QCOMPARE(settleError, QString());
    if (billId == 0) ++refused;
    // The period is stored as year*100+month, so month 7 gives a number ending in 07. The sum is
    // what this month's settlement took in of material 1 in store 1, or 0 when there is none.
    const double settledIn = A->GetFieldDou(QStringLiteral("select sum(d.InAmount) from MSettleDetail d inner join MSettle s on s.SettleId=d.SettleId "
                                                           "where s.StoreId=1 and s.Period=%1 and d.MaterialId=1")
                                                .arg(2026 * 100 + month),
                                            0);
    // A saved bill must have been counted with its 3. A refused one must show up neither in the
    // settlement nor among the documents.
    if (billId > 0) {
      QCOMPARE(saveError, QString());
      QCOMPARE(settledIn, 3.0);
    } else {
      // The month is padded to two digits, 7 giving 07, as in the stored period.
      QCOMPARE(saveError, QStringLiteral("2026%1以前的会计期间已冻结，请先反结账！").arg(month, 2, 10, QLatin1Char('0')));
      QCOMPARE(settledIn, 0.0);
    }
    // Only bills dated from the first day of this month on are counted. Bills saved for earlier
    // months, and init()'s receipt, lie before that day.
    QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from MDocument where BillDate>=%1").arg(A->Dialect().DateLiteral(QDate(2026, month, 1))), -1),
             billId > 0 ? 1 : 0);
  }
  QVERIFY(refused > 0);
}

void BooksIntegrity::cutBackupLeavesTheBooks() {
  // With MySQL the backup and restore need the external dump and client programs; otherwise the
  // SQLite routines write and read a database file.
  const bool mysql = A->DBType() == QXDBT_MYSQL;
  if (mysql && (MySQLDumpProgram().isEmpty() || MySQLClientProgram().isEmpty())) QSKIP("the MariaDB dump and client programs are not installed");
  const QString file = FDb->Folder() + (mysql ? QStringLiteral("/backup.sql") : QStringLiteral("/backup.db"));
  if (mysql) BackupMySQLDatabase(DM->Info(), file);
  else BackupSQLiteDatabase(*A, file);
  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  SaveBill(QStringLiteral("TfrmMatIn"), QDate(2026, 7, 1));  // the books move on after the backup
  const QString before = Books(*A);

  struct TBroken {
    QString name;
    QByteArray content;
    QString message;
  };
  QList<TBroken> broken;
  // Half the file is tried for both database types. On SQLite every attempt is checked against the
  // common prefix further down instead of this message.
  broken << TBroken{QStringLiteral("cut in half"), whole.left(whole.size() / 2),
                    mysql ? QStringLiteral("所选文件不是本软件数据库的备份，当前数据库没有改变。") : QString()};
  if (mysql) {
    // cut after the last table was created: every table line is there, rows are not
    const qsizetype lastTable = whole.lastIndexOf("\nCREATE TABLE `");
    QVERIFY(lastTable > 0);
    broken << TBroken{QStringLiteral("cut after the tables"), whole.left(whole.indexOf(";\n", lastTable) + 2),
                      QStringLiteral("所选文件不是本软件数据库的备份，当前数据库没有改变。")};
    // complete, but a statement in it fails half-way through the load
    QByteArray bad = whole;
    // The malformed INSERT goes right before the first MStock insert, so the statements before it
    // load and this one fails.
    const qsizetype at = bad.indexOf("INSERT INTO `MStock`");
    QVERIFY(at > 0);
    bad.insert(at, "INSERT INTO `MStock` VALUES (this is no value);\n");
    broken << TBroken{QStringLiteral("failing half-way"), bad, QStringLiteral("恢复数据库失败，当前数据库没有改变：")};
  }
  // Each broken file is written to the same truncated path and restored. Every attempt must throw
  // and leave the snapshot taken after the later bill.
  for (const TBroken& b : broken) {
    const QString path = FDb->Folder() + QStringLiteral("/broken");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(b.content);
    out.close();
    QString message;
    try {
      if (mysql) RestoreMySQLDatabase(*DM, path);
      else RestoreSQLiteDatabase(*DM, path);
    } catch (const EKorvathError& e) {
      message = e.Message();
    }
    // A is read again from DM after each attempt, so the checks use the agent DM holds after the
    // restore.
    A = DM->DBAgent();
    QVERIFY2(!message.isEmpty(), qPrintable(b.name));
    if (mysql) QVERIFY2(message.startsWith(b.message), qPrintable(message));
    else QVERIFY2(message.startsWith(QStringLiteral("所选文件不是本软件的数据库")), qPrintable(message));
    QCOMPARE(Books(*A), before);
  }
  if (mysql) {
    // nothing of the attempts is left on the server
    QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from information_schema.schemata where schema_name like %1")
                                .arg(QuotedStr(DM->Info().database + QStringLiteral("!_r%"))) + QStringLiteral(" escape '!'"),
                            -1),
             0);
  } else {
    // a file in WAL mode is checked without anything written beside it
    const QString wal = FDb->Folder() + QStringLiteral("/wal/copy.db");
    QDir().mkpath(FDb->Folder() + QStringLiteral("/wal"));
    QVERIFY(QFile::copy(file, wal));
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("walmaker"));
      db.setDatabaseName(wal);
      QVERIFY(db.open());
      QSqlQuery q(db);
      // The copy is switched to WAL mode and closed. The folder must hold only copy.db both before
      // and after IsKorvathDatabaseFile, so the check leaves no file beside it.
      QVERIFY(q.exec(QStringLiteral("pragma journal_mode=wal")));
      q.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("walmaker"));
    QCOMPARE(QDir(FDb->Folder() + QStringLiteral("/wal")).entryList(QDir::Files), QStringList{QStringLiteral("copy.db")});
    QString reason;
    QVERIFY2(IsKorvathDatabaseFile(wal, &reason), qPrintable(reason));
    QCOMPARE(QDir(FDb->Folder() + QStringLiteral("/wal")).entryList(QDir::Files), QStringList{QStringLiteral("copy.db")});
  }
}

void BooksIntegrity::savedAsTheyWere() {
  // a material whose creator, type and second unit are gone, created at midnight
  A->ExecSQL(QStringLiteral("insert into PV_Operator (OperatorName, Password) values ('gone', '')"));
  const int gone = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into MPType (TypeName, TopId, SortNum, Active) values ('旧类', 0, 0, 1)"));
  const int type = A->GetIdentity();
  A->ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values ('旧单位')"));
  const int unit2 = A->GetIdentity();
  A->ExecSQL(QStringLiteral("update Material set CreatorId=%1, TypeId=%2, Unit2Id=%3 where MaterialId=2").arg(gone).arg(type).arg(unit2));
  for (const QString& sql : {QStringLiteral("delete from PV_Operator where OperatorId=%1").arg(gone), QStringLiteral("delete from MPType where TypeId=%1").arg(type),
                             QStringLiteral("delete from MPUnit where UnitId=%1").arg(unit2)})
    A->ExecSQL(sql);
  const QString row = Books(*A);
  // Opened and confirmed with no change: no message may appear, and the snapshot must stay equal.
  RunMaterial(2, [](TfrmMaterial&) {});
  QCOMPARE(FMsgs->Texts(), QStringList());
  QCOMPARE(Books(*A), row);  // saved unchanged: ids and the midnight 创建日期 kept

  // two employees of one name: each can be edited, with the name kept or given
  A->ExecSQL(QStringLiteral("insert into Employee (DepartmentId, EmployeeName, IsDimission) values (1, '张三', 0)"));
  // A second employee with the same name as init()'s employee. Editing either one must be
  // accepted.
  const int second = A->GetIdentity();
  QCOMPARE(RunEditor(QStringLiteral("TfrmEmployee"), 1, [](TfrmBaseEditor& e) { Retype(e.Edit(QStringLiteral("EmployeeCode")), QStringLiteral("E1")); }),
           int(QDialog::Accepted));
  QCOMPARE(RunEditor(QStringLiteral("TfrmEmployee"), second, [](TfrmBaseEditor&) {}), int(QDialog::Accepted));
  // A new vendor named like vendor 1 is accepted, which makes the two vendors of that name counted
  // below.
  QCOMPARE(RunEditor(QStringLiteral("TfrmVendor"), 0, [](TfrmBaseEditor& e) { Retype(e.Edit(QStringLiteral("VendorName")), QStringLiteral("甲'供应商")); }),
           int(QDialog::Accepted));
  // two stores of one name from an earlier version: one is saved under its own name
  A->ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('二号库', 0, 2, 1)"));
  // The store just inserted repeats fixture store 2's name; saving it unchanged is accepted.
  QCOMPARE(RunEditor(QStringLiteral("TfrmStore"), A->GetIdentity(), [](TfrmBaseEditor&) {}), int(QDialog::Accepted));
  QCOMPARE(FMsgs->Texts(), QStringList());
  QCOMPARE(A->GetFieldStr(QStringLiteral("select EmployeeCode from Employee where EmployeeId=1"), {}), QStringLiteral("E1"));
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from Vendor where VendorName='甲''供应商'"), -1), 2);
  // a material keeping its code and barcode, though another has the same code
  RunMaterial(3, [](TfrmMaterial& m) { Retype(m.FEdits.value(QStringLiteral("Spec")), QStringLiteral("M6")); });
  // Material 3 shares its code with material 4 from the fixture; changing only its Spec goes
  // through.
  QCOMPARE(FMsgs->Texts(), QStringList());
  QCOMPARE(A->GetFieldStr(QStringLiteral("select Spec from Material where MaterialId=3"), {}), QStringLiteral("M6"));
}

void BooksIntegrity::textsStayAsTyped() {
  // name proposals take the typed text as text: a pattern sign, %1, a leading digit
  A->ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, CreatorId, CreateDate) values (%1, 1, 1, '2026-01-01 00:00:00')").arg(QuotedStr(kPercentTexts)));
  RunMaterial(0, [](TfrmMaterial& m) {
    QLineEdit* line = m.dbcbxMaterialName->lineEdit();
    line->setFocus();
    // The first two texts are prefixes of the stored name; the last two occur only inside it. Each
    // must propose that one name.
    for (const QString& typed : {QStringLiteral("100%_done!"), QStringLiteral("1"), QStringLiteral("%1 %2"), QStringLiteral("%10")}) {
      line->clear();
      TypeText(line, typed);
      QCOMPARE(m.Proposals(), QStringList{kPercentTexts});
    }
    // After Cancel, the answer's own OK and Cancel steps find the window hidden and do nothing.
    ClickButton(&m, "btnCancel");
  });
  QCOMPARE(FMsgs->Texts(), QStringList());

  // the same texts in the boxes of a bill, its row, a payment and an editor
  auto doc = NewBill(QStringLiteral("TfrmMatTransfer"), QDate(2026, 7, 1));
  // The same text goes into a transfer's header remark and row remark, and both are read back
  // after loading.
  doc->Header.MainRemark = kPercentTexts;
  doc->Detail()->SetValue(0, doc->Detail()->FieldIndex(QStringLiteral("DetailRemark")), kPercentTexts);
  doc->Save();
  auto loaded = Load(QStringLiteral("TfrmMatTransfer"), doc->Header.BillId);
  QCOMPARE(loaded->Header.MainRemark, kPercentTexts);
  QCOMPARE(loaded->Detail()->Value(0, QStringLiteral("DetailRemark")).toString(), kPercentTexts);
  TFinanceBill pay(PaySide(), *A);
  pay.NewBill();
  pay.PartnerName = QStringLiteral("甲'供应商");
  pay.Summary = kPercentTexts;
  pay.Save();
  QCOMPARE(A->GetFieldStr(QStringLiteral("select Summary from FPay where BillId=%1").arg(pay.BillId), {}), kPercentTexts);
  // A new client named with the text. Exactly one such client must exist afterwards.
  QCOMPARE(RunEditor(QStringLiteral("TfrmClient"), 0, [](TfrmBaseEditor& e) { Retype(e.Edit(QStringLiteral("ClientName")), kPercentTexts); }),
           int(QDialog::Accepted));
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from Client where ClientName=%1").arg(QuotedStr(kPercentTexts)), -1), 1);
  QCOMPARE(FMsgs->Texts(), QStringList());
}

// Every box of the editors that writes a column stops at the column's length: 2,000
// characters typed or pasted never reach the database.
void BooksIntegrity::boxesStopAtTheColumnLength() {
  // 2000 copies of one character; each box may keep only its column's length.
  const QString longText(2000, QChar(0x6599));
  RunMaterial(0, [&](TfrmMaterial& m) {
    m.dbcbxMaterialName->lineEdit()->insert(longText);
    // The name and the remark are both cut at 255 characters.
    QCOMPARE(m.dbcbxMaterialName->currentText().size(), 255);
    m.dbmeRemark->insertPlainText(longText);
    QCOMPARE(m.dbmeRemark->toPlainText().size(), 255);
    const TEntityMeta* meta = CatalogueTable(QStringLiteral("Material"));
    QVERIFY(meta);
    // Every writable box bound to a text column of Material must have maxLength equal to that
    // column's size.
    for (auto it = m.FEdits.cbegin(); it != m.FEdits.cend(); ++it)
      if (meta->IndexOf(it.key()) >= 0 && meta->Field(it.key()).IsText() && !it.value()->isReadOnly())
        QCOMPARE(it.value()->maxLength(), meta->Field(it.key()).Size());
    // With a unit chosen, the OK in RunMaterial saves the material with the first 255 characters
    // as its name.
    m.dblcmbUnit->setCurrentIndex(1);
  });
  QCOMPARE(FMsgs->Texts(), QStringList());
  QCOMPARE(A->GetFieldInt(QStringLiteral("select count(*) from Material where MaterialName=%1").arg(QuotedStr(longText.left(255))), -1), 1);
  // Every editor class, on a new record: a writable line edit without an input mask must not keep
  // QLineEdit's default maxLength of 32767.
  for (const QString& cls : EditorClassNames()) {
    std::unique_ptr<TfrmBaseEditor> e(CreateEditor(cls, 0));
    for (QLineEdit* box : e->findChildren<QLineEdit*>())
      if (!box->isReadOnly() && box->inputMask().isEmpty()) QVERIFY2(box->maxLength() < 32767, qPrintable(cls + QLatin1Char(' ') + box->objectName()));
  }
}

// A whole number of 16 digits read from a sheet keeps its digits; a remark that looks
// like a date is exported as the text it is, a date column as a date.
void BooksIntegrity::sheetCellsStayWhatTheyAre() {
  // One row and three columns; each header carries the field name in UserRole as well as
  // DisplayRole.
  QStandardItemModel model(1, 3);
  const QStringList fields{QStringLiteral("Barcode"), QStringLiteral("DetailRemark"), QStringLiteral("BillDate")};
  for (int c = 0; c < 3; ++c) {
    model.setHeaderData(c, Qt::Horizontal, fields[c], Qt::DisplayRole);
    model.setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole);
  }
  model.setData(model.index(0, 0), qint64(6901234567890123), Qt::EditRole);  // written as a number cell
  // A remark that reads like a date must come back as a string cell.
  model.setData(model.index(0, 1), QStringLiteral("2026-01-02"), Qt::EditRole);
  model.setData(model.index(0, 2), QStringLiteral("2026-03-04 00:00:00"), Qt::EditRole);
  QTableView grid;
  grid.setModel(&model);
  const QString file = FDb->Folder() + QStringLiteral("/cells.xlsx");
  // The scripted message service answers the save dialog with this path.
  FMsgs->fileNames.enqueue(file);
  QCOMPARE(ExportGridToExcel(&grid), file);
  const TSheetRows rows = ReadSheetFile(file);
  // The titles plus the one data row.
  QCOMPARE(rows.size(), 2);
  QCOMPARE(CellText(rows[1].value(0)), QStringLiteral("6901234567890123"));
  QCOMPARE(rows[1].value(1).typeId(), int(QMetaType::QString));
  QCOMPARE(CellText(rows[1].value(1)), QStringLiteral("2026-01-02"));
  // The date column reads back as a date, shown without its time.
  QCOMPARE(CellText(rows[1].value(2)), QStringLiteral("2026-03-04"));
  // CellText writes whole doubles, and a 64-bit integer beyond the range a double holds exactly,
  // with all their digits and no exponent; 0.5 stays 0.5.
  for (const auto& [cell, text] : {std::pair{QVariant(1234567890123456.0), "1234567890123456"}, std::pair{QVariant(-9007199254740993LL), "-9007199254740993"},
                                   std::pair{QVariant(1e15), "1000000000000000"}, std::pair{QVariant(0.5), "0.5"}})
    QCOMPARE(CellText(cell), QLatin1String(text));
}

QTEST_MAIN(BooksIntegrity)
#include "books_integrity.moc"
