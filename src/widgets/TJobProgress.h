#pragma once
// The progress dialog of a long job: shown after a moment, it repaints while the job
// runs, tells the rows or steps done and offers 取消. A read leaves the program usable
// (only the window that started it waits); a write holds the whole program until it
// ends. The window of a running job cannot be closed meanwhile.
#include "TLongJob.h"

// The dialog shows this long after a job started (milliseconds), so a short read does
// not flash a dialog.
inline constexpr int kJobProgressDelay = 300;
// The factory the application installs with SetJobViewFactory.
TJobViewFactory JobProgressDialogs(int delayMs = kJobProgressDelay);
