#pragma once
// MDocumentDetail: Lines of the stock documents; each line carries its movement, store and partner.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MDOCUMENTDETAIL_COLUMNS(C) \
  C(DetailId,     Integer,     4, NotNull, IdentityKey, "") \
  C(BillId,       Integer,     4, NotNull, Plain,       "") \
  C(ItemNo,       Integer,     4, NotNull, Plain,       "") \
  C(MovementId,   Integer,     4, NotNull, Plain,       "") \
  C(MaterialId,   Integer,     4, Null,    Plain,       "") \
  C(BatchId,      Integer,     4, Null,    Plain,       "") \
  C(StoreId,      Integer,     4, Null,    Plain,       "") \
  C(DebitCredit,  String,      1, NotNull, Plain,       "") \
  C(VendorId,     Integer,     4, Null,    Plain,       "") \
  C(ClientId,     Integer,     4, Null,    Plain,       "") \
  C(DepartmentId, Integer,     4, Null,    Plain,       "") \
  C(ProjectId,    Integer,     4, Null,    Plain,       "") \
  C(EmployeeId,   Integer,     4, Null,    Plain,       "") \
  C(Amount,       Double,      8, NotNull, Plain,       "") \
  C(Cost,         Currency,    8, Null,    Plain,       "") \
  C(Price,        Currency,    8, Null,    Plain,       "") \
  C(DetailRemark, String,     50, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TMDocumentDetailEntity, "MDocumentDetail", "PK_MDocumentDetail", KORVATH_MDOCUMENTDETAIL_COLUMNS)
