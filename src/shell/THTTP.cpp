#include "THTTP.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace {

QNetworkRequest VideoRequest(const QUrl& url) {
  QNetworkRequest req(url);
  // byte positions must be those of the file itself: no compressed transfer
  req.setRawHeader("Accept-Encoding", "identity");
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setTransferTimeout(THTTP::TransferTimeout);
  return req;
}

int StatusOf(const QNetworkReply* r) { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

QString ServerName(const QUrl& url) {
  return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

// What went wrong with a reply, for the user.
QString DescribeFailure(const QNetworkReply* r) {
  const int status = StatusOf(r);
  if (status == 404) return QStringLiteral("服务器上没有这个视频文件（HTTP 404）");
  if (status >= 400) {
    const QString phrase = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("服务器回答错误（HTTP %1%2）").arg(QString::number(status), phrase.isEmpty() ? QString() : QLatin1Char(' ') + phrase);
  }
  switch (r->error()) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("服务器 %1 拒绝连接").arg(ServerName(r->url()));
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("找不到服务器 %1").arg(r->url().host());
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // the transfer timeout ends a silent transfer this way
      return QStringLiteral("服务器长时间没有回应");
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("服务器中断了连接");
    default:
      return QStringLiteral("网络错误：") + r->errorString();
  }
}

// "bytes 999-4999/5000" → 999; -1 when the header does not have that form.
qint64 RangeStart(const QByteArray& contentRange, qint64* total) {
  static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(contentRange));
  if (!m.hasMatch()) return -1;
  *total = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
  return m.captured(1).toLongLong();
}

}  // namespace

THTTP::THTTP(const QUrl& url, const QString& localFile, QObject* parent) : QThread(parent), FUrl(url), FLocalFile(localFile) {
  setObjectName(QStringLiteral("THTTP"));
  // finished is emitted on the download thread; this object lives in the main thread,
  // so the report below runs there, queued
  connect(this, &QThread::finished, this, &THTTP::Finished);
}

THTTP::~THTTP() {
  FStop = true;
  wait();
}

void THTTP::Finished() {
  emit Returned(FLocalFile, FResult, FError);
  deleteLater();
}

void THTTP::run() {
  // a stop asked for before the thread got going holds: the flag starts clear in the
  // constructor and is never cleared here
  FResult = false;
  FError.clear();
  Download();
  if (FStop && FError.isEmpty()) FError = QStringLiteral("下载已停止");
  if (!FError.isEmpty()) FResult = false;
}

void THTTP::Download() {
  if (FStop) return;
  const QString folder = QFileInfo(FLocalFile).absolutePath();
  if (!QDir().mkpath(folder)) {
    FError = QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(folder);
    return;
  }
  QFile file(FLocalFile);
  // opening for reading and writing creates a missing file and keeps an existing one
  if (!file.open(QIODevice::ReadWrite)) {
    FError = QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(FLocalFile);
    return;
  }

  QNetworkAccessManager http;
  // Waits for a reply, ending it early when a stop is asked for.
  auto waitFor = [this](QNetworkReply* reply) {
    if (reply->isFinished()) return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, reply, [this, reply] {
      if (FStop) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    poll.start(100);
    loop.exec();
  };

  // the total length
  std::unique_ptr<QNetworkReply> head(http.head(VideoRequest(FUrl)));
  waitFor(head.get());
  if (FStop) return;
  if (head->error() != QNetworkReply::NoError || StatusOf(head.get()) >= 300) {
    FError = DescribeFailure(head.get());
    return;
  }
  const QVariant length = head->header(QNetworkRequest::ContentLengthHeader);
  const qint64 total = length.isValid() ? length.toLongLong() : -1;
  head.reset();
  if (total <= 0) {
    FError = QStringLiteral("服务器没有给出视频文件的大小");
    return;
  }

  // a file longer than the video is not a part of it
  if (file.size() > total && !file.resize(0)) {
    FError = QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(FLocalFile);
    return;
  }
  const qint64 start = qMax<qint64>(file.size() - 1, 0);
  file.seek(start);
  FBarMin = start;
  FBarMax = total;
  FBarValue = start;
  emit SetProgress(FLocalFile, FBarValue, FBarMax);

  QNetworkRequest req = VideoRequest(FUrl);
  req.setRawHeader("Range", "bytes=" + QByteArray::number(start) + '-');
  std::unique_ptr<QNetworkReply> get(http.get(req));
  QNetworkReply* reply = get.get();
  bool accepted = false;  // the answer carries the file's bytes
  bool decided = false;
  auto fail = [&](const QString& reason) {
    if (FError.isEmpty()) FError = reason;
    accepted = false;
    reply->abort();
  };
  auto decide = [&] {
    if (decided) return;
    const int status = StatusOf(reply);
    if (status == 0) return;  // no header yet
    decided = true;
    if (status == 206) {
      qint64 rangeTotal = -1;
      const qint64 from = RangeStart(reply->rawHeader("Content-Range"), &rangeTotal);
      if (from != start || (rangeTotal >= 0 && rangeTotal != total))
        return fail(QStringLiteral("服务器送来的数据范围不对：") + QString::fromLatin1(reply->rawHeader("Content-Range")));
      accepted = true;
    } else if (status == 200) {
      // the server ignores the range: the whole file comes again, from its first byte
      if (start > 0) {
        if (!file.resize(0) || !file.seek(0)) return fail(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(FLocalFile));
        FBarMin = 0;
      }
      accepted = true;
    }
    // any other status is reported when the reply ends
  };
  connect(reply, &QNetworkReply::metaDataChanged, reply, decide);
  connect(reply, &QNetworkReply::readyRead, reply, [&] {
    decide();
    if (!accepted) return;
    const QByteArray data = reply->readAll();
    if (file.write(data) != data.size()) fail(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(FLocalFile));
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
    if (FStop) {
      reply->abort();
      return;
    }
    if (!accepted) return;
    FBarValue = FBarMin + received;
    emit SetProgress(FLocalFile, FBarValue, FBarMax);
  });
  // the handlers above use this frame: none may run once it is left
  struct TDisconnect {
    QNetworkReply* r;
    ~TDisconnect() { r->disconnect(); }
  } disconnectAtEnd{reply};
  waitFor(reply);
  // what came with the end of the reply
  decide();
  if (accepted && reply->bytesAvailable() > 0) {
    const QByteArray data = reply->readAll();
    if (file.write(data) != data.size() && FError.isEmpty()) FError = QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(FLocalFile);
  }
  if (FStop) return;
  if (FError.isEmpty() && (reply->error() != QNetworkReply::NoError || StatusOf(reply) >= 300)) FError = DescribeFailure(reply);
  if (FError.isEmpty() && !accepted) FError = QStringLiteral("服务器的回答无法识别（HTTP %1）").arg(StatusOf(reply));
  if (!file.flush() && FError.isEmpty()) FError = QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(FLocalFile);
  const qint64 size = file.size();
  file.close();
  FResult = FError.isEmpty() && size == total;
  if (FError.isEmpty() && size != total)
    FError = QStringLiteral("下载的文件大小（%1 字节）与服务器上的（%2 字节）不符").arg(size).arg(total);
}
