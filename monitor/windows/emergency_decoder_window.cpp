#include "monitor/windows/emergency_decoder_window.h"

#include "shell/ui/client_area_placement.h"
#include "shell/ui/twips.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListWidget>

namespace korvane::monitor {

namespace {

using shell::twipsToPixels;

struct Place {
    int left, top, width, height;   // twips
};

void placeAt(QWidget* control, const Place& p)
{
    control->setGeometry(twipsToPixels(p.left), twipsToPixels(p.top), twipsToPixels(p.width), twipsToPixels(p.height));
}

constexpr Place captionPlaces[5] = {
    {0, 0, 1275, 195}, {0, 240, 1275, 195}, {0, 900, 1275, 195}, {0, 1200, 555, 195}, {1320, 1200, 555, 195},
};
constexpr Place valuePlaces[6] = {
    {1320, 0, 1455, 255}, {1320, 240, 1455, 255}, {1320, 900, 1455, 255},
    {2820, 0, 4275, 255}, {600, 1200, 615, 255},  {1920, 1200, 855, 255},
};
constexpr Place listPlaces[2] = {{2820, 240, 4275, 645}, {2820, 900, 4275, 645}};

constexpr int kRegisterRowTop = 240;
constexpr int kEmergencyRowTop = 900;
// Below the lowest list the window keeps 380 twips of its outer height, of
// which the title bar and frame take about 320.
constexpr int kBottomMargin = 60;
constexpr int kClientWidth = 2820 + 4275 + 60;

} // namespace

CANErrorFrm::CANErrorFrm(QWidget* parent)
    : ChildWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CANErrorFrm"));
    setWindowTitle(QStringLiteral("Emergency error - Intpreter"));
    // The positions below are laid out for 8-point text.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    const QString captions[5] = {QStringLiteral("Error code"), QStringLiteral("Error register"),
                                 QStringLiteral("Additional Info"), QStringLiteral("Index"), QStringLiteral("Value")};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setObjectName(QStringLiteral("xLbl%1").arg(i));
        placeAt(label, captionPlaces[i]);
        captions_[static_cast<std::size_t>(i)] = label;
    }
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Lbl%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        placeAt(label, valuePlaces[i]);
        values_[static_cast<std::size_t>(i)] = label;
    }
    for (int i = 0; i < 2; ++i) {
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("ErrLst%1").arg(i));
        // A scroll bar would leave room for one line only; a long line shows whole in its tool tip.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        placeAt(list, listPlaces[i]);
        lists_[static_cast<std::size_t>(i)] = list;
    }
    placeAdditionalRow(kEmergencyRowTop);
}

void CANErrorFrm::placeAdditionalRow(int topTwips)
{
    placeAt(captions_[2], {captionPlaces[2].left, topTwips, captionPlaces[2].width, captionPlaces[2].height});
    placeAt(values_[2], {valuePlaces[2].left, topTwips, valuePlaces[2].width, valuePlaces[2].height});
    placeAt(lists_[1], {listPlaces[1].left, topTwips, listPlaces[1].width, listPlaces[1].height});
    setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(topTwips + listPlaces[1].height + kBottomMargin));
}

void CANErrorFrm::SetEmergencyError(std::int32_t errorCode, std::uint8_t errorRegister, const EmergencyData& data,
                                    std::int32_t listIndex)
{
    errorCode_ = errorCode;
    errorRegister_ = errorRegister;
    data_ = data;
    listIndex_ = listIndex;

    const EmergencyLabels labels = EmergencyEntryLabels(errorCode, errorRegister, data, listIndex);
    if (listIndex == kEmergencyMessages || listIndex == kPredefinedErrorField) {
        const bool withRegister = listIndex == kEmergencyMessages;
        values_[0]->setText(labels.code);
        values_[1]->setText(labels.errorRegister);
        values_[2]->setText(labels.additional);
        if (withRegister) {
            values_[4]->setText(labels.index);
            values_[5]->setText(labels.value);
        }
        captions_[1]->setVisible(withRegister);
        values_[1]->setVisible(withRegister);
        lists_[0]->setVisible(withRegister);
        // Without a register the additional information moves up, and the
        // index and value row falls below the window's edge.
        placeAdditionalRow(withRegister ? kEmergencyRowTop : kRegisterRowTop);
    }
    values_[3]->setText(EmergencyCodeText(errorCode));
    lists_[0]->clear();
    lists_[0]->addItems(EmergencyErrRegLines(errorRegister, listIndex));
    lists_[1]->clear();
    lists_[1]->addItems(EmergencyAddLines(errorCode, data, IsVOKDevice));
    for (QListWidget* list : lists_)
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setToolTip(list->item(i)->text());
}

void CANErrorFrm::Refresh_Form()
{
    if (listIndex_ >= 0)
        SetEmergencyError(errorCode_, errorRegister_, data_, listIndex_);
}

void CANErrorFrm::setVisible(bool visible)
{
    // Placed before it is shown.
    if (visible)
        load();
    ChildWindow::setVisible(visible);
}

void CANErrorFrm::loading()
{
    // The opener gives a point of the main window's client area.
    shell::PlaceInClientArea(*this, LeftStartup, TopStartup);
}

void CANErrorFrm::deactivated()
{
    // Its opener hands the focus back at once and the user then picks the
    // entries in the opener's grids: the focus going back to the window that
    // holds the opener (or, for a moment, to no window of the program) is no
    // leaving. Another window of the program taking the focus is.
    const QWidget* now = QApplication::activeWindow();
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (now != nullptr && now != owner)
        close();
}

} // namespace korvane::monitor
