#pragma once
// The bill window that every kind shares: tool bar, header, detail grid, totals; the
// life cycle new → saved → posted; save, delete and 记账 through TBillDocument; the
// row entry of the grid; remembered choices; printing through the template engine.
// A kind gives its descriptor (BillKinds.h): the window builds the kind's header boxes,
// pickers, remembered values, print texts and document from it; a kind's class only
// overrides what really differs.
#include "BillDocument.h"
#include "BillRows.h"
#include "TPrintReport.h"

#include <QDialog>
#include <functional>

class QAction;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class TGridColumnsModel;

class TfrmBaseBill : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBaseBill(const TBillKind& kind, QWidget* parent = nullptr);
  ~TfrmBaseBill() override;

  const TBillKind& Kind() const { return FDocument->Kind(); }
  // The header box of the kind with that object name ("edtVendor"); nullptr when none.
  QLineEdit* HeaderEdit(const QString& editName) const;
  // The header box that edits a header value; nullptr when the kind has none.
  QLineEdit* HeaderEdit(TBillHeaderField field) const;
  TBillDocument* Document() const { return FDocument; }
  TMemTable* VTableDetail() const { return FDocument->Detail(); }

  int FBillId = 0;
  bool FShowGridStore = false;
  bool FShowGridUnit2 = false;
  // Rows come from a scanner (the till): the focus stays in the scan box, and the grid's
  // current row and the totals follow once per turn of the event loop, not once per scan,
  // so a scan does no layout work.
  bool FScannerEntry = false;

  // Opens a stored bill modally (through the form host's modal runner).
  static void OpenBill(TfrmBaseBill* form, int billId);

  // components
  QToolBar* tbBill = nullptr;
  QAction *tbNewBill = nullptr, *tbSave = nullptr, *tbAccount = nullptr, *tbDeleteBill = nullptr, *tbAddRow = nullptr,
          *tbDeleteRow = nullptr, *tbPriview = nullptr, *tbPrint = nullptr, *tbFormat = nullptr, *tbExit = nullptr;
  QLabel* lblTitle = nullptr;
  QLineEdit* dbedtBillCode = nullptr;
  QDateEdit* dbedtBillDate = nullptr;
  QLineEdit* edtStore = nullptr;
  QToolButton* btnStore = nullptr;
  QTableView* dbgDetail = nullptr;
  QToolButton* btnMatSelect = nullptr;
  QToolButton* btnStoreSelect = nullptr;
  QLineEdit *ledtSumAmount = nullptr, *ledtSumMoney = nullptr, *ledtSumWeight = nullptr;
  QLineEdit *dbedtRemark = nullptr, *dbedtOperator = nullptr, *dbedtOperateTime = nullptr;
  TPrintReport frxReport1;

  // commands (the tool bar's actions call these; tests may too)
  void NewBill();
  void SaveBill();
  void PostBill();
  void DeleteBill();
  void AddRow();
  // A line of a bill prepared elsewhere (the overview's order suggestion): the material
  // with its default price, the row's store and quantity; the bill is not saved. The
  // window's first-show set-up runs first, so showing it afterwards keeps the lines;
  // header boxes are set after the lines.
  void AddDraftLine(int materialId, int storeId, double amount);
  // What the first showing does once: grid layout, the new or loaded bill.
  void InitializeOnce();
  void DeleteRow();
  void PreparePrintReport();  // unsaved test, template, texts
  void Preview();
  void PrintBill();
  void FormatGrid();
  // Enter in the grid, and the pickers
  void GridEnter();
  // Enter in a material column of the current row: finds the material by the row's value
  // in that column and enters it. False (nothing changed) when no single material has it.
  bool EnterByColumn(const QString& field);
  void MaterialPicker();
  void StorePicker();
  void RowStorePicker();
  void LoadGridLayout();
  QString GridField(int displayColumn) const;

protected:
  // A box whose text changes with every row entered (a total, the till's barcode and
  // money boxes) draws its frame from a picture kept per size, state and colours: only
  // its text is drawn each time.
  static void DrawFrameFromCache(QLineEdit* box);
  // The kind's header boxes: label, edit (and a picker button when a picker is given).
  QLineEdit* AddHeaderBox(const QString& labelName, const QString& caption, const QString& editName,
                          const QString& buttonName, const std::function<void()>& picker, int maxLength = 255);
  // Header boxes ↔ document; kinds extend them.
  virtual void HeaderToDocument();
  virtual void DocumentToHeader();
  virtual void InitBill();
  virtual void LoadData();
  virtual void FillPrintTexts();
  virtual void RememberDefaults();
  virtual QWidget* FirstHeaderBox() const;
  // The party box (vendor, client, …) the price rule reads.
  virtual QString PartyText() const;
  // The picker of a header box of the kind (the descriptor's picker kind).
  virtual void HeaderPicker(const TBillHeaderBox& box, QLineEdit* edit);
  // The close step: the question about unsaved changes, then the remembered values.
  // Returns whether the window may close. A kind with its own close question overrides it.
  virtual bool CanClose();

  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  void UpdateButtons();
  void UpdateTotals();
  void PlacePickerButtons();
  QString DefaultsKey(const QString& suffix) const { return Kind().WindowName + suffix; }
  // Runs a command; an error is shown by the message service and the window stays as it was.
  void Guard(const std::function<void()>& command);

  void AddKindHeaderBoxes();
  QGridLayout* FHeaderLayout = nullptr;
  int FHeaderCount = 0;
  QList<QPair<QLineEdit*, std::function<void()>>> FPickers;

private:
  void BuildUi();
  void OnFieldChanged(int row, const QString& field);
  // Fills the current row with the material (or adds to the row that has it) and moves on
  // to a new row.
  void EnterMaterial(const TMaterialInfo& info);
  void FocusGridRow(int row);
  int FirstShownGridColumn() const;
  void ShowTotals();
  void RefreshViews();
  void CommitGridEditor();
  // The widget is an open editor of a material cell holding text the cell does not have yet.
  bool TypedIntoMaterialCell(QWidget* w) const;
  int CurrentDetailRow() const;

  TBillDocument* FDocument = nullptr;
  TGridColumnsModel* FGridModel = nullptr;
  QSortFilterProxyModel* FPrintRows = nullptr;
  bool FShown = false;
  bool FClosing = false;
  bool FQuietFields = false;  // fields set together: the row is recalculated once afterwards
  QTimer* FViewRefresh = nullptr;  // scanner entry: the pending refresh of grid and totals
  bool FGridRowPending = false;    // scanner entry: the grid's current row is to follow the data
  TBillEntryLookups FLookups;
};
