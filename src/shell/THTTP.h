#pragma once
// The download of one demo video on a thread of its own.
//
// The thread appends to the local file what it is still missing: it asks the server for
// the total length (HEAD), then for the range from the file's size - 1 to the end (the
// last byte already received is fetched again). A server that answers the ranged GET
// with the whole file (200 instead of 206) has the file written again from byte 0.
// The thread never touches a window: it reports through its two signals, which reach
// receivers living in the main thread queued. The object deletes itself once the thread
// has ended and Returned has been emitted.
#include <QString>
#include <QThread>
#include <QUrl>
#include <atomic>

class THTTP final : public QThread {
  Q_OBJECT
public:
  // url: the full address of the file; localFile: where it is written (its folder is
  // created when missing).
  THTTP(const QUrl& url, const QString& localFile, QObject* parent = nullptr);
  ~THTTP() override;

  // Asks the transfer to end; the thread ends soon after (within a tenth of a second).
  void Stop() { FStop = true; }
  bool StopRequested() const { return FStop; }

  const QUrl& Url() const { return FUrl; }
  const QString& LocalFile() const { return FLocalFile; }
  // Valid once the thread has ended.
  bool Result() const { return FResult; }
  QString ErrorText() const { return FError; }

  // How long the server may stay silent before the transfer fails (ms).
  static constexpr int TransferTimeout = 30000;

signals:
  // Emitted on the download thread: position = bytes of the file now received
  // (absolute), total = the file's full length.
  void SetProgress(const QString& file, qint64 position, qint64 total);
  // Emitted in the object's own thread (the main thread) after the download thread has
  // ended; reason is empty on success.
  void Returned(const QString& file, bool success, const QString& reason);

protected:
  void run() override;

private:
  void Download();
  void Finished();

  const QUrl FUrl;
  const QString FLocalFile;
  qint64 FBarMin = 0;    // file position at which the transfer starts
  qint64 FBarValue = 0;  // bytes of the file received so far
  qint64 FBarMax = 0;    // the file's full length
  std::atomic<bool> FStop{false};
  bool FResult = false;
  QString FError;
};
