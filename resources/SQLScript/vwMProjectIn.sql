-- Project receipt lines.
CREATE VIEW vwMProjectIn AS
SELECT * FROM vwMDocument
WHERE MovementId = 101 AND ProjectId IS NOT NULL
