#pragma once
// The login step of the entry routine, between creating the windows and the data
// module and running the message loop.
class QWidget;
class TfrmBaseLogin;

// Logs an operator in: automatically as "Admin" when the database is connected and
// "Admin" has an empty password, otherwise through the login window shown modally.
// A database error during the automatic login is shown and the connection given up:
// the login window then opens the configuration as when no connection exists.
// On success the main window is shown maximised and true is returned; a cancelled
// or failed login returns false without showing the main window.
bool EnterSession(QWidget& frmMain, TfrmBaseLogin& frmLogin);
