#pragma once
// One bill on screen, without the window: its header, its rows, and the load, save,
// delete and 记账 protocols. Every write runs as one transaction under the stock lock;
// a failed save or delete leaves the document (and the database) exactly as before.
#include "BillKinds.h"
#include "TDBAgent.h"
#include "TMemTable.h"

#include <QDateTime>
#include <QObject>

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
  bool operator==(const TBillHeader&) const = default;
};

// The detail columns of a bill: the stored row, the material columns and the
// calculated ones.
void MakeBillDetailTable(TMemTable& table);

class TBillDocument : public QObject {
  Q_OBJECT
public:
  explicit TBillDocument(const TBillKind& kind, QObject* parent = nullptr);
  const TBillKind& Kind() const { return FKind; }

  TBillHeader Header;
  TMemTable* Detail() { return &FDetail; }
  const TMemTable* Detail() const { return &FDetail; }

  // A new, empty bill (date today, creator the operator, remembered store).
  void InitBill(const QString& storeName = {});
  // Loads a stored bill; a missing id gives a new bill. Returns whether it was found.
  bool LoadData(int billId);
  // Save protocol: reverse and delete what was stored, write header and rows, post the
  // stock. Throws with the user's message; on failure nothing changes.
  void Save();
  // Delete protocol (after the caller's question). Refuses posted bills.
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

private:
  void SaveData(TDBAgent& agent);
  void CheckRows(TDBAgent& agent);
  int ResolveMovement(TDBAgent& agent);

  const TBillKind& FKind;
  TMemTable FDetail;
  TBillHeader FSavedHeader;
  bool FModified = false;
};
