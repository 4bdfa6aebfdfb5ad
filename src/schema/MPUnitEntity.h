#pragma once
// MPUnit: Units of measure.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MPUNIT_COLUMNS(C) \
  C(UnitId,   Integer,     4, NotNull, IdentityKey, "") \
  C(UnitName, String,      8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMPUnitEntity, "MPUnit", "PK_MP_Unit", KORVATH_MPUNIT_COLUMNS)
