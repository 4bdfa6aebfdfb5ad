#pragma once
// MSettle: Month-end settlements, one per store and period.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MSETTLE_COLUMNS(C) \
  C(SettleId,   Integer,     4, NotNull, IdentityKey, "") \
  C(StoreId,    Integer,     4, NotNull, Plain,       "") \
  C(Period,     Integer,     4, NotNull, Plain,       "") \
  C(CreatorId,  Integer,     4, NotNull, Plain,       "") \
  C(CreateDate, TDateTime,   8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMSettleEntity, "MSettle", "PK_MStockSettle", KORVATH_MSETTLE_COLUMNS)
