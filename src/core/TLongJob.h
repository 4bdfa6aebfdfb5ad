#pragma once
// Long jobs: loading a report or list, the stock rebuild, the settlement, exports, imports,
// backups. A job runs its database work on a thread of its own with a connection of its
// own (opened with the data module's settings), so the window that started it keeps
// repainting, shows the progress and can cancel it.
//
// The caller stays a plain synchronous call: RunLongJob turns the calling thread's event
// loop until the job ends, then returns or throws what the job threw. The logic a job
// calls is the program's ordinary logic: on the job's thread, DM->DBAgent() is the job's
// agent and Msg() collects the job's messages, which are shown when it ends.
//
// Cancelling: a read stops at once (between rows, and a statement in flight is
// interrupted); a write rolls back its transaction and leaves the books as they were. A
// job whose transaction is committing or has committed is no longer cancelled.
#include "KorvathError.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;
class TDBAgent;

// Thrown out of a job (and then to its caller) when it was cancelled.
class EJobCancelled : public EKorvathError {
public:
  EJobCancelled() : EKorvathError(QStringLiteral("操作已取消")) {}
};

enum class TJobMode {
  Read,   // reads only: other windows stay usable meanwhile
  Write,  // one transaction: cancelling rolls it back; once committed it runs to its end
  Steps,  // one transaction per step (import rows): cancelling stops before the next step
  Whole,  // cannot be stopped part-way once started (a restore, emptying tables on a server)
};

class TJobControl;

// What the work of a job sees.
class TJobContext {
public:
  explicit TJobContext(TJobControl& control) : FControl(control) {}
  // The job's own agent (the data module's when the job runs inline).
  TDBAgent& Agent() const;
  bool Cancelled() const;
  // Throws EJobCancelled when the job was cancelled (and may still be).
  void CheckCancelled() const;
  // Progress: done of total (total 0: unknown), and the text shown.
  void Progress(qint64 done, qint64 total = 0, const QString& text = {});
  // Runs `call` on the window's thread, in order, while the job goes on (the window's
  // own progress display); at once when the job runs inline.
  void Post(std::function<void()> call);

private:
  TJobControl& FControl;
};

// What the window shows while a job runs. The application installs a factory making a
// progress dialog; without one a job runs without a view.
class TJobView {
public:
  virtual ~TJobView() = default;
  // Called on the window's thread about every 30 ms with the job's state.
  virtual void Update(qint64 done, qint64 total, const QString& text, qint64 elapsedMs) = 0;
  // Whether the user asked to cancel; polled with each update.
  virtual bool CancelRequested() = 0;
  // The job accepted the cancel and is ending (rolling back).
  virtual void Cancelling() = 0;
  // The job can no longer be cancelled (committing).
  virtual void NotCancellable() = 0;
};
using TJobViewFactory = std::function<std::unique_ptr<TJobView>(const QString& title, TJobMode mode, QObject* owner)>;
// Installs the factory (nullptr: no view). Returns the one it replaces.
TJobViewFactory SetJobViewFactory(TJobViewFactory factory);

// Runs `work` as a job titled `title` for the window `owner` (may be null). Rethrows the
// job's exception; EJobCancelled when it was cancelled. On the job's own thread (a job
// calling another) the work runs there at once. Without a running event loop's
// application, or when the data module's database cannot take a second connection, the
// work runs inline on the data module's agent as before.
void RunLongJob(const QString& title, TJobMode mode, const std::function<void(TJobContext&)>& work, QObject* owner = nullptr);

// ---- used by the database agent on every statement
// The job running on the current thread: its agent, null elsewhere.
TDBAgent* ThreadJobAgent();
// Throws EJobCancelled when the current thread's job was cancelled; no-op elsewhere.
void JobCheckpoint();
// rows read so far by the current statement of the current thread's job (also a checkpoint)
void JobRowsRead(qint64 rows);
// Around a COMMIT of the current thread's job: Before throws EJobCancelled when the job
// was cancelled (the transaction then rolls back) and else locks cancelling out; After
// lets a Steps job be cancelled again (a Write job stays uncancellable).
void JobBeforeCommit();
void JobAfterCommit();

// Whether any job is running now (tests and the shell).
bool LongJobRunning();

// For tests: called on a job's thread with the job's agent at each of its checkpoints
// (before every statement, every thousand rows read), ahead of the cancel test; nullptr
// removes it. Lets a test hold a job part-way or cut its connection.
void SetJobCheckpointHook(std::function<void(TDBAgent&)> hook);
// Whether the current thread's job has been cancelled (false elsewhere).
bool JobCancelRequested();
