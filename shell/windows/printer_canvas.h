#pragma once
// The page canvas on a QPainter, in twips.

#include "shell/windows/header_page.h"

#include <QFont>

class QPainter;
class QPagedPaintDevice;

namespace korvane::shell {

class PainterCanvas final : public PageCanvas {
public:
    // The painter must be active on the device.
    PainterCanvas(QPainter& painter, QPagedPaintDevice& device);

    void setFont(const QString& family, double points, bool bold) override;
    double textWidth(const QString& text) const override;
    double textHeight(const QString& text) const override;
    void drawText(double x, double y, const QString& text) override;
    bool drawPicture(const QString& file, double x, double y, double width, double height) override;
    double pageWidth() const override;

private:
    QPainter& painter_;
    double pageWidthTwips_;
};

} // namespace korvane::shell
