#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>

#include "link/platform/posix/ComPortMap.h"

class CPortDiscovery;
class QAbstractButton;
class QLabel;
class QTimer;
class QWidget;

// What a narrow label beside a COM button shows: the short name of the device the port reaches
// ("ttyUSB0"), "not present" when nothing is there, "refused" for a profile entry that names
// no device.
QString ComPortLabelText(const ComPortMapping& mapping);

// The whole mapping for a tooltip or a screen reader: port, path, where it came from, and what
// is (not) there.
QString ComPortDescription(const ComPortMapping& mapping);

// The labels beside a dialog's COM buttons, kept up to date while the dialog is up (adapters
// come and go), and the dialog's way to the port mapping window.
class CComPortLabels : public QObject {
public:
    explicit CComPortLabels(QWidget* dialog);

    // A label for `port` in `parent`, describing `button` to assistive technology as well.
    QLabel* Add(int port, QAbstractButton* button, QWidget* parent);
    QLabel* Label(int port) const;

    // Reads the mapping again and shows it.
    void Refresh();

    // Where the mapping window finds devices (nullptr: this machine's). Tests give a fake list.
    void SetDiscovery(CPortDiscovery* discovery) { m_discovery = discovery; }

    // Opens the port mapping window over the dialog, then shows what it changed.
    void ShowPortsWindow();

private:
    struct Entry {
        QLabel* label;
        QAbstractButton* button;
    };
    QWidget* m_dialog;
    std::map<int, Entry> m_entries;
    CPortDiscovery* m_discovery = nullptr;
    QTimer* m_timer;
};
