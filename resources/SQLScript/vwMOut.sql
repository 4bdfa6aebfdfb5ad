-- Goods issue and retail sale lines (scrap 551, sale 601).
CREATE VIEW vwMOut AS
SELECT * FROM vwMDocument
WHERE MovementId IN (551, 601)
