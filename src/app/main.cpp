// Entry routine: fixed formats, settings, the data module, then the main window.
#include "KorvathApp.h"
#include "TDM.h"
#include "TKorvathApplication.h"
#include "TMessages.h"

#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
  ApplyRegionalFormats();
  TKorvathApplication app(argc, argv);
  TBoxMessages boxes;
  SetMessages(&boxes);
  SetAppPath(QCoreApplication::applicationDirPath());
  InitApp();

  QMainWindow frmMain;
  frmMain.setObjectName(QStringLiteral("frmMain"));
  frmMain.setWindowTitle(QStringLiteral("Korvath"));
  void RegisterSchemaHooks(); RegisterSchemaHooks();  // catalogue for a new SQLite file, upgrade on connecting
  DM = new TDM();
  auto* status = new QLabel(DM->Connected() ? QStringLiteral("数据库已连接") : QStringLiteral("数据库未连接"), &frmMain);
  status->setAlignment(Qt::AlignCenter);
  frmMain.setCentralWidget(status);
  frmMain.resize(1024, 700);
  frmMain.show();
  const int rc = app.exec();
  delete DM;
  SetMessages(nullptr);
  return rc;
}
