#include "ui/PushRadioButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// A caption's mnemonic marks are not part of what is read out: "&&" is one "&".
QString StripMnemonics(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (++i == caption.size()) {
                break;
            }
        }
        text.append(caption[i]);
    }
    return text;
}

// What a screen reader or an automation tool sees of a push-like radio button: the same as a
// radio button. Toggle selects it (a selected one stays selected); Press clicks it.
class CAccessiblePushRadio : public QAccessibleWidget {
public:
    explicit CAccessiblePushRadio(CPushRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // The caption names the button; the widget's own fallback would be its box's caption.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return StripMnemonics(Button()->text());
        }
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Accelerator) {
            text = QKeySequence::mnemonic(Button()->text()).toString(QKeySequence::NativeText);
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (!widget()->isEnabled()) {
            return;
        }
        if (actionName == toggleAction()) {
            Button()->toggle();  // the group keeps a selected button selected
        } else if (actionName == pressAction()) {
            Button()->animateClick();
        } else {
            QAccessibleWidget::doAction(actionName);
        }
    }

private:
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* PushRadioFactory(const QString& /*className*/, QObject* object)
{
    // Asked once per class of the object, most derived first: the first question decides.
    if (auto* button = dynamic_cast<CPushRadioButton*>(object)) {
        return new CAccessiblePushRadio(button);
    }
    return nullptr;
}

}  // namespace

CPushRadioButton::CPushRadioButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    QAccessible::installFactory(PushRadioFactory);  // once: installing again does nothing
    setCheckable(true);
    setAutoDefault(false);
    // A button announces itself while it is built, before it is one of these: the interface
    // made then is a plain push button's. Drop it, so that the next question gets ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
    if (made != nullptr && dynamic_cast<CAccessiblePushRadio*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void CPushRadioButton::paintEvent(QPaintEvent* event)
{
    if (!isChecked()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The option's palette is in the button's state: greyed, inactive or active.
    const QColor fill = option.palette.color(QPalette::Highlight);
    const QColor text = option.palette.color(QPalette::HighlightedText);
    option.palette.setColor(QPalette::Button, fill);
    option.palette.setColor(QPalette::ButtonText, text);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // Filled over the bevel, so that styles which draw buttons without the palette show the
    // selection too.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    painter.fillPath(face, fill);
    painter.setPen(QPen(fill.darker(150), 1));
    painter.drawPath(face);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (option.state & QStyle::State_HasFocus) {
        // The style's focus frame is drawn in the selection colour: it would vanish here.
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}
