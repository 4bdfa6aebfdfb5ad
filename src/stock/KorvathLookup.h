#pragma once
// Lookup helpers shared by bills and other windows (the parts without a window):
// the kinds of master data a picker offers and their queries, a material's data for a
// bill row, and the operator's right on a store. The pickers that show the selector
// (SelectBaseInfo, SelectMaterial) are in masterdata/KorvathPickers.h.
#include "QXUtils.h"
#include "TCurrency.h"

#include <QString>
#include <QStringList>
#include <QVariant>

enum TBaseInfo {
  biEmployee,
  biDepartment,
  biVendor,
  biClient,
  biStore,
  biMovement,
  biMaterial,
  biMaterialType,
  biModel,
  biUnit,
  biBrand,
  biProject
};

struct TMaterialInfo {
  int MaterialId = 0;
  QString MaterialCode;
  QString MaterialName;
  QString ModelName;
  QString Barcode;
  QString UnitName;
  TCurrency PurchasePrice;
  TCurrency StandardCost;
  TCurrency AverageCost;
  TCurrency RetailPrice;
  TCurrency MassPrice;
  double Weight = 0;
  QString Spec;
  QString Element;
  int BatchId = 0;  // 0: no batch
  int Unit2Id = 0;
  double Unit2Rate = 0;
};

// The picker's query of a kind, kept in its three parts so that no condition text can
// change where the statement is cut. The condition is used only by the kinds that take
// one (vendor, movement type, material); a blank one lists every row. Caption: the
// kind's default ("员工", "部门", …). Kinds without a picker (material type, model,
// unit, brand) throw EKorvathError.
struct TBaseInfoQuery {
  TSQLText sql;
  QString caption;
};
TBaseInfoQuery BaseInfoQuery(TBaseInfo kind, const QString& where);
bool BaseInfoHasPicker(TBaseInfo kind);

// The condition of the material picker for a bill column and its current value:
// "(<column> LIKE '%<value>%' ESCAPE … OR <column> IS NULL)", the value quoted and its
// %, _ and \ matching only themselves (the dialect's ContainsLike). A NULL value counts
// as empty. The column must be a plain column name.
class TSqlDialect;
class TDBAgent;
class QSqlRecord;
QString MaterialPickerCondition(const TSqlDialect& dialect, const QString& column, const QVariant& value);
// The same in the dialect of the data module's connection (SQLite's when none is open).
QString MaterialPickerCondition(const QString& column, const QVariant& value);
// The material of a picker's result lines (MaterialCode and ModelName are not taken;
// a number that does not parse gives 0). An empty result gives MaterialId 0.
TMaterialInfo MaterialInfoFromSelection(const QStringList& lines);

// The value of a "name=value" line list by name (letter case ignored); empty if none.
QString SelectionValue(const QStringList& lines, const QString& name);

// One material's data (every field but BatchId) from vwMat; MaterialId 0 when the
// material does not exist.
TMaterialInfo GetMaterialInfo(int materialId);
// A material's data from a row of vwMat.
TMaterialInfo MaterialInfoFromRecord(const QSqlRecord& row);
// The material whose vwMat column field (MaterialId, Barcode, MaterialCode, MaterialName or
// ModelName) equals value, when exactly one does; MaterialId 0 otherwise. One prepared
// statement, so a scan at the till costs the search alone.
TMaterialInfo FindMaterialInfo(TDBAgent& agent, const QString& field, const QVariant& value);

// The stores the logged-in operator may use (App->FAuthorizedStores, read at login and
// after his own rights change), in the session's order. Every store picker, store tree,
// report and the import offer or show only these.
QList<int> OperatorStoreIds();
bool StoreInSight(int storeId);
// "<column> in (<ids>)" for the operator's stores; "1=0" when he may use none.
QString OperatorStoreCondition(const QString& column);

// True when the store is one of the operator's stores (App->FAuthorizedStores).
// Otherwise false, or with raise set EKorvathError "您无权操作：" + the store's name.
bool CheckStoreRight(int storeId, bool raise);
