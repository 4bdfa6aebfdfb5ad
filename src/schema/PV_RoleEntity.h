#pragma once
// PV_Role: Roles.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_ROLE_COLUMNS(C) \
  C(RoleId,   Integer,     4, NotNull, IdentityKey, "") \
  C(RoleName, String,    255, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_RoleEntity, "PV_Role", "PK_PV_Role", KORVATH_PV_ROLE_COLUMNS)
