#include "cli/StopSignal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/Cli.h"

#if defined(_WIN32)
#include "link/platform/win32/WindowsApi.h"
#else
#include <unistd.h>
#endif

namespace {

// Lock-free, so safe in a signal handler and from the console's handler thread.
std::atomic<int> g_stopSignal{0};

constexpr char kStopNote[] =
    "velancam-cli: finishing the exchange in progress (again to abandon it)\n";

#if defined(_WIN32)

// Console events come on a thread of their own. Ctrl+C and Ctrl+Break count as SIGINT,
// closing the console or ending the session as SIGTERM.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    if (!g_stopSignal.compare_exchange_strong(none, signal)) {
        return FALSE;  // the second one: the system's default ends the program at once
    }
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kStopNote, sizeof kStopNote - 1, &written,
                nullptr);
    return TRUE;
}

#else

void OnStopSignal(int signal)
{
    g_stopSignal = signal;
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kStopNote, sizeof kStopNote - 1);
}

#endif

}  // namespace

int StopSignal()
{
    return g_stopSignal.load();
}

void InstallCliStopHandlers()
{
#if defined(_WIN32)
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // Once only: a second signal takes its default action and ends the program at once.
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
#endif
}

void SetProcessVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}
