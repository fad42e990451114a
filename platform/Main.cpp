// The process's entry: a Qt application, the layer's Application, then the program's WinMain.

#include "Application.h"
#include "WinMain.h"

#include <QApplication>

#include <string>

namespace {

const int ShowNormal = 1;

}  // namespace

int main(int argc, char* argv[])
{
    // The program takes no arguments, and Qt is not given any either: nothing on the
    // command line changes what it does.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    Application = new TApplication;
    const int result = WinMain(nullptr, nullptr, commandLine.data(), ShowNormal);
    delete Application;  // the exit processing
    Application = nullptr;
    return result;
}
