/*
 * Imports material records from a sheet whose first row holds the headings and whose later rows
 * each describe one material. The constructor maps heading text to column positions, and Parse
 * turns a row into trimmed texts and checked numbers. Check is a dry pass that gathers every
 * problem, sorted by row. Run imports row by row, each in its own transaction, skipping rows with
 * no name or an already stored name+spec, and stopping at the first row that cannot be imported.
 * Both start from LoadExisting and share FExisting, FCodes and the caches of looked-up ids,
 * settlements and store verdicts.
 */
#include "TMaterialImport.h"
#include "TOpJournal.h"

#include <QJsonObject>

#include "KorvathApp.h"
#include "KorvathError.h"
#include "KorvathLookup.h"
#include "MPBrandEntity.h"
#include "MPModelEntity.h"
#include "MPTypeEntity.h"
#include "MPUnitEntity.h"
#include "MSettleDetailEntity.h"
#include "MSettleEntity.h"
#include "MStoreEntity.h"
#include "MaterialEntity.h"
#include "PV_StoreOperatorEntity.h"
#include "TCurrency.h"
#include "TDBAgent.h"
#include "TMessages.h"
#include "TSqlDialect.h"

#include <QSqlRecord>
#include <cmath>

namespace {
// Text cells are stored as text. Number and Money cells must parse as finite numbers, and Money is
// also capped by MaxMoney.
enum class TKind { Text, Number, Money };

// A size of 0 means no length check; all numeric columns use 0.
struct TColumn {
  const char* heading;
  const char* field;  // Material column, or empty for the name-only and opening columns
  TKind kind;
  int size;           // longest text the target column takes
};

// The headings and where they go.
const TColumn kColumns[] = {
    {"物料编码", "MaterialCode", TKind::Text, 255},
    {"物料名称", "MaterialName", TKind::Text, 255},
    {"条形码", "Barcode", TKind::Text, 255},
    {"物料类型", "", TKind::Text, 255},
    {"型号", "", TKind::Text, 255},
    {"规格", "Spec", TKind::Text, 255},
    {"重量", "Weight", TKind::Number, 0},
    {"材质", "Element", TKind::Text, 255},
    {"单位", "", TKind::Text, 8},
    {"最小库存", "MinStock", TKind::Number, 0},
    {"品牌", "", TKind::Text, 255},
    {"采购价", "PurchasePrice", TKind::Money, 0},
    {"标准成本", "StandardCost", TKind::Money, 0},
    {"平均成本", "AverageCost", TKind::Money, 0},
    {"零售价", "RetailPrice", TKind::Money, 0},
    {"批发价", "MassPrice", TKind::Money, 0},
    {"备注", "Remark", TKind::Text, 255},
    {"备用单位", "", TKind::Text, 8},
    {"备用单位转换率", "Unit2Rate", TKind::Number, 0},
    {"期初仓库", "", TKind::Text, 255},
    {"期初库存", "", TKind::Number, 0},
};

// Money beyond this cannot be kept with four decimals.
constexpr double MaxMoney = 9.0e14;

// Headings are written in UTF-8 source text.
QString H(const char* heading) { return QString::fromUtf8(heading); }
}  // namespace

// SheetRow is the 1-based sheet row, so the heading row is 1 and the first data row is 2.
struct TMaterialImport::TRow {
  int SheetRow = 0;
  QHash<QString, QString> Texts;      // heading → trimmed text (present columns only)
  QHash<QString, double> Numbers;     // heading → number (non-empty number cells)
  QString Text(const char* heading) const { return Texts.value(H(heading)); }
};

// Leaves the column part out when a problem belongs to the whole row.
QString TImportProblem::Text() const {
  if (Column.isEmpty()) return QStringLiteral("第%1行：%2").arg(Row).arg(What);
  return QStringLiteral("第%1行 %2：%3").arg(Row).arg(Column, What);
}

// The first column with a given heading wins, and blank headings are ignored. For example, two
// columns both headed with the spec heading at positions 3 and 7 map it to 3.
TMaterialImport::TMaterialImport(TDBAgent& agent, TSheetRows sheet) : FAgent(agent), FSheet(std::move(sheet)) {
  if (!FSheet.isEmpty()) {
    const QVariantList& head = FSheet.first();
    for (int c = 0; c < head.size(); ++c) {
      const QString h = CellText(head[c]);
      if (!h.isEmpty() && !FColumns.contains(h)) FColumns.insert(h, c);
    }
  }
}

// Built once, in kColumns order.
const QStringList& TMaterialImport::Headings() {
  static const QStringList list = [] {
    QStringList l;
    for (const TColumn& c : kColumns) l << H(c.heading);
    return l;
  }();
  return list;
}

// The month before the given day, as year*100+month. A day in January of year Y gives the first of
// January, minus one month, which is December of Y-1, so the result is (Y-1)*100+12.
int TMaterialImport::OpeningPeriod(const QDate& today) {
  const QDate last = QDate(today.year(), today.month(), 1).addMonths(-1);
  return last.year() * 100 + last.month();
}

// Fills row with every cell it can use and returns true only if this row added no problems.
// Missing columns are skipped, and a short row reads its missing cells as empty.
bool TMaterialImport::Parse(int index, TRow& row, QList<TImportProblem>& problems) const {
  const QVariantList& cells = FSheet.at(index);
  row.SheetRow = index + 1;
  const int before = int(problems.size());
  for (const TColumn& col : kColumns) {
    const QString heading = H(col.heading);
    const auto at = FColumns.constFind(heading);
    if (at == FColumns.constEnd()) continue;
    const QVariant cell = at.value() < cells.size() ? cells.at(at.value()) : QVariant();
    if (col.kind == TKind::Text) {
      QString text = CellText(cell);
      if (text.contains(QChar(0))) {
        // no database keeps it the same way: the row is refused, the check goes on without it
        text.remove(QChar(0));
        problems.append({row.SheetRow, heading, QStringLiteral("“%1”含有空字符（NUL）！").arg(text.left(20))});
      }
      // Over-long text is reported but still kept in the row.
      if (col.size > 0 && text.size() > col.size)
        problems.append({row.SheetRow, heading, QStringLiteral("“%1”超过%2个字符！").arg(text.left(20), QString::number(col.size))});
      row.Texts.insert(heading, text);
      continue;
    }
    // numbers: an empty cell is no value
    const QString text = CellText(cell);
    if (text.isEmpty()) continue;
    double value = 0;
    bool ok = false;
    const int type = cell.typeId();
    // Native numeric cells are taken as they are. Strings are parsed in the C locale, first as
    // written and then with commas removed. Any other cell type counts as not a number.
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
      value = cell.toDouble();
      ok = std::isfinite(value);
    } else if (type == QMetaType::QString) {
      value = QLocale::c().toDouble(text, &ok);
      if (!ok) value = QLocale::c().toDouble(QString(text).remove(QLatin1Char(',')), &ok);  // 1,234.5
      ok = ok && std::isfinite(value);
    }
    if (!ok) {
      problems.append({row.SheetRow, heading, QStringLiteral("“%1”不是数字！").arg(text.left(20))});
      continue;
    }
    // A money value beyond MaxMoney is reported and left out of Numbers.
    if (col.kind == TKind::Money && std::fabs(value) > MaxMoney) {
      problems.append({row.SheetRow, heading, QStringLiteral("金额“%1”过大！").arg(text.left(20))});
      continue;
    }
    row.Numbers.insert(heading, value);
  }
  return problems.size() == before;
}

// The 0x1F separator keeps name "ab" with spec "c" apart from name "a" with spec "bc".
QString TMaterialImport::DupKey(const QString& name, const QString& spec) { return name + QChar(0x1F) + spec; }

// Checks the material code and then the barcode, and reports only the first clash. A stored row
// number above 0 is an earlier sheet row. A 0 means a stored material, including one this run
// already imported.
QString TMaterialImport::TakenCode(const TRow& row, QString* heading) const {
  for (const char* h : {"物料编码", "条形码"}) {
    const QString code = row.Text(h);
    const auto taken = FCodes.value(H(h)).constFind(code);
    if (code.isEmpty() || taken == FCodes.value(H(h)).constEnd()) continue;
    if (heading) *heading = H(h);
    if (taken.value() > 0) return QStringLiteral("与第%1行的%2重复！").arg(QString::number(taken.value()), H(h));
    return H(h) + QStringLiteral("“") + code + QStringLiteral("”已被其他物料使用！");
  }
  return {};
}

// The first row to claim a code keeps it; later rows do not overwrite the row number.
void TMaterialImport::TakeCodes(const TRow& row, int sheetRow) {
  for (const char* h : {"物料编码", "条形码"})
    if (const QString code = row.Text(h); !code.isEmpty() && !FCodes[H(h)].contains(code)) FCodes[H(h)].insert(code, sheetRow);
}

// Codes are kept as stored, while name and spec are trimmed before building keys, to match the
// trimmed sheet text.
void TMaterialImport::LoadExisting() {
  FExisting.clear();
  FCodes.clear();
  for (const QSqlRecord& r : FAgent.ReadRows(QStringLiteral("select MaterialCode, Barcode from Material"))) {
    if (const QString c = r.value(0).toString(); !c.isEmpty()) FCodes[H("物料编码")].insert(c, 0);
    if (const QString b = r.value(1).toString(); !b.isEmpty()) FCodes[H("条形码")].insert(b, 0);
  }
  const QString sql = QStringLiteral("select %1, %2 from %3").arg(TMaterialEntity::fnMaterialName(), TMaterialEntity::fnSpec(), TMaterialEntity::tn());
  for (const QSqlRecord& r : FAgent.ReadRows(sql))
    FExisting.insert(DupKey(r.value(0).toString().trimmed(), r.value(1).toString().trimmed()));
}

// The verdict is cached per store name for this object's life. A store with any detail lines, or
// any settlement outside the opening period, is refused.
bool TMaterialImport::StoreRefused(const QString& storeName, int period) {
  const auto known = FStoreRefused.constFind(storeName);
  if (known != FStoreRefused.constEnd()) return known.value();
  // a store that is not there yet has no history; one that is may not have bills, nor
  // settlements other than an opening one of this period
  const QString id = QStringLiteral("(select %1 from %2 where %3=%4)")
                         .arg(TMStoreEntity::fnStoreId(), TMStoreEntity::tn(), TMStoreEntity::fnStoreName(), QuotedStr(storeName));
  const QString sql =
      QStringLiteral("select (select count(*) from MDocumentDetail where StoreId in %1) + "
                     "(select count(*) from MSettle where StoreId in %1 and Period<>%2)")
          .arg(id, SqlNum(period));
  const bool refused = FAgent.GetFieldInt(sql, 0) > 0;
  FStoreRefused.insert(storeName, refused);
  return refused;
}

// GetFieldInt falls back to 0 when no store has that name, so an unknown store is never forbidden.
bool TMaterialImport::StoreForbidden(const QString& storeName) {
  // a store that is there must be one of the operator's; a new one becomes his
  const int id = FAgent.GetFieldInt(TMStoreEntity::tn(), TMStoreEntity::fnStoreName(), storeName, TMStoreEntity::fnStoreId(), {}, 0);
  return id > 0 && !StoreInSight(id);
}

QString TMaterialImport::StoreForbiddenText(const QString& storeName) { return QStringLiteral("您无权操作：") + storeName; }

// A sheet with only headings yields no problems. Parse problems are kept, but the row still goes
// through the later checks. A row whose name+spec is stored, or repeats an earlier row, gets only
// the skip notice. Codes are registered even for a row that clashes, so later rows are checked
// against it. The store is tested for refusal only when it is not forbidden.
QList<TImportProblem> TMaterialImport::Check() {
  QList<TImportProblem> problems;
  if (FSheet.size() <= 1) return problems;
  LoadExisting();
  const int period = OpeningPeriod(Msg().Now().date());
  QHash<QString, int> seen;  // name + spec → sheet row that would import it
  const bool hasUnit = FColumns.contains(H("单位"));
  for (int i = 1; i < FSheet.size(); ++i) {
    TRow row;
    Parse(i, row, problems);
    const QString name = row.Text("物料名称");
    if (name.isEmpty()) continue;
    const QString key = DupKey(name, row.Text("规格"));
    if (FExisting.contains(key)) {
      problems.append({row.SheetRow, H("物料名称"), QStringLiteral("物料“%1”（规格“%2”）已存在，将跳过！").arg(name, row.Text("规格"))});
      continue;
    }
    if (const int first = seen.value(key); first > 0) {
      problems.append({row.SheetRow, H("物料名称"), QStringLiteral("与第%1行的物料名称和规格重复，将跳过！").arg(first)});
      continue;
    }
    seen.insert(key, row.SheetRow);
    QString codeHeading;
    if (const QString taken = TakenCode(row, &codeHeading); !taken.isEmpty()) problems.append({row.SheetRow, codeHeading, taken});
    TakeCodes(row, row.SheetRow);
    if (row.Text("单位").isEmpty())
      problems.append({row.SheetRow, H("单位"), hasUnit ? QStringLiteral("必需录入单位！") : QStringLiteral("表格中没有“单位”列，必需录入单位！")});
    const QString store = row.Text("期初仓库");
    if (!store.isEmpty() && StoreForbidden(store))
      problems.append({row.SheetRow, H("期初仓库"), StoreForbiddenText(store)});
    else if (!store.isEmpty() && StoreRefused(store, period))
      problems.append({row.SheetRow, H("期初仓库"), QStringLiteral("仓库“%1”已有单据或结账记录，不能导入期初库存！").arg(store)});
  }
  // A stable sort keeps each row's messages in the order they were found.
  std::stable_sort(problems.begin(), problems.end(), [](const TImportProblem& a, const TImportProblem& b) { return a.Row < b.Row; });
  return problems;
}

// Looks first in ids kept from committed rows, then in this row's pending ids, then loads by name,
// inserting a record when none exists. An unrecognised table leaves the id at 0, which throws, as
// does an insert that yields no id.
int TMaterialImport::FindOrCreate(const QString& table, const QString& name, bool tree, QHash<QString, int>& pending) {
  if (const int id = FIds[table].value(name); id > 0) return id;
  if (const int id = pending.value(table + QChar(0x1F) + name); id > 0) return id;
  int id = 0;
  auto lookup = [&](TBaseEntity& e, const QString& nameField, int idIndex) {
    if (e.Load(nameField, name)) {
      id = e.GetIntByIndex(idIndex);
      return;
    }
    e.Clear();
    e.SetValue(nameField, name);
    // Only the type and store tables are called with tree set.
    if (tree) {
      // the tree's defaults, written so the new node shows under the root
      e.SetValue(QStringLiteral("TopId"), QStringLiteral("0"));
      e.SetValue(QStringLiteral("SortNum"), QStringLiteral("0"));
      e.SetValue(QStringLiteral("Active"), QStringLiteral("1"));
    }
    e.Insert();
    id = e.GetIntByIndex(idIndex);
  };
  if (table == TMPUnitEntity::tn()) { TMPUnitEntity e(&FAgent); lookup(e, TMPUnitEntity::fnUnitName(), TMPUnitEntity::idxUnitId); }
  else if (table == TMPTypeEntity::tn()) { TMPTypeEntity e(&FAgent); lookup(e, TMPTypeEntity::fnTypeName(), TMPTypeEntity::idxTypeId); }
  else if (table == TMPBrandEntity::tn()) { TMPBrandEntity e(&FAgent); lookup(e, TMPBrandEntity::fnBrandName(), TMPBrandEntity::idxBrandId); }
  else if (table == TMPModelEntity::tn()) { TMPModelEntity e(&FAgent); lookup(e, TMPModelEntity::fnModelName(), TMPModelEntity::idxModelId); }
  else if (table == TMStoreEntity::tn()) { TMStoreEntity e(&FAgent); lookup(e, TMStoreEntity::fnStoreName(), TMStoreEntity::idxStoreId); }
  if (id <= 0) throw EKorvathError(QStringLiteral("无法取得“%1”的编号！").arg(name));
  pending.insert(table + QChar(0x1F) + name, id);
  return id;
}

void TMaterialImport::ImportRow(const TRow& row, int period, const QDateTime& now, TImportResult& result) {
  const QString store = row.Text("期初仓库");
  // The row is skipped on Check only when it has no name; RunRows calls this only after the unit
  // was found non-empty, so the unit lookup always has a name.
  TTransaction tx(FAgent, !store.isEmpty());  // the opening stock is written under the stock lock
  QHash<QString, int> pending;  // ids found or made in this row, kept only when it commits
  QList<int> newStores;

  TMaterialEntity m(&FAgent);
  for (const TColumn& col : kColumns) {
    // Columns with no field (type, model, unit, brand, alternate unit and the two opening columns)
    // are written through the lookups below.
    if (!*col.field) continue;
    const QString heading = H(col.heading);
    if (col.kind == TKind::Text) {
      if (row.Texts.contains(heading)) m.SetValue(QLatin1String(col.field), row.Texts.value(heading));
    } else if (row.Numbers.contains(heading)) {
      const double v = row.Numbers.value(heading);
      const int index = TMaterialEntity::Meta().IndexOf(QLatin1String(col.field));
      // Money is rounded to four decimals, within the range MaxMoney keeps.
      if (col.kind == TKind::Money) m.SetCurrByIndex(index, TCurrency::FromDouble(v).Rounded(4));
      else m.SetFloatByIndex(index, v);
    }
  }
  m.SetUnitId(FindOrCreate(TMPUnitEntity::tn(), row.Text("单位"), false, pending));
  if (const QString t = row.Text("物料类型"); !t.isEmpty()) m.SetTypeId(FindOrCreate(TMPTypeEntity::tn(), t, true, pending));
  if (const QString t = row.Text("品牌"); !t.isEmpty()) m.SetBrandId(FindOrCreate(TMPBrandEntity::tn(), t, false, pending));
  if (const QString t = row.Text("型号"); !t.isEmpty()) m.SetModelId(FindOrCreate(TMPModelEntity::tn(), t, false, pending));
  if (const QString t = row.Text("备用单位"); !t.isEmpty()) m.SetUnit2Id(FindOrCreate(TMPUnitEntity::tn(), t, false, pending));
  m.SetCreatorId(App ? App->FOprID : 0);
  m.SetCreateDate(now);
  m.Insert();
  const int materialId = m.MaterialId();

  int storeId = 0, settleId = 0;
  if (!store.isEmpty()) {
    // Existence must be known before FindOrCreate, which would insert the store. Only a store made
    // here gets the operator grant.
    const bool known = FIds[TMStoreEntity::tn()].contains(store);
    TMStoreEntity probe(&FAgent);
    const bool existed = known || probe.Exist(TMStoreEntity::fnStoreName(), store);
    storeId = FindOrCreate(TMStoreEntity::tn(), store, true, pending);
    if (!existed) {
      // a store made here is the operator's, as one made in the store editor
      TPV_StoreOperatorEntity grant(&FAgent);
      grant.SetStoreId(storeId);
      grant.SetOperatorId(App ? App->FOprID : 0);
      grant.Insert();
      newStores << storeId;
    }
    // One opening settlement per store and period is reused across rows. It is found in the cache,
    // then by store and period in the table, and only then inserted.
    settleId = FSettleIds.value(storeId);
    if (settleId <= 0) {
      TMSettleEntity settle(&FAgent);
      if (!settle.Load({TMSettleEntity::fnStoreId(), TMSettleEntity::fnPeriod()}, {storeId, period})) {
        settle.Clear();
        settle.SetStoreId(storeId);
        settle.SetPeriod(period);
        settle.SetCreatorId(App ? App->FOprID : 0);
        settle.SetCreateDate(now);
        settle.Insert();
      }
      settleId = settle.SettleId();
    }
    // A missing or non-positive opening quantity writes no line, yet the store still counts as an
    // opening store.
    const double amount = row.Numbers.value(H("期初库存"), 0);
    if (amount > 0) {
      TMSettleDetailEntity line(&FAgent);
      line.SetSettleId(settleId);
      line.SetMaterialId(materialId);
      line.SetAmount(amount);
      line.Insert();
    }
  }
  tx.Commit();

  // Splits each pending key at its first 0x1F back into table and name.
  for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
    const qsizetype cut = it.key().indexOf(QChar(0x1F));
    FIds[it.key().left(cut)].insert(it.key().mid(cut + 1), it.value());
  }
  if (settleId > 0) FSettleIds.insert(storeId, settleId);
  result.NewStores << newStores;
  if (storeId > 0 && !result.OpeningStores.contains(storeId)) result.OpeningStores << storeId;
  // Newly made stores are added once to the running session's authorized list, so they are usable
  // without logging in again.
  if (App)
    for (int id : newStores)
      if (!App->FAuthorizedStores.contains(QString::number(id))) App->FAuthorizedStores << QString::number(id);
}

// The journal gets one entry only when at least one row was imported. A stopped run also records
// its stop message.
TImportResult TMaterialImport::Run(const std::function<void(int, int)>& progress) {
  const TImportResult result = RunRows(progress);
  // one journal entry for the run, with its counts (each row was its own transaction)
  if (result.Imported > 0) {
    QJsonObject counts{{QStringLiteral("imported"), result.Imported}, {QStringLiteral("skipped"), result.Skipped},
                       {QStringLiteral("openingStores"), int(result.OpeningStores.size())}, {QStringLiteral("newStores"), int(result.NewStores.size())}};
    if (result.Stopped) counts.insert(QStringLiteral("stopped"), result.StopMessage);
    JournalNote(FAgent, QStringLiteral("导入物料"), QStringLiteral("物料档案"), QStringLiteral("%1 行").arg(RowCount()), counts);
  }
  return result;
}

// Rows without a name, or whose name+spec is already stored, only count as skipped. Any other row
// must pass, in order, the unit, parse, store and code checks. The first failure stops the run and
// returns the counts so far, with earlier rows already committed. After import the key joins
// FExisting, so a later row repeating it is skipped.
TImportResult TMaterialImport::RunRows(const std::function<void(int, int)>& progress) {
  TImportResult result;
  const int total = RowCount();
  if (total <= 0) return result;
  LoadExisting();
  const QDateTime now = Msg().Now();
  const int period = OpeningPeriod(now.date());
  auto stop = [&](const QString& message) {
    result.Stopped = true;
    result.StopMessage = message;
    return result;
  };
  for (int i = 1; i < FSheet.size(); ++i) {
    TRow row;
    QList<TImportProblem> problems;
    const bool parsed = Parse(i, row, problems);
    const QString name = row.Text("物料名称");
    const QString key = DupKey(name, row.Text("规格"));
    if (name.isEmpty() || FExisting.contains(key)) {
      ++result.Skipped;
    } else {
      if (row.Text("单位").isEmpty()) return stop(QStringLiteral("必需录入单位！"));
      if (!parsed) return stop(problems.first().Text());
      const QString store = row.Text("期初仓库");
      if (!store.isEmpty() && StoreForbidden(store))
        return stop(StoreForbiddenText(store) + QStringLiteral("（第") + QString::number(row.SheetRow) + QStringLiteral("行）"));
      if (!store.isEmpty() && StoreRefused(store, period))
        return stop(QStringLiteral("仓库“%1”已有单据或结账记录，不能导入期初库存！（第%2行）").arg(store, QString::number(row.SheetRow)));
      if (const QString taken = TakenCode(row); !taken.isEmpty())
        return stop(QStringLiteral("第%1行：").arg(row.SheetRow) + taken);
      try {
        ImportRow(row, period, now, result);
      } catch (const EKorvathError& e) {
        return stop(QStringLiteral("第%1行导入失败：%2").arg(row.SheetRow).arg(e.Message()));
      }
      FExisting.insert(key);
      // Marking codes with 0 makes a later clash read as a code used by another material.
      TakeCodes(row, 0);  // now in the database
      ++result.Imported;
    }
    // Skipped rows also advance the progress.
    if (progress) progress(i, total);
  }
  return result;
}
