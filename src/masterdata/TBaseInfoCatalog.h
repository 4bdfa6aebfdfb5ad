#pragma once
// The kinds of master data that the workspace 基本资料管理 lists: its catalogue, the
// rows that still use a row, and the delete of one row.
#include "TDBAgent.h"

#include <QList>
#include <QString>

struct TBaseInfoEntry {
  QString text;         // 物料类型
  QString kindName;     // biMaterialType: names the layout file
  QString table;        // the table written and deleted from
  QString selectPart;   // "select * from MPType "
  QString orderPart;    // " order by TypeId"
  QString idColumn;
  QString nameColumn;
  QString editorClass;  // TfrmMaterialType
  QString treeEditor;   // TfrmMaterialTypeTreeEditor, empty when the kind has no tree
};

// The entries in display order; 工程 only when projects are switched on.
QList<TBaseInfoEntry> BaseInfoCatalog(bool withProject);

// Empty when nothing uses the row; else the refusal naming what still uses it, such as
// "仓库“一号库”已被单据使用，不能删除！".
QString BaseInfoUsage(TDBAgent& agent, const TBaseInfoEntry& entry, int id);

// Deletes one row in one transaction: a material with its batches, a store with its
// rights. A row still used raises EKorvathError with BaseInfoUsage's text and deletes nothing.
void DeleteBaseInfoRow(TDBAgent& agent, const TBaseInfoEntry& entry, int id);
