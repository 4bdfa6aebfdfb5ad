/*
 * Keeps every catalogue table's entity metadata in one fixed order and looks a table up by name.
 * CreateCatalogueTables creates the tables in this order.
 */
#include "Entities.h"

// Thirty-one entries, ordered by entity class name, built once and returned by reference.
const QList<const TEntityMeta*>& CatalogueTables() {
  static const QList<const TEntityMeta*> tables{
      &TClientEntity::Meta(),          &TDepartmentEntity::Meta(),       &TEmployeeEntity::Meta(),
      &TFPayableEntity::Meta(),        &TFPayEntity::Meta(),             &TFPayDetailEntity::Meta(),
      &TFReceivableEntity::Meta(),     &TFReceiveEntity::Meta(),         &TFReceiveDetailEntity::Meta(),
      &TMaterialEntity::Meta(),        &TMBatchEntity::Meta(),           &TMDocumentEntity::Meta(),
      &TMDocumentDetailEntity::Meta(), &TMMovementEntity::Meta(),        &TMPBrandEntity::Meta(),
      &TMPModelEntity::Meta(),         &TMPTypeEntity::Meta(),           &TMPUnitEntity::Meta(),
      &TMSettleEntity::Meta(),         &TMSettleDetailEntity::Meta(),    &TMStockEntity::Meta(),
      &TMStoreEntity::Meta(),          &TProjectEntity::Meta(),          &TPV_FormEntity::Meta(),
      &TPV_OperatorEntity::Meta(),     &TPV_PrivilegeEntity::Meta(),     &TPV_RoleEntity::Meta(),
      &TPV_RoleOperatorEntity::Meta(), &TPV_RolePrivilegeEntity::Meta(), &TPV_StoreOperatorEntity::Meta(),
      &TVendorEntity::Meta()};
  return tables;
}

const TEntityMeta* CatalogueTable(const QString& tableName) {
  for (const TEntityMeta* m : CatalogueTables())
    if (m->TableName().compare(tableName.trimmed(), Qt::CaseInsensitive) == 0) return m;
  return nullptr;
}
