#include "ui/figure_files.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <string_view>

#include "output/atomic_file.h"

namespace tabulome::ui {

namespace {

// An image twice the size on screen, sharp when printed or zoomed.
constexpr int kPngScale = 2;
// The PDF page measures the figure's pixels at the screen's 96 per inch.
constexpr int kPdfResolution = 96;

}  // namespace

QString format_suffix(FigureFormat format) {
    switch (format) {
    case FigureFormat::png:
        return QStringLiteral("png");
    case FigureFormat::svg:
        return QStringLiteral("svg");
    case FigureFormat::pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

QByteArray figure_bytes(const Figure& figure, FigureFormat format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSize size = figure.size;
    switch (format) {
    case FigureFormat::png: {
        QImage image(size * kPngScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kPngScale);
        image.fill(Qt::white);
        QPainter painter(&image);
        figure.draw(painter);
        painter.end();
        image.save(&buffer, "PNG");
        break;
    }
    case FigureFormat::svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(figure.title);
        QPainter painter(&svg);
        figure.draw(painter);
        break;
    }
    case FigureFormat::pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Tabulome"));
        pdf.setTitle(figure.title);
        pdf.setResolution(kPdfResolution);
        const QSizeF points = QSizeF(size) * 72.0 / kPdfResolution;
        pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&pdf);
        figure.draw(painter);
        break;
    }
    }
    return bytes;
}

void save_figure(const Figure& figure, FigureFormat format, const std::string& path) {
    const QByteArray bytes = figure_bytes(figure, format);
    if (bytes.isEmpty()) throw FileError(path, "the chart could not be drawn");
    AtomicFile file(path);
    file.writer().append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    file.commit();
}

}  // namespace tabulome::ui
