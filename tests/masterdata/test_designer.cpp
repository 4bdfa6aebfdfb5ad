// The runtime layout designer on the material editor: selection by click, Shift, Ctrl
// and rubber band, moving and resizing with the mouse (the held button carried by every
// move) and the keyboard, bound labels, Delete, and the layout kept over a reopen.
#include "MasterDataSupport.h"
#include "QXUtils.h"
#include "SchemaSupport.h"
#include "TDesignerHook.h"
#include "TfrmMaterial.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {
// Mouse events as the window system delivers them: a move carries the held button.
// Positions are on the screen: a control that moves under the mouse does not carry it.
void SendGlobal(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, mods);
  QApplication::sendEvent(w, &e);
}
void Send(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendGlobal(w, type, w->mapToGlobal(local), held, mods);
}
void Press(QWidget* w, QPoint p = {3, 3}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
}
void Release(QWidget* w, QPoint p = {3, 3}) { Send(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
void Click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Press(w, {3, 3}, mods);
  Release(w);
}
// Drags from a point of `w` by `delta` in steps, the button held all the way.
void Drag(QWidget* w, QPoint from, QPoint delta, int steps = 4) {
  const QPoint start = w->mapToGlobal(from);
  SendGlobal(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) SendGlobal(w, QEvent::MouseMove, start + delta * i / steps, Qt::LeftButton);
  SendGlobal(w, QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
}
QStringList Names(const QList<QWidget*>& l) {
  QStringList n;
  for (QWidget* w : l) n << w->objectName();
  n.sort();
  return n;
}
}  // namespace

class TestDesigner : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void clickShiftAndHandles();
  void moveWithMouseAndContainers();
  void resizeWithHandles();
  void keyboard();
  void rubberBandEitherWay();
  void boundLabel();
  void roundTripOnPageTwo();
  void rubberBandOverTheFormKeepsItsButtons();

private:
  template <class T>
  T* C(const char* name) {
    T* w = FForm->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  TGrab* GrabOf(QWidget* c, TGrabDirect d) {
    for (TGrab* g : FForm->Designer()->GrabManager().Grabs())
      if (g->Control() == c && g->Direct() == d) return g;
    return nullptr;
  }

  std::unique_ptr<TTestDatabase> FDB;
  std::unique_ptr<TScriptedMessages> FMsg;
  std::unique_ptr<TfrmMaterial> FForm;
};

void TestDesigner::initTestCase() {
  FMsg = std::make_unique<TScriptedMessages>();
  FDB = std::make_unique<TTestDatabase>();
  KORVATH_REQUIRE_DB(*FDB);
  InitApp();
  QVERIFY(PrepareTestSchema(*FDB));
  App->FOprID = 1;
  DM->DBAgent()->ExecSQL(QStringLiteral("insert into MPUnit(UnitName) values('个')"));
}

void TestDesigner::cleanupTestCase() {
  FDB.reset();
  FMsg.reset();
}

void TestDesigner::init() {
  FMsg->Clear();
  QFile::remove(AppFile(QStringLiteral("TfrmMaterial.crf")));
  FForm = std::make_unique<TfrmMaterial>();
  FForm->show();
  QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  ClickButton(FForm.get(), "btnDesign");
  QVERIFY(FForm->Designer());
}

void TestDesigner::cleanup() { FForm.reset(); }

void TestDesigner::clickShiftAndHandles() {
  TDesignerHook* d = FForm->Designer();
  auto* spec = C<QWidget>("dbedtSpec");
  auto* weight = C<QWidget>("dbedtWeight");
  Click(spec);
  QCOMPARE(d->Controls(), QList<QWidget*>{spec});
  QCOMPARE(d->GrabManager().Grabs().size(), 8);
  // handles sit on the corners and edge midpoints, 4 × 4, in the control's parent
  TGrab* rd = GrabOf(spec, fdRightDown);
  QVERIFY(rd && rd->parentWidget() == spec->parentWidget() && rd->isVisible());
  QCOMPARE(rd->geometry(), QRect(spec->x() + spec->width() - 2, spec->y() + spec->height() - 2, 4, 4));
  QCOMPARE(GrabOf(spec, fdUp)->pos(), QPoint(spec->x() + spec->width() / 2 - 2, spec->y() - 2));
  // Shift adds: four corners each, arrows as cursor
  Click(weight, Qt::ShiftModifier);
  QCOMPARE(d->ControlCount(), 2);
  QCOMPARE(d->GrabManager().Grabs().size(), 8);
  QVERIFY(!GrabOf(spec, fdUp) && GrabOf(spec, fdLeftUp));
  QCOMPARE(GrabOf(weight, fdRightDown)->cursor().shape(), Qt::ArrowCursor);
  // Shift on a selected one removes it and its handles
  Click(spec, Qt::ShiftModifier);
  QCOMPARE(d->Controls(), QList<QWidget*>{weight});
  for (TGrab* g : d->GrabManager().Grabs()) QVERIFY(g->Control() != spec);
  QCOMPARE(GrabOf(weight, fdRightDown)->cursor().shape(), Qt::SizeFDiagCursor);
  // Ctrl clears; so does a click on the page
  Click(spec, Qt::ControlModifier);
  QCOMPARE(d->ControlCount(), 0);
  Click(spec);
  Click(C<QWidget>("tsBase"));
  QCOMPARE(d->ControlCount(), 0);
  QVERIFY(d->GrabManager().Grabs().isEmpty());
  // the controls do not react while designing
  QVERIFY(!FForm->isHidden());
  ClickButton(FForm.get(), "btnOK");
  QVERIFY(FForm->isVisible());
  QCOMPARE(FMsg->Texts(), QStringList());
}

void TestDesigner::moveWithMouseAndContainers() {
  TDesignerHook* d = FForm->Designer();
  auto* spec = C<QWidget>("dbedtSpec");
  auto* lbl = C<QWidget>("lblSpec");
  auto* weight = C<QWidget>("dbedtWeight");
  const QPoint specAt = spec->pos(), lblAt = lbl->pos(), weightAt = weight->pos();
  Drag(spec, {5, 5}, {-40, 24});
  QCOMPARE(spec->pos(), specAt + QPoint(-40, 24));
  QCOMPARE(lbl->pos(), lblAt + QPoint(-40, 24));  // the bound label goes along
  QVERIFY(GrabOf(spec, fdLeftUp)->isVisible());    // handles back after the drag
  // two selected move together; their corner handles do not resize
  Click(weight, Qt::ShiftModifier);
  Drag(weight, {5, 5}, {10, 0});
  QCOMPARE(spec->pos(), specAt + QPoint(-30, 24));
  QCOMPARE(weight->pos(), weightAt + QPoint(10, 0));
  const QSize before = weight->size();
  Drag(GrabOf(weight, fdRightDown), {1, 1}, {20, 20});
  QCOMPARE(weight->size(), before);
  // a selection in two containers: moving one drops the others
  auto* ok = C<QWidget>("btnOK");
  Click(ok, Qt::ShiftModifier);
  QCOMPARE(d->ControlCount(), 3);
  Drag(spec, {5, 5}, {4, 0});
  QCOMPARE(Names(d->Controls()), (QStringList{"dbedtSpec", "dbedtWeight"}));
  QCOMPARE(ok->pos(), QPoint(246, 264));
}

void TestDesigner::resizeWithHandles() {
  auto* spec = C<QWidget>("dbedtSpec");
  Click(spec);
  const QRect g = spec->geometry();
  Drag(GrabOf(spec, fdRightDown), {1, 1}, {20, 10});
  QCOMPARE(spec->geometry(), QRect(g.x(), g.y(), g.width() + 20, g.height() + 10));
  // less than 2 pixels both ways is no change
  Drag(GrabOf(spec, fdRight), {1, 1}, {1, 1}, 1);
  QCOMPARE(spec->width(), g.width() + 20);
  // the left edge: left and width together; the top edge likewise
  Drag(GrabOf(spec, fdLeft), {1, 1}, {-10, 0}, 1);
  QCOMPARE(spec->geometry(), QRect(g.x() - 10, g.y(), g.width() + 30, g.height() + 10));
  Drag(GrabOf(spec, fdUp), {1, 1}, {0, 6}, 1);
  QCOMPARE(spec->geometry(), QRect(g.x() - 10, g.y() + 6, g.width() + 30, g.height() + 4));
  // never below 2 pixels: the change is skipped
  const QRect now = spec->geometry();
  Drag(GrabOf(spec, fdRightDown), {1, 1}, {-500, 0}, 1);
  QCOMPARE(spec->geometry(), now);
}

void TestDesigner::keyboard() {
  TDesignerHook* d = FForm->Designer();
  auto* a = C<QWidget>("dbedtSpec");
  auto* b = C<QWidget>("dbedtWeight");
  auto* c = C<QWidget>("dbedtElement");
  Click(a);
  Click(b, Qt::ShiftModifier);
  Click(c, Qt::ShiftModifier);
  const QPoint pa = a->pos(), pb = b->pos(), pc = c->pos();
  QTest::keyClick(a, Qt::Key_Right, Qt::ControlModifier);
  QCOMPARE(a->pos(), pa + QPoint(1, 0));
  QCOMPARE(b->pos(), pb + QPoint(1, 0));
  QCOMPARE(c->pos(), pc + QPoint(1, 0));
  QTest::keyClick(a, Qt::Key_Down, Qt::ControlModifier);
  QCOMPARE(c->pos(), pc + QPoint(1, 1));
  const QSize sa = a->size();
  QTest::keyClick(a, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(a, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(a->size(), sa + QSize(-1, 1));
  // Shift alone does nothing; plain arrows neither
  QTest::keyClick(a, Qt::Key_Shift);
  QTest::keyClick(a, Qt::Key_Left);
  QCOMPARE(a->pos(), pa + QPoint(1, 1));
  // not shorter than 2 pixels
  a->resize(10, 2);
  QTest::keyClick(a, Qt::Key_Up, Qt::ShiftModifier);
  QCOMPARE(a->size(), QSize(10, 2));
  // Delete hides (never destroys) every selected control
  QTest::keyClick(a, Qt::Key_Delete);
  QVERIFY(a->isHidden() && b->isHidden() && c->isHidden());
  QCOMPARE(d->ControlCount(), 0);
  QVERIFY(FForm->findChild<QWidget*>(QStringLiteral("dbedtSpec")));
}

void TestDesigner::rubberBandEitherWay() {
  TDesignerHook* d = FForm->Designer();
  auto* page = C<QWidget>("tsBase");
  auto* spec = C<QWidget>("dbedtSpec");
  auto* weight = C<QWidget>("dbedtWeight");
  // a rectangle over the right column's first two boxes (and their labels)
  const QPoint tl = spec->geometry().topLeft() + QPoint(5, 5);
  const QPoint br = weight->geometry().topLeft() + QPoint(10, 5);
  Drag(page, tl, br - tl);
  const QStringList forward = Names(d->Controls());
  QCOMPARE(forward, (QStringList{"dbedtSpec", "dbedtWeight"}));
  Drag(page, br, tl - br);
  QCOMPARE(Names(d->Controls()), forward);
  // a wider one takes the labels too
  Drag(page, br, QPoint(spec->x() - 60, spec->y() + 2) - br);
  QCOMPARE(Names(d->Controls()), (QStringList{"dbedtSpec", "dbedtWeight", "lblSpec", "lblWeight"}));
  QCOMPARE(d->GrabManager().Grabs().size(), 16);
}

void TestDesigner::boundLabel() {
  auto* lbl = C<QWidget>("lblSpec");
  const QRect at = lbl->geometry();
  Drag(lbl, {3, 3}, {15, 15});
  QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList{QStringLiteral("该标签已绑定旁边的文本，不可以单独调整！")});
  QCOMPARE(lbl->geometry(), at);
  FMsg->Clear();
  Click(lbl);
  Drag(GrabOf(lbl, fdRight), {1, 1}, {15, 0}, 1);
  QCOMPARE(FMsg->Texts(QStringLiteral("error")), QStringList{QStringLiteral("该标签已绑定旁边的文本，不可以单独调整！")});
  QCOMPARE(lbl->geometry(), at);
}

void TestDesigner::roundTripOnPageTwo() {
  // the pages switch while designing
  auto* bar = FForm->pcMain->findChild<QTabBar*>();
  QVERIFY(bar);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  QCOMPARE(FForm->pcMain->currentIndex(), 1);
  auto* price = C<QWidget>("dbedtPurchasePrice");
  QVERIFY(price->isVisible());
  Drag(price, {5, 5}, {30, 40});
  Drag(GrabOf(price, fdRightDown), {1, 1}, {24, 8}, 2);
  const QRect moved = price->geometry();
  QVERIFY(moved != QRect(78, 6, 150, 22));
  QTest::keyClick(C<QWidget>("dbedtBarcode"), Qt::Key_Escape);  // swallowed while designing
  QVERIFY(FForm->isVisible());
  Click(C<QWidget>("dbedtBarcode"));
  QTest::keyClick(price, Qt::Key_Delete);
  FForm->close();
  QVERIFY(!FForm->Designer());
  // the file holds the controls only, not the handles
  QFile f(AppFile(QStringLiteral("TfrmMaterial.crf")));
  QVERIFY(f.open(QIODevice::ReadOnly));
  for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("controls")).toArray()) {
    QVERIFY(!v.toObject().value(QStringLiteral("name")).toString().isEmpty());
    QVERIFY(v.toObject().value(QStringLiteral("class")).toString() != QLatin1String("TGrab"));
  }
  FForm.reset();
  // reopened from the file: same place and size, the deleted one still hidden, OK works
  TModalScript modal;
  modal.answers << [&](QWidget* w) {
    auto* m = qobject_cast<TfrmMaterial*>(w);
    QVERIFY(m);
    m->show();
    QCOMPARE(m->findChild<QWidget*>(QStringLiteral("dbedtPurchasePrice"))->geometry(), moved);
    QVERIFY(m->findChild<QWidget*>(QStringLiteral("dbedtBarcode"))->isHidden());
    QVERIFY(!m->findChild<QWidget*>(QStringLiteral("dbedtSpec"))->isHidden());
    TypeText(m->dbcbxMaterialName->lineEdit(), QStringLiteral("设计后"));
    m->dblcmbUnit->setCurrentIndex(1);
    ClickButton(m, "btnOK");
  };
  QVERIFY(EditMaterial(0));
  QCOMPARE(FMsg->Texts(), QStringList());
  QCOMPARE(DM->DBAgent()->RecordCount(QStringLiteral("select * from Material where MaterialName='设计后'")), 1);
}

void TestDesigner::rubberBandOverTheFormKeepsItsButtons() {
  // a rectangle over the whole form takes the pages and the buttons; Delete hides only
  // what the editor can do without
  Drag(FForm.get(), {1, 1}, QPoint(FForm->width() - 3, FForm->height() - 3));
  QStringList taken = Names(FForm->Designer()->Controls());
  for (const char* name : {"pcMain", "btnOK", "btnCancel", "btnDesign"}) QVERIFY2(taken.contains(QLatin1String(name)), name);
  QTest::keyClick(FForm.get(), Qt::Key_Delete);
  const QList<const char*> kept{"pcMain", "btnOK", "btnCancel", "btnDesign", "dbcbxMaterialName", "dblcmbUnit"};
  for (const char* name : kept) QVERIFY2(!C<QWidget>(name)->isHidden(), name);
  FForm->close();
  FForm.reset();
  // a file written by an earlier version with them hidden: read with them shown
  const QString file = AppFile(QStringLiteral("TfrmMaterial.crf"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
  f.close();
  QJsonArray controls;
  for (const QJsonValue& v : root.value(QStringLiteral("controls")).toArray()) {
    QJsonObject o = v.toObject();
    for (const char* name : kept)
      if (o.value(QStringLiteral("name")).toString() == QLatin1String(name)) o.insert(QStringLiteral("hidden"), true);
    controls.append(o);
  }
  root.insert(QStringLiteral("controls"), controls);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(root).toJson());
  f.close();
  TModalScript modal;
  modal.answers << [&](QWidget* w) {
    auto* m = qobject_cast<TfrmMaterial*>(w);
    QVERIFY(m);
    m->show();
    for (const char* name : kept) QVERIFY2(m->findChild<QWidget*>(QLatin1String(name))->isVisible(), name);
    TypeText(m->dbcbxMaterialName->lineEdit(), QStringLiteral("框选之后"));
    m->dblcmbUnit->setCurrentIndex(1);
    ClickButton(m, "btnOK");
  };
  QVERIFY(EditMaterial(0));
  QCOMPARE(FMsg->Texts(), QStringList());
  QCOMPARE(DM->DBAgent()->RecordCount(QStringLiteral("select * from Material where MaterialName='框选之后'")), 1);
}

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
