#pragma once
// Routines that windows share: focus, captions, opening windows once, grid export and
// list boxes filled from a statement. The widget-free routines are in QXUtils.h.
#include "QXUtils.h"

#include <QString>
#include <functional>

class QComboBox;
class QListWidget;
class QTableView;
class QWidget;
class TDBAgent;

// Sends Tab to the focused widget so that the focus moves on.
void PressTab();

// Captions of a window, its menu items and labels from the "Translations" section of
// an ini file ("<objectName>.Caption").
void TranslateCaptions(QWidget* form, const QString& iniFile);

// Windows opened once. The host shows child windows inside the main window and runs
// modal windows; tests replace the modal runner so that nothing blocks.
struct TFormHost {
  std::function<void(QWidget*, bool maximize)> addChild;  // make a child window of the main window
  std::function<int(QWidget*)> runModal;                   // show modally, return the result
};
void SetFormHost(const TFormHost& host);
const TFormHost& FormHost();
// The open window of exactly this class name, or nullptr. When several exist the choice
// is fixed: the oldest that ShowForm opened; a window made elsewhere only when ShowForm
// has none of the class (then a visible one first), and from then on the same one.
QWidget* FindFormByClass(const char* className);
// Shows (and creates when none exists) the window; the factory builds a new one. A modal
// window it creates is freed when it closes, so the next call makes a new one. With
// maximize the window's frame (its MDI sub-window for a child) is maximised, also when
// an open window is shown again after the user restored or minimised it.
QWidget* ShowFormImpl(const char* className, const std::function<QWidget*()>& factory, bool maximize, bool child, bool modal);
template <class T>
T* ShowForm(T*& ref, bool maximize, bool child, bool modal) {
  ref = static_cast<T*>(ShowFormImpl(T::staticMetaObject.className(), [] { return new T(); }, maximize, child, modal));
  return ref;
}
// GetFormGrant of the logged-in operator on the class, "打开" tested, then ShowForm.
bool OpenFormWithRightImpl(const char* className, const std::function<QWidget*()>& factory, bool maximize, bool child, bool modal);
template <class T>
T* OpenFormWithRight(T*& ref, bool maximize, bool child, bool modal) {
  if (!OpenFormWithRightImpl(T::staticMetaObject.className(), [] { return new T(); }, maximize, child, modal)) return nullptr;
  ref = static_cast<T*>(FindFormByClass(T::staticMetaObject.className()));
  return ref;
}

// Writes the visible columns of a grid (titles, then every row) to an .xlsx file the
// user picks and opens it. "@" as cell format writes every cell as text. Returns the
// file written, or an empty text when nothing was written.
QString ExportGridToExcel(QTableView* grid, const QString& cellFormat = {});

// Fill a box with the rows of a statement (TDBAgent::LoadStrings): items carry their
// id as item data (Qt::UserRole). A failed statement shows the agent's error and throws.
void LoadCombox(TDBAgent& agent, const QString& table, const QString& field, QComboBox* box);
void LoadCombox(TDBAgent& agent, const QString& sql, QComboBox* box);
void LoadListBox(TDBAgent& agent, const QString& sql, QListWidget* box);
