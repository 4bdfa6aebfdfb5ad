// Entry routine: fixed formats, settings, the main window, the login window and the
// data module in that order; the login; then the message loop or the end.
#include "DatabaseObjects.h"
#include "KorvathApp.h"
#include "KorvathEntry.h"
#include "TDM.h"
#include "THintWin.h"
#include "TKorvathApplication.h"
#include "TMessages.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"

#include <QPointer>

int main(int argc, char** argv) {
  ApplyRegionalFormats();
  TKorvathApplication app(argc, argv);
  TBoxMessages boxes;
  SetMessages(&boxes);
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
    if (EnterSession(*frmMain, *frmLogin)) rc = app.exec();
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
