/*
 * Builds the ADJUST window in Qt as a fixed-size, modeless dialog whose controls are placed from
 * tables in dialog units, plus a chart widget that plots four channel levels per measurement cycle
 * against a target band. CAdjustDlg implements CAdjustWindow privately: the CAdjust tool in m_tool
 * calls back through it to set ranges, positions, texts, checks, timers and plot points, while the
 * dialog forwards clicks, scroll actions, arrow keys and timer ticks to the tool. Controls are
 * looked up by numeric id in m_controls. m_shown holds each bar's position as last set, so
 * operator input never moves a bar by itself. Build must run before Layout, and MakeAdjustDlg
 * calls Init only after construction.
 */
#include "tools/AdjustDlg.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>

#include "link/UserInterface.h"
#include "model/CameraData.h"
#include "panel/PanelLogic.h"
#include "tools/OwningToolDlg.h"
#include "ui/BusyState.h"
#include "ui/SliderActions.h"

namespace {

// The whole client area in dialog units; Layout turns it into a fixed pixel size for the current
// font.
constexpr DluRect kWindow = {0, 0, 430, 298};

// A captioned frame: caption is the visible text, name is what accessibility reports, and rect is
// its place in dialog units.
struct Box {
    const char* caption;
    const char* name;  // for assistive technology
    DluRect rect;
};
// Build creates these frames before any other widget, which is why Layout can raise everything
// else above them.
constexpr Box kBoxes[] = {
    {"ADJUST ITEM", "Adjust item", {7, 7, 206, 107}},
    {"AUTO ADJUSTMENT", "Auto adjustment", {7, 117, 206, 88}},
    {"DETECT AREA", "Detect area", {7, 209, 206, 63}},
    {"CAMERA INFORMATION", "Camera information", {220, 7, 203, 58}},
    {"SET SERIAL NUMBER", "Set serial number", {220, 69, 203, 44}},
};

// A bar's row: label, bar, read-out.
struct BarRow {
    int barId;
    int textId;
    const char* label;
    const char* name;
    bool trackbar;  // a slider with ticks rather than a scroll bar
    DluRect labelRect;
    DluRect barRect;
    DluRect textRect;
};
// The first seven rows are scroll bars under ADJUST ITEM, stepping 13 units down from y 20. The
// last five are ticked sliders: the target, then the four detect-area values.
constexpr BarRow kBarRows[] = {
    {IDC_ADJ_SUBV, 1029, "SUB-V", "Sub V", false, {13, 20, 70, 10}, {85, 20, 88, 10}, {176, 20, 32, 10}},
    {IDC_ADJ_GAIN_LEFT, 1027, "ADJUST GAIN LEFT", "Adjust gain left", false, {13, 33, 70, 10}, {85, 33, 88, 10}, {176, 33, 32, 10}},
    {IDC_ADJ_GAIN_RIGHT, 1039, "ADJUST GAIN RIGHT", "Adjust gain right", false, {13, 46, 70, 10}, {85, 46, 88, 10}, {176, 46, 32, 10}},
    {IDC_ADJ_PIXEL_R, 1031, "PIXEL GAIN R", "Pixel gain R", false, {13, 59, 70, 10}, {85, 59, 88, 10}, {176, 59, 32, 10}},
    {IDC_ADJ_PIXEL_GR, 1033, "PIXEL GAIN R-G", "Pixel gain R-G", false, {13, 72, 70, 10}, {85, 72, 88, 10}, {176, 72, 32, 10}},
    {IDC_ADJ_PIXEL_GB, 1035, "PIXEL GAIN B-G", "Pixel gain B-G", false, {13, 85, 70, 10}, {85, 85, 88, 10}, {176, 85, 32, 10}},
    {IDC_ADJ_PIXEL_B, 1037, "PIXEL GAIN B", "Pixel gain B", false, {13, 98, 70, 10}, {85, 98, 88, 10}, {176, 98, 32, 10}},
    {IDC_ADJ_TARGET, IDC_ADJ_TARGET_TEXT, "TARGET", "Target level", true, {13, 131, 40, 10}, {55, 129, 90, 13}, {148, 131, 20, 10}},
    {IDC_ADJ_START_X, 1194, "START X", "Start X", true, {13, 221, 40, 10}, {55, 219, 115, 13}, {172, 221, 32, 10}},
    {IDC_ADJ_WIDTH, 1195, "WIDTH", "Width", true, {13, 233, 40, 10}, {55, 231, 115, 13}, {172, 233, 32, 10}},
    {IDC_ADJ_START_Y, 1196, "START Y", "Start Y", true, {13, 245, 40, 10}, {55, 243, 115, 13}, {172, 245, 32, 10}},
    {IDC_ADJ_HEIGHT, 1197, "HEIGHT", "Height", true, {13, 257, 40, 10}, {55, 255, 115, 13}, {172, 257, 32, 10}},
};

// A read-only camera information line: the id of its value label, caption, the placeholder shown
// until SetText replaces it, accessible name, and y in dialog units. Build fixes the x positions
// and widths.
struct InfoRow {
    int id;
    const char* label;
    const char* placeholder;
    const char* name;
    int y;
};
constexpr InfoRow kInfoRows[] = {
    {IDC_ADJ_VENDOR, "VENDOR NAME :", "****************", "Vendor name", 19},
    {IDC_ADJ_MODEL, "MODEL NAME :", "*****************", "Model name", 30},
    {IDC_ADJ_SERIAL_SHOWN, "SERIAL NUMBER :", "********", "Serial number", 41},
    {IDC_ADJ_VERSION, "VERSION :", "******", "Version", 52},
};

// Index k names the k-th value of a ChannelLevels and matches kLevelColours. The names serve as
// series names, level captions and accessible descriptions.
constexpr const char* kLevelNames[ADJ_CHANNELS] = {"R", "GR", "GB", "B"};
// Each entry is "#rrggbb" text that QColor parses, giving the line colour of the channel with the
// same index.
constexpr const char* kLevelColours[ADJ_CHANNELS] = {"#d62728", "#2ca02c", "#17becf", "#1f4fd6"};

// The plot fills the right column below the two information boxes; kStatus spans the bottom row,
// left of CLOSE.
constexpr DluRect kPlot = {220, 117, 203, 155};
constexpr DluRect kStatus = {7, 276, 356, 18};

// With 60, adding cycle 61 drops the points of cycle 1, and the x axis then runs from 2 to 61.
constexpr int kPlotCycles = 60;  // cycles the plot shows at once

// A framed, right-aligned value display that can be selected with the mouse; the caller places it
// and stores it by id.
QLabel* ReadoutLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAccessibleName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// ---- The level plot -----------------------------------------------------------------------------

CLevelPlot::CLevelPlot(QWidget* parent) : QWidget(parent)
{
    // The QChartView below takes this chart, and the chart owns every series and axis added to it.
    m_chart = new QChart;
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->setBackgroundRoundness(0);
    m_bandLow = new QLineSeries;
    m_bandHigh = new QLineSeries;
    // The two band edges are added before the channel series, so they are also the first entries
    // of series().
    for (QLineSeries* band : {m_bandLow, m_bandHigh}) {
        QPen pen(Qt::gray);
        pen.setStyle(Qt::DashLine);
        band->setPen(pen);
        m_chart->addSeries(band);
    }
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        m_series[k] = new QLineSeries;
        m_series[k]->setName(QString::fromLatin1(kLevelNames[k]));
        m_series[k]->setPen(QPen(QColor(QString::fromLatin1(kLevelColours[k])), 1.5));
        m_series[k]->setPointsVisible(true);
        m_chart->addSeries(m_series[k]);
    }
    m_x = new QValueAxis;
    m_x->setLabelFormat(QStringLiteral("%d"));
    m_x->setTitleText(QStringLiteral("cycle"));
    m_y = new QValueAxis;
    m_y->setLabelFormat(QStringLiteral("%d"));
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    // Each series, band edges included, shares both axes. Attaching must come after addAxis,
    // because a series can only attach to an axis already in the chart.
    for (QAbstractSeries* s : m_chart->series()) {
        s->attachAxis(m_x);
        s->attachAxis(m_y);
    }
    // The band's two edges are one thing to the reader: one legend entry, none for the other.
    m_bandLow->setName(QStringLiteral("target"));
    // The marker list exists only because m_bandHigh was added to the chart above, so first() has
    // an entry to hide.
    m_chart->legend()->markers(m_bandHigh).first()->setVisible(false);

    // The view is the widget's only child; resizeEvent keeps it covering the whole widget.
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    // Without focus, the dialog's tab order passes over the chart.
    m_view->setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Channel levels over the measurement cycles"));
    setToolTip(accessibleName());
    Clear();
}

void CLevelPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

// Resets the cycle count and the running maximum, so the next Add is cycle 1. Rescale then gives
// an x axis of 1 to 10 and a y axis of 0 to 50.
void CLevelPlot::Clear()
{
    for (QLineSeries* s : m_series) {
        s->clear();
    }
    m_bandLow->clear();
    m_bandHigh->clear();
    m_cycle = 0;
    m_top = 0;
    setAccessibleDescription(QStringLiteral("No measurement yet"));
    Rescale();
}

// Each call is one cycle. The band always gets a point, but a cycle without levels adds nothing to
// the channel lines and only changes the description.
void CLevelPlot::Add(const std::optional<ChannelLevels>& levels, int target, int tolerance)
{
    ++m_cycle;
    m_bandLow->append(m_cycle, target - tolerance);
    m_bandHigh->append(m_cycle, target + tolerance);
    // m_top only grows until Clear, so points already trimmed from view still hold the y axis up.
    m_top = std::max(m_top, double(target + tolerance));
    if (levels) {
        QStringList parts;
        for (int k = 0; k < ADJ_CHANNELS; ++k) {
            m_series[k]->append(m_cycle, (*levels)[k]);
            m_top = std::max(m_top, (*levels)[k]);
            parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(kLevelNames[k]),
                                                 QString::number((*levels)[k], 'f', 2));
        }
        // For example: "Cycle 3: R 120.50, GR 118.00, GB 119.25, B 121.75, target 128".
        setAccessibleDescription(QStringLiteral("Cycle %1: %2, target %3")
                                     .arg(m_cycle)
                                     .arg(parts.join(QStringLiteral(", ")))
                                     .arg(target));
    } else {
        setAccessibleDescription(QStringLiteral("Cycle %1: no level").arg(m_cycle));
    }
    // Only the recent cycles are drawn; older points go.
    for (QLineSeries* s : {m_series[0], m_series[1], m_series[2], m_series[3], m_bandLow, m_bandHigh}) {
        // Points are appended with rising x, so stale points sit at the front and the loop stops
        // at the first one kept.
        while (s->count() > 0 && s->at(0).x() <= m_cycle - kPlotCycles) {
            s->remove(0);
        }
    }
    Rescale();
}

// The x axis shows the last 60 cycles and is always at least ten wide: at cycle 4 it runs 1 to 10,
// at cycle 75 it runs 16 to 75.
void CLevelPlot::Rescale()
{
    const int first = std::max(1, m_cycle - kPlotCycles + 1);
    m_x->setRange(first, std::max(first + 9, m_cycle));
    // Round fifties above everything shown, so the band is never at the edge and the five
    // divisions fall on whole numbers.
    const double top = std::max(50.0, m_top * 1.05);
    // For example, m_top 130 gives 136.5, then ceil(2.73) = 3, so the axis runs 0 to 150 and the
    // six ticks fall every 30.
    m_y->setRange(0, std::ceil(top / 50) * 50);
    m_y->setTickCount(6);
}

// ---- The window ---------------------------------------------------------------------------------

CAdjustDlg::CAdjustDlg(CAdjustCamera& camera, QWidget* parent)
    : QDialog(parent), m_tool(*this, camera)
{
    setWindowTitle(QStringLiteral("ADJUST"));
    setModal(false);
    // Build fills m_places and m_controls; Layout reads m_places, so it has to come second.
    Build();
    Layout();
}

CAdjustDlg::~CAdjustDlg()
{
    // Still whole here: the registers are put back while the window's controls exist.
    for (auto& [id, timer] : m_timers) {
        // The timers are stopped before OnDestroy, so none of them fires into the tool from here
        // on.
        timer->stop();
    }
    m_tool.OnDestroy();
}

void CAdjustDlg::Build()
{
    // Frames go into m_places first; Layout later raises every non-frame widget above them.
    for (const Box& b : kBoxes) {
        auto* box = new QGroupBox(QString::fromLatin1(b.caption), this);
        box->setAccessibleName(QString::fromLatin1(b.name));
        m_places.emplace_back(box, b.rect);
    }

    for (const BarRow& row : kBarRows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        m_places.emplace_back(label, row.labelRect);
        QAbstractSlider* bar = nullptr;
        // The row's trackbar flag decides between a ticked QSlider and a plain QScrollBar. Both
        // are driven through QAbstractSlider.
        if (row.trackbar) {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setTickPosition(QSlider::TicksBelow);
            bar = slider;
        } else {
            bar = new QScrollBar(Qt::Horizontal, this);
        }
        bar->setRange(0, 0);  // until the camera's write protection is released
        label->setBuddy(bar);
        // AddBar stores the bar under the row's bar id and wires its signals; the read-out goes
        // under the row's text id.
        AddBar(row.barId, bar, QString::fromLatin1(row.name));
        m_places.emplace_back(bar, row.barRect);
        QLabel* readout = ReadoutLabel(this, QString::fromLatin1(row.name) + QStringLiteral(" value"));
        m_controls[row.textId] = readout;
        m_places.emplace_back(readout, row.textRect);
    }
    // Parameter 13 stays off until the window has its ranges.
    m_controls[IDC_ADJ_GAIN_RIGHT]->setEnabled(false);
    // Also disables the read-out of the same gain-right row, whose text id comes from its kBarRows
    // entry.
    m_controls[1039]->setEnabled(false);

    // The gain tolerance, beside the target.
    auto* okIs = new QLabel(QStringLiteral("OK is"), this);
    auto* plusMinus = new QLabel(QStringLiteral("±1.0"), this);
    plusMinus->setAccessibleName(QStringLiteral("Tolerance plus or minus 1.0"));
    m_places.emplace_back(okIs, DluRect{171, 131, 20, 10});
    m_places.emplace_back(plusMinus, DluRect{191, 131, 18, 10});

    // Four level read-outs sit at x 13, 62, 111 and 160, each a 12-unit caption followed by a
    // 34-unit value.
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        const int x = 13 + 49 * k;
        auto* label = new QLabel(QString::fromLatin1(kLevelNames[k]), this);
        m_places.emplace_back(label, DluRect{x, 147, 12, 10});
        QLabel* value = ReadoutLabel(
            this, QStringLiteral("Level %1").arg(QString::fromLatin1(kLevelNames[k])));
        value->setText(QString::fromLatin1(ADJ_LEVEL_PLACEHOLDER));
        label->setBuddy(value);
        // The ids run on from IDC_ADJ_LEVEL_FIRST, one per channel in kLevelNames order.
        m_controls[IDC_ADJ_LEVEL_FIRST + k] = value;
        m_places.emplace_back(value, DluRect{x + 12, 146, 34, 11});
    }

    const auto addCheck = [this](int id, const char* caption, const char* name, DluRect rect) {
        auto* check = new QCheckBox(QString::fromLatin1(caption), this);
        check->setAccessibleName(QString::fromLatin1(name));
        m_controls[id] = check;
        m_places.emplace_back(check, rect);
        return check;
    };
    QCheckBox* indicate = addCheck(IDC_ADJ_INDICATE, "INDICATE AREA", "Indicate area", {13, 162, 72, 10});
    // clicked is emitted only on operator action, not by setChecked, so the initial checks below
    // call no handler.
    connect(indicate, &QCheckBox::clicked, this, [this] { m_tool.OnIndicateArea(); });
    QCheckBox* autoAdjust = addCheck(IDC_ADJ_AUTO, "AUTO ADJUST", "Auto adjust", {92, 162, 72, 10});
    connect(autoAdjust, &QCheckBox::clicked, this, [this] { m_tool.OnAutoAdjust(); });
    indicate->setChecked(true);
    autoAdjust->setChecked(true);

    const auto addButton = [this](int id, const QString& caption, const QString& name,
                                  DluRect rect) {
        auto* button = new QPushButton(caption, this);
        button->setAccessibleName(name);
        button->setToolTip(name);
        // Without auto-default, Enter in the serial field does not press one of these buttons.
        button->setAutoDefault(false);
        m_controls[id] = button;
        m_places.emplace_back(button, rect);
        return button;
    };
    QPushButton* detect = addButton(IDC_ADJ_DETECT, QStringLiteral("LEVEL DETECT START"),
                                    QStringLiteral("Level detect start"), {13, 177, 100, 16});
    // Being checkable, the button shows whether detection runs; the tool can change that through
    // SetChecked.
    detect->setCheckable(true);
    connect(detect, &QPushButton::clicked, this, [this] { m_tool.OnLevelDetect(); });
    connect(addButton(IDC_ADJ_READ, QStringLiteral("READ"), QStringLiteral("Read"),
                      {150, 177, 56, 16}),
            &QPushButton::clicked, this, [this] { m_tool.OnRead(); });
    // Releasing the cycle, switching the adjustment on or off and closing only stop or end
    // work: they stay in the operator's hands while a measurement talks to the camera.
    CBusyState::AcceptInputWhileBusy(detect);
    CBusyState::AcceptInputWhileBusy(autoAdjust);

    for (const InfoRow& row : kInfoRows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        m_places.emplace_back(label, DluRect{226, row.y, 62, 10});
        auto* value = new QLabel(QString::fromLatin1(row.placeholder), this);
        value->setAccessibleName(QString::fromLatin1(row.name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setBuddy(value);
        m_controls[row.id] = value;
        m_places.emplace_back(value, DluRect{290, row.y, 128, 10});
    }

    m_serial = new QLineEdit(this);
    m_serial->setAccessibleName(QStringLiteral("Serial number to write"));
    m_serial->setToolTip(QStringLiteral("Serial number to write (Up and Down step it)"));
    // eventFilter turns Up and Down in this field into serial steps.
    m_serial->installEventFilter(this);
    m_controls[IDC_ADJ_SERIAL] = m_serial;
    m_places.emplace_back(m_serial, DluRect{226, 82, 80, 13});
    // The up-down control beside the number: up steps it up, down steps it down.
    auto* spin = new QWidget(this);
    spin->setAccessibleName(QStringLiteral("Step the serial number"));
    // Both arrows are children of the container; Layout splits its height between them.
    auto* up = new QToolButton(spin);
    auto* down = new QToolButton(spin);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setAccessibleName(QStringLiteral("Serial number up"));
    down->setAccessibleName(QStringLiteral("Serial number down"));
    for (QToolButton* b : {up, down}) {
        // Holding an arrow repeats clicked, and each click is one step.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up, &QToolButton::clicked, this, [this] { m_tool.OnSerialStep(true); });
    connect(down, &QToolButton::clicked, this, [this] { m_tool.OnSerialStep(false); });
    m_controls[IDC_ADJ_SERIAL_SPIN] = spin;
    m_places.emplace_back(spin, DluRect{306, 82, 10, 13});

    // The two radio buttons share the dialog as parent, so Qt makes them mutually exclusive.
    // Either one calls the same handler.
    for (const auto& [id, caption, name, y] :
         {std::tuple{IDC_ADJ_DIGIT7, "7 digit", "Seven digits", 80},
          std::tuple{IDC_ADJ_DIGIT8, "8 digit", "Eight digits", 92}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(caption), this);
        radio->setAccessibleName(QString::fromLatin1(name));
        connect(radio, &QRadioButton::clicked, this, [this] { m_tool.OnDigits(); });
        m_controls[id] = radio;
        m_places.emplace_back(radio, DluRect{322, y, 45, 10});
    }
    connect(addButton(IDC_ADJ_WRITE, QStringLiteral("WRITE"),
                      QStringLiteral("Write the serial number"), {370, 82, 48, 14}),
            &QPushButton::clicked, this, [this] { m_tool.OnWrite(); });
    // In the window, but hidden as it always was.
    QPushButton* readReset = addButton(IDC_ADJ_READ_RESET, QStringLiteral("READ && RESET"),
                                       QStringLiteral("Read and reset"), {370, 98, 48, 12});
    readReset->setVisible(false);
    connect(readReset, &QPushButton::clicked, this, [this] { m_tool.OnReadAndReset(); });

    m_plot = new CLevelPlot(this);
    m_places.emplace_back(m_plot, kPlot);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setAccessibleName(QStringLiteral("Adjustment state"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_places.emplace_back(m_status, kStatus);

    QPushButton* close =
        addButton(IDC_ADJ_CLOSE, QStringLiteral("CLOSE"), QStringLiteral("Close"), {373, 278, 50, 14});
    // CLOSE goes through accept, which only asks the tool to close.
    connect(close, &QPushButton::clicked, this, [this] { accept(); });
    CBusyState::AcceptInputWhileBusy(close);

    // Each control's object name is its numeric id, so it can also be found by name.
    for (auto& [id, widget] : m_controls) {
        widget->setObjectName(QString::number(id));
    }
    // One QTimer per tool timer id. The tool starts and stops them through StartTimer and
    // StopTimer, and each tick comes back as OnTimer with its id.
    for (const int id : {ADJ_TIMER_START, ADJ_TIMER_EVALUATE, ADJ_TIMER_PAUSE, ADJ_TIMER_RESTORE}) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { m_tool.OnTimer(id); });
        m_timers[id] = timer;
    }

    // Tab order: top to bottom in the left column, then the right one.
    const int order[] = {IDC_ADJ_SUBV,     IDC_ADJ_GAIN_LEFT, IDC_ADJ_GAIN_RIGHT, IDC_ADJ_PIXEL_R,
                         IDC_ADJ_PIXEL_GR, IDC_ADJ_PIXEL_GB,  IDC_ADJ_PIXEL_B,    IDC_ADJ_TARGET,
                         IDC_ADJ_INDICATE, IDC_ADJ_AUTO,      IDC_ADJ_DETECT,     IDC_ADJ_READ,
                         IDC_ADJ_START_X,  IDC_ADJ_WIDTH,     IDC_ADJ_START_Y,    IDC_ADJ_HEIGHT,
                         IDC_ADJ_SERIAL,   IDC_ADJ_DIGIT7,    IDC_ADJ_DIGIT8,     IDC_ADJ_WRITE,
                         IDC_ADJ_CLOSE};
    // Chains neighbouring pairs; every id listed in order must already have a control in
    // m_controls.
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(m_controls[order[i - 1]], m_controls[order[i]]);
    }
}

void CAdjustDlg::AddBar(int id, QAbstractSlider* bar, const QString& name)
{
    bar->setAccessibleName(name);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    m_controls[id] = bar;
    // Starts at 0 to match the empty 0-to-0 range each bar is given in Build.
    m_shown[id] = 0;
    // actionTriggered covers arrows, paging and dragging, and it fires before the value is
    // applied.
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, id](int action) { OnScrollAction(id, action); });
    // Assistive technology sets the value directly: the same write, once.
    connect(bar, &QAbstractSlider::valueChanged, this, [this, id, bar](int value) {
        // A value equal to m_shown comes from SetPosition or from the snap-back below, so it is
        // ignored. Any other value, from the operator or assistive technology, is put back and
        // sent to the tool once as a thumb position.
        if (value != m_shown[id]) {
            bar->setValue(m_shown[id]);
            m_tool.OnScroll(id, ScrollRequest::ThumbPosition, value);
        }
    });
}

// When the action fires, sliderPosition already holds the proposed place and the value is still
// unchanged. The proposal is read, the bar is reset to m_shown, and the value Qt then applies is
// the old one.
void CAdjustDlg::OnScrollAction(int id, int action)
{
    auto* bar = static_cast<QAbstractSlider*>(m_controls[id]);
    const std::optional<ScrollRequest> request = ScrollRequestOfAction(action);
    const int thumb = bar->sliderPosition();
    // The tool decides where the bar goes; until then it shows what it showed.
    bar->setSliderPosition(m_shown[id]);
    // An action that maps to no request only snaps the bar back.
    if (request) {
        m_tool.OnScroll(id, *request, thumb);
    }
}

void CAdjustDlg::Layout()
{
    // Dialog units scale with the font, so every pixel rect is recomputed here.
    const CDialogUnits units(font());
    setFixedSize(units.Rect(kWindow).size());
    for (const auto& [widget, rect] : m_places) {
        units.Place(this, widget, rect.x, rect.y, rect.width, rect.height);
    }
    if (QWidget* spin = m_controls[IDC_ADJ_SERIAL_SPIN]) {
        const auto buttons = spin->findChildren<QToolButton*>();
        // For example, a container 21 pixels high gives the up arrow 10 pixels and the down arrow
        // 11.
        const int half = spin->height() / 2;
        if (buttons.size() == 2) {
            buttons[0]->setGeometry(0, 0, spin->width(), half);
            buttons[1]->setGeometry(0, half, spin->width(), spin->height() - half);
        }
    }
    // Group boxes were made first: everything else lies over them.
    for (const auto& [widget, rect] : m_places) {
        if (qobject_cast<QGroupBox*>(widget) == nullptr) {
            widget->raise();
        }
    }
}

// A new font changes the size of a dialog unit, so the window is laid out again.
void CAdjustDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Layout();
    }
}

bool CAdjustDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down in the serial number step it, as the arrows beside it do.
    if (watched == m_serial && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            m_tool.OnSerialStep(key == Qt::Key_Up);
            // Returning true consumes the key, so the line edit never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CAdjustDlg::accept()
{
    // The base accept is not called, so Qt does not close the dialog; the tool decides, and it
    // hides the window through HideWindow.
    m_tool.OnClose();
}

void CAdjustDlg::reject()
{
    m_tool.OnClose();
}

void CAdjustDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the close box from closing the window; the tool handles it as with
    // CLOSE.
    event->ignore();
    m_tool.OnClose();
}

QWidget* CAdjustDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    // Returns null for an id with no control, which is why every setter below checks the result.
    return it == m_controls.end() ? nullptr : it->second;
}

QString CAdjustDlg::StatusText() const
{
    return m_status->text();
}

bool CAdjustDlg::IsTimerActive(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

void CAdjustDlg::StartTimer(int id, int periodMs)
{
    // Unknown ids do nothing. QTimer::start restarts a running timer with the new period.
    if (const auto it = m_timers.find(id); it != m_timers.end()) {
        it->second->start(periodMs);
    }
}

void CAdjustDlg::StopTimer(int id)
{
    if (const auto it = m_timers.find(id); it != m_timers.end()) {
        it->second->stop();
    }
}

void CAdjustDlg::SetRange(int id, int minimum, int maximum, int pageSize)
{
    auto* bar = qobject_cast<QAbstractSlider*>(GetDlgItem(id));
    if (bar == nullptr) {
        return;  // the up-down control's range is the tool's own
    }
    const QSignalBlocker quiet(bar);  // a range that moves the value writes nothing
    bar->setRange(minimum, maximum);
    if (pageSize > 0) {
        bar->setPageStep(pageSize);
        if (auto* slider = qobject_cast<QSlider*>(bar)) {
            // One tick per tenth of the range, and never less than 1: a range of 0 to 255 gives
            // ticks every 25.
            slider->setTickInterval(std::max(1, (maximum - minimum) / 10));
        }
    }
    // setRange may have clamped the value, so m_shown is refreshed to match what the bar shows.
    m_shown[id] = bar->value();
}

void CAdjustDlg::SetPosition(int id, int position)
{
    auto* bar = qobject_cast<QAbstractSlider*>(GetDlgItem(id));
    if (bar == nullptr) {
        return;
    }
    // m_shown is set before setValue, so the valueChanged handler sees an equal value and writes
    // nothing. For example, range 0 to 100 with position 130 shows 100.
    m_shown[id] = std::clamp(position, bar->minimum(), bar->maximum());
    bar->setValue(m_shown[id]);
    bar->setSliderPosition(m_shown[id]);
}

void CAdjustDlg::EnableControl(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id)) {
        w->setEnabled(enable);
    }
}

void CAdjustDlg::SetText(int id, const std::string& text)
{
    // Camera texts are bytes; the window shows them one character each.
    const QString shown = id == IDC_ADJ_VENDOR || id == IDC_ADJ_MODEL ||
                                  id == IDC_ADJ_SERIAL_SHOWN || id == IDC_ADJ_VERSION
                              ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                              : QString::fromStdString(text);
    // Labels are always set. Line edits are set only when the text differs.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
        label->setText(shown);
    } else if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        if (edit->text() != shown) {  // the caret stays where the operator put it
            edit->setText(shown);
        }
    }
}

// A line edit is checked before a label, and an unknown id gives an empty string. The text comes
// back UTF-8 encoded.
std::string CAdjustDlg::GetText(int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        return edit->text().toStdString();
    }
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
        return label->text().toStdString();
    }
    return {};
}

bool CAdjustDlg::IsChecked(int id)
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    // False both for an id with no control and for a control that is not a button.
    return button != nullptr && button->isChecked();
}

void CAdjustDlg::SetChecked(int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        button->setChecked(checked);
    }
}

void CAdjustDlg::ShowMessage(const std::string& text, const std::string& caption)
{
    // An empty caption falls back to the application title.
    TheUserInterface().MessageBox(text, caption.empty() ? AppTitle() : caption,
                                  CUserInterface::Icon::None, CUserInterface::Buttons::Ok);
}

void CAdjustDlg::SetStatus(const std::string& text)
{
    // The state shows in the window's own label and also as the application's status note.
    m_status->setText(QString::fromStdString(text));
    TheUserInterface().SetStatusNote(text);
}

void CAdjustDlg::AddLevels(const std::optional<ChannelLevels>& levels, int target, int tolerance)
{
    m_plot->Add(levels, target, tolerance);
}

void CAdjustDlg::ClearLevels()
{
    m_plot->Clear();
}

void CAdjustDlg::HideWindow()
{
    // Only hides the window; the dialog and its controls stay alive.
    hide();
}

QDialog* MakeAdjustDlg(CCameraData& data, QWidget* parent)
{
    auto* dlg = new COwningToolDlg<CAdjustDlg, CCameraDataAdjustCamera>(data, parent);
    // Init runs only once the constructor has built and placed every control in m_controls.
    dlg->Init();
    return dlg;
}
