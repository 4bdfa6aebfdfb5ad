#include "TSheetFile.h"

#include "KorvathApp.h"
#include "KorvathError.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cmath>
#include <freexl.h>

namespace {
// The sheet formats' own limits, and what the import reads at most.
constexpr int XlsMaxRows = 65536;
constexpr int XlsMaxColumns = 256;
constexpr qint64 MaxCsvBytes = 256LL * 1024 * 1024;
constexpr int CsvMaxRows = 1048576;
constexpr int CsvMaxColumns = 16384;
constexpr qint64 MaxCells = 8LL * 1024 * 1024;

QString Label(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

const QByteArray ZipSignature("PK\x03\x04", 4);
const QByteArray OleSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

class TXlsHandle {
public:
  ~TXlsHandle() { if (FHandle) freexl_close(FHandle); }
  const void* FHandle = nullptr;
};

QString XlsError(int code) {
  switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("文字的编码无法识别");
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("找不到文件");
    default: return QStringLiteral("文件结构有误（%1）").arg(code);
  }
}
}  // namespace

TSheetKind SheetKindOf(const QString& fileName, const QByteArray& head) {
  if (head.startsWith(ZipSignature)) return TSheetKind::Xlsx;
  if (head.startsWith(OleSignature)) return TSheetKind::Xls;
  if (head.isEmpty()) throw EKorvathError(QStringLiteral("文件“%1”是空文件，没有可导入的数据！").arg(Label(fileName)));
  // text has no NUL bytes (UTF-16 text is no comma-separated file either)
  if (!head.contains('\0')) return TSheetKind::Csv;
  throw EKorvathError(QStringLiteral("“%1”不是Excel文件或CSV文件，无法导入！").arg(Label(fileName)));
}

TSheetRows ReadSheetFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw EKorvathError(QStringLiteral("无法打开文件“%1”：%2").arg(Label(fileName), f.errorString()));
  switch (SheetKindOf(fileName, f.peek(4096))) {
    case TSheetKind::Xlsx: f.close(); return ReadXlsxFirstSheet(fileName);
    case TSheetKind::Xls: f.close(); return ReadXlsFirstSheet(fileName);
    case TSheetKind::Csv: break;
  }
  if (f.size() > MaxCsvBytes)
    throw EKorvathError(QStringLiteral("CSV文件“%1”过大（超过%2MB）！").arg(Label(fileName)).arg(MaxCsvBytes / 1024 / 1024));
  return ReadCsvText(fileName, f.readAll());
}

TSheetRows ReadXlsFirstSheet(const QString& fileName) {
  TXlsHandle xls;
  const int opened = freexl_open(QFile::encodeName(fileName).constData(), &xls.FHandle);
  if (opened != FREEXL_OK) throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：%2").arg(Label(fileName), XlsError(opened)));
  unsigned int sheets = 0;
  unsigned int password = 0;
  if (freexl_get_info(xls.FHandle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
    throw EKorvathError(QStringLiteral("Excel文件“%1”设有密码，请先取消密码再导入！").arg(Label(fileName)));
  if (freexl_get_info(xls.FHandle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
    throw EKorvathError(QStringLiteral("Excel文件“%1”中没有工作表！").arg(Label(fileName)));
  if (freexl_select_active_worksheet(xls.FHandle, 0) != FREEXL_OK)
    throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：无法读取第一个工作表").arg(Label(fileName)));
  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  if (freexl_worksheet_dimensions(xls.FHandle, &rowCount, &columnCount) != FREEXL_OK)
    throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：无法读取工作表的大小").arg(Label(fileName)));
  if (rowCount > unsigned(XlsMaxRows) || columnCount > XlsMaxColumns || qint64(rowCount) * columnCount > MaxCells)
    throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：工作表的大小（%2行%3列）无效").arg(Label(fileName)).arg(rowCount).arg(columnCount));
  TSheetRows rows;
  rows.reserve(int(rowCount));
  for (unsigned int r = 0; r < rowCount; ++r) {
    QVariantList cells;
    for (unsigned short c = 0; c < columnCount; ++c) {
      FreeXL_CellValue v{};
      if (freexl_get_cell_value(xls.FHandle, r, c, &v) != FREEXL_OK)
        throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：无法读取第%2行第%3列").arg(Label(fileName)).arg(r + 1).arg(c + 1));
      QVariant value;
      switch (v.type) {
        case FREEXL_CELL_INT: value = double(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: value = v.value.double_value; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          if (v.value.text_value) value = QString::fromUtf8(v.value.text_value);
          break;
        case FREEXL_CELL_DATE:
          if (v.value.text_value) value = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
          break;
        case FREEXL_CELL_DATETIME:
          if (v.value.text_value) {
            const QDateTime dt = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            value = dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
          }
          break;
        case FREEXL_CELL_TIME:
          if (v.value.text_value) value = QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("hh:mm:ss"));
          break;
        default: break;
      }
      cells << value;
    }
    while (!cells.isEmpty() && !cells.last().isValid()) cells.removeLast();
    rows << cells;
  }
  return rows;
}

TSheetRows ReadCsvText(const QString& fileName, const QByteArray& bytes) {
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = QString::fromUtf8(bytes.mid(3));
  } else {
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
    if (row.size() >= CsvMaxColumns) throw EKorvathError(QStringLiteral("CSV文件“%1”第%2行超过%3列！").arg(Label(fileName)).arg(rows.size() + 1).arg(CsvMaxColumns));
    if (++cells > MaxCells) throw EKorvathError(QStringLiteral("CSV文件“%1”单元格过多（超过%2个）！").arg(Label(fileName)).arg(MaxCells));
    row << (cell.isEmpty() && !wasQuoted ? QVariant() : QVariant(cell));
    cell.clear();
    cellStarted = wasQuoted = false;
  };
  auto endRow = [&] {
    endCell();
    while (!row.isEmpty() && !row.last().isValid()) row.removeLast();
    if (rows.size() >= CsvMaxRows) throw EKorvathError(QStringLiteral("CSV文件“%1”超过%2行！").arg(Label(fileName)).arg(CsvMaxRows));
    rows << row;
    row.clear();
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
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
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      endRow();
    } else {
      cell += c;
      cellStarted = true;
    }
  }
  if (quoted) throw EKorvathError(QStringLiteral("CSV文件“%1”已损坏：引号没有结束").arg(Label(fileName)));
  if (cellStarted || !row.isEmpty() || !cell.isEmpty()) endRow();
  return rows;
}

QString CellText(const QVariant& cell) {
  switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong: {
      const double d = cell.toDouble();
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate: return DateToStr(cell.toDate());
    case QMetaType::QDateTime: return DateTimeToFullStr(cell.toDateTime());
    case QMetaType::QTime: return TimeToStr(cell.toTime(), true);
    default: return cell.toString().trimmed();
  }
}
