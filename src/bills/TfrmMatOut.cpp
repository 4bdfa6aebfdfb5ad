#include "TfrmMatOut.h"

#include "KorvathApp.h"
#include "KorvathError.h"
#include "KorvathPickers.h"
#include "TIniFile.h"

#include <QLineEdit>

TfrmBaseMatOut::TfrmBaseMatOut(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatOut")), parent) {
  edtClient = AddHeaderBox(QStringLiteral("Label2"), QStringLiteral("客户："), QStringLiteral("edtClient"), QStringLiteral("btnClient"), [this] {
    const QStringList row = SelectBaseInfo(biClient);
    if (row.isEmpty()) return;
    edtClient->setText(SelectionValue(row, QStringLiteral("ClientName")));
    Document()->SetModified();
  });
  edtMovement = AddHeaderBox(QStringLiteral("lblMovement"), QStringLiteral("移动类型："), QStringLiteral("edtMovement"), QStringLiteral("btnMovement"),
                             [this] {
                               const QStringList row = SelectBaseInfo(biMovement, QStringLiteral("MovementId in (551, 601)"));
                               if (row.isEmpty()) return;
                               edtMovement->setText(SelectionValue(row, QStringLiteral("MovementName")));
                               Document()->SetModified();
                             },
                             50);
  ledtDeliveryOrder = AddHeaderBox(QStringLiteral("lblDeliveryOrder"), QStringLiteral("送货单号："), QStringLiteral("ledtDeliveryOrder"), {}, {}, 50);
}

void TfrmBaseMatOut::HeaderToDocument() {
  TfrmBaseBill::HeaderToDocument();
  Document()->Header.PartyName = edtClient->text();
  Document()->Header.MovementName = edtMovement->text();
}

void TfrmBaseMatOut::DocumentToHeader() {
  TfrmBaseBill::DocumentToHeader();
  edtClient->setText(Document()->Header.PartyName);
  edtMovement->setText(Document()->Header.MovementName);
}

void TfrmBaseMatOut::InitBill() {
  TfrmBaseBill::InitBill();
  const QString movement = IniReadString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(QStringLiteral("MovementName")));
  edtMovement->setText(movement);
  Document()->Header.MovementName = movement;
  edtClient->setFocus();
}

void TfrmBaseMatOut::RememberDefaults() {
  TfrmBaseBill::RememberDefaults();
  try {
    IniWriteString(AppIniFile(), QStringLiteral("BillDefault"), DefaultsKey(QStringLiteral("MovementName")), edtMovement->text());
  } catch (const EKorvathError&) {
  }
}

QString TfrmBaseMatOut::PartyText() const { return edtClient->text(); }

void TfrmMatOut::OpenMatOutBill(int billId) {
  TfrmMatOut form;
  OpenBill(&form, billId);
}
