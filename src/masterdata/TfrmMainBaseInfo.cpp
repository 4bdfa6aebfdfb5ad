/*
 * A master-data browser: the left list holds the catalogue entries from BaseInfoCatalog, and
 * choosing one points the TListPanel on the right at that entry's table, SQL parts, key column and
 * layout name, then reloads. FEntries and FCur are the shared state; every tool-bar action reads
 * the chosen entry through FEntries[FCur], so FCur must stay a valid index whenever the catalogue
 * is non-empty. Tool-bar actions, list clicks and grid double-clicks run through ListGuard. The
 * first showing rebuilds the catalogue and lists its first entry.
 */
#include "TfrmMainBaseInfo.h"

#include "KorvathError.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TListPanel.h"
#include "TMasterEditors.h"
#include "TMessages.h"
#include "TfrmBaseTreeViewEditor.h"
#include "TfrmMaterial.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

TfrmMainBaseInfo::TfrmMainBaseInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMainBaseInfo"));
  setWindowTitle(QStringLiteral("基本资料管理"));
  resize(832, 503);

  auto* plLeft = new QWidget(this);
  plLeft->setObjectName(QStringLiteral("plLeft"));
  plLeft->setFixedWidth(185);
  auto* leftLayout = new QVBoxLayout(plLeft);
  leftLayout->setContentsMargins(2, 2, 2, 2);
  auto* title = new QLabel(QStringLiteral("资料目录"), plLeft);
  title->setObjectName(QStringLiteral("lblCatalog"));
  title->setAlignment(Qt::AlignCenter);
  leftLayout->addWidget(title);
  olCatalog = new QListWidget(plLeft);
  olCatalog->setObjectName(QStringLiteral("olCatalog"));
  leftLayout->addWidget(olCatalog, 1);
  // A click on a catalogue item lists that entry.
  connect(olCatalog, &QListWidget::itemClicked, this, [this] { ListGuard([this] { olCatalogClick(); }); });

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  tbMain = new QToolBar(right);
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbMain->setIconSize(QSize(18, 18));
  // Each row binds one QAction member, its object name, caption, standard icon and handler; the
  // array order is the tool-bar order.
  struct Def { QAction** action; const char* name; const char* text; QStyle::StandardPixmap icon; void (TfrmMainBaseInfo::*slot)(); };
  const Def defs[] = {
      {&tbNew, "tbNew", " 新增 ", QStyle::SP_FileIcon, &TfrmMainBaseInfo::tbNewClick},
      {&tbDel, "tbDel", " 删除 ", QStyle::SP_TrashIcon, &TfrmMainBaseInfo::tbDelClick},
      {&tbEdit, "tbEdit", " 修改 ", QStyle::SP_FileDialogDetailedView, &TfrmMainBaseInfo::tbEditClick},
      {&tbFind, "tbFind", " 查找 ", QStyle::SP_FileDialogContentsView, &TfrmMainBaseInfo::tbFindClick},
      {&tbExport, "tbExport", " 导出 ", QStyle::SP_DriveFDIcon, &TfrmMainBaseInfo::tbExportClick},
      {&tbFormat, "tbFormat", " 格式 ", QStyle::SP_FileDialogListView, &TfrmMainBaseInfo::tbFormatClick},
      {&tbTree, "tbTree", " 层次 ", QStyle::SP_DirOpenIcon, &TfrmMainBaseInfo::tbTreeClick},
  };
  for (const Def& d : defs) {
    // Separators split the tool bar into three groups: edit actions, then export and format, then
    // the tree editors.
    if (d.action == &tbExport || d.action == &tbTree) tbMain->addSeparator();
    *d.action = tbMain->addAction(style()->standardIcon(d.icon), QString::fromUtf8(d.text));
    (*d.action)->setObjectName(QString::fromLatin1(d.name));
    // The tool button gets the same object name as its action.
    tbMain->widgetForAction(*d.action)->setObjectName(QString::fromLatin1(d.name));
    // The member pointer is copied out so the lambda holds it by value once defs is gone.
    auto slot = d.slot;
    connect(*d.action, &QAction::triggered, this, [this, slot] { ListGuard([this, slot] { (this->*slot)(); }); });
  }
  rightLayout->addWidget(tbMain);
  FList = new TListPanel(right, QStringLiteral("dbgBaseInfo"));
  rightLayout->addWidget(FList, 1);
  // A double-click on a row edits it.
  connect(FList->Grid(), &QTableView::doubleClicked, this, [this] { ListGuard([this] { tbEditClick(); }); });
  connect(FList, &TListPanel::Loaded, this, [this] {
    // After each load the status bar shows the entry and its row count, for example "<entry text>:
    // 12条记录"; with an empty catalogue there is no entry to name.
    if (!FEntries.isEmpty())
      sbPanel0->setText(FEntries[FCur].text + QStringLiteral(":  ") + QString::number(FList->RowCount()) + QStringLiteral("条记录"));
  });

  auto* splitter = new QSplitter(this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->addWidget(plLeft);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({185, 647});

  sbBaseInfo = new QStatusBar(this);
  sbBaseInfo->setObjectName(QStringLiteral("sbBaseInfo"));
  sbBaseInfo->setSizeGripEnabled(false);
  sbPanel0 = new QLabel(sbBaseInfo);
  sbPanel0->setObjectName(QStringLiteral("sbPanel0"));
  sbPanel0->setMinimumWidth(150);
  sbPanel1 = new QLabel(sbBaseInfo);
  sbPanel1->setObjectName(QStringLiteral("sbPanel1"));
  sbPanel1->setMinimumWidth(100);
  sbBaseInfo->addWidget(sbPanel0);
  sbBaseInfo->addWidget(sbPanel1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(sbBaseInfo);
  // The catalogue is filled once here and again at the first show (see showEvent).
  FillCatalog();
}

void TfrmMainBaseInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first showing rebuilds the list, so later showings keep the chosen entry and its
  // rows.
  if (FShown) return;
  FShown = true;
  FillCatalog();
  ListGuard([this] { olCatalogClick(); });
}

void TfrmMainBaseInfo::FillCatalog() {
  // The project option of App decides the entries; without App it counts as off.
  FEntries = BaseInfoCatalog(App && App->FEnableProject);
  olCatalog->clear();
  for (const TBaseInfoEntry& e : FEntries) olCatalog->addItem(e.text);
  olCatalog->setCurrentRow(0);
  // FCur is reset to the first entry to match the list's selection.
  FCur = 0;
}

void TfrmMainBaseInfo::ChooseEntry(const QString& text) {
  const auto items = olCatalog->findItems(text, Qt::MatchExactly);
  // An unknown text throws before the selection or the list changes. This call does not go through
  // ListGuard, so the exception reaches the caller.
  if (items.isEmpty()) throw EKorvathError(QStringLiteral("没有资料目录：") + text);
  olCatalog->setCurrentItem(items.first());
  olCatalogClick();
}

void TfrmMainBaseInfo::olCatalogClick() {
  // With nothing selected, the first entry is used.
  const int row = olCatalog->currentRow() < 0 ? 0 : olCatalog->currentRow();
  // An index past the entries (an empty catalogue) leaves the list untouched.
  if (row >= FEntries.size()) return;
  FCur = row;
  const TBaseInfoEntry& e = FEntries[FCur];
  FCurInfoStr = e.kindName;
  FList->FSQLText.SelectStr = e.selectPart;
  FList->FSQLText.OrderStr = e.orderPart;
  // Any filter left from the previous entry is dropped.
  FList->FSQLText.WhereStr.clear();
  FList->SetTable(e.table);
  FList->SetKeyField(e.idColumn);
  // The grid layout is kept per kind of data, keyed by the entry's kindName.
  FList->SetLayoutName(QStringLiteral("TfrmMainBaseInfo"), FCurInfoStr);
  Reload();
}

void TfrmMainBaseInfo::Reload() {
  FList->LoadData();
  try {
    // A layout that fails to apply is reported, but the loaded rows stay shown.
    FList->ApplyLayout();
  } catch (...) {
    ShowCurrentException();
  }
  // Clears a message such as the one tbNewClick sets after adding a store.
  sbPanel1->clear();
}

void TfrmMainBaseInfo::RefreshData() { FList->Refresh(); }

int TfrmMainBaseInfo::RowCount() const { return FList->RowCount(); }

int TfrmMainBaseInfo::CurrentId() const {
  // An absent or null key gives 0, the same id tbNewClick passes to open a blank editor.
  const QVariant v = FList->CurrentValue(FEntries[FCur].idColumn);
  return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

// Returns whether the editor was closed with Accepted. Materials go through EditMaterial; other
// kinds use the editor that CreateEditor builds for the entry's class, and a null editor returns
// false. The runModal hook, when installed, replaces exec.
bool TfrmMainBaseInfo::OpenEditor(int id) {
  const TBaseInfoEntry& e = FEntries[FCur];
  if (e.editorClass == QLatin1String("TfrmMaterial")) return EditMaterial(id, this);
  std::unique_ptr<TfrmBaseEditor> editor(CreateEditor(e.editorClass, id, this));
  if (!editor) return false;
  if (FormHost().runModal) FormHost().runModal(editor.get());
  else editor->exec();
  return editor->result() == QDialog::Accepted;
}

void TfrmMainBaseInfo::tbNewClick() {
  const bool ok = OpenEditor(0);
  // The store message appears only when the editor was accepted for the MStore table.
  if (ok && FEntries[FCur].table == QLatin1String("MStore")) sbPanel1->setText(QStringLiteral("已新增仓库，并且已帮您开能该仓库的权限！"));
  FList->LoadData();
  // After reloading, the last row is selected.
  if (FList->RowCount() > 0) FList->SetCurrentRow(FList->RowCount() - 1);
}

void TfrmMainBaseInfo::tbEditClick() {
  OpenEditor(CurrentId());
  // The list is refreshed whether the edit was accepted or cancelled.
  FList->Refresh();
}

void TfrmMainBaseInfo::tbDelClick() {
  // Nothing happens with an empty list or no selected row.
  if (FList->RowCount() == 0 || FList->CurrentRow() < 0) return;
  if (!AskYes(QStringLiteral("确定要删除吗?"))) return;
  DeleteBaseInfoRow(*DM->DBAgent(), FEntries[FCur], CurrentId());
  // The position is remembered so the cursor returns near it after reloading. Deleting row index 4
  // of 5 leaves 4 rows, and qMin(4, 3) = 3 selects the new last row.
  const int row = FList->CurrentRow();
  FList->LoadData();
  if (FList->RowCount() > 0) FList->SetCurrentRow(qMin(row, FList->RowCount() - 1));
  // After deleting, the lookups held by DM are refreshed.
  if (DM) DM->RefreshLookups();
}

void TfrmMainBaseInfo::tbFindClick() { FList->Find(); }

void TfrmMainBaseInfo::tbExportClick() { ExportGridToExcel(FList->Grid()); }

void TfrmMainBaseInfo::tbFormatClick() { FList->EditLayout(); }

void TfrmMainBaseInfo::tbTreeClick() {
  const TBaseInfoEntry& e = FEntries[FCur];
  // An entry without a tree editor only gets a warning.
  if (e.treeEditor.isEmpty()) {
    Msg().Warning(e.text + QStringLiteral("无层次关系"));
    return;
  }
  if (e.treeEditor == QLatin1String("TfrmDepartmentTreeEditor")) {
    TfrmDepartmentTreeEditor* f = nullptr;
    ShowForm(f, false, false, true);
  } else if (e.treeEditor == QLatin1String("TfrmStoreTreeEditor")) {
    TfrmStoreTreeEditor* f = nullptr;
    ShowForm(f, false, false, true);
  } else {
    TfrmMaterialTypeTreeEditor* f = nullptr;
    ShowForm(f, false, false, true);
  }
  FList->Refresh();
}
