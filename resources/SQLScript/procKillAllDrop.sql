-- SQL Server, on master: removes the procedure KillAll before it is created again.
IF OBJECT_ID('dbo.KillAll', 'P') IS NOT NULL DROP PROCEDURE dbo.KillAll
