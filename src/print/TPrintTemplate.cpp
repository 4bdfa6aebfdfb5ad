/*
 * Holds a print template, made of page settings and bands of text, line and rectangle objects, and
 * converts it to and from an XML form: a Report root with one Page and Band elements holding Text,
 * Line and Rect. TTemplateReader parses that form and rejects out-of-range numbers and unknown
 * switches, colours, alignments, frames and elements by throwing TParseError. FromXml turns that
 * error into a line-numbered message. ToXml writes the same attributes but leaves out switches
 * that are off, a black colour, an unset fill and an empty frame, which read back as those
 * defaults. The template owns its bands and each band owns its objects through unique_ptr, so
 * copies are deep; KBandKinds fixes both the XML band names and the print order.
 */
#include "TPrintTemplate.h"

#include "KorvathError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace {

// One row of the band table: the enum value, its XML name (also the prefix for new band names),
// and the caption BandKindCaption returns.
struct TBandKindInfo {
  TPrintBandKind kind;
  const char* name;
  const char* caption;
};

// The order of these rows is the order BandsInOrder and AllObjects follow, regardless of the order
// in which bands were added.
const TBandKindInfo KBandKinds[] = {
    {TPrintBandKind::ReportTitle, "ReportTitle", "报表标题"},
    {TPrintBandKind::PageHeader, "PageHeader", "页眉"},
    {TPrintBandKind::MasterData, "MasterData", "主数据"},
    {TPrintBandKind::ReportSummary, "ReportSummary", "报表合计"},
    {TPrintBandKind::PageFooter, "PageFooter", "页脚"},
};

// Rounds to three decimals before writing, so 12.34567 becomes "12.346". A value that rounds to
// zero, such as -0.0001, is written as "0" rather than "-0".
QString Num(double v) {
  const double r = std::round(v * 1000.0) / 1000.0;
  return QString::number(r == 0 ? 0.0 : r, 'g', 12);
}

// An empty mask gives an empty string, which is why ToXml writes the frame only when one is set.
// Other masks list their sides, so left and bottom give "left,bottom".
QString FrameText(int frame) {
  if (frame == FrameAll) return QStringLiteral("all");
  QStringList sides;
  if (frame & FrameLeft) sides << QStringLiteral("left");
  if (frame & FrameTop) sides << QStringLiteral("top");
  if (frame & FrameRight) sides << QStringLiteral("right");
  if (frame & FrameBottom) sides << QStringLiteral("bottom");
  return sides.join(QLatin1Char(','));
}

// Anything other than Center and Right is written as left, matching the reader, which treats a
// missing halign as left; vertical alignment falls back to center the same way.
QString HAlignText(TPrintHAlign a) {
  switch (a) {
    case TPrintHAlign::Center: return QStringLiteral("center");
    case TPrintHAlign::Right: return QStringLiteral("right");
    default: return QStringLiteral("left");
  }
}

QString VAlignText(TPrintVAlign a) {
  switch (a) {
    case TPrintVAlign::Top: return QStringLiteral("top");
    case TPrintVAlign::Bottom: return QStringLiteral("bottom");
    default: return QStringLiteral("center");
  }
}

// Thrown inside the reader; becomes the error text of FromXml.
struct TParseError {
  QString text;
};

// Wraps the stream reader with attribute helpers and the descent through Report, Page, Band and
// objects. Every helper reads the attributes of the element the stream currently stands on, so it
// must be called before that element's content is consumed.
class TTemplateReader {
public:
  explicit TTemplateReader(QXmlStreamReader& r) : R(r) {}

  // Attribute values are trimmed, and a missing attribute reads as empty.
  QString Attr(const char* name) const { return R.attributes().value(QLatin1String(name)).toString().trimmed(); }
  bool Has(const char* name) const { return R.attributes().hasAttribute(QLatin1String(name)); }

  [[noreturn]] void Fail(const QString& text) const { throw TParseError{text}; }

  // A missing attribute returns def without any check. A present value is parsed with the C
  // locale, so "12.5" is accepted and "12,5" fails. Empty text, NaN, infinity and values outside
  // [min, max] also fail.
  double Number(const char* name, double def, double min, double max) const {
    if (!Has(name)) return def;
    const QString t = Attr(name);
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
      Fail(QStringLiteral("属性 %1 的值“%2”不是有效的数字").arg(QLatin1String(name), t));
    if (v < min || v > max)
      Fail(QStringLiteral("属性 %1 的值 %2 超出范围（%3 至 %4）").arg(QLatin1String(name), t, Num(min), Num(max)));
    return v;
  }

  // Accepts 1/true/yes and 0/false/no in any letter case, and a present but empty value counts as
  // false; any other word fails.
  bool Bool(const char* name, bool def) const {
    if (!Has(name)) return def;
    const QString t = Attr(name).toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes")) return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no") || t.isEmpty()) return false;
    Fail(QStringLiteral("属性 %1 的值“%2”不是有效的开关值").arg(QLatin1String(name), t));
  }

  // An empty value falls back to def just like a missing one; otherwise any text
  // QColor::fromString accepts, such as "#eeeeee", is taken.
  QColor Color(const char* name, const QColor& def) const {
    if (!Has(name) || Attr(name).isEmpty()) return def;
    const QColor c = QColor::fromString(Attr(name));
    if (!c.isValid()) Fail(QStringLiteral("属性 %1 的值“%2”不是有效的颜色").arg(QLatin1String(name), Attr(name)));
    return c;
  }

  // Takes a comma list of sides in any case and skips empty items. Sides are OR-ed, so repeats are
  // harmless and "left,all" equals all; a present but empty attribute gives no frame.
  int Frame() const {
    if (!Has("frame")) return FrameNone;
    int f = FrameNone;
    for (const QString& part : Attr("frame").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QString p = part.trimmed().toLower();
      if (p == QLatin1String("all")) f |= FrameAll;
      else if (p == QLatin1String("left")) f |= FrameLeft;
      else if (p == QLatin1String("top")) f |= FrameTop;
      else if (p == QLatin1String("right")) f |= FrameRight;
      else if (p == QLatin1String("bottom")) f |= FrameBottom;
      else Fail(QStringLiteral("边框“%1”无效").arg(part));
    }
    return f;
  }

  // Reads one object element and adds it to the band. Lines default to zero size and may have a
  // negative width or height. Text and rectangles default to 30 × 6 and must not be negative.
  void ReadObject(TPrintBand& band, TPrintObjectKind kind) {
    auto o = std::make_unique<TPrintObject>();
    o->Kind = kind;
    o->Name = Attr("name");
    const double lim = 10000;
    o->Left = Number("left", 0, -lim, lim);
    o->Top = Number("top", 0, -lim, lim);
    const double minSize = kind == TPrintObjectKind::Line ? -lim : 0;
    o->Width = Number("width", kind == TPrintObjectKind::Line ? 0 : 30, minSize, lim);
    o->Height = Number("height", kind == TPrintObjectKind::Line ? 0 : 6, minSize, lim);
    o->Color = Color("color", QColor(Qt::black));
    if (kind == TPrintObjectKind::Line) {
      o->FrameWidth = Number("lineWidth", 0.5, 0, 20);
      // Line and Rect carry no content; skipping moves the stream past their end tag so ReadBand's
      // loop sees the next sibling.
      R.skipCurrentElement();
    } else if (kind == TPrintObjectKind::Rect) {
      o->FrameWidth = Number("frameWidth", 0.5, 0, 20);
      // Rectangles are always framed on all sides, and a frame attribute on a Rect is never read.
      o->Frame = FrameAll;
      o->Fill = Color("fill", QColor());
      R.skipCurrentElement();
    } else {
      // Without a non-empty font attribute the family stays at the object's default; the size also
      // falls back to the object's own default.
      if (Has("font") && !Attr("font").isEmpty()) o->Font.family = Attr("font");
      o->Font.size = Number("size", o->Font.size, 1, 500);
      o->Font.bold = Bool("bold", false);
      o->Font.italic = Bool("italic", false);
      o->Font.underline = Bool("underline", false);
      const QString h = Attr("halign").toLower();
      if (h.isEmpty() || h == QLatin1String("left")) o->HAlign = TPrintHAlign::Left;
      else if (h == QLatin1String("center")) o->HAlign = TPrintHAlign::Center;
      else if (h == QLatin1String("right")) o->HAlign = TPrintHAlign::Right;
      else Fail(QStringLiteral("水平对齐方式“%1”无效").arg(h));
      const QString v = Attr("valign").toLower();
      if (v.isEmpty() || v == QLatin1String("center")) o->VAlign = TPrintVAlign::Center;
      else if (v == QLatin1String("top")) o->VAlign = TPrintVAlign::Top;
      else if (v == QLatin1String("bottom")) o->VAlign = TPrintVAlign::Bottom;
      else Fail(QStringLiteral("垂直对齐方式“%1”无效").arg(v));
      o->WordWrap = Bool("wrap", false);
      o->AutoWidth = Bool("autoWidth", false);
      o->Stretch = Bool("stretch", false);
      // The format is read untrimmed, unlike other attributes, so spaces that belong to a display
      // format survive.
      o->DisplayFormat = R.attributes().value(QLatin1String("format")).toString();
      o->Frame = Frame();
      o->FrameWidth = Number("frameWidth", 0.5, 0, 20);
      o->Fill = Color("fill", QColor());
      // Reading the text also consumes the end tag, and a child element inside Text is reported as
      // an error naming the object.
      o->Text = R.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
      if (R.hasError()) Fail(QStringLiteral("文本对象 %1 的内容无效").arg(o->Name));
    }
    band.AddObject(std::move(o));
  }

  // Reads one Band element; an unknown kind fails. A MasterData band without a dataset gets
  // BillDataSetName, the same as AddBand gives. Only Text, Line and Rect may appear inside, and
  // the loop ends at the band's end tag.
  void ReadBand(TPrintTemplate& t) {
    TPrintBandKind kind;
    if (!BandKindFromName(Attr("kind"), &kind)) Fail(QStringLiteral("未知的栏类型“%1”").arg(Attr("kind")));
    auto band = std::make_unique<TPrintBand>();
    band->Kind = kind;
    band->Name = Attr("name");
    band->Height = Number("height", 10, 0, 5000);
    band->DataSet = Attr("dataset");
    if (kind == TPrintBandKind::MasterData && band->DataSet.isEmpty()) band->DataSet = QLatin1String(BillDataSetName);
    while (R.readNextStartElement()) {
      const auto n = R.name();
      if (n == QLatin1String("Text")) ReadObject(*band, TPrintObjectKind::Text);
      else if (n == QLatin1String("Line")) ReadObject(*band, TPrintObjectKind::Line);
      else if (n == QLatin1String("Rect")) ReadObject(*band, TPrintObjectKind::Rect);
      else Fail(QStringLiteral("未知的对象“%1”").arg(n.toString()));
    }
    t.Bands.push_back(std::move(band));
  }

  // Requires a Report root; the version attribute ToXml writes is not checked. At most one Page is
  // allowed, and without one the page keeps the defaults Clear set. Margins that leave less than 5
  // mm of content width or height fail.
  void Read(TPrintTemplate& t) {
    if (!R.readNextStartElement()) Fail(QStringLiteral("文件中没有模板内容"));
    if (R.name() != QLatin1String("Report")) Fail(QStringLiteral("不是打印模板（根元素是“%1”）").arg(R.name().toString()));
    t.Name = Attr("name");
    bool pageSeen = false;
    while (R.readNextStartElement()) {
      const auto n = R.name();
      if (n == QLatin1String("Page")) {
        if (pageSeen) Fail(QStringLiteral("模板中有多个页面设置"));
        pageSeen = true;
        TPrintPage& p = t.Page;
        p.PaperWidth = Number("width", 210, 20, 5000);
        p.PaperHeight = Number("height", 297, 20, 5000);
        const QString o = Attr("orientation").toLower();
        if (o.isEmpty() || o == QLatin1String("portrait")) p.Landscape = false;
        else if (o == QLatin1String("landscape")) p.Landscape = true;
        else Fail(QStringLiteral("纸张方向“%1”无效").arg(o));
        p.LeftMargin = Number("leftMargin", 10, 0, 1000);
        p.TopMargin = Number("topMargin", 10, 0, 1000);
        p.RightMargin = Number("rightMargin", 10, 0, 1000);
        p.BottomMargin = Number("bottomMargin", 10, 0, 1000);
        if (p.ContentWidth() < 5 || p.ContentHeight() < 5) Fail(QStringLiteral("页边距大于纸张"));
        R.skipCurrentElement();
      } else if (n == QLatin1String("Band")) {
        ReadBand(t);
      } else {
        Fail(QStringLiteral("未知的元素“%1”").arg(n.toString()));
      }
    }
  }

private:
  QXmlStreamReader& R;
};

}  // namespace

// Returns an empty string for a kind that is not in the table.
QString BandKindName(TPrintBandKind kind) {
  for (const auto& k : KBandKinds)
    if (k.kind == kind) return QLatin1String(k.name);
  return {};
}

QString BandKindCaption(TPrintBandKind kind) {
  for (const auto& k : KBandKinds)
    if (k.kind == kind) return QString::fromUtf8(k.caption);
  return {};
}

// The name is trimmed and matched without regard to case, so " masterdata " finds MasterData. On
// failure *kind is left untouched and false is returned.
bool BandKindFromName(const QString& name, TPrintBandKind* kind) {
  for (const auto& k : KBandKinds)
    if (name.trimmed().compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
      *kind = k.kind;
      return true;
    }
  return false;
}

QList<TPrintBandKind> AllBandKinds() {
  QList<TPrintBandKind> l;
  for (const auto& k : KBandKinds) l << k.kind;
  return l;
}

// ---------------------------------------------------------------------------------------

TPrintBand::TPrintBand(const TPrintBand& other)
    : Kind(other.Kind), Name(other.Name), Height(other.Height), DataSet(other.DataSet) {
  // Clones each object, so the copy owns independent objects and editing one band leaves the other
  // unchanged.
  for (const auto& o : other.Objects) Objects.push_back(std::make_unique<TPrintObject>(*o));
}

// Builds the full copy first and only then overwrites the members, so a throwing object copy
// leaves this band as it was.
TPrintBand& TPrintBand::operator=(const TPrintBand& other) {
  if (this == &other) return *this;
  TPrintBand copy(other);
  Kind = copy.Kind;
  Name = copy.Name;
  Height = copy.Height;
  DataSet = copy.DataSet;
  Objects = std::move(copy.Objects);
  return *this;
}

// Takes ownership and returns the raw pointer, which stays valid while the object remains in this
// band.
TPrintObject* TPrintBand::AddObject(std::unique_ptr<TPrintObject> object) {
  Objects.push_back(std::move(object));
  return Objects.back().get();
}

// Hands ownership back to the caller and removes the slot; a pointer not held by this band gives
// nullptr and changes nothing.
std::unique_ptr<TPrintObject> TPrintBand::TakeObject(const TPrintObject* object) {
  const int i = IndexOf(object);
  if (i < 0) return nullptr;
  auto taken = std::move(Objects[size_t(i)]);
  Objects.erase(Objects.begin() + i);
  return taken;
}

// Matches by pointer identity, not by name.
int TPrintBand::IndexOf(const TPrintObject* object) const {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (Objects[i].get() == object) return int(i);
  return -1;
}

// ---------------------------------------------------------------------------------------

TPrintTemplate::TPrintTemplate(const TPrintTemplate& other) : Name(other.Name), Page(other.Page) {
  for (const auto& b : other.Bands) Bands.push_back(std::make_unique<TPrintBand>(*b));
}

// Deep-copies into a temporary, then move-assigns it, so the old bands are released only after the
// copy has succeeded.
TPrintTemplate& TPrintTemplate::operator=(const TPrintTemplate& other) {
  if (this == &other) return *this;
  TPrintTemplate copy(other);
  *this = std::move(copy);
  return *this;
}

// Resets the page to TPrintPage defaults and destroys every band and object, so pointers handed
// out earlier no longer refer to anything.
void TPrintTemplate::Clear() {
  Name.clear();
  Page = TPrintPage();
  Bands.clear();
}

// Returns the first band of that kind in insertion order, or nullptr.
TPrintBand* TPrintTemplate::FindBand(TPrintBandKind kind) const {
  for (const auto& b : Bands)
    if (b->Kind == kind) return b.get();
  return nullptr;
}

// Matches band names without regard to case, as object names are matched.
TPrintBand* TPrintTemplate::FindBandByName(const QString& name) const {
  for (const auto& b : Bands)
    if (b->Name.compare(name, Qt::CaseInsensitive) == 0) return b.get();
  return nullptr;
}

// The new band gets a free name such as "MasterData1" and a height of 7 for data or 15 otherwise;
// a data band reads from BillDataSetName.
TPrintBand* TPrintTemplate::AddBand(TPrintBandKind kind) {
  auto band = std::make_unique<TPrintBand>();
  band->Kind = kind;
  band->Name = UniqueName(BandKindName(kind));
  band->Height = kind == TPrintBandKind::MasterData ? 7 : 15;
  if (kind == TPrintBandKind::MasterData) band->DataSet = QLatin1String(BillDataSetName);
  Bands.push_back(std::move(band));
  return Bands.back().get();
}

// Destroys the band together with its objects; a pointer not held by the template changes nothing.
void TPrintTemplate::RemoveBand(const TPrintBand* band) {
  Bands.erase(std::remove_if(Bands.begin(), Bands.end(), [band](const auto& b) { return b.get() == band; }), Bands.end());
}

// Groups bands by kind in table order and keeps insertion order within a kind, so two PageHeader
// bands come out in the order they were added.
QList<TPrintBand*> TPrintTemplate::BandsInOrder() const {
  QList<TPrintBand*> l;
  for (TPrintBandKind k : AllBandKinds())
    for (const auto& b : Bands)
      if (b->Kind == k) l << b.get();
  return l;
}

TPrintObject* TPrintTemplate::FindObject(const QString& name) const {
  for (const auto& b : Bands)
    for (const auto& o : b->Objects)
      if (o->Name.compare(name, Qt::CaseInsensitive) == 0) return o.get();
  return nullptr;
}

TPrintObject* TPrintTemplate::FindText(const QString& name) const {
  for (const auto& b : Bands)
    for (const auto& o : b->Objects)
      if (o->IsText() && o->Name.compare(name, Qt::CaseInsensitive) == 0) return o.get();
  return nullptr;
}

TPrintBand* TPrintTemplate::BandOf(const TPrintObject* object) const {
  for (const auto& b : Bands)
    if (b->IndexOf(object) >= 0) return b.get();
  return nullptr;
}

QList<TPrintObject*> TPrintTemplate::AllObjects() const {
  QList<TPrintObject*> l;
  for (TPrintBand* b : BandsInOrder())
    for (const auto& o : b->Objects) l << o.get();
  return l;
}

// Tries prefix1, prefix2 and so on until a name is used by no object and no band, both compared
// without case. With Memo1 and memo2 present it returns Memo3.
QString TPrintTemplate::UniqueName(const QString& prefix) const {
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!FindObject(name) && !FindBandByName(name)) return name;
  }
}

// Always writes a Page element. Attributes follow each start element at once, because the writer
// attaches them to the element still open.
QString TPrintTemplate::ToXml() const {
  QString out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("Report"));
  w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  if (!Name.isEmpty()) w.writeAttribute(QStringLiteral("name"), Name);
  w.writeEmptyElement(QStringLiteral("Page"));
  w.writeAttribute(QStringLiteral("width"), Num(Page.PaperWidth));
  w.writeAttribute(QStringLiteral("height"), Num(Page.PaperHeight));
  w.writeAttribute(QStringLiteral("orientation"), Page.Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
  w.writeAttribute(QStringLiteral("leftMargin"), Num(Page.LeftMargin));
  w.writeAttribute(QStringLiteral("topMargin"), Num(Page.TopMargin));
  w.writeAttribute(QStringLiteral("rightMargin"), Num(Page.RightMargin));
  w.writeAttribute(QStringLiteral("bottomMargin"), Num(Page.BottomMargin));
  for (const auto& b : Bands) {
    w.writeStartElement(QStringLiteral("Band"));
    w.writeAttribute(QStringLiteral("kind"), BandKindName(b->Kind));
    w.writeAttribute(QStringLiteral("name"), b->Name);
    w.writeAttribute(QStringLiteral("height"), Num(b->Height));
    // Only data bands carry a dataset attribute; the reader supplies one for a MasterData band
    // anyway.
    if (b->Kind == TPrintBandKind::MasterData) w.writeAttribute(QStringLiteral("dataset"), b->DataSet);
    for (const auto& o : b->Objects) {
      // Writes geometry for every kind, and the colour only when it is not black, the reader's
      // default.
      const auto geometry = [&] {
        w.writeAttribute(QStringLiteral("name"), o->Name);
        w.writeAttribute(QStringLiteral("left"), Num(o->Left));
        w.writeAttribute(QStringLiteral("top"), Num(o->Top));
        w.writeAttribute(QStringLiteral("width"), Num(o->Width));
        w.writeAttribute(QStringLiteral("height"), Num(o->Height));
        if (o->Color != QColor(Qt::black)) w.writeAttribute(QStringLiteral("color"), o->Color.name());
      };
      switch (o->Kind) {
        case TPrintObjectKind::Line:
          w.writeEmptyElement(QStringLiteral("Line"));
          geometry();
          w.writeAttribute(QStringLiteral("lineWidth"), Num(o->FrameWidth));
          break;
        case TPrintObjectKind::Rect:
          w.writeEmptyElement(QStringLiteral("Rect"));
          geometry();
          w.writeAttribute(QStringLiteral("frameWidth"), Num(o->FrameWidth));
          if (o->Fill.isValid()) w.writeAttribute(QStringLiteral("fill"), o->Fill.name());
          break;
        case TPrintObjectKind::Text:
          w.writeStartElement(QStringLiteral("Text"));
          geometry();
          // Writes the family even when it is empty; the reader then keeps the object's default
          // family.
          w.writeAttribute(QStringLiteral("font"), o->Font.family);
          w.writeAttribute(QStringLiteral("size"), Num(o->Font.size));
          // Switches are written only when true, since the reader treats a missing switch as
          // false.
          if (o->Font.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
          if (o->Font.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
          if (o->Font.underline) w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
          w.writeAttribute(QStringLiteral("halign"), HAlignText(o->HAlign));
          w.writeAttribute(QStringLiteral("valign"), VAlignText(o->VAlign));
          if (o->WordWrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
          if (o->AutoWidth) w.writeAttribute(QStringLiteral("autoWidth"), QStringLiteral("1"));
          if (o->Stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
          if (!o->DisplayFormat.isEmpty()) w.writeAttribute(QStringLiteral("format"), o->DisplayFormat);
          // The frame and its width are written together; unframed text reads back with no frame
          // and the reader's default width of 0.5.
          if (o->Frame != FrameNone) {
            w.writeAttribute(QStringLiteral("frame"), FrameText(o->Frame));
            w.writeAttribute(QStringLiteral("frameWidth"), Num(o->FrameWidth));
          }
          if (o->Fill.isValid()) w.writeAttribute(QStringLiteral("fill"), o->Fill.name());
          // The text becomes the element's character content, escaped by the writer.
          w.writeCharacters(o->Text);
          w.writeEndElement();
          break;
      }
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// Clears first, then parses, and drains the remaining tokens so malformed XML after the Report
// element is still caught. On success every unnamed band and object gets a name. On any failure
// the template is cleared again so no half-read bands remain, and the message is prefixed with the
// reader's current line number.
bool TPrintTemplate::FromXml(const QString& xml, QString* error) {
  Clear();
  QXmlStreamReader r(xml);
  TTemplateReader reader(r);
  QString message;
  try {
    reader.Read(*this);
    while (!r.atEnd() && !r.hasError()) r.readNext();
    if (r.hasError()) message = QStringLiteral("XML 格式错误：%1").arg(r.errorString());
  } catch (const TParseError& e) {
    // A Fail can follow a stream error, since readNextStartElement returns false on one, so the
    // XML error text is preferred whenever the reader has one.
    message = r.hasError() ? QStringLiteral("XML 格式错误：%1").arg(r.errorString()) : e.text;
  }
  if (message.isEmpty()) {
    // every object and band gets a name, so that the designer and FindText can reach it
    for (const auto& b : Bands) {
      // Unnamed bands take their kind name as prefix, and objects take MemoN for text, LineN for
      // lines and ShapeN for rectangles.
      if (b->Name.isEmpty()) b->Name = UniqueName(BandKindName(b->Kind));
      for (const auto& o : b->Objects)
        if (o->Name.isEmpty())
          o->Name = UniqueName(o->Kind == TPrintObjectKind::Text ? QStringLiteral("Memo")
                               : o->Kind == TPrintObjectKind::Line ? QStringLiteral("Line") : QStringLiteral("Shape"));
    }
    return true;
  }
  Clear();
  if (error) *error = QStringLiteral("第 %1 行：%2").arg(r.lineNumber()).arg(message);
  return false;
}

// Cleared first, so any failure leaves an empty template. Three failures are told apart: a blank
// name or missing file, a file that cannot be opened, and content that does not parse. The bytes
// are decoded as UTF-8.
bool TPrintTemplate::LoadFromFile(const QString& fileName, QString* error) {
  Clear();
  QString reason;
  if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile()) {
    reason = QStringLiteral("找不到打印模板文件：%1").arg(fileName);
  } else {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
      reason = QStringLiteral("无法读取打印模板文件：%1\n%2").arg(fileName, f.errorString());
    } else {
      const QByteArray bytes = f.readAll();
      QString parseError;
      if (FromXml(QString::fromUtf8(bytes), &parseError)) return true;
      reason = QStringLiteral("打印模板文件已损坏：%1\n%2").arg(fileName, parseError);
    }
  }
  if (error) *error = reason;
  return false;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves an existing file intact. A write error shows up as a failed commit, and both kinds of
// failure throw.
void TPrintTemplate::SaveToFile(const QString& fileName) const {
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly)) throw EKorvathError(QStringLiteral("无法保存打印模板：%1\n%2").arg(fileName, f.errorString()));
  f.write(ToXml().toUtf8());
  if (!f.commit()) throw EKorvathError(QStringLiteral("无法保存打印模板：%1\n%2").arg(fileName, f.errorString()));
}
