#pragma once
// The settings object and the session, the program folder and the fixed date formats.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

enum TDBType : uint8_t { QXDBT_NONE = 0, QXDBT_MSSQL = 1, QXDBT_MYSQL = 2, QXDBT_ACCESS = 3, QXDBT_SQLITE = 4 };

QString DBTypeName(TDBType type);
// Unknown names give QXDBT_NONE.
TDBType DBTypeFromName(const QString& name);

class TApp {
public:
  TDBType FDBType = QXDBT_NONE;
  QString FServer;
  QString FDBName;
  QString FDBUser;
  QString FDBPassword;
  QString FOperator;  // property OprName
  int FOprID = 0;
  QString FPassword;
  QString FVersionNo;
  QString FUserName;
  QString FUserPhone;
  QString FUserAddress;
};

class TKorvathApp : public TApp {
public:
  // Reads AppIniFile(); never fails: what is missing takes its default.
  TKorvathApp();

  int FMatInputAmount = 1;
  bool FEnableNegative = false;
  bool FEnableAverageCost = false;
  bool FAutoHint = false;
  bool FAutoVideo = false;
  bool FEnableProject = false;
  bool FEnableDepartment = false;
  bool FEnableFinance = false;
  QStringList FAuthorizedStores;  // StoreId values as decimal texts
  // The overview (首页): shown at start ("启动时显示首页", on unless "0"), and the days
  // until the next expected receipt of its order suggestions ("预计到货天数", 14).
  bool FShowOverview = true;
  int FOverviewLeadDays = 14;
};

// The one settings object; created by InitApp().
extern TKorvathApp* App;

// The program folder with a trailing "/", the ini file and the template folder. When the
// program's own folder is not writable (an installed program), AppPath() is the user's data
// folder instead, which holds the ini files, the SQLite file, the layouts, the templates and
// the videos.
QString AppPath();
QString AppIniFile();
QString TemplateDir();
// The folder of the program file with a trailing "/"; read-only resources come from here.
QString InstallPath();
// True when the program's files live in the user's data folder.
bool UsesUserDataFolder();
// Sets the program folder (tests, and the entry routine before InitApp). A folder that
// cannot be written sends the writable files to the user's data folder (the platform's
// application data location), filling in from the folder's defaults what is missing there.
void SetAppPath(const QString& folder);
// (Re)creates App from the ini file of the program folder.
void InitApp();

// A file beside the program (or in a sub-folder of it, "Template/a.fr3") found without
// regard to letter case; returns the path to use even when nothing exists yet. With a user
// data folder, a file that exists only in the program folder is read from there; anything
// else (and everything new) is in the data folder.
QString AppFile(const QString& relativeName);
QString FindFileNoCase(const QString& folder, const QString& relativeName);

// Stored form of the database password: 0 encodes, 1 decodes.
QString ScramblePassword(const QString& text, int direction);

// Fixes the date and time formats for the whole run.
void ApplyRegionalFormats();
// The fixed formats: 2016-03-07, 09:05, 09:05:30, 2016-03-07 09:05:30.
inline constexpr const char* ShortDateFormat = "yyyy-MM-dd";
inline constexpr const char* ShortTimeFormat = "hh:mm";
inline constexpr const char* LongTimeFormat = "hh:mm:ss";
inline constexpr const char* DateTimeFormat = "yyyy-MM-dd hh:mm:ss";
QString DateToStr(const QDate& d);
QString DateTimeToStr(const QDateTime& dt);  // date, and the long time unless it is midnight
QString DateTimeToFullStr(const QDateTime& dt);  // always "yyyy-MM-dd hh:mm:ss"
QString TimeToStr(const QTime& t, bool longFormat = true);
// Accepts the fixed formats and ISO forms; invalid QDateTime on anything else.
QDateTime StrToDateTime(const QString& text);
