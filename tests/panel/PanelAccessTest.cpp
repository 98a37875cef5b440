// The panel from the keyboard and through assistive technology: every way of changing a
// control writes once, a redraw writes nothing, and screen readers meet the panel as the
// operator sees it.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "PanelOnLine.h"
#include "panel/PanelTables.h"

namespace {

QAccessibleInterface* Accessible(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    }
    return iface;
}

QString Name(QWidget* widget)
{
    return Accessible(widget)->text(QAccessible::Name);
}

// Keys go where the window system sends them: to the focused widget.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

int FocusedId()
{
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused->objectName().toInt() : 0;
}

// The panel shown in an active window, so that the focus and the keys behave as for an operator.
bool StartFocused(PanelOnLine& p)
{
    if (!p.Start()) {
        return false;
    }
    p.area.activateWindow();
    return QTest::qWaitForWindowActive(&p.area);
}

// Every message sent is the one write, repeated as the line's retries repeat it.
bool OnlyWrites(const Messages& sent, const std::string& write)
{
    return !sent.empty() &&
           std::all_of(sent.begin(), sent.end(), [&](const std::string& m) { return m == write; });
}

// The last control before the group that Tab stops at.
QWidget* TabStopBefore(QButtonGroup* group)
{
    const QList<QAbstractButton*> buttons = group->buttons();
    QWidget* w = buttons.front()->previousInFocusChain();
    for (int guard = 0; guard < 1000 && w != buttons.front(); ++guard) {
        const bool inGroup = std::find(buttons.begin(), buttons.end(), w) != buttons.end();
        if (!inGroup && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            return w;
        }
        w = w->previousInFocusChain();
    }
    qFatal("no tab stop before the group");
}

// How far apart two colours are, summed over the channels.
int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The colour of a push button's face beside its caption.
QColor Face(QWidget* button)
{
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 10, image.height() / 2);
}

}  // namespace

class PanelAccessTest : public QObject {
    Q_OBJECT

private slots:
    void tabEntersAGroupOnItsSelectedButton();
    void arrowKeysSelectWithinTheGroupAndWriteOnce();
    void homeAndEndOnTheScanSlidersWriteOnce();
    void toggleAndPressActionsWriteOnce();
    void valueInterfaceWritesOnce();
    void redrawFromTheStoreWritesNothing();
    void radioButtonsAreAnnouncedAsRadioButtons();
    void groupsSlidersAndReadOutsAreNamed();
    void selectedPushButtonsStandOut();
};

void PanelAccessTest::tabEntersAGroupOnItsSelectedButton()
{
    struct Case {
        int param;
        int value;
        int entered;      // the button Tab lands on
        int spaceWrites;  // the value Space then writes
    };
    const Case cases[] = {
        {0, 2, 1068, 2},      // TRIGGER MODE 1TRIG, push-like, third of four
        {0, 3, 1066, 0},      // a mode without a button: the first, and Space chooses it
        {52, 3, 1209, 3},     // TEST PATTERN HV, the last
        {10, 1, 1182, 1},     // HD/LVAL, the second group in the SYNC box
        {3, 255, 1014, 255},  // SHUTTER SPEED VARIABLE, plain radio buttons
    };
    for (const Case& c : cases) {
        const QString what = QStringLiteral("%1 = %2").arg(c.param).arg(c.value);
        PanelOnLine p;
        p.model.SetParamValue(c.param, c.value);
        QVERIFY(StartFocused(p));
        auto* entered = p.Get<QAbstractButton>(c.entered);
        QButtonGroup* group = entered->group();
        const QList<QAbstractButton*> buttons = group->buttons();

        TabStopBefore(group)->setFocus(Qt::OtherFocusReason);
        Press(Qt::Key_Tab);
        QVERIFY2(entered->hasFocus(), qPrintable(what));

        // Tab leaves the group, Shift+Tab comes back to the same button.
        Press(Qt::Key_Tab);
        QVERIFY2(!buttons.contains(QApplication::focusWidget()), qPrintable(what));
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(entered->hasFocus(), qPrintable(what));

        // Space on the selected button sends the camera the value it already has.
        Press(Qt::Key_Space);
        QVERIFY2(p.Sent() == Messages{WriteText(c.param, c.spaceWrites)}, qPrintable(what));
        QCOMPARE(p.model.ParamValue(c.param), c.spaceWrites);
        QVERIFY(entered->isChecked());
        QCOMPARE(group->checkedButton(), entered);
        QVERIFY(p.ui.boxes.empty());
    }

    // After a mouse click elsewhere in the group the focus is the click's; once the focus has
    // left, Tab comes back to the selected button even when the click was refused.
    PanelOnLine p;
    p.model.SetParamValue(52, 0);
    QVERIFY(StartFocused(p));
    p.host.Faults().nakFrames = 100;
    QTest::mouseClick(p.Get<QAbstractButton>(1208), Qt::LeftButton);
    QCOMPARE(p.ui.boxes.size(), size_t{1});
    QVERIFY(p.Get<QAbstractButton>(1206)->isChecked());
    TabStopBefore(p.Get<QAbstractButton>(1206)->group())->setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_Tab);
    QCOMPARE(FocusedId(), 1206);
}

void PanelAccessTest::arrowKeysSelectWithinTheGroupAndWriteOnce()
{
    struct Step {
        Qt::Key key;
        int selected;  // the button that takes selection and focus
        int value;     // written once
    };
    // TEST PATTERN in its order OFF, H, V, HV, wrapping at both ends.
    const Step steps[] = {
        {Qt::Key_Right, 1207, 1}, {Qt::Key_Down, 1208, 2}, {Qt::Key_Right, 1209, 3},
        {Qt::Key_Right, 1206, 0}, {Qt::Key_Left, 1209, 3}, {Qt::Key_Up, 1208, 2},
    };
    {
        PanelOnLine p;
        p.model.SetParamValue(52, 0);
        QVERIFY(StartFocused(p));
        p.Get<QAbstractButton>(1206)->setFocus(Qt::TabFocusReason);
        for (const Step& s : steps) {
            p.line.ClearEvents();
            Press(s.key);
            QCOMPARE(p.Sent(), Messages{WriteText(52, s.value)});
            QCOMPARE(FocusedId(), s.selected);
            QVERIFY(p.Get<QAbstractButton>(s.selected)->isChecked());
            QCOMPARE(p.model.ParamValue(52), s.value);
        }
    }

    struct Case {
        int focused;
        Qt::Key key;
        int selected;
        int param;
        int value;
    };
    const Case cases[] = {
        {1019, Qt::Key_Down, 1020, 17, 1},   // GAMMA OFF -> ON, plain radio buttons
        {1182, Qt::Key_Right, 1181, 10, 0},  // LVAL -> HD: stays in its own pair
        {1176, Qt::Key_Left, 1178, 8, 2},    // DATA BIT 24bit -> 36bit
    };
    for (const Case& c : cases) {
        PanelOnLine p;
        p.model.SetParamValue(17, 0);
        p.model.SetParamValue(10, 1);
        p.model.SetParamValue(8, 0);
        QVERIFY(StartFocused(p));
        p.Get<QAbstractButton>(c.focused)->setFocus(Qt::TabFocusReason);
        Press(c.key);
        QCOMPARE(p.Sent(), Messages{WriteText(c.param, c.value)});
        QCOMPARE(FocusedId(), c.selected);
        QVERIFY(p.Get<QAbstractButton>(c.selected)->isChecked());
    }
    {
        // The level is usable once GAMMA is ON by key, as by a click.
        PanelOnLine p;
        p.model.SetParamValue(17, 0);
        QVERIFY(StartFocused(p));
        QVERIFY(!p.Get<QSlider>(1043)->isEnabled());
        p.Get<QAbstractButton>(1019)->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Right);
        QVERIFY(p.Get<QSlider>(1043)->isEnabled());
    }

    // Greyed buttons are passed over; with nowhere to go, nothing is written and the form
    // does not scroll either.
    {
        PanelOnLine p;
        p.model.SetParamValue(52, 0);
        QVERIFY(StartFocused(p));
        p.Get<QAbstractButton>(1207)->setEnabled(false);
        p.Get<QAbstractButton>(1206)->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Right);
        QCOMPARE(p.Sent(), Messages{WriteText(52, 2)});
        QCOMPARE(FocusedId(), 1208);

        p.line.ClearEvents();
        p.Get<QAbstractButton>(1206)->setEnabled(false);
        p.Get<QAbstractButton>(1209)->setEnabled(false);
        const int scrolled = p.area.verticalScrollBar()->value();
        Press(Qt::Key_Down);
        QVERIFY(p.Sent().empty());
        QCOMPARE(FocusedId(), 1208);
        QCOMPARE(p.area.verticalScrollBar()->value(), scrolled);
    }

    // A refused write: the selection and the focus stay with the camera's value.
    {
        PanelOnLine p;
        p.model.SetParamValue(52, 0);
        QVERIFY(StartFocused(p));
        p.Get<QAbstractButton>(1206)->setFocus(Qt::TabFocusReason);
        p.host.Faults().nakFrames = 100;
        Press(Qt::Key_Right);
        QVERIFY(OnlyWrites(p.Sent(), WriteText(52, 1)));
        QCOMPARE(p.ui.boxes.size(), size_t{1});
        QVERIFY(p.Get<QAbstractButton>(1206)->isChecked());
        QVERIFY(!p.Get<QAbstractButton>(1207)->isChecked());
        QCOMPARE(FocusedId(), 1206);
    }
}

void PanelAccessTest::homeAndEndOnTheScanSlidersWriteOnce()
{
    const SliderRange start = RangeOfParam(PARAM_SCAN_START);
    struct Case {
        int from;
        Qt::Key key;
        Messages written;
    };
    const Case cases[] = {
        // End takes START to the last line: WIDTH shrinks first to keep the lines on the sensor.
        {1000,
         Qt::Key_End,
         {WriteText(16, SCAN_START_PLUS_WIDTH_MAX - start.maximum), WriteText(15, start.maximum)}},
        {1000, Qt::Key_Home, {WriteText(15, start.minimum)}},
        // Already at the end: the end once more, as a step past the end writes it once more.
        {start.minimum, Qt::Key_Home, {WriteText(15, start.minimum)}},
    };
    for (const Case& c : cases) {
        PanelOnLine p;
        p.model.SetParamValue(14, 1);
        p.model.SetParamValue(15, c.from);
        p.model.SetParamValue(16, 100);
        QVERIFY(p.Start());
        auto* slider = p.Get<QSlider>(ID_SCAN_START);
        QTest::keyClick(slider, c.key);
        QCOMPARE(p.Sent(), c.written);
        const int end = c.key == Qt::Key_Home ? start.minimum : start.maximum;
        QCOMPARE(slider->value(), end);
        QCOMPARE(slider->sliderPosition(), end);
        QCOMPARE(p.Shown(1030), Readout(15, ID_SCAN_START, end));
        QCOMPARE(p.model.ParamValue(15), end);
    }
}

void PanelAccessTest::toggleAndPressActionsWriteOnce()
{
    struct Case {
        int id;
        QString action;
        int param;
        int value;  // -1: nothing is written
    };
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    const Case cases[] = {
        {1020, toggle, 17, 1},   // GAMMA ON, a radio button
        {1019, toggle, 17, -1},  // GAMMA OFF, already selected: stays so
        {1068, toggle, 0, 2},    // 1TRIG, push-like
        {1066, toggle, 0, -1},   // trigger OFF, already selected
        {1116, toggle, 6, -1},   // NEGA, greyed while the trigger is OFF
        {1131, press, 2, 1},     // 12pinOUT FLASH, push-like, pressed
        {1056, press, 20, 1},    // SHARPNESS ON, a radio button, pressed
    };
    for (const Case& c : cases) {
        PanelOnLine p;
        for (int param : {17, 0, 6, 2, 20}) {
            p.model.SetParamValue(param, 0);
        }
        QVERIFY(p.Start());
        auto* button = p.Get<QAbstractButton>(c.id);
        QAccessibleActionInterface* actions = Accessible(button)->actionInterface();
        QVERIFY(actions != nullptr);
        actions->doAction(c.action);
        const QString what = QString::number(c.id) + QLatin1Char(' ') + c.action;
        if (c.value < 0) {
            QVERIFY2(p.Sent().empty(), qPrintable(what));
            QCOMPARE(p.model.ParamValue(c.param), 0);
            continue;
        }
        // A press shows the button down for a moment before it clicks.
        QTRY_VERIFY2(!p.Sent().empty(), qPrintable(what));
        QCOMPARE(p.Sent(), Messages{WriteText(c.param, c.value)});
        QVERIFY(button->isChecked());
        QCOMPARE(p.model.ParamValue(c.param), c.value);
        QVERIFY(Accessible(button)->state().checked);
    }

    // The camera refuses: the panel shows its value again, not the toggled button.
    PanelOnLine p;
    p.model.SetParamValue(17, 0);
    QVERIFY(p.Start());
    p.host.Faults().nakFrames = 100;
    Accessible(p.Get<QAbstractButton>(1020))->actionInterface()->doAction(toggle);
    QVERIFY(OnlyWrites(p.Sent(), WriteText(17, 1)));
    QCOMPARE(p.ui.boxes.size(), size_t{1});
    QVERIFY(p.Get<QAbstractButton>(1019)->isChecked());
    QVERIFY(!Accessible(p.Get<QAbstractButton>(1020))->state().checked);
    QVERIFY(!p.Get<QSlider>(1043)->isEnabled());
}

void PanelAccessTest::valueInterfaceWritesOnce()
{
    const SliderRange gain = RangeOfParam(5);
    struct Case {
        int slider;
        int param;
        int set;
        Messages written;
        int shown;
    };
    const Case cases[] = {
        {1024, 5, 150, {WriteText(5, 150)}, 150},
        {1024, 5, 100, {}, 100},  // the value it has
        {1024, 5, gain.maximum + 50, {WriteText(5, gain.maximum)}, gain.maximum},
        {1043, 18, 200, {}, 100},  // GAMMA LEVEL is greyed while GAMMA is OFF
        {ID_SCAN_START, 15, 2050, {WriteText(16, 1), WriteText(15, 2050)}, 2050},
    };
    for (const Case& c : cases) {
        PanelOnLine p;
        p.model.SetParamValue(5, 100);
        p.model.SetParamValue(17, 0);
        p.model.SetParamValue(18, 100);
        p.model.SetParamValue(14, 1);
        p.model.SetParamValue(15, 100);
        p.model.SetParamValue(16, 100);
        QVERIFY(p.Start());
        auto* slider = p.Get<QSlider>(c.slider);
        QAccessibleValueInterface* value = Accessible(slider)->valueInterface();
        QVERIFY(value != nullptr);
        value->setCurrentValue(c.set);
        const QString what = QStringLiteral("%1 := %2").arg(c.slider).arg(c.set);
        QVERIFY2(p.Sent() == c.written, qPrintable(what));
        QCOMPARE(slider->value(), c.shown);
        QCOMPARE(value->currentValue().toInt(), c.shown);
        QCOMPARE(p.model.ParamValue(c.param), c.shown);
        const SliderDef* def = FindSlider(c.slider);
        QCOMPARE(p.Shown(def->readoutId), Readout(c.param, c.slider, c.shown));
        QVERIFY(p.ui.boxes.empty());
    }

    // The camera refuses: the slider shows the stored value again.
    PanelOnLine p;
    p.model.SetParamValue(5, 100);
    QVERIFY(p.Start());
    p.host.Faults().nakFrames = 100;
    auto* slider = p.Get<QSlider>(1024);
    Accessible(slider)->valueInterface()->setCurrentValue(150);
    QVERIFY(OnlyWrites(p.Sent(), WriteText(5, 150)));
    QCOMPARE(p.ui.boxes.size(), size_t{1});
    QCOMPARE(slider->value(), 100);
    QCOMPARE(p.Shown(1025), Readout(5, 1024, 100));
}

void PanelAccessTest::redrawFromTheStoreWritesNothing()
{
    PanelOnLine p;
    const std::pair<int, int> before[] = {{0, 0}, {52, 0}, {17, 1}, {18, 10}, {5, 100}};
    for (const auto& [param, value] : before) {
        p.model.SetParamValue(param, value);
    }
    QVERIFY(p.Start());
    std::vector<std::string> reads;
    for (int param = 0; param < PARAM_COUNT; ++param) {
        reads.push_back(ReadText(param));
    }
    // New values for radio groups (one to a value without a button) and sliders.
    const std::pair<int, int> after[] = {{0, 3}, {52, 2}, {17, 0}, {18, 200}, {5, 300}};
    for (const auto& [param, value] : after) {
        p.model.SetParamValue(param, value);
    }
    p.doc.OnReadFromCamera();
    for (const std::string& message : p.Sent()) {
        QVERIFY2(std::find(reads.begin(), reads.end(), message) != reads.end(), message.c_str());
    }
    QVERIFY(p.Get<QAbstractButton>(1208)->isChecked());
    for (int id : {1066, 1067, 1068, 1070}) {
        QVERIFY(!p.Get<QAbstractButton>(id)->isChecked());
    }
    QVERIFY(p.Get<QAbstractButton>(1019)->isChecked());
    QCOMPARE(p.Get<QSlider>(1043)->value(), 200);
    QCOMPARE(p.Get<QSlider>(1024)->value(), 300);

    p.line.ClearEvents();
    p.view->OnUpdate();
    QVERIFY(p.Sent().empty());
    QVERIFY(p.ui.boxes.empty());
}

void PanelAccessTest::radioButtonsAreAnnouncedAsRadioButtons()
{
    PanelOnLine p;
    p.model.SetParamValue(0, 0);  // trigger OFF greys POLARITY and SOURCE
    p.model.SetParamValue(52, 1);
    QVERIFY(p.Start());
    int checked = 0;
    int greyed = 0;
    for (const PanelControlDef& c : g_panelControls) {
        if (c.kind != ControlKind::PushRadio && c.kind != ControlKind::Radio) {
            continue;
        }
        auto* button = p.Get<QAbstractButton>(c.id);
        QAccessibleInterface* iface = Accessible(button);
        const QString what = QString::number(c.id);
        QVERIFY2(iface->role() == QAccessible::RadioButton, qPrintable(what));
        const QAccessible::State state = iface->state();
        QVERIFY2(state.checkable, qPrintable(what));
        QVERIFY2(bool(state.checked) == button->isChecked(), qPrintable(what));
        QVERIFY2(bool(state.disabled) == !button->isEnabled(), qPrintable(what));
        QCOMPARE(iface->text(QAccessible::Name),
                 QString::fromUtf8(c.caption).replace(QStringLiteral("&&"), QStringLiteral("&")));
        const QStringList actions = iface->actionInterface()->actionNames();
        QVERIFY2(
            actions.contains(QAccessibleActionInterface::toggleAction()) == button->isEnabled(),
            qPrintable(what));
        checked += button->isChecked() ? 1 : 0;
        greyed += button->isEnabled() ? 0 : 1;
    }
    QVERIFY(checked > 0 && greyed > 0);  // both states were there to be announced

    // The state follows the selection.
    auto* h = p.Get<QAbstractButton>(1207);
    auto* v = p.Get<QAbstractButton>(1208);
    QTest::mouseClick(v, Qt::LeftButton);
    QVERIFY(Accessible(v)->state().checked);
    QVERIFY(!Accessible(h)->state().checked);
}

void PanelAccessTest::groupsSlidersAndReadOutsAreNamed()
{
    PanelOnLine p;
    QVERIFY(p.Start());

    // A control in an inner group sits in a group named by its caption, inside the outer one:
    // a screen reader says "TRIGGER, MODE, OFF".
    QSet<int> innerGroups;
    for (const PanelControlDef& c : g_panelControls) {
        if (c.group == GRP_NONE || g_panelGroups[c.group].parent == GRP_NONE) {
            continue;
        }
        innerGroups.insert(c.group);
        if (c.id == 0) {
            continue;
        }
        QWidget* widget = p.view->Control(c.id);
        const PanelGroupDef& inner = g_panelGroups[c.group];
        QAccessibleInterface* box = Accessible(widget)->parent();
        QVERIFY(box != nullptr);
        QCOMPARE(box->role(), QAccessible::Grouping);
        QCOMPARE(box->text(QAccessible::Name), QString::fromUtf8(inner.caption));
        QAccessibleInterface* outer = box->parent();
        QVERIFY(outer != nullptr);
        QCOMPARE(outer->text(QAccessible::Name),
                 QString::fromUtf8(g_panelGroups[inner.parent].caption));
    }
    QCOMPARE(innerGroups.size(), 7);  // MODE, POLARITY, SOURCE, SYNC, DATA BIT, SATURATION, HUE

    // Every slider has a name of its own; its read-out tells that name and the value shown.
    QSet<QString> names;
    for (const SliderDef& s : g_sliders) {
        const QString name = Name(p.view->Control(s.sliderId));
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(s.sliderId)));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QCOMPARE(Name(p.view->Control(s.readoutId)),
                 name + QStringLiteral(": ") + p.Shown(s.readoutId).trimmed());
    }
}

void PanelAccessTest::selectedPushButtonsStandOut()
{
    PanelOnLine p;
    p.model.SetParamValue(0, 0);  // OFF selected; POLARITY greyed with POSI selected
    p.model.SetParamValue(6, 0);
    QVERIFY(StartFocused(p));
    const QPalette palette = p.view->palette();
    struct Case {
        int selected;
        int other;
        QColor fill;
    };
    const Case cases[] = {
        {1066, 1067, palette.color(QPalette::Active, QPalette::Highlight)},
        {1115, 1116, palette.color(QPalette::Disabled, QPalette::Highlight)},
    };
    for (const Case& c : cases) {
        const QColor selected = Face(p.Get<QAbstractButton>(c.selected));
        const QColor other = Face(p.Get<QAbstractButton>(c.other));
        QVERIFY2(Distance(selected, c.fill) < 30, qPrintable(selected.name()));
        QVERIFY2(Distance(selected, other) > 150,
                 qPrintable(selected.name() + QLatin1Char(' ') + other.name()));
    }

    // For looking at: the selection with the keyboard focus on it.
    p.Get<QAbstractButton>(1066)->setFocus(Qt::TabFocusReason);
    const QString dir = QStringLiteral(VELANCAM_ARTIFACT_DIR);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(p.view->grab(QRect(QPoint(), p.view->sizeHint()))
                .save(dir + QStringLiteral("/panel-selection.png")));
}

// Run by the panel's test program (PanelGuiMain.cpp) with the other panel test classes.
int RunPanelAccessTest(int argc, char** argv)
{
    PanelAccessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PanelAccessTest.moc"
