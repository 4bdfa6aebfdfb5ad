/*
 * Registers the overview window and the setup-wizard command. After the login it runs the
 * first-start setup and then opens the overview through the main window's entry table.
 */
#include "TStartWindows.h"

#include "KorvathApp.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TMainEntries.h"
#include "TMessages.h"
#include "TfrmBaseMain.h"
#include "TfrmOverview.h"
#include "TfrmSetupWizard.h"

void RegisterStartWindows() {
  RegisterForm<TfrmOverview>();
  RegisterCommand(QStringLiteral("miSetupWizard"), [] { SetupWizardCommand(); });
}

void SetupWizardCommand() {
  for (const char* form : {"TfrmParameter", "TfrmUserManager"})
    if (!OperatorMayOpen(QLatin1String(form))) {
      CheckRight({}, QStringLiteral("打开"), true);
      return;
    }
  TfrmSetupWizard wizard;
  if (FormHost().runModal) FormHost().runModal(&wizard);
  else wizard.exec();
}

void ShowStartWindows(TfrmBaseMain& main) {
  const bool setup = RunFirstStartSetup(&main);
  if (setup || (App && App->FShowOverview)) {
    try {
      main.ExecuteEntry(QStringLiteral("miOverview"));
    } catch (...) {
      ShowCurrentException();
    }
  }
}
