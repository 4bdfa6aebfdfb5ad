#include "KorvathEntry.h"

#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TKorvathApplication.h"
#include "TLoginLogic.h"
#include "TfrmBaseLogin.h"

#include <QScreen>
#include <QWidget>

bool EnterSession(QWidget& frmMain, TfrmBaseLogin& frmLogin) {
  frmLogin.FLogined = false;
  if (DM && DM->Connected()) {
    try {
      if (AutoLogin()) frmLogin.FLogined = true;
    } catch (const ESqlError&) {
      // the agent has shown the statement; a database this program cannot read is
      // treated as no connection, so the login window leads to the configuration
      DM->Disconnect();
    } catch (...) {
      ShowCurrentException();
      DM->Disconnect();
    }
  }
  if (!frmLogin.FLogined) {
    if (FormHost().runModal) FormHost().runModal(&frmLogin);
    else frmLogin.exec();
  }
  if (!frmLogin.FLogined) return false;
  // the whole screen also where no window manager maximises
  if (QScreen* screen = frmMain.screen()) frmMain.setGeometry(screen->availableGeometry());
  frmMain.showMaximized();
  return true;
}
