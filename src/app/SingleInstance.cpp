#include "app/SingleInstance.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/MainFrame.h"
#include "app/TalvoApp.h"
#include "model/CameraData.h"

namespace {

// What a later start says, and what the running program answers.
const QString kOpen = QStringLiteral("open");
const QString kShow = QStringLiteral("show");
const QString kTaken = QStringLiteral("taken");

// A request is a command and a path; anything longer is not one of ours.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kRetryMs = 100;
constexpr int kLockWaitMs = 5000;

QByteArray Frame(const QString& command, const QString& path)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << command << path;
    QByteArray framed;
    QDataStream head(&framed, QIODevice::WriteOnly);
    head.setVersion(QDataStream::Qt_6_0);
    head << static_cast<quint32>(body.size());
    return framed + body;
}

// A whole request from the bytes so far: nothing while it is incomplete, and an empty command
// for one that can never be (too long, or not a pair of texts).
std::optional<std::pair<QString, QString>> Unframe(const QByteArray& bytes)
{
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    QDataStream head(bytes);
    head.setVersion(QDataStream::Qt_6_0);
    quint32 size = 0;
    head >> size;
    if (size > kMaxRequestBytes) {
        return std::pair<QString, QString>();
    }
    if (bytes.size() < 4 + static_cast<qint64>(size)) {
        return std::nullopt;
    }
    QDataStream in(bytes.mid(4, size));
    in.setVersion(QDataStream::Qt_6_0);
    QString command;
    QString path;
    in >> command >> path;
    if (in.status() != QDataStream::Ok) {
        return std::pair<QString, QString>();
    }
    return std::pair(command, path);
}

}  // namespace

CSingleInstance::CSingleInstance(QString serverPath)
    : m_path(serverPath.isEmpty() ? DefaultServerPath() : std::move(serverPath))
{
    m_retry = new QTimer(this);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] { Deliver(); });
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::DefaultServerPath()
{
    // The runtime folder is the user's own (Qt makes sure of its owner and mode).
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/velancam.socket");
}

CSingleInstance::Claim CSingleInstance::ClaimOrHandOver(const QString& file, int timeoutMs)
{
    // Two starts at once: the second waits until the first listens, then hands over.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(kLockWaitMs)) {
        return Claim::Unavailable;
    }

    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (socket.waitForConnected(timeoutMs)) {
        const QString absolute = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
        socket.write(Frame(file.isEmpty() ? kShow : kOpen, absolute));
        QByteArray answer;
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < timeoutMs) {
            if (!socket.waitForReadyRead(static_cast<int>(timeoutMs - elapsed.elapsed()))) {
                break;
            }
            answer += socket.readAll();
            if (const auto reply = Unframe(answer)) {
                return reply->first == kTaken ? Claim::HandedOver : Claim::NoAnswer;
            }
        }
        return Claim::NoAnswer;
    }
    // Nobody listens. A socket left by a program that ended without closing it goes.
    QLocalServer::removeServer(m_path);
    return Listen() ? Claim::Claimed : Claim::Unavailable;
}

bool CSingleInstance::Listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] { OnConnection(); });
    return true;
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        // A peer that says nothing is not kept.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        OnReadable(socket);
    }
}

void CSingleInstance::OnReadable(QLocalSocket* socket)
{
    QByteArray bytes = socket->property("received").toByteArray() + socket->readAll();
    const auto request = Unframe(bytes);
    if (!request) {
        socket->setProperty("received", bytes);
        return;
    }
    const auto& [command, path] = *request;
    if (command == kOpen && !path.isEmpty()) {
        m_pending.append(path);
    } else if (command == kShow) {
        m_pending.append(QString());
    } else {
        socket->abort();  // not ours
        return;
    }
    socket->write(Frame(kTaken, QString()));
    socket->flush();
    socket->disconnectFromServer();
    Deliver();
}

void CSingleInstance::SetHandler(std::function<void(const QString&)> handler)
{
    m_handler = std::move(handler);
    Deliver();
}

void CSingleInstance::ServeApp(CTalvoApp& app)
{
    // Opening talks to the camera and may ask questions: never inside other camera work or
    // over a modal window the operator is answering.
    m_ready = [] {
        return !theCameraData.IsBusy() && QApplication::activeModalWidget() == nullptr;
    };
    SetHandler([&app](const QString& file) {
        if (CMainFrame* frame = app.GetMainWnd()) {
            frame->showNormal();
            frame->raise();
            frame->activateWindow();
        }
        if (!file.isEmpty()) {
            app.OpenDocumentFile(file);
        }
    });
}

void CSingleInstance::Deliver()
{
    if (!m_handler || m_pending.isEmpty()) {
        m_retry->stop();
        return;
    }
    if (m_delivering || (m_ready && !m_ready())) {
        m_retry->start();
        return;
    }
    m_retry->stop();
    const QString next = m_pending.takeFirst();
    m_delivering = true;
    m_handler(next);
    m_delivering = false;
    if (!m_pending.isEmpty()) {
        m_retry->start();
    }
}
