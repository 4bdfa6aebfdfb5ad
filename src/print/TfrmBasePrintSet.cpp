/*
 * Edits the template path stored for one bill window class and opens the designer on a report
 * object. The constructor builds fixed-position widgets and fills the edit through FormShow. The
 * browse button fills the edit from a file dialog, OK writes the path, and the design button loads
 * the edited path into the report before designing. TfrmPrintSet reuses the base dialog with its
 * buttons moved, and starts the file dialog in the folder of the configured file.
 */
#include "TfrmBasePrintSet.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "TMessages.h"
#include "TPrintReport.h"
#include "TPrintSet.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

namespace {
// Flat, text-only tool button used for every button in the dialog; the caller positions it with
// setGeometry.
QToolButton* SpeedButton(QWidget* parent, const QString& name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}
}  // namespace

TfrmBasePrintSet::TfrmBasePrintSet(const QString& AFormClassName, TPrintReport* AfrxReport, QWidget* parent)
    : QDialog(parent), FFormClassName(AFormClassName.trimmed()), FfrxReport(AfrxReport) {
  setObjectName(QStringLiteral("frmBasePrintSet"));
  setWindowTitle(QStringLiteral("打印模板设置"));
  // The size is fixed because every child below is placed by absolute geometry inside plPrintSet.
  setFixedSize(312, 134);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Without a caller's report, the dialog creates one and keeps it in FOwnReport, so FfrxReport is
  // never null and lives as long as the dialog.
  if (!FfrxReport) {
    FOwnReport = std::make_unique<TPrintReport>();
    FfrxReport = FOwnReport.get();
  }

  plPrintSet = new QFrame(this);
  plPrintSet->setObjectName(QStringLiteral("plPrintSet"));
  plPrintSet->setFrameStyle(QFrame::Panel | QFrame::Raised);
  plPrintSet->setLineWidth(2);
  plPrintSet->setAutoFillBackground(true);
  QPalette pal = plPrintSet->palette();
  pal.setColor(QPalette::Window, Qt::white);
  plPrintSet->setPalette(pal);
  plPrintSet->setGeometry(4, 4, 304, 126);

  Label4 = new QLabel(QStringLiteral("模板路径："), plPrintSet);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(10, 28, 64, 22);
  edtPrintModel = new QLineEdit(plPrintSet);
  edtPrintModel->setObjectName(QStringLiteral("edtPrintModel"));
  edtPrintModel->setGeometry(74, 28, 190, 22);
  btnPrintSetOpen = SpeedButton(plPrintSet, QStringLiteral("btnPrintSetOpen"), QStringLiteral("..."));
  btnPrintSetOpen->setGeometry(266, 28, 26, 22);
  btnOK = SpeedButton(plPrintSet, QStringLiteral("btnOK"), QStringLiteral("确定"));
  btnCancel = SpeedButton(plPrintSet, QStringLiteral("btnCancel"), QStringLiteral("取消"));
  btnDesign = SpeedButton(plPrintSet, QStringLiteral("btnDesign"), QStringLiteral("模板设置"));
  // With no class name there is no section to write, so OK stays disabled and btnOKClick returns
  // early as well.
  btnOK->setEnabled(!FFormClassName.isEmpty());
  if (FFormClassName.isEmpty()) btnOK->setToolTip(QStringLiteral("该窗口没有单据打印模板设置"));

  connect(btnPrintSetOpen, &QToolButton::clicked, this, &TfrmBasePrintSet::btnPrintSetOpenClick);
  connect(btnOK, &QToolButton::clicked, this, &TfrmBasePrintSet::btnOKClick);
  connect(btnCancel, &QToolButton::clicked, this, &TfrmBasePrintSet::btnCancelClick);
  connect(btnDesign, &QToolButton::clicked, this, &TfrmBasePrintSet::btnDesignClick);
  // The call is qualified because during base construction only the base version can run;
  // TfrmPrintSet's constructor places the buttons again afterwards.
  TfrmBasePrintSet::PlaceButtons();
  FormShow();
}

TfrmBasePrintSet::~TfrmBasePrintSet() = default;

void TfrmBasePrintSet::PlaceButtons() {
  btnDesign->setGeometry(12, 80, 80, 28);
  btnOK->setGeometry(128, 80, 76, 28);
  btnCancel->setGeometry(212, 80, 76, 28);
}

QString TfrmBasePrintSet::OpenDialogInitialDir() const { return AppPath(); }

// Centres on the available area of the dialog's screen (or the primary screen), then reloads the
// stored path, so reopening the dialog drops unsaved edits in the field.
void TfrmBasePrintSet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    const QRect r = s->availableGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  FormShow();
}

void TfrmBasePrintSet::FormShow() {
  edtPrintModel->setText(FFormClassName.isEmpty() ? QString() : ReadTemplatePath(FFormClassName));
}

void TfrmBasePrintSet::btnPrintSetOpenClick() {
  const QString file = Msg().OpenFileName(QStringLiteral("选择打印模板"), OpenDialogInitialDir(), OpenDialogFilter());
  // A cancelled dialog returns an empty name and leaves the edit unchanged.
  if (!file.isEmpty()) edtPrintModel->setText(QFileInfo(file).absoluteFilePath());
}

void TfrmBasePrintSet::btnOKClick() {
  if (FFormClassName.isEmpty()) return;
  try {
    // On a write failure the error is shown and the dialog stays open; only success confirms and
    // closes.
    WriteTemplatePath(FFormClassName, edtPrintModel->text());
  } catch (const EKorvathError& e) {
    Msg().Error(e.Message());
    return;
  }
  Msg().Info(QStringLiteral("设置已保存！"));
  accept();
}

void TfrmBasePrintSet::btnCancelClick() { reject(); }

void TfrmBasePrintSet::btnDesignClick() {
  const QString path = edtPrintModel->text().trimmed();
  // The warning needs both a failed load and an existing file; the designer opens in either case
  // on whatever the report then holds.
  if (!path.isEmpty() && !FfrxReport->LoadFromFile(path) && QFileInfo(path).isFile())
    Msg().Warning(FfrxReport->ErrorText());  // a missing file just leaves the report empty
  FfrxReport->Design(this);
}

TfrmPrintSet::TfrmPrintSet(const QString& AFormClassName, TPrintReport* AfrxReport, QWidget* parent)
    : TfrmBasePrintSet(AFormClassName, AfrxReport, parent) {
  setObjectName(QStringLiteral("frmPrintSet"));
  TfrmPrintSet::PlaceButtons();
}

void TfrmPrintSet::PlaceButtons() {
  btnOK->setGeometry(40, 80, 76, 28);
  btnCancel->setGeometry(124, 80, 76, 28);
  btnDesign->setGeometry(208, 80, 84, 28);
}

// Starts in the folder of the path in the edit when that path names an existing file, otherwise in
// TemplateDir().
QString TfrmPrintSet::OpenDialogInitialDir() const {
  const QFileInfo f(edtPrintModel->text().trimmed());
  if (!edtPrintModel->text().trimmed().isEmpty() && f.isFile()) return f.absolutePath();
  return TemplateDir();
}
