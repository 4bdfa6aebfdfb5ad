/*
 * Opens the shared master-data pickers. One is a modal selector that writes the chosen row into a
 * string list, and the material picker is built on it. The other is a tree selector shown as a
 * popup under a box, whose choice reaches the caller through a callback.
 */
#include "KorvathPickers.h"

#include "QXWidgets.h"
#include "TDM.h"
#include "TTreeUtils.h"
#include "TfrmBaseInfo.h"

#include <QPointer>
#include <QTreeWidget>

#include <memory>

QStringList SelectBaseInfo(TBaseInfo kind, const QString& where, const QString& caption) {
  const TBaseInfoQuery q = BaseInfoQuery(kind, where);
  QStringList result;
  auto selector = std::make_unique<TfrmBaseInfoSelector>();
  // The selector fills result through the pointer; the list stays empty if the user cancels.
  selector->LoadData(&result, q.sql, caption.isEmpty() ? q.caption : caption);
  if (FormHost().runModal) FormHost().runModal(selector.get());
  else selector->exec();
  return result;
}

TMaterialInfo SelectMaterial(const QString& column, const QVariant& value) {
  return MaterialInfoFromSelection(SelectBaseInfo(biMaterial, MaterialPickerCondition(column, value)));
}

bool TableFormsTree(const QString& table) {
  if (!DM || !DM->DBAgent()) return false;
  return DM->DBAgent()->RecordExist(QStringLiteral("select * from %1 where TopId>0").arg(table));
}

TTreeSelector* ShowTreePopup(QWidget* owner, const QString& objectName, const QPoint& globalTopLeft, const QString& rootText,
                             const QString& table, const QString& idField, const QString& nameField,
                             const std::function<void(int, const QString&)>& chosen) {
  // findChildren searches all descendants of the owner, so any earlier popup with this name is
  // destroyed before the new one is made.
  for (TTreeSelector* old : owner->findChildren<TTreeSelector*>(objectName)) delete old;
  // a store tree offers only the operator's own stores
  std::function<bool(int)> visible;
  if (table.compare(QLatin1String("MStore"), Qt::CaseInsensitive) == 0) visible = [](int id) { return StoreInSight(id); };
  auto* selector = new TTreeSelector(DM->DBType(), rootText, QStringLiteral("SortNum"), nameField, QStringLiteral("TopId"), idField, table,
                                     owner, owner, DM->DBAgent(), visible);
  selector->setObjectName(objectName);
  // a popup window of its own: not clipped by the box, closed by Esc, a choice or a click elsewhere
  selector->setParent(owner, Qt::Popup);
  // The popup deletes itself when closed, so the returned pointer must not be used after that; the
  // callback checks a QPointer for the same reason.
  selector->setAttribute(Qt::WA_DeleteOnClose);
  selector->setGeometry(QRect(globalTopLeft, QSize(180, 200)));
  QPointer<TTreeSelector> guard(selector);
  selector->FCallBack = [guard, chosen](int id, const QString& caption) {
    if (guard) guard->close();
    // Closing comes first; choosing the root (id 0), or having no callback, only closes.
    if (id > 0 && chosen) chosen(id, caption);
  };
  selector->show();
  selector->tvSelector->setFocus();
  return selector;
}
