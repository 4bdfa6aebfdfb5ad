#pragma once
// The material editor: one material on six pages, with name proposals while typing, the
// creator and creation time of a new material, the material's batches, and a layout file
// TfrmMaterial.crf beside the program that keeps where the user put each control.
#include <QDialog>
#include <QMap>
#include <QVariant>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QStandardItemModel;
class TDesignerHook;

class TfrmBaseMaterial : public QDialog {
  Q_OBJECT
public:
  // Builds the form and loads the material (0: a new one). With a layout file beside the
  // program the controls take their places, captions and visibility from it; a file that
  // cannot be read raises EKorvathError before the form is shown.
  explicit TfrmBaseMaterial(int materialId = 0, QWidget* parent = nullptr);

  void Load(int materialId);
  int MaterialId() const { return FId; }
  bool IsNew() const { return FNew; }

  // Checks, saves the material in one transaction and closes; a refusal keeps it open.
  void btnOKClick();
  void btnDesignClick();
  // The designer while design mode is on, else nullptr.
  TDesignerHook* Designer() const { return FDesigner; }
  void EndDesign();

  // The layout file of the class: <program folder>/<class>.crf.
  QString LayoutFile() const;
  // Writes the current layout (atomically) / applies a layout file.
  void SaveLayout(const QString& file) const;
  void ApplyLayout(const QString& file);
  // The controls a layout file records, by object name.
  QList<QWidget*> DesignedControls() const;

  QTabWidget* pcMain = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDesign = nullptr;
  QLineEdit* dbedtMaterialId = nullptr;
  QComboBox* dbcbxMaterialName = nullptr;
  QComboBox* dblcmbMaterialType = nullptr;
  QComboBox* dblcmbModel = nullptr;
  QComboBox* dblcmbBrand = nullptr;
  QComboBox* dblcmbUnit = nullptr;
  QComboBox* dblcmbUnit2 = nullptr;
  QComboBox* dblcmbCreator = nullptr;
  QLineEdit* dbedtCreateDate = nullptr;
  QPlainTextEdit* dbmeRemark = nullptr;
  QTableView* dbgBatch = nullptr;
  QStandardItemModel* ADOQryBatch = nullptr;
  QMap<QString, QLineEdit*> FEdits;   // plain edit boxes by column

  // The names the proposal list shows (for tests and the drop-down).
  QStringList Proposals() const;
  int ProposalQueries() const { return FProposalQueries; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

private:
  void Build();
  void NameKeyUp(int key);
  void Save();
  void WriteLayoutOnClose();
  QList<QWidget*> AlwaysShown() const;

  int FId = 0;
  bool FNew = true;
  bool FLayoutWritten = false;
  int FProposalQueries = 0;
  bool FInputMethodCommit = false;  // the name box's next edit is an input method's commit
  TDesignerHook* FDesigner = nullptr;
  QMap<QString, QComboBox*> FLookups;  // column → lookup box
  static int RemarkSize();  // the catalogue's length of Material.Remark
  QMap<QString, QVariant> FStored;      // the loaded row's ids, codes and creation time, kept where the boxes cannot show them
};

class TfrmMaterial : public TfrmBaseMaterial {
  Q_OBJECT
public:
  explicit TfrmMaterial(int materialId = 0, QWidget* parent = nullptr) : TfrmBaseMaterial(materialId, parent) {}
};

// Opens the material editor modally for a material (0: new). Returns true when it
// closed with OK.
bool EditMaterial(int materialId, QWidget* parent = nullptr);
