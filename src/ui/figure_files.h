#pragma once
// Saving a chart of the overview as a file: a PNG image, an SVG drawing or a
// PDF page of the chart's size, written so that it is never half-written.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

class QPainter;

namespace tabulome::ui {

enum class FigureFormat { png, svg, pdf };

// "png", "svg" or "pdf": the pattern, suffix and name of the format.
QString format_suffix(FigureFormat format);

// A chart as drawn on screen, at its size there.
struct Figure {
    QSize size;
    std::function<void(QPainter&)> draw;
    QString title;
};

// The figure as the file's bytes.
QByteArray figure_bytes(const Figure& figure, FigureFormat format);

// Writes the figure to `path` (the file system's bytes); an existing file is
// replaced only once the new one is complete. Throws FileError.
void save_figure(const Figure& figure, FigureFormat format, const std::string& path);

}  // namespace tabulome::ui
