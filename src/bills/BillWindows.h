#pragma once
// The windows of the bill kinds that have one, by window class: the main window
// registers every kind of the descriptor table that has a window here.
#include <QString>
#include <functional>

class QWidget;

// Makes a new window of the kind; an empty function for a kind without a window yet.
std::function<QWidget*()> BillWindowFactory(const QString& formClass);
