/*
 * Builds the communication window from its widgets and ties them to three rule objects: the
 * connection, the store and restore commands, and the page of COB-ID and number fields. A
 * control's signal runs a small handler that passes the text or choice to one of these objects and
 * shows what it returns; in the other direction, hooks set in the constructor let the rules write
 * into the window. The showing_ flag separates the two directions, holding edit handlers back
 * while it is set. The event filter adds what signals do not cover: focus frames, the Enter key
 * and the return of the focus from the decoder.
 */
#include "parameters/windows/com_window.h"

#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>

namespace korvane::parameters {

VOKComFrm::VOKComFrm(comm::NodeList& nodes, comm::ErrorHistories& histories, shell::ModelData& model,
                     shell::SharedState& shared, comm::ComSetup& comSetup, monitor::ConfigurationWordReads& reads)
    : histories_(histories),
      model_(model),
      shared_(shared),
      connection_(nodes, model, shared, comSetup, reads),
      commands_(model.WorkspaceComm, model.DeviceComm, model.DeviceModul, connection_),
      page_(model.WorkspaceComm, model.DeviceComm, shared.WorkspaceChanged)
{
    setObjectName(QStringLiteral("VOKComFrm"));
    setWindowTitle(QStringLiteral("VOK-Communication"));
    setFrame(Frame::FixedDialogWithMinimise);

    // The frames come first: the hooks, the focus frame and the name lookup below work on controls
    // that must exist by then.
    auto* top = new QHBoxLayout;
    top->addWidget(buildConnectionFrame());
    top->addWidget(buildInformationFrame(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildServicesFrame(), 1);
    // Keeps the window at its layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FocusShp = new QFrame(this);
    FocusShp->setObjectName(QStringLiteral("FocusShp"));
    FocusShp->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The frame lies over the control it marks; mouse events pass through it, so the control can
    // still be clicked.
    FocusShp->setAttribute(Qt::WA_TransparentForMouseEvents);
    FocusShp->hide();

    connection_.refreshForm = [this] { Refresh_Form(); };
    connection_.showSearchButton = [this](const ButtonTexts& texts) { showSearchButton(texts); };
    connection_.enableSearchButton = [this](bool enabled) { SearchAllBtn->setEnabled(enabled); };
    connection_.showNodeText = [this](const QString& text) { showText(IDTxt, text); };
    // setChecked emits toggled at once. With showing_ set, a handler wired through onEdit does not
    // take it for a click: when going online is refused and the connection sets the box back to
    // Offline, that must not count as another switch.
    connection_.showOffline = [this](bool offline) {
        const QScopedValueRollback<bool> showing(showing_, true);
        OfflineChk->setChecked(offline);
    };
    // Inside an MDI area the subwindow has to become the active one before this widget can
    // usefully take the focus; without such a frame only the last two steps apply.
    connection_.focusWindow = [this] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        activateWindow();
        setFocus();
    };
    commands_.showLastStore = [this](const QString& date, const QString& time) {
        LastAllStoreDateLbl->setText(date);
        LastAllStoreTimeLbl->setText(time);
    };

    // Searches nested children too, so controls deep inside the frames are reachable by name.
    // Widgets without an object name are left out.
    for (QWidget* child : findChildren<QWidget*>())
        if (!child->objectName().isEmpty())
            namedControls_.emplace(child->objectName(), child);
    shell::ArrowKeyNavigator::install(this);
}

// ---------------------------------------------------------------- edits

void VOKComFrm::onEdit(QLineEdit* box, std::function<void(const QString&)> change)
{
    // textChanged also fires when the program sets the text, so showing_ is tested at the moment
    // of the signal, not when the handler is connected.
    connect(box, &QLineEdit::textChanged, this, [this, change = std::move(change)](const QString& text) {
        if (!showing_)
            change(text);
    });
}

void VOKComFrm::onEdit(QAbstractButton* box, std::function<void(bool)> click)
{
    connect(box, &QAbstractButton::toggled, this, [this, click = std::move(click)](bool checked) {
        if (!showing_)
            click(checked);
    });
}

// ---------------------------------------------------------------- field handlers

VOKComFrm::CobIdBox& VOKComFrm::cobIdBox(CobIdField kind, int index)
{
    // Returns the stored entry itself, not a copy. A pair of kind and index for which no box was
    // registered throws rather than returning a null result.
    for (CobIdBox& box : cobIdBoxes_)
        if (box.kind == kind && box.index == index)
            return box;
    throw std::out_of_range("no such COB-ID box");
}

VOKComFrm::NumberBox& VOKComFrm::numberBox(NumberField kind, int index)
{
    for (NumberBox& box : numberBoxes_)
        if (box.kind == kind && box.index == index)
            return box;
    throw std::out_of_range("no such number box");
}

void VOKComFrm::cobIdChange(const CobIdBox& box)
{
    // While typing, only the format display follows the text; the text itself is rewritten on
    // leaving the box, so the cursor is not disturbed in mid-entry.
    const CobIdTextResult result = page_.typeCobId(box.kind, box.index, box.text->text());
    showFormat(box, result.bitBoxChecked, result.bitBoxEnabled);
}

void VOKComFrm::cobIdLostFocus(const CobIdBox& box)
{
    showText(box.text, page_.leaveCobId(box.kind, box.index));
    box.text->selectAll();
}

void VOKComFrm::cobIdDefault(const CobIdBox& box)
{
    // The default goes into the page's data first; showCobId then shows the box anew from it.
    page_.restoreDefault(box.kind, box.index);
    showCobId(box);
    box.text->selectAll();
}

void VOKComFrm::numberLostFocus(const NumberBox& box)
{
    showText(box.text, page_.leaveNumber(box.kind, box.index));
    box.text->selectAll();
}

void VOKComFrm::inhibitTimeDefault(int index)
{
    page_.restoreInhibitTimeDefault(index);
    const NumberBox& box = numberBox(NumberField::InhibitTime, index);
    showNumber(box);
    box.text->selectAll();
}

void VOKComFrm::typeClick(bool transmit, int index)
{
    QComboBox* list = PdoTypeCbo[transmit][static_cast<std::size_t>(index)];
    // A list without a selection has no current data, and toInt would turn that into 0: without
    // this test, type 0 would be chosen.
    if (list->currentIndex() >= 0)
        page_.chooseType(transmit, index, static_cast<std::uint8_t>(list->currentData().toInt()));
}

// Puts the one shared focus frame around a control. Geometry is relative to the parent, so the
// frame moves into the parent whose coordinates it uses: the control's own, or one level higher
// when the host carries the "picture" property. A control at 10,20 sized 80x16 gets a frame at
// 9,19 sized 82x18.
void VOKComFrm::ShowFocusFrame(QWidget* control)
{
    constexpr int margin = 1;   // 10 twips outside the control
    QWidget* host = control->parentWidget();
    QRect area = control->geometry();
    if (host->property("picture").toBool()) {   // around the box and its picture
        area = host->geometry();
        host = host->parentWidget();
    }
    FocusShp->setParent(host);
    FocusShp->setGeometry(area.adjusted(-margin, -margin, margin, margin));
    // setParent hides a widget, so the frame must be shown again after each move; raise puts it
    // above its new siblings.
    FocusShp->show();
    FocusShp->raise();
}

// ---------------------------------------------------------------- connection area

void VOKComFrm::IDTxt_Change()
{
    // The box is rewritten only when the rule returns another text, which leaves the cursor alone
    // during normal typing. With a highest node of 127, "200" becomes "127", while "5" stays
    // untouched.
    const QString text = connection_.IDTxt_Change(IDTxt->text());
    if (text != IDTxt->text())
        showText(IDTxt, text);
}

int VOKComFrm::selectedNode() const
{
    // 0 stands for no selection; the connection's click handler ignores it.
    if (AllDevicesCbo->count() == 0 || AllDevicesCbo->currentIndex() < 0)
        return 0;
    return AllDevicesCbo->currentData().toInt();
}

void VOKComFrm::AllDevicesCbo_Click()
{
    connection_.AllDevicesCbo_Click(selectedNode());
}

void VOKComFrm::InterpretBtn_Click()
{
    // The decoder is placed at the top plus the height passed here, so the outer frame is measured
    // when there is one: this widget's own position would be relative to that frame.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    const QRect g = frame->geometry();
    connection_.InterpretBtn_Click(shell::pixelsToTwips(g.left()), shell::pixelsToTwips(g.top()),
                                   shell::pixelsToTwips(g.height()));
    takeFocusBackFromLateDecoder();
}

void VOKComFrm::takeFocusBackFromLateDecoder()
{
    // A window that the window system has not mapped yet takes the focus it
    // was given only once it is mapped, after this window has taken the focus
    // back. Take it back again then; a click of the user's own in the decoder
    // ends the watch.
    shell::WindowServices* main = shell::windowServices();
    QWidget* decoder = main ? main->ensureForm(shell::FormId::CANErrorFrm).widget() : nullptr;
    // Only a visible decoder that has a native window and is not yet active can still take the
    // focus late; otherwise there is nothing to watch.
    if (decoder == nullptr || !decoder->isVisible() || decoder->isActiveWindow() || !decoder->windowHandle())
        return;
    // Ends an earlier watch first, so that repeated clicks leave a filter on one decoder window
    // only.
    if (lateDecoder_)
        lateDecoder_->removeEventFilter(this);
    lateDecoder_ = decoder->windowHandle();
    lateDecoder_->installEventFilter(this);
}

void VOKComFrm::showSearchButton(const ButtonTexts& texts)
{
    SearchAllBtn->setText(texts.caption);
    SearchAllBtn->setToolTip(texts.toolTip);
    searchTag_ = texts.tag;
}

void VOKComFrm::SearchDevice(bool silent)
{
    connection_.SearchDevice(silent);
}

// ---------------------------------------------------------------- store and restore

void VOKComFrm::StoreBtn_Click()
{
    commands_.StoreBtn_Click();
}

void VOKComFrm::StoreRestoreCbo_Click()
{
    if (StoreRestoreCbo->currentIndex() < 0)
        return;
    // An empty result leaves both buttons as they are.
    if (const auto buttons = commands_.StoreRestoreCbo_Click(StoreRestoreCbo->currentData().toInt())) {
        StoreBtn->setEnabled(buttons->store);
        RestoreBtn->setEnabled(buttons->restore);
    }
}

// ---------------------------------------------------------------- life cycle

void VOKComFrm::activated()
{
    // The first activation may connect, with its messages: once the
    // activation of the frame is through.
    QTimer::singleShot(0, this, &VOKComFrm::Form_Activate);
}

void VOKComFrm::Form_Load()
{
    shell::PlaceInClientArea(*this, 0, 0);
    OfflineChk->setChecked(shared_.Settings.Offline != 0);
    setUpErrorGrids();
}

void VOKComFrm::Form_Activate()
{
    // The call arrives through a zero timer, so the window may have been unloaded since the
    // activation that started it.
    if (!loaded())
        return;
    HasFocus = true;
    Refresh_Form();
    // The automatic connection reuses the rule for leaving the node box. Activated is set only
    // after it returns, so an activation arriving while the connection runs gets here again; the
    // connection's busy flag then keeps it from connecting a second time.
    if (!Activated && (shared_.Settings.OptionMasks.OptionFlags & shell::OptionAutoConnect))
        connection_.IDTxt_LostFocus();
    Activated = true;
}

void VOKComFrm::Form_Unload()
{
    if (shell::WindowServices* main = shell::windowServices()) {
        shell::SubsystemForm& decoder = main->ensureForm(shell::FormId::CANErrorFrm);
        // Closes the decoder along with this window, but only when it is loaded.
        if (decoder.Active())
            decoder.widget()->close();
    }
    HasFocus = false;
}

bool VOKComFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Handled before the switch because the watched object is the decoder's native window, not a
    // control of this window. Returning false lets the decoder process its events as usual.
    if (watched == lateDecoder_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn || type == QEvent::MouseButtonPress || type == QEvent::Hide) {
            // The first of the three events ends the watch. Only a late focus brings the focus
            // back, through a zero timer so that the decoder's own focus event is finished first;
            // a mouse press or hiding just ends it.
            lateDecoder_->removeEventFilter(this);
            lateDecoder_.clear();
            if (type == QEvent::FocusIn)
                QTimer::singleShot(0, this, [this] { connection_.focusWindow(); });
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* box = qobject_cast<QCheckBox*>(watched);
            box && std::find(framedBoxes_.begin(), framedBoxes_.end(), box) != framedBoxes_.end())
            ShowFocusFrame(box);
        break;
    case QEvent::FocusOut:
        if (qobject_cast<QCheckBox*>(watched))
            FocusShp->hide();
        // After the leave rule: the window's watcher, installed last, sees the event first.
        if (watched == IDTxt)
            connection_.EndNodeEdit();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == AllDevicesCbo) {
            // Qt's codes for Return and Enter are not 13, the value the connection compares with,
            // so both are translated. Enter is consumed here; other keys go on to the list, and
            // the click they cause is skipped because the connection has set SkipDeviceListClick.
            connection_.AllDevicesCbo_KeyDown(enter ? 13 : key->key(), selectedNode());
            return enter;
        }
        if (watched == IDTxt && enter) {
            SSTab1->setFocus();   // leaving the box runs its connection rule
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane::parameters
