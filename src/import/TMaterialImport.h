#pragma once
// The material import: a sheet whose first row holds the headings (in any order; columns
// the import does not know are left alone) becomes materials. Units, types, models,
// brands and stores named in it are found by name or created; an opening quantity per
// store is recorded as the settlement of the month before the import. Each row is one
// transaction: a row that fails leaves nothing of itself behind, earlier rows stay.
#include "TSheetFile.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class TDBAgent;

// One problem of the sheet: its row as the spreadsheet numbers it (the headings are row
// 1), the heading of its column (empty for the row as a whole) and what is wrong.
struct TImportProblem {
  int Row = 0;
  QString Column;
  QString What;
  QString Text() const;  // "第3行 重量：“abc”不是数字！"
};

struct TImportResult {
  int Imported = 0;     // materials written
  int Skipped = 0;      // rows without a name, and names with their spec already there
  bool Stopped = false; // a row stopped the import
  QString StopMessage;  // what the user is told
  QList<int> OpeningStores;  // stores that got opening stock (ids)
  QList<int> NewStores;      // stores the import created (ids)
};

class TMaterialImport {
public:
  TMaterialImport(TDBAgent& agent, TSheetRows sheet);

  // The headings the import reads, in the order of the material editor.
  static const QStringList& Headings();
  // The settlement period that holds opening stock: the month before `today`, yyyymm.
  static int OpeningPeriod(const QDate& today);

  // The data rows (the sheet less its heading row).
  int RowCount() const { return int(FSheet.size()) - 1; }

  // Every rule over the whole sheet, without writing anything: every problem at once.
  QList<TImportProblem> Check();
  // Imports row by row; `progress(done, total)` is called after each row. The operator
  // and the clock come from App and the message service.
  TImportResult Run(const std::function<void(int, int)>& progress = {});

private:
  TImportResult RunRows(const std::function<void(int, int)>& progress);
  struct TRow;
  bool Parse(int index, TRow& row, QList<TImportProblem>& problems) const;
  static QString DupKey(const QString& name, const QString& spec);
  void LoadExisting();
  bool StoreRefused(const QString& storeName, int period);
  // An existing store that is not one of the operator's (a new one is made his).
  bool StoreForbidden(const QString& storeName);
  static QString StoreForbiddenText(const QString& storeName);  // 您无权操作：<name>
  int FindOrCreate(const QString& table, const QString& name, bool tree, QHash<QString, int>& pending);
  void ImportRow(const TRow& row, int period, const QDateTime& now, TImportResult& result);
  // "物料编码“A001”已被其他物料使用！" when the row's code or barcode is another
  // material's (in the database or an earlier row of the sheet); empty when free.
  QString TakenCode(const TRow& row, QString* heading = nullptr) const;
  void TakeCodes(const TRow& row, int sheetRow);

  TDBAgent& FAgent;
  TSheetRows FSheet;
  QHash<QString, int> FColumns;   // heading → column index
  QSet<QString> FExisting;        // name + spec of the materials there are
  QHash<QString, QHash<QString, int>> FCodes;  // heading (物料编码, 条形码) → code → sheet row (0: the database)
  QHash<QString, QHash<QString, int>> FIds;  // table → name → id, of committed rows
  QHash<QString, bool> FStoreRefused;        // store name → refused
  QHash<int, int> FSettleIds;                // store id → opening settlement, committed
};
