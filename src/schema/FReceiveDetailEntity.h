#pragma once
// FReceiveDetail: Lines of a receipt: which receivable is settled by how much.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_FRECEIVEDETAIL_COLUMNS(C) \
  C(DetailId,     Integer,     4, NotNull, IdentityKey, "") \
  C(BillId,       Integer,     4, NotNull, Plain,       "") \
  C(ItemNo,       Integer,     4, NotNull, Plain,       "") \
  C(ReceivableId, Integer,     4, NotNull, Plain,       "") \
  C(ReceiveMoney, Currency,    8, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TFReceiveDetailEntity, "FReceiveDetail", "PK_FReceiveDetail", KORVATH_FRECEIVEDETAIL_COLUMNS)
