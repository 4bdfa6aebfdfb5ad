#pragma once
// What the program shows after the login: the setup window on a new database, then the
// overview (首页) unless it is switched off; and the entries that open both later.
class TfrmBaseMain;

// Registers 首页 (TfrmOverview) and the 设置向导 command (RegisterShellForms calls it).
void RegisterStartWindows();
// The setup of a new database, then the overview. The overview opens when the setup ran
// (it lands there) or when "启动时显示首页" is on.
void ShowStartWindows(TfrmBaseMain& main);
// 系统 › 设置向导: for an operator who may open both 参数设置 and 用户管理.
void SetupWizardCommand();
