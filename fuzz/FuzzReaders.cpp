#include "FuzzReaders.h"

#include "TMaterialLayout.h"

#include "DatabaseObjects.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "TGridLayout.h"
#include "TIniFile.h"
#include "TMemTable.h"
#include "TPrintReport.h"
#include "TPrintSet.h"
#include "TSheetFile.h"
#include "TXlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> gFolder;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "reader result out of bounds: %s\n", what);
  std::abort();
}

QString Put(const QString& relativeName, const QByteArray& data) {
  const QString path = AppPath() + relativeName;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) Broken("cannot write the input file");
  f.write(data);
  f.close();
  return path;
}

void Remove(const QString& relativeName) { QFile::remove(AppPath() + relativeName); }

// A spreadsheet for the import: the first sheet's cells.
void ReadXlsx(TReaderOutcome& out, const QByteArray& data) {
  out.File = Put(QStringLiteral("导入.xlsx"), data);
  const TSheetRows rows = ReadXlsxFirstSheet(out.File);
  if (rows.size() > 1048576) Broken("more rows than a sheet holds");
  for (const QVariantList& r : rows)
    if (r.size() > 16384) Broken("more columns than a sheet holds");
}

// A spreadsheet for the import given as .xls or .csv: read as the import window reads
// any file (the reader chosen by the bytes), then every cell as the import takes it.
void ReadImportSheet(TReaderOutcome& out, const QByteArray& data, const QString& name, int maxRows, int maxColumns) {
  out.File = Put(name, data);
  const TSheetRows rows = ReadSheetFile(out.File);
  if (rows.size() > maxRows) Broken("more rows than a sheet holds");
  for (const QVariantList& r : rows) {
    if (r.size() > maxColumns) Broken("more columns than a sheet holds");
    for (const QVariant& cell : r) CellText(cell);
  }
}

// Korvath.ini as the program reads it at start, then every entry through the ini class.
void ReadIni(TReaderOutcome& out, const QByteArray& data) {
  out.File = Put(QStringLiteral("Korvath.ini"), data);
  InitApp();
  TIniFile ini(AppIniFile());
  for (const QString& section : ini.Sections())
    for (const QString& key : ini.ReadSection(section)) IniSwitchValue(ini.ReadString(section, key));
  // a write and a read back of what was written, on whatever the file held
  ini.WriteString(QStringLiteral("Options"), QStringLiteral("Probe"), QStringLiteral("a=b;\"'\\"));
  if (ini.ReadString(QStringLiteral("options"), QStringLiteral("PROBE")) != QStringLiteral("a=b;\"'\\"))
    Broken("ini value not read back as written");
}

// PrintSet.ini: the template path of a bill window, written and read back.
void ReadPrintSet(TReaderOutcome& out, const QByteArray& data) {
  out.File = Put(QStringLiteral("PrintSet.ini"), data);
  ReadTemplatePath(QStringLiteral("TfrmMatIn"));
  const QString path = QStringLiteral("/模板/进仓单 (新).fr3");
  WriteTemplatePath(QStringLiteral("TfrmMatIn"), path);
  if (ReadTemplatePath(QStringLiteral("TfrmMatIn")) != path) Broken("template path not read back as written");
}

// The layout of a list window's grid, applied as a window applies it.
void ReadGridFormat(TReaderOutcome& out, const QByteArray& data) {
  out.File = Put(QStringLiteral("GridFormat/TfrmMatIn/dbgDetail.xml"), data);
  const QString path = GridLayoutFile(QStringLiteral("TfrmMatIn"), QStringLiteral("dbgDetail"));
  ReadGridLayoutRows(path);
  QList<TGridColumn> columns;
  try {
    ReadGridLayout(path, columns);
  } catch (const EKorvathError&) {
    // the window keeps the columns read before the fault
    TGridColumnsModel partial;
    partial.SetColumns(columns);
    if (partial.VisibleWidth() < 0) Broken("negative visible width");
    throw;
  }
  TGridColumnsModel model;
  model.SetColumns(columns);
  const int w = model.VisibleWidth();
  if (w < 0) Broken("negative visible width");
  for (const TGridColumn& c : columns)
    if (c.Width > GridMaxColumnWidth) Broken("column wider than a layout may give");
}

// The material editor's layout file, read as the editor reads it before it moves anything.
void ReadCrf(TReaderOutcome& out, const QByteArray& data) {
  out.File = Put(QStringLiteral("TfrmMaterial.crf"), data);
  const QMap<QString, TControlLayout> controls = ReadMaterialLayout(out.File);
  for (const TControlLayout& c : controls) {
    const QRect& g = c.Geometry;
    if (g.width() < 1 || g.height() < 1 || g.width() > kLayoutMaxSize || g.height() > kLayoutMaxSize) Broken("control size beyond the limits");
    if (qAbs(g.x()) > kLayoutMaxPosition || qAbs(g.y()) > kLayoutMaxPosition) Broken("control position beyond the limits");
    if (g.right() < g.left() || g.bottom() < g.top()) Broken("control edges overflow");
  }
}

// The default template of the goods receipt, loaded and laid out with a few rows.
void ReadTemplate(TReaderOutcome& out, const QByteArray& data) {
  Remove(QStringLiteral("PrintSet.ini"));
  out.File = Put(QStringLiteral("Template/进仓单.fr3"), data);
  TMemTable rows;
  rows.AddField(QStringLiteral("MaterialName"), TFieldType::String);
  rows.AddField(QStringLiteral("Amount"), TFieldType::Float);
  rows.AddField(QStringLiteral("MoneySubtotal"), TFieldType::Float);
  for (int i = 0; i < 3; ++i) {
    rows.Append();
    rows.SetFieldValue(QStringLiteral("MaterialName"), QStringLiteral("物料%1").arg(i + 1));
    rows.SetFieldValue(QStringLiteral("Amount"), 2.5 * i);
    rows.SetFieldValue(QStringLiteral("MoneySubtotal"), 10.0 * i);
    rows.Post();
  }
  TPrintReport report;
  report.SetDataSource(&rows);
  LoadBillTemplate(report, QStringLiteral("TfrmMatIn"), false, false, QStringLiteral("进仓单"));
  report.SetText(QStringLiteral("meTitle"), QStringLiteral(" 进仓单 "));
  report.Prepare();
}

// The scripts that create the views and the initial data.
void ReadSqlScripts(TReaderOutcome& out, const QByteArray& data) {
  out.File = Put(QStringLiteral("SQLScript/vwMat.sql"), data);
  Put(QStringLiteral("SQLScript/procInitialize.sql"), data);
  InitializeProcedureSQL(QXDBT_MYSQL);
  InitializeProcedureSQL(QXDBT_SQLITE);
  ViewSQL(QStringLiteral("vwMat"));
}
}  // namespace

const QStringList& FuzzReaderNames() {
  static const QStringList names{QStringLiteral("xlsx"),       QStringLiteral("ini"),      QStringLiteral("printset"),
                                 QStringLiteral("gridlayout"), QStringLiteral("template"), QStringLiteral("sqlscript"),
                                 QStringLiteral("xls"),        QStringLiteral("csv"),      QStringLiteral("crf")};
  return names;
}

void FuzzSetUp() {
  gFolder = std::make_unique<QTemporaryDir>();
  if (!gFolder->isValid()) Broken("no temporary program folder");
  SetAppPath(gFolder->path());
  InitApp();
}

TReaderOutcome RunReader(const QString& reader, const QByteArray& data) {
  TReaderOutcome out;
  try {
    if (reader == QLatin1String("xlsx")) ReadXlsx(out, data);
    else if (reader == QLatin1String("ini")) ReadIni(out, data);
    else if (reader == QLatin1String("printset")) ReadPrintSet(out, data);
    else if (reader == QLatin1String("gridlayout")) ReadGridFormat(out, data);
    else if (reader == QLatin1String("template")) ReadTemplate(out, data);
    else if (reader == QLatin1String("sqlscript")) ReadSqlScripts(out, data);
    // a sheet can be as large as the .xlsx format allows, whatever the file is
    else if (reader == QLatin1String("xls")) ReadImportSheet(out, data, QStringLiteral("导入.xls"), 1048576, 16384);
    else if (reader == QLatin1String("csv")) ReadImportSheet(out, data, QStringLiteral("导入.csv"), 1048576, 16384);
    else if (reader == QLatin1String("crf")) ReadCrf(out, data);
    else Broken("unknown reader");
  } catch (const EKorvathError& e) {
    out.Refused = true;
    out.Message = e.Message();
  }
  return out;
}
