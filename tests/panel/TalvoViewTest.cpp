/*
 * Drives the panel's Qt form end to end through PanelOnLine, which holds a model, a document, a
 * line to a fake host, a recording user interface and the view. Most tests build a fresh
 * PanelOnLine, set parameter values in its model and call Start. They then click, key or drag
 * controls looked up by id and check the messages on the line, the model, the message boxes and
 * the read-out texts. Setting the host's faults to silent makes writes fail, so the tests can see
 * how the view recovers. One test runs against the simulator program instead, and UntidyPlaces
 * checks the layout at two font sizes.
 */
#include "panel/TalvoView.h"

#include <stdlib.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <utility>
#include <vector>

#include "PanelOnLine.h"
#include "support/SimProcess.h"
#include "tools/AwcWait.h"
#include "tools/AwcWaitDlg.h"
#include "tools/CheckResultDlg.h"

namespace {

// Why a form is not tidy: controls outside their box or under its caption, controls on top
// of each other, texts that do not fit.
QStringList UntidyPlaces(QWidget* form)
{
    QStringList problems;
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 '%2'").arg(w->objectName(), w->accessibleName());
    };
    // Each problem names the widget by object and accessible name, followed by its text or title
    // where it has one.
    const auto describe = [&](const QWidget* w) {
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            return name(w) + QLatin1Char(' ') + b->text();
        }
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            return name(w) + QLatin1Char(' ') + l->text();
        }
        if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            return name(w) + QLatin1Char(' ') + g->title();
        }
        return name(w);
    };
    // The form and each group box are the parents whose direct children are compared with each
    // other.
    std::vector<QWidget*> parents = {form};
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) {
        parents.push_back(box);
    }
    for (QWidget* parent : parents) {
        // A box hidden within the form is skipped; the form itself is always checked.
        if (!parent->isVisibleTo(form) && parent != form) {
            continue;
        }
        QRect inside = parent->rect();
        QRect caption;
        if (auto* box = qobject_cast<QGroupBox*>(parent)) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.textAlignment = box->alignment();
            // For a group box the usable area is the style's frame rectangle less the one-pixel
            // frame line, and the caption area is the style's label rectangle, so both follow the
            // active style.
            inside = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                  QStyle::SC_GroupBoxFrame, box);
            inside.adjust(1, 1, -1, -1);  // the frame's line
            caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                   QStyle::SC_GroupBoxLabel, box);
        }
        // Only direct, visible, non-window children are taken, so widgets inside a box are
        // compared within that box and dialogs are left out.
        std::vector<QWidget*> children;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isVisibleTo(form)) {
                children.push_back(child);
            }
        }
        // Each pair is compared once, because j starts after i, so one overlap yields one problem.
        for (size_t i = 0; i < children.size(); ++i) {
            const QRect g = children[i]->geometry();
            if (!inside.contains(g)) {
                problems << describe(children[i]) + QStringLiteral(" leaves its box");
            }
            // For the form itself the caption rectangle stays empty, and an empty QRect never
            // intersects.
            if (caption.intersects(g)) {
                problems << describe(children[i]) + QStringLiteral(" covers the caption");
            }
            for (size_t j = i + 1; j < children.size(); ++j) {
                if (g.intersects(children[j]->geometry())) {
                    problems << describe(children[i]) + QStringLiteral(" overlaps ") +
                                    describe(children[j]);
                }
            }
        }
    }
    // Second pass over every visible descendant in the form's window: does its text fit at the
    // current font?
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || w->window() != form->window()) {
            continue;
        }
        const QFontMetrics fm(w->font());
        bool fits = true;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QRect room = label->contentsRect();
            fits =
                fm.horizontalAdvance(label->text()) <= room.width() && fm.height() <= room.height();
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            // A radio is measured by its size hint, which includes the indicator as well as the
            // text.
            fits = radio->sizeHint().width() <= radio->width() && fm.height() <= radio->height();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // A push button must be at least 8 pixels wider and 4 taller than its text.
            fits = fm.horizontalAdvance(button->text()) + 8 <= button->width() &&
                   fm.height() + 4 <= button->height();
        } else if (auto* slider = qobject_cast<QSlider*>(w)) {
            // A slider fits when it is at least its minimum size hint in both directions.
            const QSize least = slider->minimumSizeHint();
            fits = least.width() <= slider->width() && least.height() <= slider->height();
        }
        if (!fits) {
            problems << describe(w) + QStringLiteral(" is clipped");
        }
    }
    return problems;
}

}  // namespace

// QtTest runs each private slot below as a test function, in the order they are declared.
class TalvoViewTest : public QObject {
    Q_OBJECT

private slots:
    void initialUpdateShowsTheCameraAndHidesWhatIsNotUsed();
    void radioClickWritesOnce();
    void failedRadioWriteRedrawsThePanelFromTheStore();
    void greyingLeavesControlsInsideAGreyedBoxAlone();
    void sliderStepsAreWrittenAndShown();
    void failedSliderWriteLeavesTheSlider();
    void dragWritesEveryPositionAndTheEnd();
    void partialScanKeepsTheLinesOnTheSensor();
    void whiteBalanceWaitEndsWithOkOnTheSimulator();
    void whiteBalanceWaitGivesUpOnACameraThatStopsAnswering();
    void formIsTidyAtTheDefaultFontAndScalesWithIt();
    void slidersAndReadOutsAreNamedByTheirLabels();
    void checkShowsTheVerdictAndLogsAPass();
};

void TalvoViewTest::initialUpdateShowsTheCameraAndHidesWhatIsNotUsed()
{
    PanelOnLine p;
    // Parameter and value pairs, set in the model before Start so the first drawing shows them.
    const std::pair<int, int> camera[] = {{0, 2},  {3, 255},   {7, 0},     {5, 336},
                                          {14, 1}, {15, 1000}, {16, 1000}, {22, 1},
                                          {47, 0}, {48, 0},    {46, 1}};
    for (const auto& [param, value] : camera) {
        p.model.SetParamValue(param, value);
    }
    QVERIFY(p.Start());
    QCOMPARE(p.area.windowTitle(), QStringLiteral(" VELANCAM-SX"));

    QVERIFY(p.Get<QPushButton>(1068)->isChecked());  // 1TRIG
    QVERIFY(!p.Get<QPushButton>(1066)->isChecked());
    QVERIFY(p.Get<QRadioButton>(1014)->isChecked());  // VARIABLE
    QVERIFY(p.Get<QRadioButton>(1187)->isChecked());  // AWC
    QCOMPARE(p.Get<QSlider>(1046)->value(), 0);
    // Read-out 1047 belongs to the shutter slider 1046, whose 0 is the shortest exposure.
    QCOMPARE(p.Shown(1047), QStringLiteral("1/100000.00 sec"));
    // 336 gain steps at 0.0358 dB each.
    QCOMPARE(p.Shown(1025), QStringLiteral("12.0288 dB"));
    // Parameters 47 and 48 at 0 give the low ends of their centred scales.
    QCOMPARE(p.Shown(1072), QStringLiteral("-1.1456 dB"));
    QCOMPARE(p.Shown(1076), QStringLiteral("-128/2048"));
    QCOMPARE(p.Shown(1032), QStringLiteral(" 266 "));  // Bporch for START 1000
    QCOMPARE(p.Shown(1035), QStringLiteral(" 1287 "));
    QCOMPARE(p.Shown(1130), QStringLiteral(" 128 "));  // "Static" until the first refresh

    // These controls are hidden on the operators' panel; the check test below sees them with
    // Start(true).
    for (int id : {1158, 1166, 1083, 1084, 1169}) {
        QVERIFY2(!p.view->Control(id)->isVisible(), qPrintable(QString::number(id)));
    }
    QVERIFY(p.view->Control(1157)->isVisible());
    QVERIFY(p.view->Control(1157)->isEnabled());  // FACTORY SET works on the document
    int sets = 0;
    // A counter bound to the button shows that one click runs the command exactly once.
    p.view->BindCommand(1157, [&sets] { ++sets; });
    QTest::mouseClick(p.Get<QPushButton>(1157), Qt::LeftButton);
    QCOMPARE(sets, 1);

    // The wait window is there from the start, hidden, already blinking.
    QVERIFY(!p.view->AwcWaitDlg()->isVisible());
    QVERIFY(p.view->AwcWaitDlg()->IsTimerActive(AWC_TIMER_BLINK));
    QVERIFY(!p.view->AwcWaitDlg()->IsTimerActive(AWC_TIMER_POLL));

    // Read From Camera: the panel follows the camera.
    p.model.SetParamValue(5, 100);
    p.model.SetParamValue(0, 4);
    p.model.SetParamValue(22, 3);  // a balance under way: no button stands for it
    // The redraw takes the model's values: gain 100 shows 100 * 0.0358 = 3.58 dB, and trigger mode
    // 4 checks 1070 and clears 1068.
    p.doc.OnReadFromCamera();
    QCOMPARE(p.Get<QSlider>(1024)->value(), 100);
    QCOMPARE(p.Shown(1025), QStringLiteral("3.5800 dB"));
    QVERIFY(p.Get<QPushButton>(1070)->isChecked());
    QVERIFY(!p.Get<QPushButton>(1068)->isChecked());
    for (int id : {1186, 1187, 1188}) {
        QVERIFY(!p.Get<QRadioButton>(id)->isChecked());
    }
    // Button 1123, which starts a balance in the tests below, is greyed while one is under way.
    QVERIFY(!p.Get<QPushButton>(1123)->isEnabled());
    // None of this raised a message box.
    QVERIFY(p.ui.boxes.empty());
}

void TalvoViewTest::radioClickWritesOnce()
{
    struct Case {
        int id;
        int param;
        int value;
    };
    // A plain radio, a push-like one, and one whose value is not its place in the group.
    for (const Case& c : {Case{1020, 17, 1}, Case{1068, 0, 2}, Case{1014, 3, 255}}) {
        // A fresh panel for each case, so Sent holds only this click's write.
        PanelOnLine p;
        QVERIFY(p.Start());
        auto* button = p.Get<QAbstractButton>(c.id);
        QTest::mouseClick(button, Qt::LeftButton);
        // Exactly one write of the bound parameter and value, and the model takes the value as
        // well.
        QCOMPARE(p.Sent(), Messages{WriteText(c.param, c.value)});
        QCOMPARE(p.model.ParamValue(c.param), c.value);
        QVERIFY(button->isChecked());

        // The selected button once more: the same value again.
        p.line.ClearEvents();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(p.Sent(), Messages{WriteText(c.param, c.value)});
        QVERIFY(button->isChecked());
        QVERIFY(p.ui.boxes.empty());
    }
}

void TalvoViewTest::failedRadioWriteRedrawsThePanelFromTheStore()
{
    PanelOnLine p;
    QVERIFY(p.Start());
    auto* gain = p.Get<QSlider>(1024);
    {
        // The blocker keeps the slider from writing its new value, so only the view and the store
        // disagree.
        const QSignalBlocker quiet(gain);
        gain->setValue(200);  // a control out of step with the store, in another group
    }
    // With the host silent, the write for the next click fails.
    p.host.Faults().silent = true;
    QTest::mouseClick(p.Get<QRadioButton>(1020), Qt::LeftButton);  // GAMMA ON

    // One stop box and one full redraw: the radio returns to the stored GAMMA OFF, and the gain
    // slider in another group drops back to the stored 0.
    QCOMPARE(p.ui.boxes.size(), size_t{1});
    QCOMPARE(p.ui.boxes[0].icon, CUserInterface::Icon::Stop);
    QCOMPARE(p.ui.viewUpdates, 1);
    QVERIFY(p.Get<QRadioButton>(1019)->isChecked());
    QVERIFY(!p.Get<QRadioButton>(1020)->isChecked());
    QVERIFY(!p.Get<QSlider>(1043)->isEnabled());  // the level stays greyed with GAMMA OFF
    QCOMPARE(gain->value(), 0);
}

void TalvoViewTest::greyingLeavesControlsInsideAGreyedBoxAlone()
{
    PanelOnLine p;
    QVERIFY(p.Start());
    QVERIFY(p.view->IsControlEnabled(1153));
    QTest::mouseClick(p.Get<QPushButton>(1068), Qt::LeftButton);  // 1TRIG locks ALC and shutter
    QVERIFY(!p.view->IsControlEnabled(1153));                     // the ALC box's caption
    // If the box itself were disabled, Qt would grey all its children; sliders 1024 and 1028
    // staying enabled shows that only the caption and the locked controls are greyed.
    QVERIFY(!p.Get<QRadioButton>(1057)->isEnabled());
    QVERIFY(!p.Get<QSlider>(1045)->isEnabled());
    QVERIFY(!p.view->IsControlEnabled(1108));
    QVERIFY(!p.Get<QRadioButton>(1005)->isEnabled());
    // GAINLEVEL and BRIGHTNESS sit in the greyed box but are not part of the lock.
    QVERIFY(p.Get<QSlider>(1024)->isEnabled());
    QVERIFY(p.Get<QSlider>(1028)->isEnabled());
    QVERIFY(p.Get<QPushButton>(1115)->isEnabled());  // polarity matters with a trigger

    QTest::mouseClick(p.Get<QPushButton>(1066), Qt::LeftButton);  // trigger OFF
    QVERIFY(p.view->IsControlEnabled(1153));
    QVERIFY(p.Get<QRadioButton>(1005)->isEnabled());
    // Polarity 1115 is greyed again once the trigger is off.
    QVERIFY(!p.Get<QPushButton>(1115)->isEnabled());
    QVERIFY(!p.view->IsControlEnabled(1109));
}

void TalvoViewTest::sliderStepsAreWrittenAndShown()
{
    struct Case {
        Qt::Key key;
        int written;
    };
    // Home and End go to the ends like any other move.
    const SliderRange range = RangeOfParam(5);
    // From 100 on the horizontal gain slider: arrows step by one and page keys by ten, with PageUp
    // raising and PageDown lowering the value.
    const Case cases[] = {
        {Qt::Key_Right, 101},          {Qt::Key_Left, 99},
        {Qt::Key_PageUp, 110},         {Qt::Key_PageDown, 90},
        {Qt::Key_Home, range.minimum}, {Qt::Key_End, range.maximum},
    };
    for (const Case& c : cases) {
        PanelOnLine p;
        p.model.SetParamValue(5, 100);
        QVERIFY(p.Start());
        auto* gain = p.Get<QSlider>(1024);
        QTest::keyClick(gain, c.key);
        // One key makes one write, and the value, the slider position and the read-out all agree
        // with it.
        QVERIFY2(p.Sent() == Messages{WriteText(5, c.written)},
                 qPrintable(QString::number(c.key, 16)));
        QCOMPARE(gain->value(), c.written);
        QCOMPARE(gain->sliderPosition(), c.written);
        QCOMPARE(p.Shown(1025), Readout(5, 1024, c.written));
    }

    // The wheel over a slider without focus scrolls the form, never the camera.
    PanelOnLine p;
    QVERIFY(p.Start());
    auto* gain = p.Get<QSlider>(1024);
    // One wheel notch of 120 upward, sent straight to the slider, which does not have focus.
    QWheelEvent wheel(QPointF(5, 5), gain->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(gain, &wheel);
    // Nothing is written and the value stays at 0.
    QVERIFY(p.Sent().empty());
    QCOMPARE(gain->value(), 0);
}

void TalvoViewTest::failedSliderWriteLeavesTheSlider()
{
    PanelOnLine p;
    p.model.SetParamValue(5, 100);
    QVERIFY(p.Start());
    p.host.Faults().silent = true;
    auto* gain = p.Get<QSlider>(1024);
    QTest::keyClick(gain, Qt::Key_Right);
    // The refused step raises one box but, unlike a refused radio, no redraw; the slider goes back
    // to 100 and the read-out keeps 100 * 0.0358 dB.
    QCOMPARE(p.ui.boxes.size(), size_t{1});
    QCOMPARE(p.ui.viewUpdates, 0);
    QCOMPARE(gain->value(), 100);
    QCOMPARE(gain->sliderPosition(), 100);
    QCOMPARE(p.Shown(1025), QStringLiteral("3.5800 dB"));
}

void TalvoViewTest::dragWritesEveryPositionAndTheEnd()
{
    PanelOnLine p;
    p.model.SetParamValue(7, 0);
    QVERIFY(p.Start());
    auto* shutter = p.Get<QSlider>(1046);
    // While the slider is held down each position is written as it changes, and the release writes
    // the final one again: four writes for three moves.
    shutter->setSliderDown(true);
    for (int position : {1, 2, 3}) {
        shutter->setSliderPosition(position);
    }
    shutter->setSliderDown(false);
    QCOMPARE(p.Sent(),
             (Messages{WriteText(7, 1), WriteText(7, 2), WriteText(7, 3), WriteText(7, 3)}));
    QCOMPARE(shutter->value(), 3);
    QCOMPARE(p.Shown(1047), Readout(7, 1046, 3));
}

void TalvoViewTest::partialScanKeepsTheLinesOnTheSensor()
{
    PanelOnLine p;
    // Partial scan on, START 1 and WIDTH 100; parameter 15 is START and 16 is WIDTH, as the writes
    // below show.
    p.model.SetParamValue(14, 1);
    p.model.SetParamValue(15, 1);
    p.model.SetParamValue(16, 100);
    QVERIFY(p.Start());
    auto* start = p.Get<QSlider>(1112);
    auto* width = p.Get<QSlider>(1113);

    // START + WIDTH may not pass 2051, so moving START to 2000 cuts WIDTH to 51 first, and WIDTH
    // is written before START.
    start->setSliderPosition(2000);
    QCOMPARE(p.Sent(), (Messages{WriteText(16, 51), WriteText(15, 2000)}));
    QCOMPARE(start->value(), 2000);
    QCOMPARE(width->value(), 51);
    QCOMPARE(p.Shown(1030), QStringLiteral(" 2000 "));
    QCOMPARE(p.Shown(1031), QStringLiteral(" 51 "));
    QCOMPARE(p.Shown(1034), QStringLiteral(" 6 "));  // front porch

    // Down on the START slider moves it down the sensor: one line further, WIDTH one less.
    p.line.ClearEvents();
    // Down raises the value: START 2001, so WIDTH becomes 2051 - 2001 = 50.
    QTest::keyClick(start, Qt::Key_Down);
    QCOMPARE(p.Sent(), (Messages{WriteText(16, 50), WriteText(15, 2001)}));

    p.line.ClearEvents();
    // Narrowing WIDTH needs no change to START, so only the width is written.
    width->setSliderPosition(1);
    QCOMPARE(p.Sent(), Messages{WriteText(16, 1)});
    QCOMPARE(start->value(), 2001);
}

// The whole run against the simulator program on a pseudo-terminal, in real time.
void TalvoViewTest::whiteBalanceWaitEndsWithOkOnTheSimulator()
{
    // The simulator runs on a pseudo-terminal, and the port 1 environment variable points
    // OpenComPort(1, ...) at its device.
    SimProcess sim;
    QVERIFY(sim.Start(VELANCAM_SIM_PATH, {}));
    setenv("VELANCAM_COM1", sim.DevicePath().c_str(), 1);
    PanelUi ui;
    CCameraData data;
    QCOMPARE(data.OpenComPort(1, 9600), 0);
    // UploadAll must report 1 before the document and view are built on the data.
    QCOMPARE(data.UploadAll(), 1);
    CTalvoDoc doc(data);
    CTalvoView view(doc);
    ui.view = &view;
    view.show();
    view.OnInitialUpdate();

    // Choosing AWC enables button 1123; clicking it starts the balance and shows the wait window.
    QTest::mouseClick(qobject_cast<QAbstractButton*>(view.Control(1187)), Qt::LeftButton);  // AWC
    auto* adjust = qobject_cast<QPushButton*>(view.Control(1123));
    QVERIFY(adjust->isEnabled());
    QTest::mouseClick(adjust, Qt::LeftButton);

    CAwcWaitDlg* wait = view.AwcWaitDlg();
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->windowTitle(), QStringLiteral("AWC SETUP"));
    QCOMPARE(wait->CommentText(), QStringLiteral("WAIT."));
    QCOMPARE(wait->GetState(), CAwcWait::State::Waiting);
    // The simulator may take up to ten seconds; then the comment reads OK, both timers have
    // stopped and parameter 22 reads back as 1.
    QTRY_COMPARE_WITH_TIMEOUT(wait->CommentText(), QStringLiteral("OK"), 10000);
    QVERIFY(!wait->IsTimerActive(AWC_TIMER_POLL));
    QVERIFY(!wait->IsTimerActive(AWC_TIMER_BLINK));
    QCOMPARE(data.GetValue(22, 0), 1);
    // The window then closes by itself, and no box was raised.
    QTRY_VERIFY_WITH_TIMEOUT(!wait->isVisible(), 10000);
    QVERIFY(ui.boxes.empty());
    // Unsetting the variable keeps it out of the tests that run after this one.
    unsetenv("VELANCAM_COM1");
}

void TalvoViewTest::whiteBalanceWaitGivesUpOnACameraThatStopsAnswering()
{
    // Counts the read requests for parameter 22 on the line, which are the wait window's polls.
    const auto polls = [](const PanelOnLine& p) {
        int n = 0;
        for (const std::string& m : p.Sent()) {
            n += m == ReadText(22) ? 1 : 0;
        }
        return n;
    };

    // The camera falls silent while it adjusts: one box, and the wait is over.
    {
        PanelOnLine p;
        p.model.SetParamValue(22, 1);
        QVERIFY(p.Start());
        QTest::mouseClick(p.Get<QPushButton>(1123), Qt::LeftButton);
        // The first message is the write of 3 to parameter 22, which starts the balance.
        QCOMPARE(p.Sent().front(), WriteText(22, 3));
        CAwcWaitDlg* wait = p.view->AwcWaitDlg();
        QVERIFY(wait->isVisible());
        // The host is silenced only after the wait has polled at least once without a box.
        QTRY_VERIFY(polls(p) >= 1);
        QVERIFY(p.ui.boxes.empty());
        p.host.Faults().silent = true;
        QTRY_COMPARE(p.ui.boxes.size(), size_t{1});
        QVERIFY(!wait->isVisible());
        QCOMPARE(wait->GetState(), CAwcWait::State::Failed);
        // After the failure, five more poll periods pass with no new bytes and no second box, so
        // the polling has stopped.
        const size_t sent = p.line.HostBytes().size();
        QTest::qWait(5 * AWC_POLL_MS);
        QCOMPARE(p.ui.boxes.size(), size_t{1});
        QCOMPARE(p.line.HostBytes().size(), sent);
    }
    // Silent from the start: the refused ADJUST redraws the panel, the wait still starts and
    // gives up at its first poll.
    {
        PanelOnLine p;
        p.model.SetParamValue(22, 1);
        QVERIFY(p.Start());
        p.host.Faults().silent = true;
        QTest::mouseClick(p.Get<QPushButton>(1123), Qt::LeftButton);
        // The refused write raises one box and one redraw; the wait window still opens, and its
        // first poll fails with a second box.
        QCOMPARE(p.ui.boxes.size(), size_t{1});
        QCOMPARE(p.ui.viewUpdates, 1);
        QVERIFY(p.view->AwcWaitDlg()->isVisible());
        QTRY_COMPARE(p.ui.boxes.size(), size_t{2});
        QVERIFY(!p.view->AwcWaitDlg()->isVisible());
        QTest::qWait(5 * AWC_POLL_MS);
        QCOMPARE(p.ui.boxes.size(), size_t{2});
    }
}

void TalvoViewTest::formIsTidyAtTheDefaultFontAndScalesWithIt()
{
    PanelOnLine p;
    // The widest texts the read-outs can show.
    const std::pair<int, int> widest[] = {{7, 0},  {5, 336},   {47, 0},    {48, 0},
                                          {14, 1}, {15, 2050}, {16, 1000}, {3, 255}};
    for (const auto& [param, value] : widest) {
        p.model.SetParamValue(param, value);
    }
    QVERIFY(p.Start());
    // The layout is checked only after the window has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&p.area));
    const QString dir = QStringLiteral(VELANCAM_ARTIFACT_DIR);
    QVERIFY(QDir().mkpath(dir));

    // The form is grabbed at its size hint and saved under the artifact directory; a failed save
    // fails the test.
    QVERIFY(
        p.view->grab(QRect(QPoint(), p.view->sizeHint())).save(dir + QStringLiteral("/panel.png")));
    const QStringList problems = UntidyPlaces(p.view);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The view is given at least the size it asks for.
    QVERIFY(p.view->width() >= p.view->sizeHint().width());
    QVERIFY(p.view->height() >= p.view->sizeHint().height());

    const QSize small = p.view->sizeHint();
    QFont large = p.view->font();
    // A font 1.5 times larger must widen the size hint by more than a quarter, so the layout
    // follows the font.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    p.view->setFont(large);
    QVERIFY(p.view->sizeHint().width() > small.width() * 5 / 4);
    // The 40 extra pixels let the view reach its new size hint before the second tidiness check.
    p.area.resize(p.view->sizeHint() + QSize(40, 40));
    QTRY_VERIFY(p.view->width() >= p.view->sizeHint().width() &&
                p.view->height() >= p.view->sizeHint().height());
    QVERIFY(p.view->grab(QRect(QPoint(), p.view->sizeHint()))
                .save(dir + QStringLiteral("/panel-large-font.png")));
    const QStringList largeProblems = UntidyPlaces(p.view);
    QVERIFY2(largeProblems.isEmpty(), qPrintable(largeProblems.join(QLatin1Char('\n'))));
}

void TalvoViewTest::slidersAndReadOutsAreNamedByTheirLabels()
{
    PanelOnLine p;
    QVERIFY(p.Start());
    const auto accessibleName = [](QWidget* w) {
        // Names are read through Qt's accessibility interface, as assistive tools would read them.
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    const std::pair<int, const char*> sliders[] = {
        {1043, "GAMMA LEVEL"},    {1041, "SHARPNESS LEVEL"}, {1024, "GAINLEVEL"},
        {1127, "SATURATION R"},   {1164, "HUE R"},           {1112, "START"},
        {1046, "Variable Value"},
    };
    for (const auto& [id, name] : sliders) {
        QCOMPARE(accessibleName(p.view->Control(id)), QString::fromUtf8(name));
    }
    // A read-out's name joins its slider's label and the shown text, trimmed of the blanks around
    // plain values, so " 16 " becomes 16.
    QCOMPARE(accessibleName(p.view->Control(1025)), QStringLiteral("GAINLEVEL: 0.0000 dB"));
    QCOMPARE(accessibleName(p.view->Control(1032)), QStringLiteral("Bporch: 16"));
    // Label 1134 is the buddy of the gain slider 1024.
    QCOMPARE(p.Get<QLabel>(1134)->buddy(), p.view->Control(1024));
    // The caption's doubled ampersand appears as a single one in the accessible name.
    QCOMPARE(accessibleName(p.view->Control(1060)), QStringLiteral("AGC&AES"));
    QCOMPARE(accessibleName(p.view->Control(1153)), QStringLiteral("ALC"));
}

// What the verdict window showed when it came up; it is closed with its CLOSE button.
struct ShownVerdict {
    QString title;
    QString text;
    QColor colour;
    // The result label's font size in pixels; Qt reports -1 when the font is sized in points.
    int pixelSize = 0;
    // True only if the dialog's first push button reads CLOSE; that button is clicked either way.
    bool closedByButton = false;
};

// The click does not return while the modal verdict dialog runs, so a 10 ms timer started
// beforehand reads the dialog once it is the active modal widget, records it and closes it,
// letting the click return.
ShownVerdict ClickAndReadVerdict(QPushButton* button)
{
    ShownVerdict shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<CCheckResultDlg*>(QApplication::activeModalWidget());
        if (dlg == nullptr || !dlg->isVisible()) {
            return;
        }
        // Stopped first, so the dialog is read and closed only once.
        watch.stop();
        QLabel* result = dlg->ResultLabel();
        shown.title = dlg->windowTitle();
        shown.text = result->text();
        shown.colour = result->palette().color(QPalette::WindowText);
        shown.pixelSize = result->font().pixelSize();
        // findChild returns the first push button it finds, or null if there is none.
        auto* close = dlg->findChild<QPushButton*>();
        shown.closedByButton = close != nullptr && close->text() == QStringLiteral("CLOSE");
        if (close != nullptr) {
            close->click();
        }
    });
    watch.start(10);
    QTest::mouseClick(button, Qt::LeftButton);
    return shown;
}

void TalvoViewTest::checkShowsTheVerdictAndLogsAPass()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The log is written to the current directory, so the test runs in a temporary one, and the
    // guard restores the old directory however the test ends.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    const QString log = dir.filePath(QStringLiteral("VELANCAM_Check.csv"));

    PanelOnLine p;
    // The defaults are kept so that the second check can run with them restored.
    const int triggerMode = p.model.ParamValue(0);
    const int dataBit = p.model.ParamValue(8);
    // These values make the first check come out NG.
    p.model.SetParamValue(0, 1);
    p.model.SetParamValue(8, 2);
    QVERIFY(p.Start(true));
    // The service configuration shows what the operators' panel keeps hidden.
    for (int id : {1158, 1166, 1083, 1084, 1169}) {
        QVERIFY2(p.view->Control(id)->isVisible(), qPrintable(QString::number(id)));
    }

    ShownVerdict ng = ClickAndReadVerdict(p.Get<QPushButton>(1158));
    // An NG verdict: its title, red text in a large font, a CLOSE button, and no log file.
    QCOMPARE(ng.title, QStringLiteral("0 8 "));
    QCOMPARE(ng.text, QStringLiteral("NG"));
    QCOMPARE(ng.colour, QColor(200, 50, 50));
    QVERIFY(ng.closedByButton);
    QVERIFY(ng.pixelSize > 40);
    QVERIFY(!QFile::exists(log));
    QCOMPARE(p.Get<QPushButton>(1067)->isChecked(), true);  // the panel shows what was read

    // With the defaults back the check passes, the verdict turns green, and a log is written.
    p.model.SetParamValue(0, triggerMode);
    p.model.SetParamValue(8, dataBit);
    ShownVerdict ok = ClickAndReadVerdict(p.Get<QPushButton>(1158));
    QCOMPARE(ok.title, QStringLiteral("Check"));
    QCOMPARE(ok.text, QStringLiteral("OK"));
    QCOMPARE(ok.colour, QColor(50, 200, 50));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The header is compared byte for byte, in its stored encoding.
    QVERIFY2(bytes.startsWith("\x93\xFA\x8E\x9E,\x8B\x40\x8E\xED\x96\xBC,"
                              "\x83\x56\x83\x8A\x83\x41\x83\x8BNo.\r\n"),
             bytes.toHex().constData());
    QVERIFY(bytes.endsWith(",\r\n"));
    // Two line ends: the header and a single pass record.
    QCOMPARE(bytes.count("\r\n"), 2);
    QVERIFY(p.ui.boxes.empty());
}

// Run by the panel's test program (PanelGuiMain.cpp) with the other panel test classes.
int RunTalvoViewTest(int argc, char** argv)
{
    // qExec runs each slot of the class and returns 0 when none failed, non-zero otherwise.
    TalvoViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TalvoViewTest.moc"
