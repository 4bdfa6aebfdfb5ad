-- Lines booked to a project (issues 261, returns 262, receipts 101).
CREATE VIEW vwMProject AS
SELECT * FROM vwMDocument
WHERE ProjectId IS NOT NULL
