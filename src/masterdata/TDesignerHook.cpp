/*
 * Turns a live form into a layout editor. An event filter on the form and all its descendants
 * takes over mouse and key input: clicks select named controls, and drags and arrow keys move
 * them. Small black TGrab handles mark the selection and resize a single control. TGrabManager
 * owns the handles and rebuilds them whenever the selection changes: eight for a lone control,
 * four corners each when several are selected. A control bound to a label (the label's
 * KorvathBoundBox property names it) drags its label along, while the label refuses to be moved or
 * resized on its own.
 */
#include "TDesignerHook.h"

#include "TMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {
Qt::CursorShape CursorOf(TGrabDirect d) {
  // fdLeft, fdRight and any other value fall through to the horizontal cursor.
  switch (d) {
    case fdLeftUp: case fdRightDown: return Qt::SizeFDiagCursor;
    case fdRightUp: case fdLeftDown: return Qt::SizeBDiagCursor;
    case fdUp: case fdDown: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
  }
}

bool IsCorner(TGrabDirect d) { return d == fdLeftUp || d == fdRightUp || d == fdRightDown || d == fdLeftDown; }

// The bound label of a box, if any.
QWidget* LabelOf(const QWidget* box) {
  if (!box->parentWidget()) return nullptr;
  // Only siblings are searched, and a box with no object name never gets a label.
  for (QWidget* w : box->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property("KorvathBoundBox").toString() == box->objectName() && !box->objectName().isEmpty()) return w;
  return nullptr;
}
}  // namespace

// ---- TGrab

TGrab::TGrab(TDesignerHook* designer, QWidget* control, TGrabDirect direct)
    : QWidget(control->parentWidget()), FDesigner(designer), FControl(control), FDirect(direct) {
  // The handle is created as a child of the control's parent, so its position uses the same
  // coordinates as the control's geometry.
  setAttribute(Qt::WA_NoSystemBackground);
  resize(4, 4);
  Place();
}

void TGrab::Place() {
  if (!FControl) return;
  const QRect g = FControl->geometry();
  // Each 4 × 4 handle is centred on a corner or edge midpoint. For a control at (10, 20) of 100 ×
  // 40: l 8, r 108, t 18, b 58, mx 58, my 38.
  const int l = g.left() - 2, r = g.left() + g.width() - 2, t = g.top() - 2, b = g.top() + g.height() - 2;
  const int mx = g.left() + g.width() / 2 - 2, my = g.top() + g.height() / 2 - 2;
  QPoint p;
  switch (FDirect) {
    case fdLeftUp: p = {l, t}; break;
    case fdUp: p = {mx, t}; break;
    case fdRightUp: p = {r, t}; break;
    case fdRight: p = {r, my}; break;
    case fdRightDown: p = {r, b}; break;
    case fdDown: p = {mx, b}; break;
    case fdLeftDown: p = {l, b}; break;
    case fdLeft: p = {l, my}; break;
  }
  move(p);
  // a handle of several selected controls only marks them
  setCursor(FDesigner->ControlCount() > 1 ? Qt::ArrowCursor : CursorOf(FDirect));
  // raise keeps the handle above the controls it overlaps.
  raise();
}

void TGrab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

void TGrab::mousePressEvent(QMouseEvent* event) {
  // Resizing works only for a single selection; with several, the handles only mark them.
  if (event->button() != Qt::LeftButton || FDesigner->ControlCount() != 1 || !FControl) return;
  if (TDesignerHook::IsBoundLabel(FControl)) {
    Msg().Error(TDesignerHook::BoundLabelMessage());
    return;
  }
  FDragging = true;
  FDesigner->FDragging = true;
  FLast = event->globalPosition().toPoint();
  // grabMouse keeps the moves coming after the cursor leaves the 4-pixel handle.
  grabMouse();
}

void TGrab::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragging || !FControl) return;
  const QPoint pos = event->globalPosition().toPoint();
  const QPoint d = pos - FLast;
  // Moves under 2 pixels on both axes are ignored without updating FLast, so small steps add up
  // until one counts.
  if (qAbs(d.x()) < 2 && qAbs(d.y()) < 2) return;
  QRect g = FControl->geometry();
  const bool left = FDirect == fdLeftUp || FDirect == fdLeft || FDirect == fdLeftDown;
  const bool right = FDirect == fdRightUp || FDirect == fdRight || FDirect == fdRightDown;
  const bool top = FDirect == fdLeftUp || FDirect == fdUp || FDirect == fdRightUp;
  const bool bottom = FDirect == fdLeftDown || FDirect == fdDown || FDirect == fdRightDown;
  QRect n = g;
  // Left and top edges move with setLeft and setTop, which keep the opposite edge fixed; right and
  // bottom change only the size.
  if (left) n.setLeft(g.left() + d.x());
  if (right) n.setWidth(g.width() + d.x());
  if (top) n.setTop(g.top() + d.y());
  if (bottom) n.setHeight(g.height() + d.y());
  const int minW = FDirect == fdLeft ? 1 : 2, minH = FDirect == fdUp ? 1 : 2;
  // A size below the minimum rejects the whole step and keeps FLast, so the control stays put
  // until the cursor comes back.
  if (n.width() < minW || n.height() < minH) return;
  const QPoint shift = n.topLeft() - g.topLeft();
  FControl->setGeometry(n);
  // Only a shift of the top-left corner moves the bound label; growing to the right or down leaves
  // the label where it is.
  if (QWidget* label = LabelOf(FControl)) label->move(label->pos() + shift);
  FLast = pos;
  // Every handle is placed again, since the control's geometry has changed.
  for (TGrab* grab : FDesigner->FGrabManager.Grabs()) grab->Place();
}

void TGrab::mouseReleaseEvent(QMouseEvent*) {
  if (!FDragging) return;
  FDragging = false;
  FDesigner->FDragging = false;
  releaseMouse();
}

// ---- TGrabManager

void TGrabManager::Add(QWidget* control, bool all) {
  // Removing first means a control never has two sets of handles.
  Remove(control);
  // Relies on the enum running from fdLeftUp to fdLeft across all eight directions; without all,
  // only the corners are made.
  for (int d = fdLeftUp; d <= fdLeft; ++d) {
    if (!all && !IsCorner(TGrabDirect(d))) continue;
    FGrabs << new TGrab(FDesigner, control, TGrabDirect(d));
  }
}

void TGrabManager::Remove(QWidget* control) {
  for (auto it = FGrabs.begin(); it != FGrabs.end();) {
    // Handles that are already destroyed (null pointers) are dropped as well.
    if (!*it || (*it)->Control() == control) {
      delete it->data();
      it = FGrabs.erase(it);
    } else {
      ++it;
    }
  }
}

void TGrabManager::Clear() {
  for (const QPointer<TGrab>& g : FGrabs) delete g.data();
  FGrabs.clear();
}

void TGrabManager::Show(bool visible) {
  for (const QPointer<TGrab>& g : FGrabs)
    if (g) {
      // Each handle is placed before it is shown, so it follows a control that moved while the
      // handles were hidden.
      g->Place();
      g->setVisible(visible);
    }
}

QList<TGrab*> TGrabManager::Grabs() const {
  QList<TGrab*> l;
  for (const QPointer<TGrab>& g : FGrabs)
    if (g) l << g.data();
  return l;
}

// ---- TDesignerHook

TDesignerHook::TDesignerHook(QWidget* form, QWidget* root) : QObject(form), FForm(form), FRoot(root ? root : form), FGrabManager(this) {
  // Widgets added later are caught through ChildAdded in eventFilter.
  Install(FForm);
  for (QWidget* w : FForm->findChildren<QWidget*>()) Install(w);
}

TDesignerHook::~TDesignerHook() {
  FGrabManager.Clear();
  delete FBand;
  // Filters are removed only from widgets that are still alive.
  for (const QPointer<QWidget>& w : FInstalled)
    if (w) w->removeEventFilter(this);
}

QString TDesignerHook::BoundLabelMessage() { return QStringLiteral("该标签已绑定旁边的文本，不可以单独调整！"); }

bool TDesignerHook::IsBoundLabel(const QWidget* w) { return w && !w->property("KorvathBoundBox").toString().isEmpty(); }

void TDesignerHook::Install(QWidget* w) {
  w->installEventFilter(this);
  // FInstalled lets the destructor remove the filter and stops ChildAdded from installing it
  // twice.
  FInstalled << w;
}

QList<QWidget*> TDesignerHook::Controls() const {
  QList<QWidget*> l;
  for (const QPointer<QWidget>& c : FControls)
    if (c) l << c.data();
  return l;
}

bool TDesignerHook::IsContainer(const QWidget* w) const {
  if (w == FForm) return true;
  // Besides the form, a container is a page of a QTabWidget, that is, a child of its
  // QStackedWidget.
  return w && w->parentWidget() && qobject_cast<QStackedWidget*>(w->parentWidget()) &&
         qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
}

QWidget* TDesignerHook::DesignTarget(QWidget* w) const {
  for (; w; w = w->parentWidget()) {
    // Clicks on handles and tab bars are left to them: handles resize, and tab bars switch pages.
    if (qobject_cast<TGrab*>(w) || qobject_cast<QTabBar*>(w)) return nullptr;
    if (w == FForm || IsContainer(w)) return w;
    QWidget* p = w->parentWidget();
    // Unnamed widgets, such as the inner parts of a composite box, pass the click up to the
    // nearest named control of the form or of a page.
    if (p && (p == FForm || IsContainer(p)) && !w->objectName().isEmpty()) return w;
  }
  return nullptr;
}

QList<QWidget*> TDesignerHook::ChildControls(QWidget* container) const {
  QList<QWidget*> l;
  for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->objectName().isEmpty() && !qobject_cast<TGrab*>(w) && !w->isHidden() && w != FBand) l << w;
  return l;
}

bool TDesignerHook::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  switch (event->type()) {
    case QEvent::ChildAdded: {
      auto* ce = static_cast<QChildEvent*>(event);
      // Handles and the rubber band are the hook's own widgets and must keep their events.
      if (auto* child = qobject_cast<QWidget*>(ce->child());
          child && !qobject_cast<TGrab*>(child) && !qobject_cast<QRubberBand*>(child) && !FInstalled.contains(child))
        Install(child);
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      QWidget* target = DesignTarget(w);
      if (!target) return false;  // tab bars switch pages while designing
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint global = me->globalPosition().toPoint();
      if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) MouseDown(target, me->modifiers(), global);
      else if (event->type() == QEvent::MouseMove) MouseMove(global);
      else if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) MouseUp(global);
      // Every mouse event on a design target is eaten, including right clicks and double clicks
      // that start nothing, so the controls never react themselves.
      return true;
    }
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(event);
      KeyDown(ke->key(), ke->modifiers());
      // Keys are eaten whether or not KeyDown used them; eating ShortcutOverride as well keeps the
      // form's shortcuts from firing.
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return true;
    default: return false;
  }
}

void TDesignerHook::Select(QWidget* control) {
  if (IsSelected(control)) return;
  FControls << control;
  // one control has eight handles, several four corners each
  const QList<QWidget*> all = Controls();
  // Add removes a control's old handles first, so rebuilding them all switches between eight
  // handles and corner handles as the count passes one.
  for (QWidget* c : all) FGrabManager.Add(c, all.size() == 1);
  // Handles stay hidden while a drag is running; EndDrag shows them again.
  FGrabManager.Show(!FDragging);
}

void TDesignerHook::SetControl(QWidget* control) { Select(control); }

void TDesignerHook::Unselect(QWidget* control) {
  FControls.removeAll(control);
  FGrabManager.Remove(control);
  const QList<QWidget*> all = Controls();
  // When an unselect leaves one control, that control gets its eight handles back.
  for (QWidget* c : all) FGrabManager.Add(c, all.size() == 1);
  FGrabManager.Show(!FDragging);
}

void TDesignerHook::ClearSelection() {
  FControls.clear();
  FGrabManager.Clear();
}

void TDesignerHook::ShowGrabs() { FGrabManager.Show(!FDragging); }

void TDesignerHook::MoveBy(QWidget* control, const QPoint& delta) {
  control->move(control->pos() + delta);
  // A label that is itself selected gets moved by its own MoveBy call; moving it here too would
  // move it twice.
  if (QWidget* label = LabelOf(control); label && !IsSelected(label)) label->move(label->pos() + delta);
}

void TDesignerHook::MouseDown(QWidget* target, Qt::KeyboardModifiers mods, const QPoint& global) {
  // A press during a drag or a band selection is ignored.
  if (FDragging || FSelecting) return;
  // Shift toggles one control in or out of the selection; the form itself cannot be added.
  if ((mods & Qt::ShiftModifier) && target != FForm) {
    if (IsSelected(target)) Unselect(target);
    else Select(target);
    return;
  }
  if ((mods & Qt::ControlModifier) || IsContainer(target)) {
    ClearSelection();
    // On a container with visible named children a rubber band starts, and the container grabs the
    // mouse so the release reaches it.
    if (IsContainer(target) && !ChildControls(target).isEmpty()) {
      FSelecting = true;
      FSelectContainer = target;
      FPointStart = FPointEnd = global;
      delete FBand;
      FBand = new QRubberBand(QRubberBand::Rectangle, target);
      FBand->setGeometry(QRect(target->mapFromGlobal(global), QSize()));
      FBand->show();
      target->grabMouse();
    } else if (IsContainer(target) && target != FForm) {
      Select(target);
    }
    return;
  }
  // Pressing a control that is already selected keeps the whole selection, so all of it drags
  // together.
  if (!IsSelected(target)) {
    ClearSelection();
    Select(target);
  }
  FDragging = true;
  FDraggingControl = target;
  FBeforDragPos = global;
  FGrabManager.Show(false);
}

void TDesignerHook::EndDrag() {
  FDragging = false;
  FDraggingControl = nullptr;
  ShowGrabs();
}

void TDesignerHook::MouseMove(const QPoint& global) {
  if (FDragging && FDraggingControl) {
    const QPoint delta = global - FBeforDragPos;
    // A bound label cannot be dragged: the first real movement ends the drag and shows the
    // message.
    if (IsBoundLabel(FDraggingControl)) {
      if (!delta.isNull()) {
        EndDrag();
        Msg().Error(BoundLabelMessage());
      }
      return;
    }
    QWidget* parent = FDraggingControl->parentWidget();
    // the move stays inside the parent's client area
    QPoint clipped = parent->mapFromGlobal(global);
    // The cursor is clamped to the parent's client area. For example, with a parent 300 wide and
    // the cursor at x 320, the point is clipped to 299, so the controls move only up to there.
    clipped.setX(qBound(0, clipped.x(), parent->width() - 1));
    clipped.setY(qBound(0, clipped.y(), parent->height() - 1));
    const QPoint step = parent->mapToGlobal(clipped) - FBeforDragPos;
    for (QWidget* c : Controls()) {
      // Only selected controls that share the dragged control's parent move; the others are
      // dropped from the selection.
      if (c->parentWidget() != parent) {
        Unselect(c);
        continue;
      }
      MoveBy(c, step);
    }
    // The clamped point becomes the new base, so cursor travel outside the parent is not stored
    // and replayed when the cursor returns.
    FBeforDragPos = parent->mapToGlobal(clipped);
    return;
  }
  if (FSelecting && FSelectContainer && FBand) {
    FPointEnd = global;
    // normalized lets the band be drawn from any corner.
    FBand->setGeometry(QRect(FSelectContainer->mapFromGlobal(FPointStart), FSelectContainer->mapFromGlobal(FPointEnd)).normalized());
  }
}

void TDesignerHook::MouseUp(const QPoint& global) {
  if (FDragging) {
    EndDrag();
    return;
  }
  if (!FSelecting) return;
  FSelecting = false;
  FPointEnd = global;
  QWidget* container = FSelectContainer;
  if (container) container->releaseMouse();
  delete FBand;
  FBand = nullptr;
  if (!container) return;
  const QRect band = QRect(container->mapFromGlobal(FPointStart), container->mapFromGlobal(FPointEnd)).normalized();
  for (QWidget* c : ChildControls(container)) {
    QObject* o = c;
    while (o && o != FRoot) o = o->parent();
    if (!o) continue;
    const QRect overlap = band.intersected(c->geometry());
    // A control is selected when the band overlaps it with a positive area; just touching an edge
    // is not enough.
    if (overlap.width() > 0 && overlap.height() > 0) Select(c);
  }
  ShowGrabs();
}

void TDesignerHook::KeepVisible(const QList<QWidget*>& controls) {
  for (QWidget* c : controls)
    if (c && !FKeptVisible.contains(c)) FKeptVisible << c;
}

bool TDesignerHook::KeyDown(int key, Qt::KeyboardModifiers mods) {
  const QList<QWidget*> sel = Controls();
  // With nothing selected, or only the form, keys do nothing here, though eventFilter still eats
  // them.
  if (sel.isEmpty() || (sel.size() == 1 && sel.first() == FForm)) return false;
  if (key == Qt::Key_Delete) {
    // hidden, never destroyed: the layout file keeps them as hidden; the controls the
    // form cannot do without stay, still selected
    QList<QPointer<QWidget>> kept;
    // Controls passed to KeepVisible stay visible and selected; the rest lose their handles and
    // are hidden.
    for (QWidget* c : sel) {
      if (FKeptVisible.contains(c)) {
        kept << c;
        continue;
      }
      FGrabManager.Remove(c);
      c->hide();
    }
    FControls = kept;
    ShowGrabs();
    return true;
  }
  QPoint d;
  switch (key) {
    case Qt::Key_Left: d = {-1, 0}; break;
    case Qt::Key_Right: d = {1, 0}; break;
    case Qt::Key_Up: d = {0, -1}; break;
    case Qt::Key_Down: d = {0, 1}; break;
    default: return false;
  }
  FGrabManager.Show(false);
  // Ctrl moves the selection by one pixel along with its labels; Shift resizes it by one pixel,
  // keeping at least 2 × 2. A plain arrow changes nothing but is still consumed.
  if (mods & Qt::ControlModifier) {
    for (QWidget* c : sel) MoveBy(c, d);
  } else if (mods & Qt::ShiftModifier) {
    for (QWidget* c : sel) {
      const QSize s(c->width() + d.x(), c->height() + d.y());
      if (s.width() >= 2 && s.height() >= 2) c->resize(s);
    }
  }
  ShowGrabs();
  return true;
}
