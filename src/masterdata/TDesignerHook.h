#pragma once
// The runtime layout designer: while it is attached to a form, every mouse and key event
// of the form's controls passes through it first. Controls are selected by a click, by
// Shift (toggle), or by a rubber band over a container; they are moved with the mouse or
// Ctrl+arrows, resized with the grab handles or Shift+arrows, and hidden with Delete.
// Tab bars keep working, so every page can be designed.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QRubberBand;
class TDesignerHook;

enum TGrabDirect { fdLeftUp, fdUp, fdRightUp, fdRight, fdRightDown, fdDown, fdLeftDown, fdLeft };

// One black 4 × 4 handle in the control's parent.
class TGrab : public QWidget {
  Q_OBJECT
public:
  TGrab(TDesignerHook* designer, QWidget* control, TGrabDirect direct);
  QWidget* Control() const { return FControl; }
  TGrabDirect Direct() const { return FDirect; }
  // Centres the handle on its corner or edge midpoint of the control.
  void Place();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TDesignerHook* FDesigner;
  QPointer<QWidget> FControl;
  TGrabDirect FDirect;
  bool FDragging = false;
  QPoint FLast;  // global position of the last change
};

class TGrabManager {
public:
  explicit TGrabManager(TDesignerHook* designer) : FDesigner(designer) {}
  ~TGrabManager() { Clear(); }
  // Handles of a control: all eight, or the four corners.
  void Add(QWidget* control, bool all);
  void Remove(QWidget* control);
  void Clear();
  void Show(bool visible);
  QList<TGrab*> Grabs() const;

private:
  TDesignerHook* FDesigner;
  QList<QPointer<TGrab>> FGrabs;
};

class TDesignerHook : public QObject {
  Q_OBJECT
public:
  // Puts the form into design mode: its controls stop reacting as in normal use.
  TDesignerHook(QWidget* form, QWidget* root = nullptr);
  // Ends design mode; the handles go with the designer.
  ~TDesignerHook() override;

  QWidget* Form() const { return FForm; }
  // The selection in selection order.
  QList<QWidget*> Controls() const;
  int ControlCount() const { return Controls().size(); }
  bool IsSelected(QWidget* control) const { return Controls().contains(control); }
  void SetControl(QWidget* control);  // adds to the selection
  void ClearSelection();
  const TGrabManager& GrabManager() const { return FGrabManager; }
  // Controls that Delete never hides (the form's own buttons, its required boxes): they
  // can be moved like any other but the form always keeps them.
  void KeepVisible(const QList<QWidget*>& controls);
  // The text shown when the label of a labelled box is moved or resized alone.
  static QString BoundLabelMessage();
  // A label bound to the box beside it (moves with it, never alone).
  static bool IsBoundLabel(const QWidget* w);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TGrab;
  void Install(QWidget* w);
  // The designed control an event of `w` belongs to (the form, a container or a control).
  QWidget* DesignTarget(QWidget* w) const;
  bool IsContainer(const QWidget* w) const;
  QList<QWidget*> ChildControls(QWidget* container) const;
  void MouseDown(QWidget* target, Qt::KeyboardModifiers mods, const QPoint& global);
  void MouseMove(const QPoint& global);
  void MouseUp(const QPoint& global);
  bool KeyDown(int key, Qt::KeyboardModifiers mods);
  void ShowGrabs();
  void Select(QWidget* control);
  void Unselect(QWidget* control);
  void MoveBy(QWidget* control, const QPoint& delta);
  void EndDrag();

  QWidget* FForm;
  QWidget* FRoot;
  TGrabManager FGrabManager;
  QList<QPointer<QWidget>> FControls;
  QPointer<QWidget> FDraggingControl;
  bool FDragging = false;
  QPoint FBeforDragPos;
  bool FSelecting = false;
  QPointer<QWidget> FSelectContainer;
  QPoint FPointStart, FPointEnd;
  QRubberBand* FBand = nullptr;
  QList<QPointer<QWidget>> FInstalled;
  QList<QPointer<QWidget>> FKeptVisible;
};
