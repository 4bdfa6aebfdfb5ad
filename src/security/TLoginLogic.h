#pragma once
// Who may log in, and the session that a login starts: the operator's name, id,
// password and the stores he may use (App->FOperator, FOprID, FPassword,
// FAuthorizedStores). Works on the data module's connection (DM).
#include <QString>
#include <QStringList>

// 1 when an operator of that name exists and his stored password equals the entry
// exactly (an empty or NULL stored password matches an empty entry); else 0. No
// connection accepts nobody.
int CheckUser(const QString& userName, const QString& password);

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
