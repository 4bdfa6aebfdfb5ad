#pragma once
// "打印模板设置": the template path of one bill window class in "PrintSet.ini", and the
// way into the designer for the calling window's report object.
#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TPrintReport;

class TfrmBasePrintSet : public QDialog {
  Q_OBJECT
public:
  // AFormClassName: the bill window class whose section is edited (may be empty: then
  // nothing can be saved); AfrxReport: the caller's report object (not owned; nullptr:
  // the dialog designs on a report of its own).
  TfrmBasePrintSet(const QString& AFormClassName, TPrintReport* AfrxReport, QWidget* parent = nullptr);
  ~TfrmBasePrintSet() override;

  QString FFormClassName;
  TPrintReport* FfrxReport;

  // The folder the file dialog starts in.
  virtual QString OpenDialogInitialDir() const;
  static QString OpenDialogFilter() { return QStringLiteral("打印模板 (*.fr3)"); }

  void FormShow();  // fills the edit from PrintSet.ini (also run when the dialog is shown)
  void btnPrintSetOpenClick();
  void btnOKClick();
  void btnCancelClick();
  void btnDesignClick();

protected:
  void showEvent(QShowEvent* event) override;
  // Places the buttons; the concrete dialog moves them.
  virtual void PlaceButtons();

  QFrame* plPrintSet;
  QLabel* Label4;
  QLineEdit* edtPrintModel;
  QToolButton* btnPrintSetOpen;
  QToolButton* btnOK;
  QToolButton* btnCancel;
  QToolButton* btnDesign;

private:
  std::unique_ptr<TPrintReport> FOwnReport;
};

class TfrmPrintSet : public TfrmBasePrintSet {
  Q_OBJECT
public:
  TfrmPrintSet(const QString& AFormClassName, TPrintReport* AfrxReport, QWidget* parent = nullptr);
  // The folder of the configured file when it exists, else the template folder.
  QString OpenDialogInitialDir() const override;

protected:
  void PlaceButtons() override;
};
