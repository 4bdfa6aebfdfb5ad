/*
 * Builds the operation-journal list report on top of TfrmBaseReport, and a read-only dialog that
 * shows one journal entry. The constructor puts the 查看 and 校验 tools ahead of 查找. It inserts a
 * filter row of date, operator, action and object controls into the client area and adds a
 * computed Summary column derived from each row's Detail. When the report loads data, ComposedSQL
 * reads the filter widgets through Filter() and folds them into the descriptor's fixed where
 * clause. 查看 opens TfrmJournalEntry, which shows either a bill's lines before and after the change
 * or a table of changed fields. 校验 runs CheckJournal behind a cancellable progress dialog and
 * selects the broken entry if it is listed; each handler runs inside ListGuard.
 */
#include "TfrmOperationJournal.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TDM.h"
#include "TListPanel.h"
#include "TMessages.h"
#include "TOpJournal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Returns the data module's agent, or throws EKorvathError when there is no data module, it is not
// connected, or it has no agent, so callers can use the reference without further checks.
TDBAgent& Agent() {
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

// Builds a read-only table with one row per string list. A row shorter than titles leaves its
// trailing cells empty, because QStringList::value returns an empty string past the end; entries
// beyond the titles are ignored.
QTableWidget* Table(QWidget* parent, const char* name, const QStringList& titles, const QList<QStringList>& rows) {
  auto* t = new QTableWidget(int(rows.size()), int(titles.size()), parent);
  t->setObjectName(QLatin1String(name));
  t->setHorizontalHeaderLabels(titles);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->setVisible(false);
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < titles.size(); ++c) {
      auto* item = new QTableWidgetItem(rows[r].value(c));
      // Alignment is chosen by the title text, so a column keeps its right alignment only while
      // its caller passes exactly one of these titles.
      if (titles[c] == QStringLiteral("数量") || titles[c] == QStringLiteral("单价") || titles[c] == QStringLiteral("序号"))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      t->setItem(r, c, item);
    }
  t->resizeColumnsToContents();
  // the widest text takes the room: the material's name, else the last column
  const int wide = int(titles.indexOf(QStringLiteral("物料名称")));
  if (wide >= 0) t->horizontalHeader()->setSectionResizeMode(wide, QHeaderView::Stretch);
  else t->horizontalHeader()->setStretchLastSection(true);
  return t;
}
}  // namespace

// JournalId desc lists the newest entries first. 查看 and 校验 read JournalId, OpTime, OperatorName,
// Action, ObjectKind, ObjectCode and Detail from the list by name, so these columns must stay in
// SelectStr.
TReportDesc TfrmOperationJournal::Desc() {
  TReportDesc d;
  d.FormClass = QStringLiteral("TfrmOperationJournal");
  d.Caption = QStringLiteral("操作日志");
  d.SelectStr = QStringLiteral("select JournalId, OpTime, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail from OpJournal");
  d.OrderStr = QStringLiteral("JournalId desc");
  d.StatusBarHidden = true;
  return d;
}

TfrmOperationJournal::TfrmOperationJournal(QWidget* parent) : TfrmBaseReport(Desc(), parent) {
  setObjectName(QStringLiteral("frmOperationJournal"));
  tbPrintSetting->setVisible(false);
  tbView = fplBase->addAction(QStringLiteral("查看"));
  tbView->setObjectName(QStringLiteral("tbView"));
  connect(tbView, &QAction::triggered, this, [this] { ListGuard([&] { tbViewClick(); }); });
  tbCheck = fplBase->addAction(QStringLiteral("校验"));
  tbCheck->setObjectName(QStringLiteral("tbCheck"));
  connect(tbCheck, &QAction::triggered, this, [this] { ListGuard([&] { tbCheckClick(); }); });
  // the first two tools: 查看 and 校验 before 查找
  fplBase->removeAction(tbView);
  fplBase->removeAction(tbCheck);
  fplBase->insertAction(tbFind, tbView);
  fplBase->insertAction(tbFind, tbCheck);
  // Drops every slot of this window on the grid's double click, including whatever the base report
  // connected, so a double click runs only 查看.
  disconnect(dbgMain, &QTableView::doubleClicked, this, nullptr);
  connect(dbgMain, &QTableView::doubleClicked, this, [this] { ListGuard([&] { tbViewClick(); }); });

  plFilter = new QWidget(plClient);
  plFilter->setObjectName(QStringLiteral("plFilter"));
  auto* row = new QHBoxLayout(plFilter);
  row->setContentsMargins(6, 4, 6, 4);
  auto label = [&](const QString& text) { row->addWidget(new QLabel(text, plFilter)); };
  auto date = [&](const char* name, const QDate& d) {
    auto* e = new QDateEdit(d, plFilter);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    row->addWidget(e);
    return e;
  };
  // the last month by default, so a long journal opens as quickly as a short one
  const QDate today = Msg().Now().date();
  label(QStringLiteral("日期从"));
  dtpBegin = date("dtpBegin", today.addMonths(-1));
  label(QStringLiteral("到"));
  dtpEnd = date("dtpEnd", today);
  label(QStringLiteral("操作员"));
  cbxOperator = new QComboBox(plFilter);
  cbxOperator->setObjectName(QStringLiteral("cbxOperator"));
  cbxOperator->setMinimumWidth(90);
  row->addWidget(cbxOperator);
  label(QStringLiteral("操作"));
  cbxAction = new QComboBox(plFilter);
  cbxAction->setObjectName(QStringLiteral("cbxAction"));
  cbxAction->setMinimumWidth(100);
  row->addWidget(cbxAction);
  label(QStringLiteral("对象"));
  edtObject = new QLineEdit(plFilter);
  edtObject->setObjectName(QStringLiteral("edtObject"));
  // Object text is limited to 255 characters.
  edtObject->setMaxLength(255);
  row->addWidget(edtObject, 1);
  btnQuery = new QPushButton(QStringLiteral("查询"), plFilter);
  btnQuery->setObjectName(QStringLiteral("btnQuery"));
  row->addWidget(btnQuery);
  connect(btnQuery, &QPushButton::clicked, this, [this] { ListGuard([&] { btnQueryClick(); }); });
  // Enter in the object box runs the same query as the 查询 button, with the same date check.
  connect(edtObject, &QLineEdit::returnPressed, this, [this] { ListGuard([&] { btnQueryClick(); }); });
  // Places the filter row second in plClient's layout, under the item at index 0; the static_cast
  // requires that layout to be a QVBoxLayout.
  static_cast<QVBoxLayout*>(plClient->layout())->insertWidget(1, plFilter);

  // Summary is not a database column: it is computed per row from that row's Detail text through
  // JournalDetailSummary.
  FList->SetCalcFields({TListCalcField{QStringLiteral("Summary"), QMetaType::QString, [](const TListRowsModel& rows, int r) {
                                         return QVariant(JournalDetailSummary(rows.Value(r, QStringLiteral("Detail")).toString()));
                                       }}});
  // The choices are filled only once, here, so operators or actions recorded later appear only in
  // a newly opened window.
  ListGuard([&] { FillChoices(); });
}

// Each combo starts with （全部） carrying an empty value, followed by entries whose data equals their
// text. Actions are taken from the journal itself, so only actions that have already been recorded
// are offered.
void TfrmOperationJournal::FillChoices() {
  TDBAgent& a = Agent();
  QStringList operators, actions;
  a.LoadStrings(QStringLiteral("select OperatorName from PV_Operator order by OperatorName"), operators);
  a.LoadStrings(QStringLiteral("select distinct Action from OpJournal order by Action"), actions);
  cbxOperator->clear();
  cbxOperator->addItem(QStringLiteral("（全部）"), QString());
  for (const QString& o : operators) cbxOperator->addItem(o, o);
  cbxAction->clear();
  cbxAction->addItem(QStringLiteral("（全部）"), QString());
  for (const QString& s : actions) cbxAction->addItem(s, s);
}

// Reads currentData rather than the visible text, so （全部） yields an empty operator or action.
TJournalFilter TfrmOperationJournal::Filter() const {
  TJournalFilter f;
  f.from = dtpBegin->date();
  f.to = dtpEnd->date();
  f.operatorName = cbxOperator->currentData().toString();
  f.action = cbxAction->currentData().toString();
  f.object = edtObject->text();
  return f;
}

// Works on a copy of FDesc so the stored descriptor never keeps a filter. Without a data module
// the SQLite dialect is used. The empty dates pass no date range to ComposeReportSQL, because the
// date range already travels in FixedWhere through the filter; FSQLText.WhereStr adds the base
// report's own condition.
QString TfrmOperationJournal::ComposedSQL() const {
  const TSqlDialect& d = TSqlDialect::For(DM ? DM->DBType() : QXDBT_SQLITE);
  TReportDesc desc = FDesc;
  desc.FixedWhere = JournalFilterWhere(Filter(), d);
  return ComposeReportSQL(desc, FSQLText.WhereStr, d, QDate(), QDate());
}

void TfrmOperationJournal::btnQueryClick() {
  // Only a reversed range is rejected; the same day for both ends is accepted.
  if (dtpBegin->date() > dtpEnd->date()) throw EKorvathError(QStringLiteral("开始日期不能晚于结束日期！"));
  LoadData();
}

// With no current row it warns and returns nullptr. The dialog deletes itself when closed. When
// show is false the caller receives it hidden, and it stays owned by this window until it is shown
// and closed.
QDialog* TfrmOperationJournal::tbViewClick(bool show) {
  const int r = FList->CurrentRow();
  if (r < 0) {
    Msg().Warning(QStringLiteral("请先选择一条操作记录！"));
    return nullptr;
  }
  // Reads one column of the current row as text through VarToStr.
  auto v = [&](const char* f) { return TDBAgent::VarToStr(FList->Value(r, QLatin1String(f))); };
  const QString title = QStringLiteral("%1  %2  %3  %4 %5").arg(v("OpTime"), v("OperatorName"), v("Action"), v("ObjectKind"), v("ObjectCode"));
  auto* dlg = new TfrmJournalEntry(title, v("Detail"), this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  if (show) dlg->show();
  return dlg;
}

// The progress range 0..0 shows a busy indicator, and the 500 ms minimum duration keeps it hidden
// for short checks. It is window-modal, so the report cannot be used while the check runs.
void TfrmOperationJournal::tbCheckClick() {
  TDBAgent& a = Agent();
  QProgressDialog progress(QStringLiteral("正在校验操作日志……"), QStringLiteral("取消"), 0, 0, this);
  progress.setObjectName(QStringLiteral("CheckProgress"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  TJournalCheck result;
  try {
    result = CheckJournal(a, [&](qsizetype n) {
      // The label is updated and events are processed only every 50,000 entries, e.g. at 100000
      // but not at 100001. A click on 取消 is therefore noticed at most once per 50,000 entries,
      // although wasCanceled is returned for every entry.
      if (n % 50000 == 0) {
        progress.setLabelText(QStringLiteral("正在校验操作日志……已校验 %1 条").arg(n));
        QApplication::processEvents();
      }
      return !progress.wasCanceled();
    });
  } catch (const EKorvathError& e) {
    // Cancellation comes back as an EKorvathError whose message is exactly 读取已取消 and ends the
    // check silently; every other error is rethrown.
    if (e.Message() == QStringLiteral("读取已取消")) return;
    throw;
  }
  // The progress dialog is closed before any message box, so the modal progress does not remain
  // over the result.
  progress.close();
  if (result.ok) {
    Msg().Info(result.message);
    return;
  }
  // Only the rows already loaded are searched. If the broken entry falls outside the current
  // filter, the current row stays where it is and only the warning is shown.
  for (int r = 0; r < FList->RowCount(); ++r)
    if (FList->Value(r, QStringLiteral("JournalId")).toLongLong() == result.brokenId) FList->SetCurrentRow(r);
  Msg().Warning(QStringLiteral("操作日志校验未通过：") + result.message);
}

// ---- TfrmJournalEntry

TfrmJournalEntry::TfrmJournalEntry(const QString& title, const QString& detail, QWidget* parent) : QDialog(parent) {
  // JournalBillSides decides the layout: when Detail holds a bill's two sides, the dialog gets two
  // group boxes with line tables; otherwise it shows a table of changed fields.
  setObjectName(QStringLiteral("frmJournalEntry"));
  setWindowTitle(QStringLiteral("查看操作记录"));
  auto* all = new QVBoxLayout(this);
  auto* head = new QLabel(title, this);
  head->setObjectName(QStringLiteral("lblEntry"));
  all->addWidget(head);
  TJournalBillSide before, after;
  if (JournalBillSides(detail, before, after)) {
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("物料编码"), QStringLiteral("物料名称"), QStringLiteral("仓库"),
                             QStringLiteral("借贷"), QStringLiteral("数量"), QStringLiteral("单价")};
    auto side = [&](const QString& caption, const TJournalBillSide& s, const char* table, const char* label) {
      auto* box = new QGroupBox(caption, this);
      auto* l = new QVBoxLayout(box);
      // A side that is not present shows （无）, but it still gets its table, built from s.lines.
      auto* text = new QLabel(s.present ? QStringLiteral("单号：%1    日期：%2    备注：%3    合计：%4 行，数量 %5，金额 %6")
                                              .arg(s.code, s.date, s.remark, s.count, s.amount, s.money)
                                        : QStringLiteral("（无）"),
                              box);
      text->setObjectName(QLatin1String(label));
      l->addWidget(text);
      QTableWidget* t = Table(box, table, titles, s.lines);
      l->addWidget(t);
      all->addWidget(box, 1);
      return t;
    };
    dbgBefore = side(QStringLiteral("修改前"), before, "dbgBefore", "lblBefore");
    dbgAfter = side(QStringLiteral("修改后"), after, "dbgAfter", "lblAfter");
  } else {
    // Three columns per changed field: the item, its value before and its value after, in the rows
    // JournalFieldChanges returns.
    dbgFields = Table(this, "dbgFields", {QStringLiteral("项目"), QStringLiteral("修改前"), QStringLiteral("修改后")}, JournalFieldChanges(detail));
    all->addWidget(dbgFields, 1);
    // With no field changes, the summary text is shown instead, or a fixed note when that summary
    // is empty too.
    if (dbgFields->rowCount() == 0) {
      const QString summary = JournalDetailSummary(detail);
      all->addWidget(new QLabel(summary.isEmpty() ? QStringLiteral("（此操作没有记录变更内容）") : summary, this));
    }
  }
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  // accept closes the dialog; with WA_DeleteOnClose set by tbViewClick, QDialog also deletes it.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  all->addLayout(buttons);
  resize(760, 520);
}
