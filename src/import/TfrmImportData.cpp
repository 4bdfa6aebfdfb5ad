/*
 * A dialog that loads a spreadsheet into a read-only grid, checks it against the material import's
 * rules, and imports it. Opening a file reads the whole sheet into FSheet and shows it through
 * TSheetModel, which hides the heading row and numbers the rest as the spreadsheet does. Check and
 * Import both need an open file and a database connection, run TMaterialImport inside a long job,
 * and report through the problem grid or messages. While an import runs, the buttons are disabled
 * and closing or Esc is refused; after rows may have been written, stock is synced in a separate
 * job.
 */
#include "TfrmImportData.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "StockRebuild.h"
#include "TDM.h"
#include "TLongJob.h"
#include "TMaterialImport.h"
#include "TMessages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <atomic>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---- the sheet in the grid

void TSheetModel::SetSheet(const TSheetRows& rows) {
  beginResetModel();
  FRows = rows;
  FColumns = 0;
  for (const QVariantList& r : FRows) FColumns = qMax(FColumns, int(r.size()));
  endResetModel();
}

// The heading row is not a data row, so a sheet of N rows shows N - 1 and an empty sheet shows
// none.
int TSheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || FRows.isEmpty() ? 0 : int(FRows.size()) - 1; }
int TSheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColumns; }

QVariant TSheetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  // Grid row r is sheet row r + 1 because the headings are skipped; cells past the end of a short
  // row show as empty.
  const QVariantList& r = FRows.at(index.row() + 1);
  return index.column() < r.size() ? QVariant(CellText(r.at(index.column()))) : QVariant();
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Grid row 0 is the sheet's row 2, so adding 2 shows the number the spreadsheet program would.
  if (orientation == Qt::Vertical) return section + 2;  // the sheet's own row numbers
  if (FRows.isEmpty()) return {};
  const QVariantList& head = FRows.first();
  return section < head.size() ? CellText(head.at(section)) : QString();
}

// ---- the window

TfrmImportData::TfrmImportData(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImportData"));
  setWindowTitle(QStringLiteral("数据导入"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(800, 500);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto button = [this](const char* name, const QString& caption, void (TfrmImportData::*slot)()) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    ToolBar1->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, slot] { Guard([&] { (this->*slot)(); }); });
    return b;
  };
  btnOpen = button("btnOpen", QStringLiteral("打  开"), &TfrmImportData::btnOpenClick);
  btnCheck = button("btnCheck", QStringLiteral("检查"), &TfrmImportData::btnCheckClick);
  btnImport = button("btnImport", QStringLiteral("导入"), &TfrmImportData::btnImportClick);
  btnCheck->setToolTip(QStringLiteral("检查整张表格，列出所有问题，不写入数据"));

  dsExcel = new TSheetModel(this);
  dsExcel->setObjectName(QStringLiteral("dsExcel"));
  dbgExcel = new QTableView(this);
  dbgExcel->setObjectName(QStringLiteral("dbgExcel"));
  dbgExcel->setModel(dsExcel);
  dbgExcel->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgExcel->horizontalHeader()->setDefaultSectionSize(80);

  grdProblems = new QTableWidget(0, 3, this);
  grdProblems->setObjectName(QStringLiteral("grdProblems"));
  grdProblems->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("列"), QStringLiteral("问题")});
  grdProblems->horizontalHeader()->setStretchLastSection(true);
  grdProblems->verticalHeader()->hide();
  grdProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdProblems->setColumnWidth(0, 50);
  grdProblems->setColumnWidth(1, 100);
  grdProblems->setMaximumHeight(150);
  grdProblems->hide();

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  lblStatus = new QLabel(StatusBar1);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  StatusBar1->addWidget(lblStatus, 1);
  pbProgress = new QProgressBar(StatusBar1);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setMaximumWidth(200);
  pbProgress->setFormat(QStringLiteral("%v/%m"));
  pbProgress->hide();
  StatusBar1->addPermanentWidget(pbProgress);

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->setSpacing(0);
  all->addWidget(ToolBar1);
  all->addWidget(dbgExcel, 1);
  all->addWidget(grdProblems);
  all->addWidget(StatusBar1);
}

TDBAgent* TfrmImportData::Agent() const {
  // Throws instead of returning null, so both buttons call it only to stop early when there is no
  // connection.
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("没有连接数据库！"));
  return DM->DBAgent();
}

void TfrmImportData::SetRunning(bool running) {
  FRunning = running;
  // FRunning is what closeEvent and reject read to refuse closing.
  for (QToolButton* b : {btnOpen, btnCheck, btnImport}) b->setEnabled(!running);
  pbProgress->setVisible(running);
}

bool TfrmImportData::OpenFile(const QString& path) {
  lblStatus->setText(QDir::toNativeSeparators(path));
  TSheetRows rows;
  try {
    rows = ReadSheetFile(path);
  } catch (const EKorvathError& e) {
    Msg().Error(e.Message());
    // On failure the sheet loaded before stays in place, and the status shows its file name again,
    // or is cleared when no file was open.
    lblStatus->setText(FOpen ? QDir::toNativeSeparators(FFileName) : QString());
    return false;
  }
  FSheet = std::move(rows);
  FFileName = path;
  FOpen = true;
  dsExcel->SetSheet(FSheet);
  // Column widths are reset for each newly opened sheet, and problems from checking the previous
  // file are cleared.
  for (int c = 0; c < dsExcel->columnCount(); ++c) dbgExcel->setColumnWidth(c, 80);
  grdProblems->setRowCount(0);
  grdProblems->hide();
  return true;
}

void TfrmImportData::btnOpenClick() {
  const QString path = Msg().OpenFileName(QStringLiteral("打开"), AppFile(QStringLiteral("ImportData")),
                                          QStringLiteral("Excel文件 (*.xls *.xlsx *.XLS *.XLSX);;CSV文件 (*.csv *.CSV);;所有文件 (*)"));
  if (path.isEmpty()) return;
  OpenFile(path);
}

void TfrmImportData::btnCheckClick() {
  if (!FOpen) {
    Msg().Warning(QStringLiteral("未打开文件！"));
    return;
  }
  Agent();
  QList<TImportProblem> problems;
  int rows = 0;
  try {
    RunLongJob(
        QStringLiteral("检查表格"), TJobMode::Read,
        [&](TJobContext& job) {
          TMaterialImport import(job.Agent(), FSheet);
          rows = import.RowCount();
          problems = import.Check();
        },
        this);
  } catch (const EJobCancelled&) {
    return;
  }
  grdProblems->setRowCount(int(problems.size()));
  for (int i = 0; i < problems.size(); ++i) {
    grdProblems->setItem(i, 0, new QTableWidgetItem(QString::number(problems[i].Row)));
    grdProblems->setItem(i, 1, new QTableWidgetItem(problems[i].Column));
    grdProblems->setItem(i, 2, new QTableWidgetItem(problems[i].What));
  }
  grdProblems->setVisible(!problems.isEmpty());
  if (problems.isEmpty()) Msg().Info(QStringLiteral("检查完毕，没有发现问题，共%1行。").arg(rows));
  else Msg().Warning(QStringLiteral("检查发现%1个问题，请按下方列表修改表格后再导入。").arg(problems.size()));
}

void TfrmImportData::btnImportClick() {
  if (!FOpen) {
    Msg().Warning(QStringLiteral("未打开文件！"));
    return;
  }
  Agent();
  // total counts data rows without the heading row; the range is kept at least 1 because a 0..0
  // range would make the bar a busy indicator.
  const int total = int(FSheet.size()) - 1;
  pbProgress->setRange(0, qMax(total, 1));
  pbProgress->setValue(0);
  SetRunning(true);
  TImportResult result;
  // each row its own transaction: cancelled, the rows imported so far stay
  std::atomic<int> imported{0};
  bool cancelled = false;
  try {
    RunLongJob(
        QStringLiteral("导入数据"), TJobMode::Steps,
        [&](TJobContext& job) {
          TMaterialImport import(job.Agent(), FSheet);
          result = import.Run([&](int done, int total) {
            imported = done;
            job.Progress(done, total, QStringLiteral("正在导入：第%1/%2行").arg(done).arg(total));
            // Widget updates are posted rather than made in the callback; done and total are
            // captured by value because they change with each row.
            job.Post([this, done, total] {
              pbProgress->setValue(done);
              lblStatus->setText(QStringLiteral("正在导入：第%1/%2行").arg(done).arg(total));
              if (OnProgress) OnProgress(done, total);
            });
          });
        },
        this);
  } catch (const EJobCancelled&) {
    cancelled = true;
  } catch (...) {
    SetRunning(false);
    lblStatus->setText(QDir::toNativeSeparators(FFileName));
    throw;
  }
  // Lookups are refreshed after a cancel or stop too, because the rows imported before it were
  // committed.
  if (DM) DM->RefreshLookups();
  lblStatus->setText(QStringLiteral("%1：已导入%2条记录").arg(QDir::toNativeSeparators(FFileName), QString::number(result.Imported)));
  if (cancelled) Msg().Info(QStringLiteral("导入已取消：前%1行已处理并保存，其余的行没有导入。").arg(int(imported)));
  else if (result.Stopped) Msg().Error(result.StopMessage);
  // what was imported is said, and its opening stock put on hand, also after a stop
  if (cancelled ? imported > 0 : (!result.Stopped || result.Imported > 0)) {
    if (!cancelled) Msg().Info(QStringLiteral("已导入%1条记录！").arg(result.Imported));
    pbProgress->setRange(0, 0);  // the rebuild has no row count
    lblStatus->setText(QStringLiteral("正在同步库存数据…"));
    try {
      // The sync is its own write job, so cancelling it leaves the imported rows in place.
      RunLongJob(QStringLiteral("同步库存"), TJobMode::Write, [](TJobContext& job) { SyncStock(job.Agent()); }, this);
    } catch (const EJobCancelled&) {
      Msg().Info(QStringLiteral("已取消同步库存，库存数据没有改变。"));
    }
    lblStatus->setText(QStringLiteral("%1：已导入%2条记录").arg(QDir::toNativeSeparators(FFileName), QString::number(result.Imported)));
  }
  // Running is cleared only here, after the sync, so the dialog cannot be closed while the stock
  // is being synced.
  SetRunning(false);
}

void TfrmImportData::closeEvent(QCloseEvent* event) {
  // Closing the window is ignored while a job runs; reject handles Esc the same way.
  if (FRunning) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmImportData::reject() {
  if (FRunning) return;  // Esc while the import runs
  QDialog::reject();
}
