/*
 * Turns a file the user picks into rows of cells. ReadSheetFile peeks at the first 4096 bytes and
 * SheetKindOf chooses a reader: xlsx and xls files go to their own readers, and anything else
 * without a NUL byte is decoded and parsed here as CSV. ReadCsvText splits quoted and unquoted
 * cells, drops empty trailing cells and enforces row, column and cell limits. CellText turns any
 * cell variant into the text a text column stores.
 */
#include "TSheetFile.h"

#include "KorvathApp.h"
#include "KorvathError.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cmath>

namespace {
// The sheet formats' own limits, and what the import reads at most.
constexpr qint64 MaxCsvBytes = 256LL * 1024 * 1024;
constexpr int CsvMaxRows = 1048576;
constexpr int CsvMaxColumns = 16384;
// MaxCells counts every cell endCell appends, empty ones included, so a file made of nothing but
// commas is stopped as well as one with too many rows.
constexpr qint64 MaxCells = 8LL * 1024 * 1024;

QString Label(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

const QByteArray ZipSignature("PK\x03\x04", 4);
const QByteArray OleSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace

TSheetKind SheetKindOf(const QString& fileName, const QByteArray& head) {
  if (head.startsWith(ZipSignature)) return TSheetKind::Xlsx;
  if (head.startsWith(OleSignature)) return TSheetKind::Xls;
  // This test comes before the NUL test because an empty head holds no NUL byte and would
  // otherwise be taken as CSV.
  if (head.isEmpty()) throw EKorvathError(QStringLiteral("文件“%1”是空文件，没有可导入的数据！").arg(Label(fileName)));
  // text has no NUL bytes (UTF-16 text is no comma-separated file either)
  if (!head.contains('\0')) return TSheetKind::Csv;
  throw EKorvathError(QStringLiteral("“%1”不是Excel文件或CSV文件，无法导入！").arg(Label(fileName)));
}

TSheetRows ReadSheetFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw EKorvathError(QStringLiteral("无法打开文件“%1”：%2").arg(Label(fileName), f.errorString()));
  // peek does not move the read position, so the CSV branch can still readAll the whole file from
  // its start.
  switch (SheetKindOf(fileName, f.peek(4096))) {
    // The binary readers open the file again by its name, so this handle is closed first.
    case TSheetKind::Xlsx: f.close(); return ReadXlsxFirstSheet(fileName);
    case TSheetKind::Xls: f.close(); return ReadXlsFirstSheet(fileName);
    case TSheetKind::Csv: break;
  }
  // The size is checked before readAll, so an oversized file is never loaded into memory.
  if (f.size() > MaxCsvBytes)
    throw EKorvathError(QStringLiteral("CSV文件“%1”过大（超过%2MB）！").arg(Label(fileName), QString::number(MaxCsvBytes / 1024 / 1024)));
  return ReadCsvText(fileName, f.readAll());
}

TSheetRows ReadCsvText(const QString& fileName, const QByteArray& bytes) {
  QString text;
  // With a byte-order mark the rest is taken as UTF-8 with no fallback, and invalid bytes become
  // replacement characters instead of an error.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = QString::fromUtf8(bytes.mid(3));
  } else {
    // Stateless decoding lets hasError report an invalid sequence anywhere in the buffer; only
    // then is the same buffer decoded again as GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(bytes);
    if (utf8.hasError()) {
      QStringDecoder gb("GB18030");
      if (!gb.isValid()) throw EKorvathError(QStringLiteral("无法读取GB18030编码的CSV文件“%1”").arg(Label(fileName)));
      text = gb(bytes);
      if (gb.hasError()) throw EKorvathError(QStringLiteral("CSV文件“%1”的编码无法识别（应为UTF-8或GB18030）！").arg(Label(fileName)));
    }
  }
  TSheetRows rows;
  QVariantList row;
  QString cell;
  bool quoted = false, cellStarted = false, wasQuoted = false;
  qint64 cells = 0;
  auto endCell = [&] {
    // The check runs before the append, so a row may hold at most CsvMaxColumns cells; rows.size()
    // + 1 is the 1-based number of the row being built.
    if (row.size() >= CsvMaxColumns) throw EKorvathError(QStringLiteral("CSV文件“%1”第%2行超过%3列！").arg(Label(fileName), QString::number(rows.size() + 1), QString::number(CsvMaxColumns)));
    if (++cells > MaxCells) throw EKorvathError(QStringLiteral("CSV文件“%1”单元格过多（超过%2个）！").arg(Label(fileName), QString::number(MaxCells)));
    // A quoted cell stays a string even when it is empty (a "" cell gives an empty QString), while
    // an unquoted empty cell becomes an invalid QVariant, the readers' mark for an empty cell.
    row << (cell.isEmpty() && !wasQuoted ? QVariant() : QVariant(cell));
    cell.clear();
    cellStarted = wasQuoted = false;
  };
  auto endRow = [&] {
    endCell();
    while (!row.isEmpty() && !row.last().isValid()) row.removeLast();
    if (rows.size() >= CsvMaxRows) throw EKorvathError(QStringLiteral("CSV文件“%1”超过%2行！").arg(Label(fileName), QString::number(CsvMaxRows)));
    rows << row;
    row.clear();
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
        // Inside quotes a doubled quote stands for one quote and a single quote ends the quoting;
        // later characters are still added to the same cell, so "ab"c gives abc.
        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) { cell += c; ++i; }
        else quoted = false;
      } else {
        cell += c;
      }
    } else if (c == QLatin1Char('"') && !cellStarted) {
      quoted = wasQuoted = cellStarted = true;
    } else if (c == QLatin1Char(',')) {
      endCell();
    } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      // \r\n counts as one line break, and a lone \r or \n also ends a row; inside quotes all of
      // them stay in the cell.
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      endRow();
    } else {
      cell += c;
      cellStarted = true;
    }
  }
  if (quoted) throw EKorvathError(QStringLiteral("CSV文件“%1”已损坏：引号没有结束").arg(Label(fileName)));
  // A last line with no line break is still ended here; a file that ends in a break has nothing
  // pending, so no extra empty row is added.
  if (cellStarted || !row.isEmpty() || !cell.isEmpty()) endRow();
  return rows;
}

QString CellText(const QVariant& cell) {
  switch (cell.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(cell.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = cell.toDouble();
      // every whole number a 64-bit integer holds, 16 digits and more included
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate: return DateToStr(cell.toDate());
    case QMetaType::QDateTime: return DateTimeToFullStr(cell.toDateTime());
    case QMetaType::QTime: return TimeToStr(cell.toTime(), true);
    // Only strings and other types that reach this branch are trimmed; the typed cases above are
    // not.
    default: return cell.toString().trimmed();
  }
}
