#pragma once
// The main window (frmMain): the MDI frame with the menus and the tool bar of the
// entry table (TMainEntries.h). It installs the form host, so that windows opened with
// ShowForm/OpenFormWithRight as MDI children live in its MDI area and modal ones run
// modally.
#include <QHash>
#include <QMainWindow>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
struct TMainEntry;

class TfrmBaseMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmBaseMain(QWidget* parent = nullptr);
  ~TfrmBaseMain() override;

  // The steps run when the window is shown: caption, translations from en.ini, the
  // always-hidden menus, the project/department/finance switches, the video question.
  void FormShow();
  // Enables the entries whose window or command is registered, disables the others.
  void UpdateEntries();
  // What choosing the entry (menu item object name, N21) does.
  void ExecuteEntry(const QString& objectName);

  // Components by name: menu items (N21), menus (miStore), actions (actMatIn) and the
  // tool bar's actions (tbMatIn; the buttons carry the same name).
  QAction* Item(const QString& objectName) const;
  QMenu* Menu(const QString& objectName) const;
  QAction* Action(const QString& objectName) const;
  QAction* Tool(const QString& objectName) const;
  QToolButton* ToolButton(const QString& objectName) const;

  QMenuBar* MainMenu1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QObject* ActionList1 = nullptr;
  QMdiArea* MDIClient = nullptr;

  bool FTerminated = false;  // the application has been told to end

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  void miHelpFileClick();
  void miAuthorClick();
  void NExitClick();

private:
  void BuildMenus();
  void BuildToolBar();
  void InstallFormHost();
  void OpenEntryForm(const TMainEntry& entry);
  // The right of a command entry (the usual refusal when missing) and, for 初始化 and
  // 恢复, the operator's password.
  bool CommandAllowed(const TMainEntry& entry);
  void Guarded(const QString& objectName);
  void Hide(const QString& objectName);

  QHash<QString, QAction*> FItems;
  QHash<QString, QMenu*> FMenus;
  QHash<QString, QAction*> FActions;
  QHash<QString, QAction*> FTools;
};

// Ends the program: the main window closes and the message loop stops.
void TerminateApplication();
