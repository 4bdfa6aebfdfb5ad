/*
 * Builds the fixed-size About dialog: an information icon beside the product name, the version and
 * the developer lines, with one default OK button that accepts the dialog.
 */
#include "TfrmBaseAuthor.h"

#include "KorvathApp.h"
#include "TLoginLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmBaseAuthor::TfrmBaseAuthor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAuthor"));
  setWindowTitle(QStringLiteral("关于") + ProductDisplayName());
  // Removes the title bar's context-help button that QDialog shows by default on some platforms.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("imgLogo"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));

  lblProduct = new QLabel(ProductDisplayName() + QStringLiteral(" 仓库管理系统"), this);
  lblProduct->setObjectName(QStringLiteral("lblProduct"));
  QFont big = lblProduct->font();
  big.setPixelSize(18);
  big.setBold(true);
  lblProduct->setFont(big);

  // The version falls back to 3.1 when there is no App or its version number is empty.
  const QString version = App && !App->FVersionNo.isEmpty() ? App->FVersionNo : QStringLiteral("3.1");
  lblVersion = new QLabel(QStringLiteral("版本 ") + version, this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));

  lblAuthor = new QLabel(QStringLiteral("开发者：Korvath 开发组\n技术支持：请与贵单位的系统管理员联系"), this);
  lblAuthor->setObjectName(QStringLiteral("lblAuthor"));

  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK is pressed by Enter.
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(lblProduct);
  texts->addWidget(lblVersion);
  texts->addSpacing(8);
  texts->addWidget(lblAuthor);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(20, 20, 20, 14);
  all->addLayout(top);
  all->addSpacing(12);
  all->addLayout(buttons);
  // Width is at least 360 px and height is whatever the layout asks for; fixing the size stops the
  // user from resizing the dialog.
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}
