#pragma once
// MPModel: Models.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MPMODEL_COLUMNS(C) \
  C(ModelId,   Integer,     4, NotNull, IdentityKey, "") \
  C(ModelName, String,    255, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMPModelEntity, "MPModel", "PK_MPModel", KORVATH_MPMODEL_COLUMNS)
