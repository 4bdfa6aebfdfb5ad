/*
 * Holds the rules for payment and receipt bills. Each bill pays a partner's open payable or
 * receivable items in one or more lines. A TFinanceSide record of table, field and caption names
 * lets the same code serve both sides. TFinanceBill keeps the bill being edited: it loads the
 * header, lists the partner's items, allocates money to them and saves. The writes of a save or a
 * delete run inside one RunStockAction. Inside it, each item's paid total is first reduced by the
 * bill's old lines and then raised by its new ones, and the change is journalled. The file ends
 * with the descriptions and SQL of the item and bill reports.
 */
#include "FinanceLogic.h"
#include "TOpJournal.h"

#include <QJsonArray>

#include "KorvathApp.h"
#include "KorvathError.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TDBAgent.h"
#include "TMessages.h"
#include "TSqlDialect.h"

#include <QHash>

namespace {
TFinanceSide MakePaySide() {
  TFinanceSide s;
  s.FormClass = QStringLiteral("TfrmPay");
  s.Caption = QStringLiteral("付款单");
  s.Title = QStringLiteral("付   款   单");
  s.HeaderTable = QStringLiteral("FPay");
  s.DetailTable = QStringLiteral("FPayDetail");
  s.ItemTable = QStringLiteral("FPayable");
  s.MoneyField = QStringLiteral("PayMoney");
  s.ItemIdField = QStringLiteral("PayableId");
  s.ItemMoneyField = QStringLiteral("PayableMoney");
  s.ItemPaidField = QStringLiteral("PaidMoney");
  s.PartnerTable = QStringLiteral("Vendor");
  s.PartnerIdField = QStringLiteral("VendorId");
  s.PartnerNameField = QStringLiteral("VendorName");
  s.PartnerKind = biVendor;
  s.PartnerLabel = QStringLiteral("供应商：");
  s.PartnerEdit = QStringLiteral("edtVendor");
  s.PartnerButton = QStringLiteral("btnVendor");
  s.MoneyEdit = QStringLiteral("dbedtPayMoney");
  s.MoneyLabel = QStringLiteral("付款金额：");
  s.AutoBox = QStringLiteral("cbxAutoPay");
  s.AutoCaption = QStringLiteral("自动付款");
  s.GridTitles = {QStringLiteral("应付编号"), QStringLiteral("记账日期"), QStringLiteral("进仓单号"),
                  QStringLiteral("应付金额"), QStringLiteral("已款金额"), QStringLiteral("付款金额")};
  s.MoneyError = QStringLiteral("付款金额错误");
  s.PartnerError = QStringLiteral("供应商错误!");
  s.PaidItemError = QStringLiteral("已付款不删除单据！");
  s.Prefix = QStringLiteral("P");
  // Payment bills write no detail line with a zero amount. Receipt bills, below, write one line
  // for each listed item.
  s.WritesZeroLines = false;
  return s;
}

TFinanceSide MakeReceiveSide() {
  TFinanceSide s;
  s.FormClass = QStringLiteral("TfrmReceive");
  s.Caption = QStringLiteral("收款单");
  s.Title = QStringLiteral("收   款   单");
  s.HeaderTable = QStringLiteral("FReceive");
  s.DetailTable = QStringLiteral("FReceiveDetail");
  s.ItemTable = QStringLiteral("FReceivable");
  s.MoneyField = QStringLiteral("ReceiveMoney");
  s.ItemIdField = QStringLiteral("ReceivableId");
  s.ItemMoneyField = QStringLiteral("ReceivableMoney");
  s.ItemPaidField = QStringLiteral("ReceivedMoney");
  s.PartnerTable = QStringLiteral("Client");
  s.PartnerIdField = QStringLiteral("ClientId");
  s.PartnerNameField = QStringLiteral("ClientName");
  s.PartnerKind = biClient;
  s.PartnerLabel = QStringLiteral("客户：");
  s.PartnerEdit = QStringLiteral("edtClient");
  s.PartnerButton = QStringLiteral("btnClient");
  s.MoneyEdit = QStringLiteral("dbedtReceiveMoney");
  s.MoneyLabel = QStringLiteral("收款金额：");
  s.AutoBox = QStringLiteral("cbxAutoReceive");
  s.AutoCaption = QStringLiteral("自动收款");
  s.GridTitles = {QStringLiteral("应收编号"), QStringLiteral("记账日期"), QStringLiteral("出仓单号"),
                  QStringLiteral("应收金额"), QStringLiteral("收款金额"), QStringLiteral("收款金额")};
  s.MoneyError = QStringLiteral("收款金额错误");
  s.PartnerError = QStringLiteral("客户错误!");
  s.PaidItemError = QStringLiteral("已收款不删除单据！");
  s.Prefix = QStringLiteral("R");
  s.WritesZeroLines = true;
  return s;
}

// Turns a column value into a date whatever the driver returned: a QDateTime, a QDate, or text
// whose first ten characters are an ISO date. Other texts fall back to QVariant's own conversion,
// and null gives an invalid date.
QDate DateOf(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
  if (v.metaType().id() == QMetaType::QDate) return v.toDate();
  const QString text = v.toString();
  const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
  return d.isValid() ? d : v.toDateTime().date();
}

// The driver may return text. The seconds form is tried first, then ISO, then the date alone at
// midnight, so a value that is a date only still yields a usable time.
QDateTime DateTimeOf(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
  const QString text = v.toString();
  QDateTime dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
  if (!dt.isValid()) dt = QDateTime(DateOf(v), QTime(0, 0));
  return dt;
}

// ClearFinanceData changes items and lines that must be rolled back together, so it refuses to run
// without an open transaction.
void RequireTransaction(TDBAgent& agent) {
  if (!agent.FInTransaction) throw EKorvathError(QStringLiteral("内部错误：撤销分配必须在事务中进行！"));
}

// Four decimals, the same scale the SQL rounds to, so amounts keep their full precision as they go
// into the statements.
QString Money(TCurrency c) { return c.ToString(4); }
}  // namespace

// Built once on first call. FinanceSide and the report descriptions hand out pointers to these two
// objects, so those pointers stay valid.
const TFinanceSide& PaySide() {
  static const TFinanceSide s = MakePaySide();
  return s;
}

const TFinanceSide& ReceiveSide() {
  static const TFinanceSide s = MakeReceiveSide();
  return s;
}

// Returns null for a form class that is neither side.
const TFinanceSide* FinanceSide(const QString& formClass) {
  if (formClass == PaySide().FormClass) return &PaySide();
  if (formClass == ReceiveSide().FormClass) return &ReceiveSide();
  return nullptr;
}

QString FinanceBillCode(const TFinanceSide& side, int billId) { return side.Prefix + PadLeftZero(billId, 8); }

// Fills the lines in list order, each with at most its open amount, until the money is used up.
// Example: 150 over open amounts of 100, 80 and 30 gives 100, 50 and 0. No amount is set below
// zero.
void AutoAllocate(QList<TAllocationLine>& lines, TCurrency money) {
  TCurrency rest = money;
  for (TAllocationLine& l : lines) {
    const TCurrency open = l.Open();
    l.Amount = open < rest ? open : rest;
    if (l.Amount < TCurrency()) l.Amount = TCurrency();
    rest -= open;
    if (rest < TCurrency()) rest = TCurrency();
  }
}

// Undoes a stored bill. Each line's amount is taken back off its item's paid total, and then all
// the bill's lines are deleted. Example: an item paid 100 with a line of 30 returns to 70. Lines
// with zero money or without an item never changed an item and are skipped.
void ClearFinanceData(TDBAgent& agent, const TFinanceSide& side, int billId) {
  if (billId <= 0) return;
  RequireTransaction(agent);
  const TSqlDialect& d = agent.Dialect();
  // The paid totals are changed before the delete on the last line, because that delete removes
  // the rows this loop reads.
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select %1, %2 from %3 where BillId=%4")
                                                .arg(side.ItemIdField, side.MoneyField, side.DetailTable)
                                                .arg(billId))) {
    const TCurrency money = TCurrency::FromVariant(r.value(1));
    if (money.IsZero() || r.value(0).isNull()) continue;
    // four decimals, so nothing is lost on the way back
    agent.ExecSQL(QStringLiteral("update %1 set %2=round(%3-%4,4) where BillId=%5")
                      .arg(side.ItemTable, side.ItemPaidField, d.IfNull(side.ItemPaidField, QStringLiteral("0")), Money(money))
                      .arg(r.value(0).toInt()));
  }
  // The header row is left in place. Save rewrites it, and DeleteFinanceBill deletes it
  // afterwards.
  agent.ExecSQL(QStringLiteral("delete from %1 where BillId=%2").arg(side.DetailTable).arg(billId));
}

namespace {
// A stored payment or receipt as the journal keeps it: header columns and lines.
QJsonObject FinanceSnapshot(TDBAgent& agent, const TFinanceSide& side, int billId) {
  QJsonObject bill;
  // An empty object means no such bill. JournalFinance and Save read emptiness this way.
  if (billId <= 0) return bill;
  const QVariantMap header = JournalRowFields(agent, side.HeaderTable, QStringLiteral("BillId"), billId);
  if (header.isEmpty()) return bill;
  bill = QJsonObject::fromVariantMap(header);
  QJsonArray lines;
  for (const QSqlRecord& r : agent.ReadRows(QStringLiteral("select %1, %2 from %3 where BillId=%4 order by ItemNo")
                                                .arg(side.ItemIdField, side.MoneyField, side.DetailTable)
                                                .arg(billId)))
    lines.append(QJsonArray{r.value(0).toInt(), TCurrency::FromVariant(r.value(1)).ToString(4)});
  bill.insert(QStringLiteral("lines"), lines);
  return bill;
}

// A delete passes only before and a new bill passes only after. The bill code shown in the journal
// comes from after when there is one, else from before.
void JournalFinance(TDBAgent& agent, const QString& action, const TFinanceSide& side, const QJsonObject& before, const QJsonObject& after) {
  QJsonObject detail;
  if (!before.isEmpty()) detail.insert(QStringLiteral("before"), before);
  if (!after.isEmpty()) detail.insert(QStringLiteral("after"), after);
  const QJsonObject& bill = after.isEmpty() ? before : after;
  JournalNote(agent, action, side.Caption, bill.value(QStringLiteral("BillCode")).toString(), detail);
}
}  // namespace

// The snapshot is journalled first, because once the lines and header are gone there is nothing
// left to read. ClearFinanceData throws unless the agent is in a transaction, and here it runs
// inside the RunStockAction body.
void DeleteFinanceBill(TDBAgent& agent, const TFinanceSide& side, int billId) {
  if (billId <= 0) return;
  RunStockAction(
      agent,
      [&] {
        JournalFinance(agent, QStringLiteral("删除") + side.Caption, side, FinanceSnapshot(agent, side, billId), {});
        ClearFinanceData(agent, side, billId);
        agent.ExecSQL(QStringLiteral("delete from %1 where BillId=%2").arg(side.HeaderTable).arg(billId));
      },
      QStringLiteral("删除") + side.Caption);
}

// An open item may be deleted only while no bill line puts non-zero money on it. The check, the
// journal entry and both deletes run in one RunStockAction.
void DeleteOpenItem(TDBAgent& agent, const TFinanceSide& side, int itemId) {
  if (itemId <= 0) return;
  RunStockAction(
      agent,
      [&] {
        if (agent.RecordExist(QStringLiteral("select %1 from %2 where %1=%3 and %4<>0").arg(side.ItemIdField, side.DetailTable).arg(itemId).arg(side.MoneyField),
                              false))
          throw EKorvathError(side.PaidItemError);
        const QVariantMap item = JournalRowFields(agent, side.ItemTable, QStringLiteral("BillId"), itemId);
        JournalNote(agent, QStringLiteral("删除") + (side.ItemTable == QLatin1String("FPayable") ? QStringLiteral("应付账款") : QStringLiteral("应收账款")),
                    side.ItemTable == QLatin1String("FPayable") ? QStringLiteral("应付账款") : QStringLiteral("应收账款"),
                    item.value(QStringLiteral("BillCode")).toString(), JournalChange(item, {}));
        // lines that put nothing on the item go with it
        agent.ExecSQL(QStringLiteral("delete from %1 where %2=%3").arg(side.DetailTable, side.ItemIdField).arg(itemId));
        // The detail lines go first, so no line is left pointing to a deleted item.
        agent.ExecSQL(QStringLiteral("delete from %1 where BillId=%2").arg(side.ItemTable).arg(itemId));
      },
      QStringLiteral("删除") + (side.ItemTable == QLatin1String("FPayable") ? QStringLiteral("应付账款") : QStringLiteral("应收账款")));
}

// ---- TFinanceBill

TFinanceBill::TFinanceBill(const TFinanceSide& side, TDBAgent& agent) : FSide(side), FAgent(agent) {}

// Resets the object to an unsaved bill dated now. The creator is the logged-in operator, or 0 when
// there is no App, and the lookup gives an empty name when no operator matches.
void TFinanceBill::NewBill() {
  BillId = 0;
  BillCode.clear();
  const QDateTime now = Msg().Now();
  BillDate = now.date();
  PartnerName.clear();
  MoneyText.clear();
  Summary.clear();
  CreatorId = App ? App->FOprID : 0;
  CreateDate = now;
  OperatorName = FAgent.GetFieldStr(QStringLiteral("select OperatorName from PV_Operator where OperatorId=%1").arg(CreatorId), QString());
  Lines.clear();
}

// A non-positive or unknown id leaves a new bill and returns false, so the caller can tell that
// nothing was loaded.
bool TFinanceBill::LoadBill(int billId) {
  const QList<QSqlRecord> rows =
      billId > 0 ? FAgent.ReadRows(QStringLiteral("select * from %1 where BillId=%2").arg(FSide.HeaderTable).arg(billId)) : QList<QSqlRecord>();
  if (rows.isEmpty()) {
    NewBill();
    return false;
  }
  const QSqlRecord& r = rows.first();
  BillId = r.value(QStringLiteral("BillId")).toInt();
  BillCode = r.value(QStringLiteral("BillCode")).toString();
  BillDate = DateOf(r.value(QStringLiteral("BillDate")));
  Summary = r.value(QStringLiteral("Summary")).toString();
  MoneyText = TCurrency::FromVariant(r.value(FSide.MoneyField)).ToShortString();
  CreatorId = r.value(QStringLiteral("CreatorId")).toInt();
  CreateDate = DateTimeOf(r.value(QStringLiteral("CreateDate")));
  // A null creator gives an empty name, not a lookup for operator 0.
  OperatorName = r.value(QStringLiteral("CreatorId")).isNull()
                     ? QString()
                     : FAgent.GetFieldStr(QStringLiteral("select OperatorName from PV_Operator where OperatorId=%1").arg(CreatorId), QString());
  const QVariant partner = r.value(FSide.PartnerIdField);
  PartnerName = partner.isNull() ? QString()
                                 : FAgent.GetFieldStr(FSide.PartnerTable, FSide.PartnerIdField, partner.toInt(), FSide.PartnerNameField, {}, QString());
  // ListItems reads PartnerName and BillId, so it must come after both are filled.
  ListItems();
  return true;
}

// Returns 0 for an empty or unknown name. Save treats 0 as no partner.
int TFinanceBill::PartnerId(const QString& name) const {
  if (name.isEmpty()) return 0;
  return FAgent.GetFieldInt(FSide.PartnerTable, FSide.PartnerNameField, name, FSide.PartnerIdField, {}, 0);
}

void TFinanceBill::ListItems() {
  Lines.clear();
  const int partner = PartnerId(PartnerName);
  QString sql = QStringLiteral("select * from %1 where %2=%3").arg(FSide.ItemTable, FSide.PartnerIdField).arg(partner);
  // A new bill lists only items still partly open. A stored bill lists all of its partner's items,
  // so even items it has paid in full show up.
  if (IsNew()) sql += QStringLiteral(" and %1>%2").arg(FSide.ItemMoneyField, FSide.ItemPaidField);
  sql += QStringLiteral(" order by BillDate, BillId");
  // One bill may hold several lines for the same item, so their amounts are added per item. Each
  // line then starts with this stored amount.
  QHash<int, TCurrency> stored;
  if (!IsNew())
    for (const QSqlRecord& r : FAgent.ReadRows(QStringLiteral("select %1, %2 from %3 where BillId=%4")
                                                   .arg(FSide.ItemIdField, FSide.MoneyField, FSide.DetailTable)
                                                   .arg(BillId)))
      stored[r.value(0).toInt()] += TCurrency::FromVariant(r.value(1));
  for (const QSqlRecord& r : FAgent.ReadRows(sql)) {
    TAllocationLine l;
    l.Item = r;
    l.ItemId = r.value(QStringLiteral("BillId")).toInt();
    l.ItemMoney = TCurrency::FromVariant(r.value(FSide.ItemMoneyField));
    l.Paid = TCurrency::FromVariant(r.value(FSide.ItemPaidField));
    l.Stored = stored.value(l.ItemId);
    l.Amount = l.Stored;
    Lines << l;
  }
}

// Only a new bill is allocated automatically. Empty text counts as zero and sets every amount to
// 0. Text that does not parse returns false and leaves the lines unchanged.
bool TFinanceBill::AutoAllocateText(const QString& text) {
  if (!IsNew()) return false;
  TCurrency money;
  const QString t = text.trimmed();
  if (!t.isEmpty()) {
    bool ok = false;
    money = TCurrency::FromString(t, &ok);
    if (!ok) return false;
  }
  AutoAllocate(Lines, money);
  return true;
}

// An empty money field means zero. Text that does not parse, or a negative amount, throws the
// side's money error.
TCurrency TFinanceBill::HeaderMoney() const {
  const QString t = MoneyText.trimmed();
  if (t.isEmpty()) return {};
  bool ok = false;
  const TCurrency money = TCurrency::FromString(t, &ok);
  if (!ok || money < TCurrency()) throw EKorvathError(FSide.MoneyError);
  return money;
}

// Each line must lie between zero and its own limit, and the lines together may not exceed the
// header money. Example: header 100 with lines of 60 and 50 sums to 110, which throws.
void TFinanceBill::CheckMoney() const {
  TCurrency sum;
  for (const TAllocationLine& l : Lines) {
    if (l.Amount < TCurrency() || l.Amount > l.Limit()) throw EKorvathError(FSide.MoneyError);
    sum += l.Amount;
  }
  if (sum > HeaderMoney()) throw EKorvathError(FSide.MoneyError);
}

// All the checks and the partner lookup come before any write, so bad input fails without starting
// a stock action.
void TFinanceBill::Save() {
  CheckMoney();
  const TCurrency money = HeaderMoney();
  const int partner = PartnerId(PartnerName);
  if (partner == 0) throw EKorvathError(FSide.PartnerError);
  const TSqlDialect& d = FAgent.Dialect();
  // These are local copies. The object's BillId and BillCode change only after the whole action
  // succeeds, so a throw leaves the object as it was.
  int id = BillId;
  QString code = BillCode;
  const QString paid = d.IfNull(FSide.ItemPaidField, QStringLiteral("0"));
  const QString itemMoney = d.IfNull(FSide.ItemMoneyField, QStringLiteral("0"));
  RunStockAction(
      FAgent,
      [&] {
        // The stored state is taken before any change, both as the journal's before and to tell an
        // edit from a new bill.
        const QJsonObject stored = id > 0 ? FinanceSnapshot(FAgent, FSide, id) : QJsonObject();
        const QString values = QStringLiteral("BillDate=%1, %2=%3, Summary=%4, %5=%6")
                                   .arg(d.DateLiteral(BillDate), FSide.PartnerIdField)
                                   .arg(partner)
                                   .arg(QuotedStr(Summary), FSide.MoneyField, Money(money));
        if (id > 0) {
          // someone may have deleted the bill meanwhile: nothing to save it over
          if (!FAgent.RecordExist(QStringLiteral("select BillId from %1 where BillId=%2").arg(FSide.HeaderTable).arg(id), false))
            throw EKorvathError(QStringLiteral("该单据已被删除，不能保存！"));
          // The old allocations come off the items first, so re-adding the new lines does not
          // count any money twice.
          ClearFinanceData(FAgent, FSide, id);
          FAgent.ExecSQL(QStringLiteral("update %1 set %2 where BillId=%3").arg(FSide.HeaderTable, values, QString::number(id)));
        } else {
          FAgent.ExecSQL(QStringLiteral("insert into %1 (BillDate, %2, Summary, %3, CreatorId, CreateDate) values(%4, %5, %6, %7, %8, %9)")
                             .arg(FSide.HeaderTable, FSide.PartnerIdField, FSide.MoneyField, d.DateLiteral(BillDate), QString::number(partner),
                                  QuotedStr(Summary), Money(money), QString::number(CreatorId), d.DateLiteral(CreateDate)));
          // The code is derived from the new key, so it can be written only after the insert has
          // returned that key.
          id = FAgent.GetIdentity();
          if (id <= 0) throw EKorvathError(QStringLiteral("保存失败：取不到新单据的编号！"));
          code = FinanceBillCode(FSide, id);
          FAgent.ExecSQL(QStringLiteral("update %1 set BillCode=%2 where BillId=%3").arg(FSide.HeaderTable, QuotedStr(code), QString::number(id)));
        }
        int itemNo = 0;
        for (const TAllocationLine& l : Lines) {
          if (l.Amount.IsZero() && !FSide.WritesZeroLines) continue;
          FAgent.ExecSQL(QStringLiteral("insert into %1 (BillId, ItemNo, %2, %3) values(%4, %5, %6, %7)")
                             .arg(FSide.DetailTable, FSide.ItemIdField, FSide.MoneyField)
                             .arg(id)
                             .arg(++itemNo)
                             .arg(l.ItemId)
                             .arg(Money(l.Amount)));
          // A zero line does not change the item's paid total.
          if (l.Amount.IsZero()) continue;
          // the limit sits in the condition: money another user put on the item since it
          // was listed is counted, and the item of another partner is never touched
          FAgent.ExecSQL(QStringLiteral("update %1 set %2=round(%3+%4,4) where BillId=%5 and %6=%7 and round(%8-%3-%4,4)>=0")
                             .arg(FSide.ItemTable, FSide.ItemPaidField, paid, Money(l.Amount))
                             .arg(l.ItemId)
                             .arg(FSide.PartnerIdField)
                             .arg(partner)
                             .arg(itemMoney));
          // No updated row means the item is gone, belongs to another partner, or would be
          // overpaid. Example: item 100, paid 70, amount 40 gives round(100-70-40) = -10, which is
          // below zero, so no row changes and the save fails.
          if (FAgent.Query().numRowsAffected() != 1) throw EKorvathError(FSide.MoneyError);
        }
        // The journal's after is read back from the database, so it shows the codes and amounts as
        // they were stored.
        JournalFinance(FAgent, (stored.isEmpty() ? QStringLiteral("新增") : QStringLiteral("修改")) + FSide.Caption, FSide, stored,
                       FinanceSnapshot(FAgent, FSide, id));
      },
      QStringLiteral("保存") + FSide.Caption);
  // the lines now show what the database holds
  BillId = id;
  BillCode = code;
  for (TAllocationLine& l : Lines) {
    // Moves each item's paid total from the old stored amount to the new one. Example: paid 70,
    // stored 20, amount 30 gives 80. The lines then match the database without a reload.
    l.Paid = l.Paid - l.Stored + l.Amount;
    l.Stored = l.Amount;
  }
}

// An unsaved bill has nothing to delete. After the delete the object is reset to a new bill.
void TFinanceBill::Delete() {
  if (IsNew()) return;
  DeleteFinanceBill(FAgent, FSide, BillId);
  NewBill();
}

// ---- the lists

namespace {
// Item reports also carry a query for the payments against one item, filtered on the named detail
// field. Bill reports pass empty text, which turns that query off.
TFinanceReportDesc FinanceReport(const char* formClass, const char* caption, const char* select, const TFinanceSide& side, bool itemList,
                                 const char* detail, const char* detailField) {
  TFinanceReportDesc f;
  f.Report.FormClass = QString::fromUtf8(formClass);
  f.Report.Caption = QString::fromUtf8(caption);
  f.Report.SelectStr = QString::fromUtf8(select);
  f.Report.Dated = true;
  f.Report.OrderStr = QStringLiteral(" order by BillDate, BillId ");
  f.Report.HideEditButtons = false;
  f.Side = &side;
  f.ItemList = itemList;
  // 合计金额 adds up the open items' amounts, or the payments'
  f.Report.MoneyTotalField = itemList ? side.ItemMoneyField : side.MoneyField;
  f.DetailSelect = QString::fromUtf8(detail);
  f.DetailFilterField = QString::fromUtf8(detailField);
  return f;
}
}  // namespace

// Built once. FindFinanceReport returns pointers into this static list, so they stay valid for the
// rest of the program.
const QList<TFinanceReportDesc>& FinanceReportDescs() {
  static const QList<TFinanceReportDesc> descs = {
      FinanceReport("TfrmPayableReport", "应付账款",
                    "select FPayable.*, Vendor.VendorName from FPayable left join Vendor on FPayable.VendorId=Vendor.VendorId", PaySide(), true,
                    "select FPay.*, FPayDetail.PayMoney as PayDetailMoney from FPay left join FPayDetail on FPay.BillId=FPayDetail.BillId",
                    "PayableId"),
      FinanceReport("TfrmReceivableReport", "应收账款",
                    "select FReceivable.*, Client.ClientName from FReceivable left join Client on FReceivable.ClientId=Client.ClientId",
                    ReceiveSide(), true,
                    "select FReceive.*, FReceiveDetail.ReceiveMoney as ReceiveDetailMoney from FReceive left join FReceiveDetail on "
                    "FReceive.BillId=FReceiveDetail.BillId",
                    "ReceivableId"),
      FinanceReport("TfrmPayReport", "付款报表", "select FPay.*, Vendor.VendorName from FPay left join Vendor on FPay.VendorId=Vendor.VendorId",
                    PaySide(), false, "", ""),
      FinanceReport("TfrmReceiveReport", "收款报表",
                    "select FReceive.*, Client.ClientName from FReceive left join Client on FReceive.ClientId=Client.ClientId", ReceiveSide(),
                    false, "", ""),
  };
  return descs;
}

const TFinanceReportDesc* FindFinanceReport(const QString& formClass) {
  for (const TFinanceReportDesc& d : FinanceReportDescs())
    if (d.Report.FormClass == formClass) return &d;
  return nullptr;
}

// Example: the payable report with item 5 gives "…where PayableId=5 order by FPay.BillDate,
// FPay.BillId". The header table qualifies the order, since the joined tables share these column
// names.
QString FinanceDetailSQL(const TFinanceReportDesc& desc, int itemId) {
  if (desc.DetailSelect.isEmpty()) return {};
  const QString header = desc.Side->HeaderTable;
  return QStringLiteral("%1 where %2=%3 order by %4.BillDate, %4.BillId").arg(desc.DetailSelect, desc.DetailFilterField).arg(itemId).arg(header);
}

QString FinanceReportSQL(const TFinanceReportDesc& desc, const QString& userFilter, const TSqlDialect& dialect, const QDate& today) {
  // The default date range is the calendar month that contains today.
  return ComposeReportSQL(desc.Report, userFilter, dialect, FirstDayOfMonth(today), LastDayOfMonth(today));
}
