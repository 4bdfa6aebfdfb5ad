-- Transfer lines: the outgoing (H) and the incoming (S) row of each transfer.
CREATE VIEW vwMTransfer AS
SELECT * FROM vwMDocument
WHERE MovementId = 311
