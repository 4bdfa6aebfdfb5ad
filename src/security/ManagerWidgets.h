#pragma once
// What the user, role and rights managers share: their database agent, a row grid, the
// 新增/删除/修改 buttons, tick lists and framed boxes.
#include "TDBAgent.h"

#include <QAbstractItemView>
#include <QStringList>

class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

// The data module's agent, nullptr when it is not connected.
TDBAgent* ConnectedAgent();
// The same; "数据库未连接！" when there is none.
TDBAgent& RequireAgent();
// A grid of whole rows, one selectable at a time, the last column stretched.
QTableWidget* RowGrid(const char* name, const QStringList& headers, QWidget* parent,
                      QAbstractItemView::EditTriggers edit = QAbstractItemView::NoEditTriggers);
// 新 增, 删 除 and 修 改 in a row.
QHBoxLayout* EditButtons(QPushButton*& btnNew, QPushButton*& btnDel, QPushButton*& btnEdit, QWidget* parent);
// A list whose entries carry a tick.
QListWidget* CheckList(const char* name, QWidget* parent = nullptr);
// A titled frame around one control.
QGroupBox* Framed(const QString& title, QWidget* inner);
