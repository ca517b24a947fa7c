#pragma once
// The recording the recorder window's tests draw.

#include "recorder/take_plotter.h"
#include "recorder_fixture.h"

namespace korvane::test {

// Node 1's transmit PDO as the window tests draw it: "speed" (rpm, bits
// 0-15) on trace 1 over the full height, "current" (A, bits 16-31) on trace
// 2 at ±50.
inline recorder::RecMsgDef speedAndCurrent()
{
    recorder::RecMsgValue speed = variable(QStringLiteral("speed"), 0, 15, true, 1, QStringLiteral("rpm"));
    speed.TraceNo = 1;
    speed.GraphMode = recorder::TraceFull;
    speed.Scale = 100;
    recorder::RecMsgValue current = variable(QStringLiteral("current"), 16, 31, true, 1, QStringLiteral("A"));
    current.TraceNo = 2;
    current.GraphMode = recorder::TracePlusMinus;
    current.Scale = 50;
    return recorder::RecMsgDef{0x181, QStringLiteral("Drive"), {speed, current}};
}

} // namespace korvane::test
