/*
 * Builds a matrix of check boxes, one column per output's configuration word and one row per bit,
 * and ties each box to a single bit of that word. The constructor adds all captions first, because
 * lines and boxes are placed once the caption area has its width. A refresh computes every state
 * with outputBoxStates and passes it to the controls in fill(), while a user's click runs a slot
 * that hands one bit to writeBit. showBox gets the same slots as the click connections, so both
 * paths meet in them.
 */
#include "parameters/windows/digital_output_window.h"

#include "parameters/windows/led_shape.h"

#include <QCheckBox>
#include <QLabel>

namespace korvane::parameters {

namespace {

constexpr int ClientWidthTwips = 3795;
constexpr int LeftAtLoadTwips = 4860;
// The two extra rows lie between the last word caption, at 60 + 240 * 3 = 780, and the first bit
// row at 2520.
constexpr int InvertRowTop = 1860;
constexpr int ForceRowTop = 2160;
// Output 0's column stands rightmost.
constexpr std::array<int, OutputWords> ColumnLeft{3540, 3180, 2820, 2460};

const char* const RowCaptions[] = {
    "Axis 1 disabled (IGBT off)", "Axis 2 disabled (IGBT off)", "Axis 3 disabled (IGBT off)",
    "Axis 1 ok (no error exists)", "Axis 2 ok (no error exists)", "Axis 3 ok (no error exists)",
    "Axis 1 brake release", "Axis 2 brake release", "Axis 3 brake release",
    "Axis 1 water PWM valve", "Axis 2 water PWM valve", "Axis 3 water PWM valve",
};
// A row from index 12 on gets no caption. Its entry in rowCaptions stays null, and addRowLine then
// starts the line at the LED column.
constexpr int CaptionedRows = 12;

QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace

DOFrm::DOFrm(monitor::ActualData& actual, const shell::ModelData& model, const shell::SharedState& shared,
              monitor::ConfigurationWordReads& reads)
    : DigitalIoWindow(QStringLiteral("DOFrm"), QStringLiteral("Digital Outputs"), ClientWidthTwips, LeftAtLoadTwips,
                      model, shared, reads)
    , actual_(actual)
{
    std::array<QLabel*, OutputWords> wordCaptions{};
    for (int n = 0; n < OutputWords; ++n)
        wordCaptions[n] = addCaption(indexed("Lbl", 16 + n), QStringLiteral("Digital Output %1").arg(n), wordTop(n));
    addCaption(indexed("Lbl", 13), QStringLiteral("Invert "), InvertRowTop);
    addCaption(indexed("Lbl", 12), QStringLiteral("Force "), ForceRowTop);
    std::array<QLabel*, IoRows> rowCaptions{};
    for (int k = 0; k < CaptionedRows; ++k)
        rowCaptions[k] = addCaption(indexed("Lbl", k), QLatin1String(RowCaptions[k]), rowTop(k));
    captionsPlaced();

    for (int n = 0; n < OutputWords; ++n) {
        addWordLine(wordCaptions[n], wordTop(n), ColumnLeft[n]);
        wordLeds_.push_back(addLed(indexed("LEDoutshp", n), WordLedColor, LedColumnLeft, wordTop(n)));
    }
    for (int k = 0; k < IoRows; ++k) {
        // ColumnLeft[0] is the rightmost column, so the line passes every box of the row.
        addRowLine(rowCaptions[k], k, ColumnLeft[0]);
        rowLeds_.push_back(addLed(indexed("LEDshp", k), RowLedColor, LedColumnLeft, rowTop(k)));
    }
    for (int k = 0; k < static_cast<int>(circles_.size()); ++k)
        circles_[k] = addCircle(indexed("InvShp", k), 2145, rowTop(k) + 40, 105, 120);

    // Created in tab order: row by row from the top, each from the leftmost column.
    for (int n = OutputWords - 1; n >= 0; --n) {
        invert_[n] = addBox(indexed("DOinvChk", n), ColumnLeft[n], InvertRowTop);
        connect(invert_[n], &QCheckBox::clicked, this, [this, n] { DOinvChk_Click(n); });
    }
    for (int n = OutputWords - 1; n >= 0; --n) {
        force_[n] = addBox(indexed("DOoutChk", n), ColumnLeft[n], ForceRowTop);
        connect(force_[n], &QCheckBox::clicked, this, [this, n] { DOoutChk_Click(n); });
    }
    for (int k = 0; k < IoRows; ++k)
        for (int n = OutputWords - 1; n >= 0; --n) {
            // The output stands before "Chk" and the bit in brackets: output 2, bit 5 is
            // "DO2Chk(5)".
            QCheckBox* box = addBox(QStringLiteral("DO%1Chk(%2)").arg(n).arg(k), ColumnLeft[n], rowTop(k));
            connect(box, &QCheckBox::clicked, this, [this, n, k] { DOChk_Click(n, k); });
            bits_[n][k] = box;
        }
    layoutDone();
}

void DOFrm::fill()
{
    const shell::ModelData& m = model_;
    // All states are worked out before the first box is touched, so the whole matrix shows one
    // reading of the words.
    const OutputBoxStates s = outputBoxStates(actual_, m.WorkspaceModul.ModulType);
    for (int k = 0; k < IoRows; ++k) {
        LEDshp(k)->setLit(s.rowLeds[k]);
        for (int n = 0; n < OutputWords; ++n)
            showBox(DOChk(n, k), s.bits[n][k], [this, n, k] { DOChk_Click(n, k); });
    }
    for (int n = 0; n < OutputWords; ++n) {
        showBox(DOinvChk(n), s.invert[n], [this, n] { DOinvChk_Click(n); });
        LEDoutshp(n)->setLit(s.wordLeds[n]);
        showBox(DOoutChk(n), s.force[n], [this, n] { DOoutChk_Click(n); });
    }
    for (QWidget* circle : circles_)
        circle->setVisible(s.invertCircles);
}

// Qt emits clicked after it has toggled the box, so isChecked() is already the wanted state of the
// bit. Ticking DO1Chk(4) asks for bit 4 of output 1's word to be set.
void DOFrm::DOChk_Click(int output, int index)
{
    writeBit(outputWord(actual_, output), index, DOChk(output, index)->isChecked());
}

// The Invert and Force boxes are bits of the same word as their column, at the fixed positions
// InvertBit and TopBit.
void DOFrm::DOinvChk_Click(int index)
{
    writeBit(outputWord(actual_, index), InvertBit, DOinvChk(index)->isChecked());
}

void DOFrm::DOoutChk_Click(int index)
{
    writeBit(outputWord(actual_, index), TopBit, DOoutChk(index)->isChecked());
}

} // namespace korvane::parameters
