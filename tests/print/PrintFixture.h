#pragma once
// Shared pieces of the print tests: the shipped templates, a bill's rows, PDF text.
#include "TMemTable.h"
#include "TPrintReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

inline QString ShippedTemplateDir() {
  return qEnvironmentVariable("KORVATH_SOURCE_DIR") + QStringLiteral("/resources/Template/");
}

inline QString ShippedTemplate(const QString& name) { return ShippedTemplateDir() + name; }

// Copies the shipped templates into <folder>/Template (a program folder of a test).
inline void CopyShippedTemplates(const QString& folder) {
  QDir().mkpath(folder + QStringLiteral("/Template"));
  for (const QString& f : QDir(ShippedTemplateDir()).entryList(QDir::Files))
    QFile::copy(ShippedTemplateDir() + f, folder + QStringLiteral("/Template/") + f);
}

// The detail table of a bill window with `rows` lines. Field "MoneySubTotal" is spelt as
// the lists spell it; the templates read "MoneySubtotal".
inline void FillBillRows(TMemTable& t, int rows, const QString& longNameAtRow = {}, int longRow = -1) {
  t.AddField(QStringLiteral("MaterialCode"), TFieldType::String);
  t.AddField(QStringLiteral("MaterialName"), TFieldType::String);
  t.AddField(QStringLiteral("ModelName"), TFieldType::String);
  t.AddField(QStringLiteral("UnitName"), TFieldType::String);
  t.AddField(QStringLiteral("Amount"), TFieldType::Float);
  t.AddField(QStringLiteral("Price"), TFieldType::Currency);
  t.AddField(QStringLiteral("MoneySubTotal"), TFieldType::Float);
  t.AddField(QStringLiteral("DetailRemark"), TFieldType::String);
  for (int i = 0; i < rows; ++i) {
    t.Append();
    t.SetFieldValue(QStringLiteral("MaterialCode"), QStringLiteral("WL%1").arg(1000 + i));
    t.SetFieldValue(QStringLiteral("MaterialName"), i == longRow ? longNameAtRow : QStringLiteral("物料%1").arg(i + 1));
    t.SetFieldValue(QStringLiteral("ModelName"), QStringLiteral("M-%1").arg(i));
    t.SetFieldValue(QStringLiteral("UnitName"), QStringLiteral("个"));
    t.SetFieldValue(QStringLiteral("Amount"), 2.5);
    t.SetFieldValue(QStringLiteral("Price"), 4.0);
    t.SetFieldValue(QStringLiteral("MoneySubTotal"), 10.0);
    t.SetFieldValue(QStringLiteral("DetailRemark"), i % 2 ? QString() : QStringLiteral("备注%1").arg(i + 1));
    t.Post();
  }
}

// Text of a PDF through pdftotext, with compatibility characters folded (Qt's PDF writer
// names some ideographs of the CJK fonts by their radicals: 金 as U+2FA6, 页 as U+2EDA,
// the latter with no folding); empty when the tool is missing.
inline QString PdfText(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) return {};
  QProcess p;
  p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}
