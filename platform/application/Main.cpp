// The process's entry: the command line, a Qt application, the layer's Application, then the
// program's WinMain.

#include "Application.h"
#include "CommandLine.h"
#include "Display.h"
#include "WinMain.h"

#include <QApplication>

#include <iostream>
#include <string>

namespace {

const int ShowNormal = 1;

}  // namespace

int main(int argc, char* argv[])
{
    // The layer's own options are read before Qt starts, as Qt reads its own, so that --help,
    // --version and a mistake are answered without a display and without opening a window.
    const CommandLine options = ReadCommandLine(argc, argv);
    if (options.exitCode)
        return *options.exitCode;
    // Nowhere to open the window is said in one line, as a mistake on the command line is.
    if (const std::optional<std::string> missing = MissingDesktop(options)) {
        std::cerr << options.program << ": " << *missing << '\n';
        return 1;
    }
    ApplyCommandLine(options);

    // Qt takes its own options (-platform, -style, ...) out of argc and argv.
    QApplication qt(argc, argv);

    // What is left is the program's, but WinMain reads nothing of it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    Application = new TApplication;
    const int result = WinMain(nullptr, nullptr, commandLine.data(), ShowNormal);
    delete Application;  // the exit processing
    Application = nullptr;
    return result;
}
