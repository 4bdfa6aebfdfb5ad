-- Goods receipt lines (movement 101 without a project).
CREATE VIEW vwMIn AS
SELECT * FROM vwMDocument
WHERE MovementId = 101 AND ProjectId IS NULL
