#pragma once
// PV_Operator: Operators (users); the password is kept in plain text.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_OPERATOR_COLUMNS(C) \
  C(OperatorId,   Integer,     4, NotNull, IdentityKey, "") \
  C(OperatorName, String,    255, NotNull, Plain,       "") \
  C(Password,     String,    255, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_OperatorEntity, "PV_Operator", "PK_PV_Operator", KORVATH_PV_OPERATOR_COLUMNS)
