/*
 * Builds the pieces that the user, role and rights manager windows share: access to the data
 * module's agent, and factory functions for row grids, the three edit buttons, lists and titled
 * frames. Each widget gets the object name and parent it is given, so callers find it by name and
 * Qt's parent tree owns it.
 */
#include "ManagerWidgets.h"

#include "KorvathError.h"
#include "TDM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// A missing data module and a disconnected one both give nullptr.
TDBAgent* ConnectedAgent() { return DM && DM->Connected() ? DM->DBAgent() : nullptr; }

TDBAgent& RequireAgent() {
  TDBAgent* a = ConnectedAgent();
  if (!a) throw EKorvathError(QStringLiteral("数据库未连接！"));
  return *a;
}

QTableWidget* RowGrid(const char* name, const QStringList& headers, QWidget* parent, QAbstractItemView::EditTriggers edit) {
  // The column count comes from the headers; the grid starts with no rows.
  auto* grid = new QTableWidget(0, int(headers.size()), parent);
  grid->setObjectName(QLatin1String(name));
  grid->setHorizontalHeaderLabels(headers);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(edit);
  return grid;
}

QHBoxLayout* EditButtons(QPushButton*& btnNew, QPushButton*& btnDel, QPushButton*& btnEdit, QWidget* parent) {
  auto make = [parent](QPushButton*& b, const char* name, const QString& text) {
    b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so inside a dialog none of these buttons becomes the default button that
    // Enter presses.
    b->setAutoDefault(false);
  };
  make(btnNew, "btnNew", QStringLiteral("新 增"));
  make(btnDel, "btnDel", QStringLiteral("删 除"));
  make(btnEdit, "btnEdit", QStringLiteral("修 改"));
  // The row layout is returned without a parent; the caller adds it to its own layout, which then
  // owns it.
  auto* row = new QHBoxLayout;
  for (QPushButton* b : {btnNew, btnDel, btnEdit}) row->addWidget(b);
  return row;
}

QListWidget* CheckList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QLatin1String(name));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

QGroupBox* Framed(const QString& title, QWidget* inner) {
  // The box has no parent until the caller adds it to a layout or widget.
  auto* box = new QGroupBox(title);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(inner);
  return box;
}
