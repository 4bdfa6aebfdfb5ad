#pragma once
// What a new database holds besides its tables: the indexes, the views of the folder
// "SQLScript" beside the program, and the first rows (the operator "Admin", the movement
// types, the forms with their "打开" privilege and a role holding them all, granted to
// Admin). CreateDatabaseObjects builds all of it on an empty database of any kind.
#include "Entities.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// A form that the main window opens only with the "打开" privilege.
struct TRightsForm {
  QString formCode;  // class name
  QString formName;  // name shown to the administrator
};
const QList<TRightsForm>& RightsForms();
// The rights of the main window's commands on the whole database (数据库配置, 初始化,
// 同步库存, 备份, 恢复), rows of PV_Form like every window's; the commands have no
// window, so their codes name the command. Part of RightsForms(); the schema upgrade
// adds them to earlier databases for the administrators (AddAdministratorFormRight).
const QList<TRightsForm>& SystemCommandRights();
// The role that holds every privilege and is granted to Admin.
QString AdminRoleName();  // "系统管理员"

// Movement types of document lines.
struct TMovementType {
  int id;
  QString name;
  QString debitCredit;  // "S" in, "H" out ("" for the transfer, which writes both)
};
const QList<TMovementType>& MovementTypes();

// Indexes besides the primary keys.
struct TIndexDef {
  QString name;
  QString table;
  QStringList columns;
};
const QList<TIndexDef>& CatalogueIndexes();
QString CreateIndexSQL(const TIndexDef& index, TDBType kind);

// View names in creation order (a view comes after the views it reads).
const QStringList& ViewNames();

// Script files beside the program ("SQLScript/<name>"); a missing file throws
// "找不到脚本文件：<path>".
QString ReadSQLScript(const QString& relativeName);
// The statements of a script: split at ";" outside quotes, comments removed.
QStringList SplitSQLStatements(const QString& script);
// The CREATE VIEW statement of a view script, ready to execute.
QString ViewSQL(const QString& viewName);
// The statements that fill a new database (from "SQLScript/procInitialize.sql").
QStringList InitialDataStatements();
// The procedure Initialize of the servers wrapping those statements.
QString InitializeProcedureSQL(TDBType kind);

// The tables in catalogue order (on MySQL with their indexes), then the indexes of
// the other kinds.
void CreateCatalogueTables(TDBAgent& agent);
void CreateIndexes(TDBAgent& agent);
void CreateViews(TDBAgent& agent);
// Procedure Initialize and its call on SQL Server and MySQL; the plain statements on
// SQLite and Access.
void InstallInitialData(TDBAgent& agent);
// Tables, indexes, views and first rows on an empty database (one transaction on SQLite).
void CreateDatabaseObjects(TDBAgent& agent);

// Installs the data module's hooks: a new SQLite file gets CreateDatabaseObjects, every
// connection runs UpgradeSchema. Call before the data module is created.
void RegisterSchemaHooks();
