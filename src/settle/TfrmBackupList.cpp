/*
 * Lists the automatic backups of a folder in a read-only table with single-row selection and
 * restores the chosen file. The table rows follow Backups index for index, so the current row
 * picks the file. 恢复, a double click and 其他文件 run under a guard that shows any exception instead
 * of letting it leave the slot. RestoreFromListCommand opens this list only when the folder holds
 * backups; otherwise it goes straight to the file dialog.
 */
#include "TfrmBackupList.h"

#include "DatabaseMaintenance.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Sizes of one MiB and up are shown in megabytes with one decimal (1572864 gives "1.5 MB").
// Smaller sizes are kilobytes rounded up, so 1 byte gives "1 KB", 1025 gives "2 KB" and 0 gives "0
// KB".
QString SizeText(qint64 bytes) {
  if (bytes >= 1024 * 1024) return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
  return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}
}  // namespace

TfrmBackupList::TfrmBackupList(const QString& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBackupList"));
  setWindowTitle(QStringLiteral("恢复数据库"));
  Backups = ListBackups(folder);
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel(QStringLiteral("自动备份（%1）：").arg(QDir::toNativeSeparators(folder)), this));
  dbgBackups = new QTableWidget(int(Backups.size()), 4, this);
  dbgBackups->setObjectName(QStringLiteral("dbgBackups"));
  dbgBackups->setHorizontalHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("大小"), QStringLiteral("单据数"), QStringLiteral("文件")});
  dbgBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgBackups->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgBackups->verticalHeader()->setVisible(false);
  for (int r = 0; r < Backups.size(); ++r) {
    const TBackupFile& b = Backups[r];
    // A negative bill count marks a backup whose count could not be read; it is shown as 无法读取.
    const QStringList cells{b.written.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), SizeText(b.size),
                            b.bills < 0 ? QStringLiteral("无法读取") : QString::number(b.bills), QFileInfo(b.path).fileName()};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 1 || c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      dbgBackups->setItem(r, c, item);
    }
  }
  dbgBackups->resizeColumnsToContents();
  dbgBackups->horizontalHeader()->setStretchLastSection(true);
  // Selecting the first row in advance lets 恢复 work without a click. With no backups nothing is
  // selected, and 恢复 then warns.
  if (!Backups.isEmpty()) dbgBackups->selectRow(0);
  all->addWidget(dbgBackups, 1);
  btnRestore = new QPushButton(QStringLiteral("恢复"), this);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  btnOtherFile = new QPushButton(QStringLiteral("其他文件…"), this);
  btnOtherFile->setObjectName(QStringLiteral("btnOtherFile"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOtherFile);
  buttons->addStretch();
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnCancel);
  all->addLayout(buttons);
  auto guard = [](const std::function<void()>& f) {
    try {
      f();
    } catch (...) {
      ShowCurrentException();
    }
  };
  connect(btnRestore, &QPushButton::clicked, this, [this, guard] { guard([this] { btnRestoreClick(); }); });
  connect(btnOtherFile, &QPushButton::clicked, this, [this, guard] { guard([this] { btnOtherFileClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(dbgBackups, &QTableWidget::cellDoubleClicked, this, [this, guard] { guard([this] { btnRestoreClick(); }); });
  resize(620, 360);
}

bool TfrmBackupList::btnRestoreClick() {
  const int r = dbgBackups->currentRow();
  if (r < 0 || r >= Backups.size()) {
    Msg().Warning(QStringLiteral("请先选择一个备份！"));
    return false;
  }
  // When the restore does not happen, returning false keeps the dialog open so another backup can
  // be chosen.
  if (!RestoreFromFile(Backups[r].path)) return false;
  accept();
  return true;
}

void TfrmBackupList::btnOtherFileClick() {
  // The list closes before the file dialog opens, so the two are not shown together.
  reject();
  RestoreCommand();
}

void RestoreFromListCommand() {
  if (ListBackups(ReadAutoBackupSettings().Folder()).isEmpty()) {
    RestoreCommand();
    return;
  }
  TfrmBackupList dlg(ReadAutoBackupSettings().Folder());
  if (FormHost().runModal) FormHost().runModal(&dlg);
  else dlg.exec();
}
