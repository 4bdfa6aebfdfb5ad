/*
 * Shows the report's preview, print and designer dialogs through RunModal, which uses an installed
 * FormHost runModal hook instead of exec, and builds list print-out columns from a table view.
 * Preview and Print set the printer from the template's page, lay the report out once with
 * Prepare, and paint that layout for the page range the dialog reports.
 */
#include "TPrintReportUi.h"

#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TPrintReport.h"
#include "TfrmPrintDesigner.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

namespace {

int RunModal(QDialog* dialog) {
  if (FormHost().runModal) return FormHost().runModal(dialog);
  return dialog->exec();
}

void SetupPrinter(QPrinter& printer, const TPrintReport& report) {
  const TPrintPage& p = report.Template().Page;
  // Full page with zero margins puts the painter's origin at the paper's corner.
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(QPageSize(QSizeF(p.PaperWidth, p.PaperHeight), QPageSize::Millimeter),
                                    p.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter));
  QString name = report.Template().Name;
  if (name.isEmpty()) name = QFileInfo(report.FileName()).completeBaseName();
  printer.setDocName(name.isEmpty() ? QStringLiteral("Korvath") : name);
}

}  // namespace

void TPrintReport::Preview(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetupPrinter(printer, *this);
  const TPrintLayout layout = Prepare();
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("frmPrintPreview"));
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  dialog.resize(900, 760);
  // The layout is captured by reference and outlives the modal dialog; a page range of 0 means all
  // pages, which RenderLayout reads as the first or the last page.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&layout](QPrinter* p) {
    p->setFullPage(true);
    RenderLayout(p, layout, p->fromPage(), p->toPage());
  });
  RunModal(&dialog);
}

bool TPrintReport::Print(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetupPrinter(printer, *this);
  const TPrintLayout layout = Prepare();
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("dlgPrint"));
  dialog.setWindowTitle(QStringLiteral("打印"));
  // At least 1, so an empty layout still gives the dialog the valid range 1..1.
  dialog.setMinMax(1, qMax(1, layout.PageCount()));
  // Cancelling is the only path that returns false; a render failure throws below.
  if (RunModal(&dialog) != QDialog::Accepted) return false;
  printer.setFullPage(true);
  if (!RenderLayout(&printer, layout, printer.fromPage(), printer.toPage()))
    throw EKorvathError(QStringLiteral("打印失败：无法使用所选打印机。"));
  return true;
}

void TPrintReport::Design(QWidget* parent) {
  TfrmPrintDesigner designer(this, parent);
  RunModal(&designer);
}

QList<TPrintListColumn> GridPrintColumns(const QTableView* grid) {
  QList<TPrintListColumn> columns;
  const QAbstractItemModel* model = grid ? grid->model() : nullptr;
  if (!model) return columns;
  const QHeaderView* header = grid->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int c = header->logicalIndex(visual);
    // Hidden and zero-width columns are skipped, and columns follow the header's visual order.
    if (c < 0 || grid->isColumnHidden(c) || header->sectionSize(c) <= 0) continue;
    TPrintListColumn col;
    col.Title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    col.Field = model->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
    if (col.Field.isEmpty()) col.Field = col.Title;
    if (col.Field.isEmpty()) continue;
    col.WidthPx = header->sectionSize(c);
    if (model->rowCount() > 0) {
      const QVariant align = model->data(model->index(0, c), Qt::TextAlignmentRole);
      const Qt::Alignment a(align.toInt());
      double number = 0;
      const QVariant value = model->data(model->index(0, c), Qt::EditRole);
      // Only the first row decides: an explicit alignment wins (AlignRight|AlignVCenter gives
      // Right); with none, a non-string numeric value gives Right, and anything else stays Left.
      if (align.isValid())
        col.Align = a & Qt::AlignRight ? TPrintHAlign::Right : a & Qt::AlignHCenter ? TPrintHAlign::Center : TPrintHAlign::Left;
      else if (value.typeId() != QMetaType::QString && PrintValueNumber(value, &number))
        col.Align = TPrintHAlign::Right;  // numbers line up on the right unless the grid says otherwise
    }
    columns << col;
  }
  return columns;
}

void LoadGridListTemplate(TPrintReport& report, const QTableView* grid, const QString& caption) {
  // Drops the old file name and error text along with the template.
  report.Clear();
  report.SetTemplate(GridListTemplate(caption, GridPrintColumns(grid)));
  // Binds under the default dataset name; a null grid unbinds it.
  report.SetDataSource(grid ? grid->model() : nullptr);
}
