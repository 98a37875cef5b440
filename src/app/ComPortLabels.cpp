/*
 * Turns a COM port's mapping into two texts: the short text of the label beside its button, and a
 * longer description for tooltips and screen readers. CComPortLabels keeps a set of such labels
 * current. Its timer fires once a second. While the dialog is visible, each tick resolves every
 * added port again through the profile and rewrites whatever changed. ShowPortsWindow runs the
 * mapping window modally and refreshes as soon as it closes.
 */
#include "app/ComPortLabels.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "app/PortDiscovery.h"
#include "app/PortsDlg.h"
#include "app/Profile.h"
#include "app/Strings.h"

namespace {

// How often the labels look again while their dialog is up: plugging an adapter in shows
// within a second, and ten stat() calls cost nothing.
constexpr int kRefreshMs = 1000;

QString Printable(const std::string& path)
{
    // The path goes through PrintableDevicePath first, then is decoded with the file-name
    // encoding, because it came from the profile or the environment.
    return QFile::decodeName(QByteArray::fromStdString(PrintableDevicePath(path)));
}

}  // namespace

QString ComPortLabelText(const ComPortMapping& m)
{
    // A refused mapping is reported before presence is checked, so it never shows as "not
    // present".
    if (!m.problem.empty()) {
        return LoadQString(IDS_PORT_REFUSED);
    }
    // An empty resolved path means nothing is at that device now.
    if (ResolveDevicePath(m.path).empty()) {
        return LoadQString(IDS_PORT_NOT_PRESENT);
    }
    return QFile::decodeName(QByteArray::fromStdString(ShortDeviceName(m.path)));
}

QString ComPortDescription(const ComPortMapping& m)
{
    QString text = LoadQString(IDS_PORT_DETAIL_LINE)
                       .arg(m.port)
                       .arg(Printable(m.path), QString::fromStdString(DescribeComPortSource(m)));
    if (!m.problem.empty()) {
        return text + QLatin1Char('\n') + QString::fromStdString(m.problem);
    }
    const std::string target = ResolveDevicePath(m.path);
    if (target.empty()) {
        return text + QLatin1Char('\n') + LoadQString(IDS_PORT_NOT_PRESENT);
    }
    // The resolved target is added only when it differs from the configured path, as when the path
    // is a link to another device.
    if (target != m.path) {
        text += QStringLiteral(" \u2192 ") + Printable(target);
    }
    return text;
}

CComPortLabels::CComPortLabels(QWidget* dialog)
    : QObject(dialog), m_dialog(dialog), m_timer(new QTimer(this))
{
    m_timer->setInterval(kRefreshMs);
    // The timer keeps running while the dialog is hidden, but those ticks do nothing.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_dialog->isVisible()) {
            Refresh();
        }
    });
    m_timer->start();
}

QLabel* CComPortLabels::Add(int port, QAbstractButton* button, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Paths come from the profile and the environment: never taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("comPortLabel%1").arg(port));
    label->setAccessibleName(QStringLiteral("COM %1 device").arg(port));
    // Adding a port that is already present replaces its entry in the map.
    m_entries[port] = {label, button};
    return label;
}

QLabel* CComPortLabels::Label(int port) const
{
    const auto it = m_entries.find(port);
    return it != m_entries.end() ? it->second.label : nullptr;
}

void CComPortLabels::Refresh()
{
    for (auto& [port, e] : m_entries) {
        const ComPortMapping m = ResolveComPortWithProfile(port);
        const QString text = ComPortLabelText(m);
        const QString description = ComPortDescription(m);
        // The text is elided in the middle to the label's current width, so both ends of a long
        // device name stay visible.
        const QString shown =
            e.label->fontMetrics().elidedText(text, Qt::ElideMiddle, e.label->width());
        // Setting text only on change keeps the once-a-second refresh from touching labels that
        // did not change.
        if (e.label->text() != shown) {
            e.label->setText(shown);
        }
        // The label's tooltip stands for the last description shown. The button's tooltip and both
        // accessible descriptions are updated along with it.
        if (e.label->toolTip() != description) {
            e.label->setToolTip(description);
            e.label->setAccessibleDescription(description);
            e.button->setToolTip(description);
            e.button->setAccessibleDescription(description);
        }
    }
}

void CComPortLabels::ShowPortsWindow()
{
    // With no discovery set, the window lists this machine's devices.
    CPortsDlg window(m_discovery != nullptr ? *m_discovery : DefaultPortDiscovery(), m_dialog);
    window.exec();
    // Refreshes at once so edits made in the window show without waiting for the next timer tick.
    Refresh();
}
