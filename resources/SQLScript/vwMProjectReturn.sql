-- Project return lines.
CREATE VIEW vwMProjectReturn AS
SELECT * FROM vwMDocument
WHERE MovementId = 262 AND ProjectId IS NOT NULL
