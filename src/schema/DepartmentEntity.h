#pragma once
// Department: Departments, arranged as a tree.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_DEPARTMENT_COLUMNS(C) \
  C(DepartmentId,   Integer,     4, NotNull, IdentityKey, "") \
  C(DepartmentName, String,    255, NotNull, Plain,       "") \
  C(TopId,          Integer,     4, Null,    Plain,       "((0))") \
  C(SortNum,        Integer,     4, Null,    Plain,       "((0))") \
  C(Active,         Boolean,     1, Null,    Plain,       "((1))")

KORVATH_DECLARE_ENTITY(TDepartmentEntity, "Department", "PK_Department", KORVATH_DEPARTMENT_COLUMNS)
