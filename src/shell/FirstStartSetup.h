#pragma once
// What the setup window (设置向导) asks a new firm, without the window: the firm's name,
// address and telephone (the user values of 参数设置), a password for Admin, the first
// stores and a small example set to try the program with. Each step is a user action of
// its own; a refused step raises EKorvathError with the message and leaves the database
// and the ini file as they were.
#include "TDBAgent.h"

#include <QList>
#include <QString>
#include <QStringList>

// A database nobody has started working in: no store, no material, and Admin still
// logs in without a password. Only such a database shows the setup at start.
bool IsNewDatabase(TDBAgent& agent);

struct TFirmInfo {
  QString Name, Address, Phone;
};
// Writes UserName, UserAddress and UserPhone of section "Parameter" (trimmed) and the
// settings object; nothing changes when the ini file cannot be written.
void SaveFirmInfo(const TFirmInfo& firm);

// Sets Admin's password through the operator rules (confirmation must match). An empty
// password with an empty confirmation changes nothing and returns false.
bool SetAdministratorPassword(TDBAgent& agent, const QString& password, const QString& confirmation);

// The store names typed one per line: trimmed, empty lines dropped.
QStringList StoreNamesOf(const QString& lines);
// Adds the stores in one transaction, each granted to the logged-in operator (who then
// sees it at once). A name used twice, or by an existing store, is refused with
// "仓库【<名称>】已存在！" and none is added. Returns the new ids.
QList<int> AddStores(TDBAgent& agent, const QStringList& names);

// The example set: units, a type, materials, a vendor, a client and one goods receipt
// into the first store (a store "示例仓库" is made when there is none), written in one
// transaction under the stock lock with its stock. 初始化 removes all of it.
struct TExampleSet {
  int StoreId = 0, TypeId = 0, VendorId = 0, ClientId = 0, BillId = 0;
  QList<int> UnitIds, MaterialIds;
};
TExampleSet LoadExampleSet(TDBAgent& agent);
// The example materials: name, code, unit, warning level, received quantity, price.
struct TExampleMaterial {
  const char* Name;
  const char* Code;
  const char* Unit;
  double MinStock;
  double Amount;
  const char* Price;
};
const QList<TExampleMaterial>& ExampleMaterials();
inline QString ExampleVendorName() { return QStringLiteral("示例五金供应商"); }
inline QString ExampleClientName() { return QStringLiteral("示例客户"); }
inline QString ExampleStoreName() { return QStringLiteral("示例仓库"); }
