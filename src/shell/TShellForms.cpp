// The windows and commands that the main window's entries open: one line each (see
// TMainEntries.h). A library that builds a window adds its include and its line here.
#include "TMainEntries.h"

#include "LaunchConfig.h"
#include "TfrmMatIn.h"
#include "TfrmMatOut.h"

void RegisterShellForms() {
  RegisterForm<TfrmLaunchConfig>();
  RegisterForm<TfrmMatIn>();
  RegisterForm<TfrmMatOut>();
}
