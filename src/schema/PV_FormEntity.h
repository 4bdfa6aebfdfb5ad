#pragma once
// PV_Form: Forms that carry rights; FormCode is the class name of the form.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PV_FORM_COLUMNS(C) \
  C(FormId,   Integer,     4, NotNull, IdentityKey, "") \
  C(FormCode, String,    255, NotNull, Plain,       "") \
  C(FormName, String,    255, NotNull, Plain,       "")

KORVATH_DECLARE_ENTITY(TPV_FormEntity, "PV_Form", "PK_PV_Form", KORVATH_PV_FORM_COLUMNS)
