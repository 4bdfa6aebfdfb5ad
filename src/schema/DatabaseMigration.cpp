#include "DatabaseMigration.h"
#include "TOpJournal.h"

#include <QJsonObject>

#include "OwnConnection.h"

#include "DatabaseObjects.h"
#include "Entities.h"
#include "KorvathApp.h"
#include "TCurrency.h"
#include "TDM.h"
#include "TSqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>
#include <QtGlobal>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The copy streams rows from the file to the server batch by batch. The agent's ReadRows
// would hold a whole table in memory (a million bill lines), so this file reads with
// forward-only queries of its own on two private connections.

namespace {

// The SQLite file opened read-only: nothing this run does can change it.
QSqlDatabase OpenSourceFile(const QString& path, const QString& name) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  db.setDatabaseName(path);
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
  if (!db.open()) {
    const QString err = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw EKorvathError(QStringLiteral("无法打开数据库文件：") + err);
  }
  return db;
}

QString Lite(const QString& ident) { return QLatin1Char('[') + ident + QLatin1Char(']'); }
QString My(const QString& ident) { return QLatin1Char('`') + ident + QLatin1Char('`'); }

// A value read from the file as the server's column wants it. SQLite keeps whatever was
// written; values that do not fit are passed on as they are, so the server refuses them
// (strict mode) instead of storing something else.
QVariant ServerValue(const TFieldAttribute& f, const QVariant& v) {
  if (v.isNull()) return QVariant(QMetaType(QMetaType::QString));
  bool ok = false;
  switch (f.Kind()) {
    case TColumnKind::Integer: {
      const qlonglong n = v.toLongLong(&ok);
      return ok ? QVariant(n) : v;
    }
    case TColumnKind::Boolean: {
      const QString t = v.toString().trimmed();
      if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return QVariant(1);
      if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return QVariant(0);
      const qlonglong n = v.toLongLong(&ok);
      return ok ? QVariant(n != 0 ? 1 : 0) : v;
    }
    case TColumnKind::Currency: {
      // exact decimal text, never a binary double, for DECIMAL(19,4)
      if (v.typeId() == QMetaType::Double) return TCurrency::FromDouble(v.toDouble()).ToString(4);
      return v.toString();
    }
    case TColumnKind::Double: {
      const double d = v.toDouble(&ok);
      return ok ? QVariant(d) : v;
    }
    case TColumnKind::TDateTime:
    case TColumnKind::String: return v.toString();
  }
  return v;
}

QString Join(const QStringList& names, QString (*quote)(const QString&)) {
  QStringList q;
  for (const QString& n : names) q << quote(n);
  return q.join(QLatin1Char(','));
}

// One table of the catalogue as the file has it.
struct TSourceTable {
  const TEntityMeta* meta = nullptr;
  QList<int> fields;  // indexes into meta->Fields() of the columns the file has
  QStringList columns;
  qint64 rows = 0;
  qint64 nextId = 0;  // the identity the file would give next (0 without identity)
  QString identity;
};

// A total compared between file and server, as money (four decimals).
struct TTotal {
  QString what;
  QString table;
  QString expr;
};

// The server could not be reached to drop the half-made database: say so and name it.
QString LeftBehind(const QString& what, const QString& dbName) {
  return what + QStringLiteral("\n无法删除服务器上未完成的数据库 %1，请手工删除。配置未改变。").arg(dbName);
}

QString TotalText(const QVariant& v) { return v.isNull() ? QStringLiteral("0.0000") : TCurrency::FromVariant(v).ToString(4); }

// A value as a field of the server's tab-separated load format: \N for NULL, the escape
// character before tab, newline, return, NUL and itself.
void AppendLoadField(QByteArray& out, const QVariant& v) {
  if (v.isNull()) {
    out += "\\N";
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: out += QByteArray::number(v.toLongLong()); return;
    case QMetaType::Double: out += QByteArray::number(v.toDouble(), 'g', 17); return;
    default: break;
  }
  const QByteArray text = v.toString().toUtf8();
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
}

// The server's side of copying one table: two threads, each with a session of its own,
// load the batches while the file's next rows are read, so reading and the server's work
// overlap. Batches wait in a short queue; each session gathers up to fifty of them and
// hands them to the server in one go, as one transaction: as a file in the server's own
// bulk load format (LOAD DATA LOCAL INFILE), or, where the server or its client refuses
// that, as statements of literal rows. The first failure stops both and is raised by Put
// or Finish; destroying it unfinished (a cancel, a failure on the reading side) stops it
// without committing what is pending. (A failed copy drops the whole database, so what
// one session already committed never stays.)
class TTableInserter {
public:
  struct TBatch {
    QVariantList values;
    int rows = 0;
    QString firstKey;
  };
  // loadFiles: whether the bulk load is still to be tried (shared by every table of one
  // move; cleared when the server refuses it). folder: where the load files are written.
  TTableInserter(const TConnectionInfo& info, QString table, QString columns, std::atomic<bool>& loadFiles, QString folder)
      : FInfo(info), FTable(std::move(table)), FColumns(std::move(columns)), FLoadFiles(loadFiles), FFolder(std::move(folder)) {
    for (int i = 0; i < kSessions; ++i) FThreads.emplace_back([this, i] { Run(i); });
  }
  ~TTableInserter() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FAbort = true;
    }
    FChanged.notify_all();
    for (std::thread& t : FThreads)
      if (t.joinable()) t.join();
  }
  TTableInserter(const TTableInserter&) = delete;
  TTableInserter& operator=(const TTableInserter&) = delete;

  // Hands a batch over; waits while the queue is full.
  void Put(TBatch batch) {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return FQueue.size() < 2 * kSessions || FError; });
    if (FError) std::rethrow_exception(FError);
    FQueue.push_back(std::move(batch));
    FChanged.notify_all();
  }
  // Waits until every batch is in and committed.
  void Finish() {
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FDone = true;
      FChanged.notify_all();
      FChanged.wait(lock, [this] { return FStopped == kSessions; });
    }
    for (std::thread& t : FThreads) t.join();
    if (FError) std::rethrow_exception(FError);
  }

private:
  static constexpr int kBatchesPerLoad = 50;

  QString Refused(const std::vector<TBatch>& batches, const QString& why) const {
    int rows = 0;
    for (const TBatch& b : batches) rows += b.rows;
    return QStringLiteral("服务器拒绝了表 %1 的数据（自 %2 起的 %3 行）：%4").arg(FTable, batches.front().firstKey, QString::number(rows), why);
  }

  // The batches as one file of the bulk load format, loaded in one statement. False when
  // the server or its client does not take such files (nothing was loaded then).
  bool LoadFile(TOwnConnection& dst, const std::vector<TBatch>& batches, int session) {
    QByteArray data;
    int rows = 0;
    for (const TBatch& b : batches) {
      const int columns = b.rows > 0 ? int(b.values.size() / b.rows) : 0;
      for (int r = 0; r < b.rows; ++r) {
        for (int c = 0; c < columns; ++c) {
          if (c > 0) data += '\t';
          AppendLoadField(data, b.values.at(r * columns + c));
        }
        data += '\n';
      }
      rows += b.rows;
    }
    const QString path = FFolder + QStringLiteral("/load-%1.tsv").arg(session);
    {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush())
        throw EKorvathError(QStringLiteral("无法写入临时文件 %1：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    struct TRemove {
      QString path;
      ~TRemove() { QFile::remove(path); }
    } remove{path};
    // the session takes backslashes in texts literally (NO_BACKSLASH_ESCAPES): the
    // separators are given as hexadecimal literals, the path with its quotes doubled
    const QString sql = QStringLiteral("LOAD DATA LOCAL INFILE %1 INTO TABLE %2 CHARACTER SET utf8mb4 "
                                       "FIELDS TERMINATED BY X'09' ESCAPED BY X'5C' LINES TERMINATED BY X'0A' (%3)")
                            .arg(QuotedStr(QDir::toNativeSeparators(path)), My(FTable), FColumns);
    QSqlQuery q(dst.Db());
    if (!q.exec(sql)) {
      if (!dst.Db().isOpen()) throw ESqlError(q.lastError().text(), sql);
      return false;
    }
    const qint64 loaded = q.numRowsAffected();
    // a load from the client turns what strict mode refuses into warnings: any warning
    // is a refusal here
    QSqlQuery w(dst.Db());
    if (!w.exec(QStringLiteral("SHOW WARNINGS"))) throw ESqlError(w.lastError().text(), w.lastQuery());
    while (w.next())
      if (w.value(0).toString().compare(QLatin1String("Note"), Qt::CaseInsensitive) != 0)
        throw ESqlError(Refused(batches, w.value(2).toString()), sql);
    if (loaded != rows) throw ESqlError(Refused(batches, QStringLiteral("只接收了 %1 行").arg(loaded)), sql);
    return true;
  }

  // The batches as statements of literal rows, a few megabytes each at most, well inside
  // the server's packet limit whatever the texts hold.
  void InsertRows(TOwnConnection& dst, const std::vector<TBatch>& batches) {
    // much quicker for the server to read than thousands of bound parameters. The session
    // takes backslashes literally (NO_BACKSLASH_ESCAPES), so doubling the quotes is the
    // whole of quoting a text.
    auto literal = [](const QVariant& v) -> QString {
      if (v.isNull()) return QStringLiteral("NULL");
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: return QString::number(v.toLongLong());
        case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
        default: return QuotedStr(v.toString());
      }
    };
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(My(FTable), FColumns);
    for (const TBatch& batch : batches) {
      const int columns = batch.rows > 0 ? int(batch.values.size() / batch.rows) : 0;
      QString sql;
      auto send = [&]() {
        QSqlQuery q(dst.Db());
        if (!q.exec(sql)) throw ESqlError(Refused({batch}, q.lastError().text()), sql.left(2000));
        sql.clear();
      };
      for (int r = 0; r < batch.rows; ++r) {
        sql += sql.isEmpty() ? head + QLatin1Char('(') : QStringLiteral(",(");
        for (int c = 0; c < columns; ++c) {
          if (c > 0) sql += QLatin1Char(',');
          sql += literal(batch.values.at(r * columns + c));
        }
        sql += QLatin1Char(')');
        if (sql.size() > 2 * 1024 * 1024) send();
      }
      if (!sql.isEmpty()) send();
    }
  }

  void Run(int session) {
    const QString name = QStringLiteral("korvath_migrate_insert_%1_%2").arg(quintptr(this)).arg(session);
    try {
      TOwnConnection dst(name, OpenDatabaseConnection(FInfo, name));
      dst.Exec(QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO'))"));
      dst.Exec(QStringLiteral("SET SESSION unique_checks=0"));
      dst.Exec(QStringLiteral("SET SESSION foreign_key_checks=0"));
      std::vector<TBatch> pending;
      auto send = [&]() {
        if (pending.empty()) return;
        if (!dst.Db().transaction()) throw ESqlError(dst.Db().lastError().text(), QStringLiteral("BEGIN"));
        try {
          if (!FLoadFiles || !LoadFile(dst, pending, session)) {
            FLoadFiles = false;  // not taken here: literal rows from now on
            InsertRows(dst, pending);
          }
          if (!dst.Db().commit()) throw ESqlError(dst.Db().lastError().text(), QStringLiteral("COMMIT"));
        } catch (...) {
          dst.Db().rollback();
          throw;
        }
        pending.clear();
      };
      for (;;) {
        TBatch batch;
        {
          std::unique_lock<std::mutex> lock(FMutex);
          FChanged.wait(lock, [this] { return !FQueue.empty() || FDone || FAbort || FError; });
          if (FAbort || FError) break;  // nothing pending is committed
          if (FQueue.empty()) {
            lock.unlock();
            send();
            break;
          }
          batch = std::move(FQueue.front());
          FQueue.pop_front();
          FChanged.notify_all();
        }
        pending.push_back(std::move(batch));
        if (int(pending.size()) == kBatchesPerLoad) send();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(FMutex);
      if (!FError) FError = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(FMutex);
    ++FStopped;
    FChanged.notify_all();
  }

  TConnectionInfo FInfo;
  QString FTable, FColumns;
  std::atomic<bool>& FLoadFiles;
  QString FFolder;
  static constexpr int kSessions = 2;
  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<TBatch> FQueue;
  bool FDone = false, FAbort = false;
  int FStopped = 0;  // sessions that have ended
  std::exception_ptr FError;
};
}  // namespace

QString TMigrationProgress::Text() const {
  if (table.isEmpty()) return stage;
  return QStringLiteral("%1 %2/%3（共 %4/%5 行）").arg(table).arg(tableRows).arg(tableTotal).arg(doneRows).arg(totalRows);
}

TLaunchSettings TDatabaseMigration::ParseServerUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString bad = QStringLiteral("服务器地址格式错误，应为 mysql://用户@主机:端口/数据库：") + text;
  if (!url.isValid() || url.scheme().compare(QLatin1String("mysql"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    throw EKorvathError(bad);
  if (!url.password().isEmpty()) throw EKorvathError(QStringLiteral("密码不能写在服务器地址中，请在提示时输入或用环境变量 KORVATH_DB_PASSWORD 提供！"));
  QString db = url.path();
  if (db.startsWith(QLatin1Char('/'))) db.remove(0, 1);
  if (db.isEmpty() || db.contains(QLatin1Char('/')) || url.hasQuery() || url.hasFragment()) throw EKorvathError(bad);
  TLaunchSettings s;
  s.type = QXDBT_MYSQL;
  s.server = url.host() + (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString());
  s.user = url.userName();
  s.database = TLaunchConfig::CheckDatabaseName(db);
  return s;
}

namespace {
// Copies the SQLite file's operation journal (entries with their ids and hashes, and the
// chain's head) into the new server database; the number of entries.
qint64 CopyJournal(const QSqlDatabase& src, const QSqlDatabase& dst) {
  bool has = false;
  for (const QString& t : src.tables()) has = has || t.compare(JournalTableName(), Qt::CaseInsensitive) == 0;
  if (!has) return 0;
  const QString cols = QStringLiteral("JournalId, Seq, OpTime, OperatorId, OperatorName, Computer, Action, ObjectKind, ObjectCode, Detail, PrevHash, Hash");
  const int n = 12, batchRows = 200;
  QSqlQuery read(src);
  read.setForwardOnly(true);
  if (!read.exec(QStringLiteral("select %1 from OpJournal order by JournalId").arg(cols))) throw ESqlError(read.lastError().text(), read.lastQuery());
  QSqlDatabase out = dst;
  QSqlQuery ins(out);
  QString one = QStringLiteral("(") + QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
  QVariantList values;
  qint64 rows = 0;
  auto flush = [&] {
    if (values.isEmpty()) return;
    const qsizetype count = values.size() / n;
    ins.prepare(QStringLiteral("insert into OpJournal (%1) values %2").arg(cols, QStringList(count, one).join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i) ins.bindValue(i, values[i]);
    if (!ins.exec()) throw ESqlError(ins.lastError().text(), QStringLiteral("insert into OpJournal"));
    values.clear();
  };
  while (read.next()) {
    for (int c = 0; c < n; ++c) values << read.value(c);
    if (++rows % batchRows == 0) flush();
  }
  flush();
  read.finish();
  QSqlQuery head(src);
  if (head.exec(QStringLiteral("select LastSeq, LastHash from OpJournalHead where HeadId=1")) && head.next()) {
    QSqlQuery up(out);
    up.prepare(QStringLiteral("update OpJournalHead set LastSeq=?, LastHash=? where HeadId=1"));
    up.bindValue(0, head.value(0));
    up.bindValue(1, head.value(1));
    if (!up.exec()) throw ESqlError(up.lastError().text(), QStringLiteral("update OpJournalHead"));
  }
  return rows;
}
}  // namespace

TMigrationResult TDatabaseMigration::MigrateToServer(const QString& sqliteFile, const TLaunchSettings& server, const QString& iniFile,
                                                     const TMigrationProgressFn& progress) {
  if (server.type != QXDBT_MYSQL) throw EKorvathError(QStringLiteral("只能迁移到 MySQL/MariaDB 服务器！"));
  const QString dbName = TLaunchConfig::CheckDatabaseName(server.database);
  const QString path = SQLiteFilePath(sqliteFile);
  if (!QFileInfo(path).isFile()) throw EKorvathError(QStringLiteral("找不到数据库文件：") + path);

  TMigrationProgress p;
  auto report = [&](const QString& stage) {
    p.stage = stage;
    if (progress && !progress(p)) throw EMigrationCancelled();
  };

  // ---- the file: one read transaction, so counts, rows and totals are one snapshot
  TOwnConnection src(QStringLiteral("korvath_migrate_source"), OpenSourceFile(path, QStringLiteral("korvath_migrate_source")));
  QList<TSourceTable> tables;
  try {
    src.Exec(QStringLiteral("BEGIN"));
    QStringList liteTables;
    {
      QSqlQuery q(src.Db());
      if (!q.exec(QStringLiteral("select name from sqlite_master where type='table'"))) throw ESqlError(q.lastError().text(), q.lastQuery());
      while (q.next()) liteTables << q.value(0).toString();
    }
    const bool hasSequence = liteTables.contains(QStringLiteral("sqlite_sequence"));
    for (const TEntityMeta* meta : CatalogueTables()) {
      bool found = false;
      for (const QString& t : liteTables) found = found || t.compare(meta->TableName(), Qt::CaseInsensitive) == 0;
      if (!found) throw EKorvathError(QStringLiteral("数据库文件缺少表 %1，不是本程序的数据库或版本过旧，请先用本程序打开一次！").arg(meta->TableName()));
      TSourceTable t;
      t.meta = meta;
      const QSqlRecord cols = src.Db().record(meta->TableName());
      for (int i = 0; i < meta->Fields().size(); ++i)
        if (cols.indexOf(meta->Fields().at(i).FieldName()) >= 0) {
          t.fields << i;
          t.columns << meta->Fields().at(i).FieldName();
        }
      t.rows = src.First(QStringLiteral("select count(*) from ") + Lite(meta->TableName())).value(0).toLongLong();
      const int idIndex = meta->IdentityIndex();
      if (idIndex >= 0 && t.columns.contains(meta->Fields().at(idIndex).FieldName())) {
        t.identity = meta->Fields().at(idIndex).FieldName();
        qint64 next = src.First(QStringLiteral("select max(%1) from %2").arg(Lite(t.identity), Lite(meta->TableName()))).value(0).toLongLong() + 1;
        if (hasSequence) {
          const QSqlRecord seq = src.First(QStringLiteral("select seq from sqlite_sequence where name='%1'").arg(meta->TableName()));
          if (!seq.isEmpty()) next = qMax(next, seq.value(0).toLongLong() + 1);
        }
        t.nextId = next;
      }
      p.totalRows += t.rows;
      tables << t;
    }
  } catch (const EMigrationCancelled&) {
    throw;
  } catch (const EKorvathError& e) {
    throw EKorvathError(QStringLiteral("读取数据库文件失败：") + e.Message());
  }

  const QList<TTotal> totals = {
      {QStringLiteral("库存数量合计"), QStringLiteral("MStock"), QStringLiteral("Amount")},
      {QStringLiteral("应付金额合计"), QStringLiteral("FPayable"), QStringLiteral("PayableMoney")},
      {QStringLiteral("已付金额合计"), QStringLiteral("FPayable"), QStringLiteral("PaidMoney")},
      {QStringLiteral("应收金额合计"), QStringLiteral("FReceivable"), QStringLiteral("ReceivableMoney")},
      {QStringLiteral("已收金额合计"), QStringLiteral("FReceivable"), QStringLiteral("ReceivedMoney")},
  };

  // ---- the new database, by the same code as 创建
  report(QStringLiteral("正在服务器上创建数据库 %1……").arg(dbName));
  TLaunchSettings target = server;
  target.database = dbName;
  try {
    TLaunchConfig::CreateServerDatabase(target);
  } catch (const EKorvathError& e) {
    throw EKorvathError(QStringLiteral("创建数据库失败：") + e.Message());
  }

  QString step;  // what was being done when something failed
  try {
    TConnectionInfo info{QXDBT_MYSQL, target.server, dbName, target.user, target.password};
    TOwnConnection dst(QStringLiteral("korvath_migrate_target"), OpenDatabaseConnection(info, QStringLiteral("korvath_migrate_target")));
    // strict: a value the column cannot hold is refused, never cut short; an id 0 stays 0
    dst.Exec(QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO'))"));
    dst.Exec(QStringLiteral("SET SESSION unique_checks=0"));
    dst.Exec(QStringLiteral("SET SESSION foreign_key_checks=0"));

    // the first rows of a new database are replaced by the file's own
    step = QStringLiteral("清空新数据库");
    for (const TSourceTable& t : tables) dst.Exec(QStringLiteral("DELETE FROM ") + My(t.meta->TableName()));
    // the search indexes are built again once the rows are in: sorting once is much
    // quicker than keeping them up to date row by row
    step = QStringLiteral("暂时删除索引");
    for (const TIndexDef& ix : CatalogueIndexes()) dst.Exec(QStringLiteral("ALTER TABLE %1 DROP INDEX %2").arg(My(ix.table), My(ix.name)));

    // the rows go to the server in its own bulk load format while it takes that
    std::atomic<bool> loadFiles = true;
    QTemporaryDir loadFolder;
    if (!loadFolder.isValid()) loadFiles = false;
    for (const TSourceTable& t : tables) {
      p.table = t.meta->TableName();
      p.tableRows = 0;
      p.tableTotal = t.rows;
      step = QStringLiteral("复制表 %1").arg(p.table);
      report(step);
      if (t.rows == 0) continue;
      const QString columns = Join(t.columns, My);
      TTableInserter inserter(info, p.table, columns, loadFiles, loadFolder.path());

      QSqlQuery read(src.Db());
      read.setForwardOnly(true);
      const QString orderBy = t.identity.isEmpty() ? QString() : QStringLiteral(" order by ") + Lite(t.identity);
      if (!read.exec(QStringLiteral("select %1 from %2%3").arg(Join(t.columns, Lite), Lite(t.meta->TableName()), orderBy)))
        throw ESqlError(QStringLiteral("读取数据库文件失败：") + read.lastError().text(), read.lastQuery());

      TTableInserter::TBatch batch;
      auto flush = [&]() {
        if (batch.rows == 0) return;
        const int rows = batch.rows;
        inserter.Put(std::move(batch));
        batch = TTableInserter::TBatch();
        p.tableRows += rows;
        p.doneRows += rows;
        report(step);
      };
      while (read.next()) {
        if (batch.rows == 0) {
          batch.values.reserve(TDatabaseMigration::BatchRows * t.columns.size());
          batch.firstKey = t.identity.isEmpty() ? QStringLiteral("第 %1 行").arg(p.tableRows + 1)
                                                : QStringLiteral("%1=%2").arg(t.identity, read.value(t.columns.indexOf(t.identity)).toString());
        }
        for (int c = 0; c < t.fields.size(); ++c) batch.values << ServerValue(t.meta->Fields().at(t.fields.at(c)), read.value(c));
        if (++batch.rows == TDatabaseMigration::BatchRows) flush();
      }
      if (read.lastError().isValid()) throw ESqlError(QStringLiteral("读取数据库文件失败：") + read.lastError().text(), read.lastQuery());
      flush();
      read.finish();
      inserter.Finish();

      // past the highest id the file ever gave out, so no id is given twice
      if (t.nextId > 0) {
        step = QStringLiteral("设置表 %1 的自增编号").arg(p.table);
        dst.Exec(QStringLiteral("ALTER TABLE %1 AUTO_INCREMENT = %2").arg(My(p.table)).arg(t.nextId));
      }
    }
    p.table.clear();
    step = QStringLiteral("重建索引");
    report(QStringLiteral("正在重建索引……"));
    for (const TIndexDef& ix : CatalogueIndexes()) dst.Exec(CreateIndexSQL(ix, QXDBT_MYSQL));

    // the operation journal goes along with its chain as it is
    step = QStringLiteral("复制操作日志");
    report(QStringLiteral("正在复制操作日志……"));
    const qint64 journalRows = CopyJournal(src.Db(), dst.Db());

    // ---- the check
    step = QStringLiteral("核对数据");
    report(QStringLiteral("正在核对数据……"));
    for (const TSourceTable& t : tables) {
      const QString liteSum = t.identity.isEmpty() ? QStringLiteral("0") : QStringLiteral("sum(%1)").arg(Lite(t.identity));
      const QString mySum = t.identity.isEmpty() ? QStringLiteral("0") : QStringLiteral("sum(%1)").arg(My(t.identity));
      const QSqlRecord a = src.First(QStringLiteral("select count(*), %1 from %2").arg(liteSum, Lite(t.meta->TableName())));
      const QSqlRecord b = dst.First(QStringLiteral("select count(*), %1 from %2").arg(mySum, My(t.meta->TableName())));
      if (a.value(0).toLongLong() != b.value(0).toLongLong())
        throw EKorvathError(QStringLiteral("核对失败：表 %1 在文件中有 %2 行，在服务器上有 %3 行").arg(t.meta->TableName()).arg(a.value(0).toLongLong()).arg(b.value(0).toLongLong()));
      if (a.value(1).toLongLong() != b.value(1).toLongLong())
        throw EKorvathError(QStringLiteral("核对失败：表 %1 的编号与文件中的不一致").arg(t.meta->TableName()));
    }
    for (const TTotal& s : totals) {
      const QString a = TotalText(src.First(QStringLiteral("select sum(%1) from %2").arg(Lite(s.expr), Lite(s.table))).value(0));
      const QString b = TotalText(dst.First(QStringLiteral("select sum(%1) from %2").arg(My(s.expr), My(s.table))).value(0));
      if (a != b) throw EKorvathError(QStringLiteral("核对失败：%1在文件中为 %2，在服务器上为 %3").arg(s.what, a, b));
    }
    report(QStringLiteral("核对完毕。"));
    {
      TDBAgent agent(dst.Db(), QXDBT_MYSQL);
      JournalNote(agent, QStringLiteral("迁移到服务器"), QStringLiteral("数据库"), dbName,
                  QJsonObject{{QStringLiteral("from"), QDir::toNativeSeparators(path)}, {QStringLiteral("rows"), double(p.totalRows)},
                              {QStringLiteral("journal"), double(journalRows)}});
    }
    dst.Close();
    src.Exec(QStringLiteral("ROLLBACK"));
    src.Close();

    step = QStringLiteral("保存配置");
    TLaunchConfig::SaveSettings(target, iniFile);
  } catch (const EMigrationCancelled&) {
    if (!TLaunchConfig::DropServerDatabase(target)) throw EKorvathError(LeftBehind(QStringLiteral("迁移已取消"), dbName));
    throw;
  } catch (const EKorvathError& e) {
    const QString what = QStringLiteral("迁移失败（%1）：%2").arg(step, e.Message());
    if (!TLaunchConfig::DropServerDatabase(target)) throw EKorvathError(LeftBehind(what, dbName));
    throw EKorvathError(what + QStringLiteral("\n服务器上的新数据库已删除，配置未改变。"));
  } catch (...) {
    TLaunchConfig::DropServerDatabase(target);
    throw;
  }

  TMigrationResult result;
  for (const TSourceTable& t : tables) result.tables << TMigratedTable{t.meta->TableName(), t.rows};
  result.totalRows = p.totalRows;
  return result;
}

bool IsMigrateCommand(const QStringList& args) { return args.contains(QStringLiteral("--migrate-to")); }

int RunMigrateCommand(const QStringList& args, QTextStream& out, QTextStream& err, const std::function<QString()>& askPassword) {
  const QString usage = QStringLiteral("用法：korvath --migrate-to mysql://用户@主机:端口/数据库 [--from SQLite数据库文件]");
  QString url, from;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if ((a == QLatin1String("--migrate-to") || a == QLatin1String("--from")) && i + 1 < args.size()) {
      (a == QLatin1String("--from") ? from : url) = args.at(++i);
    } else {
      err << QStringLiteral("无法识别的参数：") << a << Qt::endl << usage << Qt::endl;
      return 2;
    }
  }
  TLaunchSettings target;
  try {
    if (url.isEmpty()) throw EKorvathError(QStringLiteral("缺少服务器地址。"));
    target = TDatabaseMigration::ParseServerUrl(url);
  } catch (const EKorvathError& e) {
    err << e.Message() << Qt::endl << usage << Qt::endl;
    return 2;
  }
  if (from.isEmpty()) {
    if (!App || App->FDBType != QXDBT_SQLITE) {
      err << QStringLiteral("配置的数据库不是 SQLite，请用 --from 指定要迁移的数据库文件。") << Qt::endl;
      return 2;
    }
    from = App->FDBName;
  }
  if (!QFileInfo(SQLiteFilePath(from)).isFile()) {
    err << QStringLiteral("找不到数据库文件：") << SQLiteFilePath(from) << Qt::endl;
    return 1;
  }
  if (qEnvironmentVariableIsSet("KORVATH_DB_PASSWORD"))
    target.password = qEnvironmentVariable("KORVATH_DB_PASSWORD");
  else if (askPassword)
    target.password = askPassword();

  out << QStringLiteral("迁移 %1 到 %2/%3").arg(SQLiteFilePath(from), target.server, target.database) << Qt::endl;
  QString lastTable;
  qint64 lastPrinted = 0;
  try {
    const TMigrationResult r = TDatabaseMigration::MigrateToServer(from, target, AppIniFile(), [&](const TMigrationProgress& p) {
      // a line per step, at the start and end of each table and every fifty thousand rows
      if (p.table.isEmpty() || p.table != lastTable || p.tableRows == p.tableTotal || p.doneRows - lastPrinted >= 50000) {
        out << p.Text() << Qt::endl;
        lastPrinted = p.doneRows;
      }
      lastTable = p.table;
      return true;
    });
    out << QStringLiteral("已迁移到服务器：%1 张表，共 %2 行，核对无误。%3 已改用服务器。").arg(r.tables.size()).arg(r.totalRows).arg(AppIniFile())
        << Qt::endl;
    return 0;
  } catch (const EKorvathError& e) {
    err << e.Message() << Qt::endl;
    return 1;
  }
}
