-- Materials with the names of their type, model, units and brand (bill rows, pickers).
CREATE VIEW vwMat AS
SELECT m.MaterialId, m.MaterialCode, m.MaterialName, m.Barcode, m.TypeId, t.TypeName,
       m.ModelId, md.ModelName, m.Spec, m.Weight, m.Element, m.UnitId, u.UnitName,
       m.MinStock, m.BrandId, b.BrandName, m.PurchasePrice, m.StandardCost, m.AverageCost,
       m.RetailPrice, m.MassPrice, m.Unit2Id, u2.UnitName AS Unit2Name, m.Unit2Rate,
       m.Remark, m.CreatorId, m.CreateDate
FROM Material m
LEFT JOIN MPType t ON t.TypeId = m.TypeId
LEFT JOIN MPModel md ON md.ModelId = m.ModelId
LEFT JOIN MPUnit u ON u.UnitId = m.UnitId
LEFT JOIN MPUnit u2 ON u2.UnitId = m.Unit2Id
LEFT JOIN MPBrand b ON b.BrandId = m.BrandId
