#pragma once
// Vendor: Vendors (suppliers).
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_VENDOR_COLUMNS(C) \
  C(VendorId,    Integer,     4, NotNull, IdentityKey, "") \
  C(VendorName,  String,    255, NotNull, Plain,       "") \
  C(Address,     String,    255, Null,    Plain,       "") \
  C(PostCode,    String,    255, Null,    Plain,       "") \
  C(Contact,     String,    255, Null,    Plain,       "") \
  C(FixPhone,    String,    255, Null,    Plain,       "") \
  C(MobilePhone, String,    255, Null,    Plain,       "") \
  C(Fax,         String,    255, Null,    Plain,       "") \
  C(Email,       String,    255, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TVendorEntity, "Vendor", "PK_Vendor", KORVATH_VENDOR_COLUMNS)
