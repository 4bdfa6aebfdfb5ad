/*
 * Declares the Material table through the column list macro. Each C entry gives a column's name,
 * type, size, nullability, key role and default, and KORVATH_DECLARE_ENTITY expands the list into
 * the entity class. MaterialId is the generated key. Besides the key, only MaterialName, UnitId,
 * CreatorId and CreateDate are declared NotNull, and none of the columns has a default.
 */
#pragma once
// Material: Materials (stock items).
#include "BaseEntity.h"

// Columns in order: name, type, size, NULL allowed, key role, default (SQL Server form).
#define KORVATH_MATERIAL_COLUMNS(C) \
  C(MaterialId,    Integer,     4, NotNull, IdentityKey, "") \
  C(MaterialCode,  String,    255, Null,    Plain,       "") \
  C(MaterialName,  String,    255, NotNull, Plain,       "") \
  C(Barcode,       String,    255, Null,    Plain,       "") \
  C(TypeId,        Integer,     4, Null,    Plain,       "") \
  C(ModelId,       Integer,     4, Null,    Plain,       "") \
  C(Spec,          String,    255, Null,    Plain,       "") \
  C(Weight,        Double,      8, Null,    Plain,       "") \
  C(Element,       String,    255, Null,    Plain,       "") \
  C(UnitId,        Integer,     4, NotNull, Plain,       "") \
  C(MinStock,      Double,      8, Null,    Plain,       "") \
  C(BrandId,       Integer,     4, Null,    Plain,       "") \
  C(PurchasePrice, Currency,    8, Null,    Plain,       "") \
  C(StandardCost,  Currency,    8, Null,    Plain,       "") \
  C(AverageCost,   Currency,    8, Null,    Plain,       "") \
  C(RetailPrice,   Currency,    8, Null,    Plain,       "") \
  C(MassPrice,     Currency,    8, Null,    Plain,       "") \
  C(Unit2Id,       Integer,     4, Null,    Plain,       "") \
  C(Unit2Rate,     Double,      8, Null,    Plain,       "") \
  C(Remark,        String,    255, Null,    Plain,       "") \
  C(CreatorId,     Integer,     4, NotNull, Plain,       "") \
  C(CreateDate,    TDateTime,   8, NotNull, Plain,       "")

// Changing the order of the columns changes the idx constants used by index-based reads such as
// GetFloatByIndex.
KORVATH_DECLARE_ENTITY(TMaterialEntity, "Material", "PK_Material", KORVATH_MATERIAL_COLUMNS)
