#pragma once
// Project: Projects.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_PROJECT_COLUMNS(C) \
  C(ProjectId,   Integer,     4, NotNull, IdentityKey, "") \
  C(ProjectName, String,    255, NotNull, Plain,       "") \
  C(BeginDate,   TDateTime,   8, NotNull, Plain,       "") \
  C(EndDate,     TDateTime,   8, Null,    Plain,       "")

KORVATH_DECLARE_ENTITY(TProjectEntity, "Project", "PK_Project", KORVATH_PROJECT_COLUMNS)
