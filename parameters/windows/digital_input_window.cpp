/*
 * Shows the bits of the input configuration words as a matrix of check boxes and writes a clicked
 * bit back to its word. The constructor builds the diagram in a fixed order: captions first, since
 * their width decides where everything to their right goes, then lines, LEDs and boxes. On a
 * refresh, fill() derives all states from actual_ and shows them, handing each box its own click
 * handler. The handlers read the box and pass its state to the base class's writeBit, which
 * refills the window after a user's click.
 */
#include "parameters/windows/digital_input_window.h"

#include "parameters/windows/led_shape.h"

#include <QCheckBox>
#include <QLabel>

namespace korvane::parameters {

namespace {

constexpr int ClientWidthTwips = 4770;
constexpr int SoftwareInputTop = 1500;
constexpr int InvertRowTop = 1860;
// Input 0's column stands rightmost, the software input's leftmost.
constexpr std::array<int, InputColumns> ColumnLeft{4500, 4140, 3780, 3420, 3060, 2700, 2340};

// Captions for rows 0 to 5. Further rows keep a null label, and addRowLine then starts their line
// at the LED column.
const char* const RowCaptions[] = {
    "Axis 1 enable", "Axis 2 enable", "Axis 3 enable", "Axis 1 reference", "Axis 2 reference", "Axis 3 reference",
};
constexpr int CaptionedRows = 6;

QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace

DIFrm::DIFrm(monitor::ActualData& actual, const shell::ModelData& model, const shell::SharedState& shared,
              monitor::ConfigurationWordReads& reads)
    : DigitalIoWindow(QStringLiteral("DIFrm"), QStringLiteral("Digital Inputs"), ClientWidthTwips, 0, model, shared, reads)
    , actual_(actual)
{
    std::array<QLabel*, InputColumns> wordCaptions{};
    for (int n = 0; n < InputWords; ++n)
        wordCaptions[n] = addCaption(indexed("DILbl", n), QStringLiteral("Digital Input %1").arg(n), wordTop(n));
    wordCaptions[SoftwareColumn] = addCaption(indexed("DILbl", 6), QStringLiteral("Software Input"), SoftwareInputTop);
    addCaption(indexed("DLbl", 6), QStringLiteral("Invert"), InvertRowTop);
    std::array<QLabel*, IoRows> rowCaptions{};
    for (int k = 0; k < CaptionedRows; ++k)
        rowCaptions[k] = addCaption(indexed("DLbl", k), QLatin1String(RowCaptions[k]), rowTop(k));
    // Must follow the last caption and precede the first line, LED or box: it fixes how far the
    // LED column and all to its right move to make room.
    captionsPlaced();

    for (int c = 0; c < InputColumns; ++c)
        addWordLine(wordCaptions[c], c == SoftwareColumn ? SoftwareInputTop : wordTop(c), ColumnLeft[c]);
    for (int n = 0; n < InputWords; ++n)
        wordLeds_.push_back(addLed(indexed("LEDoutshp", n), WordLedColor, LedColumnLeft, wordTop(n)));
    // Each row line ends at column 0, the rightmost, and so crosses the other columns.
    for (int k = 0; k < IoRows; ++k) {
        addRowLine(rowCaptions[k], k, ColumnLeft[0]);
        rowLeds_.push_back(addLed(indexed("LEDshp", k), RowLedColor, LedColumnLeft, rowTop(k)));
    }

    // Created in tab order: row by row from the top, each from the leftmost
    // column; the software input's boxes below row 0 and its own box last.
    for (int c = SoftwareColumn; c >= 0; --c) {
        invert_[c] = addBox(indexed("DOinvChk", c), ColumnLeft[c], InvertRowTop);
        // QCheckBox::clicked is emitted for a user's click but not for setChecked, so showing a
        // state does not reach the handler by this route; fill() passes the handler to showBox for
        // that.
        connect(invert_[c], &QCheckBox::clicked, this, [this, c] { DOinvChk_Click(c); });
    }
    const auto addBitBox = [this](int c, int k) {
        // The column is part of the name and the bit is the index: column 2, bit 5 becomes
        // "DO2Chk(5)".
        QCheckBox* box = addBox(QStringLiteral("DO%1Chk(%2)").arg(c).arg(k), ColumnLeft[c], rowTop(k));
        connect(box, &QCheckBox::clicked, this, [this, c, k] { DOChk_Click(c, k); });
        bits_[c][k] = box;
    };
    for (int k = 0; k < IoRows; ++k)
        for (int c = k == 0 ? SoftwareColumn : SoftwareColumn - 1; c >= 0; --c)
            addBitBox(c, k);
    for (int k = 1; k < IoRows; ++k)
        addBitBox(SoftwareColumn, k);
    softwareInput_ = addBox(QStringLiteral("SWIPChk"), LedColumnLeft, SoftwareInputTop);
    connect(softwareInput_, &QCheckBox::clicked, this, &DIFrm::SWIPChk_Click);
    layoutDone();
}

void DIFrm::fill()
{
    const shell::ModelData& m = model_;
    // All states are worked out before the first box is shown, so handlers that run during the
    // loops do not change what later boxes display.
    const InputBoxStates s = inputBoxStates(actual_, m.WorkspaceModul.ModulType);
    for (int n = 0; n < InputWords; ++n)
        LEDoutshp(n)->setLit(s.wordLeds[n]);
    for (int k = 0; k < IoRows; ++k) {
        LEDshp(k)->setLit(s.rowLeds[k]);
        for (int c = 0; c < InputColumns; ++c)
            showBox(DOChk(c, k), s.bits[c][k], [this, c, k] { DOChk_Click(c, k); });
    }
    for (int c = 0; c < InputColumns; ++c)
        showBox(DOinvChk(c), s.invert[c], [this, c] { DOinvChk_Click(c); });
    showBox(SWIPChk(), s.softwareInput, [this] { SWIPChk_Click(); });
}

// The matrix row is the bit number in the column's word. The new value is read from the box, so
// the box must already hold it.
void DIFrm::DOChk_Click(int column, int index)
{
    writeBit(inputWord(actual_, column), index, DOChk(column, index)->isChecked());
}

void DIFrm::DOinvChk_Click(int index)
{
    writeBit(inputWord(actual_, index), InvertBit, DOinvChk(index)->isChecked());
}

void DIFrm::SWIPChk_Click()
{
    // The software input's own state is a bit of the same word that holds its column's matrix and
    // invert bits.
    writeBit(inputWord(actual_, SoftwareColumn), TopBit, SWIPChk()->isChecked());
}

} // namespace korvane::parameters
