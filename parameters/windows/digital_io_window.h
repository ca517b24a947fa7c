#pragma once
// The pattern the digital output and input windows share: a wiring diagram
// of check boxes, one column per configuration word and one row per bit,
// with the word captions and their LEDs on the left, the row captions and
// row LEDs beside the rows, lines from each caption to its column and along
// each row, and a red frame around the focused box.
//
// Positions are the design's twips. The caption area grows to the widest
// caption in the window's font and the rows to the height of a box, so the
// diagram keeps its shape whatever the font.

#include "parameters/io_bit_write.h"
#include "parameters/io_box_states.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <QLine>

#include <functional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;

namespace korvane::parameters {

class LedShape;

class DigitalIoWindow : public shell::ChildWindow, public shell::SubsystemForm {
    Q_OBJECT
public:
    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    // Re-reads every box and LED from the words; a refresh never writes.
    void Refresh_Form() override;
    bool Refreshing() const { return refreshing_; }

    LedShape* LEDshp(int row) const { return rowLeds_.at(static_cast<std::size_t>(row)); }
    LedShape* LEDoutshp(int word) const { return wordLeds_.at(static_cast<std::size_t>(word)); }
    QFrame* FocusShp() const { return focusFrame_; }

protected:
    // Where the LED column starts; captions stand to its left.
    static constexpr int LedColumnLeft = 1980;
    static constexpr int FirstRowTop = 2520;
    static constexpr int RowPitch = 240;
    static constexpr int BoxSize = 200;
    static constexpr int LedSize = 180;
    static constexpr int RowLedColor = 0;
    static constexpr int WordLedColor = 1;

    // The module's words are written as `shared` and `reads` say; the windows
    // show `model`'s module.
    DigitalIoWindow(const QString& name, const QString& title, int clientWidthTwips, int leftAtLoadTwips,
                    const shell::ModelData& model, const shell::SharedState& shared,
                    monitor::ConfigurationWordReads& reads);

    static int rowTop(int row) { return FirstRowTop + RowPitch * row; }
    static int wordTop(int word) { return 60 + RowPitch * word; }

    // The layout in three steps: every caption, then captionsPlaced(), then
    // LEDs, boxes (in tab order) and lines.
    QLabel* addCaption(const QString& name, const QString& text, int topTwips);
    void captionsPlaced();
    LedShape* addLed(const QString& name, int colors, int leftTwips, int topTwips);
    QWidget* addCircle(const QString& name, int leftTwips, int topTwips, int widthTwips, int heightTwips);
    QCheckBox* addBox(const QString& name, int leftTwips, int topTwips);
    // From the end of the caption along its row to the column, then down the column.
    void addWordLine(const QLabel* caption, int topTwips, int columnLeftTwips);
    // Along a bit row from its caption (or its LED) to the last column.
    void addRowLine(const QLabel* caption, int row, int lastColumnLeftTwips);
    // Ctrl+arrow moves the focus between the controls created so far.
    void layoutDone();

    // Fills the controls from the words; runs with Refreshing set.
    virtual void fill() = 0;
    // Sets a box from the code, which runs its click handler as a user's
    // click would; the handlers do nothing while Refreshing is set.
    void showBox(QCheckBox* box, BoxState state, const std::function<void()>& click);
    // The click on a box: one bit of the word to the module. The window then
    // shows the words as they are, so a click that was not written flips back.
    void writeBit(const ConfigurationWord& word, int bit, bool set);

    std::vector<LedShape*> rowLeds_;
    std::vector<LedShape*> wordLeds_;
    const shell::ModelData& model_;
    const shell::SharedState& shared_;
    monitor::ConfigurationWordReads& reads_;

    void loading() override;
    void unloading() override { HasFocus = false; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int x(int twips) const;
    int y(int twips) const;
    int length(int twips) const;
    QPoint centreOf(int leftTwips, int topTwips, int sizeTwips) const;
    // Where a line along a row starts: after the caption, or at the LED column.
    int lineStart(const QLabel* caption) const;
    void FocusShp_Place(QWidget* box);

    int clientWidthTwips_;
    int leftAtLoadTwips_;
    double scale_ = 1.0;
    int captionExtra_ = 0;
    int captionRight_ = 0;
    std::vector<QLine> lines_;
    QFrame* focusFrame_ = nullptr;
    bool refreshing_ = false;
};

} // namespace korvane::parameters
