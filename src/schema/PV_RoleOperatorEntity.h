#pragma once
// PV_RoleOperator: Roles of each operator.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_ROLEOPERATOR_COLUMNS(C) \
  C(ROId,       Integer,     4, NotNull, IdentityKey, "") \
  C(RoleId,     Integer,     4, NotNull, Plain,       "") \
  C(OperatorId, Integer,     4, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_RoleOperatorEntity, "PV_RoleOperator", "PK_PV_RoleOperator", KORVATH_PV_ROLEOPERATOR_COLUMNS)
