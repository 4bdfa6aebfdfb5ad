#pragma once
// 恢复: the automatic backups with their dates, sizes and bill counts; 恢复 restores the
// chosen one (after the question), 其他文件 picks any backup file as before.
#include "AutoBackup.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class TfrmBackupList : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBackupList(const QString& folder, QWidget* parent = nullptr);
  QList<TBackupFile> Backups;
  QTableWidget* dbgBackups = nullptr;
  QPushButton* btnRestore = nullptr;
  QPushButton* btnOtherFile = nullptr;
  QPushButton* btnCancel = nullptr;
  // Restores the selected backup; true when done (the dialog then closes).
  bool btnRestoreClick();
  void btnOtherFileClick();
};

// The 恢复 command of the main window: the list when the backup folder holds backups,
// else the file dialog of RestoreCommand.
void RestoreFromListCommand();
