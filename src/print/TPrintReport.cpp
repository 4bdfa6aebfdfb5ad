/*
 * Keeps a print template with its file name and last load error, plus named row sources held by
 * QPointer, so a model destroyed after binding drops out of DataSetNames and Prepare. Prepare
 * passes the template and the live sources to LayoutReport with the message service's clock, and
 * RenderTo and ExportPdf paint that result.
 */
#include "TPrintReport.h"

#include "KorvathError.h"
#include "TMessages.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QPdfWriter>

bool TPrintReport::LoadFromFile(const QString& fileName) {
  FErrorText.clear();
  // Stored before loading, so the name survives a failed load.
  FFileName = fileName;
  QString error;
  if (FTemplate.LoadFromFile(fileName, &error)) return true;
  FErrorText = error;
  return false;
}

void TPrintReport::SaveToFile(const QString& fileName) {
  FTemplate.SaveToFile(fileName);
  FFileName = fileName;
}

void TPrintReport::Clear() {
  FTemplate.Clear();
  FFileName.clear();
  FErrorText.clear();
}

bool TPrintReport::SetText(const QString& name, const QString& text) {
  TPrintObject* o = FindText(name);
  if (!o) return false;
  o->SetText(text);
  return true;
}

void TPrintReport::SetDataSource(const QAbstractItemModel* model, const QString& name) {
  // Matches names case-insensitively, and a rebinding keeps the spelling stored first.
  for (int i = 0; i < FSources.size(); ++i)
    if (FSources[i].first.compare(name, Qt::CaseInsensitive) == 0) {
      // A null model removes the binding rather than storing null.
      if (model) FSources[i].second = model;
      else FSources.removeAt(i);
      return;
    }
  if (model) FSources.append({name, QPointer<const QAbstractItemModel>(model)});
}

const QAbstractItemModel* TPrintReport::DataSource(const QString& name) const {
  for (const auto& s : FSources)
    if (s.first.compare(name, Qt::CaseInsensitive) == 0) return s.second.data();
  return nullptr;
}

QStringList TPrintReport::DataSetNames() const {
  QStringList l;
  for (const auto& s : FSources)
    if (s.second) l << s.first;
  return l;
}

QStringList TPrintReport::FieldNames(const QString& name) const { return PrintFieldNames(DataSource(name)); }

TPrintLayout TPrintReport::Prepare() const {
  TPrintDataSources sources;
  for (const auto& s : FSources)
    if (s.second) sources.insert(s.first, s.second.data());
  return LayoutReport(FTemplate, sources, Msg().Now());
}

bool TPrintReport::RenderTo(QPagedPaintDevice* device) const { return RenderLayout(device, Prepare()); }

void TPrintReport::ExportPdf(const QString& fileName) const {
  const TPrintLayout layout = Prepare();
  bool ok = false;
  {
    QPdfWriter writer(fileName);
    // 720 dots per inch matches the painting unit, PrintDotsPerMm.
    writer.setResolution(720);
    writer.setCreator(QStringLiteral("Korvath"));
    writer.setTitle(FTemplate.Name.isEmpty() ? QFileInfo(FFileName).completeBaseName() : FTemplate.Name);
    ok = RenderLayout(&writer, layout);
  }
  // An empty or missing file counts as failure even when painting succeeded.
  if (!ok || !QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
    throw EKorvathError(QStringLiteral("无法写入 PDF 文件：%1").arg(fileName));
}
