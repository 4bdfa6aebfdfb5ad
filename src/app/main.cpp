// Entry routine: fixed formats, settings, the main window, the login window and the
// data module in that order; the login; then the message loop or the end.
#include "AutoBackup.h"
#include "DatabaseMigration.h"
#include "DatabaseObjects.h"
#include "KorvathApp.h"
#include "KorvathEntry.h"
#include "TDM.h"
#include "THintWin.h"
#include "TJobProgress.h"
#include "TKorvathApplication.h"
#include "TMessages.h"
#include "TStartWindows.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextStream>
#include <cstdio>
#include <string>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {
// The server password typed on the terminal without echo.
QString AskPasswordOnTerminal() {
  QTextStream prompt(stderr);
  prompt << QStringLiteral("服务器密码：") << Qt::flush;
#ifdef Q_OS_WIN
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = GetConsoleMode(in, &mode);
  if (console) SetConsoleMode(in, mode & ~ENABLE_ECHO_INPUT);
#else
  termios old{};
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
#endif
  std::string line;
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
    if (c != '\r') line.push_back(char(c));
#ifdef Q_OS_WIN
  if (console) SetConsoleMode(in, mode);
#else
  if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
#endif
  prompt << Qt::endl;
  return QString::fromLocal8Bit(line.c_str());
}

// korvath --migrate-to mysql://user@host:port/db: no window, progress on the terminal.
int RunMigrateMode(int argc, char** argv) {
  ApplyRegionalFormats();
  QCoreApplication app(argc, argv);
  SetAppPath(QCoreApplication::applicationDirPath());
  InitApp();
  QTextStream out(stdout);
  QTextStream err(stderr);
  return RunMigrateCommand(QCoreApplication::arguments(), out, err, AskPasswordOnTerminal);
}
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--migrate-to") return RunMigrateMode(argc, argv);
  ApplyRegionalFormats();
  TKorvathApplication app(argc, argv);
  TBoxMessages boxes;
  SetMessages(&boxes);
  SetJobViewFactory(JobProgressDialogs());
  SetAppPath(QCoreApplication::applicationDirPath());
  InitApp();
  InstallHintWindow();
  SetHintsEnabled(App->FAutoHint);

  int rc = 0;
  {
    // the main window first: being created first, it is the application's main window
    auto* frmMain = new TfrmMain();
    auto* frmLogin = new TfrmLogin();
    RegisterSchemaHooks();  // catalogue for a new SQLite file, upgrade on connecting
    DM = new TDM();
    if (EnterSession(*frmMain, *frmLogin)) {
      // the day's first start and the end write the automatic backup (as set in 参数设置)
      RunAutoBackup(*DM, TAutoBackupMoment::Start);
      ShowStartWindows(*frmMain);
      rc = app.exec();
      RunAutoBackup(*DM, TAutoBackupMoment::Exit);
    }
    // the windows (and the queries they own) go before the connection
    delete frmMain;
    delete frmLogin;
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!w->parentWidget()) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();
    delete DM;
    DM = nullptr;
  }
  SetMessages(nullptr);
  return rc;
}
