#pragma once
// The pickers that bills and other windows share: one master-data record from the
// selector, and a material (with its batch) by a partial value of a bill column.
#include "KorvathLookup.h"

#include <QStringList>
#include <QVariant>

// Shows the selector for the kind (caption: the argument, else the kind's default).
// Returns the chosen row as "field=value" lines (read them with SelectionValue); an
// empty list when the user cancelled or nothing was there to choose.
QStringList SelectBaseInfo(TBaseInfo kind, const QString& where = {}, const QString& caption = {});

// The material picker over vwMBatch for a bill column and its current value: rows whose
// column contains the value, and rows where it is NULL. MaterialId 0 when cancelled.
TMaterialInfo SelectMaterial(const QString& column, const QVariant& value);
