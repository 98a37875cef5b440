/*
 * Shows one check verdict in a modal window of fixed size. SetResult stores the text, title,
 * height and colour, and ApplyResult pushes them into the window and the big label. ApplyResult
 * runs again after every font change, because the label's size, and so the limit on its text
 * height, depends on the font. CCheckResultWindow builds a fresh dialog for each verdict and runs
 * it to its end.
 */
#include "tools/CheckResultDlg.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <algorithm>

#include "panel/DialogUnits.h"

namespace {

// The window in dialog units.
constexpr DluRect kWindow = {0, 0, 179, 122};
constexpr DluRect kResult = {21, 10, 136, 84};
constexpr DluRect kClose = {65, 101, 50, 14};

}  // namespace

CCheckResultDlg::CCheckResultDlg(QWidget* parent) : QDialog(parent)
{
    setModal(true);

    m_result = new QLabel(QStringLiteral("OK"), this);
    m_result->setObjectName(QString::number(ID_RESULT));
    m_result->setTextFormat(Qt::PlainText);
    m_result->setAlignment(Qt::AlignCenter);

    m_close = new QPushButton(QStringLiteral("CLOSE"), this);
    m_close->setDefault(true);
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    // The font is set before Layout so that the dialog units are those of the 10-point font.
    setFont(CDialogUnits::FormFont(10));  // the window is drawn for 10 points
    Layout();
}

void CCheckResultDlg::SetResult(const std::string& text, const std::string& caption, int fontHeight,
                                int red, int green, int blue)
{
    m_text = QString::fromStdString(text);
    m_caption = QString::fromStdString(caption);
    m_fontHeight = fontHeight;
    m_red = red;
    m_green = green;
    m_blue = blue;
    ApplyResult();
}

void CCheckResultDlg::SetResult(const CheckVerdict& v)
{
    SetResult(v.text, v.caption, v.fontHeight, v.red, v.green, v.blue);
}

void CCheckResultDlg::ApplyResult()
{
    setWindowTitle(m_caption);
    m_result->setText(m_text);
    m_result->setAccessibleName(m_text);
    QFont big = font();
    // Never taller than the text's box, whatever the font size of the window.
    const int height =
        std::min(m_fontHeight < 0 ? -m_fontHeight : m_fontHeight, std::max(1, m_result->height()));
    // With the default height of -13 and a label 100 pixels tall, the text is 13 pixels high; a
    // height of 200 is cut to 100. setPixelSize needs at least 1.
    big.setPixelSize(std::max(1, height));
    m_result->setFont(big);
    QPalette palette = m_result->palette();
    palette.setColor(QPalette::WindowText, QColor(m_red, m_green, m_blue));
    m_result->setPalette(palette);
}

void CCheckResultDlg::Layout()
{
    const CDialogUnits units(font());
    setFixedSize(units.Rect(kWindow).size());
    m_result->setGeometry(units.Rect(kResult));
    m_close->setGeometry(units.Rect(kClose));
}

void CCheckResultDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        // Puts the dialog's centre on the centre of the owner window's frame: a 300×200 dialog
        // over a frame centred at (500, 400) moves to about (350, 300).
        move(frame.center() - rect().center());
    }
}

void CCheckResultDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Skips font changes that arrive before the controls exist. Layout goes first because
    // ApplyResult reads the label's new height.
    if (event->type() == QEvent::FontChange && m_close != nullptr) {
        Layout();
        ApplyResult();
    }
}

void CCheckResultWindow::ShowVerdict(const CheckVerdict& verdict)
{
    // The dialog lives on the stack and exec blocks until it is closed; with no parent it is not
    // centred.
    CCheckResultDlg dlg(m_parent != nullptr ? m_parent->window() : nullptr);
    dlg.SetResult(verdict);
    dlg.exec();
}
