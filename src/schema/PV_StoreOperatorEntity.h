#pragma once
// PV_StoreOperator: Stores each operator may use.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_STOREOPERATOR_COLUMNS(C) \
  C(SOId,       Integer,     4, NotNull, IdentityKey, "") \
  C(StoreId,    Integer,     4, NotNull, Plain,       "") \
  C(OperatorId, Integer,     4, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_StoreOperatorEntity, "PV_StoreOperator", "PK_PV_StoreOperator", KORVATH_PV_STOREOPERATOR_COLUMNS)
