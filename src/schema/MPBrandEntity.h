#pragma once
// MPBrand: Brands.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MPBRAND_COLUMNS(C) \
  C(BrandId,   Integer,     4, NotNull, IdentityKey, "") \
  C(BrandName, String,    255, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMPBrandEntity, "MPBrand", "PK_MP_Brand", KORVATH_MPBRAND_COLUMNS)
