-- Project issue lines.
CREATE VIEW vwMProjectOut AS
SELECT * FROM vwMDocument
WHERE MovementId = 261 AND ProjectId IS NOT NULL
