#pragma once
// MStock: Stock on hand per store, material and batch.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MSTOCK_COLUMNS(C) \
  C(StockId,    Integer,     4, NotNull, IdentityKey, "") \
  C(StoreId,    Integer,     4, NotNull, Plain,       "") \
  C(MaterialId, Integer,     4, NotNull, Plain,       "") \
  C(BatchId,    Integer,     4, Null,    Plain,       "") \
  C(Amount,     Double,      8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMStockEntity, "MStock", "PK_MStock", KORVATH_MSTOCK_COLUMNS)
