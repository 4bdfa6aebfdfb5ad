#pragma once
// The demo-video window: a borderless window opened maximised and modally from 帮助 ›
// 视频演示. Each of its two buttons plays a video from the folder "Videos" beside the
// program; a video that is missing or incomplete is first downloaded (THTTP, on a
// thread of its own) with its progress shown in the video panel. The expected size of
// each video is kept in Korvath.ini, section "VideoFile", key = the file name.
#include "THTTP.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUrl>

class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVideoWidget;


class TfrmMedia : public QDialog {
  Q_OBJECT
public:
  explicit TfrmMedia(QWidget* parent = nullptr);
  ~TfrmMedia() override;

  // The videos: button name, caption, file name.
  struct TVideo {
    const char* Button;
    const char* Caption;
    const char* FileName;
  };
  static const QList<TVideo>& Videos();

  // The address the videos are fetched from; ends in "/" (the file name follows).
  static QString VideoBaseUrl();
  // Points the window at another server (an empty text restores the maker's).
  static void SetVideoBaseUrl(const QString& url);
  // Videos/<fileName> beside the program.
  static QString VideoPath(const QString& fileName);
  // The size recorded for a video in the ini file (0 when unknown).
  static qint64 ExpectedSize(const QString& fileName);
  // A video is complete only when its recorded size is known and the file reaches it.
  static bool VideoComplete(const QString& fileName);

  // Plays the video when it is complete, otherwise downloads it first (at most one
  // download per opening of the window).
  void Play(const QString& fileName);
  // Stops a running download (waiting for its thread), closes the player and the window.
  void btnCloseClick();
  // Hides the bottom panel while a video plays and moves the mouse out of the picture.
  void Timer1Timer();
  // Remembers where the mouse is over the video panel, hides the bottom panel and moves
  // the mouse to the screen's bottom-right corner; a later move over the panel that is
  // away from both shows the panel again.
  void HideControls();

  bool Downloading() const { return !FThread.isNull(); }
  bool DownloadStarted() const { return FDownloadStarted; }
  THTTP* DownloadThread() const { return FThread; }

  QLabel* plVideo = nullptr;  // the video panel; its text is the panel's caption
  QVideoWidget* vwDemo = nullptr;
  QProgressBar* pbDownload = nullptr;
  QWidget* plControl = nullptr;
  QWidget* mpDemo = nullptr;  // the player's buttons
  QToolButton* btnPlay = nullptr;
  QToolButton* btnPause = nullptr;
  QToolButton* btnStop = nullptr;
  QPushButton* btnOperation = nullptr;
  QPushButton* btnFinance = nullptr;
  QPushButton* btnClose = nullptr;
  QTimer* Timer1 = nullptr;
  QMediaPlayer* Player = nullptr;

protected:
  void reject() override;  // Esc closes as 关闭 does
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PlayFile(const QString& path);
  void StopDownload();
  void StopPlayer();
  void DownloadProgress(const QString& file, qint64 position, qint64 total);
  void DownloadReturned(const QString& file, bool success, const QString& reason);
  void PlaceVideo();

  QString FDownloadName;  // the video being downloaded (its ini key)

  QAudioOutput* FAudio = nullptr;
  QPointer<THTTP> FThread;
  bool FDownloadStarted = false;
  bool FFirstReport = true;
  bool FClosing = false;
  QPoint FMousePos;  // where the mouse was over the video panel when the controls were hidden
};
