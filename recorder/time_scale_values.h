#pragma once
// What the time scale and coupling dialog validates and hands back: the time
// axis (minimum, maximum, subdivisions), the traces' line width, and the
// coupling of takes (variable, edge, level, delay). The dialog's boxes show
// each value formatted; what they hand back is the number the user entered,
// brought into its range, never the formatted text read back.

#include "recorder/message_definitions.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::recorder {

struct TimeScaleValues {
    QString Vform = QStringLiteral("0");   // number format of boxes 1 to 3
    double Vmin = 0.0;
    double Vmax = 0.0;
    double Vsubdiv = 0.0;
    std::int32_t CoupleDelay = 0;
    std::int32_t CoupleOn = 0;
    std::int32_t CoupleSel = 0;
    double CouplePos = 0.0;
    bool Changed = false;                  // "&Ok" closed the dialog
    std::int16_t DrawLineWidth = 1;
};

enum TimeScaleBox { BoxMinimum = 1, BoxMaximum = 2, BoxSubdivisions = 3, BoxLevel = 4, BoxDelay = 5 };

// An entry of the couple variable list: a trace with a chosen variable.
struct CoupleChoice {
    QString name;
    QString unit;
    std::int32_t trace = 0;   // trace number - 1
};

class TimeScaleEdit {
public:
    // The values handed in; every box is filled and validated from them.
    // variables: the value index in the definition chosen for each trace, -1 none.
    TimeScaleEdit(const TimeScaleValues& handedIn, const RecMsgDef* definition,
                  const std::array<std::int32_t, 4>& variables);

    QString text(int box) const { return boxes_[index(box)].text; }
    // The user changed the box's text.
    void edit(int box, const QString& text);
    // The box lost the focus: an edited box is validated and shown anew.
    void leave(int box);

    // Line-width list: entry 0..3 for widths 1..4, -1 none.
    int lineWidthEntry() const { return values_.DrawLineWidth >= 1 && values_.DrawLineWidth <= 4 ? values_.DrawLineWidth - 1 : -1; }
    void chooseLineWidth(int entry);

    // Couple variable list; empty means disabled.
    const std::vector<CoupleChoice>& coupleChoices() const { return choices_; }
    int coupleEntry() const { return coupleEntry_; }
    void chooseCouple(int entry);
    // "[" unit "]" of the chosen couple variable.
    QString levelUnit() const;

    // Couple type list: "off", "rise", "fall"; -1 none.
    static QStringList edgeTexts();
    int edgeEntry() const { return edgeEntry_; }
    void chooseEdge(int entry) { edgeEntry_ = entry >= 0 && entry <= 2 ? entry : -1; }

    // "&Ok": edited boxes are validated first, then everything is taken.
    // False, and nothing taken, when the minimum is not below the maximum:
    // the time axis would run backwards or have no length.
    bool accept();
    // "&Cancel" or the window closed.
    void cancel() { values_.Changed = false; }

    const TimeScaleValues& values() const { return values_; }

private:
    struct Box {
        QString text;
        double value = 0;
        bool edited = false;
    };
    static std::size_t index(int box) { return static_cast<std::size_t>(box - 1); }
    void validate(int box);

    TimeScaleValues values_;
    const TimeScaleValues handedIn_;
    std::array<Box, 5> boxes_;
    std::vector<CoupleChoice> choices_;
    int coupleEntry_ = -1;
    int edgeEntry_ = -1;
};

} // namespace korvane::recorder
