#pragma once
// PV_RolePrivilege: Privileges of each role.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_ROLEPRIVILEGE_COLUMNS(C) \
  C(RPId,        Integer,     4, NotNull, IdentityKey, "") \
  C(RoleId,      Integer,     4, NotNull, Plain,       "") \
  C(PrivilegeId, Integer,     4, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_RolePrivilegeEntity, "PV_RolePrivilege", "PK_PV_RolePrivilege", KORVATH_PV_ROLEPRIVILEGE_COLUMNS)
