#pragma once

#include <QDateTime>
#include <QDockWidget>
#include <cstdint>
#include <deque>

#include "model/LineDecoder.h"

class CCommPort;
class CLineMonitorModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

// View > Line Monitor: every byte to and from the camera while the window is open, a line per
// ENQ, ACK, NAK or frame, with what it means; errors stand out. It only listens: it is the
// link's trace while it is open and nothing when closed (the desktop program has no other
// trace, so it owns the link's one callback). Its text form is velancam-cli --trace's.
class CLineMonitor : public QDockWidget {
public:
    CLineMonitor(CCommPort& port, QWidget* parent);
    ~CLineMonitor() override;

    // Starts listening and shows the window; closing it (its own close button too) stops.
    void Open();
    bool IsOpen() const { return m_open; }

    // What the link traces; public so lines can be fed without a camera.
    void OnTrace(bool sent, const uint8_t* bytes, int count);
    void AddLine(const LineEntry& line);

    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    size_t HeldLines() const { return m_held.size(); }
    void Clear();
    // Index into the Show list: 0 all, 1 errors, then one entry per parameter register.
    void SetFilterIndex(int index);
    // The Show entry for a parameter row, or -1.
    int FilterIndexOfParam(int row) const;

    // The selected lines, or those shown, in the trace's text form, a line each.
    QString SelectedText() const;
    QString ShownText() const;
    void CopySelection();
    // Saves the lines shown; false with the reason when the file was not written whole.
    bool SaveText(const QString& path, QString& error) const;
    void OnSaveAsText();

    QTableView* Table() const { return m_table; }
    QLabel* StatusLabel() const { return m_status; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint64_t Now();
    void Poll();
    void UpdateStatus();

    CCommPort& m_port;
    CLineMonitorModel* m_model = nullptr;
    CLineDecoder m_decoder;
    uint64_t m_start = 0;
    QDateTime m_openedAt;
    bool m_open = false;
    bool m_paused = false;
    std::deque<LineEntry> m_held;  // lines that came while paused
    QTimer* m_poll = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_pause = nullptr;
    QComboBox* m_show = nullptr;
    QLabel* m_status = nullptr;
};
