/*
 * Keeps one bill's header and detail grid in memory and moves them to and from MDocument and
 * MDocumentDetail. LoadData fills the grid from the stored rows and takes the header boxes from
 * the last row. Save checks the values, then inside one RunStockAction clears the stored rows
 * (ClearData), writes header and rows (SaveData), posts the stock and journals a before/after
 * snapshot; Delete and PostToAccounts run under RunStockAction too. The virtual hooks StoredRows,
 * CheckStock, PostStock, KeepLoadedRow and LoadedRow let a kind's subclass change how a grid row
 * is stored or loaded. Modified compares Header with the snapshot taken at init, load or save,
 * plus a flag that grid edits set.
 */
#include "BillDocument.h"
#include "BillJournal.h"
#include "TOpJournal.h"

#include "BillRows.h"
#include "KindDocuments.h"
#include "KorvathApp.h"
#include "KorvathError.h"
#include "KorvathLookup.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TDM.h"
#include "TMessages.h"

#include <QSqlRecord>

namespace {
// A remembered store (of this machine's last bill, maybe another operator's) is offered
// again only when it is one of the operator's stores.
QString StoreNameInSight(const QString& name) {
  // A blank name or a missing connection passes through unchanged. A name with no matching store
  // gives id 0 and is also kept, so only a known store outside the operator's sight becomes an
  // empty string.
  if (name.trimmed().isEmpty() || !DM || !DM->DBAgent()) return name;
  const int id = DM->DBAgent()->GetFieldInt(QStringLiteral("MStore"), QStringLiteral("StoreName"), name.trimmed(), QStringLiteral("StoreId"), {}, 0);
  return id > 0 && !StoreInSight(id) ? QString() : name;
}

// Every database step of the document goes through this, so a missing connection becomes an
// EKorvathError with a user message instead of a null dereference.
TDBAgent& Agent() {
  if (!DM || !DM->DBAgent()) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *DM->DBAgent();
}

// SQL literal helpers: ids of zero or below, null variants and empty text become the keyword NULL.
// For example, IntOrNull(0) gives "NULL" and IntOrNull(7) gives "7".
QString IntOrNull(int v) { return v > 0 ? QString::number(v) : QStringLiteral("NULL"); }
QString IntOrNull(const QVariant& v) { return v.isNull() || v.toInt() <= 0 ? QStringLiteral("NULL") : QString::number(v.toInt()); }
QString TextOrNull(const QString& s) { return s.isEmpty() ? QStringLiteral("NULL") : QuotedStr(s); }
// Money is written through TCurrency with four decimals; only a null variant becomes NULL, so a
// zero price is stored as a value.
QString MoneyOrNull(const QVariant& v) { return v.isNull() ? QStringLiteral("NULL") : TCurrency::FromVariant(v).ToString(4); }

struct TDetailColumn {
  const char* name;
  TFieldType type;
};
// Column order of the detail grid. The first kStoredColumns entries mirror MDocumentDetail, the
// next eight are the vwMat columns in the order LoadData selects them, and the rest are computed
// by RecalcRow. LoadData copies record values by position, so this order must match its select
// list.
constexpr TDetailColumn kDetailColumns[] = {
    {"DetailId", TFieldType::Integer}, {"BillId", TFieldType::Integer}, {"ItemNo", TFieldType::Integer},
    {"MovementId", TFieldType::Integer}, {"MaterialId", TFieldType::Integer}, {"BatchId", TFieldType::Integer},
    {"StoreId", TFieldType::Integer}, {"DebitCredit", TFieldType::String}, {"VendorId", TFieldType::Integer},
    {"ClientId", TFieldType::Integer}, {"DepartmentId", TFieldType::Integer}, {"ProjectId", TFieldType::Integer},
    {"EmployeeId", TFieldType::Integer}, {"Amount", TFieldType::Float}, {"Cost", TFieldType::Currency},
    {"Price", TFieldType::Currency}, {"DetailRemark", TFieldType::String},
    // from vwMat
    {"MaterialCode", TFieldType::String}, {"MaterialName", TFieldType::String}, {"ModelName", TFieldType::String},
    {"UnitName", TFieldType::String}, {"Barcode", TFieldType::String}, {"Weight", TFieldType::Float},
    {"Spec", TFieldType::String}, {"Element", TFieldType::String},
    // calculated
    {"Unit2Amount", TFieldType::Float}, {"Unit2Name", TFieldType::String}, {"StoreName", TFieldType::String},
    {"MoneySubtotal", TFieldType::Currency}, {"WeightSubtotal", TFieldType::Float}};
// Count of leading kDetailColumns entries that exist in MDocumentDetail (DetailId through
// DetailRemark); LoadData prefixes exactly these with "d.".
constexpr int kStoredColumns = 17;
}  // namespace

void MakeBillDetailTable(TMemTable& table) {
  // Fields are added in array order, so a field's index equals its position in kDetailColumns.
  for (const TDetailColumn& c : kDetailColumns) table.AddField(QLatin1String(c.name), c.type);
}

// Tries the kind's own factory first, then MakeKindDocument, and falls back to the plain document
// only when both give null.
TBillDocument* CreateBillDocument(const TBillKind& kind, QObject* parent) {
  if (kind.MakeDocument)
    if (TBillDocument* d = kind.MakeDocument(kind, parent)) return d;
  if (TBillDocument* d = MakeKindDocument(kind, parent)) return d;
  return new TBillDocument(kind, parent);
}

// FKind is held by reference, so the descriptor must outlive the document; BillKinds keeps its
// descriptors in a function-local static list.
TBillDocument::TBillDocument(const TBillKind& kind, QObject* parent) : QObject(parent), FKind(kind) {
  MakeBillDetailTable(FDetail);
  // Grid edits and row deletions set the flag; header edits are caught separately by comparing
  // Header with FSavedHeader.
  connect(&FDetail, &TMemTable::FieldChanged, this, [this] { FModified = true; });
  connect(&FDetail, &TMemTable::RowDeleted, this, [this] { FModified = true; });
}

int TBillDocument::LookupId(TDBAgent& agent, const QString& table, const QString& idField, const QString& nameField, const QString& name) {
  // An empty name gives 0 without a query; otherwise the result is the id of the exact name match,
  // or 0 when there is none.
  if (name.isEmpty()) return 0;
  return agent.GetFieldInt(table, nameField, name, idField, {}, 0);
}

bool TBillDocument::IsBillPosted(TDBAgent& agent, const TBillKind& kind, const QString& billCode) {
  // A bill without a code (a new one) counts as unposted.
  if (billCode.isEmpty()) return false;
  switch (kind.Account) {
    case TBillAccount::Payable: return BillHasPayable(agent, billCode);
    case TBillAccount::Receivable: return BillHasReceivable(agent, billCode);
    default:
      // a kind without an account may share its codes with one that has it (the till's
      // sales are goods issues): the bill is posted when either account holds its code
      return BillHasReceivable(agent, billCode) || BillHasPayable(agent, billCode);
  }
}

// A new bill is never posted; a stored one is checked by its on-screen code against the kind's
// account.
bool TBillDocument::IsPosted() { return !IsNew() && IsBillPosted(Agent(), FKind, Header.BillCode); }

void TBillDocument::InitBill(const QString& storeName) {
  TBillHeader remembered;
  remembered.StoreName = storeName;
  InitBill(remembered);
}

void TBillDocument::InitBill(const TBillHeader& remembered) {
  Header = TBillHeader();
  Header.CreatorId = App ? App->FOprID : 0;
  Header.OperatorName = App ? App->FOperator : QString();
  const QDateTime now = Msg().Now();
  // BillDate keeps only the day (midnight), while CreateDate keeps the time to the second, with
  // milliseconds dropped.
  Header.BillDate = QDateTime(now.date(), QTime(0, 0));
  Header.CreateDate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
  Header.StoreName = StoreNameInSight(remembered.StoreName);
  Header.MovementName = remembered.MovementName;
  Header.PartyName = remembered.PartyName;
  Header.ToStoreName = StoreNameInSight(remembered.ToStoreName);
  FDetail.EmptyTable();
  // The snapshot is taken after the remembered values are filled in, so they do not count as an
  // unsaved change.
  Snapshot();
}

void TBillDocument::Snapshot() {
  // Right after this call Modified() is false until the header differs from this copy or a grid
  // edit sets the flag.
  FSavedHeader = Header;
  FModified = false;
}

TCurrency TBillDocument::MoneyTotal() const { return SumMoney(&FDetail, QStringLiteral("MoneySubtotal")); }

// Default: one stored row per grid row. It uses FMovement, so it is only meaningful after SaveData
// has run ResolveMovement in the same save.
QList<TStoredRow> TBillDocument::StoredRows(TDBAgent&, int gridRow) {
  TStoredRow r;
  r.MovementId = FMovement;
  r.StoreId = FDetail.Value(gridRow, QStringLiteral("StoreId")).toInt();
  r.DebitCredit = FKind.DebitCredit;
  r.Amount = FDetail.Value(gridRow, QStringLiteral("Amount")).toDouble();
  return {r};
}

void TBillDocument::CheckStock(TDBAgent& a) {
  if (FKind.StockTest) CheckDetailStock(a, FDetail, FKind.Outgoing);
}

void TBillDocument::PostStock(TDBAgent& a) { PostDetailStock(a, FDetail, FKind.Outgoing); }

// Default hook: every stored row becomes a grid row.
bool TBillDocument::KeepLoadedRow(const QSqlRecord&) { return true; }

void TBillDocument::LoadedRow(int) {}

// Replaces the whole document with the stored bill: header, grid rows, calculated columns and
// header boxes, then takes a fresh snapshot.
bool TBillDocument::LoadData(int billId) {
  TDBAgent& a = Agent();
  const QList<QSqlRecord> heads =
      a.ReadRows(QStringLiteral("select BillId, BillCode, BillDate, MainRemark, CreatorId, CreateDate from MDocument where BillId = %1").arg(billId));
  // For an unknown id the document is reset to a new empty bill and the call reports not found.
  if (heads.isEmpty()) {
    InitBill();
    return false;
  }
  // Dates may arrive as QDateTime or as text, depending on the driver; text goes through
  // StrToDateTime.
  auto dateOf = [](const QVariant& v) { return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : StrToDateTime(v.toString()); };
  const QSqlRecord& head = heads.first();
  TBillHeader h;
  h.BillId = head.value(0).toInt();
  h.BillCode = head.value(1).toString();
  h.BillDate = dateOf(head.value(2));
  h.MainRemark = head.value(3).toString();
  h.CreatorId = head.value(4).toInt();
  h.CreateDate = dateOf(head.value(5));
  h.OperatorName = a.GetFieldStr(QStringLiteral("select OperatorName from PV_Operator where OperatorId=%1").arg(h.CreatorId), QString());

  QString columns;
  // Builds "d.DetailId,d.BillId,…,d.DetailRemark," with a trailing comma, so it joins directly
  // onto m.MaterialCode in the select below.
  for (int i = 0; i < kStoredColumns; ++i) columns += QStringLiteral("d.") + QLatin1String(kDetailColumns[i].name) + QLatin1Char(',');
  const QList<QSqlRecord> rows =
      a.ReadRows(QStringLiteral("select %1 m.MaterialCode, m.MaterialName, m.ModelName, m.UnitName, m.Barcode, m.Weight, m.Spec, m.Element "
                                "from MDocumentDetail d left join vwMat m on d.MaterialId=m.MaterialId where d.BillId=%2 order by d.ItemNo, d.DetailId")
                     .arg(columns)
                     .arg(billId));
  // Header is also set before the loop so that KeepLoadedRow and LoadedRow can read and change it;
  // it is copied back into h afterwards.
  Header = h;  // the seams may fill header values from the rows they leave out
  // Display updates are suspended during the bulk fill and re-enabled on both the normal and the
  // exception path.
  FDetail.DisableControls();
  FDetail.EmptyTable();
  const int materialColumns = 8;
  try {
    for (const QSqlRecord& rec : rows) {
      if (!KeepLoadedRow(rec)) continue;
      FDetail.Append();
      const int row = FDetail.RecNo();
      // Copies 25 values by position (17 stored columns and 8 material columns), relying on the
      // select order matching kDetailColumns.
      for (int c = 0; c < kStoredColumns + materialColumns; ++c) FDetail.SetValue(row, c, rec.value(c));
      LoadedRow(row);
      FDetail.Post();
    }
    // calculated columns, as row entry computes them
    for (int r = 0; r < FDetail.RecordCount(); ++r) RecalcRow(a, FDetail, r);
  } catch (...) {
    // Re-enabled before rethrowing, so a failing query or hook does not leave the grid frozen.
    FDetail.EnableControls();
    throw;
  }
  FDetail.EnableControls();
  // Picks up any header values the hooks set while the rows were loaded.
  h = Header;
  // header boxes from the last row
  if (FDetail.RecordCount() > 0) {
    // The header boxes take the last grid row's values. With three rows, row index 2 supplies the
    // store, party, movement and employee names.
    const int last = FDetail.RecordCount() - 1;
    h.StoreName = FDetail.Value(last, QStringLiteral("StoreName")).toString();
    if (FKind.Party != TBillParty::None) {
      const TPartyTable p = PartyTable(FKind.Party);
      // The party name is looked up through the id column the kind's party table names, for
      // example VendorId in Vendor for a vendor kind.
      h.PartyName = a.GetFieldStr(p.table, p.idField, FDetail.Value(last, p.idField).toInt(), p.nameField, {}, QString());
    }
    if (!FKind.AllowedMovements.isEmpty())
      h.MovementName = a.GetFieldStr(QStringLiteral("MMovement"), QStringLiteral("MovementId"), FDetail.Value(last, QStringLiteral("MovementId")).toInt(),
                                     QStringLiteral("MovementName"), {}, QString());
    if (FKind.HasEmployee)
      h.EmployeeName = a.GetFieldStr(QStringLiteral("Employee"), QStringLiteral("EmployeeId"), FDetail.Value(last, QStringLiteral("EmployeeId")).toInt(),
                                     QStringLiteral("EmployeeName"), {}, QString());
    // Leaves the grid cursor on the last row.
    FDetail.SetRecNo(FDetail.RecordCount() - 1);
  }
  Header = h;
  // The loaded bill starts out unchanged.
  Snapshot();
  return true;
}

// Works on the stored bill, not the on-screen one, so bill lists can call it without a document.
void TBillDocument::ClearData(TDBAgent& agent, const TBillKind& kind, int billId) {
  // A new bill (id 0) has nothing stored to clear.
  if (billId <= 0) return;
  const QString code = agent.GetFieldStr(QStringLiteral("MDocument"), QStringLiteral("BillId"), billId, QStringLiteral("BillCode"), {}, QString());
  // The posted test uses the code read from the database, not the one on screen.
  if (IsBillPosted(agent, kind, code)) throw EKorvathError(QStringLiteral("已记账不能修改"));
  // a window re-saves only bills of its own movements (the till never turns a scrap
  // issue into a sale)
  QList<TMovement> own = kind.AllowedMovements;
  // A fixed movement narrows the allowed set to that single id. If the kind fixes id 5, any stored
  // row with a null movement or an id other than 5 makes the count positive, and the call throws.
  if (kind.MovementId != mvNone) own = {kind.MovementId};
  // Kinds with neither a fixed movement nor an allowed list skip this check.
  if (!own.isEmpty()) {
    QStringList ids;
    for (TMovement m : own) ids << QString::number(int(m));
    if (agent.GetFieldInt(QStringLiteral("select count(*) from MDocumentDetail where BillId=%1 and (MovementId is null or MovementId not in (%2))")
                              .arg(QString::number(billId), ids.join(QLatin1Char(','))),
                          0) > 0)
      throw EKorvathError(QStringLiteral("单据类型不符，不能在此修改！"));
  }
  // The stock is reversed while the rows still exist and then the rows are deleted. The MDocument
  // row is kept, so SaveData can update it in place under the same BillId.
  ReverseBillStock(agent, billId);
  agent.ExecSQL(QStringLiteral("delete from MDocumentDetail where BillId=%1").arg(billId));
}

// A fixed movement wins. Without an allowed list the result is 0, and the rows' movements come
// from a StoredRows override. Otherwise the header's movement name must resolve to a listed id; a
// blank or unknown name gives 0 and throws unless 0 is listed.
int TBillDocument::ResolveMovement(TDBAgent& agent) {
  if (FKind.MovementId != mvNone) return FKind.MovementId;
  if (FKind.AllowedMovements.isEmpty()) return 0;  // chosen per row by the kind's StoredRows
  const int id = LookupId(agent, QStringLiteral("MMovement"), QStringLiteral("MovementId"), QStringLiteral("MovementName"), Header.MovementName.trimmed());
  if (!FKind.AllowedMovements.contains(TMovement(id))) throw EKorvathError(QStringLiteral("移动类型错误!"));
  return id;
}

void TBillDocument::CheckRows(TDBAgent&) {
  // every row's store must be one the operator may use
  const int cStore = FDetail.FieldIndex(QStringLiteral("StoreId"));
  for (int r = 0; r < FDetail.RecordCount(); ++r)
    if (!FDetail.Value(r, QStringLiteral("MaterialId")).isNull()) CheckStoreRight(FDetail.Value(r, cStore).toInt(), true);
}

// Runs in Save before any database work. Rows without a material are ignored, and messages number
// rows from 1 (r + 1). A negative amount is refused unless the kind allows signed amounts, and a
// price below zero is always refused. A bill with no material row cannot be saved.
void TBillDocument::CheckValues() const {
  const int cMat = FDetail.FieldIndex(QStringLiteral("MaterialId"));
  const int cName = FDetail.FieldIndex(QStringLiteral("MaterialName"));
  const int cAmount = FDetail.FieldIndex(QStringLiteral("Amount"));
  const int cPrice = FDetail.FieldIndex(QStringLiteral("Price"));
  bool any = false;
  for (int r = 0; r < FDetail.RecordCount(); ++r) {
    if (FDetail.Value(r, cMat).isNull()) continue;
    any = true;
    const QString row = QString::number(r + 1);
    const QString name = FDetail.Value(r, cName).toString();
    if (!FKind.SignedAmount && FDetail.Value(r, cAmount).toDouble() < 0)
      throw EKorvathError(QStringLiteral("第%1行（%2）的数量不能为负数！").arg(row, name));
    if (TCurrency::FromVariant(FDetail.Value(r, cPrice)) < TCurrency())
      throw EKorvathError(QStringLiteral("第%1行（%2）的单价不能为负数！").arg(row, name));
  }
  if (!any) throw EKorvathError(QStringLiteral("单据没有物料明细，不能保存！"));
}

// Runs in this order: stock test, party, movement, employee, receiving store, header, row rights,
// rows, average costs, bill code. Any throw aborts the save before later steps run.
void TBillDocument::SaveData(TDBAgent& a) {
  CheckStock(a);
  int partyId = 0;
  if (FKind.Party != TBillParty::None) {
    const TPartyTable p = PartyTable(FKind.Party);
    partyId = LookupId(a, p.table, p.idField, p.nameField, Header.PartyName.trimmed());
    // The party name must match exactly after trimming; a missing or unknown name raises the
    // kind's own PartyError message.
    if (partyId <= 0) throw EKorvathError(FKind.PartyError);
  }
  FMovement = ResolveMovement(a);
  const int employeeId = FKind.HasEmployee
                             ? LookupId(a, QStringLiteral("Employee"), QStringLiteral("EmployeeId"), QStringLiteral("EmployeeName"), Header.EmployeeName.trimmed())
                             : 0;
  // Reset on each save, so the hooks see 0 for kinds without a receiving store.
  FReceivingStoreId = 0;
  if (FKind.HasReceivingStore) {
    FReceivingStoreId = LookupId(a, QStringLiteral("MStore"), QStringLiteral("StoreId"), QStringLiteral("StoreName"), Header.ToStoreName.trimmed());
    if (FReceivingStoreId <= 0) throw EKorvathError(FKind.ReceivingStoreError);
    CheckStoreRight(FReceivingStoreId, true);
  }
  const TSqlDialect& d = a.Dialect();
  // header
  if (Header.BillId == 0) {
    a.ExecSQL(QStringLiteral("insert into MDocument (BillDate, MainRemark, CreatorId, CreateDate) values (%1, %2, %3, %4)")
                  .arg(d.DateLiteral(Header.BillDate), TextOrNull(Header.MainRemark), QString::number(Header.CreatorId), d.DateLiteral(Header.CreateDate)));
    Header.BillId = a.GetIdentity();
  } else {
    a.ExecSQL(QStringLiteral("update MDocument set BillDate=%1, MainRemark=%2, CreatorId=%3, CreateDate=%4 where BillId=%5")
                  .arg(d.DateLiteral(Header.BillDate), TextOrNull(Header.MainRemark), QString::number(Header.CreatorId), d.DateLiteral(Header.CreateDate),
                       QString::number(Header.BillId)));
  }
  // Store rights are checked after the header write but inside the same RunStockAction, so a
  // refusal here aborts together with the header write.
  CheckRows(a);
  // rows; a receipt then moves the average costs, row by row, before the stock is posted
  int itemNo = 0;
  // The party id goes only into the kind's party column (e.g. ClientId for a client kind); the
  // other three party columns are written as NULL.
  const QString partyField = FKind.Party == TBillParty::None ? QString() : PartyDetailField(FKind.Party);
  for (int r = 0; r < FDetail.RecordCount(); ++r) {
    auto v = [&](const char* f) { return FDetail.Value(r, QLatin1String(f)); };
    if (v("MaterialId").isNull()) continue;
    const int material = v("MaterialId").toInt();
    auto party = [&](const char* field) { return partyField == QLatin1String(field) ? IntOrNull(partyId) : QStringLiteral("NULL"); };
    // itemNo counts stored rows, not grid rows. Grid rows [material, empty, material] with the
    // default hook give ItemNo 1 and 2, and a hook returning two stored rows uses two consecutive
    // numbers.
    for (const TStoredRow& stored : StoredRows(a, r))
      a.ExecSQL(QStringLiteral("insert into MDocumentDetail (BillId, ItemNo, MovementId, MaterialId, BatchId, StoreId, DebitCredit, VendorId, ClientId, "
                               "DepartmentId, ProjectId, EmployeeId, Amount, Cost, Price, DetailRemark) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16)")
                    .arg(Header.BillId)
                    .arg(++itemNo)
                    .arg(stored.MovementId)
                    .arg(material)
                    .arg(IntOrNull(v("BatchId")), IntOrNull(stored.StoreId), QuotedStr(stored.DebitCredit), party("VendorId"), party("ClientId"),
                         party("DepartmentId"), party("ProjectId"), FKind.HasEmployee ? QString::number(employeeId) : QStringLiteral("NULL"))
                    .arg(SqlNum(stored.Amount), FKind.StoresCost ? MoneyOrNull(v("Cost")) : QStringLiteral("NULL"), MoneyOrNull(v("Price")),
                         TextOrNull(v("DetailRemark").toString())));
  }
  // Average costs are updated only after every row is inserted.
  if (FKind.UpdatesAverageCost) UpdateAverageCosts(a, FDetail);
  // The code is derived from the id, so it can only be written after the insert has given one. An
  // existing bill gets the same code again on each save.
  Header.BillCode = FKind.Prefix + PadLeftZero(Header.BillId, 8);
  a.ExecSQL(QStringLiteral("update MDocument set BillCode=%1 where BillId=%2").arg(QuotedStr(Header.BillCode), QString::number(Header.BillId)));
}

void TBillDocument::Save() {
  // Posts a pending grid edit first, so the checks and the save see it.
  FDetail.Post();
  CheckValues();
  // Kept so that a failure restores the header, including a BillId assigned by the insert and the
  // defaults filled in below.
  const TBillHeader before = Header;
  // After Delete the dates are cleared, so rows typed afterwards become a bill dated today by the
  // current operator.
  if (!Header.BillDate.isValid() || !Header.CreateDate.isValid()) {
    // rows entered after a delete: a bill of today, by the operator
    const QDateTime now = Msg().Now();
    if (!Header.BillDate.isValid()) Header.BillDate = QDateTime(now.date(), QTime(0, 0));
    if (!Header.CreateDate.isValid()) Header.CreateDate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (Header.CreatorId <= 0 && App) Header.CreatorId = App->FOprID;
  }
  TDBAgent& a = Agent();
  try {
    RunStockAction(a, [&] {
      // Read before anything changes. It is empty for a new bill, which selects the "add" journal
      // entry instead of "modify".
      const QJsonObject stored = StoredBillSnapshot(a, Header.BillId);
      ClearData(a, FKind, Header.BillId);  // refuses the stored bill in a frozen period
      SaveData(a);
      CheckBillNotFrozen(a, Header.BillId);  // and the bill as it is now written
      PostStock(a);
      JournalBill(a, stored.isEmpty() ? QStringLiteral("新增单据") : QStringLiteral("修改单据"), FKind.Caption, Header.BillCode, stored,
                  StoredBillSnapshot(a, Header.BillId));
    }, QStringLiteral("保存单据"));
  } catch (...) {
    Header = before;  // a new bill stays new
    throw;
  }
  // the rows now belong to the stored bill; rows without a material were not stored
  const int cBill = FDetail.FieldIndex(QStringLiteral("BillId"));
  const int cMat = FDetail.FieldIndex(QStringLiteral("MaterialId"));
  // Walks backwards so that deleting a row does not shift the rows still to be visited.
  for (int r = FDetail.RecordCount() - 1; r >= 0; --r) {
    if (!FDetail.Value(r, cMat).isNull()) continue;
    FDetail.SetRecNo(r);
    FDetail.Delete();
  }
  // Stamps the stored bill's id into the grid's BillId column.
  for (int r = 0; r < FDetail.RecordCount(); ++r) FDetail.SetValue(r, cBill, Header.BillId);
  // The saved bill now counts as unchanged.
  Snapshot();
}

void TBillDocument::Delete() {
  if (Header.BillId > 0) {
    TDBAgent& a = Agent();
    // Copied before the action, so the delete uses a fixed id even though Header is reset
    // afterwards.
    const int billId = Header.BillId;
    RunStockAction(a, [&] {
      // posted is tested under the lock: nobody can post the bill between test and delete
      const QString code = a.GetFieldStr(QStringLiteral("MDocument"), QStringLiteral("BillId"), billId, QStringLiteral("BillCode"), {}, QString());
      // Falls back to the on-screen code when the stored row has none.
      if (IsBillPosted(a, FKind, code.isEmpty() ? Header.BillCode : code)) throw EKorvathError(QStringLiteral("已记账不能删除"));
      // The snapshot is journaled before anything is removed. Then the stock is reversed, and the
      // rows and finally the header are deleted.
      JournalBill(a, QStringLiteral("删除单据"), FKind.Caption, code.isEmpty() ? Header.BillCode : code, StoredBillSnapshot(a, billId), {});
      ReverseBillStock(a, billId);
      a.ExecSQL(QStringLiteral("delete from MDocumentDetail where BillId = %1").arg(billId));
      a.ExecSQL(QStringLiteral("delete from MDocument where BillId = %1").arg(billId));
    }, QStringLiteral("删除单据"));
  }
  // no bill on screen any more: not even its header values
  InitBill(TBillHeader());
  Header.BillDate = QDateTime();
  Header.CreateDate = QDateTime();
  Header.OperatorName.clear();
  Header.CreatorId = 0;
  // The empty screen counts as unchanged.
  Snapshot();
}

void TBillDocument::PostToAccounts() {
  // Does nothing for new bills and for kinds without an account.
  if (IsNew() || FKind.Account == TBillAccount::None) return;
  TDBAgent& a = Agent();
  RunStockAction(a, [&] {
    // Because None returned above, any non-Payable kind here creates a receivable.
    if (FKind.Account == TBillAccount::Payable) CreatePayable(a, Header.BillId);
    else CreateReceivable(a, Header.BillId);
    JournalNote(a, QStringLiteral("记账"), FKind.Caption, Header.BillCode);
  }, QStringLiteral("记账"));
}
