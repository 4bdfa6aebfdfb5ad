#pragma once
// MStore: Stores (warehouses), arranged as a tree.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MSTORE_COLUMNS(C) \
  C(StoreId,   Integer,     4, NotNull, IdentityKey, "") \
  C(StoreName, String,    255, NotNull, Plain,       "") \
  C(TopId,     Integer,     4, Null,    Plain,       "((0))") \
  C(SortNum,   Integer,     4, Null,    Plain,       "((0))") \
  C(Active,    Boolean,     1, Null,    Plain,       "((1))")

KORVATH_DECLARE_ENTITY(TMStoreEntity, "MStore", "PK_Store", KORVATH_MSTORE_COLUMNS)
