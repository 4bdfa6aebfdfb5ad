#pragma once
// The template designer: the page with its bands, objects selected, moved and sized with
// the mouse, objects and bands added and deleted, an object's text and properties edited,
// fields of the bound row source inserted, preview, save.
#include "TPrintTemplate.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TPrintReport;

// The canvas: the page as a stack of bands, each under a caption strip.
class TPrintDesignCanvas : public QWidget {
  Q_OBJECT
public:
  explicit TPrintDesignCanvas(QWidget* parent = nullptr);

  void SetTemplate(TPrintTemplate* tpl);
  TPrintTemplate* Template() const { return FTpl; }
  double Zoom() const { return FZoom; }  // screen pixels per millimetre
  void SetZoom(double pxPerMm);

  TPrintObject* SelectedObject() const { return FObject; }
  TPrintBand* SelectedBand() const { return FBand; }
  void SelectObject(TPrintObject* object);
  void SelectBand(TPrintBand* band);  // nullptr: the page
  void Relayout();                    // after the template changed outside the canvas

  // Where things are on the canvas (tests drive the mouse with these).
  QRectF BandBodyRect(const TPrintBand* band) const;
  QRectF ObjectRect(const TPrintObject* object) const;
  QPointF MmToPx(const TPrintBand* band, const QPointF& mm) const;

  QSize sizeHint() const override;

Q_SIGNALS:
  void SelectionChanged();
  void Changed();  // the template was edited on the canvas
  void DeleteRequested();
  void EditTextRequested();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  enum class TDrag { None, Move, Resize, BandHeight };
  struct TBandGeom {
    TPrintBand* band;
    QRectF caption;
    QRectF body;
  };
  QList<TBandGeom> Geometry() const;
  const TBandGeom* GeomOf(const TPrintBand* band, const QList<TBandGeom>& g) const;
  QList<QRectF> Handles(const TPrintObject* object) const;
  int HandleAt(const QPointF& pos) const;
  TPrintObject* ObjectAt(const QPointF& pos, TPrintBand** band) const;
  double Snap(double mm) const;

  TPrintTemplate* FTpl = nullptr;
  double FZoom = 96.0 / 25.4;
  TPrintObject* FObject = nullptr;
  TPrintBand* FBand = nullptr;
  TDrag FDrag = TDrag::None;
  int FHandle = -1;
  QPointF FPressPos;
  QRectF FStartBounds;
  double FStartBandHeight = 0;
  bool FDragged = false;
};

class TfrmPrintDesigner : public QDialog {
  Q_OBJECT
public:
  // Edits the report's template in place; closing without saving restores it.
  explicit TfrmPrintDesigner(TPrintReport* report, QWidget* parent = nullptr);

  TPrintDesignCanvas* Canvas() const { return pbPage; }
  bool Modified() const { return FModified; }
  // Commands (also the tool bar's actions).
  bool SaveTemplate();    // to the report's file (asks for a name when it has none)
  bool SaveTemplateAs();
  TPrintObject* AddObject(TPrintObjectKind kind);
  TPrintBand* AddBand(TPrintBandKind kind);
  void DeleteSelected();
  TPrintObject* InsertField(const QString& field);

public Q_SLOTS:
  void reject() override;

private:
  void BuildToolBar();
  void BuildProperties();
  void UpdateTree();
  void ShowProperties();
  void ApplyObjectProperties();
  void ApplyBandProperties();
  void ApplyPageProperties();
  void RenameObject();
  void SetModified(bool on = true);
  void UpdateCaption();
  TPrintBand* TargetBand() const;
  QAction* NamedAction(const QString& name, const QString& text);

  TPrintReport* FReport;
  TPrintTemplate FOriginal;
  bool FModified = false;
  bool FUpdating = false;

  QToolBar* tbDesigner = nullptr;
  QComboBox* cbxFields = nullptr;
  QTreeWidget* tvObjects = nullptr;
  QScrollArea* sbxPage = nullptr;
  TPrintDesignCanvas* pbPage = nullptr;
  QStackedWidget* pgProperties = nullptr;
  QLabel* lblStatus = nullptr;
  // object page
  QLineEdit* edtObjName = nullptr;
  QPlainTextEdit* memText = nullptr;
  QDoubleSpinBox *edtLeft = nullptr, *edtTop = nullptr, *edtWidth = nullptr, *edtHeight = nullptr;
  QFontComboBox* cbxFontName = nullptr;
  QDoubleSpinBox* edtFontSize = nullptr;
  QCheckBox *chkBold = nullptr, *chkItalic = nullptr, *chkUnderline = nullptr;
  QComboBox *cbxHAlign = nullptr, *cbxVAlign = nullptr;
  QCheckBox *chkWordWrap = nullptr, *chkAutoWidth = nullptr, *chkStretch = nullptr;
  QCheckBox *chkFrameLeft = nullptr, *chkFrameTop = nullptr, *chkFrameRight = nullptr, *chkFrameBottom = nullptr;
  QDoubleSpinBox* edtFrameWidth = nullptr;
  QComboBox* cbxFormat = nullptr;
  QWidget* FTextOnly = nullptr;
  // band page
  QLabel* lblBandKind = nullptr;
  QDoubleSpinBox* edtBandHeight = nullptr;
  QComboBox* cbxBandDataSet = nullptr;
  // page page
  QComboBox* cbxPaper = nullptr;
  QDoubleSpinBox *edtPaperWidth = nullptr, *edtPaperHeight = nullptr;
  QComboBox* cbxOrientation = nullptr;
  QDoubleSpinBox *edtMarginLeft = nullptr, *edtMarginTop = nullptr, *edtMarginRight = nullptr, *edtMarginBottom = nullptr;
};
