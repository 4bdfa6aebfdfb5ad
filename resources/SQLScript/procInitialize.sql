-- First rows of a new database. The statements are portable: on SQL Server and MySQL
-- the program wraps them into the procedure Initialize and calls it; on SQLite and
-- Access it runs them one by one. Every statement ends with ";".

-- The operator Admin (the first operator, id 1) with an empty password.
insert into PV_Operator(OperatorName, Password) values('Admin', '');

-- Movement types of document lines.
insert into MMovement(MovementId, MovementName) values(101, '收货入库');
insert into MMovement(MovementId, MovementName) values(201, '部门发料');
insert into MMovement(MovementId, MovementName) values(202, '部门退料');
insert into MMovement(MovementId, MovementName) values(261, '工程发料');
insert into MMovement(MovementId, MovementName) values(262, '工程退料');
insert into MMovement(MovementId, MovementName) values(311, '调仓');
insert into MMovement(MovementId, MovementName) values(551, '报废出库');
insert into MMovement(MovementId, MovementName) values(601, '销售出库');
insert into MMovement(MovementId, MovementName) values(701, '盘盈');
insert into MMovement(MovementId, MovementName) values(702, '盘亏');

-- Forms opened with the "打开" privilege (FormCode is the form's class name).
insert into PV_Form(FormCode, FormName) values('TfrmMatIn', '进仓单');
insert into PV_Form(FormCode, FormName) values('TfrmMatOut', '出仓单');
insert into PV_Form(FormCode, FormName) values('TfrmDepartmentIssue', '部门发料单');
insert into PV_Form(FormCode, FormName) values('TfrmDepartmentReturn', '部门退料单');
insert into PV_Form(FormCode, FormName) values('TfrmProjectIssue', '工程发料单');
insert into PV_Form(FormCode, FormName) values('TfrmProjectReturn', '工程退料单');
insert into PV_Form(FormCode, FormName) values('TfrmProjectIn', '工程入库单');
insert into PV_Form(FormCode, FormName) values('TfrmMatTransfer', '调仓');
insert into PV_Form(FormCode, FormName) values('TfrmMatCheck', '盘点');
insert into PV_Form(FormCode, FormName) values('TfrmMonthSettle', '结账');
insert into PV_Form(FormCode, FormName) values('TfrmInventoryReport', '库存查询');
insert into PV_Form(FormCode, FormName) values('TfrmInventoryWarningReport', '库存预警');
insert into PV_Form(FormCode, FormName) values('TfrmMatInReport', '进仓报表');
insert into PV_Form(FormCode, FormName) values('TfrmMatOutReport', '出仓报表');
insert into PV_Form(FormCode, FormName) values('TfrmRunningAccountReport', '原材料流水账');
insert into PV_Form(FormCode, FormName) values('TfrmMatTransferReport', '调仓报表');
insert into PV_Form(FormCode, FormName) values('TfrmSaleReport', '销售报表');
insert into PV_Form(FormCode, FormName) values('TfrmMatCheckReport', '盘点报表');
insert into PV_Form(FormCode, FormName) values('TfrmDepartmentExpendReport', '部门用料表');
insert into PV_Form(FormCode, FormName) values('TfrmProjectIssueReport', '工程发料表');
insert into PV_Form(FormCode, FormName) values('TfrmProjectReturnReport', '工程退料表');
insert into PV_Form(FormCode, FormName) values('TfrmProjectExpendReport', '工程用料表');
insert into PV_Form(FormCode, FormName) values('TfrmProjectInReport', '工程入库表');
insert into PV_Form(FormCode, FormName) values('TfrmSettleReport', '月结报表');
insert into PV_Form(FormCode, FormName) values('TfrmMainBaseInfo', '基本资料');
insert into PV_Form(FormCode, FormName) values('TfrmUserManager', '用户管理');
insert into PV_Form(FormCode, FormName) values('TfrmRoleManager', '角色管理');
insert into PV_Form(FormCode, FormName) values('TfrmRightsManager', '权限管理');
insert into PV_Form(FormCode, FormName) values('TfrmParameter', '参数设置');
insert into PV_Form(FormCode, FormName) values('TfrmImportData', '导入数据');
-- The commands on the whole database (no window: the code names the command).
insert into PV_Form(FormCode, FormName) values('TfrmLaunchConfig', '数据库配置');
insert into PV_Form(FormCode, FormName) values('InitializeDatabase', '初始化');
insert into PV_Form(FormCode, FormName) values('SyncStock', '同步库存');
insert into PV_Form(FormCode, FormName) values('BackupDatabase', '备份');
insert into PV_Form(FormCode, FormName) values('RestoreDatabase', '恢复');
insert into PV_Form(FormCode, FormName) values('TfrmOperationJournal', '操作日志');
insert into PV_Privilege(FormId, PrivilegeName) select FormId, '打开' from PV_Form;

-- A role holding every privilege, granted to Admin.
insert into PV_Role(RoleName) values('系统管理员');
insert into PV_RolePrivilege(RoleId, PrivilegeId)
  select r.RoleId, p.PrivilegeId from PV_Role r, PV_Privilege p where r.RoleName = '系统管理员';
insert into PV_RoleOperator(RoleId, OperatorId)
  select r.RoleId, o.OperatorId from PV_Role r, PV_Operator o where r.RoleName = '系统管理员' and o.OperatorName = 'Admin';
