#pragma once
// The recorder window's graph: shows the view's image with the two cursor
// lines over it, and turns the mouse into the view's zoom: a rectangle drawn
// with the left button zooms to it, the right button returns to the setup's
// scale, a double click shows or hides the cursors.

#include "recorder/graph_zoom.h"
#include "recorder/record_view.h"

#include <QWidget>

namespace korvane::recorder {

// The colour of the two cursor lines (0x00BBGGRR): red.
inline constexpr std::int32_t kCursorLineColour = 0x0000FF;

class RecordGraphBox : public QWidget {
    Q_OBJECT
public:
    RecordGraphBox(RecordView& view, QWidget* parent = nullptr);

    bool cursorsVisible() const { return cursorsVisible_; }
    void setCursorsVisible(bool visible);
    const GraphZoom& zoomRect() const { return zoom_; }

signals:
    // The view drew a new frame: the window's size changed.
    void frameDrawn();
    void cursorsToggled(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    RecordView& view_;
    GraphZoom zoom_;
    bool cursorsVisible_ = true;
};

} // namespace korvane::recorder
