#include "TLongJob.h"

#include "TDBAgent.h"
#include "TDM.h"
#include "TMessages.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <exception>

// The state a job's thread and the window's thread share.
class TJobControl {
public:
  TJobControl(TJobMode mode, TDBType type) : FMode(mode), FType(type) {}

  TJobMode FMode;
  TDBType FType;
  TDBAgent* FAgent = nullptr;  // the job's (or, inline, the data module's) agent
  QObject* FWindowThread = nullptr;  // receives Post()s on the window's thread; null inline

  std::atomic<bool> FCancel{false};       // accepted: the job stops at its next checkpoint
  std::atomic<qint64> FDone{0};
  std::atomic<qint64> FTotal{0};
  std::atomic<bool> FRunning{false};

  // under FLock: what the window reads and what an interruption needs
  QMutex FLock;
  QString FText;
  bool FCommitting = false;  // a COMMIT runs or ran (Write): no cancelling from then on
  sqlite3* FLite = nullptr;  // the job's SQLite connection while it is open
  qint64 FServerId = 0;      // the job's MariaDB session while it is open

  // the job's messages, shown by the window's thread when it has ended
  QList<QPair<QString, QString>> FMessages;
  std::exception_ptr FError;

  // The window's thread asks to cancel: false when the job can no longer be cancelled.
  bool RequestCancel() {
    QMutexLocker lock(&FLock);
    if (FMode == TJobMode::Whole) return false;
    if (FCommitting && FMode == TJobMode::Write) return false;
    FCancel = true;
    if (FCommitting) return true;  // a Steps job stops after the step that commits now
    // a statement in flight stops now
    if (FLite) sqlite3_interrupt(FLite);
    if (FServerId > 0 && DM && DM->Connected()) {
      if (TDBAgent* main = DM->DBAgent())
        main->ExecSQL(QStringLiteral("KILL QUERY ") + QString::number(FServerId), false, false);
    }
    return true;
  }
};

namespace {
thread_local TJobControl* tJob = nullptr;
TJobViewFactory gViewFactory;
std::function<void(TDBAgent&)> gCheckpointHook;
thread_local bool tInHook = false;
QAtomicInt gRunning;
QAtomicInt gJobCounter;

// Msg() on a job's thread: the texts are kept and shown when the job has ended; a job
// asks nothing (questions come before it starts) and gets the cancelling answer.
class TJobMessages final : public TMessages {
public:
  explicit TJobMessages(TJobControl& control) : FControl(control) {}
  void Error(const QString& t) override { Add(QStringLiteral("error"), t); }
  void Warning(const QString& t) override { Add(QStringLiteral("warning"), t); }
  void Info(const QString& t) override { Add(QStringLiteral("info"), t); }
  TMsgAnswer Ask(const QString& t, TMsgButtons buttons) override {
    Add(QStringLiteral("warning"), t);
    return buttons == TMsgButtons::YesNo ? TMsgAnswer::No : TMsgAnswer::Cancel;
  }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  bool OpenDocument(const QString&) override { return false; }

private:
  void Add(const QString& kind, const QString& text) {
    QMutexLocker lock(&FControl.FLock);
    FControl.FMessages.append({kind, text});
  }
  TJobControl& FControl;
};

// Whether the data module's database takes a second connection beside its own.
bool TakesSecondConnection(const TConnectionInfo& info) {
  switch (info.type) {
    case QXDBT_SQLITE: {
      const QString name = info.database.trimmed();
      return !name.startsWith(QLatin1Char(':')) && !name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    }
    case QXDBT_MYSQL:
    case QXDBT_MSSQL: return true;
    default: return false;  // an Access file stays on its one connection
  }
}

sqlite3* SQLiteHandle(const QSqlDatabase& db) {
  const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(h.constData());
}

// The work of a job on its own thread and connection.
void RunOnJobThread(TJobControl& control, const TConnectionInfo& info, const std::function<void(TJobContext&)>& work) {
  tJob = &control;
  TJobMessages messages(control);
  SetThreadMessages(&messages);
  const QString name = QStringLiteral("korvath_job_%1").arg(gJobCounter.fetchAndAddOrdered(1));
  try {
    {
      // a file that is gone (a share cut off, a drive removed) would be created empty
      if (info.type == QXDBT_SQLITE && !QFileInfo::exists(SQLiteFilePath(info.database)))
        throw EConnectionLost(TDBAgent::ConnectionLostText(), {}, {}, false);
      QSqlDatabase db;
      try {
        db = OpenDatabaseConnection(info, name);
      } catch (const EKorvathError&) {
        throw EConnectionLost(TDBAgent::ConnectionLostText(), {}, {}, false);
      }
      try {
        TDBAgent agent(db, info.type);
        const qint64 serverId = info.type == QXDBT_MYSQL ? agent.GetFieldInt(QStringLiteral("select CONNECTION_ID()"), 0) : 0;
        {
          QMutexLocker lock(&control.FLock);
          control.FLite = info.type == QXDBT_SQLITE ? SQLiteHandle(db) : nullptr;
          control.FServerId = serverId;
          control.FAgent = &agent;
        }
        auto unregister = [&] {
          QMutexLocker lock(&control.FLock);
          control.FLite = nullptr;
          control.FServerId = 0;
          control.FAgent = nullptr;
        };
        try {
          TJobContext context(control);
          work(context);
        } catch (...) {
          unregister();
          throw;
        }
        unregister();
      } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(name);
  } catch (...) {
    control.FError = std::current_exception();
  }
  SetThreadMessages(nullptr);
  tJob = nullptr;
}
}  // namespace

TDBAgent& TJobContext::Agent() const {
  if (!FControl.FAgent) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *FControl.FAgent;
}

bool TJobContext::Cancelled() const { return FControl.FCancel.load(); }

void TJobContext::CheckCancelled() const {
  if (FControl.FCancel.load()) throw EJobCancelled();
}

void TJobContext::Progress(qint64 done, qint64 total, const QString& text) {
  FControl.FDone = done;
  FControl.FTotal = total;
  if (!text.isNull()) {
    QMutexLocker lock(&FControl.FLock);
    FControl.FText = text;
  }
  CheckCancelled();
}

void TJobContext::Post(std::function<void()> call) {
  if (!FControl.FWindowThread) {
    call();
    return;
  }
  QMetaObject::invokeMethod(FControl.FWindowThread, std::move(call), Qt::QueuedConnection);
}

TJobViewFactory SetJobViewFactory(TJobViewFactory factory) {
  TJobViewFactory old = std::move(gViewFactory);
  gViewFactory = std::move(factory);
  return old;
}

TDBAgent* ThreadJobAgent() { return tJob ? tJob->FAgent : nullptr; }

void JobCheckpoint() {
  if (!tJob) return;
  if (gCheckpointHook && tJob->FAgent && !tInHook) {
    tInHook = true;
    const auto done = qScopeGuard([] { tInHook = false; });
    gCheckpointHook(*tJob->FAgent);
  }
  if (tJob->FCancel.load()) throw EJobCancelled();
}

void SetJobCheckpointHook(std::function<void(TDBAgent&)> hook) { gCheckpointHook = std::move(hook); }

bool JobCancelRequested() { return tJob && tJob->FCancel.load(); }

void JobRowsRead(qint64 rows) {
  if (!tJob) return;
  tJob->FDone = rows;
  JobCheckpoint();
}

void JobBeforeCommit() {
  if (!tJob) return;
  QMutexLocker lock(&tJob->FLock);
  if (tJob->FCancel.load()) throw EJobCancelled();
  tJob->FCommitting = true;
}

void JobAfterCommit() {
  if (!tJob) return;
  QMutexLocker lock(&tJob->FLock);
  if (tJob->FMode == TJobMode::Steps) tJob->FCommitting = false;
}

bool LongJobRunning() { return gRunning.loadRelaxed() > 0; }

void RunLongJob(const QString& title, TJobMode mode, const std::function<void(TJobContext&)>& work, QObject* owner) {
  if (tJob) {
    // a job's work calling another job: it is part of this one
    TJobContext context(*tJob);
    work(context);
    return;
  }
  if (!DM || !DM->Connected() || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  const TConnectionInfo info = DM->Info();
  QCoreApplication* app = QCoreApplication::instance();
  // inside a transaction of the window's connection the work belongs to that transaction
  if (!app || QThread::currentThread() != app->thread() || !TakesSecondConnection(info) || DM->DBAgent()->FInTransaction) {
    TJobControl control(mode, info.type);
    control.FAgent = DM->DBAgent();
    TJobContext context(control);
    work(context);
    return;
  }

  // a read left open on the window's connection would hold SQLite's writer back
  DM->DBAgent()->Query().finish();
  auto control = std::make_shared<TJobControl>(mode, info.type);
  QObject windowThread;
  control->FWindowThread = &windowThread;
  std::unique_ptr<TJobView> view = gViewFactory ? gViewFactory(title, mode, owner) : nullptr;
  std::unique_ptr<QThread> thread(QThread::create([control, info, work] { RunOnJobThread(*control, info, work); }));
  thread->setObjectName(QStringLiteral("KorvathJob"));

  QEventLoop loop;
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  QElapsedTimer clock;
  clock.start();
  bool cancelAsked = false;
  bool polling = false;  // a modal dialog's repaint may turn the loop inside a poll
  auto poll = [&] {
    if (!view || polling) return;
    polling = true;
    const auto done = qScopeGuard([&] { polling = false; });
    QString text;
    {
      QMutexLocker lock(&control->FLock);
      text = control->FText;
    }
    view->Update(control->FDone.load(), control->FTotal.load(), text, clock.elapsed());
    if (!cancelAsked && view->CancelRequested()) {
      cancelAsked = true;
      if (control->RequestCancel()) view->Cancelling();
      else view->NotCancellable();
    }
  };
  QTimer tick;
  tick.setInterval(30);
  QObject::connect(&tick, &QTimer::timeout, &loop, poll);
  gRunning.ref();
  thread->start();
  tick.start();
  if (!thread->isFinished()) loop.exec();
  thread->wait();
  tick.stop();
  gRunning.deref();
  view.reset();

  const bool cancelled = control->FCancel.load();
  if (cancelled) throw EJobCancelled();  // what the job said while stopping is no news
  for (const auto& [kind, text] : control->FMessages) {
    if (kind == QLatin1String("error")) Msg().Error(text);
    else if (kind == QLatin1String("warning")) Msg().Warning(text);
    else Msg().Info(text);
  }
  if (control->FError) std::rethrow_exception(control->FError);
}
