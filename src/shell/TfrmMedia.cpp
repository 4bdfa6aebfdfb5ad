/*
 * Plays the two demo videos in a borderless dialog, downloading a video first unless it is
 * complete on disk. A video counts as complete only when the ini file holds its expected size and
 * the local file reaches that size. Play either calls PlayFile or starts a THTTP thread; the
 * thread's progress reports record the expected size and update the panel, and its Returned signal
 * plays the finished file. A five-second timer hides the control panel during playback, and mouse
 * moves seen by the event filter show it again. Every way of closing passes through reject, which
 * stops the timer, the download and the player once.
 */
#include "TfrmMedia.h"

#include "KorvathApp.h"
#include "TIniFile.h"
#include "TKorvathApplication.h"
#include "TMessages.h"
#include "THTTP.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

const QString kDefaultVideoBaseUrl = QStringLiteral("http://www.korvath.com/videos/");
QString gVideoBaseUrl;

const QString kSection = QStringLiteral("VideoFile");

// Chooses the multimedia library's back end before its first player exists. On Linux
// the GStreamer back end of Qt 6.4 crashes when GStreamer's base plugins are missing;
// the FFmpeg one needs nothing more and reads WMV itself. A back end named in the
// environment is left as it is.
void UseWorkingMediaBackend() {
#ifdef Q_OS_LINUX
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
}

}  // namespace

const QList<TfrmMedia::TVideo>& TfrmMedia::Videos() {
  static const QList<TVideo> videos = {
      {"btnOperation", "基本操作演示", "KV_Operation.wmv"},
      {"btnFinance", "财务管理演示", "KV_Finance.wmv"},
  };
  return videos;
}

QString TfrmMedia::VideoBaseUrl() { return gVideoBaseUrl.isEmpty() ? kDefaultVideoBaseUrl : gVideoBaseUrl; }

void TfrmMedia::SetVideoBaseUrl(const QString& url) {
  gVideoBaseUrl = url;
  // Appends a missing slash. For example, "a/b" becomes "a/b/"; an empty text is kept, so
  // VideoBaseUrl falls back to the default.
  if (!gVideoBaseUrl.isEmpty() && !gVideoBaseUrl.endsWith(QLatin1Char('/'))) gVideoBaseUrl += QLatin1Char('/');
}

QString TfrmMedia::VideoPath(const QString& fileName) { return AppFile(QStringLiteral("Videos/") + fileName); }

qint64 TfrmMedia::ExpectedSize(const QString& fileName) {
  bool ok = false;
  const qint64 size = IniReadString(AppIniFile(), kSection, fileName, QStringLiteral("0")).toLongLong(&ok);
  // A non-numeric, zero or negative entry reads as 0. For example, "abc" and "-5" both give 0.
  return ok && size > 0 ? size : 0;
}

bool TfrmMedia::VideoComplete(const QString& fileName) {
  const qint64 expected = ExpectedSize(fileName);
  const QFileInfo file(VideoPath(fileName));
  // With no recorded size, a video is never complete, so it is downloaded. A file larger than the
  // recorded size still counts as complete.
  return expected > 0 && file.isFile() && file.size() >= expected;
}

TfrmMedia::TfrmMedia(QWidget* parent) : QDialog(parent) {
  UseWorkingMediaBackend();  // before the video widget, which already asks for it
  setObjectName(QStringLiteral("frmMedia"));
  setWindowTitle(QStringLiteral("视频演示"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);

  plVideo = new QLabel(QStringLiteral("请在屏幕的左下角点击要播放的视频"), this);
  plVideo->setObjectName(QStringLiteral("plVideo"));
  plVideo->setAlignment(Qt::AlignCenter);
  plVideo->setWordWrap(true);
  plVideo->setMinimumSize(320, 200);
  // With an Ignored policy, the caption's text never sets the panel's size; the layout gives it
  // whatever space is left.
  plVideo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  QFont big = plVideo->font();
  big.setPixelSize(28);
  big.setBold(true);
  plVideo->setFont(big);
  plVideo->setAutoFillBackground(true);
  QPalette pal = plVideo->palette();
  pal.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  pal.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
  plVideo->setPalette(pal);
  // Mouse tracking delivers moves without a pressed button; the filter uses them to bring the
  // hidden controls back.
  plVideo->setMouseTracking(true);
  plVideo->installEventFilter(this);

  // The video widget and the progress bar are children laid over the panel; PlaceVideo sets their
  // geometry on each resize.
  vwDemo = new QVideoWidget(plVideo);
  vwDemo->setObjectName(QStringLiteral("vwDemo"));
  vwDemo->setMouseTracking(true);
  vwDemo->installEventFilter(this);
  vwDemo->hide();

  pbDownload = new QProgressBar(plVideo);
  pbDownload->setObjectName(QStringLiteral("pbDownload"));
  // The range is in hundredths of a percent. DownloadProgress maps position/total onto 0..10000.
  pbDownload->setRange(0, 10000);
  pbDownload->setTextVisible(false);
  pbDownload->hide();

  plControl = new QWidget(this);
  plControl->setObjectName(QStringLiteral("plControl"));
  plControl->setFixedHeight(33);

  mpDemo = new QWidget(plControl);
  mpDemo->setObjectName(QStringLiteral("mpDemo"));
  auto playerButton = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* b = new QToolButton(mpDemo);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // The player buttons stay disabled until PlayFile loads a source.
    b->setEnabled(false);
    return b;
  };
  btnPlay = playerButton("btnPlay", QStyle::SP_MediaPlay, QStringLiteral("播放"));
  btnPause = playerButton("btnPause", QStyle::SP_MediaPause, QStringLiteral("暂停"));
  btnStop = playerButton("btnStop", QStyle::SP_MediaStop, QStringLiteral("停止"));
  auto* playerRow = new QHBoxLayout(mpDemo);
  playerRow->setContentsMargins(0, 0, 0, 0);
  playerRow->setSpacing(0);
  playerRow->addWidget(btnPlay);
  playerRow->addWidget(btnPause);
  playerRow->addWidget(btnStop);

  auto videoButton = [this](const TVideo& v) {
    auto* b = new QPushButton(QString::fromUtf8(v.Caption), plControl);
    b->setObjectName(QString::fromLatin1(v.Button));
    b->setMinimumWidth(110);
    const QString file = QString::fromLatin1(v.FileName);
    connect(b, &QPushButton::clicked, this, [this, file] { Guard([&] { Play(file); }); });
    return b;
  };
  // The buttons take rows 0 and 1 of Videos(); reordering that list swaps which video each button
  // plays.
  btnOperation = videoButton(Videos().at(0));
  btnFinance = videoButton(Videos().at(1));
  btnClose = new QPushButton(QStringLiteral("关闭"), plControl);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setMinimumWidth(80);
  connect(btnClose, &QPushButton::clicked, this, &TfrmMedia::btnCloseClick);

  auto* controls = new QHBoxLayout(plControl);
  controls->setContentsMargins(4, 2, 4, 2);
  controls->addWidget(mpDemo);
  controls->addSpacing(8);
  controls->addWidget(btnOperation);
  controls->addWidget(btnFinance);
  controls->addStretch();
  controls->addWidget(btnClose);

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->setSpacing(0);
  all->addWidget(plVideo, 1);
  all->addWidget(plControl);

  Player = new QMediaPlayer(this);
  Player->setObjectName(QStringLiteral("mpDemoPlayer"));
  FAudio = new QAudioOutput(this);
  Player->setAudioOutput(FAudio);
  Player->setVideoOutput(vwDemo);
  connect(btnPlay, &QToolButton::clicked, Player, &QMediaPlayer::play);
  connect(btnPause, &QToolButton::clicked, Player, &QMediaPlayer::pause);
  connect(btnStop, &QToolButton::clicked, Player, &QMediaPlayer::stop);
  connect(Player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
    // Hides the picture and shows the player's error text in the panel.
    if (error == QMediaPlayer::NoError) return;
    vwDemo->hide();
    plVideo->setText(QStringLiteral("无法播放演示视频：") + text);
  });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(5000);
  connect(Timer1, &QTimer::timeout, this, &TfrmMedia::Timer1Timer);
  // The timer runs from construction until reject stops it; each tick acts only while a video is
  // playing.
  Timer1->start();

  resize(800, 600);
}

TfrmMedia::~TfrmMedia() {
  if (FThread) {
    // Disconnecting first means a late signal from the ending thread cannot reach the window being
    // destroyed.
    disconnect(FThread, nullptr, this, nullptr);
    FThread->Stop();
    FThread->wait();  // the thread object deletes itself afterwards
  }
}

void TfrmMedia::Play(const QString& fileName) {
  if (VideoComplete(fileName)) {
    PlayFile(VideoPath(fileName));
    return;
  }
  // FDownloadStarted is never reset, so after one download, including a failed one, only complete
  // videos play until the window is reopened.
  if (FDownloadStarted) return;  // one download per opening of the window
  FDownloadStarted = true;
  FFirstReport = true;
  FDownloadName = fileName;
  StopPlayer();
  plVideo->setText(QStringLiteral("请稍候，正在连接服务器"));
  pbDownload->setValue(0);
  pbDownload->show();
  PlaceVideo();
  // The file name is percent-encoded before being appended, so characters such as spaces are valid
  // in the URL.
  const QUrl url(VideoBaseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
  auto* thread = new THTTP(url, VideoPath(fileName));
  FThread = thread;
  // Progress is queued, so DownloadProgress runs on the window's thread.
  connect(thread, &THTTP::SetProgress, this, &TfrmMedia::DownloadProgress, Qt::QueuedConnection);
  connect(thread, &THTTP::Returned, this, &TfrmMedia::DownloadReturned);
  thread->start();
}

void TfrmMedia::PlayFile(const QString& path) {
  StopPlayer();
  Player->setSource(QUrl::fromLocalFile(path));
  vwDemo->show();
  PlaceVideo();
  Player->play();
  btnPlay->setEnabled(true);
  btnPause->setEnabled(true);
  btnStop->setEnabled(true);
}

void TfrmMedia::StopPlayer() {
  Player->stop();
  Player->setSource(QUrl());
  vwDemo->hide();
}

void TfrmMedia::DownloadProgress(const QString&, qint64 position, qint64 total) {
  // Reports with an unknown total (0 or less) are ignored, so nothing is recorded and the bar does
  // not move.
  if (total <= 0) return;
  if (FFirstReport) {
    FFirstReport = false;
    // the size the finished file must reach
    if (ExpectedSize(FDownloadName) != total)
      Guard([&] { IniWriteString(AppIniFile(), kSection, FDownloadName, QString::number(total)); });
  }
  plVideo->setText(QStringLiteral("请稍候，已缓冲 %1%").arg(double(position) * 100.0 / double(total), 0, 'f', 2));
  // For example, 5,000,000 of 20,000,000 bytes gives bar value 2500 and the caption 25.00%.
  pbDownload->setValue(int(position * 10000 / total));
}

void TfrmMedia::DownloadReturned(const QString& file, bool success, const QString& reason) {
  // Cleared first, so Downloading() reports false even when playback below fails.
  FThread = nullptr;
  pbDownload->hide();
  if (success) {
    plVideo->setText(QString());
    PlayFile(file);
    return;
  }
  plVideo->setText(QStringLiteral("下载演示视频失败：") + reason + QStringLiteral("\n请关闭本窗口，稍后重新打开再试"));
  Msg().Error(QStringLiteral("下载演示视频失败"));
}

void TfrmMedia::StopDownload() {
  if (!FThread) return;
  // No further progress or result reaches the window after a stop.
  disconnect(FThread, nullptr, this, nullptr);
  FThread->Stop();
  // the window goes on answering while the thread ends its transfer
  while (FThread && !FThread->isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (FThread) FThread->wait(QDeadlineTimer(20));
  }
  FThread = nullptr;
  pbDownload->hide();
}

void TfrmMedia::btnCloseClick() { close(); }

void TfrmMedia::reject() {
  // every way of closing (关闭, Esc, the window manager) comes here
  if (!FClosing) {
    // FClosing makes the cleanup run once, though closeEvent and reject can both arrive for one
    // close.
    FClosing = true;
    Timer1->stop();
    StopDownload();
    StopPlayer();
  }
  QDialog::reject();
}

void TfrmMedia::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);  // calls reject() while the window is visible
  // Covers a close arriving when the base handler did not call reject, for example while the
  // window is hidden.
  if (!FClosing) reject();
}

void TfrmMedia::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // a borderless window is not always maximised by the window manager (or there is none):
  // it covers the screen's work area itself
  QScreen* s = screen();
  if (isMaximized() && s && geometry() != s->availableGeometry()) {
    setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);  // the geometry set above cleared it
  }
}

void TfrmMedia::Timer1Timer() {
  if (Player->playbackState() != QMediaPlayer::PlayingState) return;
  HideControls();
}

void TfrmMedia::HideControls() {
  // The cursor position is stored in panel coordinates before the cursor is moved, as the
  // reference for the rest test.
  FMousePos = plVideo->mapFromGlobal(QCursor::pos());
  plControl->hide();
  // The cursor is parked at the bottom-right corner, inside the edge zone, so the move this causes
  // does not reopen the panel.
  if (QScreen* s = screen()) QCursor::setPos(s, s->geometry().bottomRight());
}

bool TfrmMedia::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plVideo && event->type() == QEvent::Resize) PlaceVideo();
  if ((watched == plVideo || watched == vwDemo) && event->type() == QEvent::MouseMove && plControl->isHidden()) {
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    const QRect screenRect = screen() ? screen()->geometry() : QRect();
    // The edge zone is within 10 px of the right or bottom edge. On a 1920x1080 screen, right() is
    // 1919, so x of 1909 or more counts.
    const bool atEdge = screenRect.isValid() && (global.x() >= screenRect.right() - 10 || global.y() >= screenRect.bottom() - 10);
    const QPoint local = plVideo->mapFromGlobal(global);
    // Within 10 px of the stored position on both axes counts as resting; only a move outside both
    // the edge zone and that box shows the panel.
    const bool atRest = qAbs(local.x() - FMousePos.x()) <= 10 && qAbs(local.y() - FMousePos.y()) <= 10;
    if (!atEdge && !atRest) plControl->show();
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmMedia::PlaceVideo() {
  const QRect r = plVideo->rect();
  vwDemo->setGeometry(r);
  // The bar is at most 480 px wide and keeps 20 px clear on each side. An 800-wide panel gives
  // 480, a 320-wide panel gives 280. It sits 50 px below the centre.
  const int w = qMin(480, r.width() - 40);
  pbDownload->setGeometry(r.center().x() - w / 2, r.center().y() + 50, w, 18);
}
