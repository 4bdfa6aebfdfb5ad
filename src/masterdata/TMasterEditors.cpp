/*
 * Builds the editor definitions, creates the named editor dialogs, and runs a dialog's whole life:
 * layout, load, checks and save. Defs() builds the definition table once, keyed by class name.
 * Each subclass passes its own definition to the TfrmBaseEditor constructor, which creates one
 * widget per box into FEdits or FChecks and then calls LoadRow to fill them. btnOKClick checks the
 * name, the dates and duplicate names, then calls Save. Save writes an insert or an update in one
 * transaction with a journal entry, then updates FId, FNew and FStoredName so that a second OK is
 * checked against what was saved.
 */
#include "TMasterEditors.h"
#include "TOpJournal.h"

#include "Entities.h"
#include "KorvathError.h"
#include "KorvathPickers.h"
#include "QXUtils.h"
#include "TDM.h"
#include "TMessages.h"
#include "TTreeUtils.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using B = TEditorBox;

// Both messages are the field's caption with a fixed suffix; Defs builds every editor's
// requiredMessage and duplicateMessage with them.
QString Required(const QString& what) { return what + QStringLiteral("是必填项！"); }
QString Duplicate(const QString& what) { return what + QStringLiteral("已存在！"); }

// The eight text boxes of vendors and clients, with the name box first. There is no Id box, so
// these editors show no id, and Edit(idColumn) returns null for them.
QList<TEditorBox> ContactBoxes(const QString& nameColumn) {
  return {{nameColumn, QStringLiteral("名  称："), B::Text},      {QStringLiteral("Address"), QStringLiteral("地  址："), B::Text},
          {QStringLiteral("PostCode"), QStringLiteral("邮  编："), B::Text}, {QStringLiteral("FixPhone"), QStringLiteral("电  话："), B::Text},
          {QStringLiteral("Contact"), QStringLiteral("联系人："), B::Text},  {QStringLiteral("Fax"), QStringLiteral("传  真："), B::Text},
          {QStringLiteral("MobilePhone"), QStringLiteral("手  机："), B::Text}, {QStringLiteral("Email"), QStringLiteral("E-Mail："), B::Text}};
}

// The map is built on the first call through a function-local static and is shared by every later
// call.
const QMap<QString, TEditorDef>& Defs() {
  static const QMap<QString, TEditorDef> defs = [] {
    QMap<QString, TEditorDef> m;
    // Inserts a definition and returns a pointer to the map's copy so the caller can adjust it.
    // Every caller below uses that pointer only before the next call to simple.
    auto simple = [&](const char* cls, const char* caption, const char* table, const char* id, const char* name, const char* idLabel,
                      const char* nameLabel, const char* what, int maxLength) {
      TEditorDef d;
      d.caption = QString::fromUtf8(caption);
      d.table = QString::fromLatin1(table);
      d.idColumn = QString::fromLatin1(id);
      d.nameColumn = QString::fromLatin1(name);
      d.requiredMessage = Required(QString::fromUtf8(what));
      d.duplicateMessage = Duplicate(QString::fromUtf8(what));
      // bills, pickers and the import find these rows by name; vendors, clients,
      // employees and projects may share one
      for (const char* named : {"TfrmUnits", "TfrmBrand", "TfrmModel", "TfrmMaterialType", "TfrmStore", "TfrmDepartment"})
        if (qstrcmp(cls, named) == 0) d.uniqueName = true;
      // The default layout is an id box followed by a name box. A maxLength of 0 leaves the limit
      // to the catalogue's column size.
      d.boxes = {{d.idColumn, QString::fromUtf8(idLabel), B::Id}, {d.nameColumn, QString::fromUtf8(nameLabel), B::Text, maxLength}};
      m.insert(QString::fromLatin1(cls), d);
      return &m[QString::fromLatin1(cls)];
    };
    simple("TfrmUnits", "计量单位", "MPUnit", "UnitId", "UnitName", "序号", "单位名称", "单位名称", 0);
    simple("TfrmBrand", "品牌", "MPBrand", "BrandId", "BrandName", "品牌编号", "品牌名称", "品牌名称", 20);
    simple("TfrmModel", "型号", "MPModel", "ModelId", "ModelName", "型号编号", "型号名称", "型号名称", 20);
    simple("TfrmMaterialType", "物料类型", "MPType", "TypeId", "TypeName", "类型编号：", "类型名称：", "类型名称", 0);
    // Only stores set grantStore, so only a new store is granted to the operator who saves it.
    simple("TfrmStore", "仓库", "MStore", "StoreId", "StoreName", "仓库编号：", "仓库名称：", "仓库名称", 0)->grantStore = true;
    simple("TfrmDepartment", "部门", "Department", "DepartmentId", "DepartmentName", "部门编号：", "部门名称：", "部门名称", 0);
    // The empty labels are never shown: the next lines replace these boxes with ContactBoxes.
    TEditorDef* v = simple("TfrmVendor", "供应商", "Vendor", "VendorId", "VendorName", "", "", "供应商名称", 0);
    v->page = QStringLiteral("联系信息");
    v->boxes = ContactBoxes(v->nameColumn);
    TEditorDef* c = simple("TfrmClient", "客户", "Client", "ClientId", "ClientName", "", "", "客户名称", 0);
    c->page = QStringLiteral("联系信息");
    c->boxes = ContactBoxes(c->nameColumn);
    c->boxes[0].maxLength = 60;
    c->boxes << TEditorBox{QStringLiteral("IsMass"), QStringLiteral("批发客户"), B::Check};
    TEditorDef* e = simple("TfrmEmployee", "员工", "Employee", "EmployeeId", "EmployeeName", "自编号", "姓名", "员工名称", 0);
    e->boxes << TEditorBox{QStringLiteral("EmployeeCode"), QStringLiteral("工号"), B::Text}
             << TEditorBox{QStringLiteral("DepartmentId"), QStringLiteral("部门"), B::Department}
             << TEditorBox{QStringLiteral("IsDimission"), QStringLiteral("离职"), B::Check};
    TEditorDef* p = simple("TfrmProject", "工程", "Project", "ProjectId", "ProjectName", "工程号", "工程名称", "工程名称", 20);
    p->boxes << TEditorBox{QStringLiteral("BeginDate"), QStringLiteral("开工日期"), B::Date}
             << TEditorBox{QStringLiteral("EndDate"), QStringLiteral("完工日期"), B::Date};
    // Only the begin date must be given; a blank end date is saved as NULL.
    p->requiredDateColumn = QStringLiteral("BeginDate");
    p->requiredDateMessage = QStringLiteral("开工日期是必填项！");
    return m;
  }();
  return defs;
}

// Throws when there is no connection. OK and Save go through it, while LoadRow treats a missing
// agent as a new row.
TDBAgent& Agent() {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

// Strips the full-width colon (U+FF1A) and spaces so a label can head an error message, for
// example "名  称：" becomes "名称".
QString Bare(const QString& label) {
  QString s = label;
  s.remove(QChar(0xFF1A)).remove(QLatin1Char(' '));
  return s;
}

// A date box's text as a date; null when blank, invalid (with ok=false) when not a date.
QDate BoxDate(const QLineEdit* e, bool& ok) {
  // Removing the mask's blanks and slashes shows whether anything was typed: an untouched box
  // reads as underscores and slashes only and counts as blank. Parsing below uses the unmodified
  // text, so a partly typed box fails and sets ok false.
  QString t = e->text();
  t.remove(QLatin1Char('_')).remove(QLatin1Char('/')).remove(QLatin1Char(' '));
  ok = true;
  if (t.isEmpty()) return {};
  const QDate d = QDate::fromString(e->text(), QStringLiteral("yyyy/MM/dd"));
  ok = d.isValid();
  return d;
}
}  // namespace

// An unknown name throws. The subclasses pass their own class names, which all appear in Defs.
const TEditorDef& EditorDef(const QString& className) {
  auto it = Defs().constFind(className);
  if (it == Defs().constEnd()) throw EKorvathError(QStringLiteral("未知的编辑窗口：") + className);
  return *it;
}

// The keys come back in QMap's sorted key order.
QStringList EditorClassNames() { return Defs().keys(); }

// This list must match the keys of Defs. A class with a definition but no branch here gets
// nullptr.
TfrmBaseEditor* CreateEditor(const QString& cls, int id, QWidget* parent) {
  if (cls == QLatin1String("TfrmUnits")) return new TfrmUnits(id, parent);
  if (cls == QLatin1String("TfrmBrand")) return new TfrmBrand(id, parent);
  if (cls == QLatin1String("TfrmModel")) return new TfrmModel(id, parent);
  if (cls == QLatin1String("TfrmMaterialType")) return new TfrmMaterialType(id, parent);
  if (cls == QLatin1String("TfrmVendor")) return new TfrmVendor(id, parent);
  if (cls == QLatin1String("TfrmClient")) return new TfrmClient(id, parent);
  if (cls == QLatin1String("TfrmStore")) return new TfrmStore(id, parent);
  if (cls == QLatin1String("TfrmDepartment")) return new TfrmDepartment(id, parent);
  if (cls == QLatin1String("TfrmEmployee")) return new TfrmEmployee(id, parent);
  if (cls == QLatin1String("TfrmProject")) return new TfrmProject(id, parent);
  return nullptr;
}

TfrmBaseEditor::TfrmBaseEditor(const TEditorDef& def, int id, QWidget* parent) : QDialog(parent), FDef(def), FId(id) {
  setWindowTitle(def.caption);
  const TEntityMeta* meta = CatalogueTable(def.table);
  auto* outer = new QVBoxLayout(this);
  QWidget* host = this;
  QTabWidget* pages = nullptr;
  // With a page caption, every box goes on one tab; without one, the grid sits directly in the
  // dialog.
  if (!def.page.isEmpty()) {
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcMain"));
    host = new QWidget(pages);
    host->setObjectName(QStringLiteral("tsContact"));
    pages->addTab(host, def.page);
    outer->addWidget(pages);
  }
  auto* grid = new QGridLayout;
  if (pages) host->setLayout(grid);
  else outer->addLayout(grid);
  int row = 0;
  for (const TEditorBox& box : def.boxes) {
    // A check box carries its own label text and takes column 1 with no label beside it.
    if (box.kind == B::Check) {
      auto* check = new QCheckBox(box.label, host);
      check->setObjectName(QStringLiteral("dbchk") + box.column);
      grid->addWidget(check, row++, 1);
      FChecks.insert(box.column, check);
      continue;
    }
    auto* label = new QLabel(box.label, host);
    auto* edit = new QLineEdit(host);
    edit->setObjectName(QStringLiteral("dbedt") + box.column);
    edit->setMinimumWidth(200);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    FEdits.insert(box.column, edit);
    int size = 0;
    // The catalogue size applies only to text columns it knows. maxLength can only tighten it:
    // catalogue 50 and maxLength 20 give 20, and no catalogue size with maxLength 20 gives 20.
    if (meta && meta->IndexOf(box.column) >= 0 && meta->Field(box.column).IsText()) size = meta->Field(box.column).Size();
    if (box.maxLength > 0) size = size > 0 ? qMin(size, box.maxLength) : box.maxLength;
    switch (box.kind) {
      // The id box is only displayed; Save skips Id boxes, so the id is never written.
      case B::Id:
        edit->setReadOnly(true);
        edit->setEnabled(false);
        grid->addWidget(edit, row, 1);
        break;
      case B::Text:
        if (size > 0) edit->setMaxLength(size);
        grid->addWidget(edit, row, 1);
        break;
      case B::Date:
        edit->setInputMask(QStringLiteral("0000/00/00;_"));
        grid->addWidget(edit, row, 1);
        break;
      // The department box is read-only, so its value changes only through the picker.
      // btnDepartment holds one button, so one Department box per editor is expected.
      case B::Department: {
        edit->setReadOnly(true);
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        btnDepartment = new QToolButton(host);
        btnDepartment->setObjectName(QStringLiteral("btnDepartment"));
        btnDepartment->setText(QStringLiteral("…"));
        connect(btnDepartment, &QToolButton::clicked, this, [this] { btnDepartmentClick(); });
        line->addWidget(btnDepartment);
        grid->addLayout(line, row, 1);
        break;
      }
      // Never reached, because check boxes leave the loop iteration above.
      case B::Check: break;
    }
    ++row;
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setAutoDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // LoadRow runs after every widget exists, because it writes into FEdits and FChecks.
  LoadRow();
  adjustSize();
  setFixedSize(sizeHint());
}

void TfrmBaseEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The name box gets focus. For vendors and clients it is the first box, since they have no id
  // box.
  if (QLineEdit* name = Edit(FDef.nameColumn)) name->setFocus();
}

void TfrmBaseEditor::LoadRow() {
  FNew = true;
  // An id of 0 or less, or no connection, opens the dialog on a new row, so Save will insert.
  if (FId <= 0 || !DM || !DM->DBAgent()) {
    FId = 0;
    return;
  }
  const QList<QSqlRecord> rows = DM->DBAgent()->ReadRows(
      QStringLiteral("select * from %1 where %2=%3").arg(FDef.table, FDef.idColumn, SqlNum(FId)));
  // A missing row also becomes a new row with id 0, so OK inserts instead of updating nothing.
  if (rows.isEmpty()) {
    FId = 0;
    return;
  }
  FNew = false;
  const QSqlRecord& r = rows.first();
  // The name as stored; btnOKClick skips the duplicate check while the typed name still equals it.
  FStoredName = r.value(FDef.nameColumn).toString();
  for (const TEditorBox& box : FDef.boxes) {
    const QVariant v = r.value(box.column);
    switch (box.kind) {
      case B::Check: FChecks[box.column]->setChecked(TDBAgent::VarToBool(v)); break;
      case B::Date: {
        const QDateTime dt = v.toDateTime();
        // Written as yyyy/MM/dd to fit the input mask and the format BoxDate parses.
        FEdits[box.column]->setText(dt.isValid() ? dt.date().toString(QStringLiteral("yyyy/MM/dd")) : QString());
        break;
      }
      case B::Department: {
        // A NULL department leaves FDepartmentSet false, so ValueSQL writes NULL back unless the
        // picker is used. A stored 0 counts as set and is written back as 0.
        FDepartmentId = v.isNull() ? 0 : v.toInt();
        FDepartmentSet = !v.isNull();
        FEdits[box.column]->setText(FDepartmentId > 0 ? DM->DBAgent()->GetFieldStr(
            QStringLiteral("select DepartmentName from Department where DepartmentId=%1").arg(SqlNum(FDepartmentId)), {}) : QString());
        break;
      }
      default: FEdits[box.column]->setText(v.isNull() ? QString() : TDBAgent::VarToStr(v)); break;
    }
  }
}

void TfrmBaseEditor::btnDepartmentClick() {
  QLineEdit* box = Edit(QStringLiteral("DepartmentId"));
  if (!box) return;
  TTreeSelector* picker = ShowTreePopup(this, QStringLiteral("tvDepartment"), box->mapToGlobal(QPoint(0, box->height())),
                                        QStringLiteral("部门目录"), QStringLiteral("Department"), QStringLiteral("DepartmentId"),
                                        QStringLiteral("DepartmentName"), {});
  picker->resize(160, 180);
  // every node chooses, the root too: it stands for no department (0)
  QPointer<TTreeSelector> guard(picker);
  // The guard keeps close() off a picker that is already gone. Choosing the root (id 0 or less)
  // stores department 0 and marks it set, so 0 is saved, not NULL.
  picker->FCallBack = [this, box, guard](int id, const QString& name) {
    if (guard) guard->close();
    FDepartmentId = qMax(id, 0);
    FDepartmentSet = true;
    box->setText(id > 0 ? name : QString());
  };
}

// Returns the box's value as an SQL literal for the insert or update. Invalid dates never get
// here, because btnOKClick refuses them first; a blank date becomes NULL.
QString TfrmBaseEditor::ValueSQL(const TEditorBox& box) const {
  switch (box.kind) {
    case B::Check: return FChecks[box.column]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case B::Date: {
      bool ok = true;
      const QDate d = BoxDate(FEdits[box.column], ok);
      return d.isValid() ? DM->Dialect().DateLiteral(d) : QStringLiteral("NULL");
    }
    case B::Department: return FDepartmentSet ? SqlNum(FDepartmentId) : QStringLiteral("NULL");
    default: {
      const QString t = FEdits[box.column]->text();
      // A blank text box becomes NULL, except the name column, which is always quoted.
      if (t.isEmpty() && box.column != FDef.nameColumn) return QStringLiteral("NULL");
      return QuotedStr(t);
    }
  }
}

// Checks run in a fixed order (name, then dates, then duplicate name), and focus goes to the first
// box that fails.
void TfrmBaseEditor::btnOKClick() {
  try {
    QLineEdit* name = Edit(FDef.nameColumn);
    const QString text = name->text();
    // A name of only spaces is refused, but a name that passes is saved untrimmed.
    if (text.trimmed().isEmpty()) {
      name->setFocus();
      throw EKorvathError(FDef.requiredMessage);
    }
    for (const TEditorBox& box : FDef.boxes) {
      if (box.kind != B::Date) continue;
      bool ok = true;
      const QDate d = BoxDate(FEdits[box.column], ok);
      if (!ok) {
        FEdits[box.column]->setFocus();
        throw EKorvathError(Bare(box.label) + QStringLiteral("不是正确的日期！"));
      }
      if (box.column == FDef.requiredDateColumn && !d.isValid()) {
        FEdits[box.column]->setFocus();
        throw EKorvathError(FDef.requiredDateMessage);
      }
    }
    TDBAgent& a = Agent();
    // An existing row whose name is unchanged skips the duplicate check, even if other rows
    // already share that name.
    const bool nameKept = !FNew && text == FStoredName;
    // The query leaves out the row's own id. For a new row FId is 0, which LoadRow never keeps for
    // a loaded row.
    if (FDef.uniqueName && !nameKept &&
        a.RecordExist(QStringLiteral("select %1 from %2 where %3=%4 and %1<>%5")
                          .arg(FDef.idColumn, FDef.table, FDef.nameColumn, QuotedStr(text), SqlNum(FId)))) {
      name->setFocus();
      throw EKorvathError(FDef.duplicateMessage);
    }
    // If Save throws, accept() is skipped and the dialog stays open.
    Save();
    accept();
  } catch (const ESqlError&) {
    // shown by the agent; the dialog stays open with what was typed
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmBaseEditor::Save() {
  TDBAgent& a = Agent();
  const TEntityMeta* meta = CatalogueTable(FDef.table);
  QStringList columns, values;
  for (const TEditorBox& box : FDef.boxes) {
    // Every box except the Id box is written, so the id column never appears in the insert or the
    // update.
    if (box.kind == B::Id) continue;
    columns << box.column;
    values << ValueSQL(box);
  }
  // Commit is reached only when every statement before it has returned without throwing.
  TTransaction tr(a);
  if (FNew) {
    // rows of the tree tables show in their trees at once
    for (const char* c : {"TopId", "SortNum", "Active"}) {
      const QString col = QString::fromLatin1(c);
      if (meta && meta->IndexOf(col) >= 0 && !columns.contains(col)) {
        columns << col;
        values << (col == QLatin1String("Active") ? QStringLiteral("1") : QStringLiteral("0"));
      }
    }
    a.ExecSQL(QStringLiteral("insert into %1(%2) values(%3)").arg(FDef.table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    // The identity is read straight after the row's insert, before the grant insert below runs.
    const int id = a.GetIdentity();
    if (FDef.grantStore)
      a.ExecSQL(QStringLiteral("Insert Into PV_StoreOperator(StoreId, OperatorId) Values(%1,%2)").arg(SqlNum(id), SqlNum(App->FOprID)));
    JournalMasterRow(a, QStringLiteral("新增资料"), FDef.table, FDef.idColumn, id, {});
    tr.Commit();
    FId = id;
    FNew = false;
    // The new store is added to the operator's authorized list only after the commit, and only
    // once.
    if (FDef.grantStore && !App->FAuthorizedStores.contains(QString::number(id))) App->FAuthorizedStores << QString::number(id);
  } else {
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) sets << columns[i] + QLatin1Char('=') + values[i];
    // The row's fields are read before the update so the journal can record what changed.
    const QVariantMap before = JournalRowFields(a, FDef.table, FDef.idColumn, FId);
    a.ExecSQL(QStringLiteral("update %1 set %2 where %3=%4").arg(FDef.table, sets.join(QLatin1Char(',')), FDef.idColumn, SqlNum(FId)));
    JournalMasterRow(a, QStringLiteral("修改资料"), FDef.table, FDef.idColumn, FId, before);
    tr.Commit();
  }
  // After the save the stored name follows the box, so pressing OK again with the same name skips
  // the duplicate check. The id box, where there is one, shows the new id.
  if (QLineEdit* nameBox = Edit(FDef.nameColumn)) FStoredName = nameBox->text();
  if (QLineEdit* idBox = Edit(FDef.idColumn)) idBox->setText(QString::number(FId));
  if (DM) DM->RefreshLookups();
}
