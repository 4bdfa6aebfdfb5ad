#include "TXlsxReader.h"

#include "KorvathError.h"

#include <QFile>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

// The zip container is read with the system minizip, the same library the
// spreadsheet writer uses, so the two never disagree about zip symbols.
namespace {
class TZip {
public:
  explicit TZip(const QString& fileName) : FHandle(unzOpen64(QFile::encodeName(fileName).constData())) {}
  ~TZip() { if (FHandle) unzClose(FHandle); }
  bool IsOpen() const { return FHandle != nullptr; }
  unzFile Handle() const { return FHandle; }

private:
  unzFile FHandle;
};

QByteArray ReadEntry(TZip& zip, const QString& name, bool required) {
  if (unzLocateFile(zip.Handle(), name.toUtf8().constData(), 1) != UNZ_OK) {
    if (required) throw EKorvathError(QStringLiteral("不是有效的Excel文件：缺少") + name);
    return {};
  }
  if (unzOpenCurrentFile(zip.Handle()) != UNZ_OK) throw EKorvathError(QStringLiteral("无法读取Excel文件内容：") + name);
  QByteArray data;
  char buf[65536];
  int n;
  while ((n = unzReadCurrentFile(zip.Handle(), buf, sizeof buf)) > 0) data.append(buf, n);
  unzCloseCurrentFile(zip.Handle());
  if (n < 0) throw EKorvathError(QStringLiteral("Excel文件已损坏：") + name);
  return data;
}

int ColumnOf(const QString& ref) {
  int col = 0;
  for (QChar ch : ref) {
    if (!ch.isLetter()) break;
    col = col * 26 + (ch.toUpper().unicode() - 'A' + 1);
  }
  return col - 1;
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
  if (!zip.IsOpen()) throw EKorvathError(QStringLiteral("不是有效的Excel文件：") + fileName);
  QStringList shared;
  {
    const QByteArray ss = ReadEntry(zip, QStringLiteral("xl/sharedStrings.xml"), false);
    QXmlStreamReader x(ss);
    QString current;
    bool inSi = false;
    while (!x.atEnd()) {
      const auto t = x.readNext();
      if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) { inSi = true; current.clear(); }
      else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("t") && inSi) current += x.readElementText();
      else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) { shared << current; inSi = false; }
    }
    if (x.hasError()) throw EKorvathError(QStringLiteral("Excel文件已损坏：") + x.errorString());
  }
  const QByteArray sheet = ReadEntry(zip, FirstSheetPath(zip), true);
  TSheetRows rows;
  QXmlStreamReader x(sheet);
  int rowIndex = -1;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t != QXmlStreamReader::StartElement) continue;
    if (x.name() == QLatin1String("row")) {
      bool ok = false;
      const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
      rowIndex = ok ? r - 1 : rowIndex + 1;
      while (rows.size() <= rowIndex) rows.append(QVariantList());
    } else if (x.name() == QLatin1String("c") && rowIndex >= 0) {
      const QString ref = x.attributes().value(QLatin1String("r")).toString();
      const QString type = x.attributes().value(QLatin1String("t")).toString();
      int col = ref.isEmpty() ? int(rows[rowIndex].size()) : ColumnOf(ref);
      QVariant value;
      while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
          const QString text = x.readElementText();
          if (type == QLatin1String("s")) value = shared.value(text.toInt());
          else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) value = text;
          else if (type == QLatin1String("b")) value = text == QLatin1String("1");
          else {
            bool ok = false;
            const double d = text.toDouble(&ok);
            value = ok ? QVariant(d) : QVariant(text);
          }
        }
      }
      QVariantList& cells = rows[rowIndex];
      while (cells.size() <= col) cells.append(QVariant());
      cells[col] = value;
    }
  }
  if (x.hasError()) throw EKorvathError(QStringLiteral("Excel文件已损坏：") + x.errorString());
  return rows;
}
