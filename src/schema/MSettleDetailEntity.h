#pragma once
// MSettleDetail: Settled quantities per material and batch.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MSETTLEDETAIL_COLUMNS(C) \
  C(DetailId,   Integer,     4, NotNull, IdentityKey, "") \
  C(SettleId,   Integer,     4, NotNull, Plain,       "") \
  C(MaterialId, Integer,     4, NotNull, Plain,       "") \
  C(BatchId,    Integer,     4, Null,    Plain,       "") \
  C(Amount,     Double,      8, Null,    Plain,       "") \
  C(Cost,       Currency,    8, Null,    Plain,       "") \
  C(LastAmount, Double,      8, Null,    Plain,       "") \
  C(InAmount,   Double,      8, Null,    Plain,       "") \
  C(OutAmount,  Double,      8, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TMSettleDetailEntity, "MSettleDetail", "PK_MStockSettleDetail", KORVATH_MSETTLEDETAIL_COLUMNS)
