#pragma once
// Employee: Employees.
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_EMPLOYEE_COLUMNS(C) \
  C(EmployeeId,   Integer,     4, NotNull, IdentityKey, "") \
  C(DepartmentId, Integer,     4, Null,    Plain,       "") \
  C(EmployeeCode, String,    255, Null,    Plain,       "") \
  C(EmployeeName, String,    255, NotNull, Plain,       "") \
  C(IsDimission,  Boolean,     1, Null,    Plain,       "((0))")

KORVATH_DECLARE_ENTITY(TEmployeeEntity, "Employee", "PK_Employee", KORVATH_EMPLOYEE_COLUMNS)
