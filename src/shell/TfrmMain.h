#pragma once
// The main window created at start-up (frmMain).
#include "TfrmBaseMain.h"

class TfrmMain : public TfrmBaseMain {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget* parent = nullptr) : TfrmBaseMain(parent) {}
};
