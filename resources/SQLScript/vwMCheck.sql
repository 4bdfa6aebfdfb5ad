-- Stock count lines (surplus 701, shortage 702).
CREATE VIEW vwMCheck AS
SELECT * FROM vwMDocument
WHERE MovementId IN (701, 702)
