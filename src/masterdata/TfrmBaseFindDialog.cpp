/*
 * Builds a modal query dialog of rows, each choosing a grid column, an operator and a value, and
 * turns the rows into one filter string. The constructor creates the first row and fills its field
 * list from the grid, and tbAddClick adds further rows below it, filled the same way. On find,
 * every row's Term is collected in creation order and passed to BuildFindFilter with the current
 * SQL dialect. The result is kept in FFilter and the dialog is accepted. Closing clears FFilter,
 * so RunFindDialog then returns an empty string.
 */
#include "TfrmBaseFindDialog.h"

#include "KorvathError.h"
#include "QXWidgets.h"
#include "TGridLayout.h"
#include "TKorvathApplication.h"
#include "TDM.h"
#include "TListRows.h"
#include "TMemTable.h"
#include "TSqlDialect.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSqlQueryModel>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "QXUtils.h"

namespace {

// The query type and table of a grid's field, looked up through the proxies.
int QueryMetaType(QTableView* grid, const QString& field) {
  // Starts at the grid's model and follows each proxy to its source model until it reaches one of
  // three model kinds that know field types. The first such model decides: a field it does not
  // have gives UnknownType, and the walk does not go further down.
  const QAbstractItemModel* m = grid->model();
  while (m) {
    if (auto* rows = qobject_cast<const TListRowsModel*>(m)) {
      const QSqlRecord& rec = rows->record();
      const int i = rows->FieldIndex(field);
      return i < 0 ? QMetaType::UnknownType : rec.field(i).metaType().id();
    }
    if (auto* sql = qobject_cast<const QSqlQueryModel*>(m)) {
      const QSqlRecord rec = sql->record();
      const int i = rec.indexOf(field);
      return i < 0 ? QMetaType::UnknownType : rec.field(i).metaType().id();
    }
    // Maps TMemTable field types to meta types. Any type not listed here, such as a string field,
    // is reported as QString.
    if (auto* mem = qobject_cast<const TMemTable*>(m)) {
      const int i = mem->FieldIndex(field);
      if (i < 0) return QMetaType::UnknownType;
      switch (mem->Field(i).type) {
        case TFieldType::Integer: return QMetaType::Int;
        case TFieldType::Float: case TFieldType::Currency: return QMetaType::Double;
        case TFieldType::Boolean: return QMetaType::Bool;
        case TFieldType::DateTime: return QMetaType::QDateTime;
        default: return QMetaType::QString;
      }
    }
    // A model that is none of the known kinds and is not a proxy ends the walk, so the result is
    // UnknownType.
    auto* proxy = qobject_cast<const QAbstractProxyModel*>(m);
    m = proxy ? proxy->sourceModel() : nullptr;
  }
  return QMetaType::UnknownType;
}

// Uses the field name stored in the header's UserRole when there is one. When that is missing or
// empty, the column title is used instead, so a plain model with the header "Code" gives the field
// "Code".
QString ModelFieldName(const QAbstractItemModel* m, int c) {
  const QVariant name = m->headerData(c, Qt::Horizontal, Qt::UserRole);
  return name.isValid() && !name.toString().isEmpty() ? name.toString() : m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
}

}  // namespace

TfrmBaseFindTerm::TfrmBaseFindTerm(QWidget* parent) : QFrame(parent) {
  setFixedHeight(30);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  cbxField = new QComboBox(this);
  cbxField->setObjectName(QStringLiteral("cbxField"));
  cbxField->setMinimumWidth(110);
  cbxOperator = new QComboBox(this);
  cbxOperator->setObjectName(QStringLiteral("cbxOperator"));
  cbxOperator->addItems(FindOperatorNames());
  // No operator is preselected, so a row the user leaves untouched keeps TFindTerm's default
  // operator.
  cbxOperator->setCurrentIndex(-1);
  edtValue = new QLineEdit(this);
  edtValue->setObjectName(QStringLiteral("edtValue"));
  row->addWidget(new QLabel(QStringLiteral("字段："), this));
  row->addWidget(cbxField, 3);
  row->addWidget(new QLabel(QStringLiteral("操作符："), this));
  row->addWidget(cbxOperator, 2);
  row->addWidget(new QLabel(QStringLiteral("值："), this));
  row->addWidget(edtValue, 3);
}

void TfrmBaseFindTerm::FillFields(QTableView* grid) {
  cbxField->clear();
  // Clearing first lets the method be called again without duplicating items. A null grid or model
  // leaves the list empty.
  if (!grid || !grid->model()) return;
  const QAbstractItemModel* m = grid->model();
  const auto* cols = qobject_cast<const TGridColumnsModel*>(m);
  // the list's catalogue table: set on the grid or on a window holding it
  QString table;
  // Walks up from the grid through its parents and stops at the first widget whose KorvathTable
  // property is not empty. If no widget has it, table stays empty.
  for (const QWidget* w = grid; w && table.isEmpty(); w = w->parentWidget()) table = w->property("KorvathTable").toString();
  for (int c = 0; c < m->columnCount(); ++c) {
    // Hidden columns are skipped, so an item's index in the combo box need not equal its column
    // index.
    if (grid->isColumnHidden(c)) continue;
    const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString field = cols ? cols->FieldName(c) : ModelFieldName(m, c);
    cbxField->addItem(title, field);
    // The field kind is stored on the item just added, at UserRole + 1, where Term reads it back.
    cbxField->setItemData(cbxField->count() - 1, int(FindFieldKind(field, QueryMetaType(grid, field), table)), Qt::UserRole + 1);
  }
  cbxField->setCurrentIndex(-1);
}

TFindTerm TfrmBaseFindTerm::Term() const {
  TFindTerm t;
  // With no field chosen, field, title and kind keep their TFindTerm defaults. The value is copied
  // even when the row is incomplete.
  if (cbxField->currentIndex() >= 0) {
    t.field = cbxField->currentData().toString();
    t.title = cbxField->currentText();
    t.kind = TFindFieldKind(cbxField->currentData(Qt::UserRole + 1).toInt());
  }
  if (cbxOperator->currentIndex() >= 0) t.op = cbxOperator->currentText();
  t.value = edtValue->text();
  return t;
}

TfrmBaseFindDialog::TfrmBaseFindDialog(QTableView* grid, QWidget* parent) : QDialog(parent), FDBGrid(grid) {
  setObjectName(QStringLiteral("frmBaseFindDialog"));
  setWindowTitle(QStringLiteral("查找"));
  setFixedSize(474, 256);

  tbFindDialog = new QToolBar(this);
  tbFindDialog->setObjectName(QStringLiteral("tbFindDialog"));
  tbFindDialog->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Gives the action and its tool button the same object name, so either can be found by that
  // name.
  auto action = [this](QAction*& a, const char* name, const QString& text) {
    a = tbFindDialog->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    tbFindDialog->widgetForAction(a)->setObjectName(QString::fromLatin1(name));
  };
  action(tbAdd, "tbAdd", QStringLiteral("    增 加    "));
  action(tbFind, "tbFind", QStringLiteral("查 找"));
  action(tbExit, "tbExit", QStringLiteral("关 闭"));
  connect(tbAdd, &QAction::triggered, this, [this] { tbAddClick(); });
  // Only find is wrapped: an exception from building the filter is shown and accept() is skipped,
  // so the dialog stays open for correction.
  connect(tbFind, &QAction::triggered, this, [this] {
    try {
      tbFindClick();
    } catch (...) {
      ShowCurrentException();
    }
  });
  connect(tbExit, &QAction::triggered, this, [this] { tbExitClick(); });

  auto* area = new QScrollArea(this);
  area->setObjectName(QStringLiteral("sbTerms"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(area);
  FTermLayout = new QVBoxLayout(holder);
  FTermLayout->setContentsMargins(0, 4, 0, 0);
  FTermLayout->setSpacing(0);
  // The trailing stretch keeps the rows packed at the top. Rows are always inserted before it.
  FTermLayout->addStretch();
  area->setWidget(holder);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tbFindDialog);
  layout->addWidget(area);

  // The first row's parent is the scroll holder, and tbAddClick uses findTerm1->parentWidget() to
  // reach that same holder.
  findTerm1 = new TfrmBaseFindTerm(holder);
  findTerm1->setObjectName(QStringLiteral("findTerm1"));
  FTermLayout->insertWidget(0, findTerm1);
  FTerms << findTerm1;
  // (FormShow) the first row offers the grid's visible columns
  findTerm1->FillFields(FDBGrid);
}

TfrmBaseFindTerm* TfrmBaseFindDialog::tbAddClick() {
  QString name;
  do {
    // Draws names findTerm0 to findTerm999 until no child already uses the name; findTerm1 itself
    // is also checked this way.
    name = QStringLiteral("findTerm%1").arg(QRandomGenerator::global()->bounded(1000));
  } while (findChild<TfrmBaseFindTerm*>(name));
  auto* term = new TfrmBaseFindTerm(findTerm1->parentWidget());
  term->setObjectName(name);
  // The rows occupy layout indices 0 to size-1, so inserting at FTerms.size() places the new row
  // just before the stretch. For example, with two rows the new one goes to index 2 and the
  // stretch moves to 3.
  FTermLayout->insertWidget(int(FTerms.size()), term);
  FTerms << term;
  term->FillFields(FDBGrid);
  // The row is added after the dialog may already be visible, so it must be shown explicitly.
  term->show();
  return term;
}

void TfrmBaseFindDialog::tbFindClick() {
  QList<TFindTerm> terms;
  for (const TfrmBaseFindTerm* t : FTerms) terms << t->Term();
  // Uses the data module's dialect when DM exists, otherwise the application's database type, and
  // QXDBT_NONE when there is no application.
  const TSqlDialect& dialect = DM ? DM->Dialect() : TSqlDialect::For(App ? App->FDBType : QXDBT_NONE);
  FFilter = BuildFindFilter(terms, dialect);  // a refused value leaves the dialog open
  accept();
}

void TfrmBaseFindDialog::tbExitClick() {
  FFilter.clear();
  reject();
}

QString RunFindDialog(QTableView* grid, QWidget* parent) {
  TfrmBaseFindDialog dlg(grid, parent);
  // A host-supplied runModal hook takes precedence over exec(). FFilter is read after either
  // returns, while the stack-held dialog still exists.
  if (FormHost().runModal) FormHost().runModal(&dlg);
  else dlg.exec();
  return dlg.FFilter;
}
