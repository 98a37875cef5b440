#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <map>
#include <optional>

#include "panel/DialogUnits.h"
#include "tools/Adjust.h"

class QAbstractSlider;
class QLabel;
class QLineEdit;
class QTimer;

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// The four channel levels over the measurement cycles, with the band around the target the
// automatic adjustment aims at: the technician sees it converge or oscillate.
class CLevelPlot : public QWidget {
public:
    explicit CLevelPlot(QWidget* parent = nullptr);

    void Add(const std::optional<ChannelLevels>& levels, int target, int tolerance);
    void Clear();
    int Points() const { return m_cycle; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rescale();

    QChartView* m_view = nullptr;
    QChart* m_chart = nullptr;
    std::array<QLineSeries*, ADJ_CHANNELS> m_series{};
    QLineSeries* m_bandLow = nullptr;
    QLineSeries* m_bandHigh = nullptr;
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    int m_cycle = 0;
    double m_top = 0;
};

// "ADJUST": the sensor-level adjustments, the level measurement and its automatic
// adjustment, the camera's information and its serial number; what they do is CAdjust's.
// Modeless; CLOSE and Escape hide it after putting the camera's registers back, and the
// document builds a new one next time.
class CAdjustDlg : public QDialog, private CAdjustWindow {
public:
    CAdjustDlg(CAdjustCamera& camera, QWidget* parent = nullptr);
    ~CAdjustDlg() override;

    // Releases the write protection and reads everything the window shows.
    void Init() { m_tool.Init(); }

    QWidget* GetDlgItem(int id) const;
    CAdjust& Tool() { return m_tool; }
    CLevelPlot* Plot() const { return m_plot; }
    QString StatusText() const;
    bool IsTimerActive(int id) const;

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void SetRange(int id, int minimum, int maximum, int pageSize) override;
    void SetPosition(int id, int position) override;
    void EnableControl(int id, bool enable) override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) override;
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void SetStatus(const std::string& text) override;
    void AddLevels(const std::optional<ChannelLevels>& levels, int target, int tolerance) override;
    void ClearLevels() override;
    void HideWindow() override;

    void Build();
    void AddBar(int id, QAbstractSlider* bar, const QString& name);
    void OnScrollAction(int id, int action);
    void Layout();

    CAdjust m_tool;
    std::map<int, QWidget*> m_controls;  // by control id
    std::map<int, int> m_shown;          // positions the bars show, by id
    std::map<int, QTimer*> m_timers;
    std::vector<std::pair<QWidget*, DluRect>> m_places;
    QLineEdit* m_serial = nullptr;
    CLevelPlot* m_plot = nullptr;
    QLabel* m_status = nullptr;
};

// The window over the settings object's link, owning its adapter, initialised and ready to
// show.
QDialog* MakeAdjustDlg(CCameraData& data, QWidget* parent);
