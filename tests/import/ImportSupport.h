#pragma once
// Spreadsheets for the import tests: workbooks written at run time by the xlsx writer,
// workbooks written part by part (for what the writer cannot make), and the checked-in
// fixtures saved by LibreOffice Calc.
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <minizip/zip.h>
#include <xlsxwriter.h>

// A workbook of one sheet; strings, numbers and empty cells (invalid QVariant).
// `inlineStrings` writes the text into the sheet itself instead of a shared table.
inline QString WriteBook(const QString& path, const QList<QVariantList>& rows, bool inlineStrings = false) {
  lxw_workbook_options options{};
  options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "物料");
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) {
      const QVariant& v = rows[r][c];
      if (!v.isValid()) continue;
      if (v.typeId() == QMetaType::QString) worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
      else worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
    }
  return workbook_close(wb) == LXW_NO_ERROR ? path : QString();
}

// A workbook made of the given parts.
inline QString WriteZipParts(const QString& path, const QList<QPair<QString, QByteArray>>& parts) {
  zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!z) return {};
  for (const auto& [name, data] : parts) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(z, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(z, data.constData(), unsigned(data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  return path;
}

// A minimal workbook around the given sheet data (and styles, when given).
inline QString WriteSheetXml(const QString& path, const QByteArray& sheetData, const QByteArray& styles = {}) {
  QList<QPair<QString, QByteArray>> parts{
      {QStringLiteral("xl/workbook.xml"),
       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {QStringLiteral("xl/_rels/workbook.xml.rels"),
       "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}};
  if (!styles.isEmpty()) parts.append({QStringLiteral("xl/styles.xml"), styles});
  return WriteZipParts(path, parts);
}

inline QString FixturePath(const QString& name) {
  return qEnvironmentVariable("KORVATH_SOURCE_DIR") + QStringLiteral("/tests/import/fixtures/") + name;
}
