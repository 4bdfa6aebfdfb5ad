/*
 * Builds the first-start wizard as five pages, each made by the local Page helper and filled
 * through PageLayout, and saves each page's input as the user leaves it. validateCurrentPage runs
 * SavePage for the current id before QWizard may advance, so an error keeps the user on that page.
 * Every save that changes something adds a line to FDone, and initializePage shows those lines on
 * the last page. RunFirstStartSetup opens the wizard modally only when IsNewDatabase reports a
 * fresh database.
 */
#include "TfrmSetupWizard.h"

#include "FirstStartSetup.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "QXWidgets.h"
#include "TDM.h"
#include "TMessages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {
// A page with its title and, above its boxes, the explanation (wrapped, never cut off).
QWizardPage* Page(QWizard* w, const char* name, const char* title, const char* hint) {
  // The hint label is always the first widget of a QVBoxLayout; callers get that layout back
  // through PageLayout and append their own form below it.
  auto* p = new QWizardPage(w);
  p->setObjectName(QLatin1String(name));
  p->setTitle(QString::fromUtf8(title));
  auto* label = new QLabel(QString::fromUtf8(hint), p);
  label->setObjectName(QLatin1String(name) + QStringLiteral("Hint"));
  label->setWordWrap(true);
  auto* layout = new QVBoxLayout(p);
  layout->addWidget(label);
  layout->addSpacing(8);
  return p;
}

// The static_cast holds only for pages made by Page, whose layout is always a QVBoxLayout.
QVBoxLayout* PageLayout(QWizardPage* p) { return static_cast<QVBoxLayout*>(p->layout()); }

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, bool password = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  if (password) e->setEchoMode(QLineEdit::Password);
  return e;
}
}  // namespace

TfrmSetupWizard::TfrmSetupWizard(QWidget* parent) : QWizard(parent) {
  setObjectName(QStringLiteral("frmSetupWizard"));
  setWindowTitle(QStringLiteral("设置向导"));
  setWizardStyle(QWizard::ModernStyle);
  // With Back and Cancel hidden on the last page, Finish is the only way out once every earlier
  // page has been saved.
  setOption(QWizard::NoBackButtonOnLastPage, true);
  setOption(QWizard::NoCancelButtonOnLastPage, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setButtonText(QWizard::NextButton, QStringLiteral("下一步 >"));
  setButtonText(QWizard::BackButton, QStringLiteral("< 上一步"));
  setButtonText(QWizard::FinishButton, QStringLiteral("完成"));
  // Cancel, captioned 以后再说, closes the wizard, but pages already passed stay saved because each
  // one was written on Next.
  setButtonText(QWizard::CancelButton, QStringLiteral("以后再说"));
  button(QWizard::NextButton)->setObjectName(QStringLiteral("btnNext"));
  button(QWizard::BackButton)->setObjectName(QStringLiteral("btnBack"));
  button(QWizard::FinishButton)->setObjectName(QStringLiteral("btnFinish"));
  button(QWizard::CancelButton)->setObjectName(QStringLiteral("btnCancel"));

  QWizardPage* firm = Page(this, "pgFirm", "单位信息", "本单位的名称、地址和电话印在进仓单、出仓单等打印件的抬头上。不填可直接点“下一步”，以后在 系统 › 参数设置 中修改。");
  ledtFirmName = Edit(firm, "ledtFirmName", 100);
  ledtFirmAddress = Edit(firm, "ledtFirmAddress", 200);
  ledtFirmPhone = Edit(firm, "ledtFirmPhone", 50);
  auto* firmForm = new QFormLayout;
  PageLayout(firm)->addLayout(firmForm);
  PageLayout(firm)->addStretch();
  firmForm->addRow(QStringLiteral("单位名称："), ledtFirmName);
  firmForm->addRow(QStringLiteral("地址："), ledtFirmAddress);
  firmForm->addRow(QStringLiteral("电话："), ledtFirmPhone);
  // Registering with the enum ids makes currentId() equal the values SavePage switches on; the
  // pages run in ascending id order.
  setPage(pgFirm, firm);

  QWizardPage* password = Page(this, "pgPassword", "管理员密码",
                               "现在 Admin 登录不需要密码。设置密码后，每次启动都要输入。不填则保持无密码，以后可在 系统 › 用户管理 中设置。");
  ledtPassword = Edit(password, "ledtPassword", 50, true);
  ledtConfirmPassword = Edit(password, "ledtConfirmPassword", 50, true);
  auto* passwordForm = new QFormLayout;
  PageLayout(password)->addLayout(passwordForm);
  PageLayout(password)->addStretch();
  passwordForm->addRow(QStringLiteral("新密码："), ledtPassword);
  passwordForm->addRow(QStringLiteral("确认密码："), ledtConfirmPassword);
  setPage(pgPassword, password);

  QWizardPage* stores = Page(this, "pgStores", "仓库", "每行输入一个仓库名称，例如“原料库”“成品库”。不填可跳过，以后在 基本资料 中增加。");
  memStores = new QPlainTextEdit(stores);
  memStores->setObjectName(QStringLiteral("memStores"));
  memStores->setPlaceholderText(QStringLiteral("原料库\n成品库"));
  PageLayout(stores)->addWidget(memStores);
  setPage(pgStores, stores);

  QWizardPage* example = Page(this, "pgExample", "示例数据",
                              "载入几种示例物料、一个供应商、一个客户和一张进仓单，用来熟悉软件。试用完后可用 系统 › 初始化 全部清除。");
  cbxExample = new QCheckBox(QStringLiteral("载入示例数据"), example);
  cbxExample->setObjectName(QStringLiteral("cbxExample"));
  PageLayout(example)->addWidget(cbxExample);
  PageLayout(example)->addStretch();
  setPage(pgExample, example);

  QWizardPage* done = Page(this, "pgDone", "设置完成", "点“完成”进入首页。以上各项以后都可以在 系统 › 设置向导 中再次设置。");
  lblDone = new QLabel(done);
  lblDone->setObjectName(QStringLiteral("lblDone"));
  lblDone->setWordWrap(true);
  PageLayout(done)->addWidget(lblDone);
  PageLayout(done)->addStretch();
  setPage(pgDone, done);

  // The firm fields start from App's values so that SavePage can recognise an untouched page and
  // skip writing it.
  if (App) {
    ledtFirmName->setText(App->FUserName);
    ledtFirmAddress->setText(App->FUserAddress);
    ledtFirmPhone->setText(App->FUserPhone);
  }
  resize(640, 460);
}

bool TfrmSetupWizard::SavePage(int page) {
  try {
    // The agent may be null; the firm page does not need it, while the other pages throw when they
    // need it and find none.
    TDBAgent* agent = DM ? DM->DBAgent() : nullptr;
    switch (page) {
      case pgFirm: {
        const TFirmInfo firm{ledtFirmName->text(), ledtFirmAddress->text(), ledtFirmPhone->text()};
        // The typed text is trimmed before the comparison but App's values are not, so " ACME "
        // against a stored "ACME" counts as unchanged. Without App the firm page is always saved.
        if (!App || firm.Name.trimmed() != App->FUserName || firm.Address.trimmed() != App->FUserAddress ||
            firm.Phone.trimmed() != App->FUserPhone) {
          SaveFirmInfo(firm);
          FDone << QStringLiteral("单位信息已保存。");
        }
        break;
      }
      case pgPassword:
        if (!agent) throw EKorvathError(QStringLiteral("数据库未连接！"));
        // The boxes are cleared only after a successful set, so going Back and then Next again
        // submits empty boxes rather than the same password.
        if (SetAdministratorPassword(*agent, ledtPassword->text(), ledtConfirmPassword->text())) {
          FDone << QStringLiteral("管理员密码已设置。");
          ledtPassword->clear();
          ledtConfirmPassword->clear();
        }
        break;
      case pgStores: {
        if (!agent) throw EKorvathError(QStringLiteral("数据库未连接！"));
        // An empty name list adds nothing. Clearing the text afterwards keeps a second pass over
        // the page from adding the same stores twice.
        const QStringList names = StoreNamesOf(memStores->toPlainText());
        if (!names.isEmpty()) {
          AddStores(*agent, names);
          FDone << QStringLiteral("已增加仓库：") + names.join(QStringLiteral("、"));
          memStores->clear();
        }
        break;
      }
      case pgExample:
        if (cbxExample->isChecked()) {
          if (!agent) throw EKorvathError(QStringLiteral("数据库未连接！"));
          LoadExampleSet(*agent);
          FDone << QStringLiteral("示例数据已载入。");
          // Unticked after loading, so passing the page again does not load the example set a
          // second time.
          cbxExample->setChecked(false);
        }
        break;
      default:
        break;
    }
    // Lookups are refreshed after every page except the firm page, even when that page saved
    // nothing.
    if (DM && page != pgFirm) DM->RefreshLookups();
    return true;
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

// SavePage runs first; because of the short-circuit, QWizard's own validation runs only after a
// successful save.
bool TfrmSetupWizard::validateCurrentPage() { return SavePage(currentId()) && QWizard::validateCurrentPage(); }

void TfrmSetupWizard::initializePage(int id) {
  // The summary is built on entering the last page, one FDone line per row.
  if (id == pgDone) lblDone->setText(FDone.isEmpty() ? QStringLiteral("没有修改任何设置。") : FDone.join(QLatin1Char('\n')));
  QWizard::initializePage(id);
}

bool RunFirstStartSetup(QWidget* parent) {
  // False, meaning the wizard was not shown, covers three cases: no connection, a failed check
  // whose error has been shown, or a database that is not new.
  if (!DM || !DM->DBAgent()) return false;
  bool fresh = false;
  try {
    fresh = IsNewDatabase(*DM->DBAgent());
  } catch (...) {
    ShowCurrentException();
    return false;
  }
  if (!fresh) return false;
  TfrmSetupWizard wizard(parent);
  // The host's runModal hook is used when it is set; otherwise a plain exec runs.
  if (FormHost().runModal) FormHost().runModal(&wizard);
  else wizard.exec();
  return true;
}
