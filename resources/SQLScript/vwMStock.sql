-- Stock on hand per store, material and batch.
CREATE VIEW vwMStock AS
SELECT st.StockId, st.StoreId, s.StoreName, st.MaterialId, m.MaterialCode, m.MaterialName,
       m.Barcode, m.TypeId, m.TypeName, m.ModelName, m.UnitName, m.Spec, m.Element,
       st.BatchId, bt.ProductionDate, bt.ValidityDate, st.Amount, m.MinStock,
       m.Weight, m.Unit2Rate, m.PurchasePrice, m.StandardCost, m.AverageCost, m.RetailPrice
FROM MStock st
LEFT JOIN MStore s ON s.StoreId = st.StoreId
LEFT JOIN vwMat m ON m.MaterialId = st.MaterialId
LEFT JOIN MBatch bt ON bt.BatchId = st.BatchId
