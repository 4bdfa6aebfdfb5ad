/*
 * Decides where the program reads and writes its files. When the program folder is not writable,
 * files are written to a per-user data folder seeded from the installed copies, and read-only
 * resources are still read from the program folder. TKorvathApp reads the connection and parameter
 * settings from the ini file found that way. SetAppPath has to run before InitApp, because the
 * constructor reads AppIniFile, which goes through AppPath; without it, AppPath falls back to the
 * executable's folder. File names are matched without regard to case. The file also holds the
 * password scrambling and the date and time conversions in fixed formats.
 */
#include "KorvathApp.h"

#include "TIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

// Built, and rebuilt, only by InitApp.
TKorvathApp* App = nullptr;

namespace {
QString gAppPath;      // where the program's files are read and written
QString gInstallPath;  // the program's own folder; the same as gAppPath when it is writable

// Files the user changes, seeded into the data folder from the installed defaults. Every
// other file (SQL scripts, caption translations, the help) is read from the program folder.
const char* const kSeededFiles[] = {"Korvath.ini", "PrintSet.ini"};
const char* const kSeededFolders[] = {"GridFormat", "Template"};

bool FolderWritable(const QString& folder) {
  // a trial file, not the mode bits: read-only mounts and access lists count too
  QTemporaryFile probe(folder + QStringLiteral("/.korvath-write-probe-XXXXXX"));
  // The trial file is removed again when the probe goes out of scope.
  return probe.open();
}

// Copies a file or a whole folder tree, creating the folders on the way. A file that already
// exists at the destination is never replaced, and a failed copy is skipped without notice.
void CopyMissing(const QString& from, const QString& to) {
  const QFileInfo source(from);
  if (source.isDir()) {
    QDir().mkpath(to);
    const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries) CopyMissing(from + QLatin1Char('/') + e, to + QLatin1Char('/') + e);
  } else if (source.isFile() && !QFileInfo::exists(to)) {
    // the installed copy is read-only; the user's copy must not be
    if (QFile::copy(from, to))
      QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  }
}

QString UserDataFolder() {
  // AppDataLocation depends on the running application's names; with no application object, or no
  // location, the generic data folder plus "/korvath" is used.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty() || !QCoreApplication::instance())
    dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvath");
  return QDir::cleanPath(dir);
}

struct TDBTypeName { TDBType type; const char* name; };
// Both DBTypeName and DBTypeFromName look up this one table.
constexpr TDBTypeName kDBTypeNames[] = {
    {QXDBT_NONE, "QXDBT_NONE"}, {QXDBT_MSSQL, "QXDBT_MSSQL"}, {QXDBT_MYSQL, "QXDBT_MYSQL"},
    {QXDBT_ACCESS, "QXDBT_ACCESS"}, {QXDBT_SQLITE, "QXDBT_SQLITE"}};
}  // namespace

QString DBTypeName(TDBType type) {
  for (const auto& n : kDBTypeNames)
    if (n.type == type) return QLatin1String(n.name);
  // A type not in the table is named as QXDBT_NONE.
  return QStringLiteral("QXDBT_NONE");
}

TDBType DBTypeFromName(const QString& name) {
  for (const auto& n : kDBTypeNames)
    if (name.trimmed().compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.type;
  return QXDBT_NONE;
}

TKorvathApp::TKorvathApp() {
  const TIniFile ini(AppIniFile());
  FVersionNo = QStringLiteral("3.1");
  FDBType = DBTypeFromName(ini.ReadString(QStringLiteral("Connection"), QStringLiteral("DBType"), QStringLiteral("QXDBT_NONE")));
  FServer = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("Server"));
  FDBName = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("Database"));
  // the SQLite file has a key of its own, so the server's database name survives a switch;
  // older ini files keep the file under Database
  if (FDBType == QXDBT_SQLITE) {
    const QString file = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("DBFile"));
    if (!file.trimmed().isEmpty()) FDBName = file;
  }
  FDBUser = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("User"));
  // The password is stored scrambled and unscrambled here with direction 1.
  FDBPassword = ScramblePassword(ini.ReadString(QStringLiteral("Connection"), QStringLiteral("Password")), 1);
  bool ok = false;
  FMatInputAmount = ini.ReadString(QStringLiteral("Parameter"), QStringLiteral("BillItemMatInputAmount"), QStringLiteral("1")).toInt(&ok);
  // A setting that is not a number falls back to 1.
  if (!ok) FMatInputAmount = 1;
  const QString p = QStringLiteral("Parameter");
  FUserName = ini.ReadString(p, QStringLiteral("UserName"));
  FUserPhone = ini.ReadString(p, QStringLiteral("UserPhone"));
  FUserAddress = ini.ReadString(p, QStringLiteral("UserAddress"));
  // Each switch defaults to off ("0"); only the start-page switch below defaults to on.
  auto sw = [&](const char* key) { return IniSwitchValue(ini.ReadString(p, QString::fromUtf8(key), QStringLiteral("0"))); };
  FEnableNegative = sw("允许负库存");
  FEnableAverageCost = sw("使用移动加权平均法");
  FAutoHint = sw("自动显示提示信息");
  FAutoVideo = sw("自动播放演示视频");
  FEnableProject = sw("启用工程管理");
  FEnableDepartment = sw("启用部门管理");
  FEnableFinance = sw("启用财务管理");
  FShowOverview = IniSwitchValue(ini.ReadString(p, QStringLiteral("启动时显示首页"), QStringLiteral("1")));
  const int lead = ini.ReadString(p, QStringLiteral("预计到货天数"), QStringLiteral("14")).toInt(&ok);
  // Lead days outside 1 to 365 fall back to 14, so "0" and "400" both give 14.
  FOverviewLeadDays = ok && lead > 0 && lead <= 365 ? lead : 14;
}

QString AppPath() {
  // Both paths are set lazily on first use, to the executable's folder, or to the working folder
  // when there is no application object, always with a trailing slash.
  if (gAppPath.isEmpty()) {
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    gAppPath = gInstallPath = QDir::cleanPath(dir) + QLatin1Char('/');
  }
  return gAppPath;
}

QString InstallPath() {
  // AppPath is called first so that gInstallPath is set even when SetAppPath never ran.
  AppPath();
  return gInstallPath;
}

// This is true only when SetAppPath moved the data to the user folder.
bool UsesUserDataFolder() { return InstallPath() != AppPath(); }

void SetAppPath(const QString& folder) {
  const QString install = QDir::cleanPath(folder);
  gAppPath = gInstallPath = install + QLatin1Char('/');
  // A folder that does not exist, or one that is writable, is used for both reading and writing.
  if (!QFileInfo(install).isDir() || FolderWritable(install)) return;
  const QString data = UserDataFolder();
  // When no separate user folder can be created and written, the program stays on the install
  // folder.
  if (data == install || !QDir().mkpath(data) || !FolderWritable(data)) return;
  // every start fills in what is missing and never overwrites what the user has
  for (const char* name : kSeededFiles) {
    // The destination is looked up without regard to case, so a user copy whose name differs only
    // in case counts as present and is not copied again.
    const QString from = FindFileNoCase(install, QLatin1String(name));
    if (QFileInfo(from).isFile()) CopyMissing(from, FindFileNoCase(data, QLatin1String(name)));
  }
  for (const char* name : kSeededFolders) {
    const QString from = FindFileNoCase(install, QLatin1String(name));
    if (QFileInfo(from).isDir()) CopyMissing(from, FindFileNoCase(data, QLatin1String(name)));
  }
  // The data folder is switched to only after seeding, so the ini file is found there from the
  // start.
  gAppPath = data + QLatin1Char('/');
}

QString AppIniFile() { return AppFile(QStringLiteral("Korvath.ini")); }
QString TemplateDir() { return AppFile(QStringLiteral("Template")) + QLatin1Char('/'); }

void InitApp() {
  // Deleting the previous object lets InitApp be called again to re-read the settings.
  delete App;
  App = new TKorvathApp();
}

// Resolves each part of the path in turn: an exact match is kept, otherwise a directory entry
// equal apart from case is used, otherwise the part is kept as given, so the result may not exist.
// For example, "gridformat\bill.ini" in a folder holding "GridFormat/Bill.ini" gives
// ".../GridFormat/Bill.ini".
QString FindFileNoCase(const QString& folder, const QString& relativeName) {
  QString current = QDir::cleanPath(folder);
  const QStringList parts = QString(relativeName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const QString exact = current + QLatin1Char('/') + part;
    if (QFileInfo::exists(exact)) { current = exact; continue; }
    QString found;
    const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
      if (e.compare(part, Qt::CaseInsensitive) == 0) { found = e; break; }
    current += QLatin1Char('/') + (found.isEmpty() ? part : found);
  }
  return current;
}

QString AppFile(const QString& relativeName) {
  const QString own = FindFileNoCase(AppPath(), relativeName);
  // The data-folder copy comes first. When neither copy exists, the data-folder path is returned,
  // so a new file is created there.
  if (!UsesUserDataFolder() || QFileInfo::exists(own)) return own;
  // read-only resources stay in the program folder
  const QString installed = FindFileNoCase(InstallPath(), relativeName);
  return QFileInfo::exists(installed) ? installed : own;
}

// Direction 0 scrambles and any other direction unscrambles. Each character becomes two characters
// whose codes are the first two and the last two digits of its code times 53, between "P" and "W".
// A character above 188 would give five digits (189 × 53 = 10017), so such text, or any pair
// containing 0, 10 or 13, is written instead as "X" followed by the hex of its UTF-8 bytes.
QString ScramblePassword(const QString& text, int direction) {
  if (direction == 0) {
    bool plain = true;
    QString out = QStringLiteral("P");
    for (QChar c : text) {
      if (c.unicode() > 188) { plain = false; break; }
      // For example, "A" is 65, and 65 × 53 = 3445 gives the two characters with codes 34 and 45;
      // a character code of 1 gives "0053", so its first code is 0 and the text falls back to hex.
      const QString n = QString::number(c.unicode() * 53).rightJustified(4, QLatin1Char('0'));
      const int a = n.left(2).toInt(), b = n.mid(2, 2).toInt();
      for (int code : {a, b})
        if (code == 0 || code == 10 || code == 13) plain = false;
      out += QChar(a);
      out += QChar(b);
    }
    if (plain) return out + QLatin1Char('W');
    return QStringLiteral("X") + QString::fromLatin1(text.toUtf8().toHex()).toUpper();
  }
  if (text.startsWith(QLatin1Char('X'))) return QString::fromUtf8(QByteArray::fromHex(text.mid(1).toLatin1()));
  // Unscrambled text that starts with "X" is read as hex; the scrambled form always starts with
  // "P", so the two forms cannot be mixed up.
  if (text.size() < 2) return {};
  const QString body = text.mid(1, text.size() - 2);
  QString out;
  for (int i = 0; i + 1 < body.size(); i += 2)
    out += QChar(char16_t((body.at(i).unicode() * 100 + body.at(i + 1).unicode()) / 53));
  return out;
}

void ApplyRegionalFormats() {
  // Every conversion to text goes through the helpers below, which use the fixed
  // formats; the default locale only decides number formatting of widgets.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// An invalid date or time gives an empty string.
QString DateToStr(const QDate& d) { return d.isValid() ? d.toString(QLatin1String(ShortDateFormat)) : QString(); }
QString DateTimeToFullStr(const QDateTime& dt) { return dt.isValid() ? dt.toString(QLatin1String(DateTimeFormat)) : QString(); }
QString DateTimeToStr(const QDateTime& dt) {
  if (!dt.isValid()) return {};
  // A time of exactly midnight is taken as a plain date and printed without its time.
  if (dt.time() == QTime(0, 0)) return DateToStr(dt.date());
  return DateTimeToFullStr(dt);
}
QString TimeToStr(const QTime& t, bool longFormat) {
  return t.toString(QLatin1String(longFormat ? LongTimeFormat : ShortTimeFormat));
}

// The formats are tried in order after trimming, and the first valid result wins; text matching
// none of them gives an invalid date and time.
QDateTime StrToDateTime(const QString& input) {
  const QString text = input.trimmed();
  static const char* formats[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss",
                                  "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy/MM/dd hh:mm:ss",
                                  "yyyy/MM/dd"};
  for (const char* f : formats) {
    const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
    if (dt.isValid()) return dt;
  }
  return {};
}
