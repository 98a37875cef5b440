#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/CameraData.h"
#include "sim/CameraModel.h"
#include "sim/FakeLineHost.h"

// Points the per-user configuration, and with it the program's profile, at a fresh folder for
// the whole test program. Call before anything reads the profile.
inline QString UseTemporaryProfile()
{
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    return dir.path();
}

// The profile file as the program writes it.
inline QString ProfilePath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") +
           QStringLiteral("/Norvik Inc./ VELANCAM-SX.conf");
}

inline void ClearProfile()
{
    QFile::remove(ProfilePath());
}

// Runs the dialog modally while `act` works it; returns exec's result. A dialog that `act`
// left open (a failed check returns early) is cancelled, so the test cannot hang.
inline int RunModal(QDialog& dlg, std::function<void()> act)
{
    QTimer::singleShot(0, &dlg, [&dlg, act] {
        dlg.activateWindow();
        if (!QTest::qWaitForWindowActive(&dlg)) {
            qWarning("the dialog did not become active");
        }
        act();
        if (dlg.isVisible()) {
            dlg.reject();
        }
    });
    return dlg.exec();
}

// Acts on the next modal window of type T once it is up (message boxes, dialogs that run their
// own event loop). If none comes within the time limit, the modal window that is up, if any,
// is rejected so the test cannot hang, and Missed() reports it.
class ModalAnswers {
public:
    template <class T>
    void When(std::function<void(T&)> act, int timeoutMs = 10000)
    {
        // Owned here: a watch whose window never came goes with the object it reports to.
        auto* timer = new QTimer(&m_timers);
        const QDeadlineTimer deadline(timeoutMs);
        QObject::connect(timer, &QTimer::timeout, [this, timer, deadline, act] {
            if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                act(*w);
                return;
            }
            if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
                ++m_missed;
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    d->reject();
                }
            }
        });
        timer->start(5);
    }

    // Answers the next message box with the given button and records its text.
    void Box(QMessageBox::StandardButton answer)
    {
        When<QMessageBox>([this, answer](QMessageBox& box) {
            texts.append(box.text());
            captions.append(box.windowTitle());
            icons.append(box.icon());
            box.button(answer)->click();
        });
    }

    int Missed() const { return m_missed; }

    QStringList texts;
    QStringList captions;
    QList<QMessageBox::Icon> icons;

private:
    int m_missed = 0;
    QObject m_timers;
};

// Puts the settings object back as the program starts: defaults, nothing open, real ports.
inline void ResetCameraData()
{
    theCameraData.ClosePort();
    theCameraData.SetPlatform(nullptr);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        theCameraData.SetValue(i, theCameraData.GetDefault(i, 0), 0);
    }
}

// Simulated cameras on fake COM ports, on virtual time, installed in the settings object.
struct FakeCameras {
    FakeCameras()
    {
        for (int port : {1, 2, 5}) {
            models.emplace(port, std::make_unique<CameraModel>(platform.Virtual()));
            hosts.emplace(port,
                          std::make_unique<FakeLineHost>(platform.AddPort(port), *models[port]));
        }
        theCameraData.SetPlatform(&platform);
    }
    ~FakeCameras() { ResetCameraData(); }

    int Frames(int port) { return hosts[port]->Session().Responder().FramesAccepted(); }

    FakeSerialPlatform platform;
    std::map<int, std::unique_ptr<CameraModel>> models;
    std::map<int, std::unique_ptr<FakeLineHost>> hosts;
};

#include <QPushButton>

#include "app/AppDocument.h"
#include "app/CommSelectDlg.h"
#include "app/GuiUserInterface.h"
#include "app/MainFrame.h"
#include "app/TalvoApp.h"
#include "app/ValuesView.h"
#include "ui/BusyState.h"

// Starts the program in this process as far as its main window: the connection dialog gets
// the given button ids clicked (and text typed into the library field), then OPEN.
// Starts the program as InitInstance does, answering the connection dialog with `clicks`
// then OPEN. Unless `withPanel`, the window shows a plain table of the stored values, which
// lets tests read any parameter as shown.
inline std::unique_ptr<CTalvoApp> StartApp(const QString& programName = QStringLiteral("velancam"),
                                           QList<int> clicks = {}, const QString& library = {},
                                           const std::string& file = {}, bool* started = nullptr,
                                           bool withPanel = false)
{
    auto app = std::make_unique<CTalvoApp>(programName);
    if (!withPanel) {
        app->SetViewFactory([](CAppDocument& doc, QWidget* parent) -> CView* {
            return new CValuesView(doc, parent);
        });
    }
    app->SetConnectionDialogHook([clicks, library](CCommSelectDlg& dlg) {
        QTimer::singleShot(0, &dlg, [&dlg, clicks, library] {
            for (int id : clicks) {
                static_cast<QPushButton*>(dlg.GetDlgItem(id))->click();
            }
            if (!library.isEmpty()) {
                static_cast<QLineEdit*>(dlg.GetDlgItem(CCommSelectDlg::IDC_LIBRARY_NAME))
                    ->setText(library);
            }
            static_cast<QPushButton*>(dlg.GetDlgItem(CCommSelectDlg::IDC_OPEN))->click();
        });
    });
    AppOptions options;
    options.file = file;
    const bool ok = app->InitInstance(options);
    if (started != nullptr) {
        *started = ok;
    }
    return app;
}

// Lets the event loop run until it is idle, as the program is between operator actions.
inline void Idle()
{
    // A real event loop: it waits for events, which is when the program does its idle work
    // (QTest::qWait only polls).
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Stops the camera work under way, as its Cancel does, once the camera on COM 1 has taken
// `frames` more command frames. The camera answers as before once the object is gone.
class StopAfterFrames {
public:
    StopAfterFrames(FakeCameras& cameras, int frames) : m_cameras(cameras)
    {
        const int stopAt = cameras.Frames(1) + frames;
        cameras.platform.Line(1)->SetPeer(
            [&cameras, stopAt](const uint8_t* data, int count, FakeLine& line) {
                cameras.hosts[1]->OnReceive(data, count, line);
                if (cameras.Frames(1) >= stopAt) {
                    dynamic_cast<CGuiUserInterface&>(TheUserInterface()).Busy().RequestStop();
                }
            });
    }
    ~StopAfterFrames() { m_cameras.platform.Line(1)->SetPeer(m_cameras.hosts[1].get()); }
    StopAfterFrames(const StopAfterFrames&) = delete;
    StopAfterFrames& operator=(const StopAfterFrames&) = delete;

private:
    FakeCameras& m_cameras;
};
