#include "KorvathPickers.h"

#include "QXWidgets.h"
#include "TfrmBaseInfo.h"

#include <memory>

QStringList SelectBaseInfo(TBaseInfo kind, const QString& where, const QString& caption) {
  const TBaseInfoQuery q = BaseInfoQuery(kind, where);
  QStringList result;
  auto selector = std::make_unique<TfrmBaseInfoSelector>();
  selector->LoadData(&result, q.sql, caption.isEmpty() ? q.caption : caption);
  if (FormHost().runModal) FormHost().runModal(selector.get());
  else selector->exec();
  return result;
}

TMaterialInfo SelectMaterial(const QString& column, const QVariant& value) {
  return MaterialInfoFromSelection(SelectBaseInfo(biMaterial, MaterialPickerCondition(column, value)));
}
