#pragma once

#include <QDialog>
#include <QWidget>
#include <map>
#include <vector>

#include "tools/WhiteSpot.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QScrollBar;
class QTimer;

// Where the listed spots lie on the 2448 x 2050 sensor: a dot each on a scaled rectangle, so a
// cluster shows at a glance. Spots whose read failed are left out.
class CSpotMap : public QWidget {
public:
    explicit CSpotMap(QWidget* parent = nullptr);
    void SetSpots(const std::vector<WhiteSpot>& spots);
    const std::vector<WhiteSpot>& Spots() const { return m_spots; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<WhiteSpot> m_spots;
};

// "WHITE SPOT DETECT MENU": threshold, DETECT, READ and the spot list with its map; what they
// do is CWhiteSpot's. Modeless; CLOSE and Escape hide it while a detection is still polled,
// and the document builds a new one next time.
class CWhiteSpotDlg : public QDialog, private CWhiteSpotWindow {
public:
    CWhiteSpotDlg(CWhiteSpotCamera& camera, QWidget* parent = nullptr);

    // Reads threshold and correction from the camera.
    void Init() { m_tool.Init(); }

    QWidget* GetDlgItem(int id) const;
    CWhiteSpot& Tool() { return m_tool; }
    bool IsPolling() const;
    QString StateText() const;
    CSpotMap* SpotMap() const { return m_map; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void SetThreshold(int position, const std::string& text) override;
    void SetCorrection(int value) override;
    void SetSpotList(const std::string& text, const std::vector<WhiteSpot>& spots) override;
    void SetState(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void HideWindow() override;

    void OnScrollAction(int action);
    void Layout();

    CWhiteSpot m_tool;
    std::map<int, QWidget*> m_controls;  // by control id
    QScrollBar* m_threshold = nullptr;
    int m_shownThreshold = 0;  // what the bar shows as the camera's value
    QLabel* m_thresholdLabel = nullptr;
    QGroupBox* m_addressBox = nullptr;
    QPlainTextEdit* m_list = nullptr;
    CSpotMap* m_map = nullptr;
    QLabel* m_state = nullptr;
    QTimer* m_pollTimer = nullptr;
};

// The window over the settings object's link, owning its adapter, initialised and ready to
// show.
QDialog* MakeWhiteSpotDlg(CCameraData& data, QWidget* parent);
