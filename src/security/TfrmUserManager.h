#pragma once
// 用户管理: the operators and their passwords. The page 浏览 lists them; 编辑 takes a
// new or changed name and password (typed twice). Frees itself when closed.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TfrmBaseUserManager : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBaseUserManager(QWidget* parent = nullptr);

  QTabWidget* pgctlBase = nullptr;
  QWidget* tshtBrowser = nullptr;
  QWidget* tshtEditor = nullptr;
  QTableWidget* DBGUser = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnEdit = nullptr;
  QLineEdit* ledtOperator = nullptr;
  QLineEdit* ledtPassword = nullptr;
  QLineEdit* ledtConfirmPassword = nullptr;
  QPushButton* btnSave = nullptr;

  // The operator being edited: 0 for a new one, -1 when none.
  int EditingId() const { return FEditId; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void LoadOperators(int selectId);
  int CurrentRow() const;
  int CurrentId() const;
  void btnNewClick();
  void btnEditClick();
  void btnDelClick();
  void btnSaveClick();
  void tshtEditorShow();

  int FEditId = -1;
  bool FAppending = false;  // 新 增 switches to 编辑 with empty boxes
};

class TfrmUserManager : public TfrmBaseUserManager {
  Q_OBJECT
public:
  explicit TfrmUserManager(QWidget* parent = nullptr) : TfrmBaseUserManager(parent) {}
};
