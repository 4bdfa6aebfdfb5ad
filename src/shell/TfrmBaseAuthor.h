#pragma once
// The About window (帮助 › 开发者): the product, its version and its maker.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmBaseAuthor : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBaseAuthor(QWidget* parent = nullptr);
  QLabel* lblProduct = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblAuthor = nullptr;
  QPushButton* btnOK = nullptr;
};
