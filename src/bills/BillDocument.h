#pragma once
// One bill on screen, without the window: its header, its rows, and the load, save,
// delete and 记账 protocols. Every write runs as one transaction under the stock lock;
// a failed save or delete leaves the document (and the database) exactly as before.
#include "BillKinds.h"
#include "TCurrency.h"
#include "TDBAgent.h"
#include "TMemTable.h"

#include <QDateTime>
#include <QObject>
#include <QSqlRecord>

struct TBillHeader {
  int BillId = 0;
  QString BillCode;
  QDateTime BillDate;
  QString MainRemark;
  int CreatorId = 0;
  QDateTime CreateDate;
  QString OperatorName;
  // names typed or picked in the header boxes
  QString StoreName;
  QString PartyName;     // vendor, client, project or department
  QString MovementName;  // goods issue
  QString EmployeeName;  // project and department bills
  QString ToStoreName;   // the transfer's receiving store
  bool operator==(const TBillHeader&) const = default;
};

// The detail columns of a bill: the stored row, the material columns and the
// calculated ones.
void MakeBillDetailTable(TMemTable& table);

// One MDocumentDetail row written for a grid row; the other columns (material, batch,
// party, employee, price, cost, remark) come from the grid row and the header.
struct TStoredRow {
  int MovementId = 0;
  int StoreId = 0;
  QString DebitCredit;
  double Amount = 0;
};

class TBillDocument;
// The document of a kind: its descriptor's factory, else the plain TBillDocument.
TBillDocument* CreateBillDocument(const TBillKind& kind, QObject* parent = nullptr);

class TBillDocument : public QObject {
  Q_OBJECT
public:
  explicit TBillDocument(const TBillKind& kind, QObject* parent = nullptr);
  ~TBillDocument() override = default;
  const TBillKind& Kind() const { return FKind; }

  TBillHeader Header;
  TMemTable* Detail() { return &FDetail; }
  const TMemTable* Detail() const { return &FDetail; }

  // A new, empty bill (date today, creator the operator, remembered store).
  void InitBill(const QString& storeName = {});
  // A new bill whose header starts with the remembered values (store, movement, party,
  // receiving store of `remembered`); the bill counts as unchanged with them.
  void InitBill(const TBillHeader& remembered);
  // Loads a stored bill; a missing id gives a new bill. Returns whether it was found.
  bool LoadData(int billId);
  // Save protocol: reverse and delete what was stored, write header and rows, post the
  // stock. Throws with the user's message; on failure nothing changes.
  void Save();
  // Delete protocol (after the caller's question). Refuses posted bills, tested inside
  // the transaction under the stock lock. Afterwards the document holds no bill.
  void Delete();
  // 记账: the payable or receivable of a saved, unposted bill.
  void PostToAccounts();
  bool IsPosted();
  bool IsNew() const { return Header.BillId == 0; }
  // Unsaved changes: header edits, row edits since the last load or save.
  bool Modified() const { return FModified || Header != FSavedHeader; }
  void SetModified() { FModified = true; }

  // Reverses the stored bill's stock and deletes its rows (bill lists use it too).
  static void ClearData(TDBAgent& agent, const TBillKind& kind, int billId);
  // Whether a stored bill has its payable/receivable.
  static bool IsBillPosted(TDBAgent& agent, const TBillKind& kind, const QString& billCode);
  // Id of a header name in its table by exact match; 0 when there is none.
  static int LookupId(TDBAgent& agent, const QString& table, const QString& idField, const QString& nameField, const QString& name);

  // The money total of the rows (Σ MoneySubtotal), exact to the ten-thousandth.
  TCurrency MoneyTotal() const;

protected:
  // ---- the seams of the kinds whose rows differ
  // The stored rows of one grid row (default: one row with the kind's movement and
  // direction, the row's store and amount). The transfer gives two, the count picks
  // its movement by the sign.
  virtual QList<TStoredRow> StoredRows(TDBAgent& agent, int gridRow);
  // The stock test before anything is written (default: CheckDetailStock when the
  // kind tests stock).
  virtual void CheckStock(TDBAgent& agent);
  // Posts the stock of the saved bill (default: PostDetailStock over the grid rows in
  // the kind's direction). Runs inside the save's transaction.
  virtual void PostStock(TDBAgent& agent);
  // Whether a stored row becomes a grid row on load (default: every row); it sees every
  // stored row, so it may also take header values from the rows it leaves out.
  virtual bool KeepLoadedRow(const QSqlRecord& row);
  // Adjusts a grid row just copied from its stored row (default: nothing).
  virtual void LoadedRow(int gridRow);

  // values resolved by the save, for the seams
  int Movement() const { return FMovement; }
  int ReceivingStoreId() const { return FReceivingStoreId; }

private:
  void SaveData(TDBAgent& agent);
  void CheckRows(TDBAgent& agent);
  void CheckValues() const;
  int ResolveMovement(TDBAgent& agent);
  void Snapshot();

  const TBillKind& FKind;
  TMemTable FDetail;
  TBillHeader FSavedHeader;
  bool FModified = false;
  int FMovement = 0;
  int FReceivingStoreId = 0;
};
