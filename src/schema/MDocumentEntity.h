#pragma once
// MDocument: Header of every stock document (bill).
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MDOCUMENT_COLUMNS(C) \
  C(BillId,     Integer,     4, NotNull, IdentityKey, "") \
  C(BillCode,   String,     50, Null,    Plain,       "") \
  C(BillDate,   TDateTime,   8, NotNull, Plain,       "") \
  C(MainRemark, String,     50, Null,    Plain,       "") \
  C(CreatorId,  Integer,     4, NotNull, Plain,       "") \
  C(CreateDate, TDateTime,   8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TMDocumentEntity, "MDocument", "PK_MDocument", KORVATH_MDOCUMENT_COLUMNS)
