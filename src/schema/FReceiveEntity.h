#pragma once
// FReceive: Receipts from clients.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_FRECEIVE_COLUMNS(C) \
  C(BillId,       Integer,     4, NotNull, IdentityKey, "") \
  C(BillCode,     String,     50, Null,    Plain,       "") \
  C(BillDate,     TDateTime,   8, NotNull, Plain,       "") \
  C(ClientId,     Integer,     4, Null,    Plain,       "") \
  C(Summary,      String,    100, Null,    Plain,       "") \
  C(ReceiveMoney, Currency,    8, Null,    Plain,       "") \
  C(CreatorId,    Integer,     4, NotNull, Plain,       "") \
  C(CreateDate,   TDateTime,   8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TFReceiveEntity, "FReceive", "PK_FReceive", KORVATH_FRECEIVE_COLUMNS)
