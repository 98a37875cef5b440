/*
 * Shows the program's message boxes and busy state with Qt widgets, on behalf of code written
 * against CUserInterface. ShowMessageBox maps the abstract icon and button choices onto a
 * QMessageBox, runs it modally, and turns the pressed button back into the IDOK, IDYES, IDNO or
 * IDCANCEL codes. CGuiUserInterface forwards status text and progress to its CBusyState, and to
 * the main frame's status bar when a main window exists. Exchange and job begin calls invoke Enter
 * on the busy state, and the matching end calls invoke Leave.
 */
#include "app/GuiUserInterface.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/AppDocument.h"
#include "app/MainFrame.h"
#include "app/TalvoApp.h"
#include "resources/StringTable.h"
#include "ui/BusyState.h"

int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                   CUserInterface::Icon icon, CUserInterface::Buttons buttons,
                   const QString& detail)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // Plain text, so characters in the message are never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        // The detail names paths from the profile and programs by their own names: plain text
        // too, whatever the box makes of its informative text.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    switch (icon) {
        case CUserInterface::Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case CUserInterface::Icon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case CUserInterface::Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case CUserInterface::Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case CUserInterface::Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (buttons) {
        case CUserInterface::Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            // With a single OK button, Escape counts as OK.
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case CUserInterface::Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case CUserInterface::Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case CUserInterface::Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    box.exec();
    // Any result other than Ok, Yes or No lands in the default branch. That includes Cancel and a
    // box closed without a button, where clickedButton gives no standard button.
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return CUserInterface::IDOK;
        case QMessageBox::Yes:
            return CUserInterface::IDYES;
        case QMessageBox::No:
            return CUserInterface::IDNO;
        default:
            // Closed some other way: take the answer that changes nothing.
            switch (buttons) {
                case CUserInterface::Buttons::Ok:
                    return CUserInterface::IDOK;
                case CUserInterface::Buttons::YesNo:
                    return CUserInterface::IDNO;
                default:
                    return CUserInterface::IDCANCEL;
            }
    }
}

CGuiUserInterface::CGuiUserInterface(CTalvoApp& app)
    : m_app(app), m_busy(std::make_unique<CBusyState>())
{
}

CGuiUserInterface::~CGuiUserInterface() = default;

int CGuiUserInterface::MessageBox(const std::string& text, const std::string& caption, Icon icon,
                                  Buttons buttons)
{
    return MessageBoxWithDetail(text, std::string(), caption, icon, buttons);
}

int CGuiUserInterface::MessageBoxWithDetail(const std::string& text, const std::string& detail,
                                            const std::string& caption, Icon icon,
                                            Buttons buttons)
{
    // Over whatever modal window is up, else over the main window once it is shown.
    QWidget* parent = QApplication::activeModalWidget();
    // A main window that exists but is not yet visible is not used, so an early box has no parent.
    if (parent == nullptr && m_app.GetMainWnd() != nullptr && m_app.GetMainWnd()->isVisible()) {
        parent = m_app.GetMainWnd();
    }
    // An empty detail leaves the box without informative text.
    return ShowMessageBox(parent, QString::fromStdString(text), QString::fromStdString(caption),
                          icon, buttons, QString::fromStdString(detail));
}

bool CGuiUserInterface::HasMainWindow() const
{
    return m_app.GetMainWnd() != nullptr;
}

void CGuiUserInterface::SetStatusText(const std::string& text)
{
    const QString q = QString::fromStdString(text);
    // The busy state gets the text even when no main window exists yet.
    m_busy->SetStatusText(q);
    if (CMainFrame* frame = m_app.GetMainWnd()) {
        frame->SetStatusText(q);
    }
}

void CGuiUserInterface::SetStatusNote(const std::string& text)
{
    if (CMainFrame* frame = m_app.GetMainWnd()) {
        frame->SetStatusNote(QString::fromStdString(text));
    }
}

void CGuiUserInterface::OnExchangeBegin()
{
    if (CMainFrame* frame = m_app.GetMainWnd()) {
        // A note left from the previous exchange is cleared before the busy state is entered.
        frame->SetStatusNote(QString());  // camera work again: an old note is over
    }
    m_busy->Enter();
}

void CGuiUserInterface::OnExchangeEnd()
{
    m_busy->Leave();
}

void CGuiUserInterface::OnExchangeResult(int error)
{
    // The error is kept here, and the COM indicator is asked to update right away rather than on
    // the next idle update.
    m_exchangeError = error;
    // At once: an error box may follow, and the pane should say so while it is up.
    if (CMainFrame* frame = m_app.GetMainWnd()) {
        // A missing main window means only the stored error changes.
        frame->OnUpdateComIndicator();
    }
}

void CGuiUserInterface::OnLinkIdle()
{
    m_busy->OnIdle();
}

void CGuiUserInterface::OnNoAnswer(int next, int attempts)
{
    // The IDS_NO_ANSWER string gets next and attempts as its two arguments, in that order, as
    // decimal text.
    m_busy->SetNotice(QString::fromStdString(
        FormatString(LoadString(IDS_NO_ANSWER), {std::to_string(next), std::to_string(attempts)})));
}

bool CGuiUserInterface::StopRequested()
{
    // Stop is whatever the busy state reports. This is polled by the caller during long work.
    return m_busy->StopRequested();
}

void CGuiUserInterface::OnJobBegin(const std::string& heading)
{
    if (CMainFrame* frame = m_app.GetMainWnd()) {
        frame->SetStatusNote(QString());
    }
    // The busy state is entered before the heading is set, so the heading belongs to the state
    // just entered.
    m_busy->Enter();
    m_busy->SetJobHeading(QString::fromStdString(heading));
}

void CGuiUserInterface::OnJobStep(int step, int total, const std::string& text)
{
    // The step, total and text go to the busy state unchanged.
    m_busy->SetStep(step, total, QString::fromStdString(text));
}

void CGuiUserInterface::OnJobEnd()
{
    m_busy->Leave();
}

void CGuiUserInterface::UpdateAllViews()
{
    if (CAppDocument* doc = m_app.GetDocument()) {
        // With no open document, nothing is redrawn.
        doc->UpdateAllViews();
    }
}
