#pragma once
// FPayDetail: Lines of a payment: which payable is settled by how much.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_FPAYDETAIL_COLUMNS(C) \
  C(DetailId,  Integer,     4, NotNull, IdentityKey, "") \
  C(BillId,    Integer,     4, NotNull, Plain,       "") \
  C(ItemNo,    Integer,     4, NotNull, Plain,       "") \
  C(PayableId, Integer,     4, NotNull, Plain,       "") \
  C(PayMoney,  Currency,    8, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TFPayDetailEntity, "FPayDetail", "PK_FPayDetail", KORVATH_FPAYDETAIL_COLUMNS)
