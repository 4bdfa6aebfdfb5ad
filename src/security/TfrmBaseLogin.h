#pragma once
// The borderless login window: layout, keyboard (Enter confirms, Escape cancels from
// any control), dragging by the background, cancel, the attempt counter and the
// logged-in flag. The concrete window (TfrmLogin) decides who is accepted.
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

class TfrmBaseLogin : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBaseLogin(QWidget* parent = nullptr);

  // 1 accepts the operator; the base accepts nobody.
  virtual int CheckUser(const QString& userName, const QString& password);

  int FTryTimes = 0;      // failed attempts since the window was last shown
  bool FLogined = false;  // an operator has been accepted
  bool FTerminated = false;  // locked out: the program is to end

  QWidget* Image2 = nullptr;  // background, drags the window
  QLabel* Image1 = nullptr;   // logo
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lblTitle = nullptr;
  QFrame* Shape1 = nullptr;
  QComboBox* CBXUsrNM = nullptr;
  QLineEdit* edtPassword = nullptr;
  QToolButton* btnOK = nullptr;
  QToolButton* btnConfig = nullptr;
  QToolButton* btnCancel = nullptr;

protected:
  virtual void btnOKClick() {}
  virtual void btnConfigClick() {}
  void btnCancelClick();
  // Ends the program after the lockout: closes the window without an operator.
  void Terminate();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  bool FormKeyPress(QKeyEvent* event);
  void Image2MouseDown(QMouseEvent* event);

  QPoint FDragOffset;
  bool FDragging = false;
};
