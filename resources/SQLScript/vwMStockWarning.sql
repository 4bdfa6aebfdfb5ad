-- Materials whose quantity in a store (all batches together) is below their minimum stock.
CREATE VIEW vwMStockWarning AS
SELECT q.StoreId, s.StoreName, q.MaterialId, m.MaterialCode, m.MaterialName, m.Barcode,
       m.TypeId, m.TypeName, m.ModelName, m.UnitName, m.Spec, q.Amount, m.MinStock,
       m.MinStock - q.Amount AS ShortAmount,
       m.Weight, m.Unit2Rate, m.StandardCost, m.AverageCost
FROM (SELECT StoreId, MaterialId, SUM(Amount) AS Amount FROM MStock GROUP BY StoreId, MaterialId) q
INNER JOIN vwMat m ON m.MaterialId = q.MaterialId
LEFT JOIN MStore s ON s.StoreId = q.StoreId
WHERE m.MinStock IS NOT NULL AND q.Amount < m.MinStock
