/*
 * Reads an ini file into memory as lines and edits those lines in place, so comments, blank lines
 * and layout survive a write. The constructor loads and normalises the text. Every lookup scans
 * the lines again through FindSection, SectionEnd and FindKey. Writes change only the in-memory
 * lines until UpdateFile saves them, and the free functions wrap one read, or one
 * read-change-save, of a named file.
 */
#include "TIniFile.h"

#include "KorvathError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// ' Key ' matches 'KEY'.
bool SameName(const QString& a, const QString& b) {
  return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
// A trimmed line in square brackets is a header; '[]' is one too, with an empty name.
bool IsHeader(const QString& line, QString* name = nullptr) {
  const QString t = line.trimmed();
  if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
    if (name) *name = t.mid(1, t.size() - 2);
    return true;
  }
  return false;
}
bool IsComment(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}
}  // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {
  QFile f(FFileName);
  // A missing or unreadable file leaves no lines; a later UpdateFile creates the file.
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray data = f.readAll();
  // The UTF-8 byte-order mark is dropped; text that is not valid UTF-8 is read in the local 8-bit
  // encoding instead.
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(data);
  if (utf8.hasError()) text = QString::fromLocal8Bit(data);
  // Line endings become LF, and the empty piece after a final newline is dropped so a load and
  // save adds no blank line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  FLines = text.split(QLatin1Char('\n'));
  if (!FLines.isEmpty() && FLines.last().isEmpty()) FLines.removeLast();
}

// The first matching header wins; later sections of the same name are never read or written.
int TIniFile::FindSection(const QString& section) const {
  QString name;
  for (int i = 0; i < FLines.size(); ++i)
    if (IsHeader(FLines[i], &name) && SameName(name, section)) return i;
  return -1;
}

int TIniFile::SectionEnd(int headerLine) const {
  int i = headerLine + 1;
  while (i < FLines.size() && !IsHeader(FLines[i])) ++i;
  return i;
}

int TIniFile::FindKey(int headerLine, const QString& key, int from) const {
  const int end = SectionEnd(headerLine);
  // from lets a caller resume after a line it has handled; by default the search starts right
  // after the header.
  for (int i = (from < 0 ? headerLine + 1 : from); i < end; ++i) {
    const QString& l = FLines[i];
    if (IsComment(l)) continue;
    const int eq = l.indexOf(QLatin1Char('='));
    // eq > 0: a line beginning with '=' has no key and is skipped.
    if (eq > 0 && SameName(l.left(eq), key)) return i;
  }
  return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const int h = FindSection(section);
  if (h < 0) return def;
  const int k = FindKey(h, key);
  if (k < 0) return def;
  const QString& l = FLines[k];
  // The value is everything after the first '=', so 'a=b=c' reads key a as 'b=c'.
  return l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  const int h = FindSection(section);
  return h >= 0 && FindKey(h, key) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  const int h = FindSection(section);
  if (h < 0) return keys;
  const int end = SectionEnd(h);
  for (int i = h + 1; i < end; ++i) {
    const int eq = FLines[i].indexOf(QLatin1Char('='));
    if (!IsComment(FLines[i]) && eq > 0) keys << FLines[i].left(eq).trimmed();
  }
  return keys;
}

QStringList TIniFile::Sections() const {
  QStringList names;
  QString name;
  for (const QString& l : FLines)
    if (IsHeader(l, &name)) names << name.trimmed();
  return names;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  QString v = value;
  // Line breaks become spaces so a value always stays on one line.
  v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  int h = FindSection(section);
  if (h < 0) {
    // A new section is separated from the text before it by one blank line unless the file already
    // ends blank.
    if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty()) FLines << QString();
    FLines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
    FLines << key.trimmed() + QLatin1Char('=') + v;
    return;
  }
  const int k = FindKey(h, key);
  if (k < 0) {
    // after the last non-blank line of the section
    int end = SectionEnd(h);
    while (end > h + 1 && FLines[end - 1].trimmed().isEmpty()) --end;
    FLines.insert(end, key.trimmed() + QLatin1Char('=') + v);
    return;
  }
  const QString& l = FLines[k];
  // The key keeps its written spelling left of '='; only the value changes.
  FLines[k] = l.left(l.indexOf(QLatin1Char('='))) + QLatin1Char('=') + v;
  // After a removal the next line has moved into index d, so the search for further duplicates
  // restarts there.
  for (int d = FindKey(h, key, k + 1); d >= 0; d = FindKey(h, key, d)) FLines.removeAt(d);
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
  const int h = FindSection(section);
  if (h < 0) return;
  // Removes every occurrence of the key in the first matching section.
  for (int k = FindKey(h, key); k >= 0; k = FindKey(h, key, k)) FLines.removeAt(k);
}

void TIniFile::UpdateFile() {
  QSaveFile f(FFileName);
  if (!f.open(QIODevice::WriteOnly)) throw EKorvathError(QStringLiteral("无法写入文件：") + FFileName);
  // Saved as UTF-8 without a byte-order mark, with CRLF endings and a final line break.
  f.write((FLines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
  if (!f.commit()) throw EKorvathError(QStringLiteral("无法写入文件：") + FFileName);
}

// e.g. '2' and '-1' are on, '0' and '0.0' off, 'True' on, 'yes' off.
bool IniSwitchValue(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  const double n = t.toDouble(&ok);
  if (ok) return n != 0;
  return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString IniReadString(const QString& fileName, const QString& section, const QString& key, const QString& def) {
  return TIniFile(fileName).ReadString(section, key, def);
}

// Each call reads, changes and saves the whole file.
void IniWriteString(const QString& fileName, const QString& section, const QString& key, const QString& value) {
  TIniFile ini(fileName);
  ini.WriteString(section, key, value);
  ini.UpdateFile();
}
