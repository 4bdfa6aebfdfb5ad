-- Lines booked to a department (issues 201, returns 202).
CREATE VIEW vwMDepartment AS
SELECT * FROM vwMDocument
WHERE DepartmentId IS NOT NULL
