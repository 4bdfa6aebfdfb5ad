#pragma once
// FPayable: Payables to vendors, created from goods receipts.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_FPAYABLE_COLUMNS(C) \
  C(BillId,       Integer,     4, NotNull, IdentityKey, "") \
  C(BillCode,     String,     50, Null,    Plain,       "") \
  C(BillDate,     TDateTime,   8, NotNull, Plain,       "") \
  C(VendorId,     Integer,     4, Null,    Plain,       "") \
  C(SourceCode,   String,     50, Null,    Plain,       "") \
  C(Summary,      String,    100, Null,    Plain,       "") \
  C(PayableMoney, Currency,    8, Null,    Plain,       "") \
  C(PaidMoney,    Currency,    8, Null,    Plain,       "") \
  C(CreatorId,    Integer,     4, NotNull, Plain,       "") \
  C(CreateDate,   TDateTime,   8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TFPayableEntity, "FPayable", "PK_FPayable", KORVATH_FPAYABLE_COLUMNS)
