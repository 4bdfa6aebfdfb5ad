-- SQL Server, on master: KillAll ends every other session that uses the named database
-- (run before a restore).
CREATE PROCEDURE dbo.KillAll @DBName varchar(128)
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @spid int, @sql varchar(64)
  DECLARE sessions CURSOR LOCAL FAST_FORWARD FOR
    SELECT spid FROM master.dbo.sysprocesses WHERE dbid = DB_ID(@DBName) AND spid <> @@SPID
  OPEN sessions
  FETCH NEXT FROM sessions INTO @spid
  WHILE @@FETCH_STATUS = 0
  BEGIN
    SET @sql = 'KILL ' + CAST(@spid AS varchar(10))
    EXEC (@sql)
    FETCH NEXT FROM sessions INTO @spid
  END
  CLOSE sessions
  DEALLOCATE sessions
END
