// velancam: the VELANCAM-SX service and control program.

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDocument.h"
#include "app/AppIcon.h"
#include "app/AppOptions.h"
#include "app/SimulatedCamera.h"
#include "app/SingleInstance.h"
#include "app/TalvoApp.h"
#include "model/CameraData.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    const AppOptions early = PreScanAppArgs(words);
    if (early.help) {
        std::fputs(AppUsage(), stdout);
        return 0;
    }

    // The simulated camera comes first: where it is a device named in the environment, that
    // must be COM 1 before the toolkit starts threads that might read the environment. The
    // camera's own thread never reads it.
    std::unique_ptr<CSimulatedCamera> camera;
    if (early.simulate) {
        camera = std::make_unique<CSimulatedCamera>();
        std::string error;
        if (!camera->Start(error)) {
            std::fprintf(stderr, "velancam: cannot start the simulated camera: %s\n",
                         error.c_str());
            return EXIT_START_FAILED;
        }
        camera->ConnectAsComOne(theCameraData);
    }

    const QString programName = QString::fromLocal8Bit(argv[0]);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("velancam"));

    // The toolkit has taken its own options out of the command line by now.
    AppOptions options;
    std::vector<std::string> rest;
    for (const QString& a : QApplication::arguments().mid(1)) {
        rest.push_back(QFile::encodeName(a).toStdString());
    }
    if (const std::string why = ParseAppArgs(rest, options); !why.empty()) {
        std::fprintf(stderr, "velancam: %s\n\n%s", why.c_str(), AppUsage());
        return EXIT_APP_USAGE;
    }

    // A camera line is one program's: a later start hands its file to the running one. A
    // simulated camera is a camera of its own, so a simulation runs beside it.
    std::unique_ptr<CSingleInstance> instance;
    if (!options.simulate) {
        instance = std::make_unique<CSingleInstance>();
        switch (instance->ClaimOrHandOver(QFile::decodeName(QByteArray::fromStdString(options.file)))) {
            case CSingleInstance::Claim::HandedOver:
                return 0;
            case CSingleInstance::Claim::NoAnswer:
                std::fprintf(stderr,
                             "velancam: the program is already running but does not answer; "
                             "end it, or wait until it is ready, and try again\n");
                return EXIT_START_FAILED;
            case CSingleInstance::Claim::Claimed:
            case CSingleInstance::Claim::Unavailable:
                break;
        }
    }

    int status = 0;
    {
        CTalvoApp app(programName);
        if (app.InitInstance(options)) {
            if (instance) {
                instance->ServeApp(app);
            }
            status = QApplication::exec();
        } else {
            status = app.GetExitCode();
        }
        app.ExitInstance();
        instance.reset();  // it serves this application only
    }
    // The simulated camera goes away with this function; the link to it goes first.
    theCameraData.ClosePort();
    theCameraData.SetPlatform(nullptr);
    return status;
}
