// The process's entry: the termination signals, the command line, what Qt needs to start, a
// Qt application, the layer's Application, then the program's WinMain.

#include "Application.h"
#include "CommandLine.h"
#include "Display.h"
#include "ProcessLimits.h"
#include "QtPlatform.h"
#include "Signals.h"
#include "WinMain.h"
#include "base/Trace.h"

#include <QApplication>

#include <iostream>
#include <string>

namespace {

const int ShowNormal = 1;
// The threads Qt starts of its own before a run can begin: the platform's event reader (xcb)
// as it starts, and the session bus's as the window is made. Qt 6.8 reports a reader thread
// that cannot start and goes on; Qt 6.4 waits for ever for a bus thread that cannot.
const int QtStartUpThreads = 2;

}  // namespace

int main(int argc, char* argv[])
{
    // Before anything else can receive them, and before any thread of Qt's exists: a signal
    // from now on waits for the window, or for the start-up's error box, which it closes.
    TerminationSignals::TakeOver();

    // The layer's own options are read before Qt starts, as Qt reads its own, so that --help,
    // --version and a mistake are answered without a display and without opening a window.
    const CommandLine options = ReadCommandLine(argc, argv);
    if (options.exitCode)
        return *options.exitCode;
    // What Qt cannot start without is said in one line, as a mistake on the command line is,
    // where Qt would abort, trap or hang: too few files, no thread, no platform plugin for what
    // was asked for, nowhere to open the window.
    const auto missing = [&](const std::optional<std::string>& what) {
        if (what)
            std::cerr << options.program << ": " << *what << '\n';
        return what.has_value();
    };
    const QtPlatforms platforms = PlatformsToTry(options);
    if (missing(MissingDescriptors(platforms.names)) || missing(MissingThreads(QtStartUpThreads)) ||
        missing(MissingPlatformPlugin(platforms)) || missing(MissingDesktop(options, platforms)))
        return 1;
    // The trace is written from here to the end, into a file made anew: one that cannot be made
    // is said as a mistake is, before the window opens.
    if (!options.trace.empty()) {
        const std::string failure = Trace::Open(options.trace, options.program);
        if (!failure.empty()) {
            std::cerr << options.program << ": cannot write the trace into '" << options.trace << "': " << failure << '\n';
            return 1;
        }
    }
    ApplyCommandLine(options);

    // Qt takes its own options (-platform, -style, ...) out of argc and argv.
    QApplication qt(argc, argv);
    // Qt's start-up has taken its share of memory: a thread that cannot start now would be
    // the one Qt starts as the window is made, for the session bus, and Qt would wait for it
    // for ever.
    if (missing(MissingThreads(1)))
        return 1;

    // What is left is the program's, but WinMain reads nothing of it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    Application = new TApplication;
    const int result = WinMain(nullptr, nullptr, commandLine.data(), ShowNormal);
    delete Application;  // the exit processing
    Application = nullptr;
    Trace::Close();
    return result;
}
