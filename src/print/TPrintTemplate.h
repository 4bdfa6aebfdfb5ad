#pragma once
// The print template: one page description with bands that hold text objects, lines
// and rectangles. Geometry is in millimetres; an object's position is relative to the
// top-left corner of its band's printable area (the page's left margin, the band's top).
//
// Files are UTF-8 XML (they keep the ".fr3" names the program has always used):
//
//   <Report version="1" name="进仓单">
//     <Page width="210" height="297" orientation="portrait"
//           leftMargin="10" topMargin="10" rightMargin="10" bottomMargin="10"/>
//     <Band kind="ReportTitle" name="ReportTitle1" height="28">
//       <Text name="meTitle" left="0" top="0" width="190" height="10" font="Noto Serif CJK SC"
//             size="18" bold="1" halign="center" valign="center" autoWidth="1"> 进仓单 </Text>
//     </Band>
//     <Band kind="MasterData" name="MasterData1" height="7" dataset="frxDBDataset1">
//       <Text name="Memo5" ... frame="left,top,right,bottom" format="#,##0.00"
//             stretch="1">[frxDBDataset1."MoneySubtotal"]</Text>
//       <Line name="Line1" left="0" top="7" width="190" height="0" lineWidth="0.5"/>
//       <Rect name="Rect1" .../>
//     </Band>
//   </Report>
//
// Band kinds: ReportTitle (first page), PageHeader (top of every page), MasterData (once
// per row of its dataset), ReportSummary (after the last row), PageFooter (bottom of
// every page). Texts may hold [frxDBDataset1."Field"], [Page], [TotalPages], [Line],
// [Date], [Time] and [SUM(frxDBDataset1."Field")]; other bracketed text prints as typed.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

enum class TPrintBandKind { ReportTitle, PageHeader, MasterData, ReportSummary, PageFooter };
enum class TPrintObjectKind { Text, Line, Rect };
enum class TPrintHAlign { Left, Center, Right };
enum class TPrintVAlign { Top, Center, Bottom };

// Sides of a text object's frame.
enum TPrintFrameSide : int { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// The dataset name every bill template binds its data band to.
inline constexpr const char* BillDataSetName = "frxDBDataset1";

QString BandKindName(TPrintBandKind kind);         // "ReportTitle", ...
QString BandKindCaption(TPrintBandKind kind);      // "报表标题", ...
bool BandKindFromName(const QString& name, TPrintBandKind* kind);  // case-insensitive
QList<TPrintBandKind> AllBandKinds();

struct TPrintFont {
  QString family = QStringLiteral("Noto Sans CJK SC");
  double size = 10.5;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const TPrintFont&) const = default;
};

class TPrintObject {
public:
  TPrintObjectKind Kind = TPrintObjectKind::Text;
  QString Name;
  // Text and rectangle: the box. Line: from (left, top) to (left + width, top + height);
  // width or height may be 0 or negative for a line.
  double Left = 0, Top = 0, Width = 30, Height = 6;

  // text objects
  QString Text;
  TPrintFont Font;
  TPrintHAlign HAlign = TPrintHAlign::Left;
  TPrintVAlign VAlign = TPrintVAlign::Center;
  bool WordWrap = false;
  bool AutoWidth = false;  // the width follows the text (the anchor is the alignment side)
  bool Stretch = false;    // the height grows with wrapped text, and the band with it
  QString DisplayFormat;   // applied to field values, e.g. "%.2m", "#.00", "#,##0.00"
  QColor Color = Qt::black;  // text colour; the pen of lines, rectangles and frames
  // text and rectangle
  int Frame = FrameNone;   // TPrintFrameSide bits (a rectangle is always framed)
  double FrameWidth = 0.5; // points; also the width of a line
  QColor Fill;             // invalid: no fill

  QRectF Bounds() const { return QRectF(Left, Top, Width, Height); }
  void SetBounds(const QRectF& r) { Left = r.left(); Top = r.top(); Width = r.width(); Height = r.height(); }
  // The calls the bill windows make on a named text object.
  void SetText(const QString& text) { Text = text; }
  void SetAutoWidth(bool on) { AutoWidth = on; }
  bool IsText() const { return Kind == TPrintObjectKind::Text; }
};

class TPrintBand {
public:
  TPrintBandKind Kind = TPrintBandKind::MasterData;
  QString Name;
  double Height = 10;     // millimetres
  QString DataSet;        // MasterData: the dataset whose rows it repeats
  std::vector<std::unique_ptr<TPrintObject>> Objects;

  TPrintBand() = default;
  TPrintBand(const TPrintBand& other);
  TPrintBand& operator=(const TPrintBand& other);

  TPrintObject* AddObject(std::unique_ptr<TPrintObject> object);
  std::unique_ptr<TPrintObject> TakeObject(const TPrintObject* object);
  int IndexOf(const TPrintObject* object) const;
};

struct TPrintPage {
  double PaperWidth = 210;   // millimetres, the paper held upright
  double PaperHeight = 297;
  bool Landscape = false;
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;

  double Width() const { return Landscape ? PaperHeight : PaperWidth; }
  double Height() const { return Landscape ? PaperWidth : PaperHeight; }
  double ContentWidth() const { return Width() - LeftMargin - RightMargin; }
  double ContentHeight() const { return Height() - TopMargin - BottomMargin; }
  bool operator==(const TPrintPage&) const = default;
};

class TPrintTemplate {
public:
  QString Name;
  TPrintPage Page;
  std::vector<std::unique_ptr<TPrintBand>> Bands;  // in file order; layout goes by kind

  TPrintTemplate() = default;
  TPrintTemplate(const TPrintTemplate& other);
  TPrintTemplate& operator=(const TPrintTemplate& other);
  TPrintTemplate(TPrintTemplate&&) = default;
  TPrintTemplate& operator=(TPrintTemplate&&) = default;

  void Clear();
  bool IsEmpty() const { return Bands.empty(); }

  // Bands
  TPrintBand* FindBand(TPrintBandKind kind) const;  // the first of that kind
  TPrintBand* FindBandByName(const QString& name) const;
  TPrintBand* AddBand(TPrintBandKind kind);         // named and, for MasterData, bound to frxDBDataset1
  void RemoveBand(const TPrintBand* band);
  // Bands in the order they print (by kind, file order within a kind).
  QList<TPrintBand*> BandsInOrder() const;

  // Objects; names compare without regard to letter case.
  TPrintObject* FindObject(const QString& name) const;
  TPrintObject* FindText(const QString& name) const;  // text objects only
  TPrintBand* BandOf(const TPrintObject* object) const;
  QList<TPrintObject*> AllObjects() const;
  // A name not used by any band or object: prefix + the first free number.
  QString UniqueName(const QString& prefix) const;

  // XML text of the template, and back. FromXml returns false with a message in
  // Chinese when the text is not a valid template (the template is then empty).
  QString ToXml() const;
  bool FromXml(const QString& xml, QString* error);
  // File access. LoadFromFile empties the template first; false with the reason when the
  // file is missing, unreadable or broken. SaveToFile writes atomically and throws
  // EKorvathError when the file cannot be written.
  bool LoadFromFile(const QString& fileName, QString* error);
  void SaveToFile(const QString& fileName) const;
};
