#include "panel/TalvoView.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "model/CameraData.h"
#include "model/TalvoDoc.h"
#include "panel/DialogUnits.h"
#include "panel/PanelLayout.h"
#include "panel/TalvoDocPanel.h"
#include "tools/AwcWait.h"
#include "tools/AwcWaitDlg.h"
#include "tools/CheckResultDlg.h"
#include "tools/FactoryCheck.h"
#include "ui/PushRadioButton.h"
#include "ui/RadioGroups.h"
#include "ui/SliderActions.h"

namespace {

QString Text(const char* caption)
{
    return QString::fromUtf8(caption);
}

// A label that names more than one control on the form ("LEVEL", the masking rows' "R") is
// told apart by its group's caption.
QString LabelName(const PanelControlDef& label)
{
    int uses = 0;
    for (const PanelControlDef& c : g_panelControls) {
        if (c.kind == ControlKind::Label && std::string(c.caption) == label.caption) {
            ++uses;
        }
    }
    if (uses > 1) {
        return Text(g_panelGroups[label.group].caption) + QLatin1Char(' ') + Text(label.caption);
    }
    return Text(label.caption);
}

}  // namespace

CTalvoView::CTalvoView(CTalvoDoc& document, QWidget* parent)
    : CTalvoView(std::make_unique<CTalvoDocPanel>(document),
                 std::make_unique<CCameraDataAwcCamera>(document.Data()), nullptr, nullptr, parent)
{
    m_ownedFactory = std::make_unique<CTalvoDocFactory>(document);
    UseFactoryDocument(*m_ownedFactory);
}

CTalvoView::CTalvoView(CPanelDocument& document, CAwcCamera& awcCamera, QWidget* parent)
    : CTalvoView(nullptr, nullptr, &document, &awcCamera, parent)
{
}

// Either the objects are owned, or they are given; owned ones are in place before the logic
// takes its references to them.
CTalvoView::CTalvoView(std::unique_ptr<CPanelDocument> ownedDocument,
                       std::unique_ptr<CAwcCamera> ownedCamera, CPanelDocument* document,
                       CAwcCamera* awcCamera, QWidget* parent)
    : QWidget(parent),
      m_ownedDocument(std::move(ownedDocument)),
      m_ownedCamera(std::move(ownedCamera)),
      m_logic(document != nullptr ? *document : *m_ownedDocument, m_controls)
{
    Build();
    setFont(CDialogUnits::FormFont());  // the form is drawn for 8 points
    // The wait window lives as long as the panel; it is first reset at the initial update.
    m_awcDlg = new CAwcWaitDlg(awcCamera != nullptr ? *awcCamera : *m_ownedCamera, this);
    Layout();
}

CTalvoView::~CTalvoView()
{
    // The wait window polls through the camera this panel may own: it goes first.
    delete m_awcDlg;
}

void CTalvoView::Build()
{
    for (int g = 0; g < PANEL_GROUP_COUNT; ++g) {
        const PanelGroupDef& def = g_panelGroups[g];
        QWidget* parent =
            def.parent == GRP_NONE ? static_cast<QWidget*>(this) : m_groups[def.parent];
        auto* box = new CPanelGroupBox(Text(def.caption), parent);
        // Unnamed, a box inside another would be read out by the outer box's caption.
        box->setAccessibleName(Text(def.caption));
        m_groups[g] = box;
        if (def.id != 0) {
            box->setObjectName(QString::number(def.id));
            m_controls.AddGroupBox(def.id, box);
        }
    }

    std::map<const RadioGroupDef*, QButtonGroup*> radioGroups;
    // The label naming the controls that follow it in its group.
    const PanelControlDef* label = nullptr;
    QLabel* labelWidget = nullptr;
    QWidget* previous = nullptr;  // the last control in tab order
    for (const PanelControlDef& c : g_panelControls) {
        QWidget* parent = c.group == GRP_NONE ? static_cast<QWidget*>(this) : m_groups[c.group];
        if (label != nullptr && label->group != c.group) {
            label = nullptr;
        }
        QWidget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::PushRadio:
            case ControlKind::Radio: {
                QAbstractButton* button = nullptr;
                if (c.kind == ControlKind::PushRadio) {
                    button = new CPushRadioButton(Text(c.caption), parent);
                } else {
                    button = new QRadioButton(Text(c.caption), parent);
                }
                const RadioLookup radio = FindRadio(c.id);
                QButtonGroup*& group = radioGroups[radio.group];
                if (group == nullptr) {
                    group = new QButtonGroup(this);
                    group->setExclusive(true);
                    // Mouse, keyboard and assistive technology: one write per choice, none
                    // while the panel shows the stored values.
                    ConnectRadioChoice(
                        group, [this] { return m_controls.IsRedrawing(); },
                        [this](int id) { m_logic.OnRadioClicked(id); });
                }
                group->addButton(button, c.id);
                m_controls.AddButton(c.id, button, group);
                widget = button;
                label = nullptr;
                break;
            }
            case ControlKind::PushButton: {
                auto* button = new QPushButton(Text(c.caption), parent);
                button->setAutoDefault(false);
                const int id = c.id;
                connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
                m_controls.AddButton(c.id, button);
                // FACTORY SET, CHECK and DETECT wait for their handlers.
                button->setEnabled(c.id == ID_WB_ADJUST);
                widget = button;
                label = nullptr;
                break;
            }
            case ControlKind::Label: {
                auto* text = new QLabel(Text(c.caption), parent);
                text->setTextFormat(Qt::PlainText);
                text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                if (c.id != 0) {
                    m_controls.AddText(c.id, text);
                }
                widget = text;
                label = &c;
                labelWidget = text;
                break;
            }
            case ControlKind::Readout: {
                auto* text = new QLabel(Text(c.caption), parent);
                text->setTextFormat(Qt::PlainText);
                Qt::Alignment align = Qt::AlignLeft;
                if (c.style & PCS_RIGHT) {
                    align = Qt::AlignRight;
                } else if (c.style & PCS_CENTER) {
                    align = Qt::AlignHCenter;
                }
                text->setAlignment(align | Qt::AlignVCenter);
                if (c.style & PCS_SUNKEN) {
                    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                    text->setLineWidth(1);
                }
                m_controls.AddText(c.id, text, label != nullptr ? LabelName(*label) : QString());
                widget = text;
                break;
            }
            case ControlKind::HSlider:
            case ControlKind::VSlider: {
                const bool vertical = c.kind == ControlKind::VSlider;
                auto* slider = new CPanelSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
                if (const SliderDef* def = FindSlider(c.id)) {
                    const SliderRange range = RangeOfParam(def->param);
                    slider->setRange(range.minimum, range.maximum);
                }
                slider->setSingleStep(1);
                slider->setPageStep(10);
                slider->setTracking(true);
                if (vertical) {
                    // The first line at the top, as on the sensor; Up moves the thumb up.
                    slider->setInvertedAppearance(true);
                    slider->setInvertedControls(true);
                }
                if (label != nullptr) {
                    slider->setAccessibleName(LabelName(*label));
                    labelWidget->setBuddy(slider);
                }
                const int id = c.id;
                connect(slider, &QAbstractSlider::actionTriggered, this,
                        [this, slider, id](int action) { OnSliderAction(slider, id, action); });
                slider->SetEndHandler([this, slider, id](int position) {
                    Scroll(slider, id, ScrollRequest::ThumbPosition, position);
                });
                connect(slider, &QAbstractSlider::valueChanged, this,
                        [this, slider, id](int value) { OnSliderValue(slider, id, value); });
                // The end of a drag writes the final position once more.
                connect(slider, &QAbstractSlider::sliderReleased, this, [this, slider, id] {
                    Scroll(slider, id, ScrollRequest::ThumbPosition, slider->sliderPosition());
                });
                m_controls.AddSlider(c.id, slider);
                widget = slider;
                break;
            }
        }
        if (c.id != 0) {
            widget->setObjectName(QString::number(c.id));
        }
        m_widgets.push_back(widget);
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previous != nullptr) {
                setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    for (const auto& [def, group] : radioGroups) {
        UseRadioGroupKeys(group);
    }
}

void CTalvoView::Layout()
{
    const CDialogUnits units(font());
    m_formSize = units.Rect(FORM_SIZE).size();
    // Rectangles are given from the form's corner; a widget inside a group box is placed
    // relative to the box.
    std::array<QRect, PANEL_GROUP_COUNT> onForm;
    for (int g = 0; g < PANEL_GROUP_COUNT; ++g) {
        onForm[g] = units.Rect(PanelGroupRect(static_cast<PanelGroupIndex>(g)));
        const PanelGroupIndex parent = g_panelGroups[g].parent;
        const QPoint origin = parent == GRP_NONE ? QPoint() : onForm[parent].topLeft();
        m_groups[g]->setGeometry(onForm[g].translated(-origin));
    }
    for (size_t i = 0; i < g_panelControls.size(); ++i) {
        const PanelControlDef& c = g_panelControls[i];
        const QPoint origin = c.group == GRP_NONE ? QPoint() : onForm[c.group].topLeft();
        m_widgets[i]->setGeometry(units.Rect(PanelControlRect(c)).translated(-origin));
    }
    setMinimumSize(m_formSize);
    // A host that leaves the size to the form (a scroll area that does not resize its widget)
    // gets at least the whole form.
    resize(size().expandedTo(m_formSize));
    updateGeometry();
}

void CTalvoView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Layout();  // the form keeps its proportions in the new font's units
    }
}

void CTalvoView::OnInitialUpdate()
{
    m_logic.SetSliderRanges();
    if (!m_hadInitialUpdate) {
        m_hadInitialUpdate = true;
        m_awcDlg->Reset();
    }
    if (QWidget* top = window(); top != this) {
        top->setWindowTitle(QString::fromStdString(AppTitle()));
    }
    // The operators' panel never shows these; technicians get them in the service
    // configuration. Their commands stay bound either way.
    for (int id : HIDDEN_CONTROL_IDS) {
        if (QWidget* widget = m_controls.Widget(id)) {
            widget->setVisible(m_serviceConfiguration);
        }
    }
    OnUpdate();
}

void CTalvoView::OnUpdate()
{
    m_logic.RefreshPanel();
}

void CTalvoView::BindCommand(int id, std::function<void()> handler)
{
    if (id == ID_WB_ADJUST) {
        return;  // the panel's own
    }
    const bool usable = static_cast<bool>(handler);
    m_commands[id] = std::move(handler);
    if (QWidget* button = m_controls.Widget(id)) {
        button->setEnabled(usable);
    }
}

void CTalvoView::UseFactoryDocument(CFactoryDocument& document)
{
    BindCommand(ID_FACTORY_SET, [this, &document] { OnFactorySet(document); });
    BindCommand(ID_CHECK, [this, &document] { OnCheck(document); });
}

void CTalvoView::OnFactorySet(CFactoryDocument& document)
{
    FactorySet(document);  // the document has told the operator of any failure
}

void CTalvoView::OnCheck(CFactoryDocument& document)
{
    CCheckResultWindow verdict(this);
    CheckAgainstDefaults(document, verdict);
}

void CTalvoView::OnCommand(int id)
{
    if (id == ID_WB_ADJUST) {
        OnAdjust();
        return;
    }
    const auto it = m_commands.find(id);
    if (it != m_commands.end() && it->second) {
        it->second();
    }
}

void CTalvoView::OnAdjust()
{
    m_logic.ExecuteAutoWhiteBalance();
    m_awcDlg->Start();  // also when the write failed: the camera may be running it anyway
}

void CTalvoView::OnSliderAction(QSlider* slider, int id, int action)
{
    // The slider has moved its position for the action but not yet taken it as its value.
    if (const std::optional<ScrollRequest> request = ScrollRequestOfAction(action)) {
        Scroll(slider, id, *request, slider->sliderPosition());
    }
}

void CTalvoView::OnSliderValue(QSlider* slider, int id, int value)
{
    // Mouse and keys are written from their actions, which leave the value where the store
    // has it, and a redraw sets it silently: a value of its own comes from outside, such as
    // assistive technology setting it through the slider's value interface.
    if (value == m_controls.GetPosition(id)) {
        return;
    }
    if (!slider->isEnabled()) {
        // A greyed slider keeps the stored value, however it is asked to move.
        const QSignalBlocker blocker(slider);
        slider->setValue(m_controls.GetPosition(id));
        return;
    }
    Scroll(slider, id, ScrollRequest::ThumbPosition, value);
}

void CTalvoView::Scroll(QSlider* slider, int id, ScrollRequest request, int thumb)
{
    const SliderDef* def = FindSlider(id);
    if (def == nullptr) {
        return;
    }
    if (def->vertical) {
        m_logic.OnVScroll(id, request, thumb);
    } else {
        m_logic.OnHScroll(id, request, thumb);
    }
    // The thumb shows the stored value: the one just written, or the old one after a refused
    // write or an ignored request.
    const QSignalBlocker blocker(slider);
    slider->setSliderPosition(m_controls.GetPosition(id));
}
