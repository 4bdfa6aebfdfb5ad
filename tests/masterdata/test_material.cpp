// The material editor on a real database: defaults of a new material, the required
// name and unit, numbers, name proposals, the batch page, and its layout file.
#include "KorvathError.h"
#include "MasterDataSupport.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "TGridLayout.h"
#include "TfrmMaterial.h"
#include "TMaterialLayout.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>

class TestMaterial : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  // Each test starts with no messages and no layout file, so a file written when one editor closes
  // does not shape the next test.
  void init() {
    FMsg->Clear();
    QFile::remove(AppFile(QStringLiteral("TfrmMaterial.crf")));
  }
  void newMaterialDefaultsAndSave();
  void refusals();
  void existingMaterialKeepsItsValues();
  void nameProposals();
  void layoutFile();
  void brokenLayoutFile();
  void layoutFileWithHugeGeometry();

private:
  // Opens the editor as the workspace does and runs `f` on it while it is shown.
  bool Open(int id, const std::function<void(TfrmMaterial&)>& f) {
    TModalScript modal;
    bool ran = false;
    // TModalScript hands the next modal window to this function, which runs f while the editor is
    // shown.
    modal.answers << [&](QWidget* w) {
      auto* m = qobject_cast<TfrmMaterial*>(w);
      QVERIFY(m);
      m->show();
      f(*m);
      ran = true;
    };
    // EditMaterial returns once the editor closes. Open gives true only if f ran and EditMaterial
    // returned true, as after OK saves, and false after Cancel.
    const bool ok = EditMaterial(id);
    return ran && ok;
  }

  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  TDBAgent* FAgent = nullptr;
  // MaterialId of the material inserted with a creator, code, second unit, price and one batch.
  int FOld = 0;
};

void TestMaterial::initTestCase() {
  FMsg = std::make_unique<TScriptedMessages>();
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  InitApp();
  FAgent = PrepareTestSchema(*FDB);
  QVERIFY(FAgent);
  // Operator 1 is the creator that new materials record; it shows as Admin.
  App->FOprID = 1;
  TDBAgent& a = *FAgent;
  // The clerk gets the next operator id, 2, and the old material records the clerk as its creator.
  a.ExecSQL(QStringLiteral("insert into PV_Operator(OperatorName, Password) values('clerk', '')"));
  const int clerk = a.GetIdentity();
  // 个 and 箱 get unit ids 1 and 2, which the UnitId checks below rely on.
  a.ExecSQL(QStringLiteral("insert into MPUnit(UnitName) values('个')"));
  a.ExecSQL(QStringLiteral("insert into MPUnit(UnitName) values('箱')"));
  a.ExecSQL(QStringLiteral("insert into MPType(TypeName, TopId, SortNum, Active) values('五金', 0, 0, 1)"));
  // Seven distinct names contain 钢, with 钢管 inserted twice, and 铜管 does not contain it. The
  // proposal test expects six distinct names.
  const char* names[] = {"钢管", "钢板", "钢筋", "不锈钢", "钢丝", "钢钉", "钢球", "钢管", "铜管"};
  for (const char* n : names)
    a.ExecSQL(QStringLiteral("insert into Material(MaterialName, UnitId, CreatorId, CreateDate) values(%1, 1, 1, '2026-01-01 00:00:00')")
                  .arg(QuotedStr(QString::fromUtf8(n))));
  a.ExecSQL(QStringLiteral("insert into Material(MaterialName, MaterialCode, UnitId, Unit2Id, Unit2Rate, PurchasePrice, CreatorId, CreateDate) "
                           "values('旧料', 'OLD', 2, 1, 12, 3.25, %1, '2020-05-06 07:08:09')")
                .arg(clerk));
  FOld = a.GetIdentity();
  // The one batch of the old material, which the batch page shows as 2025/03/04.
  a.ExecSQL(QStringLiteral("insert into MBatch(MaterialId, ProductionDate) values(%1, '2025-03-04 00:00:00')").arg(FOld));
}

void TestMaterial::cleanupTestCase() {
  FDB.reset();
  FMsg.reset();
}

void TestMaterial::newMaterialDefaultsAndSave() {
  // One second earlier allows for a create time kept to whole seconds.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  int id = 0;
  QVERIFY(Open(0, [&](TfrmMaterial& m) {
    QCOMPARE(m.windowTitle(), QStringLiteral("物料"));
    QCOMPARE(m.size(), QSize(493, 297));
    QCOMPARE(m.pcMain->count(), 6);
    QCOMPARE(m.FEdits.value(QStringLiteral("MaterialCode"))->maxLength(), 255);
    // Enter chooses in an open lookup list, and presses OK again once it is closed
    QVERIFY(m.btnOK->isDefault());
    m.dblcmbUnit->showPopup();
    QVERIFY(!m.btnOK->isDefault());
    m.dblcmbUnit->hidePopup();
    QVERIFY(m.btnOK->isDefault());
    QCOMPARE(m.pcMain->currentIndex(), 0);
    // A new material shows the current operator as creator and an empty id until it is saved.
    QCOMPARE(m.dblcmbCreator->currentText(), QStringLiteral("Admin"));
    QVERIFY(m.dbedtMaterialId->text().isEmpty());
    const QDateTime created = QDateTime::fromString(m.dbedtCreateDate->text(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(created >= before && created <= QDateTime::currentDateTime());
    // This name, with its blanks, quote, backslash and %, is the one nameProposals later finds
    // through \%, so that test depends on this one running first.
    TypeText(m.dbcbxMaterialName->lineEdit(), QStringLiteral("  角'铁\\% "));
    m.dblcmbMaterialType->setCurrentIndex(m.dblcmbMaterialType->findText(QStringLiteral("五金")));
    m.dblcmbUnit->setCurrentIndex(m.dblcmbUnit->findText(QStringLiteral("箱")));
    Retype(m.FEdits.value(QStringLiteral("Weight")), QStringLiteral("1.5"));
    Retype(m.FEdits.value(QStringLiteral("RetailPrice")), QStringLiteral("12.3456"));
    ClickButton(&m, "btnOK");
    id = m.MaterialId();
  }));
  // No message of any kind appeared during the save.
  QCOMPARE(FMsg->Texts(), QStringList());
  const QList<QSqlRecord> rows = FAgent->ReadRows(QStringLiteral("select * from Material where MaterialId=%1").arg(id));
  QCOMPARE(rows.size(), 1);
  const QSqlRecord& r = rows[0];
  QCOMPARE(r.value(QStringLiteral("MaterialName")).toString(), QStringLiteral("  角'铁\\% "));  // as typed, blanks kept
  QCOMPARE(r.value(QStringLiteral("UnitId")).toInt(), 2);
  QCOMPARE(r.value(QStringLiteral("TypeId")).toInt(), 1);
  QCOMPARE(r.value(QStringLiteral("CreatorId")).toInt(), 1);
  QCOMPARE(r.value(QStringLiteral("Weight")).toDouble(), 1.5);
  QCOMPARE(TCurrency::FromVariant(r.value(QStringLiteral("RetailPrice"))), TCurrency::FromString(QStringLiteral("12.3456")));
  // Fields left untouched are stored as NULL, not as zero.
  QVERIFY(r.value(QStringLiteral("BrandId")).isNull());
  QVERIFY(r.value(QStringLiteral("PurchasePrice")).isNull());
}

void TestMaterial::refusals() {
  const int before = FAgent->RecordCount(QStringLiteral("select * from Material"));
  // Each OK in turn fails one check, so the error list below has one message per OK, and Cancel
  // ends it without a save.
  QVERIFY(!Open(0, [&](TfrmMaterial& m) {
    ClickButton(&m, "btnOK");
    // A name of only blanks counts as missing, although blanks around a real name are kept.
    TypeText(m.dbcbxMaterialName->lineEdit(), QStringLiteral("   "));
    ClickButton(&m, "btnOK");
    TypeText(m.dbcbxMaterialName->lineEdit(), QStringLiteral("新料"));
    ClickButton(&m, "btnOK");
    m.dblcmbUnit->setCurrentIndex(1);
    // A comma decimal followed by a unit is not a number.
    Retype(m.FEdits.value(QStringLiteral("Weight")), QStringLiteral("1,5kg"));
    ClickButton(&m, "btnOK");
    // The editor turns to the page of the failing box: Weight is on page 0, and MassPrice on page
    // 3.
    QCOMPARE(m.pcMain->currentIndex(), 0);
    Retype(m.FEdits.value(QStringLiteral("Weight")), QString());
    Retype(m.FEdits.value(QStringLiteral("MassPrice")), QStringLiteral("x"));
    ClickButton(&m, "btnOK");
    QCOMPARE(m.pcMain->currentIndex(), 3);  // the page of the box
    QVERIFY(m.isVisible());
    ClickButton(&m, "btnCancel");
  }));
  QCOMPARE(FMsg->Texts(QStringLiteral("error")),
           (QStringList{QStringLiteral("物料名称是必填项！"), QStringLiteral("物料名称是必填项！"), QStringLiteral("基本单位是必填项！"),
                        QStringLiteral("重量不是正确的数值！"), QStringLiteral("批发价不是正确的数值！")}));
  // Nothing was inserted, by the refusals or by Cancel.
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from Material")), before);
}

void TestMaterial::existingMaterialKeepsItsValues() {
  QVERIFY(Open(FOld, [&](TfrmMaterial& m) {
    QCOMPARE(m.dbedtMaterialId->text(), QString::number(FOld));
    QCOMPARE(m.dbcbxMaterialName->currentText(), QStringLiteral("旧料"));
    // Creator and create date come from the stored row, not from the current operator and time.
    QCOMPARE(m.dblcmbCreator->currentText(), QStringLiteral("clerk"));
    QCOMPARE(m.dbedtCreateDate->text(), QStringLiteral("2020-05-06 07:08:09"));
    QCOMPARE(m.dblcmbUnit->currentText(), QStringLiteral("箱"));
    QCOMPARE(m.dblcmbUnit2->currentText(), QStringLiteral("个"));
    QCOMPARE(m.ADOQryBatch->rowCount(), 1);
    // Column 1 of the batch model shows the production date as yyyy/MM/dd.
    QCOMPARE(m.ADOQryBatch->item(0, 1)->text(), QStringLiteral("2025/03/04"));
    Retype(m.FEdits.value(QStringLiteral("MaterialCode")), QStringLiteral("OLD-2"));
    ClickButton(&m, "btnOK");
  }));
  // Only the code was changed. CreatorId stays the clerk's 2, and the create date and price are
  // written back unchanged.
  const QList<QSqlRecord> r = FAgent->ReadRows(QStringLiteral("select MaterialCode, CreatorId, CreateDate, PurchasePrice from Material where MaterialId=%1").arg(FOld));
  QCOMPARE(r[0].value(0).toString(), QStringLiteral("OLD-2"));
  QCOMPARE(r[0].value(1).toInt(), 2);
  QCOMPARE(TDBAgent::VarToStr(r[0].value(2)), QStringLiteral("2020-05-06 07:08:09"));
  QCOMPARE(TCurrency::FromVariant(r[0].value(3)), TCurrency::FromString(QStringLiteral("3.25")));
}

void TestMaterial::nameProposals() {
  QVERIFY(!Open(0, [&](TfrmMaterial& m) {
    QLineEdit* line = m.dbcbxMaterialName->lineEdit();
    line->setFocus();
    // Typing into the focused field fills Proposals with names containing the text. The leading
    // blank does not stop 钢 from matching.
    TypeText(line, QStringLiteral(" 钢"));
    const QStringList names = m.Proposals();
    QCOMPARE(names.size(), 6);
    // The six names are distinct, though 钢管 is stored twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 6);
    for (const QString& n : names) QVERIFY2(n.contains(QStringLiteral("钢")), qPrintable(n));
    // Proposals leave the text as typed and the caret at its end.
    QCOMPARE(line->text(), QStringLiteral(" 钢"));
    QCOMPARE(line->cursorPosition(), 2);
    // the caret moved by an arrow stays where it is, and nothing is asked
    const int queries = m.ProposalQueries();
    QTest::keyClick(line, Qt::Key_Left);
    QCOMPARE(m.ProposalQueries(), queries);
    QCOMPARE(line->cursorPosition(), 1);
    // Typing at the caret inserts before 钢, giving " 不锈钢" with the caret after 锈. The new text
    // asks again and matches a single name.
    TypeText(line, QStringLiteral("不锈"));
    QCOMPARE(line->text(), QStringLiteral(" 不锈钢"));
    QCOMPARE(line->cursorPosition(), 3);
    QCOMPARE(m.Proposals(), QStringList{QStringLiteral("不锈钢")});
    // a pattern sign is looked for as itself
    line->clear();
    // _ and % are LIKE wildcards that must match only themselves here, so _ finds nothing and \%
    // finds only the name saved earlier.
    TypeText(line, QStringLiteral("_"));
    QCOMPARE(m.Proposals(), QStringList());
    line->clear();
    TypeText(line, QStringLiteral("\\%"));
    QCOMPARE(m.Proposals(), QStringList{QStringLiteral("  角'铁\\% ")});
    ClickButton(&m, "btnCancel");
  }));
}

void TestMaterial::layoutFile() {
  const QString file = AppFile(QStringLiteral("TfrmMaterial.crf"));
  QRect moved;
  QVERIFY(!Open(0, [&](TfrmMaterial& m) {
    // init removed the file, so this editor starts from its built-in layout.
    QVERIFY(!QFile::exists(file));
    auto* spec = m.findChild<QWidget*>(QStringLiteral("dbedtUnit2Rate"));  // on page MRP视图
    // Moves one control and relabels another, so that the next editor can show both changes came
    // back from the file.
    spec->setGeometry(20, 100, 90, 30);
    moved = spec->geometry();
    m.findChild<QLabel*>(QStringLiteral("lblSpec"))->setText(QStringLiteral("规  格："));
    ClickButton(&m, "btnCancel");
  }));
  QVERIFY(QFile::exists(file));  // written on every close
  // the next editor is built from the file
  QVERIFY(!Open(0, [&](TfrmMaterial& m) {
    QCOMPARE(m.findChild<QWidget*>(QStringLiteral("dbedtUnit2Rate"))->geometry(), moved);
    QCOMPARE(m.findChild<QLabel*>(QStringLiteral("lblSpec"))->text(), QStringLiteral("规  格："));
    ClickButton(&m, "btnCancel");
  }));
  // a control the file does not hold is hidden, never destroyed; OK still works
  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
  f.close();
  // Rewrites the file without the dbedtBarcode entry and keeps every other entry.
  QJsonArray controls;
  for (const QJsonValue& v : root.value(QStringLiteral("controls")).toArray())
    if (v.toObject().value(QStringLiteral("name")).toString() != QLatin1String("dbedtBarcode")) controls.append(v);
  root.insert(QStringLiteral("controls"), controls);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(root).toJson());
  f.close();
  // OK saves even with a control hidden, so Open returns true.
  QVERIFY(Open(0, [&](TfrmMaterial& m) {
    QWidget* barcode = m.findChild<QWidget*>(QStringLiteral("dbedtBarcode"));
    QVERIFY(barcode);
    QVERIFY(barcode->isHidden());
    TypeText(m.dbcbxMaterialName->lineEdit(), QStringLiteral("布局料"));
    m.dblcmbUnit->setCurrentIndex(1);
    ClickButton(&m, "btnOK");
  }));
  QCOMPARE(FAgent->RecordCount(QStringLiteral("select * from Material where MaterialName='布局料'")), 1);
  // and it stays hidden in the file written on that close
  QVERIFY(f.open(QIODevice::ReadOnly));
  bool hidden = false;
  // The last entry named dbedtBarcode decides; hidden stays false if no such entry exists.
  for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("controls")).toArray())
    if (v.toObject().value(QStringLiteral("name")).toString() == QLatin1String("dbedtBarcode")) hidden = v.toObject().value(QStringLiteral("hidden")).toBool();
  QVERIFY(hidden);
  // in developer mode the file on disk stays as it is
  const QByteArray before = [&] { QFile r(file); return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray(); }();
  SetDeveloperModeOverride(1);
  const bool opened = !Open(0, [&](TfrmMaterial& m) {
    m.findChild<QWidget*>(QStringLiteral("dbedtUnit2Rate"))->setGeometry(40, 120, 90, 30);
    ClickButton(&m, "btnCancel");
  });
  // The override is set back to -1 before QVERIFY, so a failed check cannot leave developer mode
  // in place for later tests.
  SetDeveloperModeOverride(-1);
  QVERIFY(opened);
  QFile after(file);
  QVERIFY(after.open(QIODevice::ReadOnly));
  QCOMPARE(after.readAll(), before);
}

void TestMaterial::brokenLayoutFile() {
  const QString file = AppFile(QStringLiteral("TfrmMaterial.crf"));
  // Not JSON, a control without geometry, a text or a fraction inside geometry, a control that is
  // not an object, and an array as root; each one must be refused.
  const QList<QByteArray> broken{QByteArray("not a layout"), QByteArray("{\"controls\":[{\"name\":\"btnOK\"}]}"),
                                 QByteArray("{\"controls\":[{\"name\":\"btnOK\",\"geometry\":[1,2,\"3\",4]}]}"),
                                 QByteArray("{\"controls\":[{\"name\":\"btnOK\",\"geometry\":[1,2,3.5,4]}]}"),
                                 QByteArray("{\"controls\":[7]}"), QByteArray("[]")};
  for (const QByteArray& content : broken) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    TModalScript modal;
    // Each broken file makes EditMaterial throw before any editor is shown.
    QVERIFY_THROWS_EXCEPTION(EKorvathError, EditMaterial(0));
    QVERIFY(modal.unexpected.isEmpty());  // never shown
    // the broken file is left for the user to look at
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
  }
}

// Positions and sizes beyond any screen are brought within bounds no sum of them
// overflows; the editor opens with its controls there.
void TestMaterial::layoutFileWithHugeGeometry() {
  const QString file = AppFile(QStringLiteral("TfrmMaterial.crf"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Worked: x is clamped to kLayoutMaxPosition and y to -kLayoutMaxPosition. The width 2147483647
  // and the height 1e300 become kLayoutMaxSize, while a width of -5 and a height of 0 become 1
  // each.
  f.write(R"({"controls":[{"name":"lblSpec","geometry":[2147483647,-2147483648,2147483647,1e300],"caption":"规格"},
                          {"name":"dbedtBarcode","geometry":[10,10,-5,0]}]})");
  f.close();
  QVERIFY(!Open(0, [&](TfrmMaterial& m) {
    const QRect spec = m.findChild<QWidget*>(QStringLiteral("lblSpec"))->geometry();
    QCOMPARE(spec, QRect(kLayoutMaxPosition, -kLayoutMaxPosition, kLayoutMaxSize, kLayoutMaxSize));
    QCOMPARE(m.findChild<QWidget*>(QStringLiteral("dbedtBarcode"))->geometry(), QRect(10, 10, 1, 1));
    ClickButton(&m, "btnCancel");
  }));
  QFile::remove(file);
}

QTEST_MAIN(TestMaterial)
#include "test_material.moc"
