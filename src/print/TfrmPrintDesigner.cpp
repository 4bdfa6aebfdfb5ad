/*
 * Visual editor for a print template: a canvas that draws bands stacked in print order and handles
 * selection, moving, resizing and band-height drags, plus a dialog with a toolbar, an object tree
 * and a stacked property panel for object, band or page. The canvas edits the report's template in
 * place and tells the dialog through SelectionChanged, Changed, DeleteRequested and
 * EditTextRequested. The dialog then rebuilds the tree and refills the properties, and writes
 * widget edits back to the selection. FUpdating keeps ShowProperties' own widget updates from
 * being applied back. FOriginal holds the template as opened or last saved, so closing without
 * saving restores it.
 */
#include "TfrmPrintDesigner.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TMessages.h"
#include "TPrintLayout.h"
#include "TPrintReport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Canvas layout in screen pixels: margin around the page, height of a band's caption strip, gap
// between bands, and the side of a square resize handle.
constexpr double KMarginPx = 16;
constexpr double KCaptionPx = 16;
constexpr double KBandGapPx = 4;
constexpr double KHandlePx = 6;
// Grid in millimetres that mouse drags snap to and that each arrow key moves by.
constexpr double KSnapMm = 0.5;

// Caption strips use this colour; KSelectColor draws the selection outline and handles, and a
// lightened copy marks the caption of a selected band.
const QColor KCaptionColor(0xDD, 0xE8, 0xF6);
const QColor KSelectColor(0x1E, 0x64, 0xC8);

// Field references as the canvas shows them: [frxDBDataset1."MaterialName"] as [MaterialName].
QString DesignText(const QString& text) {
  // Matches an identifier, a dot and a quoted name without quotes or ']', with optional angle
  // brackets around it, and keeps only the quoted name. For example, [frxDBDataset1."Qty"] becomes
  // [Qty], and [SUM(frxDBDataset1."Money")] becomes [SUM(Money)].
  static const QRegularExpression ref(QStringLiteral(R"re(<?\b[A-Za-z_][A-Za-z0-9_]*\s*\.\s*"([^"\]]+)"\s*>?)re"));
  QString t = text;
  return t.replace(ref, QStringLiteral("\\1"));
}

// Projects p onto the segment, clamps the projection to the segment's ends and measures to that
// point. For example, segment (0,0)-(10,0) and point (15,3): t = 1.5 is clamped to 1, giving a
// distance of about 5.83. A zero-length segment measures to its start point.
double DistanceToSegment(const QPointF& p, const QLineF& l) {
  const QPointF d = l.p2() - l.p1();
  const double len2 = d.x() * d.x() + d.y() * d.y();
  if (len2 <= 0) return QLineF(p, l.p1()).length();
  double t = ((p.x() - l.x1()) * d.x() + (p.y() - l.y1()) * d.y()) / len2;
  t = qBound(0.0, t, 1.0);
  return QLineF(p, l.p1() + t * d).length();
}

}  // namespace

// =======================================================================================
// Canvas

TPrintDesignCanvas::TPrintDesignCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pbPage"));
  // Mouse tracking lets mouseMoveEvent set cursor hints with no button held; strong focus lets the
  // canvas receive Delete, Enter and the arrow keys.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
  setPalette(pal);
}

// The selection is cleared because the old pointers belong to the previous template's bands and
// objects.
void TPrintDesignCanvas::SetTemplate(TPrintTemplate* tpl) {
  FTpl = tpl;
  FObject = nullptr;
  FBand = nullptr;
  Relayout();
  Q_EMIT SelectionChanged();
}

void TPrintDesignCanvas::SetZoom(double pxPerMm) {
  // FZoom is in pixels per millimetre, clamped to 1..20; the toolbar's 100% gives 96 / 25.4 ≈
  // 3.78.
  FZoom = qBound(1.0, pxPerMm, 20.0);
  Relayout();
}

// Drops a selected object that no band owns any more, and a selected band no longer in the
// template, so later drawing never uses a removed pointer. It then resizes to sizeHint so the
// scroll area follows the new page length.
void TPrintDesignCanvas::Relayout() {
  if (FObject && (!FTpl || !FTpl->BandOf(FObject))) FObject = nullptr;
  if (FBand && FTpl) {
    bool found = false;
    for (const auto& b : FTpl->Bands) found = found || b.get() == FBand;
    if (!found) FBand = nullptr;
  }
  resize(sizeHint());
  updateGeometry();
  update();
}

// Stacks bands in print order: each gets a caption strip KCaptionPx tall, then a body of Height ×
// FZoom, and the next band starts KBandGapPx lower. For example, at zoom 4 with a first band 28 mm
// high, the caption spans y 16..32, the body spans 32..144, and the next caption starts at 148.
// Widths cover the whole page, margins included.
QList<TPrintDesignCanvas::TBandGeom> TPrintDesignCanvas::Geometry() const {
  QList<TBandGeom> g;
  if (!FTpl) return g;
  const double w = FTpl->Page.Width() * FZoom;
  double y = KMarginPx;
  for (TPrintBand* b : FTpl->BandsInOrder()) {
    TBandGeom bg{b, QRectF(KMarginPx, y, w, KCaptionPx), QRectF(KMarginPx, y + KCaptionPx, w, b->Height * FZoom)};
    g << bg;
    y = bg.body.bottom() + KBandGapPx;
  }
  return g;
}

// The pointer points into g, so it is valid only while the caller's list lives.
const TPrintDesignCanvas::TBandGeom* TPrintDesignCanvas::GeomOf(const TPrintBand* band, const QList<TBandGeom>& g) const {
  for (const TBandGeom& b : g)
    if (b.band == band) return &b;
  return nullptr;
}

QSize TPrintDesignCanvas::sizeHint() const {
  if (!FTpl) return QSize(400, 300);
  const QList<TBandGeom> g = Geometry();
  const double h = g.isEmpty() ? 120 : g.last().body.bottom() + 60;
  // For example, an A4 portrait page at zoom 4 is 840 × 4 + 32 = 872 pixels wide; the height is
  // the last body's bottom plus 60, and at least 200.
  return QSize(int(FTpl->Page.Width() * FZoom + 2 * KMarginPx), int(qMax(h, 200.0)));
}

// Recomputes the whole geometry on every call; a band not in the template gives an empty
// rectangle.
QRectF TPrintDesignCanvas::BandBodyRect(const TPrintBand* band) const {
  const QList<TBandGeom> g = Geometry();
  const TBandGeom* bg = GeomOf(band, g);
  return bg ? bg->body : QRectF();
}

// Object positions are relative to the left margin, so LeftMargin is added before scaling. For
// example, LeftMargin 10, Left 5 and zoom 4 put the object 60 pixels right of the body's left
// edge. FTpl must be set.
QPointF TPrintDesignCanvas::MmToPx(const TPrintBand* band, const QPointF& mm) const {
  const QRectF body = BandBodyRect(band);
  return QPointF(body.left() + (FTpl->Page.LeftMargin + mm.x()) * FZoom, body.top() + mm.y() * FZoom);
}

QRectF TPrintDesignCanvas::ObjectRect(const TPrintObject* o) const {
  if (!FTpl || !o) return {};
  const TPrintBand* band = FTpl->BandOf(o);
  if (!band) return {};
  const QPointF a = MmToPx(band, QPointF(o->Left, o->Top));
  const QPointF b = MmToPx(band, QPointF(o->Left + o->Width, o->Top + o->Height));
  // Normalised so that a line with negative width or height still yields a rectangle with a
  // positive size.
  return QRectF(a, b).normalized();
}

// A line gets two handles, 0 for its start and 1 for its end. A box gets eight, clockwise from
// top-left: 0 top-left, 1 top-middle, 2 top-right, 3 right-middle, 4 bottom-right, 5
// bottom-middle, 6 bottom-left, 7 left-middle. mouseMoveEvent relies on this numbering.
QList<QRectF> TPrintDesignCanvas::Handles(const TPrintObject* o) const {
  QList<QRectF> h;
  if (!o || !FTpl) return h;
  const TPrintBand* band = FTpl->BandOf(o);
  const auto box = [](const QPointF& c) { return QRectF(c.x() - KHandlePx / 2, c.y() - KHandlePx / 2, KHandlePx, KHandlePx); };
  if (o->Kind == TPrintObjectKind::Line) {
    h << box(MmToPx(band, QPointF(o->Left, o->Top))) << box(MmToPx(band, QPointF(o->Left + o->Width, o->Top + o->Height)));
    return h;
  }
  const QRectF r = ObjectRect(o);
  h << box(r.topLeft()) << box(QPointF(r.center().x(), r.top())) << box(r.topRight()) << box(QPointF(r.right(), r.center().y()))
    << box(r.bottomRight()) << box(QPointF(r.center().x(), r.bottom())) << box(r.bottomLeft()) << box(QPointF(r.left(), r.center().y()));
  return h;
}

// Only the selected object's handles are tested, each widened by 2 pixels; the first match wins.
int TPrintDesignCanvas::HandleAt(const QPointF& pos) const {
  const QList<QRectF> h = Handles(FObject);
  for (int i = 0; i < h.size(); ++i)
    if (h[i].adjusted(-2, -2, 2, 2).contains(pos)) return i;
  return -1;
}

// Bands and objects are searched from last to first, so the object painted last, which lies on
// top, is the one hit. Lines count within 4 pixels of the segment; boxes count when the point is
// inside the box or within 1 pixel of it.
TPrintObject* TPrintDesignCanvas::ObjectAt(const QPointF& pos, TPrintBand** bandOut) const {
  if (!FTpl) return nullptr;
  const QList<TBandGeom> g = Geometry();
  for (int bi = int(g.size()) - 1; bi >= 0; --bi) {
    TPrintBand* band = g[bi].band;
    for (int i = int(band->Objects.size()) - 1; i >= 0; --i) {
      TPrintObject* o = band->Objects[size_t(i)].get();
      bool hit;
      if (o->Kind == TPrintObjectKind::Line) {
        const QLineF l(MmToPx(band, QPointF(o->Left, o->Top)), MmToPx(band, QPointF(o->Left + o->Width, o->Top + o->Height)));
        hit = DistanceToSegment(pos, l) <= 4;
      } else {
        hit = ObjectRect(o).adjusted(-1, -1, 1, 1).contains(pos);
      }
      if (hit) {
        if (bandOut) *bandOut = band;
        return o;
      }
    }
  }
  return nullptr;
}

// Rounds to the nearest 0.5 mm; for example, 3.26 / 0.5 = 6.52 rounds to 7, giving 3.5.
double TPrintDesignCanvas::Snap(double mm) const { return std::round(mm / KSnapMm) * KSnapMm; }

// Also selects the owning band, so TargetBand and band-dependent actions follow the selected
// object; nullptr clears both.
void TPrintDesignCanvas::SelectObject(TPrintObject* object) {
  FObject = object;
  FBand = object && FTpl ? FTpl->BandOf(object) : nullptr;
  update();
  Q_EMIT SelectionChanged();
}

void TPrintDesignCanvas::SelectBand(TPrintBand* band) {
  FObject = nullptr;
  FBand = band;
  update();
  Q_EMIT SelectionChanged();
}

void TPrintDesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!FTpl) return;
  const QList<TBandGeom> g = Geometry();
  const double left = KMarginPx;
  const double width = FTpl->Page.Width() * FZoom;
  const double bottom = g.isEmpty() ? KMarginPx + 40 : g.last().body.bottom();
  // The white page runs from the top margin of the canvas to the bottom of the last band; with no
  // bands it is 40 pixels tall and shows a hint.
  p.fillRect(QRectF(left, KMarginPx, width, bottom - KMarginPx), Qt::white);
  // the printable area between the side margins
  p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DashLine));
  const double ml = left + FTpl->Page.LeftMargin * FZoom;
  const double mr = left + (FTpl->Page.Width() - FTpl->Page.RightMargin) * FZoom;
  p.drawLine(QPointF(ml, KMarginPx), QPointF(ml, bottom));
  p.drawLine(QPointF(mr, KMarginPx), QPointF(mr, bottom));
  if (g.isEmpty()) {
    p.setPen(Qt::darkGray);
    p.drawText(QRectF(left, KMarginPx, width, 40), Qt::AlignCenter, QStringLiteral("模板中没有栏，请用“添加栏”开始设计"));
  }
  for (const TBandGeom& bg : g) {
    // A caption is highlighted only when its band is selected and no object is selected.
    p.fillRect(bg.caption, bg.band == FBand && !FObject ? KSelectColor.lighter(160) : KCaptionColor);
    p.setPen(QColor(0x40, 0x40, 0x40));
    QString caption = BandKindCaption(bg.band->Kind) + QStringLiteral("：") + bg.band->Name;
    if (bg.band->Kind == TPrintBandKind::MasterData) caption += QStringLiteral("（") + bg.band->DataSet + QStringLiteral("）");
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(bg.caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    p.drawLine(bg.body.bottomLeft(), bg.body.bottomRight());
    for (const auto& o : bg.band->Objects) {
      TPrintedItem item = DesignItem(*o, FTpl->Page.LeftMargin, 0);
      p.save();
      p.translate(bg.body.left(), bg.body.top());
      // After this scale one painter unit is one print dot. item.Rect is in millimetres, so the
      // clip multiplies it by PrintDotsPerMm and widens it by 20 dots on each side.
      p.scale(FZoom / PrintDotsPerMm, FZoom / PrintDotsPerMm);
      if (item.Kind == TPrintObjectKind::Text) {
        // expressions stay on one line inside their box
        item.Text = DesignText(item.Text);
        if (item.Text.contains(QLatin1Char('['))) item.WordWrap = false;
        const QRectF r = item.Rect;
        p.setClipRect(QRectF(r.left() * PrintDotsPerMm, r.top() * PrintDotsPerMm, r.width() * PrintDotsPerMm,
                             r.height() * PrintDotsPerMm).adjusted(-20, -20, 20, 20));
      }
      PaintPrintedItem(p, item);
      p.restore();
      // Drawn after restore, in pixel coordinates: a faint dotted outline for unframed boxes so
      // they can be found; it is not part of the printed item.
      if (o->Kind != TPrintObjectKind::Line && o->Frame == FrameNone) {
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1, Qt::DotLine));
        p.drawRect(ObjectRect(o.get()));
      }
    }
  }
  // The selection is drawn last so it stays above every band and object.
  if (FObject) {
    p.setPen(QPen(KSelectColor, 1, Qt::DashLine));
    if (FObject->Kind != TPrintObjectKind::Line) p.drawRect(ObjectRect(FObject));
    p.setPen(KSelectColor);
    for (const QRectF& h : Handles(FObject)) p.fillRect(h, KSelectColor);
  }
}

// The checks run in priority order: a handle of the current selection, then a band's bottom edge
// within 3 pixels, then an object, then a band's caption or body; a press elsewhere clears the
// selection. The press position and start bounds are kept so each move applies its total offset
// from the press.
void TPrintDesignCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (!FTpl || event->button() != Qt::LeftButton) return;
  const QPointF pos = event->position();
  FPressPos = pos;
  FDragged = false;
  FDrag = TDrag::None;
  const int handle = HandleAt(pos);
  if (handle >= 0) {
    FDrag = TDrag::Resize;
    FHandle = handle;
    FStartBounds = FObject->Bounds();
    return;
  }
  // a band's bottom edge before the objects: cells that fill a band reach its edge
  const QList<TBandGeom> geometry = Geometry();
  for (const TBandGeom& bg : geometry) {
    if (std::abs(pos.y() - bg.body.bottom()) <= 3 && pos.x() >= bg.body.left() && pos.x() <= bg.body.right()) {
      SelectBand(bg.band);
      FDrag = TDrag::BandHeight;
      FStartBandHeight = bg.band->Height;
      return;
    }
  }
  TPrintBand* band = nullptr;
  if (TPrintObject* o = ObjectAt(pos, &band)) {
    // Pressing the already selected object keeps the selection without emitting SelectionChanged
    // again.
    if (o != FObject) SelectObject(o);
    FDrag = TDrag::Move;
    FStartBounds = o->Bounds();
    return;
  }
  for (const TBandGeom& bg : geometry) {
    if (bg.caption.united(bg.body).contains(pos)) {
      SelectBand(bg.band);
      return;
    }
  }
  SelectBand(nullptr);
}

void TPrintDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (FDrag == TDrag::None) {
    // cursor hints only
    bool edge = false;
    // The hint treats any y within 3 pixels of a band bottom as an edge, whatever the x position.
    for (const TBandGeom& bg : Geometry()) edge = edge || std::abs(pos.y() - bg.body.bottom()) <= 3;
    if (HandleAt(pos) >= 0) setCursor(Qt::SizeFDiagCursor);
    else if (edge) setCursor(Qt::SplitVCursor);
    else if (ObjectAt(pos, nullptr)) setCursor(Qt::SizeAllCursor);
    else setCursor(Qt::ArrowCursor);
    return;
  }
  // The pixel offset since the press, in millimetres; for example, 10 pixels at zoom 4 is 2.5 mm.
  // Until the pointer has moved 2 pixels (Manhattan distance), nothing changes, so a plain click
  // never nudges an object.
  const QPointF d = (pos - FPressPos) / FZoom;  // millimetres
  if (!FDragged && (pos - FPressPos).manhattanLength() < 2) return;
  FDragged = true;
  if (FDrag == TDrag::Move && FObject) {
    // The new position is the start position plus the offset, snapped, so a move always lands on
    // the 0.5 mm grid.
    FObject->Left = Snap(FStartBounds.left() + d.x());
    FObject->Top = Snap(FStartBounds.top() + d.y());
  } else if (FDrag == TDrag::Resize && FObject) {
    const QRectF b = FStartBounds;
    if (FObject->Kind == TPrintObjectKind::Line) {
      // Handle 0 moves a line's start while its end stays where it was, so width and height are
      // recomputed from the original end point. Handle 1 moves only the end point.
      if (FHandle == 0) {
        FObject->Left = Snap(b.left() + d.x());
        FObject->Top = Snap(b.top() + d.y());
        FObject->Width = b.left() + b.width() - FObject->Left;
        FObject->Height = b.top() + b.height() - FObject->Top;
      } else {
        FObject->Width = Snap(b.left() + b.width() + d.x()) - b.left();
        FObject->Height = Snap(b.top() + b.height() + d.y()) - b.top();
      }
    } else {
      // The handle numbering from Handles decides which edges follow the pointer. Each moved edge
      // keeps at least 1 mm from the opposite one; for example, dragging the left edge of a box
      // spanning 0..30 to 40 stops it at 29.
      const bool leftEdge = FHandle == 0 || FHandle == 6 || FHandle == 7;
      const bool rightEdge = FHandle == 2 || FHandle == 3 || FHandle == 4;
      const bool topEdge = FHandle == 0 || FHandle == 1 || FHandle == 2;
      const bool bottomEdge = FHandle == 4 || FHandle == 5 || FHandle == 6;
      double l = b.left(), t = b.top(), r = b.right(), btm = b.bottom();
      if (leftEdge) l = qMin(Snap(b.left() + d.x()), r - 1);
      if (rightEdge) r = qMax(Snap(b.right() + d.x()), l + 1);
      if (topEdge) t = qMin(Snap(b.top() + d.y()), btm - 1);
      if (bottomEdge) btm = qMax(Snap(b.bottom() + d.y()), t + 1);
      FObject->SetBounds(QRectF(QPointF(l, t), QPointF(r, btm)));
    }
  } else if (FDrag == TDrag::BandHeight && FBand) {
    // Band heights stay at least 1 mm; Relayout shifts every band below and resizes the canvas.
    FBand->Height = qMax(1.0, Snap(FStartBandHeight + d.y()));
    Relayout();
  }
  update();
}

// FDrag is reset before the early return, so a click without a drag ends the gesture without
// emitting Changed.
void TPrintDesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TDrag drag = FDrag;
  FDrag = TDrag::None;
  if (!FDragged) return;
  FDragged = false;
  if (drag == TDrag::Move && FObject && FTpl) {
    // dropped over another band: the object moves into it
    TPrintBand* from = FTpl->BandOf(FObject);
    const QRectF r = ObjectRect(FObject);
    // The probe is 1 pixel inside the object's top-left corner. When it falls in another band's
    // body, the object is taken out of its band and added to that one. Top is recomputed against
    // the new body, snapped and kept non-negative; Left keeps its value because every band shares
    // the same left margin. FObject then points at the moved object.
    const QPointF probe(r.left() + 1, r.top() + 1);
    for (const TBandGeom& bg : Geometry()) {
      if (bg.band != from && bg.body.contains(probe)) {
        const double top = Snap((r.top() - bg.body.top()) / FZoom);
        auto taken = from->TakeObject(FObject);
        taken->Top = qMax(0.0, top);
        FObject = bg.band->AddObject(std::move(taken));
        FBand = bg.band;
        Q_EMIT SelectionChanged();
        break;
      }
    }
  }
  Relayout();
  Q_EMIT Changed();
}

void TPrintDesignCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // The preceding press has already selected the object under the cursor, so this tests that
  // selection.
  if (ObjectAt(event->position(), nullptr) && FObject && FObject->IsText()) Q_EMIT EditTextRequested();
}

void TPrintDesignCanvas::keyPressEvent(QKeyEvent* event) {
  if (!FTpl) return QWidget::keyPressEvent(event);
  // Deleting and text editing are requested through signals, so the dialog performs them with its
  // own confirmation and refresh.
  if (event->key() == Qt::Key_Delete) {
    Q_EMIT DeleteRequested();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FObject && FObject->IsText()) {
    Q_EMIT EditTextRequested();
    return;
  }
  if (!FObject) return QWidget::keyPressEvent(event);
  // Arrow keys shift by exactly 0.5 mm without snapping, with Shift they change the size instead.
  // Boxes keep at least 1 mm of width and height; lines may shrink through zero to a negative
  // length.
  double dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -KSnapMm; break;
    case Qt::Key_Right: dx = KSnapMm; break;
    case Qt::Key_Up: dy = -KSnapMm; break;
    case Qt::Key_Down: dy = KSnapMm; break;
    default: return QWidget::keyPressEvent(event);
  }
  if (event->modifiers() & Qt::ShiftModifier) {
    FObject->Width = FObject->Kind == TPrintObjectKind::Line ? FObject->Width + dx : qMax(1.0, FObject->Width + dx);
    FObject->Height = FObject->Kind == TPrintObjectKind::Line ? FObject->Height + dy : qMax(1.0, FObject->Height + dy);
  } else {
    FObject->Left += dx;
    FObject->Top += dy;
  }
  update();
  Q_EMIT Changed();
}

// =======================================================================================
// Designer window

TfrmPrintDesigner::TfrmPrintDesigner(TPrintReport* report, QWidget* parent)
    : QDialog(parent), FReport(report), FOriginal(report->Template()) {
  setObjectName(QStringLiteral("frmPrintDesigner"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(1180, 760);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  tbDesigner = new QToolBar(this);
  tbDesigner->setObjectName(QStringLiteral("tbDesigner"));
  tbDesigner->setToolButtonStyle(Qt::ToolButtonTextOnly);
  root->addWidget(tbDesigner);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("spltDesigner"));
  root->addWidget(split, 1);

  tvObjects = new QTreeWidget(split);
  tvObjects->setObjectName(QStringLiteral("tvObjects"));
  tvObjects->setHeaderLabels({QStringLiteral("对象"), QStringLiteral("类型")});
  tvObjects->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tvObjects->setMinimumWidth(200);
  tvObjects->setColumnWidth(0, 150);

  sbxPage = new QScrollArea(split);
  sbxPage->setObjectName(QStringLiteral("sbxPage"));
  sbxPage->setBackgroundRole(QPalette::Dark);
  pbPage = new TPrintDesignCanvas();
  sbxPage->setWidget(pbPage);

  pgProperties = new QStackedWidget(split);
  pgProperties->setObjectName(QStringLiteral("pgProperties"));
  pgProperties->setMinimumWidth(270);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setStretchFactor(2, 0);
  split->setSizes({230, 670, 280});

  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setContentsMargins(6, 2, 6, 2);
  root->addWidget(lblStatus);

  BuildToolBar();
  BuildProperties();

  pbPage->SetTemplate(&FReport->Template());
  // The tree's signals are blocked while its current item follows the canvas, so
  // currentItemChanged cannot select the same item again. Items store their band or object pointer
  // in UserRole.
  connect(pbPage, &TPrintDesignCanvas::SelectionChanged, this, [this] {
    ShowProperties();
    // follow the selection in the object list
    const void* target = pbPage->SelectedObject() ? static_cast<const void*>(pbPage->SelectedObject())
                                                  : static_cast<const void*>(pbPage->SelectedBand());
    const QSignalBlocker block(tvObjects);
    tvObjects->clearSelection();
    for (QTreeWidgetItemIterator it(tvObjects); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).value<quintptr>() == quintptr(target)) tvObjects->setCurrentItem(*it);
  });
  connect(pbPage, &TPrintDesignCanvas::Changed, this, [this] {
    SetModified();
    UpdateTree();
    ShowProperties();
  });
  connect(pbPage, &TPrintDesignCanvas::DeleteRequested, this, &TfrmPrintDesigner::DeleteSelected);
  connect(pbPage, &TPrintDesignCanvas::EditTextRequested, this, [this] {
    memText->setFocus();
    memText->selectAll();
  });
  // Top-level items are bands and child items are objects; the pointer comes back from UserRole.
  connect(tvObjects, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    const quintptr p = item->data(0, Qt::UserRole).value<quintptr>();
    if (item->parent()) pbPage->SelectObject(reinterpret_cast<TPrintObject*>(p));
    else pbPage->SelectBand(reinterpret_cast<TPrintBand*>(p));
  });
  UpdateTree();
  ShowProperties();
  UpdateCaption();
}

// The toolbar's button widget gets the same object name as the action, so either can be found by
// that name.
QAction* TfrmPrintDesigner::NamedAction(const QString& name, const QString& text) {
  auto* a = new QAction(text, this);
  a->setObjectName(name);
  tbDesigner->addAction(a);
  if (QWidget* w = tbDesigner->widgetForAction(a)) w->setObjectName(name);
  return a;
}

void TfrmPrintDesigner::BuildToolBar() {
  connect(NamedAction(QStringLiteral("tbSave"), QStringLiteral("保存")), &QAction::triggered, this, [this] { SaveTemplate(); });
  connect(NamedAction(QStringLiteral("tbSaveAs"), QStringLiteral("另存为")), &QAction::triggered, this, [this] { SaveTemplateAs(); });
  connect(NamedAction(QStringLiteral("tbPreview"), QStringLiteral("预览")), &QAction::triggered, this, [this] { FReport->Preview(this); });
  tbDesigner->addSeparator();
  connect(NamedAction(QStringLiteral("tbAddText"), QStringLiteral("文本")), &QAction::triggered, this,
          [this] { AddObject(TPrintObjectKind::Text); });
  connect(NamedAction(QStringLiteral("tbAddLine"), QStringLiteral("直线")), &QAction::triggered, this,
          [this] { AddObject(TPrintObjectKind::Line); });
  connect(NamedAction(QStringLiteral("tbAddRect"), QStringLiteral("矩形")), &QAction::triggered, this,
          [this] { AddObject(TPrintObjectKind::Rect); });
  QAction* addBand = NamedAction(QStringLiteral("tbAddBand"), QStringLiteral("添加栏"));
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("pmAddBand"));
  for (TPrintBandKind k : AllBandKinds()) {
    QAction* a = menu->addAction(BandKindCaption(k));
    a->setObjectName(QStringLiteral("miAdd") + BandKindName(k));
    connect(a, &QAction::triggered, this, [this, k] { AddBand(k); });
  }
  addBand->setMenu(menu);
  // InstantPopup opens the band menu on a plain click instead of needing the arrow part of the
  // button.
  if (auto* b = qobject_cast<QToolButton*>(tbDesigner->widgetForAction(addBand))) b->setPopupMode(QToolButton::InstantPopup);
  connect(NamedAction(QStringLiteral("tbDelete"), QStringLiteral("删除")), &QAction::triggered, this, &TfrmPrintDesigner::DeleteSelected);
  tbDesigner->addSeparator();
  auto* lbl = new QLabel(QStringLiteral(" 字段："), tbDesigner);
  lbl->setObjectName(QStringLiteral("lblFields"));
  tbDesigner->addWidget(lbl);
  cbxFields = new QComboBox(tbDesigner);
  cbxFields->setObjectName(QStringLiteral("cbxFields"));
  cbxFields->setEditable(true);
  cbxFields->setMinimumWidth(150);
  cbxFields->addItems(FReport->FieldNames());
  tbDesigner->addWidget(cbxFields);
  connect(NamedAction(QStringLiteral("tbInsertField"), QStringLiteral("插入字段")), &QAction::triggered, this,
          [this] { InsertField(cbxFields->currentText().trimmed()); });
  tbDesigner->addSeparator();
  auto* zoom = new QComboBox(tbDesigner);
  zoom->setObjectName(QStringLiteral("cbxZoom"));
  for (int percent : {50, 75, 100, 125, 150, 200}) zoom->addItem(QStringLiteral("%1%").arg(percent), percent);
  zoom->setCurrentIndex(2);
  tbDesigner->addWidget(zoom);
  connect(zoom, &QComboBox::currentIndexChanged, this,
          [this, zoom] { pbPage->SetZoom(zoom->currentData().toInt() / 100.0 * 96.0 / 25.4); });
  tbDesigner->addSeparator();
  // Closing goes through reject, which asks about unsaved changes.
  connect(NamedAction(QStringLiteral("tbClose"), QStringLiteral("关闭")), &QAction::triggered, this, &TfrmPrintDesigner::reject);
}

namespace {
// Without keyboard tracking, valueChanged fires when the user commits an entry rather than on
// every keystroke. The step of 0.5 matches the canvas grid.
QDoubleSpinBox* MmSpin(QWidget* parent, const QString& name, double min, double max, const QString& suffix = QStringLiteral(" mm")) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(name);
  s->setRange(min, max);
  s->setDecimals(1);
  s->setSingleStep(0.5);
  s->setSuffix(suffix);
  s->setKeyboardTracking(false);
  return s;
}
QCheckBox* Check(QWidget* parent, const QString& name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}
}  // namespace

// The three pages are added to pgProperties in the order object, band and page, and ShowProperties
// selects them by the indexes 0, 1 and 2.
void TfrmPrintDesigner::BuildProperties() {
  // --- object -------------------------------------------------------------------------
  auto* obj = new QWidget(pgProperties);
  obj->setObjectName(QStringLiteral("tsObject"));
  auto* of = new QFormLayout(obj);
  edtObjName = new QLineEdit(obj);
  edtObjName->setObjectName(QStringLiteral("edtObjName"));
  of->addRow(QStringLiteral("名称："), edtObjName);
  memText = new QPlainTextEdit(obj);
  memText->setObjectName(QStringLiteral("memText"));
  memText->setMaximumHeight(90);
  of->addRow(QStringLiteral("文本："), memText);
  edtLeft = MmSpin(obj, QStringLiteral("edtLeft"), -1000, 5000);
  edtTop = MmSpin(obj, QStringLiteral("edtTop"), -1000, 5000);
  // Negative sizes are allowed because a line's width and height may be negative;
  // ApplyObjectProperties raises boxes to at least 0.5 mm.
  edtWidth = MmSpin(obj, QStringLiteral("edtWidth"), -5000, 5000);
  edtHeight = MmSpin(obj, QStringLiteral("edtHeight"), -5000, 5000);
  of->addRow(QStringLiteral("左："), edtLeft);
  of->addRow(QStringLiteral("上："), edtTop);
  of->addRow(QStringLiteral("宽："), edtWidth);
  of->addRow(QStringLiteral("高："), edtHeight);
  FTextOnly = new QWidget(obj);
  auto* tf = new QFormLayout(FTextOnly);
  tf->setContentsMargins(0, 0, 0, 0);
  cbxFontName = new QFontComboBox(FTextOnly);
  cbxFontName->setObjectName(QStringLiteral("cbxFontName"));
  cbxFontName->setEditable(true);
  tf->addRow(QStringLiteral("字体："), cbxFontName);
  edtFontSize = MmSpin(FTextOnly, QStringLiteral("edtFontSize"), 1, 200, QStringLiteral(" 磅"));
  tf->addRow(QStringLiteral("字号："), edtFontSize);
  auto* styles = new QHBoxLayout();
  chkBold = Check(FTextOnly, QStringLiteral("chkBold"), QStringLiteral("粗体"));
  chkItalic = Check(FTextOnly, QStringLiteral("chkItalic"), QStringLiteral("斜体"));
  chkUnderline = Check(FTextOnly, QStringLiteral("chkUnderline"), QStringLiteral("下划线"));
  styles->addWidget(chkBold);
  styles->addWidget(chkItalic);
  styles->addWidget(chkUnderline);
  tf->addRow(QStringLiteral("字形："), styles);
  cbxHAlign = new QComboBox(FTextOnly);
  cbxHAlign->setObjectName(QStringLiteral("cbxHAlign"));
  cbxHAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
  tf->addRow(QStringLiteral("水平："), cbxHAlign);
  cbxVAlign = new QComboBox(FTextOnly);
  cbxVAlign->setObjectName(QStringLiteral("cbxVAlign"));
  cbxVAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
  tf->addRow(QStringLiteral("垂直："), cbxVAlign);
  chkWordWrap = Check(FTextOnly, QStringLiteral("chkWordWrap"), QStringLiteral("自动换行"));
  chkAutoWidth = Check(FTextOnly, QStringLiteral("chkAutoWidth"), QStringLiteral("自动宽度"));
  chkStretch = Check(FTextOnly, QStringLiteral("chkStretch"), QStringLiteral("自动高度"));
  auto* flags = new QHBoxLayout();
  flags->addWidget(chkWordWrap);
  flags->addWidget(chkAutoWidth);
  flags->addWidget(chkStretch);
  tf->addRow(QString(), flags);
  auto* frames = new QHBoxLayout();
  chkFrameLeft = Check(FTextOnly, QStringLiteral("chkFrameLeft"), QStringLiteral("左"));
  chkFrameTop = Check(FTextOnly, QStringLiteral("chkFrameTop"), QStringLiteral("上"));
  chkFrameRight = Check(FTextOnly, QStringLiteral("chkFrameRight"), QStringLiteral("右"));
  chkFrameBottom = Check(FTextOnly, QStringLiteral("chkFrameBottom"), QStringLiteral("下"));
  frames->addWidget(chkFrameLeft);
  frames->addWidget(chkFrameTop);
  frames->addWidget(chkFrameRight);
  frames->addWidget(chkFrameBottom);
  tf->addRow(QStringLiteral("边框："), frames);
  cbxFormat = new QComboBox(FTextOnly);
  cbxFormat->setObjectName(QStringLiteral("cbxFormat"));
  cbxFormat->setEditable(true);
  // The empty first entry lets the user choose no format.
  cbxFormat->addItems({QString(), QStringLiteral("%.2m"), QStringLiteral("#.00"), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
                       QStringLiteral("0.00##"), QStringLiteral("%.2f"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy年mm月dd")});
  tf->addRow(QStringLiteral("格式："), cbxFormat);
  of->addRow(FTextOnly);
  // The line width sits outside FTextOnly, so it stays enabled for lines and rectangles too.
  edtFrameWidth = MmSpin(obj, QStringLiteral("edtFrameWidth"), 0, 20, QStringLiteral(" 磅"));
  edtFrameWidth->setDecimals(2);
  edtFrameWidth->setSingleStep(0.25);
  of->addRow(QStringLiteral("线宽："), edtFrameWidth);
  pgProperties->addWidget(obj);

  // --- band ---------------------------------------------------------------------------
  auto* band = new QWidget(pgProperties);
  band->setObjectName(QStringLiteral("tsBand"));
  auto* bf = new QFormLayout(band);
  lblBandKind = new QLabel(band);
  lblBandKind->setObjectName(QStringLiteral("lblBandKind"));
  bf->addRow(QStringLiteral("栏："), lblBandKind);
  edtBandHeight = MmSpin(band, QStringLiteral("edtBandHeight"), 1, 2000);
  bf->addRow(QStringLiteral("高度："), edtBandHeight);
  cbxBandDataSet = new QComboBox(band);
  cbxBandDataSet->setObjectName(QStringLiteral("cbxBandDataSet"));
  cbxBandDataSet->setEditable(true);
  // The bill dataset comes first; the report's own names are then added, skipping any that match
  // an entry regardless of letter case.
  cbxBandDataSet->addItem(QLatin1String(BillDataSetName));
  for (const QString& n : FReport->DataSetNames())
    if (cbxBandDataSet->findText(n, Qt::MatchFixedString) < 0) cbxBandDataSet->addItem(n);
  bf->addRow(QStringLiteral("数据集："), cbxBandDataSet);
  pgProperties->addWidget(band);

  // --- page ---------------------------------------------------------------------------
  auto* page = new QWidget(pgProperties);
  page->setObjectName(QStringLiteral("tsPage"));
  auto* pf = new QFormLayout(page);
  cbxPaper = new QComboBox(page);
  cbxPaper->setObjectName(QStringLiteral("cbxPaper"));
  // Sizes are given with the paper held upright, as TPrintPage stores them. The custom entry has
  // size 0, so choosing it changes no values.
  const QList<QPair<QString, QSizeF>> papers = {
      {QStringLiteral("A4 (210×297)"), {210, 297}},        {QStringLiteral("A5 (148×210)"), {148, 210}},
      {QStringLiteral("B5 (176×250)"), {176, 250}},        {QStringLiteral("A3 (297×420)"), {297, 420}},
      {QStringLiteral("连续纸 (241×280)"), {241, 280}},    {QStringLiteral("二等分 (241×140)"), {241, 140}},
      {QStringLiteral("三等分 (241×93)"), {241, 93}},      {QStringLiteral("自定义"), {0, 0}}};
  for (const auto& p : papers) cbxPaper->addItem(p.first, p.second);
  pf->addRow(QStringLiteral("纸张："), cbxPaper);
  edtPaperWidth = MmSpin(page, QStringLiteral("edtPaperWidth"), 20, 5000);
  edtPaperHeight = MmSpin(page, QStringLiteral("edtPaperHeight"), 20, 5000);
  pf->addRow(QStringLiteral("宽度："), edtPaperWidth);
  pf->addRow(QStringLiteral("高度："), edtPaperHeight);
  cbxOrientation = new QComboBox(page);
  cbxOrientation->setObjectName(QStringLiteral("cbxOrientation"));
  cbxOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
  pf->addRow(QStringLiteral("方向："), cbxOrientation);
  edtMarginLeft = MmSpin(page, QStringLiteral("edtMarginLeft"), 0, 500);
  edtMarginTop = MmSpin(page, QStringLiteral("edtMarginTop"), 0, 500);
  edtMarginRight = MmSpin(page, QStringLiteral("edtMarginRight"), 0, 500);
  edtMarginBottom = MmSpin(page, QStringLiteral("edtMarginBottom"), 0, 500);
  pf->addRow(QStringLiteral("左边距："), edtMarginLeft);
  pf->addRow(QStringLiteral("上边距："), edtMarginTop);
  pf->addRow(QStringLiteral("右边距："), edtMarginRight);
  pf->addRow(QStringLiteral("下边距："), edtMarginBottom);
  pgProperties->addWidget(page);

  // --- reactions ----------------------------------------------------------------------
  const auto onObject = [this] { ApplyObjectProperties(); };
  for (QDoubleSpinBox* s : {edtLeft, edtTop, edtWidth, edtHeight, edtFontSize, edtFrameWidth})
    connect(s, &QDoubleSpinBox::valueChanged, this, onObject);
  for (QCheckBox* c : {chkBold, chkItalic, chkUnderline, chkWordWrap, chkAutoWidth, chkStretch, chkFrameLeft, chkFrameTop,
                       chkFrameRight, chkFrameBottom})
    connect(c, &QCheckBox::toggled, this, onObject);
  connect(cbxHAlign, &QComboBox::currentIndexChanged, this, onObject);
  connect(cbxVAlign, &QComboBox::currentIndexChanged, this, onObject);
  connect(cbxFormat, &QComboBox::currentTextChanged, this, onObject);
  connect(cbxFontName, &QComboBox::currentTextChanged, this, onObject);
  connect(memText, &QPlainTextEdit::textChanged, this, onObject);
  // The name is applied only when editing finishes, so the uniqueness check sees the whole name
  // rather than each keystroke.
  connect(edtObjName, &QLineEdit::editingFinished, this, &TfrmPrintDesigner::RenameObject);
  connect(edtBandHeight, &QDoubleSpinBox::valueChanged, this, [this] { ApplyBandProperties(); });
  connect(cbxBandDataSet, &QComboBox::currentTextChanged, this, [this] { ApplyBandProperties(); });
  const auto onPage = [this] { ApplyPageProperties(); };
  for (QDoubleSpinBox* s : {edtPaperWidth, edtPaperHeight, edtMarginLeft, edtMarginTop, edtMarginRight, edtMarginBottom})
    connect(s, &QDoubleSpinBox::valueChanged, this, onPage);
  connect(cbxOrientation, &QComboBox::currentIndexChanged, this, onPage);
  // FUpdating is set while both sizes are filled, so their valueChanged signals do not each apply
  // a half-changed page; the page is applied once afterwards.
  connect(cbxPaper, &QComboBox::currentIndexChanged, this, [this] {
    if (FUpdating) return;
    const QSizeF s = cbxPaper->currentData().toSizeF();
    if (s.width() <= 0) return;
    FUpdating = true;
    edtPaperWidth->setValue(s.width());
    edtPaperHeight->setValue(s.height());
    FUpdating = false;
    ApplyPageProperties();
  });
}

// The whole tree is rebuilt, with signals blocked so that restoring the current item does not
// change the canvas selection.
void TfrmPrintDesigner::UpdateTree() {
  const QSignalBlocker block(tvObjects);
  tvObjects->clear();
  for (TPrintBand* b : FReport->Template().BandsInOrder()) {
    auto* bi = new QTreeWidgetItem(tvObjects, {b->Name, BandKindCaption(b->Kind)});
    bi->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(b)));
    for (const auto& o : b->Objects) {
      const QString kind = o->Kind == TPrintObjectKind::Text ? QStringLiteral("文本")
                           : o->Kind == TPrintObjectKind::Line ? QStringLiteral("直线") : QStringLiteral("矩形");
      auto* oi = new QTreeWidgetItem(bi, {o->Name, kind});
      oi->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(o.get())));
      if (o.get() == pbPage->SelectedObject()) tvObjects->setCurrentItem(oi);
    }
    if (b == pbPage->SelectedBand() && !pbPage->SelectedObject()) tvObjects->setCurrentItem(bi);
  }
  tvObjects->expandAll();
}

// FUpdating stays set while the widgets are filled, so their change signals do not write the
// values back. The selection picks the page: an object, else its band, else the page settings.
void TfrmPrintDesigner::ShowProperties() {
  FUpdating = true;
  TPrintObject* o = pbPage->SelectedObject();
  TPrintBand* b = pbPage->SelectedBand();
  const TPrintTemplate& t = FReport->Template();
  if (o) {
    pgProperties->setCurrentIndex(0);
    edtObjName->setText(o->Name);
    edtLeft->setValue(o->Left);
    edtTop->setValue(o->Top);
    edtWidth->setValue(o->Width);
    edtHeight->setValue(o->Height);
    edtFrameWidth->setValue(o->FrameWidth);
    const bool text = o->IsText();
    FTextOnly->setEnabled(text);
    memText->setEnabled(text);
    // The text is replaced only when it differs, because replacing it resets the cursor and undo
    // history of an edit the user may be typing in.
    if (memText->toPlainText() != o->Text) memText->setPlainText(o->Text);
    cbxFontName->setEditText(o->Font.family);
    edtFontSize->setValue(o->Font.size);
    chkBold->setChecked(o->Font.bold);
    chkItalic->setChecked(o->Font.italic);
    chkUnderline->setChecked(o->Font.underline);
    cbxHAlign->setCurrentIndex(int(o->HAlign));
    cbxVAlign->setCurrentIndex(int(o->VAlign));
    chkWordWrap->setChecked(o->WordWrap);
    chkAutoWidth->setChecked(o->AutoWidth);
    chkStretch->setChecked(o->Stretch);
    chkFrameLeft->setChecked(o->Frame & FrameLeft);
    chkFrameTop->setChecked(o->Frame & FrameTop);
    chkFrameRight->setChecked(o->Frame & FrameRight);
    chkFrameBottom->setChecked(o->Frame & FrameBottom);
    cbxFormat->setEditText(o->DisplayFormat);
    lblStatus->setText(QStringLiteral("%1  左 %2  上 %3  宽 %4  高 %5 (mm)")
                           .arg(o->Name, QString::number(o->Left, 'f', 1), QString::number(o->Top, 'f', 1), QString::number(o->Width, 'f', 1),
                                QString::number(o->Height, 'f', 1)));
  } else if (b) {
    pgProperties->setCurrentIndex(1);
    lblBandKind->setText(BandKindCaption(b->Kind) + QStringLiteral("（") + b->Name + QStringLiteral("）"));
    edtBandHeight->setValue(b->Height);
    cbxBandDataSet->setEnabled(b->Kind == TPrintBandKind::MasterData);
    cbxBandDataSet->setEditText(b->DataSet);
    lblStatus->setText(QStringLiteral("%1  高 %2 mm").arg(b->Name, QString::number(b->Height, 'f', 1)));
  } else {
    pgProperties->setCurrentIndex(2);
    edtPaperWidth->setValue(t.Page.PaperWidth);
    edtPaperHeight->setValue(t.Page.PaperHeight);
    // Defaults to the last entry (custom) unless a preset's upright size matches exactly.
    int paper = cbxPaper->count() - 1;
    for (int i = 0; i < cbxPaper->count(); ++i)
      if (cbxPaper->itemData(i).toSizeF() == QSizeF(t.Page.PaperWidth, t.Page.PaperHeight)) paper = i;
    cbxPaper->setCurrentIndex(paper);
    cbxOrientation->setCurrentIndex(t.Page.Landscape ? 1 : 0);
    edtMarginLeft->setValue(t.Page.LeftMargin);
    edtMarginTop->setValue(t.Page.TopMargin);
    edtMarginRight->setValue(t.Page.RightMargin);
    edtMarginBottom->setValue(t.Page.BottomMargin);
    lblStatus->setText(QStringLiteral("页面 %1×%2 mm").arg(t.Page.Width()).arg(t.Page.Height()));
  }
  FUpdating = false;
}

// Writes the size and line width of any object; the text, font, alignment, flags, frame and format
// are written only for text objects. Boxes keep at least 0.5 mm. An empty font family keeps the
// previous family. The tree and status line are not refreshed here.
void TfrmPrintDesigner::ApplyObjectProperties() {
  TPrintObject* o = pbPage->SelectedObject();
  if (FUpdating || !o) return;
  o->Left = edtLeft->value();
  o->Top = edtTop->value();
  o->Width = edtWidth->value();
  o->Height = edtHeight->value();
  if (o->Kind != TPrintObjectKind::Line) {
    o->Width = qMax(0.5, o->Width);
    o->Height = qMax(0.5, o->Height);
  }
  o->FrameWidth = edtFrameWidth->value();
  if (o->IsText()) {
    o->Text = memText->toPlainText();
    const QString family = cbxFontName->currentText().trimmed();
    if (!family.isEmpty()) o->Font.family = family;
    o->Font.size = edtFontSize->value();
    o->Font.bold = chkBold->isChecked();
    o->Font.italic = chkItalic->isChecked();
    o->Font.underline = chkUnderline->isChecked();
    // qMax guards against the index of -1 that an empty combo reports.
    o->HAlign = TPrintHAlign(qMax(0, cbxHAlign->currentIndex()));
    o->VAlign = TPrintVAlign(qMax(0, cbxVAlign->currentIndex()));
    o->WordWrap = chkWordWrap->isChecked();
    o->AutoWidth = chkAutoWidth->isChecked();
    o->Stretch = chkStretch->isChecked();
    o->Frame = (chkFrameLeft->isChecked() ? FrameLeft : 0) | (chkFrameTop->isChecked() ? FrameTop : 0) |
               (chkFrameRight->isChecked() ? FrameRight : 0) | (chkFrameBottom->isChecked() ? FrameBottom : 0);
    o->DisplayFormat = cbxFormat->currentText().trimmed();
  }
  pbPage->update();
  SetModified();
}

void TfrmPrintDesigner::ApplyBandProperties() {
  TPrintBand* b = pbPage->SelectedBand();
  // Ignored while an object is selected, since the band page is not shown then. The dataset
  // changes only on a MasterData band and only to a non-empty name.
  if (FUpdating || !b || pbPage->SelectedObject()) return;
  b->Height = edtBandHeight->value();
  if (b->Kind == TPrintBandKind::MasterData && !cbxBandDataSet->currentText().trimmed().isEmpty())
    b->DataSet = cbxBandDataSet->currentText().trimmed();
  pbPage->Relayout();
  SetModified();
}

void TfrmPrintDesigner::ApplyPageProperties() {
  if (FUpdating) return;
  TPrintPage p = FReport->Template().Page;
  p.PaperWidth = edtPaperWidth->value();
  p.PaperHeight = edtPaperHeight->value();
  p.Landscape = cbxOrientation->currentIndex() == 1;
  p.LeftMargin = edtMarginLeft->value();
  p.TopMargin = edtMarginTop->value();
  p.RightMargin = edtMarginRight->value();
  p.BottomMargin = edtMarginBottom->value();
  // A page that would leave less than 5 mm of printable width or height is refused, and
  // ShowProperties puts the stored values back. For example, A5 portrait (148 mm) with margins of
  // 75 and 70 leaves 3 mm.
  if (p.ContentWidth() < 5 || p.ContentHeight() < 5) {
    Msg().Warning(QStringLiteral("页边距大于纸张，请重新设置。"));
    ShowProperties();
    return;
  }
  FReport->Template().Page = p;
  pbPage->Relayout();
  SetModified();
}

void TfrmPrintDesigner::RenameObject() {
  TPrintObject* o = pbPage->SelectedObject();
  if (FUpdating || !o) return;
  const QString name = edtObjName->text().trimmed();
  if (name == o->Name) return;
  // The lookup ignores letter case, so the same name with different case finds this object itself
  // and is accepted. An empty name, or one another object already holds, is refused and the old
  // name put back.
  const TPrintObject* other = FReport->Template().FindObject(name);
  if (name.isEmpty() || (other && other != o)) {
    Msg().Warning(name.isEmpty() ? QStringLiteral("对象名称不能为空！") : QStringLiteral("名称“%1”已被使用！").arg(name));
    edtObjName->setText(o->Name);
    return;
  }
  o->Name = name;
  SetModified();
  UpdateTree();
}

void TfrmPrintDesigner::SetModified(bool on) {
  FModified = on;
  UpdateCaption();
}

void TfrmPrintDesigner::UpdateCaption() {
  const QString file = FReport->FileName().isEmpty() ? QStringLiteral("（未命名）") : QFileInfo(FReport->FileName()).fileName();
  setWindowTitle(QStringLiteral("模板设计 - ") + file + (FModified ? QStringLiteral(" *") : QString()));
}

// SelectObject also sets the selected band, so a selected object's band comes first; then the
// first MasterData band, then the first band in print order, and null when there are no bands.
TPrintBand* TfrmPrintDesigner::TargetBand() const {
  if (TPrintBand* b = pbPage->SelectedBand()) return b;
  const TPrintTemplate& t = FReport->Template();
  if (TPrintBand* b = t.FindBand(TPrintBandKind::MasterData)) return b;
  return t.Bands.empty() ? nullptr : t.BandsInOrder().first();
}

TPrintObject* TfrmPrintDesigner::AddObject(TPrintObjectKind kind) {
  TPrintBand* band = TargetBand();
  if (!band) {
    Msg().Warning(QStringLiteral("请先添加一个栏。"));
    return nullptr;
  }
  TPrintTemplate& t = FReport->Template();
  auto o = std::make_unique<TPrintObject>();
  o->Kind = kind;
  switch (kind) {
    case TPrintObjectKind::Text:
      o->Name = t.UniqueName(QStringLiteral("Memo"));
      o->Text = QStringLiteral("文本");
      // New objects start at the band's top-left, with heights capped at the band height. A line
      // starts as a horizontal 50 mm stroke 3 mm down, or at the band's bottom if the band is
      // lower than that.
      o->SetBounds(QRectF(0, 0, 30, qMin(6.0, band->Height)));
      break;
    case TPrintObjectKind::Line:
      o->Name = t.UniqueName(QStringLiteral("Line"));
      o->SetBounds(QRectF(0, qMin(3.0, band->Height), 50, 0));
      break;
    case TPrintObjectKind::Rect:
      o->Name = t.UniqueName(QStringLiteral("Shape"));
      o->SetBounds(QRectF(0, 0, 30, qMin(10.0, band->Height)));
      break;
  }
  TPrintObject* added = band->AddObject(std::move(o));
  pbPage->Relayout();
  SetModified();
  UpdateTree();
  pbPage->SelectObject(added);
  return added;
}

TPrintBand* TfrmPrintDesigner::AddBand(TPrintBandKind kind) {
  TPrintTemplate& t = FReport->Template();
  // The designer allows one band of each kind.
  if (t.FindBand(kind)) {
    Msg().Warning(QStringLiteral("模板中已有“%1”栏。").arg(BandKindCaption(kind)));
    return nullptr;
  }
  TPrintBand* band = t.AddBand(kind);
  pbPage->Relayout();
  SetModified();
  UpdateTree();
  pbPage->SelectBand(band);
  return band;
}

void TfrmPrintDesigner::DeleteSelected() {
  TPrintTemplate& t = FReport->Template();
  if (TPrintObject* o = pbPage->SelectedObject()) {
    TPrintBand* band = t.BandOf(o);
    // The returned owner is dropped, so the object is destroyed, and the selection moves to its
    // band before anything draws again.
    band->TakeObject(o);
    pbPage->SelectBand(band);
  } else if (TPrintBand* b = pbPage->SelectedBand()) {
    if (!AskYes(QStringLiteral("确定要删除“%1”栏及其中的对象吗？").arg(b->Name))) return;
    t.RemoveBand(b);
    pbPage->SelectBand(nullptr);
  } else {
    return;
  }
  pbPage->Relayout();
  SetModified();
  UpdateTree();
}

TPrintObject* TfrmPrintDesigner::InsertField(const QString& field) {
  if (field.isEmpty()) return nullptr;
  // References use the MasterData band's dataset when there is one; for example, field Qty gives
  // [frxDBDataset1."Qty"].
  QString dataset = QLatin1String(BillDataSetName);
  if (TPrintBand* m = FReport->Template().FindBand(TPrintBandKind::MasterData)) dataset = m->DataSet;
  const QString ref = QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
  TPrintObject* o = pbPage->SelectedObject();
  if (o && o->IsText()) {
    // Inserts at the cursor. If no text object is selected, the MasterData band is selected when
    // no band is, and a new text object is created there holding just the reference.
    memText->insertPlainText(ref);  // the edit writes the object's text
    return o;
  }
  if (!pbPage->SelectedBand() && FReport->Template().FindBand(TPrintBandKind::MasterData))
    pbPage->SelectBand(FReport->Template().FindBand(TPrintBandKind::MasterData));
  o = AddObject(TPrintObjectKind::Text);
  if (!o) return nullptr;
  o->Text = ref;
  // The new object's text was set directly, so the property panel is refilled to show it.
  ShowProperties();
  pbPage->update();
  return o;
}

bool TfrmPrintDesigner::SaveTemplate() {
  // Without a file name, saving goes through Save As, which asks for one and then calls back here.
  if (FReport->FileName().trimmed().isEmpty()) return SaveTemplateAs();
  try {
    FReport->SaveToFile(FReport->FileName());
  } catch (const EKorvathError& e) {
    Msg().Error(e.Message());
    return false;
  }
  // After a successful save, the saved state becomes what closing without saving returns to.
  FOriginal = FReport->Template();
  SetModified(false);
  lblStatus->setText(QStringLiteral("已保存：") + FReport->FileName());
  return true;
}

bool TfrmPrintDesigner::SaveTemplateAs() {
  QString name = Msg().SaveFileName(QStringLiteral("保存打印模板"), TemplateDir(), QStringLiteral("打印模板 (*.fr3)"));
  if (name.trimmed().isEmpty()) return false;
  // A name without an extension gets ".fr3". If the save fails, the previous file name is
  // restored, so the report does not point at a file that was never written.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".fr3");
  const QString previous = FReport->FileName();
  FReport->SetFileName(name);
  if (!SaveTemplate()) {
    FReport->SetFileName(previous);
    return false;
  }
  return true;
}

// Esc and the close action both come here. Yes saves and stays open if the save fails. No puts
// back the snapshot and points the canvas at the template again, which clears selection pointers
// into the replaced bands. Cancel keeps the designer open.
void TfrmPrintDesigner::reject() {
  if (FModified) {
    switch (Msg().Ask(QStringLiteral("模板已更改，是否保存？"), TMsgButtons::YesNoCancel)) {
      case TMsgAnswer::Yes:
        if (!SaveTemplate()) return;
        break;
      case TMsgAnswer::No:
        FReport->Template() = FOriginal;  // the report holds what its file holds
        pbPage->SetTemplate(&FReport->Template());
        break;
      default:
        return;
    }
  }
  QDialog::reject();
}
