#pragma once
// What the package and program-folder tests share: settings the test run must give, and
// the files below a folder.
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

// An environment setting the test cannot run without.
inline QString Need(const char* name) {
  const QString v = qEnvironmentVariable(name);
  if (v.isEmpty()) qFatal("%s is not set", name);
  return v;
}

// Relative names of every file below a folder, sorted.
inline QStringList Listing(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}
