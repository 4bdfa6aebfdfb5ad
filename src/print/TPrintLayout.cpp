/*
 * Lays a print template out into pages of positioned items measured in millimetres, then paints
 * those pages. TLayoutEngine sorts the bands by kind and opens the first page with titles and
 * headers. It then places each master band once per row of its data source, adds the summaries,
 * and puts the footers at the bottom of each page. Bracketed expressions in texts are filled from
 * row models, bound by field name. Text is measured and drawn through QTextLayout with fonts sized
 * in dots of 1/720 inch, and RenderLayout scales those dots to the device. [TotalPages] stays a
 * placeholder character until the last page exists.
 */
#include "TPrintLayout.h"

#include "KorvathApp.h"
#include "TPrintFormat.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>

namespace {

// Measuring and painting use the same paddings, so a measured text fits the box it is painted in.
constexpr double KGapX = 0.8;  // mm of padding left and right of a text
constexpr double KGapY = 0.3;  // mm above and below
// Tolerance in mm for height comparisons, so float rounding alone neither forces a page break nor
// grows a band.
constexpr double KEps = 0.001;
// Stands for [TotalPages] until the number of pages is known.
const QChar KTotalPagesMark(0xE000);

// Puts the requested family first, then Chinese fallbacks. Serif fonts come first when the name
// says serif (but not sans) or names a Song or Kai style; otherwise sans fonts come first. A name
// already in the list, compared ignoring case, is not added twice.
QStringList FontFamilies(const QString& family) {
  static const QStringList sans = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                                   QStringLiteral("微软雅黑"), QStringLiteral("SimHei"), QStringLiteral("黑体"),
                                   QStringLiteral("PingFang SC"), QStringLiteral("WenQuanYi Micro Hei")};
  static const QStringList serif = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("SimSun"),
                                    QStringLiteral("宋体"), QStringLiteral("NSimSun"), QStringLiteral("Songti SC")};
  const QString l = family.toLower();
  const bool isSerif = l.contains(QLatin1String("serif")) && !l.contains(QLatin1String("sans"));
  const bool isSong = family.contains(QStringLiteral("宋")) || l.contains(QLatin1String("simsun")) ||
                      family.contains(QStringLiteral("仿宋")) || family.contains(QStringLiteral("楷"));
  QStringList families{family};
  for (const QString& f : (isSerif || isSong) ? serif + sans : sans + serif)
    if (!families.contains(f, Qt::CaseInsensitive)) families << f;
  return families;
}

QString PrepareText(QString text) {
  // CRLF must be replaced first, or its CR would stay before the separator. QChar::LineSeparator
  // breaks lines inside one QTextLayout paragraph.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

// Lays a text out in dots; returns the height of its lines.
double LayoutLines(QTextLayout& layout, double widthDots, bool wrap, TPrintHAlign align) {
  QTextOption opt;
  // ManualWrap breaks only at the line separators. Each line gets at least 1 dot of width, and the
  // lines stack downward from 0.
  opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
  opt.setAlignment(align == TPrintHAlign::Center ? Qt::AlignHCenter : align == TPrintHAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
  layout.setTextOption(opt);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(qMax(1.0, widthDots));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

QPen FramePen(const QColor& color, double widthPt) {
  // A width of 0 gives Qt's cosmetic one-pixel pen. Square caps and miter joins close the corners
  // where frame edges meet.
  QPen pen(color, qMax(0.0, widthPt) * 10.0);  // points to dots
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QRectF Dots(const QRectF& mm) {
  return QRectF(mm.left() * PrintDotsPerMm, mm.top() * PrintDotsPerMm, mm.width() * PrintDotsPerMm, mm.height() * PrintDotsPerMm);
}

// ---------------------------------------------------------------------------------------

struct TRowSource {
  const QAbstractItemModel* model = nullptr;
  QHash<QString, int> columns;  // lower-case field name -> column
  int rows = 0;

  // Field names come first from the UserRole headers, then from the DisplayRole headers,
  // lower-cased. The first column to claim a name keeps it, so a UserRole name wins over another
  // column's caption. The row count is taken at bind time, so rows added later are not seen.
  void Bind(const QAbstractItemModel* m) {
    model = m;
    columns.clear();
    rows = 0;
    if (!m) return;
    rows = m->rowCount();
    for (int c = 0; c < m->columnCount(); ++c) {
      const QString user = m->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
      if (!user.isEmpty() && !columns.contains(user.toLower())) columns.insert(user.toLower(), c);
    }
    for (int c = 0; c < m->columnCount(); ++c) {
      const QString display = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (!display.isEmpty() && !columns.contains(display.toLower())) columns.insert(display.toLower(), c);
    }
  }

  QVariant Value(int row, const QString& field) const {
    if (!model || row < 0 || row >= rows) return {};
    const auto it = columns.constFind(field.toLower());
    if (it == columns.constEnd()) return {};
    const QModelIndex idx = model->index(row, it.value());
    // EditRole keeps the raw value for formatting, and DisplayRole is the fallback. An unknown
    // field or row gives an invalid QVariant, which prints as nothing.
    QVariant v = model->data(idx, Qt::EditRole);
    if (!v.isValid()) v = model->data(idx, Qt::DisplayRole);
    return v;
  }
};

class TLayoutEngine {
public:
  // Sources are keyed by lower-case name. T is held by reference, so the template must outlive the
  // engine.
  TLayoutEngine(const TPrintTemplate& t, const TPrintDataSources& sources, const QDateTime& now)
      : T(t), Now(now) {
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
      TRowSource s;
      s.Bind(it.value());
      Sources.insert(it.key().toLower(), s);
    }
  }

  TPrintLayout Run() {
    Out.PageWidth = T.Page.Width();
    Out.PageHeight = T.Page.Height();
    Out.Landscape = T.Page.Landscape;
    const QList<TPrintBand*> bands = T.BandsInOrder();
    for (TPrintBand* b : bands) {
      switch (b->Kind) {
        case TPrintBandKind::ReportTitle: Titles << b; break;
        case TPrintBandKind::PageHeader: Headers << b; break;
        case TPrintBandKind::MasterData: Masters << b; break;
        case TPrintBandKind::ReportSummary: Summaries << b; break;
        case TPrintBandKind::PageFooter: Footers << b; break;
      }
    }
    double footerHeight = 0;
    for (TPrintBand* b : Footers) footerHeight += b->Height;
    // The footers' total height is reserved above the bottom margin on every page, and data bands
    // break at DataBottom.
    DataBottom = T.Page.Height() - T.Page.BottomMargin - footerHeight;

    NewPage(true);
    // A band whose data set is not bound has zero rows and prints nothing. LineNo is 1-based for
    // [Line] and is reset to 0 afterwards, so [Line] is empty outside data.
    for (TPrintBand* m : Masters) {
      const TRowSource* src = Source(m->DataSet);
      CurrentSource = src;
      const int rows = src ? src->rows : 0;
      for (int r = 0; r < rows; ++r) {
        CurrentRow = r;
        LineNo = r + 1;
        PlaceBand(*m, true);
      }
      LineNo = 0;
    }
    // Summaries read the last row of the last master band's source, for their field references
    // that are not sums.
    if (CurrentSource && CurrentSource->rows > 0) CurrentRow = CurrentSource->rows - 1;
    for (TPrintBand* s : Summaries) PlaceBand(*s, true);
    FinishPage();

    // The mark is replaced in every text, including any text that held U+E000 itself.
    const QString total = QString::number(Out.Pages.size());
    for (TPrintedPage& p : Out.Pages)
      for (TPrintedItem& i : p.Items)
        if (i.Text.contains(KTotalPagesMark)) i.Text.replace(KTotalPagesMark, total);
    return Out;
  }

private:
  const TRowSource* Source(const QString& name) const {
    const auto it = Sources.constFind(name.trimmed().toLower());
    return it == Sources.constEnd() ? nullptr : &it.value();
  }

  // The first bound source serves field references outside a data band.
  const TRowSource* ContextSource(const QString& name) const {
    if (const TRowSource* s = Source(name)) return s;
    return nullptr;
  }

  // Titles go only on the first page and headers on every page. PageStartY records where the data
  // area starts, which PlaceBand uses to tell an empty data area.
  void NewPage(bool first) {
    Out.Pages.append(TPrintedPage());
    Y = T.Page.TopMargin;
    if (first)
      for (TPrintBand* b : Titles) Place(*b);
    for (TPrintBand* b : Headers) Place(*b);
    PageStartY = Y;
  }

  void FinishPage() {
    double y = DataBottom;
    for (TPrintBand* b : Footers) {
      Y = y;
      Place(*b);
      y += b->Height;
    }
  }

  // A data or summary band: a new page first when it does not fit any more.
  void PlaceBand(const TPrintBand& band, bool breakable) {
    QList<TPrintedItem> items;
    const double h = Build(band, &items);
    // Breaks only when the band overflows DataBottom by more than KEps and something already sits
    // below the headers. At Y 250 with h 20 and DataBottom 260, a new page opens. A band taller
    // than the whole data area is placed on the fresh page anyway, instead of opening empty pages
    // forever.
    if (breakable && Y + h > DataBottom + KEps && Y > PageStartY + KEps) {
      FinishPage();
      NewPage(false);
      items.clear();
      Build(band, &items);  // [Page] changed
    }
    Emit(items);
    // The first build's height is kept; the rebuild only changes the texts.
    Y += h;
  }

  void Place(const TPrintBand& band) {
    QList<TPrintedItem> items;
    const double h = Build(band, &items);
    Emit(items);
    Y += h;
  }

  void Emit(const QList<TPrintedItem>& items) {
    // Items are copied and shifted from band-relative positions to page positions.
    for (TPrintedItem i : items) {
      i.Rect.translate(0, Y);
      i.Line.translate(0, Y);
      Out.Pages.last().Items.append(i);
    }
  }

  // Builds the band's items relative to the band's top; returns the band's height.
  double Build(const TPrintBand& band, QList<TPrintedItem>* items) {
    // Each object yields exactly one item, in order, so items[k] matches Objects[k] in the growth
    // pass below. Stretching text grows to the height its text needs, and the band keeps the
    // object's gap below it. Example: a 10 mm band with an object at top 2 and height 5 leaves a
    // gap of 3; a text needing 12 ends at 14, so the band becomes 17.
    const bool data = band.Kind == TPrintBandKind::MasterData;
    const double left = T.Page.LeftMargin;
    double height = band.Height;
    QList<double> bottomGaps;
    for (const auto& o : band.Objects) {
      TPrintedItem item = DesignItem(*o, left, 0);
      item.BandName = band.Name;
      item.Row = data ? CurrentRow : -1;
      if (o->IsText()) {
        item.Text = Evaluate(o->Text, o->DisplayFormat);
        // AutoWidth sets the box to the measured width, anchored at the centre or the right edge
        // for those alignments, else at the left.
        if (o->AutoWidth) {
          const double w = PrintTextWidth(item.Text, o->Font);
          QRectF r = item.Rect;
          if (o->HAlign == TPrintHAlign::Center) r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
          else if (o->HAlign == TPrintHAlign::Right) r = QRectF(r.right() - w, r.top(), w, r.height());
          else r.setWidth(w);
          item.Rect = r;
        }
        if (o->Stretch) {
          const double need = PrintTextHeight(item.Text, o->Font, item.Rect.width(), o->WordWrap);
          if (need > item.Rect.height()) item.Rect.setHeight(need);
          const double gap = qMax(0.0, band.Height - (o->Top + o->Height));
          height = qMax(height, item.Rect.bottom() + gap);
        }
      }
      items->append(item);
    }
    if (height > band.Height + KEps) {
      // stretched objects, and lines and boxes that reached the band's bottom, grow with it
      for (int k = 0; k < int(band.Objects.size()); ++k) {
        const TPrintObject& o = *band.Objects[size_t(k)];
        TPrintedItem& item = (*items)[k];
        const double gap = band.Height - (o.Top + o.Height);
        // An object within 0.05 mm of the band's old bottom counts as reaching it. Text keeps its
        // gap below, so gap 3 in a band grown to 17 ends at 14, and text sticking out below the
        // band is left as it is. A line grows only when it slopes downward (height above KEps) and
        // its end touches the bottom.
        const bool reachesBottom = std::abs(gap) < 0.05;
        if (o.IsText() && (o.Stretch || reachesBottom) && gap >= -KEps) {
          item.Rect.setBottom(qMax(item.Rect.bottom(), height - gap));
        } else if (o.Kind == TPrintObjectKind::Rect && reachesBottom) {
          item.Rect.setBottom(height);
        } else if (o.Kind == TPrintObjectKind::Line && o.Height > KEps && reachesBottom) {
          item.Line.setP2(QPointF(item.Line.x2(), height));
        }
      }
    }
    return height;
  }

  QString FieldValue(const QString& dataset, const QString& field, const QString& format) const {
    // The current data band's source uses the current row, and any other source reads its first
    // row, as when a header shows a master field. A data set that is not bound gives empty text.
    const TRowSource* s = ContextSource(dataset);
    if (!s) return {};
    int row = CurrentRow;
    if (s != CurrentSource) row = 0;
    return FormatPrintValue(s->Value(row, field), format);
  }

  QString SumValue(const QString& dataset, const QString& field, const QString& format) const {
    const TRowSource* s = Source(dataset);
    // Sums all rows of the source regardless of page and skips values that are not numbers. A name
    // that is not bound gives a formatted 0. Rounding to eight decimals removes binary noise, so
    // 0.1 + 0.2 sums to 0.3.
    if (!s) return FormatPrintValue(0.0, format);
    long double sum = 0;
    for (int r = 0; r < s->rows; ++r) {
      double d = 0;
      if (PrintValueNumber(s->Value(r, field), &d)) sum += d;
    }
    const double v = std::round(double(sum) * 1e8) / 1e8;
    return FormatPrintValue(v, format);
  }

  bool IsDataSetName(const QString& name) const {
    // BillDataSetName counts as a data set even when it is not bound, so its references resolve
    // (to empty text or 0) instead of staying as literal brackets.
    return Sources.contains(name.trimmed().toLower()) || name.trimmed().compare(QLatin1String(BillDataSetName), Qt::CaseInsensitive) == 0;
  }

  // One bracketed expression; false when it is not one the engine knows.
  bool Expression(const QString& expr, const QString& format, QString* out) const {
    // Matches field references such as "Detail.Qty" or "<Detail."Qty">". The data set name cannot
    // hold a dot, but the field name can.
    static const QRegularExpression field(QStringLiteral(R"re(^<?\s*([^."<>\[\]]+?)\s*\.\s*"?([^"<>\[\]]+?)"?\s*>?$)re"));
    static const QRegularExpression sum(QStringLiteral(R"re(^sum\s*\((.*)\)$)re"), QRegularExpression::CaseInsensitiveOption);
    const QString e = expr.trimmed();
    const QString l = e.toLower();
    // Keywords compare ignoring case. [Page] is the number of pages so far, which equals the
    // current page while layout runs.
    if (l == QLatin1String("page") || l == QLatin1String("page#")) {
      *out = QString::number(Out.Pages.size());
      return true;
    }
    if (l == QLatin1String("totalpages") || l == QLatin1String("totalpages#")) {
      *out = KTotalPagesMark;
      return true;
    }
    if (l == QLatin1String("line") || l == QLatin1String("line#")) {
      *out = LineNo > 0 ? QString::number(LineNo) : QString();
      return true;
    }
    if (l == QLatin1String("date")) {
      *out = DateToStr(Now.date());
      return true;
    }
    if (l == QLatin1String("time")) {
      *out = TimeToStr(Now.time());
      return true;
    }
    const auto sm = sum.match(e);
    if (sm.hasMatch()) {
      const auto fm = field.match(sm.captured(1).trimmed());
      // A sum of anything other than a known data set's field stays as literal text.
      if (!fm.hasMatch() || !IsDataSetName(fm.captured(1))) return false;
      *out = SumValue(fm.captured(1), fm.captured(2).trimmed(), format);
      return true;
    }
    const auto fm = field.match(e);
    if (fm.hasMatch() && IsDataSetName(fm.captured(1))) {
      *out = FieldValue(fm.captured(1), fm.captured(2).trimmed(), format);
      return true;
    }
    return false;
  }

  QString Evaluate(const QString& text, const QString& format) const {
    // Brackets do not nest: the first ']' after a '[' closes it, and an unclosed '[' is copied
    // with the rest of the text. Unknown expressions keep their brackets, and the object's format
    // applies to each expression. "Page [Page] of [TotalPages]" gives "Page 2 of " followed by the
    // mark.
    if (!text.contains(QLatin1Char('['))) return text;
    QString out;
    int i = 0;
    while (i < text.size()) {
      const int open = text.indexOf(QLatin1Char('['), i);
      if (open < 0) break;
      const int close = text.indexOf(QLatin1Char(']'), open + 1);
      if (close < 0) break;
      out += text.mid(i, open - i);
      QString value;
      if (Expression(text.mid(open + 1, close - open - 1), format, &value)) out += value;
      else out += text.mid(open, close - open + 1);
      i = close + 1;
    }
    out += text.mid(i);
    return out;
  }

  const TPrintTemplate& T;
  QDateTime Now;
  QHash<QString, TRowSource> Sources;
  TPrintLayout Out;
  QList<TPrintBand*> Titles, Headers, Masters, Summaries, Footers;
  // Top of the next band, in mm, on the current page.
  double Y = 0;
  double PageStartY = 0;
  double DataBottom = 0;
  const TRowSource* CurrentSource = nullptr;
  int CurrentRow = 0;
  int LineNo = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------

QList<const TPrintedItem*> TPrintedPage::FindAll(const QString& name) const {
  // Names compare ignoring case. The pointers point into Items and stay valid only while the page
  // is unchanged.
  QList<const TPrintedItem*> l;
  for (const TPrintedItem& i : Items)
    if (i.Name.compare(name, Qt::CaseInsensitive) == 0) l << &i;
  return l;
}

const TPrintedItem* TPrintedPage::Find(const QString& name) const {
  for (const TPrintedItem& i : Items)
    if (i.Name.compare(name, Qt::CaseInsensitive) == 0) return &i;
  return nullptr;
}

QStringList TPrintedPage::Texts() const {
  QStringList l;
  for (const TPrintedItem& i : Items)
    if (i.Kind == TPrintObjectKind::Text) l << i.Text;
  return l;
}

const TPrintedItem* TPrintLayout::Find(const QString& name, int* page) const {
  // When page is given, it receives the 0-based index of the first page that holds the name.
  for (int p = 0; p < Pages.size(); ++p)
    if (const TPrintedItem* i = Pages[p].Find(name)) {
      if (page) *page = p;
      return i;
    }
  return nullptr;
}

// Uses the same name binding as layout, and returns -1 for an unknown field or a null model.
int PrintFieldColumn(const QAbstractItemModel* model, const QString& field) {
  TRowSource s;
  s.Bind(model);
  return s.columns.value(field.trimmed().toLower(), -1);
}

// Gives one name per column, the UserRole name preferred, in its own case. A later column whose
// name is equal ignoring case is dropped.
QStringList PrintFieldNames(const QAbstractItemModel* model) {
  QStringList l;
  if (!model) return l;
  for (int c = 0; c < model->columnCount(); ++c) {
    QString n = model->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
    if (n.isEmpty()) n = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    if (!n.isEmpty() && !l.contains(n, Qt::CaseInsensitive)) l << n;
  }
  return l;
}

TPrintLayout LayoutReport(const TPrintTemplate& tpl, const TPrintDataSources& sources, const QDateTime& now) {
  return TLayoutEngine(tpl, sources, now).Run();
}

QFont PrintQFont(const TPrintFont& f) {
  QFont font;
  font.setFamilies(FontFamilies(f.family));
  // For example, 10.5 pt gives 105 dots; the size is never below 1.
  font.setPixelSize(qMax(1, int(std::lround(f.size * 10.0))));  // points in dots of 1/720 inch
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  // No shaping: Chinese needs none, and shaped glyph variants (digits after Latin letters
  // in the CJK fonts) would reach the PDF without their characters, so that copying
  // "JC00000057" out of an exported bill would lose the digits.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
  return font;
}

double PrintTextWidth(const QString& text, const TPrintFont& font) {
  QTextLayout layout(PrepareText(text), PrintQFont(font));
  // Measured unwrapped on a 1e7-dot line, so only line separators break it. The result is the
  // widest line plus both paddings and 0.2 mm more.
  LayoutLines(layout, 1e7, false, TPrintHAlign::Left);
  double w = 0;
  for (int i = 0; i < layout.lineCount(); ++i) w = qMax(w, layout.lineAt(i).naturalTextWidth());
  return w / PrintDotsPerMm + 2 * KGapX + 0.2;
}

double PrintTextHeight(const QString& text, const TPrintFont& font, double widthMm, bool wordWrap) {
  QTextLayout layout(PrepareText(text), PrintQFont(font));
  // The wrapping width is the box less both side paddings, matching the width painting uses.
  const double h = LayoutLines(layout, (widthMm - 2 * KGapX) * PrintDotsPerMm, wordWrap, TPrintHAlign::Left);
  return h / PrintDotsPerMm + 2 * KGapY;
}

TPrintedItem DesignItem(const TPrintObject& o, double bandLeftMm, double bandTopMm) {
  TPrintedItem item;
  item.Kind = o.Kind;
  item.Name = o.Name;
  // The line runs from the box's top-left corner to its bottom-right corner, so a horizontal line
  // has Height 0 and a vertical one has Width 0.
  item.Rect = QRectF(bandLeftMm + o.Left, bandTopMm + o.Top, o.Width, o.Height);
  item.Line = QLineF(bandLeftMm + o.Left, bandTopMm + o.Top, bandLeftMm + o.Left + o.Width, bandTopMm + o.Top + o.Height);
  item.Text = o.Text;
  item.Font = o.Font;
  item.HAlign = o.HAlign;
  item.VAlign = o.VAlign;
  item.WordWrap = o.WordWrap;
  // Rect objects are always framed on all sides.
  item.Frame = o.Kind == TPrintObjectKind::Rect ? int(FrameAll) : o.Frame;
  item.FrameWidth = o.FrameWidth;
  item.Color = o.Color;
  item.Fill = o.Fill;
  return item;
}

void PaintPrintedItem(QPainter& p, const TPrintedItem& item) {
  p.save();
  // Lines only scale their ends from mm to dots. Other items draw the fill, then the text, then
  // the frame on top.
  if (item.Kind == TPrintObjectKind::Line) {
    p.setPen(FramePen(item.Color, item.FrameWidth));
    p.drawLine(QLineF(item.Line.p1() * PrintDotsPerMm, item.Line.p2() * PrintDotsPerMm));
    p.restore();
    return;
  }
  const QRectF r = Dots(item.Rect);
  if (item.Fill.isValid()) p.fillRect(r, item.Fill);
  if (item.Kind == TPrintObjectKind::Text && !item.Text.isEmpty()) {
    const double gx = KGapX * PrintDotsPerMm, gy = KGapY * PrintDotsPerMm;
    // Inset by the same paddings that PrintTextWidth and PrintTextHeight add.
    const QRectF inner = r.adjusted(gx, gy, -gx, -gy);
    QTextLayout layout(PrepareText(item.Text), PrintQFont(item.Font));
    // wrapped text is aligned by the layout; single lines are placed here, so that a line
    // wider than its box stays anchored on its alignment side (centred ones on the centre)
    const double h = item.WordWrap ? LayoutLines(layout, inner.width(), true, item.HAlign)
                                   : LayoutLines(layout, 1e7, false, TPrintHAlign::Left);
    double y = inner.top();
    // Uses the height of all lines, so text taller than its box spills above the box for Center
    // and Bottom alignment.
    if (item.VAlign == TPrintVAlign::Center) y = inner.top() + (inner.height() - h) / 2;
    else if (item.VAlign == TPrintVAlign::Bottom) y = inner.bottom() - h;
    if (!item.WordWrap) {
      for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const double w = line.naturalTextWidth();
        double x = 0;
        if (item.HAlign == TPrintHAlign::Center) x = (inner.width() - w) / 2;
        else if (item.HAlign == TPrintHAlign::Right) x = inner.width() - w;
        line.setPosition(QPointF(x, line.position().y()));
      }
    }
    const double x = inner.left();
    p.setPen(item.Color);
    layout.draw(&p, QPointF(x, y));
  }
  if (item.Frame != FrameNone && item.FrameWidth > 0) {
    p.setPen(FramePen(item.Color, item.FrameWidth));
    if (item.Frame == FrameAll) {
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    } else {
      if (item.Frame & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
      if (item.Frame & FrameTop) p.drawLine(r.topLeft(), r.topRight());
      if (item.Frame & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
      if (item.Frame & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
  }
  p.restore();
}

void PaintPrintedPage(QPainter& painter, const TPrintedPage& page) {
  for (const TPrintedItem& i : page.Items) PaintPrintedItem(painter, i);
}

bool RenderLayout(QPagedPaintDevice* device, const TPrintLayout& layout, int fromPage, int toPage) {
  const double paperW = layout.Landscape ? layout.PageHeight : layout.PageWidth;
  const double paperH = layout.Landscape ? layout.PageWidth : layout.PageHeight;
  // Zero margins let the layout's millimetres map from the paper's edge. For landscape, the page
  // size is passed with width and height swapped, and the orientation turns it back.
  const QPageLayout pageLayout(QPageSize(QSizeF(paperW, paperH), QPageSize::Millimeter),
                               layout.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                               QPageLayout::Millimeter);
  device->setPageLayout(pageLayout);
  QPainter p;
  if (!p.begin(device)) return false;
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Dots are 1/720 inch, so at 600 dpi the scale is 600/720, about 0.83.
  const double sx = device->logicalDpiX() / 720.0, sy = device->logicalDpiY() / 720.0;
  // Page numbers are 1-based and clamped to the page count; 0 or less means from the first page or
  // to the last page. With 5 pages, 3 and 0 paint indices 2 to 4. An empty layout paints nothing.
  const int first = fromPage > 0 ? qMin(fromPage, layout.PageCount()) - 1 : 0;
  const int last = toPage > 0 ? qMin(toPage, layout.PageCount()) - 1 : layout.PageCount() - 1;
  for (int i = qMax(0, first); i <= last; ++i) {
    // newPage is called only between painted pages, since begin() already opened the first one.
    if (i > qMax(0, first)) device->newPage();
    p.save();
    p.scale(sx, sy);
    PaintPrintedPage(p, layout.Pages[i]);
    p.restore();
  }
  // Returns false when the painter cannot start, else whatever end() reports.
  return p.end();
}
