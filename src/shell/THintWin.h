#pragma once
// Tooltips of the whole program: they appear at once, as a balloon with the title
// "提示", and only while switched on ("自动显示提示信息", App->FAutoHint). The entry
// routine installs the hint window before the first window exists and switches it
// by the setting; the parameter page switches it again when the setting changes.
class QObject;

void InstallHintWindow();
void SetHintsEnabled(bool on);
bool HintsEnabled();
