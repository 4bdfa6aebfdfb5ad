#pragma once
// Client: Clients (customers).
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_CLIENT_COLUMNS(C) \
  C(ClientId,    Integer,     4, NotNull, IdentityKey, "") \
  C(ClientName,  String,    255, NotNull, Plain,       "") \
  C(IsMass,      Boolean,     1, NotNull, Plain,       "") \
  C(Address,     String,    255, Null,    Plain,       "") \
  C(PostCode,    String,    255, Null,    Plain,       "") \
  C(Contact,     String,    255, Null,    Plain,       "") \
  C(FixPhone,    String,    255, Null,    Plain,       "") \
  C(MobilePhone, String,    255, Null,    Plain,       "") \
  C(Fax,         String,    255, Null,    Plain,       "") \
  C(Email,       String,    255, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TClientEntity, "Client", "PK_Client", KORVATH_CLIENT_COLUMNS)
