#pragma once
// TPrintReport: the report object through which bills and lists print.
//
// How a bill window prints (PreparePrint, then preview or print):
//
//   TPrintReport report;                               // one per window, kept between prints
//   report.SetDataSource(VTableDetail);                // the rows, as "frxDBDataset1"
//   LoadBillTemplate(report, "TfrmMatIn",              // TPrintSet.h: PrintSet.ini, then the
//                    materialCodeVisible,               // default variant by the grid's visible
//                    detailRemarkVisible, "进仓单");    // columns; throws "找不到打印模板"
//   if (auto* m = report.FindText("meTitle")) {        // objects a template lacks are skipped
//     m->SetText(" " + App->FUserName + "进仓单 ");
//     m->SetAutoWidth(true);
//   }
//   report.SetText("meTotal", FormatMoney(total));     // "%.2m"; FormatFloatPattern(v, "#.00")
//   report.SetText("meTotalGreat", MoneyToChinese(true, total));
//   report.Preview(this);   // or report.Print(this), or report.ExportPdf(fileName)
//
// A bill list loads with LoadListTemplate(report, "TfrmMatOut", "出仓单") instead (always
// the plain default); a list print-out of a grid's visible columns is
// LoadGridListTemplate(report, grid, caption) (TPrintReportUi.h). The template dialog is
// TfrmPrintSet (TfrmBasePrintSet.h) and the designer TfrmPrintDesigner, also opened by
// report.Design(parent).
//
// Field references in texts ([frxDBDataset1."MoneySubTotal"]) find the model's column by
// its header text at Qt::UserRole, else Qt::DisplayRole, without regard to letter case.
// Prepare() gives the laid-out pages (positioned texts in millimetres) without painting.
#include "TPrintFormat.h"
#include "TPrintLayout.h"
#include "TPrintTemplate.h"

#include <QPointer>
#include <QString>

class QAbstractItemModel;
class QPagedPaintDevice;
class QWidget;

class TPrintReport {
public:
  TPrintReport() = default;

  // --- the template -------------------------------------------------------------------
  // Empties the report, then reads the file. A missing or broken file leaves the report
  // empty and returns false; ErrorText() then says why, in Chinese. The file name is kept
  // either way, so the designer saves to it.
  bool LoadFromFile(const QString& fileName);
  // Writes the template (atomically) and remembers the name; throws EKorvathError.
  void SaveToFile(const QString& fileName);
  void Clear();  // empty report, no file name
  bool IsEmpty() const { return FTemplate.IsEmpty(); }
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  const QString& ErrorText() const { return FErrorText; }
  TPrintTemplate& Template() { return FTemplate; }
  const TPrintTemplate& Template() const { return FTemplate; }
  void SetTemplate(const TPrintTemplate& tpl) { FTemplate = tpl; }

  // The text object of that name (letter case ignored), or nullptr when the template has none.
  TPrintObject* FindText(const QString& name) const { return FTemplate.FindText(name); }
  // Sets the text of a named object when the template has it; false when it has not.
  bool SetText(const QString& name, const QString& text);

  // --- the rows -----------------------------------------------------------------------
  // Binds a row source (not owned; any item model, TMemTable included) to a dataset name.
  // nullptr unbinds it.
  void SetDataSource(const QAbstractItemModel* model, const QString& name = QLatin1String(BillDataSetName));
  const QAbstractItemModel* DataSource(const QString& name = QLatin1String(BillDataSetName)) const;
  QStringList DataSetNames() const;
  // Field names of a bound source (for the designer's field list).
  QStringList FieldNames(const QString& name = QLatin1String(BillDataSetName)) const;

  // --- output -------------------------------------------------------------------------
  // The pages as they print ([Date] and [Time] from the message service's clock).
  TPrintLayout Prepare() const;
  // Paints every page on a printer or PDF writer; false when the device refused.
  bool RenderTo(QPagedPaintDevice* device) const;
  // Writes a PDF file; throws EKorvathError when the file cannot be written.
  void ExportPdf(const QString& fileName) const;

  // --- windows (TPrintReportUi.cpp) ---------------------------------------------------
  // The preview window (QPrintPreviewDialog), modal; the user prints from it.
  void Preview(QWidget* parent = nullptr);
  // The print dialog, then printing; false when the user cancelled.
  bool Print(QWidget* parent = nullptr);
  // The template designer, modal, on this report.
  void Design(QWidget* parent = nullptr);

private:
  TPrintTemplate FTemplate;
  QString FFileName;
  QString FErrorText;
  QList<QPair<QString, QPointer<const QAbstractItemModel>>> FSources;
};
