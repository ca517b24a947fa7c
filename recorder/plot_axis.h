#pragma once
// The records the graph procedures draw from: one axis of a graph, and the
// plot rectangle of a printed graph with the data ranges mapped onto it.

#include <cstdint>

#include <QString>

#include "recorder/plot_surface.h"

namespace korvane::recorder {

// Sides of the plot an axis is written on. The grids use only bit 0: an even
// side (a horizontal axis) gives vertical grid lines, an odd one horizontal lines.
enum PlotSide { SideBottom = 0, SideRight = 1, SideTop = 2, SideLeft = 3 };

struct PlotAxis {
    QString Format{};           // number format of the values, "0" or "0.0"
    std::int32_t Color = 0;     // 0x00BBGGRR, of the values and the ticks
    std::int16_t TickLength = 0;   // twips; negative: no tick, the values that far off the edge
    float Min = 0;              // value at the left or bottom end
    float Max = 0;              // value at the right or top end
    std::int16_t Subdivisions = 0;   // intervals between grid lines and values; 0 = no values
    QString FontName{};
    float FontSize = 0;         // points
    std::uint8_t FontStyle = 0;     // PlotFontStyle bits (plot_surface.h)
};

// Top, Left, Height and Width are printer twips set by the caller; the data
// ranges come from SetPrintPlotRange. The page's y grows downwards.
struct PrintPlotArea {
    float Top = 0;
    float Left = 0;
    float Height = 0;
    float Width = 0;
    float XMin = 0;
    float XMax = 0;
    float YMin = 0;
    float YMax = 0;
};

} // namespace korvane::recorder
