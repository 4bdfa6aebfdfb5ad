/*
 * Builds the database settings dialog in code: a tab holding a kind list and a stacked set of
 * connection pages, plus the OK and Cancel buttons. Choosing a kind in the list flips the stacked
 * widget to that kind's page. TypedSettings reads back whatever is typed in the edits, and
 * SaveSettings writes it to the application's ini file. With the restart notice, SaveSettings then
 * closes the dialog and ends the program through the replaceable hook.
 */
#include "BaseLaunchConfig.h"

#include "TMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Adds one captioned line edit as a form row and returns it. The label's object name is "lbl" plus
// the edit's name after its first three characters, so "edtDBFile" gives "lblDBFile". Every name
// passed in must therefore have at least three characters, and its real prefix must be exactly
// three letters long.
QLineEdit* AddEdit(QFormLayout* form, QWidget* page, const char* name, const QString& caption) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(QLatin1String(name));
  auto* label = new QLabel(caption, page);
  label->setObjectName(QStringLiteral("lbl") + QLatin1String(name + 3));
  label->setBuddy(edit);
  form->addRow(label, edit);
  return edit;
}
}  // namespace

TfrmBaseLaunchConfig::TfrmBaseLaunchConfig(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLaunchConfig"));
  setWindowTitle(QStringLiteral("启动参数设置"));
  // The window gets only a title and a close button, and the fixed-size hint stops it from being
  // resized on Windows.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  pctrConfig = new QTabWidget(this);
  pctrConfig->setObjectName(QStringLiteral("pctrConfig"));
  shtDatabase = new QWidget(pctrConfig);
  shtDatabase->setObjectName(QStringLiteral("shtDatabase"));
  pctrConfig->addTab(shtDatabase, QStringLiteral("数据库"));

  lblDBType = new QLabel(QStringLiteral("数据库类型："), shtDatabase);
  lblDBType->setObjectName(QStringLiteral("lblDBType"));
  cmbDBType = new QComboBox(shtDatabase);
  cmbDBType->setObjectName(QStringLiteral("cmbDBType"));
  cmbDBType->setEditable(false);
  lblDBType->setBuddy(cmbDBType);

  // One stacked page per connection family. Only the page of the chosen kind is visible at a time,
  // so the edits on hidden pages keep their text.
  pctrConnection = new QStackedWidget(shtDatabase);
  pctrConnection->setObjectName(QStringLiteral("pctrConnection"));

  shtSQL = new QWidget(pctrConnection);
  shtSQL->setObjectName(QStringLiteral("shtSQL"));
  auto* sqlForm = new QFormLayout(shtSQL);
  edtServer = AddEdit(sqlForm, shtSQL, "edtServer", QStringLiteral("服务器："));
  edtDatabase = AddEdit(sqlForm, shtSQL, "edtDatabase", QStringLiteral("数据库："));
  edtUser = AddEdit(sqlForm, shtSQL, "edtUser", QStringLiteral("登录名："));
  edtPassword = AddEdit(sqlForm, shtSQL, "edtPassword", QStringLiteral("密  码："));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtDatabase->setMaxLength(64);
  btnCreateDB = new QPushButton(QStringLiteral("创建"), shtSQL);
  btnCreateDB->setObjectName(QStringLiteral("btnCreateDB"));
  btnCreateDB->setAutoDefault(false);
  btnMigrate = new QPushButton(QStringLiteral("迁移到服务器"), shtSQL);
  btnMigrate->setObjectName(QStringLiteral("btnMigrate"));
  btnMigrate->setAutoDefault(false);
  auto* sqlButtons = new QHBoxLayout();
  sqlButtons->addWidget(btnCreateDB);
  sqlButtons->addWidget(btnMigrate);
  // A null label makes the buttons row span the form without a caption.
  sqlForm->addRow(static_cast<QWidget*>(nullptr), sqlButtons);

  shtAccess = new QWidget(pctrConnection);
  shtAccess->setObjectName(QStringLiteral("shtAccess"));
  shtSQLite = new QWidget(pctrConnection);
  shtSQLite->setObjectName(QStringLiteral("shtSQLite"));
  auto* liteForm = new QFormLayout(shtSQLite);
  edtDBFile = AddEdit(liteForm, shtSQLite, "edtDBFile", QStringLiteral("数据库文件："));
  btnCreateSQLite = new QPushButton(QStringLiteral("创建"), shtSQLite);
  btnCreateSQLite->setObjectName(QStringLiteral("btnCreateSQLite"));
  btnCreateSQLite->setAutoDefault(false);
  liteForm->addRow(static_cast<QWidget*>(nullptr), btnCreateSQLite);
  shtNone = new QWidget(pctrConnection);
  shtNone->setObjectName(QStringLiteral("shtNone"));
  // Pages are added in the order SQL, Access, SQLite, None. cmbDBTypeChange picks pages by
  // pointer, not by index, so this order does not affect which page is shown.
  for (QWidget* page : {shtSQL, shtAccess, shtSQLite, shtNone}) pctrConnection->addWidget(page);

  auto* dbLayout = new QVBoxLayout(shtDatabase);
  auto* typeRow = new QHBoxLayout();
  typeRow->addWidget(lblDBType);
  typeRow->addWidget(cmbDBType, 1);
  dbLayout->addLayout(typeRow);
  dbLayout->addWidget(pctrConnection, 1);

  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // OK is the default button. The other buttons turn off auto-default so that Enter in an edit
  // never triggers them.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pctrConfig, 1);
  main->addLayout(buttons);
  resize(296, 264);

  // Every change of the list selection re-picks the page. FormCreate runs last, after every widget
  // above exists.
  connect(cmbDBType, &QComboBox::currentIndexChanged, this, [this] { cmbDBTypeChange(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmBaseLaunchConfig::FormCreate() { FDBTypes = TLaunchConfig::DBTypes(); }

TDBType TfrmBaseLaunchConfig::ChosenKind() const { return TLaunchConfig::KindOfShownText(cmbDBType->currentText()); }

// MSSQL and MySQL share the server page. Any kind not named here, including one the list text does
// not map to, shows the empty page.
void TfrmBaseLaunchConfig::cmbDBTypeChange() {
  switch (ChosenKind()) {
    case QXDBT_MSSQL:
    case QXDBT_MYSQL: pctrConnection->setCurrentWidget(shtSQL); break;
    case QXDBT_ACCESS: pctrConnection->setCurrentWidget(shtAccess); break;
    case QXDBT_SQLITE: pctrConnection->setCurrentWidget(shtSQLite); break;
    default: pctrConnection->setCurrentWidget(shtNone); break;
  }
}

TLaunchSettings TfrmBaseLaunchConfig::TypedSettings() const {
  TLaunchSettings s;
  s.type = ChosenKind();
  s.server = edtServer->text();
  // For SQLite the database setting holds the file path from the SQLite page. For every other kind
  // it holds the database name. Server, user and password are always taken from the SQL page.
  s.database = s.type == QXDBT_SQLITE ? edtDBFile->text() : edtDatabase->text();
  s.user = edtUser->text();
  s.password = edtPassword->text();
  return s;
}

// The settings are written before anything else, so they are saved even without the notice. With
// the notice, the dialog is accepted first, then OnEndProgram runs if one is set; otherwise the
// event loop exits with code 0.
void TfrmBaseLaunchConfig::SaveSettings(bool restartNotice) {
  TLaunchConfig::SaveSettings(TypedSettings(), AppIniFile());
  if (!restartNotice) return;
  Msg().Info(QStringLiteral("数据库配置已更改，需要重新启动软件，软件即将关闭！"));
  accept();
  if (OnEndProgram)
    OnEndProgram();
  else
    QCoreApplication::exit(0);
}
