#pragma once
// Every entity of the catalogue, and the catalogue as a list.
//
// Table and column names for hand-written SQL come from the entity classes:
//   TMStockEntity::tn()          "MStock"
//   TMStockEntity::fnStoreId()   "StoreId"
//   TMStockEntity::keyname()     "PK_MStock"
//   TMStockEntity::keys()        {"StockId"}
//   TMStockEntity::idxAmount     the column's index (GetFloatByIndex and kin)
// A row: TMStockEntity e(DM->DBAgent()); e.SetStoreId(1); ... e.Save(); e.StockId().
#include "ClientEntity.h"
#include "DepartmentEntity.h"
#include "EmployeeEntity.h"
#include "FPayableEntity.h"
#include "FPayEntity.h"
#include "FPayDetailEntity.h"
#include "FReceivableEntity.h"
#include "FReceiveEntity.h"
#include "FReceiveDetailEntity.h"
#include "MaterialEntity.h"
#include "MBatchEntity.h"
#include "MDocumentEntity.h"
#include "MDocumentDetailEntity.h"
#include "MMovementEntity.h"
#include "MPBrandEntity.h"
#include "MPModelEntity.h"
#include "MPTypeEntity.h"
#include "MPUnitEntity.h"
#include "MSettleEntity.h"
#include "MSettleDetailEntity.h"
#include "MStockEntity.h"
#include "MStoreEntity.h"
#include "ProjectEntity.h"
#include "PV_FormEntity.h"
#include "PV_OperatorEntity.h"
#include "PV_PrivilegeEntity.h"
#include "PV_RoleEntity.h"
#include "PV_RoleOperatorEntity.h"
#include "PV_RolePrivilegeEntity.h"
#include "PV_StoreOperatorEntity.h"
#include "VendorEntity.h"

#include <QList>

// The 31 tables in the order in which a new database creates them.
const QList<const TEntityMeta*>& CatalogueTables();
// A table of the catalogue by name (letter case ignored), or nullptr.
const TEntityMeta* CatalogueTable(const QString& tableName);
