// The demo-video window against a small HTTP server run inside the test: fresh and
// resumed downloads, a server that ignores ranges, failures that keep the partial file,
// closing during a download, playing a complete file without any request, the hidden
// controls, and the main window's menu entry.
#include "QXWidgets.h"
#include "KorvathApp.h"
#include "QXUtils.h"
#include "THTTP.h"
#include "TIniFile.h"
#include "TMainEntries.h"
#include "TestSupport.h"
#include "TfrmMain.h"
#include "TfrmMedia.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Name of the only file the server serves. It also names the local copy under Videos and the entry
// that Recorded reads the stored size from.
const QString kFile = QStringLiteral("KV_Operation.wmv");
// The error box text expected on any failed download. The label's text starts with it too,
// followed by the reason.
const QString kFailed = QStringLiteral("下载演示视频失败");

// A fixed seed gives the same bytes on every run, so contents can be compared by equality.
// bounded(256) yields each byte in 0..255.
QByteArray RandomBytes(int size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray b(size, Qt::Uninitialized);
  for (char& c : b) c = char(gen.bounded(256));
  return b;
}

// Returns an empty array when the file cannot be opened, so a missing file never equals a
// non-empty body.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folder is created first because a fresh temporary app folder has no Videos folder.
// Truncate replaces any earlier content. A failing QVERIFY returns from this function and fails
// the test.
void WriteAll(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(data), qint64(data.size()));
}

}  // namespace

// Serves one file under /videos/ over HTTP/1.1 (one request per connection). It can
// honour or ignore ranges, answer 404, cut the body after some bytes, and hold the body
// back until released. Every request is recorded as "METHOD range".
class TVideoServer : public QObject {
public:
  // Ranges answers "bytes=N-" with 206 from byte N. IgnoreRanges answers every GET with the whole
  // body and 200. NotFound answers every request with 404.
  enum TMode { Ranges, IgnoreRanges, NotFound };

  // Sockets are parented to the server, so any still open die with it, and each is deleted later
  // once the client disconnects. The pump timer sends a slice of every queued body each 5 ms.
  // listen() without a port takes any free local port.
  explicit TVideoServer(QByteArray body) : FBody(std::move(body)) {
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    connect(&FPump, &QTimer::timeout, this, &TVideoServer::Pump);
    FPump.start(5);
    QVERIFY(FServer.listen(QHostAddress::LocalHost));
  }

  // Uses the port chosen by listen(), so it is only meaningful after the constructor succeeded.
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/videos/").arg(FServer.serverPort()); }

  TMode Mode = Ranges;
  qint64 CutAfter = -1;  // body bytes sent before the connection is closed (-1: all)
  bool Hold = false;     // body held back after the headers
  int Chunk = 1024;      // body bytes sent per turn
  // Entries are trimmed, so a request without a Range header is recorded as the bare method, e.g.
  // "HEAD".
  QStringList Requests;

private:
  struct TTransfer {
    // A QPointer, so Pump notices a socket already deleted after its client went away and drops
    // that transfer.
    QPointer<QTcpSocket> socket;
    QByteArray data;
    qint64 sent = 0;
  };

  // Headers may arrive over several readyRead signals, so bytes are buffered per socket until the
  // blank line that ends them. Any request body is ignored.
  void Read(QTcpSocket* s) {
    QByteArray& buf = FInput[s];
    buf += s->readAll();
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buf.left(end).split('\n');
    // The buffer is dropped once the headers are complete. This is one request per connection,
    // since the answer sends Connection: close.
    FInput.remove(s);
    // value() returns an empty array for a missing part, so a malformed request line yields an
    // empty method and path, and hence a 404.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QByteArray method = first.value(0);
    const QByteArray path = first.value(1);
    QByteArray range;
    // The header name is matched in any case. "range:" is six characters, so mid(6) is the value.
    // A later Range header overrides an earlier one.
    for (const QByteArray& l : lines)
      if (l.toLower().startsWith("range:")) range = l.mid(6).trimmed();
    Requests << QString::fromLatin1(method + ' ' + range).trimmed();

    // Status and headers go out at once. Content-Length states the full length even when CutAfter
    // later stops the body early, so the client sees a short body. A HEAD gets no body and is
    // disconnected here; any other method's body is queued for Pump.
    auto answer = [&](const QByteArray& status, const QList<QByteArray>& headers, const QByteArray& body, qint64 length) {
      QByteArray head = "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(length) + "\r\n";
      for (const QByteArray& h : headers) head += h + "\r\n";
      s->write(head + "\r\n");
      if (method == "HEAD") {
        s->disconnectFromHost();
        return;
      }
      FTransfers.append({s, body, 0});
    };
    const qint64 n = FBody.size();
    // A wrong path or NotFound mode gives 404 for HEAD and GET alike. The client therefore never
    // gets past its HEAD in that case.
    if (Mode == NotFound || path != "/videos/" + kFile.toLatin1()) {
      answer("404 Not Found", {"Content-Type: text/plain"}, "not found", 9);
      return;
    }
    // The HEAD answer carries the full size, which the client can record before any body arrives.
    if (method == "HEAD") return answer("200 OK", {"Accept-Ranges: bytes"}, {}, n);
    qint64 from = -1;
    // Only open-ended ranges are honoured. For example, "bytes=69999-" gives from = 69999. In
    // IgnoreRanges mode from stays -1 and the whole body is sent with 200.
    if (Mode == Ranges && range.startsWith("bytes=") && range.endsWith('-')) from = range.mid(6).chopped(1).toLongLong();
    if (from < 0) return answer("200 OK", {"Accept-Ranges: bytes"}, FBody, n);
    // Example: n = 200000 and from = 69999 give "Content-Range: bytes 69999-199999/200000" and a
    // 130001-byte body.
    answer("206 Partial Content",
           {"Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(n - 1) + '/' + QByteArray::number(n)},
           FBody.mid(from), n - from);
  }

  // The loop walks backwards so removeAt does not skip the next transfer. Dead sockets are dropped
  // even while Hold keeps live ones waiting.
  void Pump() {
    for (qsizetype i = FTransfers.size() - 1; i >= 0; --i) {
      TTransfer& t = FTransfers[i];
      if (!t.socket) {
        FTransfers.removeAt(i);
        continue;
      }
      if (Hold) continue;
      qint64 room = qMin<qint64>(Chunk, t.data.size() - t.sent);
      // CutAfter counts body bytes of this transfer, not file positions. With CutAfter 70000 and a
      // full GET, the client receives bytes 0..69999 and the connection is then closed.
      if (CutAfter >= 0) room = qMin(room, CutAfter - t.sent);
      if (room > 0) {
        t.socket->write(t.data.mid(t.sent, room));
        t.sent += room;
      }
      // Once the whole body is sent or the cut is reached, disconnectFromHost closes the
      // connection after the written data has been flushed.
      if (t.sent >= t.data.size() || (CutAfter >= 0 && t.sent >= CutAfter)) {
        t.socket->disconnectFromHost();
        FTransfers.removeAt(i);
      }
    }
  }

  QTcpServer FServer;
  QTimer FPump;
  QByteArray FBody;
  // Partial header bytes per socket, kept until the header block is complete.
  QHash<QTcpSocket*, QByteArray> FInput;
  // Bodies still being sent, advanced one chunk per Pump tick.
  QList<TTransfer> FTransfers;
};

class TestDemoVideo : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void freshDownloadCompletes();
  void interruptedDownloadResumes();
  void resumeReportsFromThePartialFile();
  void serverIgnoringTheRangeRestartsFromZero();
  void failuresKeepThePartialFile_data();
  void failuresKeepThePartialFile();
  void closingStopsTheDownload();
  void stopBeforeTheThreadRuns();
  void completeFilePlaysWithoutRequest();
  void controlsHideWhileWatching();
  void menuEntryOpensTheWindow();

private:
  // Windows are held as QPointers because closing deletes them. Cleanup then deletes only those
  // still alive.
  TfrmMedia* NewWindow();
  // Clicks a video button and waits until the window's download has ended.
  void ClickAndWait(TfrmMedia* w, const char* button = "btnOperation");
  QString VideoPath() const { return FDir->path() + QStringLiteral("/Videos/") + kFile; }
  QString Recorded() const { return IniReadString(AppIniFile(), QStringLiteral("VideoFile"), kFile); }
  // The player is looked up by object name. An empty source means nothing was handed to it to
  // play.
  QUrl PlayerSource(TfrmMedia* w) const { return w->findChild<QMediaPlayer*>(QStringLiteral("mpDemoPlayer"))->source(); }

  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TScriptedMessages> FMsgs;
  std::unique_ptr<TVideoServer> FServer;
  QList<QPointer<TfrmMedia>> FWindows;
  // 200000 bytes from seed 7, served by the default server of every test.
  const QByteArray FBody = RandomBytes(200000, 7);
};

// Each test gets a new temporary app folder, so the ini file and the Videos folder start empty.
// The window's base URL is pointed at this test's server before any window exists.
void TestDemoVideo::init() {
  FDir = std::make_unique<QTemporaryDir>();
  SetAppPath(FDir->path());
  InitApp();
  FMsgs = std::make_unique<TScriptedMessages>();
  FServer = std::make_unique<TVideoServer>(FBody);
  TfrmMedia::SetVideoBaseUrl(FServer->BaseUrl());
}

// Windows go first, so their downloads stop while the server still runs. The pause lets the
// download threads delete themselves before the server is destroyed. Any message that no script
// expected fails the test here.
void TestDemoVideo::cleanup() {
  for (const QPointer<TfrmMedia>& w : FWindows) delete w.data();
  FWindows.clear();
  QTest::qWait(20);  // the download threads delete themselves
  FServer.reset();
  TfrmMedia::SetVideoBaseUrl({});
  QVERIFY2(FMsgs->unexpected.isEmpty(), qPrintable(FMsgs->unexpected.join(QLatin1Char('\n'))));
  FMsgs.reset();
  FDir.reset();
}

TfrmMedia* TestDemoVideo::NewWindow() {
  auto* w = new TfrmMedia;
  FWindows << w;
  return w;
}

// The button is found by object name. The wait allows up to 20 s for the transfer to end.
void TestDemoVideo::ClickAndWait(TfrmMedia* w, const char* button) {
  QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!w->Downloading(), 20000);
}

void TestDemoVideo::freshDownloadCompletes() {
  TfrmMedia* w = NewWindow();
  QCOMPARE(w->plVideo->text(), QStringLiteral("请在屏幕的左下角点击要播放的视频"));
  QVERIFY(!QFileInfo::exists(FDir->path() + QStringLiteral("/Videos")));
  QTest::mouseClick(w->btnOperation, Qt::LeftButton);
  QVERIFY(w->Downloading());
  QVERIFY(w->pbDownload->isVisibleTo(w));
  QTRY_VERIFY_WITH_TIMEOUT(!w->Downloading(), 20000);

  // With no partial file, the GET starts at byte 0 after a HEAD.
  QCOMPARE(FServer->Requests, (QStringList{"HEAD", "GET bytes=0-"}));
  QVERIFY(ReadAll(VideoPath()) == FBody);
  QCOMPARE(Recorded(), QString::number(FBody.size()));
  QVERIFY(FMsgs->records.isEmpty());
  QVERIFY(!w->pbDownload->isVisibleTo(w));
  // played from the folder beside the program, with the player's buttons on
  QCOMPARE(PlayerSource(w), QUrl::fromLocalFile(VideoPath()));
  QVERIFY(w->btnPlay->isEnabled() && w->btnPause->isEnabled() && w->btnStop->isEnabled());
  QVERIFY(TfrmMedia::VideoComplete(kFile));
}

void TestDemoVideo::interruptedDownloadResumes() {
  // The first window receives only 70000 bytes and then loses the connection.
  FServer->CutAfter = 70000;
  TfrmMedia* first = NewWindow();
  ClickAndWait(first);
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{kFailed});
  QVERIFY2(first->plVideo->text().startsWith(QStringLiteral("下载演示视频失败：服务器中断了连接")), qPrintable(first->plVideo->text()));
  const QByteArray partial = ReadAll(VideoPath());
  QCOMPARE(partial.size(), 70000);
  QVERIFY(partial == FBody.left(partial.size()));
  // The size is already stored from the HEAD answer, even though the body was cut short.
  QCOMPARE(Recorded(), QString::number(FBody.size()));
  QVERIFY(!TfrmMedia::VideoComplete(kFile));
  QVERIFY(PlayerSource(first).isEmpty());

  // no second try in the same window
  const int asked = FServer->Requests.size();
  QTest::mouseClick(first->btnOperation, Qt::LeftButton);
  QTest::mouseClick(first->btnFinance, Qt::LeftButton);
  QTest::qWait(100);
  QVERIFY(!first->Downloading());
  QCOMPARE(FServer->Requests.size(), asked);
  first->btnClose->click();

  // the window opened again resumes from the last byte received
  FMsgs->Clear();
  FServer->CutAfter = -1;
  FServer->Requests.clear();
  TfrmMedia* second = NewWindow();
  ClickAndWait(second);
  // The resume asks from byte 69999, one before the end of the 70000-byte partial file. The final
  // file must still equal the body exactly.
  QCOMPARE(FServer->Requests, (QStringList{"HEAD", "GET bytes=69999-"}));
  QVERIFY(ReadAll(VideoPath()) == FBody);
  QVERIFY(FMsgs->records.isEmpty());
  QCOMPARE(PlayerSource(second), QUrl::fromLocalFile(VideoPath()));
}

void TestDemoVideo::resumeReportsFromThePartialFile() {
  // 1000 bytes of a 5000-byte video: the range starts at byte 999, the figures at 19.98%
  const QByteArray body = RandomBytes(5000, 11);
  // A smaller body replaces the default server, and the window's base URL is pointed at it.
  FServer = std::make_unique<TVideoServer>(body);
  TfrmMedia::SetVideoBaseUrl(FServer->BaseUrl());
  WriteAll(VideoPath(), body.left(1000));
  IniWriteString(AppIniFile(), QStringLiteral("VideoFile"), kFile, QStringLiteral("5000"));
  // Hold lets only the headers out, so the first progress report comes from the partial file
  // alone. That is 999 of 5000 bytes: 999/5000 = 19.98%, shown on a bar whose value is 1998.
  FServer->Hold = true;
  FServer->Chunk = 500;
  TfrmMedia* w = NewWindow();
  // Setting DEMO_VIDEO_SHOW_MS shows the window and keeps it on screen during the held download.
  const int holdMs = qEnvironmentVariableIntValue("DEMO_VIDEO_SHOW_MS");
  if (holdMs > 0) w->showMaximized();
  QTest::mouseClick(w->btnOperation, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(w->plVideo->text(), QStringLiteral("请稍候，已缓冲 19.98%"), 10000);
  QCOMPARE(w->pbDownload->value(), 1998);
  QCOMPARE(FServer->Requests, (QStringList{"HEAD", "GET bytes=999-"}));
  if (holdMs > 0) QTest::qWait(holdMs);  // a look at the window during the download

  // each further report counts from the partial file's position
  FServer->Hold = false;
  QTRY_VERIFY_WITH_TIMEOUT(w->plVideo->text() != QStringLiteral("请稍候，已缓冲 19.98%"), 10000);
  const QString next = w->plVideo->text();
  if (next.startsWith(QStringLiteral("请稍候，已缓冲 "))) {
    // mid(8) skips the eight characters of the prefix, including its space, and chopped(1) drops
    // the percent sign.
    const double percent = next.mid(8).chopped(1).toDouble();
    QVERIFY2(percent > 19.98 && percent <= 100.0, qPrintable(next));
  }
  QTRY_VERIFY_WITH_TIMEOUT(!w->Downloading(), 10000);
  QVERIFY(ReadAll(VideoPath()) == body);
  QVERIFY(FMsgs->records.isEmpty());
}

void TestDemoVideo::serverIgnoringTheRangeRestartsFromZero() {
  // the partial file's bytes are wrong: only a download from byte 0 can repair them
  WriteAll(VideoPath(), QByteArray(30000, 'x'));
  FServer->Mode = TVideoServer::IgnoreRanges;
  TfrmMedia* w = NewWindow();
  ClickAndWait(w);
  // The client still asks from byte 29999, but the server answers 200 with the whole body. The
  // file must then match from byte 0, so the answer was written over the old content rather than
  // appended.
  QCOMPARE(FServer->Requests, (QStringList{"HEAD", "GET bytes=29999-"}));
  QVERIFY(ReadAll(VideoPath()) == FBody);
  QCOMPARE(Recorded(), QString::number(FBody.size()));
  QVERIFY(FMsgs->records.isEmpty());
  QCOMPARE(PlayerSource(w), QUrl::fromLocalFile(VideoPath()));
}

void TestDemoVideo::failuresKeepThePartialFile_data() {
  QTest::addColumn<bool>("refused");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<QStringList>("requests");
  // The 404 case stops after the HEAD. The refused case sends nothing to FServer, because the URL
  // points at another port.
  QTest::newRow("404") << false << QStringLiteral("服务器上没有这个视频文件（HTTP 404）") << QStringList{"HEAD"};
  QTest::newRow("refused") << true << QStringLiteral("拒绝连接") << QStringList{};
}

void TestDemoVideo::failuresKeepThePartialFile() {
  QFETCH(bool, refused);
  QFETCH(QString, reason);
  QFETCH(QStringList, requests);
  if (refused) {
    // a port that nobody listens on any more
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    TfrmMedia::SetVideoBaseUrl(QStringLiteral("http://127.0.0.1:%1/videos/").arg(probe.serverPort()));
  } else {
    FServer->Mode = TVideoServer::NotFound;
  }
  const QByteArray partial = FBody.left(1000);
  WriteAll(VideoPath(), partial);
  IniWriteString(AppIniFile(), QStringLiteral("VideoFile"), kFile, QString::number(FBody.size()));
  TfrmMedia* w = NewWindow();
  ClickAndWait(w);
  QCOMPARE(FMsgs->Texts(QStringLiteral("error")), QStringList{kFailed});
  QVERIFY2(w->plVideo->text().contains(reason), qPrintable(w->plVideo->text()));
  QVERIFY(w->plVideo->text().startsWith(kFailed));
  QCOMPARE(FServer->Requests, requests);
  // The partial file and the stored size survive the failure unchanged.
  QVERIFY(ReadAll(VideoPath()) == partial);
  QCOMPARE(Recorded(), QString::number(FBody.size()));
  QVERIFY(PlayerSource(w).isEmpty());
  QVERIFY(!w->pbDownload->isVisibleTo(w));
}

void TestDemoVideo::closingStopsTheDownload() {
  // 100-byte chunks slow the transfer enough for the close to fall in the middle of it.
  FServer->Chunk = 100;
  TfrmMedia* w = NewWindow();
  w->show();
  QPointer<TfrmMedia> alive(w);
  QTest::mouseClick(w->btnOperation, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(VideoPath()).size() >= 500, 10000);
  // Hold freezes the sender, so the file stops growing and the close happens while the thread
  // waits for data.
  FServer->Hold = true;
  QPointer<THTTP> thread(w->DownloadThread());
  QVERIFY(thread);
  w->btnClose->click();
  // the transfer has ended by the time the window is closed
  QVERIFY(!thread || thread->isFinished());
  QVERIFY(!alive || !alive->isVisible());
  QTRY_VERIFY(!alive);   // freed
  QTRY_VERIFY(!thread);  // the thread object too
  const QByteArray partial = ReadAll(VideoPath());
  QVERIFY(partial.size() >= 500 && partial.size() < FBody.size());
  QVERIFY(partial == FBody.left(partial.size()));
  QCOMPARE(Recorded(), QString::number(FBody.size()));
  QVERIFY(FMsgs->records.isEmpty());  // closing is no failure
}

void TestDemoVideo::stopBeforeTheThreadRuns() {
  // a window closed right after the click: the stop holds even before the thread runs
  QPointer<THTTP> thread(new THTTP(QUrl(FServer->BaseUrl() + kFile), VideoPath()));
  bool success = true;
  QString reason;
  connect(thread.data(), &THTTP::Returned, this, [&](const QString&, bool ok, const QString& why) {
    success = ok;
    reason = why;
  });
  thread->Stop();
  thread->start();
  // wait() returns once run() ends. The queued Returned signal is then delivered while QTRY_VERIFY
  // processes events.
  QVERIFY(thread->wait(5000));
  QTRY_VERIFY(!thread);  // reported, then deleted itself
  QVERIFY(!success);
  QCOMPARE(reason, QStringLiteral("下载已停止"));
  QVERIFY(FServer->Requests.isEmpty());
}

void TestDemoVideo::completeFilePlaysWithoutRequest() {
  // A complete file together with a stored size equal to its length.
  WriteAll(VideoPath(), FBody);
  IniWriteString(AppIniFile(), QStringLiteral("VideoFile"), kFile, QString::number(FBody.size()));
  TfrmMedia* w = NewWindow();
  QTest::mouseClick(w->btnOperation, Qt::LeftButton);
  // The source is set during the click itself, without any request or download thread.
  QCOMPARE(PlayerSource(w), QUrl::fromLocalFile(VideoPath()));
  QVERIFY(!w->DownloadStarted());
  QTest::qWait(100);
  QVERIFY(FServer->Requests.isEmpty());
  QVERIFY(FMsgs->records.isEmpty());

  // a file whose size was never recorded is not known to be complete: the last byte is
  // fetched again and the size recorded
  IniWriteString(AppIniFile(), QStringLiteral("VideoFile"), kFile, QStringLiteral("0"));
  TfrmMedia* again = NewWindow();
  ClickAndWait(again);
  // The "0" in the ini means the size is not known. The client resumes at byte 199999, the last
  // one, and records the size from the HEAD answer.
  QCOMPARE(FServer->Requests, (QStringList{"HEAD", QStringLiteral("GET bytes=%1-").arg(FBody.size() - 1)}));
  QVERIFY(ReadAll(VideoPath()) == FBody);
  QCOMPARE(Recorded(), QString::number(FBody.size()));
  QCOMPARE(PlayerSource(again), QUrl::fromLocalFile(VideoPath()));
}

void TestDemoVideo::controlsHideWhileWatching() {
  TfrmMedia* w = NewWindow();
  w->showMaximized();
  QVERIFY(QTest::qWaitForWindowExposed(w));
  QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
  // While nothing plays, a timer tick leaves the controls shown.
  QCOMPARE(w->Timer1->interval(), 5000);
  // nothing plays: the timer leaves the controls alone
  w->Timer1Timer();
  QVERIFY(!w->plControl->isHidden());

  const QPoint rest = w->plVideo->rect().center();
  // The cursor is placed at the centre before hiding, and the moves below are measured from that
  // point.
  QCursor::setPos(w->plVideo->mapToGlobal(rest));
  w->HideControls();
  QVERIFY(w->plControl->isHidden());
  auto moveTo = [&](QPoint local) {
    const QPoint global = w->plVideo->mapToGlobal(local);
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->plVideo, &e);
  };
  // A small move of (8, -6) keeps the controls hidden, while a larger one of (60, 40) brings them
  // back.
  moveTo(rest + QPoint(8, -6));  // the mouse settling where it was
  QVERIFY(w->plControl->isHidden());
  moveTo(rest + QPoint(60, 40));
  QVERIFY(!w->plControl->isHidden());
}

void TestDemoVideo::menuEntryOpensTheWindow() {
  EnsureShellForms();
  QStringList modal;
  auto main = std::make_unique<TfrmMain>();
  TFormHost host = FormHost();
  // The modal runner only records the class and returns 0, so trigger() does not block and the
  // window stays open to be inspected.
  host.runModal = [&modal](QWidget* f) {
    modal << QString::fromLatin1(f->metaObject()->className());
    return 0;
  };
  SetFormHost(host);
  main->show();
  QAction* item = main->Item(QStringLiteral("miVideo"));
  QVERIFY(item && item->isEnabled());
  QCOMPARE(item->text(), QStringLiteral("视频演示"));
  item->trigger();
  QCOMPARE(modal, QStringList{QStringLiteral("TfrmMedia")});
  auto* w = qobject_cast<TfrmMedia*>(FindFormByClass("TfrmMedia"));
  QVERIFY(w);
  // Added to FWindows so cleanup deletes it if the close below fails.
  FWindows << w;
  QVERIFY(w->isMaximized());
  QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
  QCOMPARE(w->btnOperation->text(), QStringLiteral("基本操作演示"));
  QCOMPARE(w->btnFinance->text(), QStringLiteral("财务管理演示"));
  QCOMPARE(w->plControl->height(), 33);
  w->btnClose->click();
  // Closing deletes the window, so no TfrmMedia form is left to find.
  QTRY_VERIFY(!FindFormByClass("TfrmMedia"));
}

QTEST_MAIN(TestDemoVideo)
#include "test_demo_video.moc"
