// The windows and commands that the main window's entries open: one line each (see
// TMainEntries.h). A library that builds a window adds its include and its line here.
#include "TMainEntries.h"

#include "BillKinds.h"
#include "BillWindows.h"
#include "LaunchConfig.h"
#include "StockReports.h"
#include "TfrmBaseTreeViewEditor.h"
#include "TfrmMedia.h"

void RegisterShellForms() {
  RegisterForm<TfrmLaunchConfig>();
  // every bill kind that has a window, under its descriptor's class name
  for (const TBillKind& k : BillKinds())
    if (auto window = BillWindowFactory(k.FormClass)) RegisterForm(k.FormClass, window);
  // the tree editors, after 基本资料 in the 系统 menu, open without the rights check
  AddMainEntry(FormEntry("miMaterialTypeTree", "N7", "类型管理", "TfrmMaterialTypeTreeEditor", TOpenHow::Modal, false), QStringLiteral("N71"));
  AddMainEntry(FormEntry("miDepartmentTree", "N7", "部门管理", "TfrmDepartmentTreeEditor", TOpenHow::Modal, false), QStringLiteral("miMaterialTypeTree"));
  AddMainEntry(FormEntry("miStoreTree", "N7", "仓库管理", "TfrmStoreTreeEditor", TOpenHow::Modal, false), QStringLiteral("miDepartmentTree"));
  RegisterForm<TfrmMaterialTypeTreeEditor>();
  RegisterForm<TfrmDepartmentTreeEditor>();
  RegisterForm<TfrmStoreTreeEditor>();
  RegisterForm<TfrmMedia>();
  // the stock reports (查询报表)
  for (const auto& [name, window] : StockReportWindows()) RegisterForm(name, window);
}
