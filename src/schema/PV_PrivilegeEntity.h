#pragma once
// PV_Privilege: Privileges of a form, such as "打开".
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_PRIVILEGE_COLUMNS(C) \
  C(PrivilegeId,   Integer,     4, NotNull, IdentityKey, "") \
  C(FormId,        Integer,     4, NotNull, Plain,       "") \
  C(PrivilegeName, String,    255, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_PrivilegeEntity, "PV_Privilege", "PK_PV_Privilege", KORVATH_PV_PRIVILEGE_COLUMNS)
