#pragma once
// The one-row editors of the simple master-data tables: one dialog built from a table of
// boxes per kind (TEditorDef), with thin named classes for each table. A dialog edits one
// row (id 0: a new row); OK checks the required name (and a second name of the same text),
// writes the row in one transaction and closes with Accepted; Cancel writes nothing.
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// One box of an editor.
struct TEditorBox {
  enum Kind { Id, Text, Check, Date, Department };
  QString column;
  QString label;
  Kind kind = Text;
  int maxLength = 0;  // 0: the catalogue's column size
};

struct TEditorDef {
  QString caption;
  QString table;
  QString idColumn;
  QString nameColumn;
  QString requiredMessage;  // empty name
  QString duplicateMessage; // a second row of the same name
  bool uniqueName = false;  // the program finds rows of the table by name: no two may share one
  QString page;             // the boxes sit on a page of this caption (empty: none)
  QList<TEditorBox> boxes;
  QString requiredDateColumn;   // a date that must be given (the project's begin date)
  QString requiredDateMessage;
  bool grantStore = false;      // a new row is granted to its creator (stores)
};

class TfrmBaseEditor : public QDialog {
  Q_OBJECT
public:
  TfrmBaseEditor(const TEditorDef& def, int id, QWidget* parent = nullptr);

  const TEditorDef& Def() const { return FDef; }
  // The row's id: 0 until a new row is saved.
  int Id() const { return FId; }
  bool IsNew() const { return FNew; }
  QLineEdit* Edit(const QString& column) const { return FEdits.value(column); }
  QCheckBox* Check(const QString& column) const { return FChecks.value(column); }
  // Checks, saves in one transaction and closes with Accepted; a refusal or a database
  // error leaves the dialog open with what was typed.
  void btnOKClick();

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnDepartment = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadRow();
  void Save();
  QString ValueSQL(const TEditorBox& box) const;
  void btnDepartmentClick();

  TEditorDef FDef;
  int FId = 0;
  bool FNew = true;
  QString FStoredName;  // the name as loaded: an edit that keeps it is never refused
  int FDepartmentId = 0;
  bool FDepartmentSet = false;
  QMap<QString, QLineEdit*> FEdits;
  QMap<QString, QCheckBox*> FChecks;
};

// The definitions of the ten editors, by class name (TfrmUnits …).
const TEditorDef& EditorDef(const QString& className);
QStringList EditorClassNames();
// A new editor of the class for a row; nullptr for an unknown class.
TfrmBaseEditor* CreateEditor(const QString& className, int id, QWidget* parent = nullptr);

class TfrmUnits : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmUnits(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmUnits")), id, parent) {
    setObjectName(QStringLiteral("frmUnits"));
  }
};
class TfrmBrand : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmBrand(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmBrand")), id, parent) {
    setObjectName(QStringLiteral("frmBrand"));
  }
};
class TfrmModel : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmModel(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmModel")), id, parent) {
    setObjectName(QStringLiteral("frmModel"));
  }
};
class TfrmMaterialType : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmMaterialType(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmMaterialType")), id, parent) {
    setObjectName(QStringLiteral("frmMaterialType"));
  }
};
class TfrmVendor : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmVendor(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmVendor")), id, parent) {
    setObjectName(QStringLiteral("frmVendor"));
  }
};
class TfrmClient : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmClient(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmClient")), id, parent) {
    setObjectName(QStringLiteral("frmClient"));
  }
};
class TfrmStore : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmStore(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmStore")), id, parent) {
    setObjectName(QStringLiteral("frmStore"));
  }
};
class TfrmDepartment : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmDepartment(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmDepartment")), id, parent) {
    setObjectName(QStringLiteral("frmDepartment"));
  }
};
class TfrmEmployee : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmEmployee(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmEmployee")), id, parent) {
    setObjectName(QStringLiteral("frmEmployee"));
  }
};
class TfrmProject : public TfrmBaseEditor {
  Q_OBJECT
public:
  explicit TfrmProject(int id = 0, QWidget* parent = nullptr) : TfrmBaseEditor(EditorDef(QStringLiteral("TfrmProject")), id, parent) {
    setObjectName(QStringLiteral("frmProject"));
  }
};
