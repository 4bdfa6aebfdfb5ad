#pragma once
// The list window: a tool bar over the list component (TListPanel), showing a query
// kept in three parts; and the selector built on it, which hands the chosen row back as
// "field=value" lines.
#include "QXUtils.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QPushButton;
class QTableView;
class QToolBar;
class TGridColumnsModel;
class TGridSortModel;
class TListPanel;
class TListRowsModel;

class TfrmBaseInfo : public QDialog {
  Q_OBJECT
public:
  // The filter becomes the where part of the query.
  explicit TfrmBaseInfo(const QString& filter = {}, QWidget* parent = nullptr);

  TSQLText FSQLText;

  // Composes the query from FSQLText and reads every row through the agent. A query
  // that fails is shown by the agent and raises ESqlError; the list stays as it was.
  virtual void LoadData();
  // Caption, then the statement split into FSQLText, then LoadData.
  void LoadData(const QString& sqlText, const QString& caption);
  // "select f1,f2 from table", then as above.
  void LoadData(const QStringList& fields, const QString& caption, const QString& table);
  // The three parts given apart (no splitting), then LoadData.
  void LoadData(const TSQLText& sql, const QString& caption);
  virtual void RefreshData();

  // Applies the layout file GridFormat/<class>/<caption>.xml and fits the width.
  void FormShow();
  // The layout file of this window.
  QString GridLayoutPath() const;
  int RowCount() const;

  void tbFindClick();
  void tbExcelClick();
  void tbFormatClick();

  QWidget* clbBase = nullptr;
  QToolBar* tbBase = nullptr;
  QAction* tbNew = nullptr;
  QAction* tbEdit = nullptr;
  QAction* tbDelete = nullptr;
  QAction* tbSave = nullptr;
  QAction* tbFind = nullptr;
  QAction* tbExcel = nullptr;
  QAction* tbFormat = nullptr;
  TListPanel* FList = nullptr;  // holds the grid and its models
  QTableView* dbgBase = nullptr;
  QWidget* plBottom = nullptr;
  TListRowsModel* ADOQryBase = nullptr;
  TGridSortModel* FSort = nullptr;
  TGridColumnsModel* FColumns = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool FShown = false;
};

class TfrmBaseInfoSelector : public TfrmBaseInfo {
  Q_OBJECT
public:
  explicit TfrmBaseInfoSelector(const QString& filter = {}, QWidget* parent = nullptr);

  // The result list (owned by the caller) is kept in FResList.
  void LoadData(QStringList* resList, const QString& sqlText, const QString& caption);
  void LoadData(QStringList* resList, const QStringList& fields, const QString& caption, const QString& table);
  void LoadData(QStringList* resList, const TSQLText& sql, const QString& caption);
  using TfrmBaseInfo::LoadData;

  QStringList* FResList = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  // Appends the current row's lines to FResList (when there is a row) and closes.
  void btnOkClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
