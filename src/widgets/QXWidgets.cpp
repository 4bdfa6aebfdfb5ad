#include "QXWidgets.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TDBAgent.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TLongJob.h"
#include "TMessages.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QWidget>
#include <algorithm>

void PressTab() {
  QWidget* w = QApplication::focusWidget();
  if (!w) return;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

void TranslateCaptions(QWidget* form, const QString& iniFile) {
  if (!form || !QFileInfo::exists(iniFile)) return;
  const TIniFile ini(iniFile);
  const QString section = QStringLiteral("Translations");
  auto caption = [&](const QObject* o, QString* out) {
    if (o->objectName().isEmpty()) return false;
    const QString key = o->objectName() + QStringLiteral(".Caption");
    if (!ini.ValueExists(section, key)) return false;
    *out = ini.ReadString(section, key);
    return true;
  };
  QString t;
  if (caption(form, &t)) form->setWindowTitle(t);
  for (QAction* a : form->findChildren<QAction*>())
    if (caption(a, &t)) a->setText(t);
  for (QMenu* m : form->findChildren<QMenu*>())
    if (caption(m, &t)) m->setTitle(t);
  for (QLabel* l : form->findChildren<QLabel*>())
    if (caption(l, &t)) l->setText(t);
}

// ---- opening windows once

namespace {
TFormHost gHost;
// Windows ShowForm opened (or found and kept), oldest first: the order in which the
// window of a class is found again.
QList<QPointer<QWidget>> gForms;

bool IsOfClass(const QWidget* w, const char* className) { return qstrcmp(w->metaObject()->className(), className) == 0; }

// The frame the user sees: the MDI sub-window holding a child window, else its window.
QWidget* FormFrame(QWidget* form) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
  return form->window();
}
}  // namespace

void SetFormHost(const TFormHost& host) { gHost = host; }
const TFormHost& FormHost() { return gHost; }

QWidget* FindFormByClass(const char* className) {
  gForms.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
  for (const QPointer<QWidget>& w : std::as_const(gForms))
    if (IsOfClass(w, className)) return w;
  // made elsewhere: a visible one before a hidden one, the same one on every later call
  QList<QWidget*> found;
  for (QWidget* w : QApplication::allWidgets())
    if (IsOfClass(w, className)) found.append(w);
  if (found.isEmpty()) return nullptr;
  std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) {
    if (a->isVisible() != b->isVisible()) return a->isVisible();
    return std::less<QWidget*>()(a, b);
  });
  gForms.append(found.first());
  return found.first();
}

QWidget* ShowFormImpl(const char* className, const std::function<QWidget*()>& factory, bool maximize, bool child, bool modal) {
  QWidget* form = FindFormByClass(className);
  const bool created = form == nullptr;
  if (created) {
    form = factory();
    gForms.append(form);
  }
  if (child && created && gHost.addChild) gHost.addChild(form, maximize);
  QWidget* frame = FormFrame(form);
  if (maximize) frame->showMaximized();
  if (modal) {
    // a modal window made here is freed when it closes: opened again it starts afresh
    // (a new bill, its keys in place) instead of coming back as it was left
    if (created) form->setAttribute(Qt::WA_DeleteOnClose);
    if (form->isVisible()) form->hide();
    const QPointer<QWidget> alive(form);
    if (gHost.runModal) {
      gHost.runModal(form);
    } else if (auto* dlg = qobject_cast<QDialog*>(form)) {
      dlg->exec();
    } else {
      form->setWindowModality(Qt::ApplicationModal);
      form->show();
    }
    return alive.data();  // nullptr once the window has been freed
  } else {
    QWidget* window = form->window();
    if (!window->isVisible()) window->show();
    if (!frame->isVisible()) frame->show();
    if (!form->isVisible()) form->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
      if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    window->raise();
    window->activateWindow();
    form->setFocus();
  }
  return form;
}

bool OpenFormWithRightImpl(const char* className, const std::function<QWidget*()>& factory, bool maximize, bool child, bool modal) {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  const QStringList grants = DM->DBAgent()->GetFormGrant(QString::fromLatin1(className), App ? App->FOprID : 0);
  if (!CheckRight(grants, QStringLiteral("打开"), true)) return false;
  ShowFormImpl(className, factory, maximize, child, modal);
  return true;
}

// ---- spreadsheet export

QString ExportGridToExcel(QTableView* grid, const QString& cellFormat) {
  QAbstractItemModel* model = grid ? grid->model() : nullptr;
  if (!model || model->columnCount() == 0) throw EKorvathError(QStringLiteral("没有可以导出的数据！"));
  if (auto* sql = qobject_cast<QSqlQueryModel*>(model)) FetchAllRows(sql);
  QList<TExportColumn> columns;
  QHeaderView* header = grid->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int logical = header->logicalIndex(v);
    if (header->isSectionHidden(logical)) continue;
    // dates are stored as text on SQLite: only a date column's texts become dates
    QString field = model->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
    if (auto* sql = qobject_cast<QSqlQueryModel*>(model); field.isEmpty() && sql) field = sql->record().fieldName(logical);
    const bool dateColumn = field.isEmpty() || field.endsWith(QLatin1String("Date"), Qt::CaseInsensitive) ||
                            field.endsWith(QLatin1String("Time"), Qt::CaseInsensitive);
    columns.append({logical, model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString(), header->sectionSize(logical), dateColumn});
  }
  const int rows = model->rowCount();
  if (rows > 1048575 &&
      Msg().Ask(QStringLiteral("需要导出的数据行数过大，可能会丢失部分数据，Excel 2003以前版最大只能容纳65536行,是否还要继续？"),
                TMsgButtons::YesNo) != TMsgAnswer::Yes)
    return {};
  const QString fileName = Msg().SaveFileName(QStringLiteral("导出到Excel"), AppPath(), QStringLiteral("Excel 文件 (*.xlsx)"));
  if (fileName.isEmpty()) return {};
  QString target = fileName;
  if (!target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) target += QStringLiteral(".xlsx");
  // the rows are in memory: the file is written on a job's thread while the window (held
  // by the job) keeps repainting; cancelled, the partly written file is removed
  const bool allText = cellFormat == QLatin1String("@");
  auto write = [&](TJobContext* job) {
    WriteXlsx(target, model, columns, allText, [&](int r) {
      if (!job || r % 500 != 0) return true;
      try {
        job->Progress(r, rows, QStringLiteral("正在导出到 Excel……"));  // the dialog adds "rows / of"
        JobCheckpoint();
      } catch (const EJobCancelled&) {
        return false;
      }
      return true;
    });
  };
  try {
    // a query model reads through the window's connection: written where it lives
    if (qobject_cast<QSqlQueryModel*>(model) || !DM || !DM->Connected()) write(nullptr);
    else RunLongJob(QStringLiteral("正在导出……"), TJobMode::Read, [&](TJobContext& job) { write(&job); }, grid);
  } catch (const EJobCancelled&) {
    QFile::remove(target);
    return {};
  } catch (const EKorvathError& e) {
    if (e.Message() == QStringLiteral("导出已取消")) return {};
    Msg().Warning(QStringLiteral("导入EXCEL失败！"));
    throw;
  }
  Msg().OpenDocument(target);
  return target;
}

void LoadCombox(TDBAgent& agent, const QString& table, const QString& field, QComboBox* box) {
  LoadCombox(agent, QStringLiteral("select ") + field + QStringLiteral(" from ") + table, box);
}

void LoadCombox(TDBAgent& agent, const QString& sql, QComboBox* box) {
  TIdNameList l;
  agent.LoadStrings(sql, l);
  box->clear();
  for (const auto& e : l) box->addItem(e.name, e.id);
}

void LoadListBox(TDBAgent& agent, const QString& sql, QListWidget* box) {
  TIdNameList l;
  agent.LoadStrings(sql, l);
  box->clear();
  for (const auto& e : l) {
    auto* item = new QListWidgetItem(e.name, box);
    item->setData(Qt::UserRole, e.id);
  }
}
