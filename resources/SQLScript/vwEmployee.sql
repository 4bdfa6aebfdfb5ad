-- The employee master list with the department's name.
CREATE VIEW vwEmployee AS
SELECT e.EmployeeId, e.EmployeeCode, e.EmployeeName, e.DepartmentId, d.DepartmentName, e.IsDimission
FROM Employee e
LEFT JOIN Department d ON d.DepartmentId = e.DepartmentId
