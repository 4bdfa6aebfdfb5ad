#pragma once
// A database with the whole catalogue and a few stores and materials, for the stock tests.
#include "SchemaSupport.h"
#include "KorvathUtils.h"
#include "QXUtils.h"
#include "TMemTable.h"
#include "TestSupport.h"

#include <QtTest>

// Stores 1 "一号库", 2 "O'Brien库"; materials 1 "螺丝", 2 "垫片"; batch 1 of material 1.
inline void FillStockFixture(TDBAgent& a) {
  a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('一号库',0,0,1)"));
  a.ExecSQL(QStringLiteral("insert into MStore (StoreName, TopId, SortNum, Active) values ('O''Brien库',0,1,1)"));
  for (const char* name : {"螺丝", "垫片"})
    a.ExecSQL(QStringLiteral("insert into Material (MaterialName, UnitId, AverageCost, CreatorId, CreateDate) values (%1, 1, 0, 1, '2026-01-01 00:00:00')")
                  .arg(QuotedStr(QString::fromUtf8(name))));
  a.ExecSQL(QStringLiteral("insert into MBatch (MaterialId) values (1)"));
}

// Detail rows as the bill windows keep them.
inline void MakeDetail(TMemTable& t) {
  t.AddField(QStringLiteral("StoreId"), TFieldType::Integer);
  t.AddField(QStringLiteral("MaterialId"), TFieldType::Integer);
  t.AddField(QStringLiteral("BatchId"), TFieldType::Integer);
  t.AddField(QStringLiteral("Amount"), TFieldType::Float);
  t.AddField(QStringLiteral("Price"), TFieldType::Currency);
}

inline void AddRow(TMemTable& t, int store, int material, int batch, double amount, double price = 0) {
  t.Append();
  t.SetFieldValue(QStringLiteral("StoreId"), store);
  t.SetFieldValue(QStringLiteral("MaterialId"), material);
  t.SetFieldValue(QStringLiteral("BatchId"), batch == 0 ? QVariant() : QVariant(batch));
  t.SetFieldValue(QStringLiteral("Amount"), amount);
  t.SetFieldValue(QStringLiteral("Price"), price);
  t.Post();
}
