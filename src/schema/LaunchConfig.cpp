/*
 * Runs the database configuration window and ties its buttons to TLaunchConfig and
 * TDatabaseMigration. Each click handler catches every exception and shows it, so a failed action
 * leaves the window open. FormShow refills the kind list and the fields from App each time the
 * window is shown. The move to a server first checks that the running database is SQLite and the
 * typed kind is MySQL, then asks before copying. The copy runs on a long job when the data module
 * is connected, or under a modal progress dialog otherwise. After a successful move the window
 * accepts and the program ends.
 */
#include "LaunchConfig.h"

#include "TKorvathApplication.h"
#include "TMessages.h"

#include "DatabaseMigration.h"
#include "TDM.h"
#include "TIniFile.h"
#include "TLongJob.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TfrmLaunchConfig::TfrmLaunchConfig(QWidget* parent) : TfrmBaseLaunchConfig(parent) {
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCreateDB, &QPushButton::clicked, this, [this] { btnCreateDBClick(); });
  // Both creation buttons share one handler; the kind in the typed settings decides whether
  // TLaunchConfig::CreateDB builds a server database or a SQLite file.
  connect(btnCreateSQLite, &QPushButton::clicked, this, [this] { btnCreateDBClick(); });
  connect(btnMigrate, &QPushButton::clicked, this, [this] { btnMigrateClick(); });
}

namespace {
// Returns the Database value of the ini file's Connection section, or an empty name when DBFile is
// blank.
QString ServerDatabaseName() {
  const TIniFile ini(AppIniFile());
  const QString file = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("DBFile"));
  // an older ini file holds the SQLite file under Database: no server name to offer then
  return file.trimmed().isEmpty() ? QString() : ini.ReadString(QStringLiteral("Connection"), QStringLiteral("Database"));
}
}  // namespace

// The fields are filled before the base show, so they reflect App every time the window appears.
void TfrmLaunchConfig::showEvent(QShowEvent* event) {
  FormShow();
  TfrmBaseLaunchConfig::showEvent(event);
}

void TfrmLaunchConfig::FormShow() {
  // The blocker keeps clear, addItem and setCurrentIndex from firing the change signal;
  // cmbDBTypeChange is then called once, by hand.
  const QSignalBlocker block(cmbDBType);
  cmbDBType->clear();
  // Each line has the form "kind=text" and only the text is offered: "QXDBT_MYSQL=MySQL" shows
  // "MySQL". A line without '=' gives indexOf -1, so the whole line is shown.
  for (const QString& line : FDBTypes) cmbDBType->addItem(line.mid(line.indexOf(QLatin1Char('=')) + 1));
  // Without App the kind is QXDBT_NONE and the fields below keep their contents. A text that
  // findText cannot find selects index -1, which leaves nothing selected.
  const TDBType current = App ? App->FDBType : QXDBT_NONE;
  cmbDBType->setCurrentIndex(cmbDBType->findText(TLaunchConfig::ShownText(current)));
  cmbDBTypeChange();
  if (!App) return;
  edtServer->setText(App->FServer);
  // while SQLite runs, the server's database name is the one the ini file keeps
  edtDatabase->setText(current == QXDBT_SQLITE ? ServerDatabaseName() : App->FDBName);
  edtUser->setText(App->FDBUser);
  edtPassword->setText(App->FDBPassword);
  // Under SQLite this field shows the running file; for any other kind it offers the name
  // "Korvath.db".
  edtDBFile->setText(current == QXDBT_SQLITE ? App->FDBName : QStringLiteral("Korvath.db"));
  // only the books of a running SQLite file can be moved
  btnMigrate->setEnabled(current == QXDBT_SQLITE);
}

void TfrmLaunchConfig::btnOKClick() {
  // Any exception from saving is shown as a message instead of escaping the click.
  try {
    SaveSettings(true);
  } catch (...) {
    ShowCurrentException();
  }
}

void TfrmLaunchConfig::btnCreateDBClick() {
  try {
    CreateDB();
  } catch (...) {
    ShowCurrentException();
  }
}

// Returns false, with no message, for kinds that TLaunchConfig::CreateDB does not handle. Creation
// errors propagate as exceptions to btnCreateDBClick.
bool TfrmLaunchConfig::CreateDB() {
  const TLaunchSettings s = TypedSettings();
  if (!TLaunchConfig::CreateDB(s, AppIniFile())) return false;
  Msg().Info(QStringLiteral("已创建数据库！"));
  return true;
}

void TfrmLaunchConfig::btnMigrateClick() {
  try {
    MigrateToServer();
  } catch (...) {
    ShowCurrentException();
  }
}

bool TfrmLaunchConfig::MigrateToServer() {
  if (!App || App->FDBType != QXDBT_SQLITE) {
    Msg().Warning(QStringLiteral("只有正在使用的 SQLite 数据库才能迁移到服务器！"));
    return false;
  }
  TLaunchSettings target = TypedSettings();
  if (target.type != QXDBT_MYSQL) {
    Msg().Warning(QStringLiteral("请选择数据库类型“MySQL”，再填写服务器、数据库、登录名和密码！"));
    return false;
  }
  if (target.server.trimmed().isEmpty()) {
    Msg().Warning(QStringLiteral("请输入服务器！"));
    return false;
  }
  // An empty or invalid name throws here, before any question is asked, and btnMigrateClick shows
  // the message.
  target.database = TLaunchConfig::CheckDatabaseName(target.database);
  const QString file = QDir::toNativeSeparators(SQLiteFilePath(App->FDBName));
  if (Msg().Ask(QStringLiteral("将把数据库文件“%1”的全部数据复制到服务器 %2 上的新数据库 %3，并改用该服务器。原文件不会改变。\n确定要迁移吗？")
                    .arg(file, target.server.trimmed(), target.database),
                TMsgButtons::YesNo) != TMsgAnswer::Yes)
    return false;

  TMigrationResult result;
  const QString source = App->FDBName, ini = AppIniFile();
  // Starts as the generic cancel message. The job path replaces it with the message of the
  // EKorvathError thrown by a cancelled move, and the EJobCancelled branch below shows it.
  QString cancelText = EMigrationCancelled().Message();
  try {
    // With a connected data module the move runs through RunLongJob; otherwise it runs on this
    // thread under a modal progress dialog.
    if (DM && DM->Connected()) {
      // on a job's thread: the window repaints and 取消 answers while the rows are copied;
      // once the copy is checked it runs to its end (the settings are being saved)
      RunLongJob(QStringLiteral("迁移到服务器"), TJobMode::Write, [&](TJobContext& job) {
        try {
          result = TDatabaseMigration::MigrateToServer(source, target, ini, [&](const TMigrationProgress& p) {
            // a cancel is answered by returning false: the move then removes what it made
            try {
              job.Progress(p.doneRows, p.totalRows, p.Text());
              if (p.stage == QStringLiteral("核对完毕。")) JobBeforeCommit();
            } catch (const EJobCancelled&) {
              return false;
            }
            return true;
          });
        } catch (const EKorvathError& e) {
          cancelText = e.Message();  // what the cancelled move says (a database left behind)
          // Rethrown so that the job ends as failed; only the text is kept for the EJobCancelled
          // branch.
          throw;
        }
      }, this);
    } else {
      // The bar counts in thousandths of the rows; 250 of 1000 rows done gives the value 250.
      QProgressDialog progress(QStringLiteral("正在迁移到服务器……"), QStringLiteral("取消"), 0, 1000, this);
      progress.setObjectName(QStringLiteral("dlgMigrate"));
      progress.setWindowTitle(QStringLiteral("迁移到服务器"));
      progress.setWindowModality(Qt::WindowModal);
      progress.setMinimumDuration(0);
      // Without autoClose and autoReset turned off, reaching 1000 would hide or reset the dialog
      // before the move finishes.
      progress.setAutoClose(false);
      progress.setAutoReset(false);
      progress.show();
      result = TDatabaseMigration::MigrateToServer(source, target, ini, [&](const TMigrationProgress& p) {
        progress.setLabelText(p.Text());
        // Skipped while totalRows is 0, which avoids a division by zero in the early stages.
        if (p.totalRows > 0) progress.setValue(int(p.doneRows * 1000 / p.totalRows));
        // Lets the dialog repaint and the 取消 button be pressed between callbacks; returning false
        // asks the move to stop.
        QApplication::processEvents();
        return !progress.wasCanceled();
      });
    }
  } catch (const EMigrationCancelled& e) {
    Msg().Info(e.Message());
    return false;
  } catch (const EJobCancelled&) {
    Msg().Info(cancelText);
    return false;
  }
  Msg().Info(QStringLiteral("已迁移到服务器：%1 张表，共 %2 行，核对无误。\n数据库配置已更改，需要重新启动软件，软件即将关闭！")
                 .arg(result.tables.size())
                 .arg(result.totalRows));
  // The new settings take effect only after a restart, so the program ends: through OnEndProgram
  // when one is set, otherwise through exit(0).
  accept();
  if (OnEndProgram)
    OnEndProgram();
  else
    QCoreApplication::exit(0);
  return true;
}
