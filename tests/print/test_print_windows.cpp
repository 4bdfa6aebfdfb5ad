// The print windows driven offscreen: a designer session with the mouse (move, add,
// resize, insert a field, save, reload), the template dialog "打印模板设置", preview and
// print through the modal seam, and the list print-out of a grid.
#include "KorvathApp.h"
#include "PrintFixture.h"
#include "QXUtils.h"
#include "QXWidgets.h"
#include "TPrintReportUi.h"
#include "TPrintSet.h"
#include "TestSupport.h"
#include "TfrmBasePrintSet.h"
#include "TfrmPrintDesigner.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

// Drives the print windows offscreen with Qt Test: the template designer edited by mouse and
// keyboard, the template settings dialog, report preview and printing, and the list print-out
// built from a grid. Before each test, init gives it a fresh temporary application folder holding
// copies of the shipped templates and a scripted message recorder. It also installs a form host
// whose runModal records every modal widget in FModals and answers with FOnModal, or Rejected when
// that is unset. A test therefore sets FOnModal before triggering a modal and inspects the widget
// inside that callback. Afterwards, cleanup removes the host and fails the test if any message
// appeared that the script did not expect.
class TestPrintWindows : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void designerSession();
  void designerDragBetweenBandsAndBandHeight();
  void designerCloseWithoutSavingRestores();
  void designerBandsAndNames();
  void printSetDialog();
  void printSetDesignButton();
  void printSetDamagedTemplate();
  void previewAndPrint();
  void gridListPrint();

private:
  // Copies a shipped template into the temporary folder and returns its path, or an empty string
  // if the copy fails. An existing file is removed first because QFile::copy does not overwrite.
  // Owner read/write is then set so that saving over the copy works even if the source file was
  // read-only.
  QString CopyTemplate(const QString& name);
  // Presses at from, moves in five equal steps and releases at to, all in widget coordinates. The
  // steps let the canvas see real drag motion rather than a single jump; from (0,0) to (10,5)
  // moves through (2,1), (4,2), (6,3), (8,4) and (10,5).
  static void Drag(QWidget* w, QPointF from, QPointF to);

  // Holds queued answers and file names for message boxes and file dialogs, plus a record of what
  // was shown; anything unscripted lands in unexpected.
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<QTemporaryDir> FDir;
  QList<QWidget*> FModals;                          // what the modal seam was asked to run
  std::function<int(QWidget*)> FOnModal;            // the test's answer
};

// Runs before every test slot, so each test starts with a clean folder, empty message script and
// no modal answer.
void TestPrintWindows::init() {
  FMsgs = std::make_unique<TScriptedMessages>();
  FDir = std::make_unique<QTemporaryDir>();
  // The application path is set before InitApp, so the app initialised next works in the temporary
  // folder rather than a real install.
  SetAppPath(FDir->path());
  InitApp();
  CopyShippedTemplates(FDir->path());
  FModals.clear();
  FOnModal = nullptr;
  TFormHost host;
  // Stands in for running a dialog modally: nothing is executed, the widget is only recorded and
  // the test's callback decides the result code.
  host.runModal = [this](QWidget* w) {
    FModals << w;
    return FOnModal ? FOnModal(w) : int(QDialog::Rejected);
  };
  SetFormHost(host);
}

void TestPrintWindows::cleanup() {
  // Puts back a default host first, so the lambda capturing this is never reached after the test's
  // members are gone.
  SetFormHost(TFormHost());
  // Any message the test did not script fails the test and lists the texts, one per line.
  QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(FMsgs->unexpected.join(QLatin1Char('\n'))));
  FMsgs.reset();
  FDir.reset();
}

QString TestPrintWindows::CopyTemplate(const QString& name) {
  const QString file = FDir->filePath(name);
  QFile::remove(file);
  if (!QFile::copy(ShippedTemplate(name), file)) return {};
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  return file;
}

void TestPrintWindows::Drag(QWidget* w, QPointF from, QPointF to) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from.toPoint());
  const int steps = 5;
  for (int i = 1; i <= steps; ++i) QTest::mouseMove(w, (from + (to - from) * i / steps).toPoint());
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

void TestPrintWindows::designerSession() {
  const QString file = CopyTemplate(QStringLiteral("进仓单.fr3"));
  TPrintReport report;
  QVERIFY(report.LoadFromFile(file));
  TMemTable rows;
  FillBillRows(rows, 3);
  report.SetDataSource(&rows);

  TfrmPrintDesigner designer(&report);
  designer.show();
  QVERIFY(QTest::qWaitForWindowExposed(&designer));
  auto* canvas = designer.findChild<TPrintDesignCanvas*>(QStringLiteral("pbPage"));
  QVERIFY(canvas);
  // Canvas pixels per millimetre; moving the mouse 10 * zoom pixels moves an object 10 mm, e.g. 40
  // px at zoom 4.
  const double zoom = canvas->Zoom();

  // move meBillCode 10 mm to the right and 3 mm down with the mouse
  TPrintObject* code = report.FindText(QStringLiteral("meBillCode"));
  const QPointF oldPos(code->Left, code->Top);
  // Grabbing the centre moves the object; grabbing its corner, as further down, resizes it
  // instead.
  const QPointF start = canvas->ObjectRect(code).center();
  Drag(canvas, start, start + QPointF(10 * zoom, 3 * zoom));
  QCOMPARE(canvas->SelectedObject(), code);
  QCOMPARE(code->Left, oldPos.x() + 10);
  QCOMPARE(code->Top, oldPos.y() + 3);
  QVERIFY(designer.Modified());
  // The property panel follows the canvas, so the Left spin box already shows the new position.
  QCOMPARE(designer.findChild<QDoubleSpinBox*>(QStringLiteral("edtLeft"))->value(), oldPos.x() + 10);

  // add a text object to the title band, type its text, name it, and size it by its corner
  QTest::mouseClick(designer.findChild<QToolButton*>(QStringLiteral("tbAddText")), Qt::LeftButton);
  // The newly added object becomes the selection; the test expects it in the ReportTitle band.
  TPrintObject* added = canvas->SelectedObject();
  QVERIFY(added && added->IsText());
  QCOMPARE(report.Template().BandOf(added)->Kind, TPrintBandKind::ReportTitle);
  auto* memText = designer.findChild<QPlainTextEdit*>(QStringLiteral("memText"));
  memText->setFocus();
  // Selecting all first makes the committed input-method string replace whatever default text the
  // new object got.
  memText->selectAll();
  QInputMethodEvent typed;  // Chinese arrives through the input method
  typed.setCommitString(QStringLiteral("审核："));
  QApplication::sendEvent(memText, &typed);
  auto* name = designer.findChild<QLineEdit*>(QStringLiteral("edtObjName"));
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("meChecker"));
  // Return commits the name; typing alone has not renamed the object yet.
  QTest::keyClick(name, Qt::Key_Return);
  QCOMPARE(added->Name, QStringLiteral("meChecker"));
  QCOMPARE(added->Text, QStringLiteral("审核："));
  const double oldWidth = added->Width;
  const QPointF corner = canvas->ObjectRect(added).bottomRight();
  // A horizontal-only drag from the bottom-right corner widens the object by exactly 12 mm and
  // leaves the height alone.
  Drag(canvas, corner, corner + QPointF(12 * zoom, 0));
  QCOMPARE(added->Width, oldWidth + 12);

  // insert a field into the data band: a new object bound to the field
  canvas->SelectBand(report.Template().FindBand(TPrintBandKind::MasterData));
  auto* fields = designer.findChild<QComboBox*>(QStringLiteral("cbxFields"));
  QVERIFY(fields->findText(QStringLiteral("DetailRemark")) >= 0);
  fields->setCurrentText(QStringLiteral("DetailRemark"));
  QTest::mouseClick(designer.findChild<QToolButton*>(QStringLiteral("tbInsertField")), Qt::LeftButton);
  TPrintObject* field = canvas->SelectedObject();
  // The inserted text is a field expression naming the dataset frxDBDataset1 and the chosen field.
  QCOMPARE(field->Text, QStringLiteral("[frxDBDataset1.\"DetailRemark\"]"));
  QCOMPARE(report.Template().BandOf(field)->Kind, TPrintBandKind::MasterData);
  // The designer generated this name, so it is kept for finding the object again after the reload.
  const QString fieldName = field->Name;

  QTest::mouseClick(designer.findChild<QToolButton*>(QStringLiteral("tbSave")), Qt::LeftButton);
  QVERIFY(!designer.Modified());
  designer.reject();  // nothing unsaved: no question
  // Not just no question: no message of any kind was shown during the whole session.
  QVERIFY(FMsgs->records.isEmpty());

  // the file holds the changes
  TPrintReport reloaded;
  // On failure the loader's ErrorText is shown in the test output.
  QVERIFY2(reloaded.LoadFromFile(file), qPrintable(reloaded.ErrorText()));
  QCOMPARE(reloaded.FindText(QStringLiteral("meBillCode"))->Left, oldPos.x() + 10);
  QCOMPARE(reloaded.FindText(QStringLiteral("meBillCode"))->Top, oldPos.y() + 3);
  TPrintObject* checker = reloaded.FindText(QStringLiteral("meChecker"));
  QVERIFY(checker);
  QCOMPARE(checker->Text, QStringLiteral("审核："));
  QCOMPARE(checker->Width, oldWidth + 12);
  QCOMPARE(reloaded.Template().BandOf(checker)->Kind, TPrintBandKind::ReportTitle);
  QCOMPARE(reloaded.FindText(fieldName)->Text, QStringLiteral("[frxDBDataset1.\"DetailRemark\"]"));
  // and it prints: the new field shows each row's remark
  reloaded.SetDataSource(&rows);
  // SetText replaces an object's text by name before Prepare, so the printed layout shows the
  // filled-in value.
  reloaded.SetText(QStringLiteral("meChecker"), QStringLiteral("审核：张三"));
  const TPrintLayout l = reloaded.Prepare();
  QCOMPARE(l.Find(QStringLiteral("meChecker"))->Text, QStringLiteral("审核：张三"));
  // Three rows from FillBillRows(rows, 3) give three printed copies of the field on the first
  // page, and the first carries the first row's remark.
  QCOMPARE(l.Pages[0].FindAll(fieldName).size(), 3);
  QCOMPARE(l.Pages[0].FindAll(fieldName).first()->Text, QStringLiteral("备注1"));
}

void TestPrintWindows::designerDragBetweenBandsAndBandHeight() {
  const QString file = CopyTemplate(QStringLiteral("出仓单.fr3"));
  TPrintReport report;
  QVERIFY(report.LoadFromFile(file));
  TfrmPrintDesigner designer(&report);
  designer.show();
  QVERIFY(QTest::qWaitForWindowExposed(&designer));
  TPrintDesignCanvas* canvas = designer.Canvas();
  const double zoom = canvas->Zoom();
  TPrintTemplate& t = report.Template();
  TPrintBand* summary = t.FindBand(TPrintBandKind::ReportSummary);
  TPrintBand* footer = t.FindBand(TPrintBandKind::PageFooter);

  // drag meOperator from the summary into the page footer
  TPrintObject* op = report.FindText(QStringLiteral("meOperator"));
  const QRectF r = canvas->ObjectRect(op);
  const QRectF footerBody = canvas->BandBodyRect(footer);
  // Grabbing 3 px inside the top-left corner hits the object's body rather than an edge, so the
  // drag moves it.
  const QPointF grab = r.topLeft() + QPointF(3, 3);
  // The drop keeps the same 3 px offset, so the object's top should land 1 mm below the footer
  // body's top. At zoom 4 with the body top at 200 px, the drop is at 207 px and the top at 204
  // px. The 0.5 mm tolerance absorbs pixel rounding.
  const QPointF drop(grab.x(), footerBody.top() + 1 * zoom + 3);
  Drag(canvas, grab, drop);
  QCOMPARE(t.BandOf(op), footer);
  QVERIFY(qAbs(op->Top - 1.0) <= 0.5);
  // The object moved, not copied: the summary band no longer lists it.
  QVERIFY(summary->IndexOf(op) < 0);

  // the band's bottom edge makes it taller
  const double oldHeight = footer->Height;
  const QRectF body = canvas->BandBodyRect(footer);
  // Pressing on the band body's bottom edge drags that edge; 6 * zoom pixels adds 6 mm and also
  // selects the band.
  Drag(canvas, QPointF(body.center().x(), body.bottom()), QPointF(body.center().x(), body.bottom() + 6 * zoom));
  QCOMPARE(footer->Height, oldHeight + 6);
  QCOMPARE(canvas->SelectedBand(), footer);

  // keyboard: Delete removes the selected object
  canvas->SelectObject(op);
  QTest::keyClick(canvas, Qt::Key_Delete);
  QVERIFY(!report.FindText(QStringLiteral("meOperator")));
  // SaveTemplate writes back to the file the report was loaded from, which the reload then checks.
  QVERIFY(designer.SaveTemplate());
  TPrintReport reloaded;
  QVERIFY(reloaded.LoadFromFile(file));
  QVERIFY(!reloaded.FindText(QStringLiteral("meOperator")));
  QCOMPARE(reloaded.Template().FindBand(TPrintBandKind::PageFooter)->Height, oldHeight + 6);
}

void TestPrintWindows::designerCloseWithoutSavingRestores() {
  const QString file = CopyTemplate(QStringLiteral("进仓单.fr3"));
  TPrintReport report;
  QVERIFY(report.LoadFromFile(file));
  // Snapshot of the template before editing, compared after the designer closes unsaved.
  const QString before = report.Template().ToXml();
  {
    TfrmPrintDesigner designer(&report);
    designer.show();
    designer.AddObject(TPrintObjectKind::Line);
    designer.Canvas()->SelectObject(report.FindText(QStringLiteral("meTitle")));
    QTest::keyClick(designer.Canvas(), Qt::Key_Right, Qt::ShiftModifier);  // wider by half a millimetre
    QVERIFY(designer.Modified());
    // Each reject of a modified designer asks the save question once and takes one queued answer.
    FMsgs->answers.enqueue(TMsgAnswer::Cancel);
    designer.reject();
    QVERIFY(designer.isVisible());  // cancel keeps the designer open
    FMsgs->answers.enqueue(TMsgAnswer::No);
    // No closes without saving; the report must then hold its file's template again, not the
    // edits.
    designer.reject();
    QVERIFY(!designer.isVisible());
  }
  // Two rejects, two identical save questions.
  QCOMPARE(FMsgs->Texts(QStringLiteral("question")),
           QStringList(2, QStringLiteral("模板已更改，是否保存？")));
  QCOMPARE(report.Template().ToXml(), before);  // the report holds what its file holds
  TPrintReport onDisk;
  QVERIFY(onDisk.LoadFromFile(file));
  QCOMPARE(onDisk.Template().ToXml(), before);
}

void TestPrintWindows::designerBandsAndNames() {
  TPrintReport report;  // empty, no file yet
  TfrmPrintDesigner designer(&report);
  designer.show();
  // With no band there is nowhere to place an object, so AddObject returns null and shows a
  // message.
  QVERIFY(!designer.AddObject(TPrintObjectKind::Text));
  QCOMPARE(FMsgs->Last(), QStringLiteral("请先添加一个栏。"));
  QVERIFY(designer.AddBand(TPrintBandKind::PageHeader));
  QVERIFY(designer.AddBand(TPrintBandKind::MasterData));
  // Only one band of each kind is allowed; the second page header is refused with a message.
  QVERIFY(!designer.AddBand(TPrintBandKind::PageHeader));
  QCOMPARE(FMsgs->Last(), QStringLiteral("模板中已有“页眉”栏。"));
  TPrintObject* a = designer.AddObject(TPrintObjectKind::Text);
  // The test expects new objects to go into the MasterData band.
  QCOMPARE(report.Template().BandOf(a)->Kind, TPrintBandKind::MasterData);
  TPrintObject* b = designer.AddObject(TPrintObjectKind::Rect);
  QVERIFY(a->Name != b->Name);
  // a name already used is refused
  designer.Canvas()->SelectObject(a);
  auto* name = designer.findChild<QLineEdit*>(QStringLiteral("edtObjName"));
  name->setText(b->Name);
  // setText does not emit editingFinished, so it is emitted by hand to run the designer's name
  // check.
  Q_EMIT name->editingFinished();
  QCOMPARE(FMsgs->Last(), QStringLiteral("名称“%1”已被使用！").arg(b->Name));
  // The refused name is not applied; the two objects keep different names.
  QVERIFY(a->Name != b->Name);
  // deleting a band asks first
  designer.Canvas()->SelectBand(report.Template().FindBand(TPrintBandKind::PageHeader));
  // Deleting a band asks first: No leaves it in place, Yes removes it.
  FMsgs->answers.enqueue(TMsgAnswer::No);
  designer.DeleteSelected();
  QVERIFY(report.Template().FindBand(TPrintBandKind::PageHeader));
  FMsgs->answers.enqueue(TMsgAnswer::Yes);
  designer.DeleteSelected();
  QVERIFY(!report.Template().FindBand(TPrintBandKind::PageHeader));
  // save without a file name asks for one
  const QString target = FDir->filePath(QStringLiteral("新模板"));
  // The queued name answers the save-as prompt, and the designer appends the .fr3 extension.
  FMsgs->fileNames.enqueue(target);
  QVERIFY(designer.SaveTemplate());
  QCOMPARE(report.FileName(), target + QStringLiteral(".fr3"));
  TPrintReport reloaded;
  QVERIFY(reloaded.LoadFromFile(target + QStringLiteral(".fr3")));
  // Only the MasterData band is left, holding the text and rectangle added above.
  QCOMPARE(reloaded.Template().Bands.size(), size_t(1));
  QCOMPARE(reloaded.Template().Bands[0]->Objects.size(), size_t(2));
}

void TestPrintWindows::printSetDialog() {
  const QString mine = CopyTemplate(QStringLiteral("出仓单.fr3"));
  {
    // OK writes the chosen path
    TfrmPrintSet dlg(QStringLiteral("TfrmMatOut"), nullptr);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("打印模板设置"));
    // The dialog keeps a fixed size of 312 by 134.
    QCOMPARE(dlg.size(), QSize(312, 134));
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("edtPrintModel"));
    QCOMPARE(edit->text(), QString());
    // Canonical paths are compared so symlinks or trailing separators in the temporary path do not
    // matter.
    QCOMPARE(QDir(dlg.OpenDialogInitialDir()).canonicalPath(), QDir(TemplateDir()).canonicalPath());
    // The queued name answers the open-file dialog that the browse button brings up.
    FMsgs->fileNames.enqueue(mine);
    QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnPrintSetOpen")), Qt::LeftButton);
    QCOMPARE(edit->text(), mine);
    QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(FMsgs->Texts(QStringLiteral("info")), QStringList{QStringLiteral("设置已保存！")});
    // The chosen path is stored per bill window class name and read back by that name.
    QCOMPARE(ReadTemplatePath(QStringLiteral("TfrmMatOut")), mine);
  }
  {
    // shown again: the saved path, and the file dialog starts in its folder; cancel writes nothing
    TfrmPrintSet dlg(QStringLiteral("TfrmMatOut"), nullptr);
    dlg.show();
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("edtPrintModel"));
    QCOMPARE(edit->text(), mine);
    // Once a path is saved, the open-file dialog starts in that file's folder instead of the
    // template folder.
    QCOMPARE(dlg.OpenDialogInitialDir(), QFileInfo(mine).absolutePath());
    // The edit is changed, then cancelled, so the stored path must stay as it was.
    edit->setText(QStringLiteral("/elsewhere/x.fr3"));
    QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(ReadTemplatePath(QStringLiteral("TfrmMatOut")), mine);
  }
  {
    // an empty path returns the kind to its default
    TfrmPrintSet dlg(QStringLiteral("TfrmMatOut"), nullptr);
    dlg.show();
    dlg.findChild<QLineEdit*>(QStringLiteral("edtPrintModel"))->clear();
    QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // OK with an empty field stores an empty path, and ChooseBillTemplate then falls back to the
    // default template file.
    QCOMPARE(ReadTemplatePath(QStringLiteral("TfrmMatOut")), QString());
    const TTemplateChoice c = ChooseBillTemplate(QStringLiteral("TfrmMatOut"), true, false);
    QCOMPARE(c.Source, TTemplateSource::Default);
    QCOMPARE(QFileInfo(c.FileName).fileName(), QStringLiteral("出仓单(带编码).fr3"));
  }
  {
    // a dialog without a bill window class cannot save
    TfrmPrintSet dlg(QString(), nullptr);
    // Without a bill window class name there is no key to store under, so OK is disabled.
    QVERIFY(!dlg.findChild<QToolButton*>(QStringLiteral("btnOK"))->isEnabled());
  }
}

void TestPrintWindows::printSetDesignButton() {
  const QString mine = CopyTemplate(QStringLiteral("工程退料单.fr3"));
  WriteTemplatePath(QStringLiteral("TfrmProjectReturn"), mine);
  TPrintReport report;  // the calling list's report object, with its rows bound
  TMemTable rows;
  FillBillRows(rows, 2);
  report.SetDataSource(&rows);
  QStringList designerFields;
  bool hadTemplate = false;
  // Runs in place of the modal designer, capturing the field list and whether the configured
  // template was already loaded into the caller's report.
  FOnModal = [&](QWidget* w) {
    if (auto* d = qobject_cast<TfrmPrintDesigner*>(w)) {
      auto* f = d->findChild<QComboBox*>(QStringLiteral("cbxFields"));
      for (int i = 0; i < f->count(); ++i) designerFields << f->itemText(i);
      hadTemplate = report.FindText(QStringLiteral("meProjectName")) != nullptr;
    }
    return int(QDialog::Rejected);
  };
  TfrmPrintSet dlg(QStringLiteral("TfrmProjectReturn"), &report);
  dlg.show();
  QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnDesign")), Qt::LeftButton);
  // Design opens exactly one modal, the designer.
  QCOMPARE(FModals.size(), 1);
  QVERIFY(hadTemplate);  // the configured file was loaded into the caller's report
  QCOMPARE(report.FileName(), mine);
  QVERIFY(designerFields.contains(QStringLiteral("MoneySubTotal")));  // the list's columns are offered

  // a path to a missing file: the report is emptied and the designer opens on it, silently
  dlg.findChild<QLineEdit*>(QStringLiteral("edtPrintModel"))->setText(FDir->filePath(QStringLiteral("gone.fr3")));
  QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnDesign")), Qt::LeftButton);
  QCOMPARE(FModals.size(), 2);
  // hadTemplate is overwritten by the second callback, so false shows the report no longer holds
  // the earlier template.
  QVERIFY(!hadTemplate);
  QVERIFY(report.IsEmpty());
  // A missing file is not an error here: no message is shown.
  QVERIFY(FMsgs->records.isEmpty());
}

void TestPrintWindows::printSetDamagedTemplate() {
  // a template cut off half way (a half-copied file) and one edited by hand into nonsense
  const QString good = CopyTemplate(QStringLiteral("进仓单.fr3"));
  QFile src(good);
  QVERIFY(src.open(QIODevice::ReadOnly));
  const QByteArray whole = src.readAll();
  src.close();
  const QString cut = FDir->filePath(QStringLiteral("半个.fr3"));
  const QString edited = FDir->filePath(QStringLiteral("手改.fr3"));
  // Writes two broken files: the first half of a good template's bytes, and a tiny XML document
  // with an unknown band kind and an out-of-range height.
  for (const auto& [path, bytes] : {qMakePair(cut, whole.left(whole.size() / 2)),
                                    qMakePair(edited, QByteArray("<Report><Band kind=\"Nowhere\" height=\"1e999\"/></Report>"))}) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // QFile closes and flushes at the end of each iteration, before the dialog reads the file.
    f.write(bytes);
  }
  // The stored path points at the cut file, so the dialog opens showing it.
  WriteTemplatePath(QStringLiteral("TfrmMatIn"), cut);

  TPrintReport report;
  bool designerEmpty = false;
  FOnModal = [&](QWidget* w) {
    if (qobject_cast<TfrmPrintDesigner*>(w)) designerEmpty = report.IsEmpty();
    return int(QDialog::Rejected);
  };
  TfrmPrintSet dlg(QStringLiteral("TfrmMatIn"), &report);
  dlg.show();
  auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("edtPrintModel"));
  auto* design = dlg.findChild<QToolButton*>(QStringLiteral("btnDesign"));
  QCOMPARE(edit->text(), cut);
  for (const QString& damaged : {cut, edited}) {
    edit->setText(damaged);
    QTest::mouseClick(design, Qt::LeftButton);
    const QStringList warnings = FMsgs->Texts(QStringLiteral("warning"));
    QVERIFY(!warnings.isEmpty());
    // Only the start of the warning is fixed: the prefix, the damaged path and a newline; the
    // details after it are free.
    QVERIFY2(warnings.last().startsWith(QStringLiteral("打印模板文件已损坏：") + damaged + QLatin1Char('\n')),
             qPrintable(warnings.last()));
    QVERIFY(designerEmpty);  // the designer opens on an empty report, nothing half read
    QVERIFY(dlg.isVisible());
  }
  // Exactly one warning per damaged file, and one designer per Design click.
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")).size(), 2);
  QCOMPARE(FModals.size(), 2);

  // the window goes on working: a sound file loads into the designer, and OK saves it
  edit->setText(good);
  QTest::mouseClick(design, Qt::LeftButton);
  QCOMPARE(FModals.size(), 3);
  // The good file loads fully, so the designer no longer sees an empty report and no new warning
  // appears.
  QVERIFY(!designerEmpty);
  QCOMPARE(FMsgs->Texts(QStringLiteral("warning")).size(), 2);
  QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(FMsgs->Texts(QStringLiteral("info")), QStringList{QStringLiteral("设置已保存！")});
  QCOMPARE(ReadTemplatePath(QStringLiteral("TfrmMatIn")), good);
}

void TestPrintWindows::previewAndPrint() {
  TPrintReport report;
  QVERIFY(report.LoadFromFile(ShippedTemplate(QStringLiteral("进仓单(带编码).fr3"))));
  TMemTable rows;
  FillBillRows(rows, 50);
  report.SetDataSource(&rows);
  report.FindText(QStringLiteral("meTitle"))->SetText(QStringLiteral(" ABC进仓单 "));
  // Fifty rows fill at least two pages; this count is the reference for preview and print.
  const int pages = report.Prepare().PageCount();
  QVERIFY(pages >= 2);

  int previewPages = -1;
  FOnModal = [&](QWidget* w) {
    if (auto* p = qobject_cast<QPrintPreviewDialog*>(w)) {
      auto* widget = p->findChild<QPrintPreviewWidget*>();
      // The preview dialog is never actually shown, so its pages are rendered explicitly before
      // counting.
      widget->updatePreview();
      previewPages = widget->pageCount();
    }
    return int(QDialog::Accepted);
  };
  report.Preview();
  QCOMPARE(previewPages, pages);

  const QString pdf = FDir->filePath(QStringLiteral("printed.pdf"));
  // The print dialog's printer is redirected to a PDF file in the temporary folder, so nothing
  // reaches a real printer.
  FOnModal = [&](QWidget* w) {
    auto* d = qobject_cast<QPrintDialog*>(w);
    if (!d) return int(QDialog::Rejected);
    d->printer()->setOutputFormat(QPrinter::PdfFormat);
    d->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  };
  QVERIFY(report.Print());
  QVERIFY(QFileInfo(pdf).size() > 1000);
  const QString text = PdfText(pdf);
  // Text checks only run when PdfText returns something; each page adds one form feed character.
  if (!text.isEmpty()) {
    QVERIFY(text.contains(QStringLiteral("ABC进仓单")));
    QCOMPARE(text.count(QChar(0x0C)), pages);
  }
  FOnModal = [](QWidget*) { return int(QDialog::Rejected); };
  // A rejected print dialog makes Print return false.
  QVERIFY(!report.Print());  // cancelled
}

void TestPrintWindows::gridListPrint() {
  TMemTable rows;
  FillBillRows(rows, 8);
  QTableView grid;
  grid.setModel(&rows);
  // The hidden column, the moved Amount column and the zero-width remark column together shape the
  // expected first row.
  grid.setColumnHidden(rows.FieldIndex(QStringLiteral("ModelName")), true);
  grid.horizontalHeader()->moveSection(rows.FieldIndex(QStringLiteral("Amount")), 0);  // shown first
  grid.setColumnWidth(rows.FieldIndex(QStringLiteral("DetailRemark")), 0);
  TPrintReport report;
  LoadGridListTemplate(report, &grid, QStringLiteral("进仓报表"));
  const TPrintLayout l = report.Prepare();
  QCOMPARE(l.Find(QStringLiteral("meTitle"))->Text, QStringLiteral("进仓报表"));
  QStringList firstRow;
  // Collects the printed texts of the first data row in the order the items were laid out.
  for (const TPrintedItem& i : l.Pages[0].Items)
    if (i.Row == 0) firstRow << i.Text;
  // The expected texts follow the header's visual order, Amount first, and include neither the
  // hidden nor the zero-width column.
  QCOMPARE(firstRow, (QStringList{QStringLiteral("2.5"), QStringLiteral("WL1000"), QStringLiteral("物料1"), QStringLiteral("个"),
                                  QStringLiteral("4"), QStringLiteral("10")}));
}

// QTEST_MAIN creates the application and runs each private slot in turn, with init before and
// cleanup after each one.
QTEST_MAIN(TestPrintWindows)
#include "test_print_windows.moc"
