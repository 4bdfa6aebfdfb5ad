/*
 * Backs the bill list reports: a shared list window that opens, starts, deletes and prints the
 * bills behind its rows, plus one small subclass per bill kind that only picks its report
 * descriptor by class name. The bill window for a kind comes from a process-wide lookup that
 * `SetBillFormLookup` installs, with `BillWindowFactory` as the fallback. Printing narrows the
 * list's sorted rows to one bill through a filtering proxy model, fills the template's text
 * objects from those lines, then previews.
 */
#include "BillLists.h"

#include "BillWindows.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TGridLayout.h"
#include "TListPanel.h"
#include "TListRows.h"
#include "TMessages.h"
#include "TPrintSet.h"
#include "TfrmBaseBill.h"

#include <QSortFilterProxyModel>
#include <QTableView>
#include <memory>

namespace {
// A function-local static, so the lookup exists on first use and every list shares it, whether
// `SetBillFormLookup` runs before or after a list is created.
TBillFormLookup& Lookup() {
  static TBillFormLookup lookup;
  return lookup;
}

// The descriptor registered under a report class name; each constructor below passes its own class
// name.
const TReportDesc& ListRow(const char* formClass) { return *FindReportDesc(QLatin1String(formClass)); }

// The lines of one bill among the list's rows as shown (after sorting), in that order.
class TBillLinesModel : public QSortFilterProxyModel {
public:
  explicit TBillLinesModel(QObject* parent) : QSortFilterProxyModel(parent) {}
  // Duplicate rows collapse in the set. `invalidateFilter` makes the proxy re-run
  // `filterAcceptsRow`; without it, the lines of the previously printed bill would stay visible.
  void SetLines(const QList<int>& sourceRows) {
    FRows = QSet<int>(sourceRows.begin(), sourceRows.end());
    invalidateFilter();
  }

protected:
  // The row numbers are rows of the source model (the list's sort model), so accepted lines keep
  // the list's display order.
  bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override { return FRows.contains(sourceRow); }

private:
  QSet<int> FRows;
};
}  // namespace

// An empty function turns the lookup off again, so `BillFormFactory` goes straight to the bill
// library.
void SetBillFormLookup(TBillFormLookup lookup) { Lookup() = std::move(lookup); }

// The installed lookup wins, but an empty factory from it still falls through to
// `BillWindowFactory`. The result may be empty for an unknown class; `NeedForm` turns that into an
// error.
std::function<QWidget*()> BillFormFactory(const QString& formClass) {
  if (Lookup())
    if (auto factory = Lookup()(formClass)) return factory;
  return BillWindowFactory(formClass);
}

TfrmBillListReport::TfrmBillListReport(const TReportDesc& desc, QWidget* parent) : TfrmBaseKVReport(desc, parent) {
  // Parented to this window, so it is freed with it; its source is the sorted list, which is why
  // print rows are given in shown coordinates.
  FPrintLines = new TBillLinesModel(this);
  FPrintLines->setSourceModel(FList->SortModel());
}

TfrmBillListReport::~TfrmBillListReport() = default;

namespace {
// The error names the kind's caption when the kind is known, otherwise the raw class name.
std::function<QWidget*()> NeedForm(const QString& formClass) {
  auto factory = BillFormFactory(formClass);
  if (!factory) {
    const TBillKind* kind = FindBillKind(formClass);
    throw EKorvathError(QStringLiteral("“") + (kind ? kind->Caption : formClass) + QStringLiteral("”功能尚未提供！"));
  }
  return factory;
}

// A null or invalid `BillId` becomes 0, and callers treat any id of 0 or below as "no current
// bill".
int CurrentBillId(TListPanel* list) {
  const QVariant id = list->CurrentValue(QStringLiteral("BillId"));
  return id.isNull() || !id.isValid() ? 0 : id.toInt();
}
}  // namespace

void TfrmBillListReport::tbNewClick() {
  // `NeedForm` runs first, so a kind without a window raises its message before any right check or
  // window opens.
  const auto factory = NeedForm(FDesc.BillFormClass);
  const QByteArray cls = FDesc.BillFormClass.toLatin1();
  OpenFormWithRightImpl(cls.constData(), factory, false, false, true);
}

void TfrmBillListReport::tbEditClick() {
  // an empty list has no current bill: nothing opens
  const int billId = CurrentBillId(FList);
  if (billId <= 0) return;
  // The window lives only for this call: `unique_ptr` deletes it on return, also when the cast
  // fails or `OpenBill` throws.
  std::unique_ptr<QWidget> form(NeedForm(FDesc.BillFormClass)());
  if (auto* bill = qobject_cast<TfrmBaseBill*>(form.get())) TfrmBaseBill::OpenBill(bill, billId);
}

void TfrmBillListReport::tbDeleteClick() {
  const int billId = CurrentBillId(FList);
  if (billId <= 0) return;
  // Only a Yes answer deletes; the refresh then reloads the list so the deleted bill's rows
  // disappear.
  if (Msg().Ask(QStringLiteral("确定要删除该单据吗？"), TMsgButtons::YesNo) != TMsgAnswer::Yes) return;
  DeleteListBill(FDesc.BillFormClass, billId);
  tbRefreshClick();
}

void TfrmBillListReport::tbPrintClick() {
  // Kinds without a configured print form print the list itself through the base report.
  if (FDesc.Print.FormClass.isEmpty()) {
    TfrmBaseReport::tbPrintClick();
    return;
  }
  const int billId = CurrentBillId(FList);
  if (billId <= 0) return;  // an empty list prints nothing
  // Remembered so the current row can be put back after printing, whether the preview returns or
  // throws.
  const int current = FList->CurrentRow();
  // the bill's lines that the list holds now, in its order
  TGridSortModel* sorted = FList->SortModel();
  // Example: the list shows five rows and bill 7 sits on shown rows 1 and 3; `shown` becomes {1,
  // 3} for the proxy, and `lines` becomes their rows in the underlying rows model, such as {4, 0},
  // in shown order.
  QList<int> shown, lines;  // rows of the list as shown, and the same rows as read
  for (int row = 0; row < FList->RowCount(); ++row)
    if (FList->Value(row, QStringLiteral("BillId")).toInt() == billId) {
      shown << row;
      lines << sorted->mapToSource(sorted->index(row, 0)).row();
    }
  // The static cast holds because the constructor always creates a `TBillLinesModel`.
  static_cast<TBillLinesModel*>(FPrintLines)->SetLines(shown);
  // The data source is set before `PreparePrint` loads the template and fills its texts.
  frxReport1.SetDataSource(FPrintLines);
  try {
    PreparePrint(lines);
    frxReport1.Preview(this);
  } catch (...) {
    FList->SetCurrentRow(current);
    throw;
  }
  FList->SetCurrentRow(current);
}

void TfrmBillListReport::PreparePrint(const QList<int>& lines) {
  const TBillListPrint& print = FDesc.Print;
  const TBillKind* kind = FindBillKind(print.FormClass);
  // a configured template that is gone stops here with "找不到打印模板"
  LoadListTemplate(frxReport1, print.FormClass, kind ? kind->Caption : FDesc.Caption);
  // Each pair is a template object name and its text, built from the print settings, the rows
  // model, the bill's lines in list order and the user name (empty when there is no `App`).
  for (const auto& [object, text] : BillListPrintTexts(print, *FList->Rows(), lines, App ? App->FUserName : QString())) {
    TPrintObject* m = frxReport1.FindText(object);
    if (!m) continue;  // objects the template lacks are skipped
    m->SetText(text);
    // Only the title object is switched to auto width.
    if (object == QLatin1String("meTitle")) m->SetAutoWidth(true);
  }
}

// Material in and out lists go through their own intermediate base classes; the other kinds derive
// from the list report directly.
TfrmMatInReport::TfrmMatInReport(QWidget* parent) : TfrmBaseMatInReport(ListRow("TfrmMatInReport"), parent) {}
TfrmMatOutReport::TfrmMatOutReport(QWidget* parent) : TfrmBaseMatOutReport(ListRow("TfrmMatOutReport"), parent) {}
TfrmProjectIssueReport::TfrmProjectIssueReport(QWidget* parent) : TfrmBillListReport(ListRow("TfrmProjectIssueReport"), parent) {}
TfrmProjectReturnReport::TfrmProjectReturnReport(QWidget* parent) : TfrmBillListReport(ListRow("TfrmProjectReturnReport"), parent) {}
TfrmProjectInReport::TfrmProjectInReport(QWidget* parent) : TfrmBillListReport(ListRow("TfrmProjectInReport"), parent) {}
TfrmMatTransferReport::TfrmMatTransferReport(QWidget* parent) : TfrmBillListReport(ListRow("TfrmMatTransferReport"), parent) {}
TfrmMatCheckReport::TfrmMatCheckReport(QWidget* parent) : TfrmBillListReport(ListRow("TfrmMatCheckReport"), parent) {}

// Each factory creates a window without a parent, so whoever calls it owns the window.
QList<QPair<QString, std::function<QWidget*()>>> BillListWindows() {
  return {
      {QStringLiteral("TfrmMatInReport"), [] { return new TfrmMatInReport; }},
      {QStringLiteral("TfrmMatOutReport"), [] { return new TfrmMatOutReport; }},
      {QStringLiteral("TfrmProjectIssueReport"), [] { return new TfrmProjectIssueReport; }},
      {QStringLiteral("TfrmProjectReturnReport"), [] { return new TfrmProjectReturnReport; }},
      {QStringLiteral("TfrmProjectInReport"), [] { return new TfrmProjectInReport; }},
      {QStringLiteral("TfrmMatTransferReport"), [] { return new TfrmMatTransferReport; }},
      {QStringLiteral("TfrmMatCheckReport"), [] { return new TfrmMatCheckReport; }},
  };
}
