#include "ui/ProgressWnd.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/StringTable.h"

CProgressWnd::CProgressWnd(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(LoadString(IDS_APP_TITLE)));
    setWindowModality(Qt::ApplicationModal);
    // No help button, no way to close but Cancel: the work decides when it is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_heading = new QLabel(this);
    m_heading->setTextFormat(Qt::PlainText);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_activity = new QLabel(this);
    m_activity->setTextFormat(Qt::PlainText);
    // A fixed width: a new step's text must not make the window lay itself out again.
    m_activity->setFixedWidth(m_activity->fontMetrics().averageCharWidth() * 52);
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1);
    m_bar->hide();
    m_bar->setTextVisible(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    // What assistive technology reads out.
    m_heading->setAccessibleName(tr("Camera work"));
    m_activity->setAccessibleName(tr("Step"));
    m_notice->setAccessibleName(tr("Camera notice"));
    m_bar->setAccessibleName(tr("Progress"));
    m_cancel->setAccessibleDescription(tr("Stop after the exchange with the camera in progress"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_activity);
    layout->addWidget(m_bar);
    layout->addWidget(m_notice);
    layout->addLayout(buttons);
    m_heading->hide();
    m_notice->hide();
}

void CProgressWnd::Reset()
{
    m_cancel->setEnabled(true);
    SetNotice(QString());
}

void CProgressWnd::SetHeading(const QString& text)
{
    m_heading->setText(text);
    m_heading->setVisible(!text.isEmpty());
}

void CProgressWnd::SetActivity(const QString& text)
{
    m_activity->setText(text);
}

void CProgressWnd::SetStep(int step, int total)
{
    // A single exchange has no count to show; an endless "busy" bar would only keep the
    // interface thread painting while it should be waiting for the camera.
    m_bar->setVisible(total > 0);
    if (total <= 0) {
        return;
    }
    m_bar->setRange(0, total);
    m_bar->setValue(step);
    m_bar->setFormat(QStringLiteral("%v / %m"));
}

void CProgressWnd::SetNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void CProgressWnd::ShowStopping(const QString& text)
{
    m_cancel->setEnabled(false);
    SetNotice(text);
}

QString CProgressWnd::Heading() const
{
    return m_heading->text();
}

QString CProgressWnd::Activity() const
{
    return m_activity->text();
}

QString CProgressWnd::Notice() const
{
    return m_notice->text();
}

void CProgressWnd::reject()
{
    if (m_onCancel && m_cancel->isEnabled()) {
        m_onCancel();
    }
}

void CProgressWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}
