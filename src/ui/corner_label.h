#pragma once
// The top-left cell of a table view whose fixed row and column are its
// headers: Qt leaves that corner blank, the matrix has "Sample" there.

#include <QObject>
#include <QString>
#include <functional>

class QTableView;

namespace tabulome::ui {

// Paints `text()` into the view's corner, in the headers' style.
void show_corner_text(QTableView* view, std::function<QString()> text);

}  // namespace tabulome::ui
