#pragma once
// MPType: Material types, arranged as a tree.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MPTYPE_COLUMNS(C) \
  C(TypeId,   Integer,     4, NotNull, IdentityKey, "") \
  C(TypeName, String,    255, NotNull, Plain,       "") \
  C(TopId,    Integer,     4, Null,    Plain,       "((0))") \
  C(SortNum,  Integer,     4, Null,    Plain,       "((0))") \
  C(Active,   Boolean,     1, Null,    Plain,       "((1))")

KORVATH_DECLARE_ENTITY(TMPTypeEntity, "MPType", "PK_MP_Type", KORVATH_MPTYPE_COLUMNS)
