#pragma once
// FReceivable: Receivables from clients, created from goods issues.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_FRECEIVABLE_COLUMNS(C) \
  C(BillId,          Integer,     4, NotNull, IdentityKey, "") \
  C(BillCode,        String,     50, Null,    Plain,       "") \
  C(BillDate,        TDateTime,   8, NotNull, Plain,       "") \
  C(ClientId,        Integer,     4, Null,    Plain,       "") \
  C(SourceCode,      String,     50, Null,    Plain,       "") \
  C(Summary,         String,    100, Null,    Plain,       "") \
  C(ReceivableMoney, Currency,    8, Null,    Plain,       "") \
  C(ReceivedMoney,   Currency,    8, Null,    Plain,       "") \
  C(CreatorId,       Integer,     4, NotNull, Plain,       "") \
  C(CreateDate,      TDateTime,   8, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TFReceivableEntity, "FReceivable", "PK_FReceivable", KORVATH_FRECEIVABLE_COLUMNS)
