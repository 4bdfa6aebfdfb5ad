#pragma once
// Brings a database made by an earlier version to the current catalogue: movement types,
// missing columns and tables, the renamed month-end form, the cost columns, the stock
// count rows, the indexes and missing views, the rights of the commands on the whole
// database, and operator passwords kept in the clear (hashed). Safe to run on every connection: on a
// current database it changes nothing but the two movement-type rows. A database that
// holds none of the catalogue's tables is filled like a new one.
#include "TDBAgent.h"

#include <QStringList>

// What the upgrade needs to know about a database and how it changes it. The real one
// works on an agent; tests use a scripted one for the kinds without a server here.
class TSchemaTarget {
public:
  virtual ~TSchemaTarget() = default;
  virtual TDBType Kind() const = 0;
  virtual QStringList Tables() = 0;
  virtual QStringList Views() = 0;
  virtual QStringList Columns(const QString& table) = 0;
  // Whether the index exists; kinds that cannot tell create it with ExecOptional.
  virtual bool HasIndex(const QString& table, const QString& index) = 0;
  virtual bool RecordExist(const QString& sql) = 0;
  // Raises on failure.
  virtual void Exec(const QString& sql) = 0;
  // Ignores a failure (an index that already exists on Access).
  virtual void ExecOptional(const QString& sql) = 0;
};

class TAgentSchemaTarget final : public TSchemaTarget {
public:
  explicit TAgentSchemaTarget(TDBAgent& agent) : FAgent(agent) {}
  TDBType Kind() const override { return FAgent.DBType(); }
  QStringList Tables() override;
  QStringList Views() override;
  QStringList Columns(const QString& table) override;
  bool HasIndex(const QString& table, const QString& index) override;
  bool RecordExist(const QString& sql) override;
  void Exec(const QString& sql) override;
  void ExecOptional(const QString& sql) override;

private:
  TDBAgent& FAgent;
};

// Adds a form right to a database that lacks it: the PV_Form row (code, name) with its
// privilege "打开", granted to every role that holds "打开" on TfrmUserManager or
// TfrmRightsManager, so that today's administrators keep what they could do and nobody
// else gets it. Nothing is written when the form is there already (a right taken away
// later is not given back). True when it was added.
bool AddAdministratorFormRight(TSchemaTarget& db, const QString& formCode, const QString& formName);

// Turns every operator password kept in the clear into its hash (TPasswordHash.h), in
// one transaction (the caller's when one is open). Empty passwords stay empty.
void HashPlainPasswords(TDBAgent& agent);

// The upgrade steps on a target (statements through Exec).
void UpgradeSchema(TSchemaTarget& target);
// On a real database; a database without any catalogue table gets CreateDatabaseObjects.
void UpgradeSchema(TDBAgent& agent);
