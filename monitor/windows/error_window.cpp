/*
 * Presents the recorded SDO errors as a table and carries the window's size, column widths, state
 * and message option in the shared settings. Becoming visible loads the window, which applies the
 * stored layout and fills the table from errors_. Later entries arrive through AddErrorToErrGrd(),
 * which applies the difference rows_ works out, so rows_ and the table must hold the same rows in
 * the same order. Unloading stores the layout and hands reopening_ the list as it stood.
 */
#include "monitor/windows/error_window.h"

#include "comm/sdo_error_list.h"
#include "monitor/error_window_layout.h"
#include "shell/core/option_flags.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/named_button.h"
#include "shell/ui/set_and_run.h"
#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>

namespace korvane::monitor {

namespace {

using shell::pixelsToTwips;
using shell::twipsToPixels;

// Window states as the layout stores them.
constexpr std::int32_t kStateNormal = 0;
constexpr std::int32_t kStateMinimised = 1;
constexpr std::int32_t kStateMaximised = 2;

std::int32_t storedState(Qt::WindowStates states)
{
    if (states & Qt::WindowMinimized)
        return kStateMinimised;
    if (states & Qt::WindowMaximized)
        return kStateMaximised;
    return kStateNormal;
}

// Reverse of storedState(). A stored number other than 1 or 2 opens the window in its normal
// state.
Qt::WindowStates windowStateOf(std::int32_t stored)
{
    switch (stored) {
    case kStateMinimised: return Qt::WindowMinimized;
    case kStateMaximised: return Qt::WindowMaximized;
    default: return Qt::WindowNoState;
    }
}

// The area to place the window over: the top-level window around the MDI area, else the primary
// screen's free area, else an empty rectangle.
QRect mainWindowFrame()
{
    if (shell::WindowServices* main = shell::windowServices())
        return main->mdiArea()->window()->frameGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

void withHelp(QWidget* control, const QString& toolTip)
{
    control->setToolTip(toolTip);
    control->setWhatsThis(toolTip);
}

} // namespace

ErrorFrm::ErrorFrm(const comm::SdoErrorRing& errors, shell::Settings& settings, QWidget* parent)
    : ChildWindow(parent, Qt::Window), errors_(errors), settings_(settings)
{
    setObjectName(QStringLiteral("ErrorFrm"));
    setWindowTitle(QStringLiteral("Runtime and Communication Errors"));
    setHint(this, [this] { return windowTitle(); });

    grid_ = new QTableWidget(0, kErrorGridColumns, this);
    grid_->setObjectName(QStringLiteral("ErrGrd"));
    withHelp(grid_, QStringLiteral("List of errors occured"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    // The default column widths are laid out for 8-point text in rows of one line.
    QFont small = grid_->font();
    small.setPointSize(8);
    grid_->setFont(small);
    // Row height follows the small font: text 13 pixels high gives rows of 17.
    grid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(small).height() + 4);
    QStringList headers;
    for (const QString& header : ErrorGridHeaders())
        headers << header;
    grid_->setHorizontalHeaderLabels(headers);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    errOnChk_ = new QCheckBox(QStringLiteral("&Errors ON"), this);
    errOnChk_->setObjectName(QStringLiteral("ErrOnChk"));
    withHelp(errOnChk_, QStringLiteral("Direct Error Messages ON/OFF"));
    connect(errOnChk_, &QCheckBox::toggled, this, &ErrorFrm::ErrOnChk_Click);

    clearBtn_ = shell::namedButton(this, QStringLiteral("ClearBtn"), QStringLiteral("&Clear"),
                                   QStringLiteral("Clear Errorlist"));
    defaultBtn_ = shell::namedButton(this, QStringLiteral("DefaultVisualisation"),
                                     QStringLiteral("&Default Visualisation"));
    helpBtn_ = shell::namedButton(this, QStringLiteral("WhatsThisHelpBtn"), QStringLiteral("?"),
                                  QStringLiteral("What's this help"));
    okBtn_ = shell::namedButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"), QStringLiteral("Close Window"));
    for (QPushButton* button : {clearBtn_, helpBtn_, okBtn_})
        button->setWhatsThis(button->toolTip());
    // Narrower than the style's usual button, so that the row fits the
    // window's default width.
    for (QPushButton* button : {clearBtn_, defaultBtn_, helpBtn_, okBtn_}) {
        // text() returns a copy, so removing the ampersand affects just the measurement and the
        // button keeps its Alt shortcut. "&Ok" is measured as "Ok" plus 16 pixels.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text().remove(u'&')) + 16);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    connect(clearBtn_, &QPushButton::clicked, this, &ErrorFrm::ClearBtn_Click);
    connect(defaultBtn_, &QPushButton::clicked, this, &ErrorFrm::DefaultVisualisation_Click);
    connect(helpBtn_, &QPushButton::clicked, this, &ErrorFrm::WhatsThisHelpBtn_Click);
    connect(okBtn_, &QPushButton::clicked, this, &ErrorFrm::OkBtn_Click);

    auto* numOfErrLbl = new QLabel(QStringLiteral("Number of Errors:"), this);
    numOfErrLbl->setObjectName(QStringLiteral("NumOfErrLbl"));
    errorNum_ = new QLabel(QStringLiteral("0"), this);
    errorNum_->setObjectName(QStringLiteral("ErrorNum"));
    withHelp(errorNum_, QStringLiteral("Number of Errors occured since last clear"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(errOnChk_);
    controls->addWidget(clearBtn_);
    controls->addWidget(defaultBtn_);
    controls->addSpacing(12);
    controls->addWidget(numOfErrLbl);
    controls->addWidget(errorNum_);
    controls->addStretch(1);
    controls->addWidget(helpBtn_);
    controls->addWidget(okBtn_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->addWidget(grid_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 0);
    bottom->addLayout(controls);
    column->addLayout(bottom);

    // Has to come after grid_ got its small font, because the default size is computed from that
    // font's metrics.
    resizeToDefault();
    shell::ArrowKeyNavigator::install(this);
}

// Form_Activate() runs here as well as from activated(), so the check box matches the option flag
// once the window is shown.
void ErrorFrm::setVisible(bool visible)
{
    // Placed and sized before it is shown.
    if (visible)
        load();
    ChildWindow::setVisible(visible);
    if (visible)
        Form_Activate();
}

// Restores position, column widths, size and state, then fills the rows. Without stored widths the
// default visualisation runs instead; it also sets the default size, so the stored size has to be
// applied after it.
void ErrorFrm::Form_Load()
{
    move(PlaceOverMainWindow(mainWindowFrame(), size()));
    const shell::ErrorFormLayout& layout = settings_.ErrorFrmLayout;
    if (const std::optional<ErrorGridWidths> widths = StoredColumnWidths(layout)) {
        for (int c = 0; c < kErrorGridColumns; ++c)
            grid_->setColumnWidth(c, twipsToPixels((*widths)[static_cast<std::size_t>(c)]));
    } else {
        DefaultVisualisation_Click();
    }
    // The stored size wins over the default one.
    const QSize opening = OpeningWindowSize(layout);
    resize(twipsToPixels(opening.width()), twipsToPixels(opening.height()));
    setWindowState(windowStateOf(layout.State));
    comm::SdoErrorListSeen();
    FillErrorGrid();
}

// Rebuilds the whole table. It is emptied first because appendRows() adds below whatever is there
// and would otherwise double the rows.
void ErrorFrm::FillErrorGrid()
{
    grid_->setRowCount(0);
    appendRows(rows_.fill(sdoErrorListOf(errors_, settings_)));
    grid_->setFocus();
    showNewest();
}

void ErrorFrm::AddErrorToErrGrd()
{
    const SdoErrorGrid::Update update = rows_.appendNew(sdoErrorListOf(errors_, settings_));
    // Row 0 goes each time because the rest move up: with rows A, B, C and dropOldest 2, A and
    // then B are removed and C stays.
    for (int i = 0; i < update.dropOldest; ++i)
        grid_->removeRow(0);
    appendRows(update.append);
    showNewest();
}

// Needs no loaded window: it judges by the list and by what reopening_ was told in
// Form_QueryUnload().
bool ErrorFrm::OpensForNewestError() { return reopening_.opensForNewest(sdoErrorListOf(errors_, settings_)); }

void ErrorFrm::Refresh_Form()
{
    if (loaded())
        FillErrorGrid();
}

void ErrorFrm::appendRows(const QVector<QStringList>& rows)
{
    for (const QStringList& texts : rows) {
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        for (int c = 0; c < kErrorGridColumns; ++c) {
            // value() gives an empty string where a row has fewer texts than the grid has columns.
            // The grid owns the cell after setItem().
            auto* cell = new QTableWidgetItem(texts.value(c));
            cell->setToolTip(cell->text());   // narrow columns cut their texts short
            grid_->setItem(row, c, cell);
        }
    }
}

void ErrorFrm::showNewest()
{
    if (const int last = grid_->rowCount() - 1; last >= 0) {
        grid_->setCurrentCell(last, 0);
        grid_->selectRow(last);
        grid_->scrollToItem(grid_->item(last, 0), QAbstractItemView::PositionAtTop);
    }
    // Taken from the ring's counter and not from the row count, so dropping old rows from the grid
    // does not lower it.
    errorNum_->setText(QString::number(errors_.SdoErrorCount));
}

// Clears the list, the row bookkeeping and the table together. If rows_ kept its entries, the next
// AddErrorToErrGrd() would work out its difference against rows the table no longer has.
void ErrorFrm::ClearBtn_Click()
{
    comm::ClearSdoErrorList();
    rows_.clear();
    grid_->setRowCount(0);
    errorNum_->setText(QStringLiteral("0"));
}

// The normal state comes first, so that moving and resizing act on a normal window and not on a
// maximised one.
void ErrorFrm::DefaultVisualisation_Click()
{
    setWindowState(Qt::WindowNoState);
    move(PlaceOverMainWindow(mainWindowFrame(), size()));
    resizeToDefault();
    // Wide enough for the rows' usual texts in this font, and for the title.
    const QFontMetrics text = grid_->fontMetrics();
    for (int c = 0; c < kErrorGridColumns; ++c)
        grid_->setColumnWidth(c, std::max(twipsToPixels(kDefaultErrorGridWidths[static_cast<std::size_t>(c)], text),
                                          grid_->horizontalHeader()->sectionSizeHint(c)));
}

void ErrorFrm::resizeToDefault()
{
    // The default size fits the grid's text as the default column widths do.
    const QFontMetrics text = grid_->fontMetrics();
    resize(twipsToPixels(kDefaultErrorWindowSize.width(), text), twipsToPixels(kDefaultErrorWindowSize.height(), text));
}

void ErrorFrm::ErrOnChk_Click(bool checked)
{
    std::int32_t& flags = settings_.OptionMasks.OptionFlags;
    if (checked)
        flags |= shell::OptionDirectErrorMessage;
    else
        flags &= ~shell::OptionDirectErrorMessage;
}

void ErrorFrm::OkBtn_Click() { close(); }

void ErrorFrm::WhatsThisHelpBtn_Click() { QWhatsThis::enterWhatsThisMode(); }

// Reads the option anew on each activation, so a change made elsewhere shows in the check box.
void ErrorFrm::Form_Activate()
{
    const bool on = (settings_.OptionMasks.OptionFlags & shell::OptionDirectErrorMessage) != 0;
    shell::setValueAndRun(*errOnChk_, on, [this](bool checked) { ErrOnChk_Click(checked); });
}

void ErrorFrm::Form_Deactivate()
{
    // A minimised window has no useful size. The invalid QSize leaves the stored width and height
    // as they were, while the column widths are still saved.
    storeSizeAndColumns(isMinimized() ? QSize() : size());
}

void ErrorFrm::storeSizeAndColumns(const QSize& windowSize)
{
    shell::ErrorFormLayout& layout = settings_.ErrorFrmLayout;
    if (windowSize.isValid()) {
        layout.Width = pixelsToTwips(windowSize.width());
        layout.Height = pixelsToTwips(windowSize.height());
    }
    for (int c = 0; c < kErrorGridColumns; ++c)
        layout.ColWidth[static_cast<std::size_t>(c)] = pixelsToTwips(grid_->columnWidth(c));
}

// Reads the state before resetting it, and takes the size from the normal geometry if the window
// is minimised or maximised. A maximised window of 1900 by 1000 pixels whose normal size is 600 by
// 300 stores state 2 and the twips of 600 by 300.
void ErrorFrm::Form_QueryUnload()
{
    settings_.ErrorFrmLayout.State = storedState(windowState());
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) || !normalGeometry().isValid();
    const QSize normalSize = normal ? size() : normalGeometry().size();
    setWindowState(Qt::WindowNoState);
    storeSizeAndColumns(normalSize);
    comm::SdoErrorListSeen();
    reopening_.closed(sdoErrorListOf(errors_, settings_));
}

} // namespace korvane::monitor
