// The ten one-row editors on a real database, one table of cases: create, edit, cancel,
// required and duplicate names, quotes kept exactly, the delete of a used row refused.
#include "MasterDataSupport.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "TListPanel.h"
#include "TMasterEditors.h"
#include "TTreeUtils.h"
#include "TfrmMainBaseInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSqlRecord>
#include <QListWidget>
#include <QTableView>
#include <QToolButton>

namespace {
struct TCase {
  const char* cls;
  const char* entry;       // the workspace's catalogue entry
  const char* useSQL;      // makes something use row %1
  const char* usedBy;      // what the refusal names
};

// One row per editor class, read by index in editors(); each useSQL is filled with QString::arg,
// so %1 is its only placeholder, and it runs after the new row was renamed and before the
// workspace tries to delete it.
const TCase kCases[] = {
    {"TfrmUnits", "计量单位", "insert into Material(MaterialName, UnitId, CreatorId, CreateDate) values('m', %1, 1, '2026-01-01 00:00:00')", "物料"},
    {"TfrmBrand", "品牌", "insert into Material(MaterialName, UnitId, BrandId, CreatorId, CreateDate) values('m', 1, %1, 1, '2026-01-01 00:00:00')", "物料"},
    {"TfrmModel", "型号", "insert into Material(MaterialName, UnitId, ModelId, CreatorId, CreateDate) values('m', 1, %1, 1, '2026-01-01 00:00:00')", "物料"},
    {"TfrmMaterialType", "物料类型", "insert into Material(MaterialName, UnitId, TypeId, CreatorId, CreateDate) values('m', 1, %1, 1, '2026-01-01 00:00:00')", "物料"},
    {"TfrmVendor", "供应商", "insert into MDocumentDetail(BillId, ItemNo, MovementId, DebitCredit, Amount, VendorId) values(1, 1, 101, 'S', 1, %1)", "单据"},
    {"TfrmClient", "客户", "insert into MDocumentDetail(BillId, ItemNo, MovementId, DebitCredit, Amount, ClientId) values(1, 1, 601, 'H', 1, %1)", "单据"},
    {"TfrmStore", "仓库", "insert into MStock(StoreId, MaterialId, Amount) values(%1, 1, 5)", "库存"},
    {"TfrmDepartment", "部门", "insert into Employee(EmployeeName, DepartmentId, IsDimission) values('e', %1, 0)", "员工"},
    {"TfrmEmployee", "员工", "insert into MDocumentDetail(BillId, ItemNo, MovementId, DebitCredit, Amount, EmployeeId) values(1, 1, 201, 'H', 1, %1)", "单据"},
    {"TfrmProject", "工程", "insert into MDocumentDetail(BillId, ItemNo, MovementId, DebitCredit, Amount, ProjectId) values(1, 1, 221, 'H', 1, %1)", "单据"},
};

// fits the shortest name column (MPUnit.UnitName, 8)
const QString kName = QStringLiteral("甲'\\%_乙");
}  // namespace

// All test functions share one database prepared once in initTestCase, and rows made by one case
// stay for the next, so row counts are compared with a `before` taken inside each test rather than
// with fixed numbers.
class TestEditors : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  // Runs before every test function and every data row, so each Texts() check sees only the
  // messages raised since then.
  void init() { FMsg->Clear(); }
  void editors_data();
  void editors();
  void projectDates();
  void storeGrantedToCreator();
  void employeeDepartmentPicker();

private:
  // Counts rows of the editor's table whose name column equals `name`; the name goes through
  // QuotedStr, so kName's apostrophe reaches the SQL inside a quoted literal.
  int Count(const TEditorDef& d, const QString& name) {
    return FAgent->RecordCount(QStringLiteral("select * from %1 where %2=%3").arg(d.table, d.nameColumn, QuotedStr(name)));
  }
  // Opens an editor, lets `fill` type, presses OK; the dialog's result.
  int RunEditor(const QString& cls, int id, const std::function<void(TfrmBaseEditor&)>& fill, const char* button = "btnOK",
                int* newId = nullptr) {
    // The editor is shown so ClickButton can reach its buttons, and the id is read after the
    // click, so for a new row saved with OK it is the id the row got; the editor is destroyed when
    // this returns.
    std::unique_ptr<TfrmBaseEditor> e(CreateEditor(cls, id));
    e->show();
    fill(*e);
    ClickButton(e.get(), button);
    if (newId) *newId = e->Id();
    return e->result();
  }
  // Only editors with a BeginDate box get a date, so one filler serves all ten cases;
  // projectDates() shows the project editor refuses an empty begin date.
  static void FillRequired(TfrmBaseEditor& e) {
    if (QLineEdit* d = e.Edit(QStringLiteral("BeginDate"))) Retype(d, QStringLiteral("20260105"));
  }

  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  // Set from PrepareTestSchema's result; a null agent fails initTestCase.
  TDBAgent* FAgent = nullptr;
};

// Projects are switched on and the authorised store list emptied so every case starts alike;
// storeGrantedToCreator() later sets the list itself.
void TestEditors::initTestCase() {
  FMsg = std::make_unique<TScriptedMessages>();
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  InitApp();
  FAgent = PrepareTestSchema(*FDB);
  QVERIFY(FAgent);
  App->FOprID = 1;
  App->FEnableProject = true;
  App->FAuthorizedStores.clear();
}

void TestEditors::cleanupTestCase() {
  FDB.reset();
  FMsg.reset();
}

// One data row per kCases entry, named by its class, e.g. row "TfrmUnits" carries index 0.
void TestEditors::editors_data() {
  QTest::addColumn<int>("index");
  for (int i = 0; i < int(std::size(kCases)); ++i) QTest::newRow(kCases[i].cls) << i;
}

// The steps build on each other: the create step sets `id`, the duplicate step removes its extra
// row where names need not be unique, so after the edit the table holds exactly before + 1 rows.
void TestEditors::editors() {
  QFETCH(int, index);
  const TCase& c = kCases[index];
  const QString cls = QString::fromLatin1(c.cls);
  const TEditorDef& d = EditorDef(cls);
  const int before = FAgent->RecordCount(QStringLiteral("select * from %1").arg(d.table));

  // cancel writes nothing
  QCOMPARE(RunEditor(cls, 0, [&](TfrmBaseEditor& e) { Retype(e.Edit(d.nameColumn), QStringLiteral("取消的")); FillRequired(e); }, "btnCancel"),
           int(QDialog::Rejected));
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from %1").arg(d.table)), before);

  // blank names are refused with the table's message
  for (const QString& blank : {QString(), QStringLiteral("   ")}) {
    FMsg->Clear();
    // Both a null string and three spaces must be refused with the table's required-name message,
    // and neither may add a row.
    QCOMPARE(RunEditor(cls, 0, [&](TfrmBaseEditor& e) { Retype(e.Edit(d.nameColumn), blank); FillRequired(e); }), int(QDialog::Rejected));
    QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList{d.requiredMessage});
  }
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from %1").arg(d.table)), before);

  // create: quotes, backslash and percent stored exactly
  FMsg->Clear();
  int id = 0;
  const QString name = kName;
  QCOMPARE(RunEditor(cls, 0, [&](TfrmBaseEditor& e) { Retype(e.Edit(d.nameColumn), name); FillRequired(e); }, "btnOK", &id),
           int(QDialog::Accepted));
  QCOMPARE(FMsg->Texts(), QStringList());
  QVERIFY(id > 0);
  // The id is filled by a second arg() call because the multi-argument overload takes strings
  // only; the first call fills %1 to %3, leaving %4 for the id.
  QCOMPARE(FAgent->GetFieldStr(QStringLiteral("select %1 from %2 where %3=%4").arg(d.nameColumn, d.table, d.idColumn).arg(id), {}), name);

  // shown exactly when opened again; the id box shows the id and cannot be typed in
  {
    std::unique_ptr<TfrmBaseEditor> e(CreateEditor(cls, id));
    QCOMPARE(e->Edit(d.nameColumn)->text(), name);
    // Editors without an id box return null here and skip the check.
    if (QLineEdit* idBox = e->Edit(d.idColumn)) {
      QCOMPARE(idBox->text(), QString::number(id));
      QVERIFY(!idBox->isEnabled());
    }
  }

  // a second row of the same name: refused where the program finds rows by name, else
  // a row of its own (two employees may share a name)
  FMsg->Clear();
  int second = 0;
  // uniqueName decides the dialog result, the expected error and the row count together: Rejected,
  // one message and one row, or Accepted, no message and two rows.
  QCOMPARE(RunEditor(cls, 0, [&](TfrmBaseEditor& e) { Retype(e.Edit(d.nameColumn), name); FillRequired(e); }, "btnOK", &second),
           int(d.uniqueName ? QDialog::Rejected : QDialog::Accepted));
  QCOMPARE(FMsg->Texts(QStringLiteral("error")), d.uniqueName ? QStringList{d.duplicateMessage} : QStringList());
  QCOMPARE(Count(d, name), d.uniqueName ? 1 : 2);
  // The extra row is deleted so both kinds of table end this step with one row of that name.
  if (!d.uniqueName) FAgent->ExecSQL(QStringLiteral("delete from %1 where %2=%3").arg(d.table, d.idColumn, SqlNum(second)));

  // edit: the same row changes, saving it under its own name is no duplicate
  FMsg->Clear();
  QCOMPARE(RunEditor(cls, id, [&](TfrmBaseEditor& e) { Retype(e.Edit(d.nameColumn), name + QStringLiteral("2")); }), int(QDialog::Accepted));
  // Saved again without changes, the row keeps its current name, which must not be taken for a
  // duplicate of itself.
  QCOMPARE(RunEditor(cls, id, [&](TfrmBaseEditor&) {}), int(QDialog::Accepted));
  QCOMPARE(FMsg->Texts(), QStringList());
  QCOMPARE(Count(d, name), 0);
  QCOMPARE(Count(d, name + QStringLiteral("2")), 1);
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from %1").arg(d.table)), before + 1);

  // the workspace refuses to delete the row while something uses it, naming what
  FAgent->ExecSQL(QString::fromUtf8(c.useSQL).arg(id));
  TfrmMainBaseInfo w;
  w.show();
  w.ChooseEntry(QString::fromUtf8(c.entry));
  int row = -1;
  // The row is found by id, not by position, since earlier cases leave other rows in the list.
  for (int r = 0; r < w.RowCount(); ++r)
    if (w.FList->Value(r, d.idColumn).toInt() == id) row = r;
  QVERIFY(row >= 0);
  QCOMPARE(w.FList->Value(row, d.nameColumn).toString(), name + QStringLiteral("2"));
  w.FList->SetCurrentRow(row);
  FMsg->Clear();
  // The confirmation is answered Yes so the delete goes on to the usage check, which must refuse
  // it, naming the entry, the row's name and c.usedBy, and leave the row in place.
  FMsg->answers.enqueue(TMsgAnswer::Yes);
  w.tbDel->trigger();
  QCOMPARE(FMsg->Texts(QStringLiteral("question")), QStringList{QStringLiteral("确定要删除吗?")});
  QCOMPARE(FMsg->Texts(QStringLiteral("error")),
           QStringList{QStringLiteral("%1“%2”已被%3使用，不能删除！").arg(QString::fromUtf8(c.entry), name + QStringLiteral("2"), QString::fromUtf8(c.usedBy))});
  QCOMPARE(Count(d, name + QStringLiteral("2")), 1);
}

// Each step has a valid name but a bad date: no begin date, a begin date with month 13, then a
// valid begin date with day 30 of month 2 as the end date; each must be refused with its own
// message and write nothing.
void TestEditors::projectDates() {
  struct Step { QString begin, end, message; };
  const Step steps[] = {
      {QString(), QString(), QStringLiteral("开工日期是必填项！")},
      {QStringLiteral("20261345"), QString(), QStringLiteral("开工日期不是正确的日期！")},
      {QStringLiteral("20260105"), QStringLiteral("20260230"), QStringLiteral("完工日期不是正确的日期！")},
  };
  const int before = FAgent->RecordCount(QStringLiteral("select * from Project"));
  for (const Step& s : steps) {
    FMsg->Clear();
    QCOMPARE(RunEditor(QStringLiteral("TfrmProject"), 0, [&](TfrmBaseEditor& e) {
               Retype(e.Edit(QStringLiteral("ProjectName")), QStringLiteral("日期工程"));
               // Only non-empty fields are typed, so the first step leaves both date boxes blank.
               if (!s.begin.isEmpty()) Retype(e.Edit(QStringLiteral("BeginDate")), s.begin);
               if (!s.end.isEmpty()) Retype(e.Edit(QStringLiteral("EndDate")), s.end);
             }),
             int(QDialog::Rejected));
    QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList{s.message});
  }
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from Project")), before);
  int id = 0;
  QCOMPARE(RunEditor(QStringLiteral("TfrmProject"), 0, [&](TfrmBaseEditor& e) {
             Retype(e.Edit(QStringLiteral("ProjectName")), QStringLiteral("日期工程"));
             Retype(e.Edit(QStringLiteral("BeginDate")), QStringLiteral("20260105"));
             Retype(e.Edit(QStringLiteral("EndDate")), QStringLiteral("20261231"));
           }, "btnOK", &id),
           int(QDialog::Accepted));
  std::unique_ptr<TfrmBaseEditor> e(CreateEditor(QStringLiteral("TfrmProject"), id));
  // Dates typed as eight digits are shown again as year/month/day with slashes.
  QCOMPARE(e->Edit(QStringLiteral("BeginDate"))->text(), QStringLiteral("2026/01/05"));
  QCOMPARE(e->Edit(QStringLiteral("EndDate"))->text(), QStringLiteral("2026/12/31"));
  // the name box stops at the catalogue's or the table's length
  QCOMPARE(e->Edit(QStringLiteral("ProjectName"))->maxLength(), 20);
  // 8 is the length of MPUnit.UnitName, the same limit kName is sized for.
  std::unique_ptr<TfrmBaseEditor> unit(CreateEditor(QStringLiteral("TfrmUnits"), 0));
  QCOMPARE(unit->Edit(QStringLiteral("UnitName"))->maxLength(), 8);
}

void TestEditors::storeGrantedToCreator() {
  // Starting from a list holding only "99" lets the check below see the new id appended after it.
  App->FAuthorizedStores = {QStringLiteral("99")};
  TModalScript modal;
  TfrmMainBaseInfo w;
  w.show();
  w.ChooseEntry(QStringLiteral("仓库"));
  int id = 0;
  // Runs when the workspace opens the store editor as a modal; it saves the new store and captures
  // its id for the checks below.
  modal.answers << [&](QWidget* f) {
    auto* e = qobject_cast<TfrmStore*>(f);
    QVERIFY(e);
    Retype(e->Edit(QStringLiteral("StoreName")), QStringLiteral("新''库"));
    ClickButton(e, "btnOK");
    id = e->Id();
  };
  w.tbNew->trigger();
  QVERIFY(id > 0);
  // One link row ties the new store to operator 1, the FOprID set in initTestCase.
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from PV_StoreOperator where StoreId=%1 and OperatorId=1").arg(id)), 1);
  QCOMPARE(App->FAuthorizedStores, (QStringList{QStringLiteral("99"), QString::number(id)}));
  QCOMPARE(w.sbPanel1->text(), QStringLiteral("已新增仓库，并且已帮您开能该仓库的权限！"));
  QCOMPARE(w.FList->CurrentValue(QStringLiteral("StoreId")).toInt(), id);  // the new store is current
  QCOMPARE(FAgent->GetFieldInt(QStringLiteral("select TopId from MStore where StoreId=%1").arg(id), -1), 0);
  // editing adds no right
  modal.answers << [&](QWidget* f) {
    auto* e = qobject_cast<TfrmStore*>(f);
    QVERIFY(e);
    Retype(e->Edit(QStringLiteral("StoreName")), QStringLiteral("新库"));
    ClickButton(e, "btnOK");
  };
  // tbEdit opens the current row, which the check above showed is the new store; saving it must
  // add no second link or list entry.
  w.tbEdit->trigger();
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from PV_StoreOperator where StoreId=%1").arg(id)), 1);
  QCOMPARE(App->FAuthorizedStores.size(), 2);
  QCOMPARE(w.FList->CurrentValue(QStringLiteral("StoreName")).toString(), QStringLiteral("新库"));
  QVERIFY(modal.unexpected.isEmpty());
}

// The department's identity is read right after its insert, and the picker is driven by calling
// FCallBack with that id and name rather than clicking in the tree.
void TestEditors::employeeDepartmentPicker() {
  FAgent->ExecSQL(QStringLiteral("insert into Department(DepartmentName, TopId, SortNum, Active) values('采购部', 0, 1, 1)"));
  const int dept = FAgent->GetIdentity();
  TfrmEmployee e;
  e.show();
  Retype(e.Edit(QStringLiteral("EmployeeName")), QStringLiteral("张三"));
  Retype(e.Edit(QStringLiteral("EmployeeCode")), QStringLiteral("E01"));
  e.Check(QStringLiteral("IsDimission"))->setChecked(true);
  QTest::mouseClick(e.btnDepartment, Qt::LeftButton);
  auto* picker = e.findChild<TTreeSelector*>(QStringLiteral("tvDepartment"));
  QVERIFY(picker);
  picker->FCallBack(dept, QStringLiteral("采购部"));
  // The DepartmentId box shows the department's name, while the table stores its id.
  QCOMPARE(e.Edit(QStringLiteral("DepartmentId"))->text(), QStringLiteral("采购部"));
  ClickButton(&e, "btnOK");
  QCOMPARE(e.result(), int(QDialog::Accepted));
  const QList<QSqlRecord> rows = FAgent->ReadRows(QStringLiteral("select DepartmentId, EmployeeCode, IsDimission from Employee where EmployeeId=%1").arg(e.Id()));
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0].value(0).toInt(), dept);
  QCOMPARE(rows[0].value(1).toString(), QStringLiteral("E01"));
  // The checked IsDimission box is stored as 1.
  QCOMPARE(rows[0].value(2).toInt(), 1);
  // the tree's root stands for no department
  TfrmEmployee again(e.Id());
  again.show();
  QCOMPARE(again.Edit(QStringLiteral("DepartmentId"))->text(), QStringLiteral("采购部"));
  QTest::mouseClick(again.btnDepartment, Qt::LeftButton);
  picker = again.findChild<TTreeSelector*>(QStringLiteral("tvDepartment"));
  QVERIFY(picker);
  QCOMPARE(picker->size(), QSize(160, 180));
  // Calling back with id 0 empties the box and stores DepartmentId 0.
  picker->FCallBack(0, QStringLiteral("部门目录"));
  QVERIFY(again.Edit(QStringLiteral("DepartmentId"))->text().isEmpty());
  ClickButton(&again, "btnOK");
  QCOMPARE(FAgent->GetFieldInt(QStringLiteral("select DepartmentId from Employee where EmployeeId=%1").arg(e.Id()), -1), 0);
}

QTEST_MAIN(TestEditors)
#include "test_editors.moc"
