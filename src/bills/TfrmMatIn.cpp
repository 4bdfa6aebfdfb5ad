#include "TfrmMatIn.h"

#include "KorvathPickers.h"
#include "TMessages.h"

#include <QLineEdit>
#include <QToolButton>

TfrmBaseMatIn::TfrmBaseMatIn(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatIn")), parent) {
  edtVendor = AddHeaderBox(QStringLiteral("lblVendor"), QStringLiteral("供应商："), QStringLiteral("edtVendor"), QStringLiteral("btnVendor"), [this] {
    const QStringList row = SelectBaseInfo(biVendor, QString());
    if (row.isEmpty()) return;
    edtVendor->setText(SelectionValue(row, QStringLiteral("VendorName")));
    Document()->SetModified();
  });
  // plain entry fields: not stored
  ledtDeliveryOrder = AddHeaderBox(QStringLiteral("lblDeliveryOrder"), QStringLiteral("送货单号："), QStringLiteral("ledtDeliveryOrder"), {}, {}, 50);
  ledtPurchaseOrder = AddHeaderBox(QStringLiteral("lblPurchaseOrder"), QStringLiteral("采购单号："), QStringLiteral("ledtPurchaseOrder"),
                                   QStringLiteral("btnPurchaseItem"), [] { Msg().Info(QStringLiteral("不支持采购模块！")); }, 50);
  ledtPurchaseOrder->setEnabled(false);
  if (auto* b = findChild<QToolButton*>(QStringLiteral("btnPurchaseItem"))) b->setEnabled(false);
}

void TfrmBaseMatIn::HeaderToDocument() {
  TfrmBaseBill::HeaderToDocument();
  Document()->Header.PartyName = edtVendor->text();
}

void TfrmBaseMatIn::DocumentToHeader() {
  TfrmBaseBill::DocumentToHeader();
  edtVendor->setText(Document()->Header.PartyName);
}

void TfrmBaseMatIn::InitBill() {
  TfrmBaseBill::InitBill();
  ledtDeliveryOrder->clear();
  ledtDeliveryOrder->setFocus();
}

QString TfrmBaseMatIn::PartyText() const { return edtVendor->text(); }

void TfrmMatIn::OpenMatInBill(int billId) {
  TfrmMatIn form;
  OpenBill(&form, billId);
}
