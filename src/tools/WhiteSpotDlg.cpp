/*
 * Shows the white-spot tool as a non-modal Qt dialog that implements CWhiteSpotWindow for
 * CWhiteSpot. Widgets with control ids are kept in m_controls, which is used for placement, object
 * names and GetDlgItem. The threshold bar never moves on its own: every user action becomes a
 * requested position for OnThreshold, and the bar shows only m_shownThreshold, which SetThreshold
 * sets. A QTimer runs the polling. Closing or Escape only hides the window. CSpotMap draws the
 * listed spots on a sensor rectangle. MakeWhiteSpotDlg builds the dialog with its adapter and then
 * reads the starting values.
 */
#include "tools/WhiteSpotDlg.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "link/UserInterface.h"
#include "model/CameraData.h"
#include "panel/DialogUnits.h"
#include "panel/PanelLogic.h"
#include "tools/OwningToolDlg.h"
#include "ui/SliderActions.h"

namespace {

// The window in dialog units.
constexpr DluRect kWindow = {0, 0, 252, 196};
// Each rectangle is left, top, width and height in dialog units.
constexpr DluRect kThresholdLabel = {7, 7, 80, 8};
constexpr DluRect kAddressBox = {7, 52, 150, 122};
// 81 by 68 is about 1.19 to 1, the same proportion as 2448 by 2050.
constexpr DluRect kMap = {164, 58, 81, 68};  // the sensor's proportions
constexpr DluRect kState = {7, 178, 180, 16};

struct Place {
    int id;
    DluRect rect;
};

// Layout places each of these ids through m_controls.at, so each id here must have been added in
// the constructor.
constexpr Place kPlaces[] = {
    {IDC_WS_THRESHOLD, {7, 17, 150, 11}}, {IDC_WS_THRESHOLD_TEXT, {162, 17, 24, 11}},
    {IDC_WS_DETECT, {7, 33, 50, 14}},     {IDC_WS_READ, {62, 33, 50, 14}},
    {IDC_WS_OFF, {164, 33, 38, 14}},      {IDC_WS_ON, {207, 33, 38, 14}},
    {IDC_WS_LIST, {13, 62, 138, 106}},    {IDC_WS_CLOSE, {195, 176, 50, 14}},
};

// Arrows move the threshold by one step, and paging moves it by 10.
constexpr int kLineStep = 1;
constexpr int kPageStep = 10;

}  // namespace

CSpotMap::CSpotMap(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Where the spots lie on the sensor"));
    setToolTip(accessibleName());
}

void CSpotMap::SetSpots(const std::vector<WhiteSpot>& spots)
{
    m_spots = spots;
    // The description gives the count, for example "12 spots"; update() schedules a repaint.
    setAccessibleDescription(QStringLiteral("%1 spots").arg(spots.size()));
    update();
}

void CSpotMap::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The largest rectangle of the sensor's proportions that fits.
    const double scale = std::min((width() - 1) / static_cast<double>(WS_SENSOR_WIDTH),
                                  (height() - 1) / static_cast<double>(WS_SENSOR_HEIGHT));
    const QRectF sensor(0, 0, WS_SENSOR_WIDTH * scale, WS_SENSOR_HEIGHT * scale);
    painter.fillRect(sensor, Qt::black);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(sensor);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const WhiteSpot& s : m_spots) {
        // Negative coordinates, which come from failed reads, are not drawn.
        if (s.x < 0 || s.y < 0) {
            continue;
        }
        // Each spot is a dot of radius 2 pixels, whatever the scale.
        painter.drawEllipse(QPointF(s.x * scale, s.y * scale), 2.0, 2.0);
    }
}

CWhiteSpotDlg::CWhiteSpotDlg(CWhiteSpotCamera& camera, QWidget* parent)
    : QDialog(parent), m_tool(*this, camera)
{
    setWindowTitle(QStringLiteral("WHITE SPOT DETECT MENU"));
    setModal(false);

    m_thresholdLabel = new QLabel(QStringLiteral("THRESHOLD LEVEL"), this);
    m_threshold = new QScrollBar(Qt::Horizontal, this);
    m_threshold->setRange(0, WS_THRESHOLD_MAX);
    m_threshold->setSingleStep(kLineStep);
    m_threshold->setPageStep(kPageStep);
    m_threshold->setAccessibleName(QStringLiteral("Threshold level"));
    m_threshold->setFocusPolicy(Qt::StrongFocus);
    m_thresholdLabel->setBuddy(m_threshold);
    // Each user action becomes a request to write a new value; OnScrollAction then puts the bar
    // back to the shown value.
    connect(m_threshold, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(action); });
    // Assistive technology sets the value directly: the same write, once.
    connect(m_threshold, &QAbstractSlider::valueChanged, this, [this](int value) {
        // A value equal to the shown one came from SetThreshold or from a reset and is not
        // written. Any other value puts the bar back and is written once.
        if (value != m_shownThreshold) {
            m_threshold->setValue(m_shownThreshold);
            m_tool.OnThreshold(value);
        }
    });
    m_controls[IDC_WS_THRESHOLD] = m_threshold;

    auto* readout = new QLabel(this);
    readout->setAlignment(Qt::AlignRight |
                          Qt::AlignTop);  // "%2d\n" at opening: the first line shows
    readout->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readout->setAccessibleName(QStringLiteral("Threshold value"));
    m_controls[IDC_WS_THRESHOLD_TEXT] = readout;

    const auto addButton = [this](int id, const QString& caption, const QString& name,
                                  auto handler) {
        auto* button = new QPushButton(caption, this);
        button->setAccessibleName(name);
        button->setToolTip(name);
        // Turning off auto-default keeps a focused button from becoming the default button for
        // Enter.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        m_controls[id] = button;
    };
    addButton(IDC_WS_DETECT, QStringLiteral("DETECT"), QStringLiteral("Start detection"),
              [this] { m_tool.OnDetect(); });
    addButton(IDC_WS_READ, QStringLiteral("READ"), QStringLiteral("Read the spot list"),
              [this] { m_tool.OnRead(); });
    addButton(IDC_WS_CLOSE, QStringLiteral("CLOSE"), QStringLiteral("Close"),
              [this] { m_tool.OnCloseRequest(); });

    // Correction off / on: in the window, but hidden as it always was.
    for (const auto& [id, caption] : {std::pair{IDC_WS_OFF, "OFF"}, std::pair{IDC_WS_ON, "ON"}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(caption), this);
        radio->setAccessibleName(QStringLiteral("White spot correction %1").arg(caption));
        radio->setVisible(false);
        const bool on = id == IDC_WS_ON;
        // Clicking sends 0 for OFF and 1 for ON; SetCorrection sets the checks.
        connect(radio, &QRadioButton::clicked, this, [this, on] { m_tool.OnCorrection(on); });
        m_controls[id] = radio;
    }

    m_addressBox = new QGroupBox(QStringLiteral("ADDRESS"), this);
    m_addressBox->setAccessibleName(QStringLiteral("Address"));
    m_list = new QPlainTextEdit(this);
    m_list->setReadOnly(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font keeps the %4d columns of the list lined up.
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setAccessibleName(QStringLiteral("Spot list"));
    m_controls[IDC_WS_LIST] = m_list;

    m_map = new CSpotMap(this);
    m_state = new QLabel(this);
    m_state->setWordWrap(true);
    m_state->setAccessibleName(QStringLiteral("Detection state"));

    for (auto& [id, widget] : m_controls) {
        // Each object name is the control's id written as a number.
        widget->setObjectName(QString::number(id));
    }

    m_pollTimer = new QTimer(this);
    // Each timeout goes to OnTimer, and CWhiteSpot decides whether it reads the status.
    connect(m_pollTimer, &QTimer::timeout, this, [this] { m_tool.OnTimer(WS_TIMER_POLL); });

    // The hidden radio buttons and the read-out are left out of the tab order.
    setTabOrder(m_threshold, m_controls[IDC_WS_DETECT]);
    setTabOrder(m_controls[IDC_WS_DETECT], m_controls[IDC_WS_READ]);
    setTabOrder(m_controls[IDC_WS_READ], m_list);
    setTabOrder(m_list, m_controls[IDC_WS_CLOSE]);
    Layout();
}

void CWhiteSpotDlg::OnScrollAction(int action)
{
    // The request moves from the camera's value with the panel's steps; the bar follows only
    // a write that worked.
    const std::optional<ScrollRequest> request = ScrollRequestOfAction(action);
    const std::optional<int> position = request
                                            ? StepPosition(*request, m_threshold->sliderPosition(),
                                                           m_shownThreshold, 0, WS_THRESHOLD_MAX)
                                            : std::nullopt;
    // The bar returns to the shown value whatever happened, so only a write that works can move
    // it.
    m_threshold->setSliderPosition(m_shownThreshold);
    // A position equal to the shown value is not written, except while the thumb is dragged.
    if (position && (*position != m_shownThreshold || *request == ScrollRequest::ThumbTrack)) {
        m_tool.OnThreshold(*position);
    }
}

void CWhiteSpotDlg::Layout()
{
    const CDialogUnits units(font());
    setFixedSize(units.Rect(kWindow).size());
    m_thresholdLabel->setGeometry(units.Rect(kThresholdLabel));
    m_addressBox->setGeometry(units.Rect(kAddressBox));
    m_map->setGeometry(units.Rect(kMap));
    m_state->setGeometry(units.Rect(kState));
    for (const Place& p : kPlaces) {
        // The controls are placed from the table through the dialog-units helper.
        units.Place(this, m_controls.at(p.id), p.rect.x, p.rect.y, p.rect.width, p.rect.height);
    }
    // Raising the list keeps the group box that frames it from covering it.
    m_list->raise();
}

void CWhiteSpotDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Layout();
    }
}

void CWhiteSpotDlg::reject()
{
    // Escape hides the window instead of closing it, so a detection being polled goes on.
    m_tool.OnCloseRequest();
}

void CWhiteSpotDlg::closeEvent(QCloseEvent* event)
{
    // The close is refused and the window is hidden instead, so the dialog and its timer live on.
    event->ignore();
    m_tool.OnCloseRequest();
}

QWidget* CWhiteSpotDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

bool CWhiteSpotDlg::IsPolling() const
{
    // Polling is shown by whether the timer is running, not by the tool's state.
    return m_pollTimer->isActive();
}

QString CWhiteSpotDlg::StateText() const
{
    return m_state->text();
}

void CWhiteSpotDlg::StartTimer(int id, int periodMs)
{
    // Only the poll timer's id is known here; any other id is ignored.
    if (id == WS_TIMER_POLL) {
        m_pollTimer->start(periodMs);
    }
}

void CWhiteSpotDlg::StopTimer(int id)
{
    if (id == WS_TIMER_POLL) {
        m_pollTimer->stop();
    }
}

void CWhiteSpotDlg::SetThreshold(int position, const std::string& text)
{
    // The value is clamped, so 300 gives 255 and -4 gives 0. m_shownThreshold is set before
    // setValue, so the valueChanged that setValue triggers finds the same value and writes
    // nothing.
    m_shownThreshold = std::clamp(position, 0, WS_THRESHOLD_MAX);
    m_threshold->setValue(m_shownThreshold);
    m_threshold->setSliderPosition(m_shownThreshold);
    static_cast<QLabel*>(m_controls[IDC_WS_THRESHOLD_TEXT])->setText(QString::fromStdString(text));
}

void CWhiteSpotDlg::SetCorrection(int value)
{
    // 0 checks OFF and 1 checks ON.
    static_cast<QRadioButton*>(m_controls[IDC_WS_OFF])->setChecked(value == 0);
    static_cast<QRadioButton*>(m_controls[IDC_WS_ON])->setChecked(value == 1);
}

void CWhiteSpotDlg::SetSpotList(const std::string& text, const std::vector<WhiteSpot>& spots)
{
    m_list->setPlainText(QString::fromStdString(text));
    // The map gets the same spots as the text list.
    m_map->SetSpots(spots);
}

void CWhiteSpotDlg::SetState(const std::string& text)
{
    m_state->setText(QString::fromStdString(text));
}

void CWhiteSpotDlg::ShowMessage(const std::string& text)
{
    // The message box uses the application title, no icon and an OK button.
    TheUserInterface().MessageBox(text, AppTitle(), CUserInterface::Icon::None,
                                  CUserInterface::Buttons::Ok);
}

void CWhiteSpotDlg::HideWindow()
{
    hide();
}

QDialog* MakeWhiteSpotDlg(CCameraData& data, QWidget* parent)
{
    // The adapter, a base class, is built before the dialog. Init reads the threshold and
    // correction before the pointer is returned, so the window opens with the camera's values.
    auto* dlg = new COwningToolDlg<CWhiteSpotDlg, CCameraDataWhiteSpotCamera>(data, parent);
    dlg->Init();
    return dlg;
}
