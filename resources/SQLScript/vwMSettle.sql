-- Settlement lines with their settlement's store and period.
CREATE VIEW vwMSettle AS
SELECT se.SettleId, se.StoreId, s.StoreName, se.Period, se.CreatorId, se.CreateDate,
       sd.DetailId, sd.MaterialId, m.MaterialCode, m.MaterialName, m.Barcode, m.TypeId, m.TypeName,
       m.ModelName, m.UnitName, m.Spec, sd.BatchId,
       sd.LastAmount, sd.InAmount, sd.OutAmount, sd.Amount, sd.Cost,
       m.Weight, m.Unit2Rate, m.StandardCost, m.AverageCost
FROM MSettleDetail sd
INNER JOIN MSettle se ON se.SettleId = sd.SettleId
LEFT JOIN MStore s ON s.StoreId = se.StoreId
LEFT JOIN vwMat m ON m.MaterialId = sd.MaterialId
