#pragma once
// The documents of the kinds whose stored rows differ from one row per grid row in the
// kind's direction: the transfer (a pair of rows per grid row, out of the row's store
// and into the receiving store) and the stock count (the direction by the sign of the
// difference; a shortage is stored as 702/"H" with the quantity without its sign).
#include "BillDocument.h"

class TMatTransferDocument : public TBillDocument {
  Q_OBJECT
public:
  using TBillDocument::TBillDocument;

protected:
  QList<TStoredRow> StoredRows(TDBAgent& agent, int gridRow) override;
  // Out of every row's own store, into the receiving store.
  void PostStock(TDBAgent& agent) override;
  // Only the outgoing rows are grid rows; the incoming ones name the receiving store.
  bool KeepLoadedRow(const QSqlRecord& row) override;
};

class TMatCheckDocument : public TBillDocument {
  Q_OBJECT
public:
  using TBillDocument::TBillDocument;

protected:
  QList<TStoredRow> StoredRows(TDBAgent& agent, int gridRow) override;
  // A stored shortage is shown as the negative difference it was entered as.
  void LoadedRow(int gridRow) override;
};

// The document of a kind listed above; nullptr for the other kinds.
TBillDocument* MakeKindDocument(const TBillKind& kind, QObject* parent);
