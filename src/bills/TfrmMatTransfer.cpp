/*
 * The transfer form binds the receiving-store box by name. When the store table has a tree form,
 * the picker of that box becomes a store-tree popup; every other box keeps the framework's picker.
 */
#include "TfrmMatTransfer.h"

#include "KorvathPickers.h"
#include "QXWidgets.h"

TfrmMatTransfer::TfrmMatTransfer(QWidget* parent) : TfrmBaseBill(BillKind(QStringLiteral("TfrmMatTransfer")), parent) {
  edtToStore = HeaderEdit(QStringLiteral("edtToStore"));
}

void TfrmMatTransfer::OpenMatTransferBill(int billId) {
  TfrmMatTransfer form;
  OpenBill(&form, billId);
}

// The base picker is used for any other box, for a null edit, or when TableFormsTree gives no tree
// for the store table. The popup opens below the source-store box, and only the picked name is
// kept; the id passed to the callback is ignored. The callback marks the document modified and
// tabs on to the next box.
void TfrmMatTransfer::HeaderPicker(const TBillHeaderBox& box, QLineEdit* edit) {
  if (box.Field != TBillHeaderField::ToStore || !edit || !TableFormsTree(QStringLiteral("MStore"))) {
    TfrmBaseBill::HeaderPicker(box, edit);
    return;
  }
  ShowTreePopup(this, QStringLiteral("edtToStoreTree"), edtStore->mapToGlobal(QPoint(0, edtStore->height())), QStringLiteral("仓库目录"),
                QStringLiteral("MStore"), QStringLiteral("StoreId"), QStringLiteral("StoreName"), [this, edit](int, const QString& name) {
                  edit->setText(name);
                  Document()->SetModified();
                  edit->setFocus();
                  PressTab();
                });
}
