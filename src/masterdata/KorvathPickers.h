#pragma once
// The pickers that bills and other windows share: one master-data record from the
// selector, and a material (with its batch) by a partial value of a bill column.
#include "KorvathLookup.h"

#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <functional>

// Shows the selector for the kind (caption: the argument, else the kind's default).
// Returns the chosen row as "field=value" lines (read them with SelectionValue); an
// empty list when the user cancelled or nothing was there to choose.
QStringList SelectBaseInfo(TBaseInfo kind, const QString& where = {}, const QString& caption = {});

// The material picker over vwMBatch for a bill column and its current value: rows whose
// column contains the value, and rows where it is NULL. MaterialId 0 when cancelled.
TMaterialInfo SelectMaterial(const QString& column, const QVariant& value);

class QWidget;
class TTreeSelector;

// Whether the rows of a tree table (MStore, Department) form a tree: some TopId above 0.
bool TableFormsTree(const QString& table);

// The tree selector of a table as one popup of 180 × 200 pixels whose top left corner is
// at `globalTopLeft` (directly below the box it serves). The owner holds at most one
// such popup: an earlier one of the same object name is closed first. Esc closes it; a
// choice closes it and calls `chosen` with the record's id and name (the root, id 0,
// chooses nothing). A store tree (MStore) shows only the operator's stores.
TTreeSelector* ShowTreePopup(QWidget* owner, const QString& objectName, const QPoint& globalTopLeft, const QString& rootText,
                             const QString& table, const QString& idField, const QString& nameField,
                             const std::function<void(int id, const QString& name)>& chosen);
