-- Every bill line with its header and the names of what it refers to. MovementName is
-- the line's category for the running account: 移仓 (transfer), 盘点 (stock count),
-- otherwise 进仓 for incoming and 出仓 for outgoing lines; MovementTypeName is the name
-- of the movement type. SignedAmount is the quantity with its direction.
CREATE VIEW vwMDocument AS
SELECT h.BillId, h.BillCode, h.BillDate, h.MainRemark, h.CreatorId, h.CreateDate,
       d.DetailId, d.ItemNo, d.MovementId, mv.MovementName AS MovementTypeName,
       CASE WHEN d.MovementId = 311 THEN '移仓'
            WHEN d.MovementId IN (701, 702) THEN '盘点'
            WHEN d.DebitCredit = 'S' THEN '进仓'
            ELSE '出仓' END AS MovementName,
       d.DebitCredit, d.StoreId, s.StoreName,
       d.MaterialId, m.MaterialCode, m.MaterialName, m.Barcode, m.TypeId, m.TypeName,
       m.ModelName, m.UnitName, m.Spec, m.Element, d.BatchId,
       d.VendorId, vd.VendorName, d.ClientId, c.ClientName, d.DepartmentId, dp.DepartmentName,
       d.ProjectId, p.ProjectName, d.EmployeeId, e.EmployeeName,
       d.Amount,
       CASE WHEN d.DebitCredit = 'H' THEN -d.Amount ELSE d.Amount END AS SignedAmount,
       CASE WHEN d.DebitCredit = 'S' THEN d.Amount ELSE 0 END AS InAmount,
       CASE WHEN d.DebitCredit = 'H' THEN d.Amount ELSE 0 END AS OutAmount,
       d.Cost, d.Price, m.Weight, m.Unit2Rate, m.StandardCost, m.AverageCost, d.DetailRemark
FROM MDocumentDetail d
INNER JOIN MDocument h ON h.BillId = d.BillId
LEFT JOIN MMovement mv ON mv.MovementId = d.MovementId
LEFT JOIN MStore s ON s.StoreId = d.StoreId
LEFT JOIN vwMat m ON m.MaterialId = d.MaterialId
LEFT JOIN Vendor vd ON vd.VendorId = d.VendorId
LEFT JOIN Client c ON c.ClientId = d.ClientId
LEFT JOIN Department dp ON dp.DepartmentId = d.DepartmentId
LEFT JOIN Project p ON p.ProjectId = d.ProjectId
LEFT JOIN Employee e ON e.EmployeeId = d.EmployeeId
