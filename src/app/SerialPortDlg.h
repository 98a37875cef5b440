#pragma once

#include <QDialog>
#include <map>

class CComPortLabels;
class CPortDiscovery;
class QLabel;
class QRadioButton;

// The Serial Port Selection dialog: switches the camera link to COM1 or COM2. The speed
// buttons are shown but greyed, so the speed comes back as it was preset.
class CSerialPortDlg : public QDialog {
public:
    enum { IDD = 133 };

    static constexpr int IDC_COM1 = 1100;
    static constexpr int IDC_COM2 = 1101;
    static constexpr int IDC_9600 = 1102;
    static constexpr int IDC_19200 = 1103;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    // Opens the port mapping window.
    static constexpr int IDC_PORTS = 1140;

    explicit CSerialPortDlg(QWidget* parent = nullptr);

    // Preset before the dialog runs; the result after OK.
    int m_port = 1;
    int m_speed = 9600;

    void accept() override;

    QWidget* GetDlgItem(int id) const;

    // The label beside COM1 or COM2: the device that port reaches, or "not present".
    QLabel* GetPortLabel(int port) const;
    // Where the port mapping window finds devices (nullptr: this machine's).
    void SetPortDiscovery(CPortDiscovery* discovery);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DoDataExchange(bool saveAndValidate);

    bool m_initialised = false;

    std::map<int, QWidget*> m_controls;
    CComPortLabels* m_portLabels = nullptr;
};
