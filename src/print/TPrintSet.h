#pragma once
// Which template a bill window prints with, and the settings file "PrintSet.ini".
//
// "PrintSet.ini" lies in the program folder (its name, sections and keys match without
// regard to letter case): section = the bill window's class name, key "TemplatePath" =
// the full path of the template to use; empty or missing = the default template.
//
// Default templates (folder "Template" beside the program):
//   TfrmMatIn          进仓单(带编码).fr3 / 进仓单(带备注).fr3 / 进仓单.fr3
//   TfrmMatOut         出仓单(带编码).fr3 / 出仓单(带备注).fr3 / 出仓单.fr3
//   TfrmProjectIssue   工程发料单.fr3
//   TfrmProjectReturn  工程退料单.fr3
// A goods receipt or issue takes the "(带编码)" variant when the grid's MaterialCode
// column is visible, else "(带备注)" when DetailRemark is visible, else the plain file.
// Other kinds, and kinds whose default file is gone, print with the built-in generic
// bill layout (GenericBillTemplate). A configured file that does not exist stops the
// print with "找不到打印模板", from a bill window and from a bill list alike.
#include "TPrintReport.h"

#include <QList>
#include <QString>
#include <QStringList>

class TPrintReport;

// The settings file (found regardless of letter case; the name to create when missing).
QString PrintSetFile();
// "TemplatePath" of a bill window class, trimmed; empty when none.
QString ReadTemplatePath(const QString& formClassName);
// Writes the text unchanged (empty = back to the default); throws when it cannot write.
void WriteTemplatePath(const QString& formClassName, const QString& path);

// The default file names of a class (all variants); empty for kinds without one.
QStringList DefaultTemplateNames(const QString& formClassName);
// The default a bill window uses, by the visibility of its grid columns; empty when none.
QString DefaultBillTemplateName(const QString& formClassName, bool materialCodeVisible, bool detailRemarkVisible);
// The default a bill list uses: always the plain file; empty when none.
QString DefaultListTemplateName(const QString& formClassName);

enum class TTemplateSource { Configured, Default, Generic };

struct TTemplateChoice {
  TTemplateSource Source = TTemplateSource::Generic;
  QString FileName;  // empty for Generic
};

// The bill-window rules: a configured path that does not exist raises
// EKorvathError("找不到打印模板"); no path means the default variant; a kind without a
// default, or whose default file is missing, gives Generic.
TTemplateChoice ChooseBillTemplate(const QString& formClassName, bool materialCodeVisible, bool detailRemarkVisible);

// Chooses and loads the bill window's template into the report; a Generic choice loads
// GenericBillTemplate(formClassName, caption). A file that exists but cannot be read
// raises EKorvathError with the reason (nothing printed).
TTemplateSource LoadBillTemplate(TPrintReport& report, const QString& formClassName, bool materialCodeVisible,
                                 bool detailRemarkVisible, const QString& caption);

// The bill-list rule: the configured path, else always the plain default file of the kind;
// otherwise as LoadBillTemplate (a configured file that is gone raises "找不到打印模板", a
// list as much as a bill window; no default prints the generic layout).
TTemplateSource LoadListTemplate(TPrintReport& report, const QString& formClassName, const QString& caption);

// The built-in layout of a bill: the title (meTitle, the caption as its text), the header
// objects of the kind, the rows of frxDBDataset1, totals and the operator lines.
TPrintTemplate GenericBillTemplate(const QString& formClassName, const QString& caption);

// A list print-out: the caption as title, one column per entry, the rows of frxDBDataset1.
struct TPrintListColumn {
  QString Field;   // field name in the row source
  QString Title;   // column title
  int WidthPx = 80;  // width on screen; the columns share the page in that proportion
  TPrintHAlign Align = TPrintHAlign::Left;
};
TPrintTemplate GridListTemplate(const QString& caption, const QList<TPrintListColumn>& columns);

// The layout the shipped default file of that name was made from (进仓单.fr3, …).
TPrintTemplate DefaultBillLayout(const QString& fileName);
