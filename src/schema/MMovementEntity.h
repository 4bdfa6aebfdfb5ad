#pragma once
// MMovement: Movement types of document lines; the key is assigned, not generated.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MMOVEMENT_COLUMNS(C) \
  C(MovementId,   Integer,     4, NotNull, Key,         "") \
  C(MovementName, String,     50, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMMovementEntity, "MMovement", "PK_Table_1", KORVATH_MMOVEMENT_COLUMNS)
