#pragma once
// The layout engine: a template filled from its row sources becomes pages of
// positioned items (millimetres from the paper's top-left corner), which tests read
// and which are painted on a PDF writer, a printer or the designer's canvas.
#include "TPrintTemplate.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPainter;

struct TPrintedItem {
  TPrintObjectKind Kind = TPrintObjectKind::Text;
  QString Name;      // the template object's name
  QString BandName;
  QRectF Rect;       // text and rectangle: the box (mm, page coordinates)
  QLineF Line;       // line: its ends (mm, page coordinates)
  QString Text;      // text: the filled text
  TPrintFont Font;
  TPrintHAlign HAlign = TPrintHAlign::Left;
  TPrintVAlign VAlign = TPrintVAlign::Center;
  bool WordWrap = false;
  int Frame = FrameNone;
  double FrameWidth = 0.5;  // points
  QColor Color = Qt::black;
  QColor Fill;
  int Row = -1;      // the data row a data band printed it for; -1 outside data bands
};

struct TPrintedPage {
  QList<TPrintedItem> Items;
  // Items printed from the object with that name (case-insensitive), in page order.
  QList<const TPrintedItem*> FindAll(const QString& name) const;
  const TPrintedItem* Find(const QString& name) const;  // the first one, or nullptr
  QStringList Texts() const;                            // every text, in order
};

struct TPrintLayout {
  double PageWidth = 210;  // mm, as printed (landscape already turned)
  double PageHeight = 297;
  bool Landscape = false;
  QList<TPrintedPage> Pages;
  int PageCount() const { return int(Pages.size()); }
  // The first item of that name over all pages and its page (0-based); nullptr when none.
  const TPrintedItem* Find(const QString& name, int* page = nullptr) const;
};

// Row sources by dataset name (the key is compared without regard to letter case).
using TPrintDataSources = QHash<QString, const QAbstractItemModel*>;

// Field columns of a model: the header text at Qt::UserRole, else at Qt::DisplayRole,
// case-insensitively; -1 when the model has no such field.
int PrintFieldColumn(const QAbstractItemModel* model, const QString& field);
QStringList PrintFieldNames(const QAbstractItemModel* model);

// Lays the template out. `now` fills [Date] and [Time].
TPrintLayout LayoutReport(const TPrintTemplate& tpl, const TPrintDataSources& sources, const QDateTime& now);

// Painting. The painter's unit is 1/720 inch ("dots"): one millimetre is PrintDotsPerMm.
inline constexpr double PrintDotsPerMm = 720.0 / 25.4;
QFont PrintQFont(const TPrintFont& font);
// Size of a text in millimetres as the engine prints it (padding included).
double PrintTextWidth(const QString& text, const TPrintFont& font);
double PrintTextHeight(const QString& text, const TPrintFont& font, double widthMm, bool wordWrap);
void PaintPrintedItem(QPainter& painter, const TPrintedItem& item);
void PaintPrintedPage(QPainter& painter, const TPrintedPage& page);
// The pages fromPage..toPage (1-based; 0 = from the first / to the last) on a PDF writer
// or printer, one sheet each, origin at the paper's corner. False when the device could
// not be painted on.
bool RenderLayout(QPagedPaintDevice* device, const TPrintLayout& layout, int fromPage = 0, int toPage = 0);
// The item as a template object prints it unfilled (designer canvas).
TPrintedItem DesignItem(const TPrintObject& object, double bandLeftMm, double bandTopMm);
