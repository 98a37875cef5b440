#include "ui/RadioGroups.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <optional>
#include <utility>

namespace {

// A click toggles the button before it reports the click; assistive technology toggles it
// without one. Whichever comes first is the choice, the other is the same choice.
class CRadioChoice : public QObject {
public:
    CRadioChoice(QButtonGroup* group, std::function<bool()> redrawing,
                 std::function<void(int)> chosen)
        : QObject(group), m_redrawing(std::move(redrawing)), m_chosen(std::move(chosen))
    {
        // Every click starts with a press, so a selection left over from a toggle without a
        // click never swallows a later click.
        connect(group, &QButtonGroup::idPressed, this, [this](int) { m_selected.reset(); });
        connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
            if (!checked || m_redrawing()) {
                return;
            }
            m_selected = id;
            m_chosen(id);
        });
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            const bool handled = m_selected == id;
            m_selected.reset();
            if (!handled) {
                m_chosen(id);  // the selected button clicked again
            }
        });
    }

private:
    std::function<bool()> m_redrawing;
    std::function<void(int)> m_chosen;
    std::optional<int> m_selected;  // the button this click's toggle already reported
};

class CRadioGroupKeys : public QObject {
public:
    explicit CRadioGroupKeys(QButtonGroup* group) : QObject(group), m_group(group)
    {
        for (QAbstractButton* button : group->buttons()) {
            button->installEventFilter(this);
            connect(button, &QAbstractButton::toggled, this, [this] { UpdateTabStop(); });
        }
        UpdateTabStop();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::KeyPress:
                return OnKey(static_cast<QAbstractButton*>(watched),
                             *static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::EnabledChange:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                UpdateTabStop();
                break;
            default:
                break;
        }
        return false;
    }

private:
    static bool Usable(const QAbstractButton* button)
    {
        return button->isEnabled() && button->isVisibleTo(button->window());
    }

    // One button of the group is in the tab chain: the focused one while the focus is in the
    // group (so Tab leaves it), else the selected one, else the first that can take the focus.
    void UpdateTabStop()
    {
        const QList<QAbstractButton*> buttons = m_group->buttons();
        QAbstractButton* stop = nullptr;
        for (QAbstractButton* button : buttons) {
            if (button->hasFocus()) {
                stop = button;
            }
        }
        QAbstractButton* checked = m_group->checkedButton();
        if (stop == nullptr && checked != nullptr && Usable(checked)) {
            stop = checked;
        }
        for (QAbstractButton* button : buttons) {
            if (stop == nullptr && Usable(button)) {
                stop = button;
            }
        }
        if (stop == nullptr) {
            // All greyed: Tab passes the group by anyway; keep it in the chain for later.
            stop = checked != nullptr ? checked : buttons.value(0);
        }
        for (QAbstractButton* button : buttons) {
            const Qt::FocusPolicy policy = button->focusPolicy();
            button->setFocusPolicy(button == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                  : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    }

    bool OnKey(QAbstractButton* from, const QKeyEvent& key)
    {
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        const bool reversed = from->layoutDirection() == Qt::RightToLeft;
        int step = 0;
        switch (key.key()) {
            case Qt::Key_Down:
                step = 1;
                break;
            case Qt::Key_Up:
                step = -1;
                break;
            case Qt::Key_Right:
                step = reversed ? -1 : 1;
                break;
            case Qt::Key_Left:
                step = reversed ? 1 : -1;
                break;
            default:
                return false;
        }
        const QList<QAbstractButton*> buttons = m_group->buttons();
        const qsizetype count = buttons.size();
        const qsizetype at = buttons.indexOf(from);
        if (at < 0) {
            return false;
        }
        for (qsizetype n = 1; n < count; ++n) {
            QAbstractButton* next = buttons[((at + step * n) % count + count) % count];
            if (!Usable(next)) {
                continue;
            }
            next->click();  // selects and reports the choice, as a click does
            // A refused choice leaves the selection, and so the focus, where it was.
            if (next->isChecked()) {
                next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
            break;
        }
        // The keys belong to the group even when it has nowhere to go: they do not scroll the
        // form around it.
        return true;
    }

    QButtonGroup* m_group;
};

}  // namespace

void ConnectRadioChoice(QButtonGroup* group, std::function<bool()> redrawing,
                        std::function<void(int id)> chosen)
{
    new CRadioChoice(group, std::move(redrawing), std::move(chosen));
}

void UseRadioGroupKeys(QButtonGroup* group)
{
    new CRadioGroupKeys(group);
}
