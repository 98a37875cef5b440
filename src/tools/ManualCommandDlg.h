#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "tools/ManualCommand.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Manual Command": one raw message typed by a service technician, sent alone (Send) or with
// the camera's reply shown (Read, also Enter). The messages sent are offered again (Up/Down or
// the drop-down) and every exchange's outcome is logged in the window. Modal; whoever opens
// it reads all parameters afterwards.
class CManualCommandDlg : public QDialog, private CManualCommandWindow {
public:
    static constexpr int IDC_TRANSMISSION = 1112;
    static constexpr int IDC_RECEIVED = 1113;
    static constexpr int IDC_SEND = 1110;
    static constexpr int IDC_READ = 1111;
    static constexpr int IDC_EXIT = 1;  // IDOK

    CManualCommandDlg(CManualCommandCamera& camera, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    QString TransmissionText() const;
    QString ReceivedText() const;
    QStringList LogLines() const;

    void OnSend();
    void OnRead();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetReceived(const std::string& text) override;
    void AddLogLine(const std::string& line) override;
    void OfferHistory();
    void Layout();

    CManualCommand m_logic;
    QLabel* m_transmissionLabel = nullptr;
    QComboBox* m_transmission = nullptr;
    QLabel* m_receivedLabel = nullptr;
    QLineEdit* m_received = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_read = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_logLabel = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// The window over the settings object's link, owning its adapter.
std::unique_ptr<QDialog> MakeManualCommandDlg(CCameraData& data, QWidget* parent);
