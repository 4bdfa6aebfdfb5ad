-- One row per material without batch (BatchId NULL) and one per batch of a material:
-- what the material picker lists and what a settlement counts.
CREATE VIEW vwMBatch AS
SELECT v.MaterialId, NULL AS BatchId, NULL AS ProductionDate, NULL AS ValidityDate,
       v.MaterialCode, v.MaterialName, v.Barcode, v.TypeId, v.TypeName, v.ModelId, v.ModelName,
       v.Spec, v.Weight, v.Element, v.UnitId, v.UnitName, v.BrandName, v.PurchasePrice,
       v.StandardCost, v.AverageCost, v.RetailPrice, v.MassPrice, v.Unit2Id, v.Unit2Name, v.Unit2Rate
FROM vwMat v
UNION ALL
SELECT v.MaterialId, bt.BatchId, bt.ProductionDate, bt.ValidityDate,
       v.MaterialCode, v.MaterialName, v.Barcode, v.TypeId, v.TypeName, v.ModelId, v.ModelName,
       v.Spec, v.Weight, v.Element, v.UnitId, v.UnitName, v.BrandName, v.PurchasePrice,
       v.StandardCost, v.AverageCost, v.RetailPrice, v.MassPrice, v.Unit2Id, v.Unit2Name, v.Unit2Rate
FROM MBatch bt
INNER JOIN vwMat v ON v.MaterialId = bt.MaterialId
