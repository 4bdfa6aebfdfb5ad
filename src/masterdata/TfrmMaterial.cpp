/*
 * Edits one Material row in a dialog of six tab pages. Build creates labelled line edits and
 * lookup combo boxes, keyed by column name in FEdits and FLookups. Load fills the lookups from
 * their tables and the boxes from the row (or blanks for a new material), keeping in FStored the
 * values that must be written back or compared unchanged. btnOKClick checks the required fields,
 * then Save turns the boxes into one column/value list and inserts or updates inside a
 * transaction, journalling the change. The name box proposes up to six matching names as the user
 * types. Control layouts are kept in a JSON .crf file: written when the dialog ends and applied by
 * EditMaterial before Load.
 */
#include "TfrmMaterial.h"
#include "TOpJournal.h"

#include "TMaterialLayout.h"

#include "Entities.h"
#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TCurrency.h"
#include "TDesignerHook.h"
#include "TDM.h"
#include "TGridLayout.h"
#include "TMessages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTabWidget>
#include <QTextCursor>
#include <QTableView>

namespace {
TDBAgent& Agent() {
  // Without DM or its agent every database step throws this message.
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

enum class TBoxKind { Text, Number, Money };

// One numeric box for Save: its column, the label used in error messages, and whether the value is
// parsed as money or as a plain number.
struct TBoxDef {
  const char* column;
  const char* label;
  TBoxKind kind;
};

// Strips the full-width colon from a label, so "重量：" becomes "重量" in an error message.
QString Bare(const QString& label) {
  QString s = label;
  return s.remove(QChar(0xFF1A));
}
}  // namespace

TfrmBaseMaterial::TfrmBaseMaterial(int materialId, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMaterial"));
  setWindowTitle(QStringLiteral("物料"));
  // Every control is placed with absolute geometry, so the dialog has a fixed size.
  setFixedSize(493, 297);
  // Build must run before Load, which fills the boxes Build creates.
  Build();
  Load(materialId);
}

void TfrmBaseMaterial::Build() {
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setGeometry(4, 4, 485, 254);
  auto page = [this](const char* name, const char* caption) {
    auto* w = new QWidget(pcMain);
    w->setObjectName(QString::fromLatin1(name));
    pcMain->addTab(w, QString::fromUtf8(caption));
    return w;
  };
  QWidget* tsBase = page("tsBase", "基本视图");
  QWidget* tsPurchase = page("tsPurchase", "采购视图");
  QWidget* tsMRP = page("tsMRP", "MRP视图");
  QWidget* tsSale = page("tsSale", "销售视图");
  QWidget* tsFinance = page("tsFinance", "财务视图");
  QWidget* tsBatch = page("tsBatch", "批次视图");

  auto label = [](QWidget* p, const QString& column, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), p);
    l->setObjectName(QStringLiteral("lbl") + column);
    // The label sits 3 px below the box's top to line up with the text of a 22 px box; its name is
    // "lbl" plus the column.
    l->setGeometry(x, y + 3, 70, 18);
    return l;
  };
  // The box sits 72 px right of its label and is keyed by column in FEdits, which both Load and
  // Save walk. The KorvathField property is what SaveLayout writes as "field".
  auto edit = [&](QWidget* p, const char* column, const char* text, int x, int y, int w = 150) {
    const QString col = QString::fromLatin1(column);
    QLabel* l = label(p, col, text, x, y);
    auto* e = new QLineEdit(p);
    // the label belongs to its box: it moves with it, never alone
    l->setProperty("KorvathBoundBox", QStringLiteral("dbedt") + col);
    e->setObjectName(QStringLiteral("dbedt") + col);
    e->setGeometry(x + 72, y, w, 22);
    e->setProperty("KorvathField", col);
    // an over-long text stops at the keyboard
    if (const TEntityMeta* meta = CatalogueTable(QStringLiteral("Material")); meta && meta->IndexOf(col) >= 0 && meta->Field(col).IsText())
      e->setMaxLength(meta->Field(col).Size());
    FEdits.insert(col, e);
    return e;
  };
  auto lookup = [&](QWidget* p, const char* name, const char* column, const char* text, int x, int y) {
    const QString col = QString::fromLatin1(column);
    label(p, col, text, x, y);
    auto* c = new QComboBox(p);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x + 72, y, 150, 22);
    c->setProperty("KorvathField", col);
    // Lookups are keyed by their id column; Load selects by id and Save writes the selected id.
    FLookups.insert(col, c);
    return c;
  };
  // x offsets of the left and right control columns on a page.
  const int L = 6, R = 244;
  dbedtMaterialId = edit(tsBase, "MaterialId", "物料号：", L, 6);
  // The id is shown only; Save fills it after writing.
  dbedtMaterialId->setReadOnly(true);
  label(tsBase, QStringLiteral("MaterialName"), "物料名称：", L, 32);
  dbcbxMaterialName = new QComboBox(tsBase);
  dbcbxMaterialName->setObjectName(QStringLiteral("dbcbxMaterialName"));
  dbcbxMaterialName->setEditable(true);
  dbcbxMaterialName->setInsertPolicy(QComboBox::NoInsert);
  dbcbxMaterialName->setGeometry(L + 72, 32, 150, 22);
  dbcbxMaterialName->setProperty("KorvathField", QStringLiteral("MaterialName"));
  // The box's own completer is removed; the completer made below, fed by NameKeyUp, takes its
  // place.
  dbcbxMaterialName->setCompleter(nullptr);
  dbcbxMaterialName->lineEdit()->installEventFilter(this);
  dbcbxMaterialName->installEventFilter(this);  // input methods may talk to the box, not its line
  // text an input method commits (Chinese) comes without a key release of its own
  connect(dbcbxMaterialName->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (!FInputMethodCommit) return;
    FInputMethodCommit = false;
    // Key_unknown is not among NameKeyUp's ignored keys, so the committed text triggers a query.
    Guard([&] { NameKeyUp(Qt::Key_unknown); });
  });
  if (const TEntityMeta* meta = CatalogueTable(QStringLiteral("Material")); meta && meta->IndexOf(QStringLiteral("MaterialName")) >= 0)
    dbcbxMaterialName->lineEdit()->setMaxLength(meta->Field(QStringLiteral("MaterialName")).Size());
  auto* completer = new QCompleter(new QStringListModel(this), this);
  // The popup shows the list as given, because NameKeyUp's query has already filtered it.
  completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer->setObjectName(QStringLiteral("cmpMaterialName"));
  completer->setWidget(dbcbxMaterialName->lineEdit());
  connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& name) { dbcbxMaterialName->setEditText(name); });
  edit(tsBase, "MaterialCode", "物料编码：", L, 58);
  edit(tsBase, "Barcode", "条形码：", L, 84);
  dblcmbMaterialType = lookup(tsBase, "dblcmbMaterialType", "TypeId", "物料类型：", L, 110);
  dblcmbModel = lookup(tsBase, "dblcmbModel", "ModelId", "型号：", L, 136);
  dblcmbBrand = lookup(tsBase, "dblcmbBrand", "BrandId", "品牌：", L, 162);
  edit(tsBase, "Spec", "规格：", R, 6);
  edit(tsBase, "Weight", "重量：", R, 32);
  edit(tsBase, "Element", "材质：", R, 58);
  dblcmbUnit = lookup(tsBase, "dblcmbUnit", "UnitId", "基本单位：", R, 84);
  dbedtCreateDate = edit(tsBase, "CreateDate", "创建时间：", R, 110);
  dbedtCreateDate->setReadOnly(true);
  dblcmbCreator = lookup(tsBase, "dblcmbCreator", "CreatorId", "创建者：", R, 136);
  label(tsBase, QStringLiteral("Remark"), "备注：", L, 190);
  dbmeRemark = new QPlainTextEdit(tsBase);
  dbmeRemark->setObjectName(QStringLiteral("dbmeRemark"));
  // a plain text box has no length of its own: typing stops at the column's
  connect(dbmeRemark, &QPlainTextEdit::textChanged, this, [this] {
    // Example: with a limit of 255, a paste that makes 260 characters with the caret at 260 is cut
    // to 255, and the caret is set to 255. setPlainText fires this handler again, but the text
    // then fits and it returns at once.
    const int size = RemarkSize();
    const QString t = dbmeRemark->toPlainText();
    if (t.size() <= size) return;
    QTextCursor c = dbmeRemark->textCursor();
    // The caret position is taken before setPlainText, which moves the cursor, and is clamped into
    // the shortened text.
    const int pos = qMin(c.position(), size);
    dbmeRemark->setPlainText(t.left(size));
    c = dbmeRemark->textCursor();
    c.setPosition(pos);
    dbmeRemark->setTextCursor(c);
  });
  dbmeRemark->setGeometry(L + 72, 188, 388, 34);
  dbmeRemark->setProperty("KorvathField", QStringLiteral("Remark"));
  edit(tsPurchase, "PurchasePrice", "采购单价：", L, 6);
  edit(tsMRP, "MinStock", "最小库存值：", L, 6);
  dblcmbUnit2 = lookup(tsMRP, "dblcmbUnit2", "Unit2Id", "备用单位：", L, 32);
  edit(tsMRP, "Unit2Rate", "转换率：", L, 58);
  edit(tsSale, "RetailPrice", "零售价：", L, 6);
  edit(tsSale, "MassPrice", "批发价：", L, 32);
  edit(tsFinance, "AverageCost", "平均成本：", L, 6);
  edit(tsFinance, "StandardCost", "标准成本：", L, 32);
  dbgBatch = new QTableView(tsBatch);
  dbgBatch->setObjectName(QStringLiteral("dbgBatch"));
  dbgBatch->setGeometry(4, 4, 470, 218);
  // Batches are shown only, never edited here.
  dbgBatch->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ADOQryBatch = new QStandardItemModel(this);
  ADOQryBatch->setObjectName(QStringLiteral("ADOQryBatch"));
  dbgBatch->setModel(ADOQryBatch);

  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(246, 264, 75, 25);
  // OK is the default button; eventFilter clears this while a lookup's list is open.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(326, 264, 75, 25);
  btnCancel->setAutoDefault(false);
  btnDesign = new QPushButton(QStringLiteral("设计"), this);
  btnDesign->setObjectName(QStringLiteral("btnDesign"));
  btnDesign->setGeometry(406, 264, 75, 25);
  btnDesign->setAutoDefault(false);
  // while a lookup's list is open, Enter chooses in the list instead of pressing OK
  for (QComboBox* box : FLookups) box->view()->window()->installEventFilter(this);
  // OK goes through btnOKClick's checks; Cancel just rejects.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDesign, &QPushButton::clicked, this, [this] { btnDesignClick(); });
}

int TfrmBaseMaterial::RemarkSize() {
  const TEntityMeta* meta = CatalogueTable(QStringLiteral("Material"));
  // 255 is used when the metadata has no Remark column.
  return meta && meta->IndexOf(QStringLiteral("Remark")) >= 0 ? meta->Field(QStringLiteral("Remark")).Size() : 255;
}

void TfrmBaseMaterial::Load(int materialId) {
  TDBAgent& a = Agent();
  auto fill = [&a](QComboBox* box, const QString& sql) {
    // Each lookup gets a blank first item with null data, so index 0 means no value.
    LoadCombox(a, sql, box);
    box->insertItem(0, QString(), QVariant());
    box->setCurrentIndex(0);
  };
  fill(dblcmbMaterialType, QStringLiteral("select TypeId, TypeName from MPType order by TypeId"));
  fill(dblcmbModel, QStringLiteral("select ModelId, ModelName from MPModel order by ModelId"));
  fill(dblcmbBrand, QStringLiteral("select BrandId, BrandName from MPBrand order by BrandId"));
  fill(dblcmbUnit, QStringLiteral("select UnitId, UnitName from MPUnit order by UnitId"));
  fill(dblcmbUnit2, QStringLiteral("select UnitId, UnitName from MPUnit order by UnitId"));
  fill(dblcmbCreator, QStringLiteral("select OperatorId, OperatorName from PV_Operator order by OperatorId"));

  // The form starts as new; it switches to editing only if a positive id finds its row. Otherwise
  // it stays new with an empty record, and every value read from that record is invalid.
  FId = 0;
  FNew = true;
  QSqlRecord r;
  if (materialId > 0) {
    const QList<QSqlRecord> rows = a.ReadRows(QStringLiteral("select * from Material where MaterialId=%1").arg(SqlNum(materialId)));
    if (!rows.isEmpty()) {
      r = rows.first();
      FId = materialId;
      FNew = false;
    }
  }
  for (auto it = FEdits.begin(); it != FEdits.end(); ++it) {
    const QVariant v = r.value(it.key());
    // Null or missing values show as empty boxes.
    it.value()->setText(v.isNull() || !v.isValid() ? QString() : TDBAgent::VarToStr(v));
  }
  dbcbxMaterialName->setEditText(FNew ? QString() : r.value(QStringLiteral("MaterialName")).toString());
  dbmeRemark->setPlainText(FNew ? QString() : r.value(QStringLiteral("Remark")).toString());
  FStored.clear();
  for (auto it = FLookups.begin(); it != FLookups.end(); ++it) {
    const QVariant v = r.value(it.key());
    // A null id selects the blank item. findData returns −1 for an id with no item, for example a
    // type whose MPType row is gone.
    const int i = (v.isNull() || !v.isValid()) ? 0 : it.value()->findData(v.toInt());
    it.value()->setCurrentIndex(i < 0 ? 0 : i);
    // an id whose row is gone shows as blank but is written back as it was
    if (i < 0) FStored.insert(it.key(), v);
  }
  if (!FNew)
    for (const char* c : {"MaterialCode", "Barcode", "CreateDate"}) FStored.insert(QLatin1String(c), r.value(QLatin1String(c)));
  // a new material: the operator made it now
  if (FNew || r.value(QStringLiteral("CreatorId")).isNull()) {
    // The current operator is looked up by App->FOprID (0 without App); an operator not in the
    // list leaves the blank item.
    const int i = dblcmbCreator->findData(App ? App->FOprID : 0);
    dblcmbCreator->setCurrentIndex(i < 0 ? 0 : i);
  }
  if (FNew || r.value(QStringLiteral("CreateDate")).isNull())
    dbedtCreateDate->setText(Msg().Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

  ADOQryBatch->clear();
  ADOQryBatch->setHorizontalHeaderLabels({QStringLiteral("批次号"), QStringLiteral("生产日期"), QStringLiteral("有效期")});
  if (!FNew) {
    for (const QSqlRecord& b : a.ReadRows(QStringLiteral("select BatchId, ProductionDate, ValidityDate from MBatch where MaterialId=%1 order by BatchId")
                                              .arg(SqlNum(FId)))) {
      QList<QStandardItem*> items;
      items << new QStandardItem(b.value(0).toString());
      for (int c : {1, 2}) {
        const QDateTime d = b.value(c).toDateTime();
        // Invalid or null dates show as empty; valid ones show as yyyy/MM/dd with the time
        // dropped.
        items << new QStandardItem(d.isValid() ? d.date().toString(QStringLiteral("yyyy/MM/dd")) : QString());
      }
      ADOQryBatch->appendRow(items);
    }
  }
}

void TfrmBaseMaterial::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing starts on the first page with focus in the material type.
  pcMain->setCurrentIndex(0);
  dblcmbMaterialType->setFocus();
  const QString text = dbcbxMaterialName->currentText();
  // Any proposals left from an earlier showing are cleared; clear() also empties the text, so the
  // text is saved first and put back.
  dbcbxMaterialName->clear();
  dbcbxMaterialName->setEditText(text);
}

// The name box's current items, that is, the result of the last name query.
QStringList TfrmBaseMaterial::Proposals() const {
  QStringList l;
  for (int i = 0; i < dbcbxMaterialName->count(); ++i) l << dbcbxMaterialName->itemText(i);
  return l;
}

bool TfrmBaseMaterial::eventFilter(QObject* watched, QEvent* event) {
  // When a lookup's popup appears OK stops being the default, and when it hides OK is the default
  // again.
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
    for (QComboBox* box : FLookups)
      if (watched == box->view()->window()) btnOK->setDefault(event->type() == QEvent::Hide);
  // An input method may commit text to the box or to its line edit; the flag lets the textEdited
  // handler in Build run the query for that text.
  if ((watched == dbcbxMaterialName->lineEdit() || watched == dbcbxMaterialName) && event->type() == QEvent::InputMethod &&
      !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
    FInputMethodCommit = true;
  if (watched == dbcbxMaterialName->lineEdit() && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    Guard([&] { NameKeyUp(key); });
  }
  // Events are only watched here, never consumed.
  return QDialog::eventFilter(watched, event);
}

void TfrmBaseMaterial::NameKeyUp(int key) {
  // Caret, navigation and modifier keys change no text, so they start no query.
  switch (key) {
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Shift: case Qt::Key_Control:
      return;
    default: break;
  }
  QLineEdit* line = dbcbxMaterialName->lineEdit();
  const QString typed = line->text();
  const int caret = line->cursorPosition();
  const QString text = typed.trimmed();
  QStringList names;
  // An empty or blank entry runs no query; the list is emptied and the popup hides.
  if (!text.isEmpty()) {
    // Counts the queries sent to the database.
    ++FProposalQueries;
    TDBAgent& a = Agent();
    // Up to six distinct names containing the typed text, built by the dialect's TopN and
    // ContainsLike.
    a.LoadStrings(a.Dialect().TopN(QStringLiteral("distinct MaterialName from Material where ") +
                                       a.Dialect().ContainsLike(QStringLiteral("MaterialName"), text),
                                   6),
                  names);
  }
  // Signals are blocked so refilling the box emits no change signals while the typed text is
  // restored.
  dbcbxMaterialName->blockSignals(true);
  dbcbxMaterialName->clear();
  dbcbxMaterialName->addItems(names);
  // the text and the caret stay as the user typed them
  dbcbxMaterialName->setEditText(typed);
  line->setCursorPosition(caret);
  dbcbxMaterialName->blockSignals(false);
  QCompleter* completer = findChild<QCompleter*>(QStringLiteral("cmpMaterialName"));
  // The completer's popup shows the same names as the box's list.
  if (auto* model = qobject_cast<QStringListModel*>(completer->model())) model->setStringList(names);
  // The popup stays hidden when nothing matched or the dialog is not yet visible.
  if (names.isEmpty() || !isVisible()) completer->popup()->hide();
  else completer->complete();
}

void TfrmBaseMaterial::btnOKClick() {
  try {
    // Required fields are checked in this order, and the first failure switches to the first page
    // and focuses its box.
    if (dbcbxMaterialName->currentText().trimmed().isEmpty()) {
      pcMain->setCurrentIndex(0);
      dbcbxMaterialName->setFocus();
      throw EKorvathError(QStringLiteral("物料名称是必填项！"));
    }
    // The unit is checked by its shown text, so the blank first item fails.
    if (dblcmbUnit->currentText().trimmed().isEmpty()) {
      pcMain->setCurrentIndex(0);
      dblcmbUnit->setFocus();
      throw EKorvathError(QStringLiteral("基本单位是必填项！"));
    }
    Save();
    accept();
  } catch (const ESqlError&) {
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmBaseMaterial::Save() {
  static const TBoxDef numbers[] = {
      {"Weight", "重量：", TBoxKind::Number},          {"MinStock", "最小库存值：", TBoxKind::Number},
      {"Unit2Rate", "转换率：", TBoxKind::Number},     {"PurchasePrice", "采购单价：", TBoxKind::Money},
      {"RetailPrice", "零售价：", TBoxKind::Money},    {"MassPrice", "批发价：", TBoxKind::Money},
      {"AverageCost", "平均成本：", TBoxKind::Money},  {"StandardCost", "标准成本：", TBoxKind::Money},
  };
  // columns and values are parallel lists, used as one list for insert and paired for update.
  QStringList columns, values;
  auto text = [&](const QString& col, const QString& t) {
    columns << col;
    // An empty text is written as NULL; any other text is quoted.
    values << (t.isEmpty() ? QStringLiteral("NULL") : QuotedStr(t));
  };
  columns << QStringLiteral("MaterialName");
  // The name is always quoted; btnOKClick has already refused a blank one.
  values << QuotedStr(dbcbxMaterialName->currentText());
  for (const char* c : {"MaterialCode", "Barcode", "Spec", "Element"}) text(QString::fromLatin1(c), FEdits[QString::fromLatin1(c)]->text());
  // A remark over the column size is refused before anything is written, which also covers text
  // that reached the box without going through its typing limit.
  if (const int size = RemarkSize(); dbmeRemark->toPlainText().size() > size) {
    dbmeRemark->setFocus();
    throw EKorvathError(QStringLiteral("备注不能超过%1个字符！").arg(size));
  }
  text(QStringLiteral("Remark"), dbmeRemark->toPlainText());
  for (const TBoxDef& d : numbers) {
    const QString col = QString::fromLatin1(d.column);
    QLineEdit* e = FEdits[col];
    // Example: an empty box gives NULL. For money, "12.5" goes through TCurrency and is written
    // with 4 decimals. A number is read in the C locale, so "1.5" is accepted, while "1,5" fails
    // with "重量不是正确的数值！" after the box's page and the box itself get focus.
    const QString t = e->text().trimmed();
    columns << col;
    if (t.isEmpty()) {
      values << QStringLiteral("NULL");
      continue;
    }
    bool ok = false;
    if (d.kind == TBoxKind::Money) {
      const TCurrency c = TCurrency::FromString(t, &ok);
      if (ok) values << c.ToString(4);
    } else {
      const double v = QLocale::c().toDouble(t, &ok);
      if (ok) values << SqlNum(v);
    }
    if (!ok) {
      pcMain->setCurrentWidget(e->parentWidget());
      e->setFocus();
      throw EKorvathError(Bare(QString::fromUtf8(d.label)) + QStringLiteral("不是正确的数值！"));
    }
  }
  for (auto it = FLookups.begin(); it != FLookups.end(); ++it) {
    QVariant v = it.value()->currentData();
    // When the blank item is chosen and Load kept an id that had no item, that stored id is
    // written back instead of NULL.
    if ((!v.isValid() || v.isNull()) && it.value()->currentIndex() <= 0 && FStored.contains(it.key())) v = FStored.value(it.key());
    columns << it.key();
    values << (v.isValid() && !v.isNull() ? SqlNum(v.toInt()) : QStringLiteral("NULL"));
  }
  // the stored creation time as it was (midnight included); a new material's is now
  QDateTime created;
  if (const QVariant stored = FStored.value(QStringLiteral("CreateDate")); stored.isValid() && !stored.isNull())
    created = stored.typeId() == QMetaType::QDateTime ? stored.toDateTime() : StrToDateTime(stored.toString());
  // When nothing is stored, the time shown in the box is parsed; if that fails too, the current
  // time is written.
  if (!created.isValid()) created = QDateTime::fromString(dbedtCreateDate->text(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  columns << QStringLiteral("CreateDate");
  values << DM->Dialect().DateLiteral(created.isValid() ? created : Msg().Now());

  TDBAgent& a = Agent();
  // Commit is reached only at the end of each branch below, so any throw from this point leaves
  // before the transaction is committed.
  TTransaction tr(a);
  // a code or barcode another material has is refused (an empty one, and one kept as
  // it was stored, pass)
  for (const auto& [column, caption] : {std::pair{"MaterialCode", "物料编码"}, std::pair{"Barcode", "条形码"}}) {
    const QString col = QLatin1String(column);
    const QString t = FEdits[col]->text();
    if (t.isEmpty() || (!FNew && t == FStored.value(col).toString())) continue;
    // Rows other than this material are counted; a new material has FId 0.
    if (a.GetFieldInt(QStringLiteral("select count(*) from Material where %1=%2 and MaterialId<>%3").arg(col, QuotedStr(t), SqlNum(FId)), 0) > 0) {
      pcMain->setCurrentIndex(0);
      FEdits[col]->setFocus();
      throw EKorvathError(QString::fromUtf8(caption) + QStringLiteral("“") + t + QStringLiteral("”已被其他物料使用！"));
    }
  }
  if (FNew) {
    a.ExecSQL(QStringLiteral("insert into Material(%1) values(%2)").arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    // The new row's id is read back for the journal and for later saves, which then update instead
    // of insert.
    const int id = a.GetIdentity();
    // A new row is journalled with an empty before map.
    JournalMasterRow(a, QStringLiteral("新增资料"), QStringLiteral("Material"), QStringLiteral("MaterialId"), id, {});
    tr.Commit();
    FId = id;
    FNew = false;
  } else {
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) sets << columns[i] + QLatin1Char('=') + values[i];
    // The row is read before the update so the journal can compare old and new values.
    const QVariantMap before = JournalRowFields(a, QStringLiteral("Material"), QStringLiteral("MaterialId"), FId);
    a.ExecSQL(QStringLiteral("update Material set %1 where MaterialId=%2").arg(sets.join(QLatin1Char(',')), SqlNum(FId)));
    JournalMasterRow(a, QStringLiteral("修改资料"), QStringLiteral("Material"), QStringLiteral("MaterialId"), FId, before);
    tr.Commit();
  }
  dbedtMaterialId->setText(QString::number(FId));
}

void TfrmBaseMaterial::btnDesignClick() {
  // Only one designer exists at a time; EndDesign ends it.
  if (FDesigner) return;
  FDesigner = new TDesignerHook(this, this);
  // The controls in AlwaysShown cannot be hidden while designing.
  FDesigner->KeepVisible(AlwaysShown());
}

QList<QWidget*> TfrmBaseMaterial::AlwaysShown() const {
  // without these the editor could be neither saved, left nor designed back
  return {pcMain, btnOK, btnCancel, btnDesign, dbcbxMaterialName, dblcmbUnit};
}

void TfrmBaseMaterial::EndDesign() {
  // Deleting a null pointer does nothing, so ending design twice is harmless.
  delete FDesigner;
  FDesigner = nullptr;
}

// The runtime class name decides the file, so a subclass such as TfrmMaterial gets a file of its
// own, for example TfrmMaterial.crf.
QString TfrmBaseMaterial::LayoutFile() const { return AppFile(QString::fromLatin1(metaObject()->className()) + QStringLiteral(".crf")); }

// Returns named controls whose names do not start with qt_ and that sit either on the form itself
// or on a page. A page's parent is the tab widget's stack, whose parent is pcMain. The pages and
// the tab widget's inner widgets are left out; pcMain is kept.
QList<QWidget*> TfrmBaseMaterial::DesignedControls() const {
  QList<QWidget*> l;
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (w == pcMain || qobject_cast<QTabWidget*>(w->parentWidget()) == nullptr) {
      // controls on the form or on a page (not the pages' own machinery)
      QWidget* p = w->parentWidget();
      if (p == this || (p && p->parentWidget() && p->parentWidget()->parentWidget() == pcMain)) l << w;
    }
  }
  return l;
}

void TfrmBaseMaterial::SaveLayout(const QString& file) const {
  QJsonArray controls;
  for (QWidget* w : DesignedControls()) {
    QJsonObject o;
    o.insert(QStringLiteral("name"), w->objectName());
    o.insert(QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className()));
    // An empty parent marks a control placed on the form itself.
    o.insert(QStringLiteral("parent"), w->parentWidget() == this ? QString() : w->parentWidget()->objectName());
    const QRect g = w->geometry();
    o.insert(QStringLiteral("geometry"), QJsonArray{g.x(), g.y(), g.width(), g.height()});
    o.insert(QStringLiteral("hidden"), w->isHidden());
    // Only labels and buttons carry a caption.
    if (auto* l = qobject_cast<QLabel*>(w)) o.insert(QStringLiteral("caption"), l->text());
    if (auto* b = qobject_cast<QPushButton*>(w)) o.insert(QStringLiteral("caption"), b->text());
    const QString field = w->property("KorvathField").toString();
    if (!field.isEmpty()) o.insert(QStringLiteral("field"), field);
    controls.append(o);
  }
  QJsonObject root;
  root.insert(QStringLiteral("form"), QString::fromLatin1(metaObject()->className()));
  root.insert(QStringLiteral("size"), QJsonArray{width(), height()});
  root.insert(QStringLiteral("controls"), controls);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old layout in place and throws.
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(root).toJson()) < 0 || !f.commit())
    throw EKorvathError(QStringLiteral("无法写入布局文件：") + file);
}

void TfrmBaseMaterial::ApplyLayout(const QString& file) {
  // the whole file is read and checked before any control moves
  const QMap<QString, TControlLayout> byName = ReadMaterialLayout(file);
  const QList<QWidget*> kept = AlwaysShown();
  for (QWidget* w : DesignedControls()) {
    auto it = byName.constFind(w->objectName());
    if (kept.contains(w)) {
      // a file that hides them (written before they were kept) is read with them shown
      if (it != byName.constEnd()) w->setGeometry(it->Geometry);
      w->setHidden(false);
      // Of the kept controls, only buttons take a caption from the file.
      if (it != byName.constEnd() && it->HasCaption)
        if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(it->Caption);
      continue;
    }
    if (it == byName.constEnd()) {
      // a control the file does not know is hidden, never destroyed
      w->setHidden(true);
      continue;
    }
    // Controls the file knows take its geometry, its hidden state and, for labels and buttons, its
    // caption.
    w->setGeometry(it->Geometry);
    w->setHidden(it->Hidden);
    if (it->HasCaption) {
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(it->Caption);
      if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(it->Caption);
    }
  }
}

void TfrmBaseMaterial::WriteLayoutOnClose() {
  // Design mode always ends, even when the layout was already written.
  EndDesign();
  if (FLayoutWritten) return;
  // closeEvent and done can both run for one dialog; the flag makes sure the layout is written
  // once.
  FLayoutWritten = true;
  // in developer mode (a debugger attached) the layout on disk stays as it is
  if (IsDeveloperMode()) return;
  // A failure to write is handed to Guard; the dialog still closes.
  Guard([this] { SaveLayout(LayoutFile()); });
}

void TfrmBaseMaterial::closeEvent(QCloseEvent* event) {
  // Closing by the window frame writes the layout as well.
  WriteLayoutOnClose();
  QDialog::closeEvent(event);
}

void TfrmBaseMaterial::done(int result) {
  // accept and reject end here, so the layout is written however the dialog ends.
  WriteLayoutOnClose();
  QDialog::done(result);
}

bool EditMaterial(int materialId, QWidget* parent) {
  TfrmMaterial form(0, parent);
  const QString file = form.LayoutFile();
  // ApplyLayout runs before Load, so Load then fills whatever controls the layout left. An
  // exception from ApplyLayout leaves this function before the form is shown.
  if (QFile::exists(file)) form.ApplyLayout(file);
  // This second Load, after the layout, fills the requested material; id 0 or an id with no row
  // gives a blank new material.
  form.Load(materialId);
  int result = 0;
  // The runModal hook, when installed, replaces exec.
  if (FormHost().runModal) FormHost().runModal(&form);
  else form.exec();
  result = form.result();
  // True only when the dialog was accepted, which btnOKClick does after a successful Save.
  return result == QDialog::Accepted;
}
