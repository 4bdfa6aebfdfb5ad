#include "TXlsxReader.h"

#include "KorvathError.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

// A format code shows a date or time when, outside quoted texts, escaped characters and
// bracketed sections (colours, locales, conditions), it uses the letters of dates and
// times; "[h]" and its kin are elapsed times.
TNumberShown NumberShownByCode(const QString& code) {
  bool date = false, time = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == QLatin1Char('"')) {
      i = code.indexOf(QLatin1Char('"'), i + 1);
      if (i < 0) break;
    } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
      ++i;
    } else if (c == QLatin1Char('[')) {
      const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
      if (end < 0) break;
      const QString inside = code.mid(i + 1, end - i - 1).toLower();
      if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() && QStringLiteral("hms").contains(inside[0])) time = true;
      i = end;
    } else if (c == QLatin1Char(';')) {
      break;  // the first section decides
    } else {
      const QChar l = c.toLower();
      if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('m')) date = true;
      else if (l == QLatin1Char('h') || l == QLatin1Char('s')) time = true;
    }
  }
  // "m" alone next to hours or seconds is minutes
  if (time && date && !code.contains(QLatin1Char('y'), Qt::CaseInsensitive) && !code.contains(QLatin1Char('d'), Qt::CaseInsensitive))
    date = false;
  if (date && time) return TNumberShown::DateTime;
  if (date) return TNumberShown::Date;
  if (time) return TNumberShown::Time;
  return TNumberShown::Number;
}

// The built-in formats (ids below 164) that show dates or times, the East Asian ones
// included.
TNumberShown NumberShownByBuiltIn(int id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
    return TNumberShown::Date;
  if (id == 22) return TNumberShown::DateTime;
  if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47)) return TNumberShown::Time;
  return TNumberShown::Number;
}

// A serial number of the workbook's date system as what its format shows.
QVariant SerialAsShown(double serial, TNumberShown shown, bool date1904) {
  // serials beyond 9999-12-31 or before the epoch stay numbers
  if (!(serial >= 0 && serial < 2958466)) return serial;
  const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  qint64 days = qint64(serial);
  qint64 ms = qRound64((serial - double(days)) * 86400000.0);
  if (ms >= 86400000) { ++days; ms -= 86400000; }
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
  switch (shown) {
    case TNumberShown::Date: return epoch.addDays(days);
    case TNumberShown::Time: return time;
    case TNumberShown::DateTime: return QDateTime(epoch.addDays(days), time);
    case TNumberShown::Number: break;
  }
  return serial;
}

// The zip container is read with the system minizip, the same library the
// spreadsheet writer uses, so the two never disagree about zip symbols.
namespace {
// What a worksheet can hold (the format's own limits) and what the reader accepts
// beyond that: a part of the package is at most 256 MB inflated, and a sheet at most
// eight million cells counted as the reader lays them out (rows times their widths).
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;
constexpr qint64 MaxEntryBytes = 256LL * 1024 * 1024;
constexpr qint64 MaxCells = 8LL * 1024 * 1024;

QString Label(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

[[noreturn]] void Damaged(const QString& fileName, const QString& what) {
  throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：%2").arg(Label(fileName), what));
}

class TZip {
public:
  explicit TZip(const QString& fileName)
      : FFileName(fileName), FHandle(unzOpen64(QFile::encodeName(fileName).constData())) {}
  ~TZip() { if (FHandle) unzClose(FHandle); }
  bool IsOpen() const { return FHandle != nullptr; }
  unzFile Handle() const { return FHandle; }
  const QString& FileName() const { return FFileName; }

private:
  QString FFileName;
  unzFile FHandle;
};

QByteArray ReadEntry(TZip& zip, const QString& name, bool required) {
  if (unzLocateFile(zip.Handle(), name.toUtf8().constData(), 1) != UNZ_OK) {
    if (required)
      throw EKorvathError(QStringLiteral("“%1”不是有效的Excel文件：缺少%2").arg(Label(zip.FileName()), name));
    return {};
  }
  // the size the directory declares is checked before anything is inflated, and the
  // inflated data may not grow past it
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip.Handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    Damaged(zip.FileName(), QStringLiteral("无法读取%1的目录信息").arg(name));
  if (info.uncompressed_size > quint64(MaxEntryBytes))
    Damaged(zip.FileName(), QStringLiteral("%1过大（%2字节）").arg(name, QString::number(info.uncompressed_size)));
  if (unzOpenCurrentFile(zip.Handle()) != UNZ_OK)
    throw EKorvathError(QStringLiteral("无法读取Excel文件“%1”的内容：%2").arg(Label(zip.FileName()), name));
  const qint64 declared = qint64(info.uncompressed_size);
  QByteArray data;
  data.reserve(int(qMin<qint64>(declared, 16 * 1024 * 1024)));
  char buf[65536];
  int n;
  while ((n = unzReadCurrentFile(zip.Handle(), buf, sizeof buf)) > 0) {
    if (data.size() + n > declared) {
      unzCloseCurrentFile(zip.Handle());
      Damaged(zip.FileName(), QStringLiteral("%1的实际大小与目录不符").arg(name));
    }
    data.append(buf, n);
  }
  const int closed = unzCloseCurrentFile(zip.Handle());  // also checks the CRC
  if (n < 0 || closed != UNZ_OK) Damaged(zip.FileName(), QStringLiteral("%1的压缩数据有误，无法解压").arg(name));
  return data;
}

// Column index (0-based) of a cell reference such as "AB12": one to three letters A–Z
// (either case) up to XFD followed by the row digits; -1 when the reference is not one.
int ColumnOf(QStringView ref) {
  int col = 0;
  qsizetype i = 0;
  for (; i < ref.size(); ++i) {
    const char16_t ch = ref[i].unicode();
    int digit;
    if (ch >= u'A' && ch <= u'Z') digit = ch - u'A' + 1;
    else if (ch >= u'a' && ch <= u'z') digit = ch - u'a' + 1;
    else break;
    if (i >= 3) return -1;  // four letters are past XFD already
    col = col * 26 + digit;
  }
  if (i == 0 || col > MaxColumns) return -1;
  return col - 1;
}

// Text of a string item (<si> or <is>): the texts of all its runs, without the phonetic
// guide (<rPh>) that East Asian spreadsheets add. The reader stands on the item's start.
QString ReadStringItem(QXmlStreamReader& x) {
  const QString item = x.name().toString();
  QString text;
  int phonetic = 0;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement) {
      if (x.name() == QLatin1String("rPh")) ++phonetic;
      else if (x.name() == QLatin1String("t") && phonetic == 0) text += x.readElementText();
    } else if (t == QXmlStreamReader::EndElement) {
      if (x.name() == QLatin1String("rPh")) --phonetic;
      else if (x.name() == item) break;
    }
  }
  return text;
}

// How each cell style (the "s" of a cell, an index into cellXfs) shows numbers.
QList<TNumberShown> ReadCellStyles(const QByteArray& styles) {
  QHash<int, TNumberShown> custom;
  QList<TNumberShown> shown;
  QXmlStreamReader x(styles);
  bool inCellXfs = false;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement) {
      if (x.name() == QLatin1String("numFmt")) {
        const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
        custom.insert(id, NumberShownByCode(x.attributes().value(QLatin1String("formatCode")).toString()));
      } else if (x.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && x.name() == QLatin1String("xf")) {
        if (shown.size() >= MaxColumns * 4) break;  // the format allows 64000 styles
        const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
        shown << (custom.contains(id) ? custom.value(id) : NumberShownByBuiltIn(id));
      }
    } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
  return shown;  // a damaged styles part shows numbers as numbers
}

QString FirstSheetPath(TZip& zip) {
  // workbook.xml names the first sheet's relation id; the relations give its file.
  const QByteArray wb = ReadEntry(zip, QStringLiteral("xl/workbook.xml"), true);
  QString rid;
  QXmlStreamReader x(wb);
  while (!x.atEnd() && rid.isEmpty())
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
      for (const auto& a : x.attributes())
        if (a.name() == QLatin1String("id")) rid = a.value().toString();
  const QByteArray rels = ReadEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), false);
  QXmlStreamReader r(rels);
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship") &&
        r.attributes().value(QLatin1String("Id")) == rid) {
      QString target = r.attributes().value(QLatin1String("Target")).toString();
      if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
      return QStringLiteral("xl/") + target;
    }
  return QStringLiteral("xl/worksheets/sheet1.xml");
}
}  // namespace

TSheetRows ReadXlsxFirstSheet(const QString& fileName) {
  TZip zip(fileName);
  if (!zip.IsOpen()) throw EKorvathError(QStringLiteral("不是有效的Excel文件：") + Label(fileName));
  QStringList shared;
  // a workbook without shared strings (inline strings only) has no such part
  if (const QByteArray ss = ReadEntry(zip, QStringLiteral("xl/sharedStrings.xml"), false); !ss.isEmpty()) {
    QXmlStreamReader x(ss);
    while (!x.atEnd())
      if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) shared << ReadStringItem(x);
    if (x.hasError()) Damaged(fileName, x.errorString());
  }
  // number formats: a date cell holds a serial number that its style shows as a date
  const QList<TNumberShown> styles = ReadCellStyles(ReadEntry(zip, QStringLiteral("xl/styles.xml"), false));
  const bool date1904 = [&] {
    QXmlStreamReader w(ReadEntry(zip, QStringLiteral("xl/workbook.xml"), true));
    while (!w.atEnd())
      if (w.readNext() == QXmlStreamReader::StartElement && w.name() == QLatin1String("workbookPr")) {
        const auto v = w.attributes().value(QLatin1String("date1904"));
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      }
    return false;
  }();
  const QByteArray sheet = ReadEntry(zip, FirstSheetPath(zip), true);
  TSheetRows rows;
  QXmlStreamReader x(sheet);
  int rowIndex = -1;
  qint64 cellsLaidOut = 0;  // sum of the widths of the rows built so far
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t != QXmlStreamReader::StartElement) continue;
    if (x.name() == QLatin1String("row")) {
      const auto attr = x.attributes().value(QLatin1String("r"));
      if (attr.isEmpty()) {
        ++rowIndex;
      } else {
        bool ok = false;
        const int r = attr.toInt(&ok);
        if (!ok || r < 1 || r > MaxRows)
          Damaged(fileName, QStringLiteral("行号“%1”无效（应为1至%2）").arg(attr.left(40).toString(), QString::number(MaxRows)));
        rowIndex = r - 1;
      }
      if (rowIndex >= MaxRows) Damaged(fileName, QStringLiteral("超过%1行").arg(MaxRows));
      while (rows.size() <= rowIndex) rows.append(QVariantList());
    } else if (x.name() == QLatin1String("c") && rowIndex >= 0) {
      const QString ref = x.attributes().value(QLatin1String("r")).toString();
      const QString type = x.attributes().value(QLatin1String("t")).toString();
      const int style = x.attributes().value(QLatin1String("s")).toInt();
      int col;
      if (ref.isEmpty()) {
        col = int(rows[rowIndex].size());
        if (col >= MaxColumns) Damaged(fileName, QStringLiteral("第%1行超过%2列").arg(rowIndex + 1).arg(MaxColumns));
      } else {
        col = ColumnOf(ref);
        if (col < 0) Damaged(fileName, QStringLiteral("单元格引用“%1”无效").arg(ref.left(40)));
      }
      QVariant value;
      while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("is")) {
          value = ReadStringItem(x);  // inline text, in one or several runs
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
          const QString text = x.readElementText();
          if (type == QLatin1String("s")) value = shared.value(text.toInt());
          else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || type == QLatin1String("e")) value = text;
          else if (type == QLatin1String("b")) value = text == QLatin1String("1");
          else if (type == QLatin1String("d")) {
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            value = !dt.isValid() ? QVariant(text) : dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
          } else {
            bool ok = false;
            const double d = text.toDouble(&ok);
            if (!ok) value = text;
            else if (style >= 0 && style < styles.size() && styles[style] != TNumberShown::Number) value = SerialAsShown(d, styles[style], date1904);
            else value = d;
          }
        }
      }
      QVariantList& cells = rows[rowIndex];
      if (cells.size() <= col) {
        cellsLaidOut += col + 1 - cells.size();
        if (cellsLaidOut > MaxCells) Damaged(fileName, QStringLiteral("单元格过多（超过%1个）").arg(MaxCells));
        cells.resize(col + 1);
      }
      cells[col] = value;
    }
  }
  if (x.hasError()) Damaged(fileName, x.errorString());
  return rows;
}
