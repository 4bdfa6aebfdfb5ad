#pragma once
// MBatch: Batches of a material.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MBATCH_COLUMNS(C) \
  C(BatchId,        Integer,     4, NotNull, IdentityKey, "") \
  C(MaterialId,     Integer,     4, NotNull, Plain,       "") \
  C(ProductionDate, TDateTime,   8, Null,    Plain,       "") \
  C(ValidityDate,   TDateTime,   8, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TMBatchEntity, "MBatch", "PK_Batch", KORVATH_MBATCH_COLUMNS)
