#pragma once
// Who may log in, and the session that a login starts: the operator's name, id,
// password and the stores he may use (App->FOperator, FOprID, FPassword,
// FAuthorizedStores). Works on the data module's connection (DM).
#include <QString>
#include <QStringList>

// 1 when an operator of that name exists and the entry is his password (the stored
// hash verifies it; an empty or NULL stored password matches an empty entry); else 0.
// No connection accepts nobody.
int CheckUser(const QString& userName, const QString& password);
// Whether the entry is the password of the operator with that id (no operator: false).
bool CheckOperatorPassword(int operatorId, const QString& password);
// Asks the logged-in operator for his password before a command that replaces or
// empties the books. False when he cancels or types a wrong one ("密码不正确！").
bool ConfirmSessionPassword();

// Guessing is slow: after five wrong passwords in a row for one name, the login refuses
// that name for 30 seconds. The count survives a restart of the program (it is kept in
// the program's ini file, section "LoginFailures").
constexpr int kLoginFailuresBeforeWait = 5;
constexpr int kLoginWaitSeconds = 30;
// Seconds the name must still wait (0: it may try now).
int LoginWaitSeconds(const QString& userName);
// "该用户连续五次输入的密码不正确，请在<n>秒后再试！"
QString LoginWaitMessage(int seconds);
// A wrong password for the name; the fifth one in a row (and every one after it) starts
// the wait.
void NoteLoginFailure(const QString& userName);
// A right password: the count of the name starts again.
void ClearLoginFailures(const QString& userName);

// OperatorId of an operator (0 when there is none).
int OperatorIdOf(const QString& userName);
// StoreId values (decimal texts, in the order read) that the operator may use.
QStringList AuthorizedStoresOf(int operatorId);

// Fills the session of an accepted operator. The stores are read before anything is
// changed, so a database error leaves the session as it was.
void StartSession(const QString& userName, const QString& password);

// The automatic login of start-up: when "Admin" has an empty password, the session
// starts as "Admin" (his OperatorId as stored) and true is returned. A database error
// while reading is raised (the agent has shown it).
bool AutoLogin();

// The name remembered in the program's ini file ("LoginDefault"/"userName").
QString RememberedUserName();
void RememberUserName(const QString& userName);

// The product's display name (window captions, the login title, the About window).
inline QString ProductDisplayName() { return QStringLiteral("Korvath"); }
