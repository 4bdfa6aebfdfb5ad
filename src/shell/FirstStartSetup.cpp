/*
 * Carries out the setup steps for a new firm, each callable on its own: detecting an unused
 * database, saving the firm's details to the ini file and the settings object, setting Admin's
 * password, adding the first stores and loading an example set. The database steps check their
 * input before writing. They then write inside a transaction (AddStores) or RunStockAction
 * (LoadExampleSet). The in-memory list of authorised stores is extended only after those writes
 * complete, so a refused or failed step leaves it unchanged.
 */
#include "FirstStartSetup.h"

#include "BillKinds.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TIniFile.h"
#include "TLoginLogic.h"
#include "TRightsLogic.h"
#include "TSqlDialect.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace {
const QString kAdmin = QStringLiteral("Admin");
constexpr int kStoreNameLength = 255;  // MStore.StoreName
}

bool IsNewDatabase(TDBAgent& agent) {
  if (agent.GetFieldInt(QStringLiteral("select count(*) from MStore"), 1) != 0) return false;
  if (agent.GetFieldInt(QStringLiteral("select count(*) from Material"), 1) != 0) return false;
  // Any store or material already makes the database not new. Otherwise, the third condition is
  // CheckUser returning 1 for Admin with an empty password.
  return CheckUser(kAdmin, QString()) == 1;
}

void SaveFirmInfo(const TFirmInfo& firm) {
  const QString section = QStringLiteral("Parameter");
  // Trimmed once here, so the file and the settings object get the same values.
  const TFirmInfo f{firm.Name.trimmed(), firm.Address.trimmed(), firm.Phone.trimmed()};
  // the file first: when it cannot be written, neither it nor the settings change
  TIniFile ini(AppIniFile());
  ini.WriteString(section, QStringLiteral("UserName"), f.Name);
  ini.WriteString(section, QStringLiteral("UserPhone"), f.Phone);
  ini.WriteString(section, QStringLiteral("UserAddress"), f.Address);
  try {
    ini.UpdateFile();
  } catch (const EKorvathError& e) {
    throw EKorvathError(QStringLiteral("设置保存失败：") + e.Message());
  }
  if (App) {
    App->FUserName = f.Name;
    App->FUserPhone = f.Phone;
    App->FUserAddress = f.Address;
  }
}

bool SetAdministratorPassword(TDBAgent& agent, const QString& password, const QString& confirmation) {
  // Both blank means skip. A blank password with a typed confirmation is an error, not a skip.
  if (password.trimmed().isEmpty() && confirmation.trimmed().isEmpty()) return false;
  if (password.trimmed().isEmpty()) throw EKorvathError(QStringLiteral("密码不能为空！"));
  const int id = agent.GetFieldInt(QStringLiteral("select OperatorId from PV_Operator where OperatorName=") + QuotedStr(kAdmin), 0);
  if (id == 0) throw EKorvathError(QStringLiteral("找不到用户Admin！"));
  SaveOperator(agent, id, kAdmin, password, confirmation);
  return true;
}

QStringList StoreNamesOf(const QString& lines) {
  QStringList names;
  // Trimming also drops the \r of Windows line ends, so " A \r\n\r\n B" gives ["A", "B"].
  for (const QString& line : lines.split(QLatin1Char('\n'))) {
    const QString n = line.trimmed();
    if (!n.isEmpty()) names << n;
  }
  return names;
}

QList<int> AddStores(TDBAgent& agent, const QStringList& names) {
  QSet<QString> seen;
  // This first pass checks every name before anything is written, so one bad name leaves every
  // store unadded.
  for (const QString& name : names) {
    // The key is lower-cased, so "Main" and "main " clash with each other, and with a stored
    // "MAIN" through lower(StoreName).
    const QString key = name.trimmed().toLower();
    if (key.isEmpty()) continue;
    // The message quotes only the first 20 characters of the too-long name.
    if (name.trimmed().size() > kStoreNameLength)
      throw EKorvathError(QStringLiteral("仓库名称不能超过%1个字：%2").arg(QString::number(kStoreNameLength), name.trimmed().left(20) + QStringLiteral("…")));
    if (seen.contains(key) ||
        agent.GetFieldInt(QStringLiteral("select count(*) from MStore where lower(StoreName)=") + QuotedStr(key), 0) > 0)
      throw EKorvathError(QStringLiteral("仓库【%1】已存在！").arg(name.trimmed()));
    seen.insert(key);
  }
  QList<int> ids;
  TTransaction tr(agent);
  // SortNum continues after the existing stores: with 3 stores, the new ones get 3, 4 and so on.
  int sort = agent.GetFieldInt(QStringLiteral("select count(*) from MStore"), 0);
  for (const QString& name : names) {
    // Blank names are skipped here as in the first pass, so the returned ids may be fewer than the
    // names.
    if (name.trimmed().isEmpty()) continue;
    agent.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values (%1, 0, %2, 1)")
                      .arg(QuotedStr(name.trimmed()), SqlNum(sort++)));
    const int id = agent.GetIdentity();
    // Each new store is granted to the logged-in operator; with no operator id, the stores are
    // added without a grant.
    if (App && App->FOprID > 0)
      agent.ExecSQL(QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(SqlNum(id), SqlNum(App->FOprID)));
    ids << id;
  }
  tr.Commit();
  // The in-memory list changes only after Commit, and an id already present is not added twice.
  if (App && App->FOprID > 0)
    for (int id : ids)
      if (!App->FAuthorizedStores.contains(QString::number(id))) App->FAuthorizedStores << QString::number(id);
  return ids;
}

// The fields are, in order: name, code, unit, MinStock, the received Amount, and Price as text,
// which is put into the SQL as written.
const QList<TExampleMaterial>& ExampleMaterials() {
  static const QList<TExampleMaterial> list = {
      {"六角螺栓 M8×30", "SL-0001", "个", 500, 300, "0.35"},
      {"平垫圈 M8", "SL-0002", "个", 500, 1000, "0.05"},
      {"电缆 BV-2.5", "SL-0003", "米", 200, 150, "2.8"},
      {"劳保手套", "SL-0004", "双", 50, 120, "4.5"},
      {"机油 4L", "SL-0005", "桶", 10, 6, "86"},
  };
  return list;
}

TExampleSet LoadExampleSet(TDBAgent& agent) {
  TExampleSet set;
  const TSqlDialect& d = agent.Dialect();
  const QDateTime now = QDateTime::currentDateTime();
  const QString nowText = d.DateLiteral(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
  const int creator = App && App->FOprID > 0 ? App->FOprID : 1;
  bool storeMade = false;
  RunStockAction(
      agent,
      [&] {
        // once only: the example codes stay unique
        QStringList codes;
        for (const TExampleMaterial& m : ExampleMaterials()) codes << QuotedStr(QString::fromUtf8(m.Code));
        // If any one of the example codes is already present, the whole load is refused.
        if (agent.GetFieldInt(QStringLiteral("select count(*) from Material where MaterialCode in (%1)").arg(codes.join(QLatin1Char(','))), 0) > 0)
          throw EKorvathError(QStringLiteral("示例数据已经载入，不能再次载入！"));
        // The example goes into the store with the lowest id. A store is made only when none
        // exists, and storeMade remembers that for the grant afterwards.
        set.StoreId = agent.GetFieldInt(QStringLiteral("select min(StoreId) from MStore"), 0);
        if (set.StoreId == 0) {
          agent.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values (%1, 0, 0, 1)").arg(QuotedStr(ExampleStoreName())));
          set.StoreId = agent.GetIdentity();
          if (App && App->FOprID > 0)
            agent.ExecSQL(
                QStringLiteral("insert into PV_StoreOperator (StoreId, OperatorId) values (%1, %2)").arg(SqlNum(set.StoreId), SqlNum(App->FOprID)));
          storeMade = true;
        }
        agent.ExecSQL(QStringLiteral("insert into MPType (TypeName, TopId, SortNum, Active) values ('示例物料', 0, 0, 1)"));
        set.TypeId = agent.GetIdentity();
        QHash<QString, int> units;
        for (const TExampleMaterial& m : ExampleMaterials()) {
          const QString unit = QString::fromUtf8(m.Unit);
          if (units.contains(unit)) continue;
          int id = agent.GetFieldInt(QStringLiteral("select min(UnitId) from MPUnit where UnitName=") + QuotedStr(unit), 0);
          // An existing unit with the same name is reused; only units made here go into UnitIds.
          if (id == 0) {
            agent.ExecSQL(QStringLiteral("insert into MPUnit (UnitName) values (%1)").arg(QuotedStr(unit)));
            id = agent.GetIdentity();
            set.UnitIds << id;
          }
          units.insert(unit, id);
        }
        agent.ExecSQL(QStringLiteral("insert into Vendor (VendorName, Address, Contact, FixPhone) values (%1, '示例市工业路8号', '王经理', '010-12345678')")
                          .arg(QuotedStr(ExampleVendorName())));
        set.VendorId = agent.GetIdentity();
        agent.ExecSQL(QStringLiteral("insert into Client (ClientName, IsMass) values (%1, 0)").arg(QuotedStr(ExampleClientName())));
        set.ClientId = agent.GetIdentity();
        for (const TExampleMaterial& m : ExampleMaterials()) {
          // The price text fills PurchasePrice, StandardCost and AverageCost alike, through the
          // repeated %6.
          agent.ExecSQL(QStringLiteral("insert into Material (MaterialCode, MaterialName, TypeId, UnitId, MinStock, PurchasePrice, StandardCost, "
                                       "AverageCost, Remark, CreatorId, CreateDate) values (%1, %2, %3, %4, %5, %6, %6, %6, '示例', %7, %8)")
                            .arg(QuotedStr(QString::fromUtf8(m.Code)), QuotedStr(QString::fromUtf8(m.Name)), SqlNum(set.TypeId),
                                 SqlNum(units.value(QString::fromUtf8(m.Unit))), SqlNum(m.MinStock), QString::fromLatin1(m.Price),
                                 SqlNum(creator), nowText));
          // MaterialIds follows ExampleMaterials index for index, which the receipt loop below
          // relies on.
          set.MaterialIds << agent.GetIdentity();
        }
        // one goods receipt of everything, with its stock
        agent.ExecSQL(QStringLiteral("insert into MDocument (BillCode, BillDate, MainRemark, CreatorId, CreateDate) values ('', %1, '示例进仓单', %2, %1)")
                          .arg(nowText, SqlNum(creator)));
        set.BillId = agent.GetIdentity();
        // The code needs the new BillId, so the bill is first inserted with an empty code. BillId
        // 42 then gives the TfrmMatIn prefix followed by "00000042".
        agent.ExecSQL(QStringLiteral("update MDocument set BillCode=%1 where BillId=%2")
                          .arg(QuotedStr(BillKind(QStringLiteral("TfrmMatIn")).Prefix + PadLeftZero(set.BillId, 8)), SqlNum(set.BillId)));
        for (int i = 0; i < ExampleMaterials().size(); ++i) {
          const TExampleMaterial& m = ExampleMaterials()[i];
          agent.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, StoreId, DebitCredit, VendorId, Amount, "
                                       "Cost, Price) values (%1, %2, 101, %3, %4, 'S', %5, %6, %7, %7)")
                            .arg(SqlNum(set.BillId), SqlNum(i + 1), SqlNum(set.MaterialIds[i]), SqlNum(set.StoreId), SqlNum(set.VendorId),
                                 SqlNum(m.Amount), QString::fromLatin1(m.Price)));
          // The stock is updated with the received Amount in the same action, so the stock and the
          // receipt agree.
          UpdateStock(agent, set.StoreId, set.MaterialIds[i], 0, m.Amount);
        }
      },
      QStringLiteral("载入示例数据"));
  // Only a store made here is added to the operator's list; an existing first store keeps its
  // grants as they were.
  if (storeMade && App && App->FOprID > 0 && !App->FAuthorizedStores.contains(QString::number(set.StoreId)))
    App->FAuthorizedStores << QString::number(set.StoreId);
  return set;
}
