#pragma once
// The master-data workspace 基本资料管理: a catalogue of the kinds of master data on the
// left, the rows of the chosen kind on the right, and a tool bar that adds, deletes,
// edits, searches, exports, formats and opens the tree editors.
#include "TBaseInfoCatalog.h"

#include <QDialog>
#include <QList>

class QAction;
class QLabel;
class QListWidget;
class QStatusBar;
class QToolBar;
class TListPanel;

class TfrmMainBaseInfo : public QDialog {
  Q_OBJECT
public:
  explicit TfrmMainBaseInfo(QWidget* parent = nullptr);

  // Chooses a catalogue entry by its text and lists it.
  void ChooseEntry(const QString& text);
  const TBaseInfoEntry& CurrentEntry() const { return FEntries[FCur]; }
  QString FCurInfoStr;
  int RowCount() const;
  void RefreshData();

  void tbNewClick();
  void tbEditClick();
  void tbDelClick();
  void tbFindClick();
  void tbExportClick();
  void tbFormatClick();
  void tbTreeClick();

  QListWidget* olCatalog = nullptr;
  QToolBar* tbMain = nullptr;
  QAction* tbNew = nullptr;
  QAction* tbDel = nullptr;
  QAction* tbEdit = nullptr;
  QAction* tbFind = nullptr;
  QAction* tbExport = nullptr;
  QAction* tbFormat = nullptr;
  QAction* tbTree = nullptr;
  TListPanel* FList = nullptr;
  QStatusBar* sbBaseInfo = nullptr;
  QLabel* sbPanel0 = nullptr;
  QLabel* sbPanel1 = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FillCatalog();
  void olCatalogClick();
  void Reload();
  // Opens the editor of the current kind for a row; true when a store was added.
  bool OpenEditor(int id);
  int CurrentId() const;

  QList<TBaseInfoEntry> FEntries;
  int FCur = 0;
  bool FShown = false;
};
