// The windows and commands that the main window's entries open: one line each (see
// TMainEntries.h). A library that builds a window adds its include and its line here.
#include "TMainEntries.h"

#include "BillKinds.h"
#include "BillLists.h"
#include "BillWindows.h"
#include "FinanceReports.h"
#include "DatabaseMaintenance.h"
#include "LaunchConfig.h"
#include "StockReports.h"
#include "TfrmBaseTreeViewEditor.h"
#include "TfrmMainBaseInfo.h"
#include "TfrmImportData.h"
#include "TfrmMedia.h"
#include "TfrmParameter.h"
#include "TfrmMonthSettle.h"
#include "TfrmBackupList.h"
#include "TfrmOperationJournal.h"
#include "TfrmRightsManager.h"
#include "TfrmRoleManager.h"
#include "TfrmSettleReport.h"
#include "TfrmUserManager.h"
#include "TStartWindows.h"

void RegisterShellForms() {
  RegisterForm<TfrmLaunchConfig>();
  // every bill kind that has a window, under its descriptor's class name
  for (const TBillKind& k : BillKinds())
    if (auto window = BillWindowFactory(k.FormClass)) RegisterForm(k.FormClass, window);
  // master data: the workspace (its 层次 opens the tree editors)
  RegisterForm<TfrmMainBaseInfo>();
  RegisterForm<TfrmMaterialTypeTreeEditor>();
  RegisterForm<TfrmDepartmentTreeEditor>();
  RegisterForm<TfrmStoreTreeEditor>();
  RegisterForm<TfrmMedia>();
  RegisterForm<TfrmParameter>();
  RegisterForm<TfrmImportData>();
  RegisterForm<TfrmUserManager>();
  RegisterForm<TfrmRoleManager>();
  RegisterForm<TfrmRightsManager>();
  // the stock reports (查询报表)
  for (const auto& [name, window] : StockReportWindows()) RegisterForm(name, window);
  // the bill lists open bill windows by class name through this registry
  for (const auto& [name, window] : BillListWindows()) RegisterForm(name, window);
  SetBillFormLookup([](const QString& formClass) { return FormFactory(formClass); });
  // finance: the payable, receivable, payment and receipt lists and the two bills
  for (const auto& [name, window] : FinanceWindows()) RegisterForm(name, window);
  // month-end settlement, its report and the maintenance commands of the 系统 menu
  RegisterForm<TfrmMonthSettle>();
  RegisterForm<TfrmSettleReport>();
  RegisterForm<TfrmOperationJournal>();
  RegisterCommand(QStringLiteral("N3"), [] { BackupCommand(); });
  RegisterCommand(QStringLiteral("N5"), [] { RestoreFromListCommand(); });
  RegisterCommand(QStringLiteral("N56"), [] { InitializeCommand(); });
  RegisterCommand(QStringLiteral("N25"), [] { SyncStockCommand(); });
  // 首页 and 设置向导
  RegisterStartWindows();
}
