/*
 * Builds the borderless login dialog by hand at fixed pixel positions and gives it the behaviour
 * that concrete login windows share. Each button click runs through a wrapper that shows any
 * exception, then calls a virtual handler, so subclasses override btnOKClick and btnConfigClick
 * while Cancel always rejects. The window filters key events of itself and its children, so Enter
 * and Escape reach FormKeyPress wherever the focus is. A press on the background starts a move,
 * left to the windowing system where it supports one and otherwise tracked through FDragging and
 * FDragOffset.
 */
#include "TfrmBaseLogin.h"

#include "TKorvathApplication.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>

namespace {

// Background of the login window: a soft blue gradient with a light band behind the fields.
class TLoginBackground final : public QWidget {
public:
  explicit TLoginBackground(QWidget* parent) : QWidget(parent) {}

protected:
  // The stops at 0.3 and 0.31 are one hundredth apart, so the blue top ends in a sharp edge
  // instead of blending: on the 149-pixel window the band starts near y = 45, just below Shape1 at
  // y = 44.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0x2f, 0x6f, 0xb5));
    g.setColorAt(0.3, QColor(0x5d, 0x9c, 0xd8));
    g.setColorAt(0.31, QColor(0xee, 0xf4, 0xfb));
    g.setColorAt(1.0, QColor(0xd6, 0xe4, 0xf3));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x2f, 0x6f, 0xb5));
    // The half-pixel inset puts the one-pixel pen on pixel centres so the border stays crisp;
    // radius 8 matches the mask set in resizeEvent.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

QPixmap LogoPixmap() {
  QPixmap pm(28, 28);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // a stack of three crates
  const QColor fill(0xf6, 0xc3, 0x5b), edge(0x8a, 0x5a, 0x12);
  p.setPen(edge);
  p.setBrush(fill);
  // Two 11 by 10 crates sit side by side at the bottom and the third spans their meeting point on
  // top; the .5 offsets keep the edges sharp.
  p.drawRect(QRectF(2.5, 15.5, 11, 10));
  p.drawRect(QRectF(14.5, 15.5, 11, 10));
  p.drawRect(QRectF(8.5, 4.5, 11, 10));
  return pm;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* caption, const QRect& r) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(QString::fromUtf8(caption));
  b->setGeometry(r);
  b->setAutoRaise(false);
  // Tab focus only: clicking a button does not take the focus from the password box.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

}  // namespace

TfrmBaseLogin::TfrmBaseLogin(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("Korvath登录"));
  setFixedSize(248, 149);
  QFont f = font();
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
  f.setPixelSize(12);
  setFont(f);

  // Created first and sized to the whole window, the background lies beneath every later sibling;
  // its filter lets presses on it start a drag.
  Image2 = new TLoginBackground(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(rect());
  Image2->installEventFilter(this);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(LogoPixmap());
  Image1->setGeometry(10, 8, 28, 28);

  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setGeometry(46, 8, 194, 28);
  QFont tf = f;
  tf.setPixelSize(16);
  tf.setBold(true);
  lblTitle->setFont(tf);
  lblTitle->setStyleSheet(QStringLiteral("color: white;"));

  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(8, 44, 232, 1);
  Shape1->setStyleSheet(QStringLiteral("background-color: #2f6fb5;"));

  Label1 = new QLabel(QStringLiteral("用户名:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(18, 54, 56, 22);

  Label2 = new QLabel(QStringLiteral("密  码："), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(18, 82, 56, 22);

  CBXUsrNM = new QComboBox(this);
  CBXUsrNM->setObjectName(QStringLiteral("CBXUsrNM"));
  CBXUsrNM->setEditable(false);  // only names from the list
  CBXUsrNM->setGeometry(76, 54, 154, 22);

  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPassword->setToolTip(QStringLiteral("默认无密码"));
  edtPassword->setGeometry(76, 82, 154, 22);

  btnOK = SpeedButton(this, "btnOK", "确    定", QRect(18, 114, 64, 24));
  btnConfig = SpeedButton(this, "btnConfig", "配   置", QRect(92, 114, 64, 24));
  btnCancel = SpeedButton(this, "btnCancel", "取    消", QRect(166, 114, 64, 24));

  // the password box comes first, so the cursor starts there
  setTabOrder(edtPassword, CBXUsrNM);
  setTabOrder(CBXUsrNM, btnOK);
  setTabOrder(btnOK, btnConfig);
  setTabOrder(btnConfig, btnCancel);
  edtPassword->setFocus();

  // Wraps a handler so an exception is shown by ShowCurrentException instead of leaving the slot
  // and reaching the event loop.
  auto guarded = [](auto fn) {
    return [fn] {
      try {
        fn();
      } catch (...) {
        ShowCurrentException();
      }
    };
  };
  connect(btnOK, &QToolButton::clicked, this, guarded([this] { btnOKClick(); }));
  connect(btnConfig, &QToolButton::clicked, this, guarded([this] { btnConfigClick(); }));
  connect(btnCancel, &QToolButton::clicked, this, guarded([this] { btnCancelClick(); }));

  // key preview: every control passes Enter and Escape to the window first
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

int TfrmBaseLogin::CheckUser(const QString&, const QString&) { return 0; }

void TfrmBaseLogin::btnCancelClick() { reject(); }

// FLogined is cleared before reject, so whoever reads the flags after the dialog closes sees a
// lockout, not a login.
void TfrmBaseLogin::Terminate() {
  FTerminated = true;
  FLogined = false;
  reject();
}

bool TfrmBaseLogin::FormKeyPress(QKeyEvent* event) {
  // Ctrl and Alt combinations are left to the focused control, so Ctrl+Enter neither confirms nor
  // cancels.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (event->key()) {
    case Qt::Key_Escape:
      // Clicking the button instead of calling the handler sends the key through the same
      // exception-catching slot as a mouse click.
      btnCancel->click();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      btnOK->click();
      return true;
    default:
      return false;
  }
}

bool TfrmBaseLogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // an open list of the name box takes its own Enter and Escape
    if (watched == CBXUsrNM && CBXUsrNM->view() && CBXUsrNM->view()->isVisible()) return false;
    if (FormKeyPress(static_cast<QKeyEvent*>(event))) return true;
  }
  if (watched == Image2 && event->type() == QEvent::MouseButtonPress) {
    Image2MouseDown(static_cast<QMouseEvent*>(event));
    return true;
  }
  // During a manual drag, moves are consumed; the release clears FDragging first, so it returns
  // false and passes on.
  if (watched == Image2 && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseMove && FDragging) move(me->globalPosition().toPoint() - FDragOffset);
    if (event->type() == QEvent::MouseButtonRelease) FDragging = false;
    return FDragging;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmBaseLogin::keyPressEvent(QKeyEvent* event) {
  if (FormKeyPress(event)) return;
  QDialog::keyPressEvent(event);
}

void TfrmBaseLogin::Image2MouseDown(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // the system move of the window manager; where there is none, the window follows the mouse
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  FDragging = true;
  FDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

// Presses on the dialog itself, outside any child, drag the window the same way as presses on the
// background.
void TfrmBaseLogin::mousePressEvent(QMouseEvent* event) { Image2MouseDown(event); }

void TfrmBaseLogin::mouseMoveEvent(QMouseEvent* event) {
  if (FDragging) move(event->globalPosition().toPoint() - FDragOffset);
}

void TfrmBaseLogin::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TfrmBaseLogin::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The check covers a resize before the background exists.
  if (Image2) Image2->setGeometry(rect());
  // rounded corners are see-through
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  // The rounded outline becomes the window's region, so pixels beyond the corners are neither
  // drawn nor receive the mouse.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}
