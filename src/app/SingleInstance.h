#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CTalvoApp;
class QLocalServer;
class QLocalSocket;
class QTimer;

// One program per user and camera line: a second start hands its settings file (or just the
// wish to see the window) to the program already running, which opens it as File > Open
// does, and ends. The running program listens on a local socket in the user's own runtime
// folder (mode 0700), so no other user can pose as it or reach it.
class CSingleInstance : public QObject {
public:
    enum class Claim {
        Claimed,      // no program was running: this one listens now
        HandedOver,   // the running program took the request: this start ends
        NoAnswer,     // a program is there but did not take the request in time
        Unavailable,  // no socket could be made: this start goes on alone
    };

    // `serverPath` empty: the user's runtime folder's "velancam.socket".
    explicit CSingleInstance(QString serverPath = QString());
    ~CSingleInstance() override;
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    static QString DefaultServerPath();
    const QString& ServerPath() const { return m_path; }

    // Hands `file` (made absolute here; empty for none) to a running program, or becomes the
    // program that listens. Starts that race are kept apart by a lock file beside the socket.
    Claim ClaimOrHandOver(const QString& file, int timeoutMs = 3000);

    // Requests wait until a handler is set; each is a file to open, or empty for "come to the
    // front".
    void SetHandler(std::function<void(const QString&)> handler);
    // The program's own handler: brings the main window to the front and opens the file as
    // File > Open does, once no camera work and no modal window is in the way.
    void ServeApp(CTalvoApp& app);

    // Requests received and not yet handled (tests).
    int Pending() const { return static_cast<int>(m_pending.size()); }

private:
    bool Listen();
    void OnConnection();
    void OnReadable(QLocalSocket* socket);
    void Deliver();

    QString m_path;
    QLocalServer* m_server = nullptr;
    std::function<void(const QString&)> m_handler;
    std::function<bool()> m_ready;  // whether a request may be handled now
    QStringList m_pending;
    QTimer* m_retry = nullptr;
    bool m_delivering = false;  // a request is being handled (it may process events)
};
