#pragma once
// Ini files of the program: UTF-8 text, "[Section]" headers and "key=value" lines.
// Section and key names match without regard to letter case and surrounding blanks;
// values are trimmed when read. A write replaces the existing entry in place (and
// drops later duplicates of it), appends a missing key at the end of its section and
// a missing section at the end of the file; saving is atomic.
#include <QString>
#include <QStringList>

class TIniFile {
public:
  explicit TIniFile(QString fileName);  // reads the file if it exists
  const QString& FileName() const { return FFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // Keys of a section in file order, as written in the file (trimmed).
  QStringList ReadSection(const QString& section) const;
  QStringList Sections() const;
  void WriteString(const QString& section, const QString& key, const QString& value);
  void DeleteKey(const QString& section, const QString& key);
  // Writes the file atomically; throws EKorvathError when it cannot be written.
  void UpdateFile();

private:
  int FindSection(const QString& section) const;  // index of the header line or -1
  int SectionEnd(int headerLine) const;            // first line after the section
  int FindKey(int headerLine, const QString& key, int from = -1) const;

  QString FFileName;
  QStringList FLines;
};

// Switch texts: a non-zero number or "True" (any case) is on; anything else off.
bool IniSwitchValue(const QString& text);

// One read or one write on a named file (opened and closed again).
QString IniReadString(const QString& fileName, const QString& section, const QString& key, const QString& def = {});
void IniWriteString(const QString& fileName, const QString& section, const QString& key, const QString& value);
