/*
 * Picks and loads the template a bill window or bill list prints with, and builds the layouts used
 * when no file applies. ChooseBillTemplate reads the per-class path from the settings file, falls
 * back to the kind's default file in the template folder, and otherwise yields Generic.
 * LoadBillTemplate then either loads that file into the report or hands it GenericBillTemplate.
 * GenericBillTemplate and DefaultBillLayout both fill a TBillLayout, take its columns from
 * BillColumns and turn it into bands with BuildBill. GridListTemplate lays out a list from
 * on-screen column widths instead.
 */
#include "TPrintSet.h"

#include "BillKinds.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "TIniFile.h"

#include <QFileInfo>

namespace {

// Key under each window-class section of the settings file; reading and writing both use it, so
// the two always agree.
const char* const KTemplatePathKey = "TemplatePath";

// The kind of a window class with a default template file; nullptr when it has none.
const TBillKind* DefaultEntry(const QString& formClassName) {
  const TBillKind* k = FindBillKind(formClassName);
  return k && !k->TemplateBase.isEmpty() ? k : nullptr;
}

// Appends the extension, so the base "出仓单(带备注)" becomes "出仓单(带备注).fr3".
QString Fr3(const QString& base) { return base + QStringLiteral(".fr3"); }

// Builds a data reference of the form [<dataset>."Field"], with the dataset named by
// BillDataSetName; the summary SUM expressions use the same quoting.
QString FieldRef(const QString& field) { return QStringLiteral("[%1.\"%2\"]").arg(QLatin1String(BillDataSetName), field); }

// --- building blocks of the generated layouts ---------------------------------------------

const QString KSans = QStringLiteral("Noto Sans CJK SC");
const QString KSerif = QStringLiteral("Noto Serif CJK SC");
// Light grey fill shared by the column-title cells of both bill and list layouts.
const QColor KHeaderFill(0xEE, 0xEE, 0xEE);

// Adds a single-line, vertically centred text object in the sans font, with coordinates in
// millimetres inside the band. An empty name takes the next free "MemoN" from the template. The
// name stays unique because the object joins the band before the next call asks again.
TPrintObject* AddText(TPrintTemplate& t, TPrintBand& band, const QString& name, double left, double top, double width,
                      double height, const QString& text, double size = 10, TPrintHAlign align = TPrintHAlign::Left) {
  auto o = std::make_unique<TPrintObject>();
  o->Kind = TPrintObjectKind::Text;
  o->Name = name.isEmpty() ? t.UniqueName(QStringLiteral("Memo")) : name;
  o->SetBounds(QRectF(left, top, width, height));
  o->Text = text;
  o->Font.family = KSans;
  o->Font.size = size;
  o->HAlign = align;
  o->VAlign = TPrintVAlign::Center;
  return band.AddObject(std::move(o));
}

// Same as AddText, but framed on all sides with a 0.5 line for table cells; note that the font
// size comes after the alignment here.
TPrintObject* AddCell(TPrintTemplate& t, TPrintBand& band, const QString& name, double left, double top, double width,
                      double height, const QString& text, TPrintHAlign align, double size = 10) {
  TPrintObject* o = AddText(t, band, name, left, top, width, height, text, size, align);
  o->Frame = FrameAll;
  o->FrameWidth = 0.5;
  return o;
}

// One table column of a bill: the title cell, the data cell's expression, and, when field is set,
// the SUM shown under it in the summary row. A width of 0 is filled in by BillColumns.
struct TBillColumn {
  QString title;
  QString text;    // field reference or [Line]
  double width;    // mm
  TPrintHAlign align;
  QString format;
  bool wrap;
  QString field;   // the field whose sum the summary row shows ("Amount"), or empty
};

// Everything BuildBill needs to lay out one bill. Each header entry pairs a label with the name of
// the empty value object beside it.
struct TBillLayout {
  QString name;
  QString title;
  bool autoTitle = false;                 // the window fills meTitle and lets it grow
  QList<QPair<QString, QString>> header;  // label, object name: left column first, then right
  QList<TBillColumn> columns;
  bool money = true;                      // meTotal and meTotalGreat
  QString signature;                      // label of the signature line
};

// Builds the detail columns, with optional code, remark and money columns, then widens the name
// column so the row totals 190 mm. With all three options (nine columns) every fixed column
// narrows: 9+22+24+10+15+21+26+22 = 149, which leaves 41 for the name. With money only the row is
// 10+26+11+17+23+29 = 116, which leaves 74.
QList<TBillColumn> BillColumns(bool code, bool remark, bool money) {
  const TPrintHAlign L = TPrintHAlign::Left, C = TPrintHAlign::Center, R = TPrintHAlign::Right;
  // nine columns on an upright A4 page: narrower fixed columns (and a smaller font, BuildBill)
  const bool crowded = code && remark && money;
  // money columns hold 99,999,999.99 (the total ¥99,999,999.99) in their font
  const double no = crowded ? 9 : 10, codeW = crowded ? 22 : 24, model = crowded ? 24 : 26, unit = crowded ? 10 : 11,
               amount = crowded ? 15 : 17, price = crowded ? 21 : 23, sum = crowded ? 26 : 29, rem = crowded ? 22 : 26;
  QList<TBillColumn> c;
  c << TBillColumn{QStringLiteral("序号"), QStringLiteral("[Line]"), no, C, {}, false, {}};
  if (code) c << TBillColumn{QStringLiteral("物料编码"), FieldRef(QStringLiteral("MaterialCode")), codeW, L, {}, true, {}};
  c << TBillColumn{QStringLiteral("物料名称"), FieldRef(QStringLiteral("MaterialName")), 0, L, {}, true, {}};
  c << TBillColumn{QStringLiteral("规格型号"), FieldRef(QStringLiteral("ModelName")), model, L, {}, true, {}};
  c << TBillColumn{QStringLiteral("单位"), FieldRef(QStringLiteral("UnitName")), unit, C, {}, true, {}};
  c << TBillColumn{QStringLiteral("数量"), FieldRef(QStringLiteral("Amount")), amount, R, {}, false, QStringLiteral("Amount")};
  if (money) {
    c << TBillColumn{QStringLiteral("单价"), FieldRef(QStringLiteral("Price")), price, R, QStringLiteral("0.00##"), false, {}};
    c << TBillColumn{QStringLiteral("金额"), FieldRef(QStringLiteral("MoneySubtotal")), sum, R, QStringLiteral("#,##0.00"), false, {}};
  }
  if (remark) c << TBillColumn{QStringLiteral("备注"), FieldRef(QStringLiteral("DetailRemark")), rem, L, {}, true, {}};
  // the name column takes what the page leaves
  double used = 0;
  for (const auto& col : c) used += col.width;
  for (auto& col : c)
    if (col.title == QStringLiteral("物料名称")) col.width += 190 - used;
  return c;
}

// Turns a TBillLayout into a template with five bands: the title with its header fields, column
// titles repeated on each page, one data row per record, a summary with totals, remark and
// operator, and a page-number footer. Fixed x positions such as 118 and 130 assume the 190 mm
// content width the columns were sized for.
TPrintTemplate BuildBill(const TBillLayout& desc) {
  TPrintTemplate t;
  t.Name = desc.name;
  const double W = t.Page.ContentWidth();  // 190

  // title and header
  TPrintBand* title = t.AddBand(TPrintBandKind::ReportTitle);
  TPrintObject* me = AddText(t, *title, QStringLiteral("meTitle"), 0, 0, W, 11, desc.title, 18, TPrintHAlign::Center);
  me->Font.family = KSerif;
  me->Font.bold = true;
  me->Font.underline = true;
  me->AutoWidth = desc.autoTitle;
  // Header entries fill the left column first, then the right. With four entries rows = 2: entries
  // 0 and 1 go left at tops 14 and 21, and entries 2 and 3 go right at x = 118. Three entries also
  // give rows = 2, which leaves the right column one short.
  const int rows = int((desc.header.size() + 1) / 2);
  for (int i = 0; i < desc.header.size(); ++i) {
    const bool right = i >= rows;
    const int row = right ? i - rows : i;
    const double top = 14 + row * 7;
    const double x = right ? 118 : 0;
    // Each entry is a 20 mm label followed by an underlined value. On the right the value runs to
    // the edge, 190 - 118 - 20 = 52 mm. On the left it is 92 mm, so it ends at 112, before the
    // right label starts.
    const double valueWidth = right ? W - 118 - 20 : 92;
    AddText(t, *title, {}, x, top, 20, 6.5, desc.header[i].first, 10.5);
    TPrintObject* v = AddText(t, *title, desc.header[i].second, x + 20, top, valueWidth, 6.5, {}, 10.5);
    v->Frame = FrameBottom;
    v->FrameWidth = 0.35;
  }
  // Leaves room for the 14 mm title area, 7 mm per header row and a 3 mm gap; two rows give 31.
  title->Height = 14 + rows * 7 + 3;

  // column titles on every page, one row per line of the bill
  TPrintBand* header = t.AddBand(TPrintBandKind::PageHeader);
  header->Height = 8;
  TPrintBand* data = t.AddBand(TPrintBandKind::MasterData);
  data->Height = 7;
  double x = 0;
  // Nine or more columns (the crowded case of BillColumns) use 9 pt in title, data and summary
  // cells so the text fits the narrower widths.
  const double cellSize = desc.columns.size() > 8 ? 9 : 10;
  for (const TBillColumn& c : desc.columns) {
    TPrintObject* h = AddCell(t, *header, {}, x, 0, c.width, 8, c.title, TPrintHAlign::Center, cellSize);
    h->Font.bold = true;
    h->Fill = KHeaderFill;
    TPrintObject* d = AddCell(t, *data, {}, x, 0, c.width, 7, c.text, c.align, cellSize);
    d->DisplayFormat = c.format;
    d->WordWrap = c.wrap;
    d->Stretch = true;
    x += c.width;
  }

  // totals, remark, operator
  TPrintBand* summary = t.AddBand(TPrintBandKind::ReportSummary);
  double sumLeft = 0;
  int k = 0;
  while (k < desc.columns.size() && desc.columns[k].field.isEmpty()) sumLeft += desc.columns[k++].width;
  TPrintObject* total = AddCell(t, *summary, {}, 0, 0, sumLeft, 7, QStringLiteral("合    计"), TPrintHAlign::Center, 10);
  total->Font.bold = true;
  x = sumLeft;
  for (; k < desc.columns.size(); ++k) {
    const TBillColumn& c = desc.columns[k];
    QString text;
    QString name;
    // Only a column with a field gets a SUM expression; the others get an empty framed cell so the
    // row's grid lines stay continuous.
    if (!c.field.isEmpty()) text = QStringLiteral("[SUM(%1.\"%2\")]").arg(QLatin1String(BillDataSetName), c.field);
    // The money column's total cell is named meTotal and has no expression of its own, unlike the
    // quantity, which the template sums itself.
    if (desc.money && c.title == QStringLiteral("金额")) name = QStringLiteral("meTotal");
    TPrintObject* cell = AddCell(t, *summary, name, x, 0, c.width, 7, text, c.align, cellSize);
    if (!name.isEmpty()) cell->Font.bold = true;
    x += c.width;
  }
  double y = 7;
  if (desc.money) {
    // The "金额大写" label spans the first two columns and the value cell takes the rest; in the
    // crowded layout the label is 9 + 22 = 31 mm wide. BillColumns always gives at least five
    // columns, so index 1 exists.
    const double labelWidth = desc.columns[0].width + desc.columns[1].width;
    TPrintObject* l = AddCell(t, *summary, {}, 0, y, labelWidth, 7, QStringLiteral("金额大写"), TPrintHAlign::Center, 10);
    l->Font.bold = true;
    AddCell(t, *summary, QStringLiteral("meTotalGreat"), labelWidth, y, W - labelWidth, 7, {}, TPrintHAlign::Left, 10.5);
    y += 7;
  }
  // Places the lines below the table. With money, the remark sits at y = 16 and the operator line
  // at 24, giving a summary height of 32. Without money they sit at 9 and 17, giving 25.
  y += 2;
  AddText(t, *summary, {}, 0, y, 14, 6.5, QStringLiteral("备注："), 10);
  TPrintObject* remark = AddText(t, *summary, QStringLiteral("meMainRemark"), 14, y, W - 14, 6.5, {}, 10);
  remark->WordWrap = true;
  remark->Stretch = true;
  remark->VAlign = TPrintVAlign::Top;
  y += 8;
  AddText(t, *summary, {}, 0, y, 14, 6.5, QStringLiteral("制单："), 10);
  AddText(t, *summary, QStringLiteral("meOperator"), 14, y, 42, 6.5, {}, 10);
  AddText(t, *summary, {}, 58, y, 20, 6.5, QStringLiteral("制单时间："), 10);
  AddText(t, *summary, QStringLiteral("meCreateDate"), 78, y, 48, 6.5, {}, 10);
  // The signature label and its underline appear only when the layout names one, and they run from
  // 130 mm to the right edge.
  if (!desc.signature.isEmpty()) {
    AddText(t, *summary, {}, 130, y, 22, 6.5, desc.signature, 10);
    TPrintObject* line = AddText(t, *summary, {}, 152, y, W - 152, 6.5, {}, 10);
    line->Frame = FrameBottom;
    line->FrameWidth = 0.35;
  }
  summary->Height = y + 8;

  TPrintBand* footer = t.AddBand(TPrintBandKind::PageFooter);
  footer->Height = 8;
  AddText(t, *footer, {}, 0, 2, W, 6, QStringLiteral("第 [Page] 页  共 [TotalPages] 页"), 9, TPrintHAlign::Center);
  return t;
}

}  // namespace

QString PrintSetFile() { return AppFile(QStringLiteral("PrintSet.ini")); }

QString ReadTemplatePath(const QString& formClassName) {
  // Surrounding spaces are dropped, so a value of spaces alone reads as empty and selects the
  // default.
  return IniReadString(PrintSetFile(), formClassName, QLatin1String(KTemplatePathKey)).trimmed();
}

void WriteTemplatePath(const QString& formClassName, const QString& path) {
  IniWriteString(PrintSetFile(), formClassName, QLatin1String(KTemplatePathKey), path);
}

QStringList DefaultTemplateNames(const QString& formClassName) {
  const TBillKind* e = DefaultEntry(formClassName);
  return e ? e->DefaultTemplateNames() : QStringList();
}

// Only kinds with TemplateVariants choose between files, and a visible MaterialCode column wins
// over DetailRemark. With both visible, a 进仓单 window gets "进仓单(带编码).fr3". Kinds without variants
// always get the plain base name.
QString DefaultBillTemplateName(const QString& formClassName, bool materialCodeVisible, bool detailRemarkVisible) {
  const TBillKind* e = DefaultEntry(formClassName);
  if (!e) return {};
  const QString base = e->TemplateBase;
  if (e->TemplateVariants) {
    if (materialCodeVisible) return Fr3(base + QStringLiteral("(带编码)"));
    if (detailRemarkVisible) return Fr3(base + QStringLiteral("(带备注)"));
  }
  return Fr3(base);
}

QString DefaultListTemplateName(const QString& formClassName) {
  const TBillKind* e = DefaultEntry(formClassName);
  return e ? Fr3(e->TemplateBase) : QString();
}

TTemplateChoice ChooseBillTemplate(const QString& formClassName, bool materialCodeVisible, bool detailRemarkVisible) {
  // A configured path overrides the default even when the default exists. A configured path that
  // is not an existing file throws instead of falling back.
  const QString configured = ReadTemplatePath(formClassName);
  if (!configured.isEmpty()) {
    if (!QFileInfo(configured).isFile()) throw EKorvathError(QStringLiteral("找不到打印模板"));
    return {TTemplateSource::Configured, configured};
  }
  const QString name = DefaultBillTemplateName(formClassName, materialCodeVisible, detailRemarkVisible);
  // A default-constructed choice is Generic with an empty file name, which LoadBillTemplate turns
  // into the built-in layout.
  if (name.isEmpty()) return {};
  // The default name is looked up in TemplateDir() through FindFileNoCase. If no regular file
  // results, the built-in layout is used rather than raising an error.
  const QString file = FindFileNoCase(TemplateDir(), name);
  if (!QFileInfo(file).isFile()) return {};
  return {TTemplateSource::Default, file};
}

TTemplateSource LoadBillTemplate(TPrintReport& report, const QString& formClassName, bool materialCodeVisible,
                                 bool detailRemarkVisible, const QString& caption) {
  const TTemplateChoice choice = ChooseBillTemplate(formClassName, materialCodeVisible, detailRemarkVisible);
  // A Generic choice clears the report before setting the built-in template. A file choice goes
  // through the report's own loader, and its ErrorText becomes the thrown message.
  if (choice.Source == TTemplateSource::Generic) {
    report.Clear();
    report.SetTemplate(GenericBillTemplate(formClassName, caption));
    return choice.Source;
  }
  if (!report.LoadFromFile(choice.FileName)) throw EKorvathError(report.ErrorText());
  return choice.Source;
}

TTemplateSource LoadListTemplate(TPrintReport& report, const QString& formClassName, const QString& caption) {
  // without the grid's columns to go by, the plain variant is the one chosen
  return LoadBillTemplate(report, formClassName, false, false, caption);
}

// Builds the fallback layout for any window class, known kind or not. The trimmed caption wins as
// title; without one, the kind's caption or "单据" is used. An unknown class keeps the money columns
// and gets "经手人：" as signature. Code and remark columns are always shown, so with money this is
// the nine-column crowded table.
TPrintTemplate GenericBillTemplate(const QString& formClassName, const QString& caption) {
  TBillLayout desc;
  const TBillKind* kind = FindBillKind(formClassName);
  desc.title = caption.trimmed().isEmpty() ? (kind ? kind->Caption : QStringLiteral("单据")) : caption.trimmed();
  desc.name = desc.title;
  desc.money = kind ? kind->TotalFormat != TBillTotalFormat::None : true;
  desc.signature = kind ? kind->Signature : QStringLiteral("经手人：");
  const bool receivingStore = kind && kind->HasReceivingStore;
  // For kinds with HasReceivingStore the store comes first under its source label; otherwise the
  // party comes first. The first two entries fill the left header column, so the left shows store
  // then party, or party then store.
  const auto store = qMakePair(receivingStore ? QStringLiteral("调出仓库：") : QStringLiteral("仓    库："), QStringLiteral("meStoreName"));
  if (receivingStore) desc.header << store;  // from the source store to the receiving one
  if (kind && !kind->PartyMemo.isEmpty()) desc.header << qMakePair(kind->PartyLabel, kind->PartyMemo);
  if (!receivingStore) desc.header << store;
  desc.header << qMakePair(QStringLiteral("单号："), QStringLiteral("meBillCode"));
  desc.header << qMakePair(QStringLiteral("日期："), QStringLiteral("meBillDate"));
  desc.autoTitle = true;
  desc.columns = BillColumns(true, true, desc.money);
  return BuildBill(desc);
}

// Lays out a list print-out whose columns share the content width in proportion to their on-screen
// widths, each counted as at least 10 px.
TPrintTemplate GridListTemplate(const QString& caption, const QList<TPrintListColumn>& columns) {
  TPrintTemplate t;
  t.Name = caption;
  double totalPx = 0;
  for (const auto& c : columns) totalPx += qMax(10, c.WidthPx);
  // screen pixels at 96 per inch; turn the page when the columns do not fit upright
  const double naturalMm = totalPx * 25.4 / 96.0;
  // Compares against the upright content width. For example, ten 80 px columns make 800 px = 211.7
  // mm, wider than 190 mm on 210 mm paper with 10 mm margins, so the page turns. W is read only
  // after the orientation is set.
  t.Page.Landscape = naturalMm > t.Page.PaperWidth - t.Page.LeftMargin - t.Page.RightMargin;
  const double W = t.Page.ContentWidth();
  // scale stretches or shrinks the natural widths to fill W, and below 0.7 the font drops from 9.5
  // to 8 pt. An empty column list gives totalPx = 0 and keeps scale at 1, avoiding a division by a
  // zero width.
  const double scale = totalPx > 0 ? W / naturalMm : 1;
  const double fontSize = scale < 0.7 ? 8 : 9.5;

  TPrintBand* title = t.AddBand(TPrintBandKind::ReportTitle);
  title->Height = 16;
  TPrintObject* me = AddText(t, *title, QStringLiteral("meTitle"), 0, 0, W, 10, caption, 16, TPrintHAlign::Center);
  me->Font.family = KSerif;
  me->Font.bold = true;
  AddText(t, *title, QStringLiteral("mePrintDate"), W - 60, 10, 60, 5.5, QStringLiteral("打印日期：[Date]"), 9, TPrintHAlign::Right);

  TPrintBand* header = t.AddBand(TPrintBandKind::PageHeader);
  header->Height = 7.5;
  TPrintBand* data = t.AddBand(TPrintBandKind::MasterData);
  data->Height = 6.5;
  double x = 0;
  for (int i = 0; i < columns.size(); ++i) {
    const TPrintListColumn& c = columns[i];
    // The last column takes whatever is left of W, so rounding in the proportional widths never
    // leaves a gap or overhang at the right edge.
    const double w = i == columns.size() - 1 ? W - x : W * qMax(10, c.WidthPx) / totalPx;
    TPrintObject* h = AddCell(t, *header, {}, x, 0, w, 7.5, c.Title, TPrintHAlign::Center, fontSize);
    h->Font.bold = true;
    h->Fill = KHeaderFill;
    h->WordWrap = true;
    h->Stretch = true;  // a long title takes two lines
    TPrintObject* d = AddCell(t, *data, {}, x, 0, w, 6.5, FieldRef(c.Field), c.Align, fontSize);
    d->WordWrap = true;
    d->Stretch = true;
    x += w;
  }

  TPrintBand* footer = t.AddBand(TPrintBandKind::PageFooter);
  footer->Height = 8;
  AddText(t, *footer, {}, 0, 2, W, 6, QStringLiteral("第 [Page] 页  共 [TotalPages] 页"), 9, TPrintHAlign::Center);
  return t;
}

// The shipped default templates are these layouts, saved once into resources/Template.
TPrintTemplate DefaultBillLayout(const QString& fileName) {
  // Finds the kind from the file's base name: an exact TemplateBase, or, for kinds with variants,
  // a name starting with the base and "(". For example, "出仓单(带编码).fr3" matches 出仓单. If several
  // kinds match, the last one in BillKinds() is kept; if none matches, the call throws.
  const QString base = QFileInfo(fileName).completeBaseName();
  const TBillKind* kind = nullptr;
  for (const TBillKind& k : BillKinds())
    if (!k.TemplateBase.isEmpty() && (base == k.TemplateBase || (k.TemplateVariants && base.startsWith(k.TemplateBase + QLatin1Char('(')))))
      kind = &k;
  if (!kind) throw EKorvathError(QStringLiteral("没有这个默认模板：") + fileName);
  TBillLayout desc;
  desc.name = base;
  // Kinds without variants get both code and remark columns. For kinds with variants, the plain
  // file has neither, "(带编码)" adds code only and "(带备注)" adds remark only.
  const bool code = !kind->TemplateVariants || base.contains(QStringLiteral("(带编码)"));
  const bool remark = !kind->TemplateVariants || base.contains(QStringLiteral("(带备注)"));
  desc.autoTitle = kind->FillsTitle;
  // When the window fills the title, the caption is padded with one space on each side.
  desc.title = kind->FillsTitle ? QLatin1Char(' ') + kind->Caption + QLatin1Char(' ') : kind->Caption;
  desc.header = {{kind->PartyLabel, kind->PartyMemo},
                 {QStringLiteral("仓    库："), QStringLiteral("meStoreName")},
                 {QStringLiteral("单号："), QStringLiteral("meBillCode")},
                 {QStringLiteral("日期："), QStringLiteral("meBillDate")}};
  // A non-empty TemplateSignature takes precedence over Signature.
  desc.signature = kind->TemplateSignature.isEmpty() ? kind->Signature : kind->TemplateSignature;
  desc.money = kind->TotalFormat != TBillTotalFormat::None;
  desc.columns = BillColumns(code, remark, desc.money);
  return BuildBill(desc);
}
