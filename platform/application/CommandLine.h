#pragma once
// The program's command line, read before Qt starts: the layer's own options (--pace N,
// -h/--help, -v/--version; the usage in CommandLine.cpp), with Qt's own let through for Qt.
// Main thread, before the QApplication exists.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct CommandLine {
    std::optional<int> exitCode;  // set: the program ends at once with it, and opens no window
    std::uint64_t pace = 0;       // changes a second for each worker; 0 is no limit
    std::string program;          // the program's file name, for messages
    QString platform, display;    // Qt's -platform and -display, if given
};

// Reads the arguments, the program's own path first; prints the help, the version or the
// mistake on out or err. Qt's own options (-platform, -style, -display, ...) are let through,
// and other arguments change nothing; Qt reads the value of most of its options only as the
// next argument (-platform xcb), so one written after '=' (--platform=xcb), which Qt would
// pass by, is refused. An unknown option or a bad value is one line on err that names it, and
// exit code 1; --help and --version end the program with 0, or with 1 and a line on err if
// out could not take them.
CommandLine ReadCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err);
CommandLine ReadCommandLine(int argc, char* argv[]);

// Puts the options into effect: the pace of every worker.
void ApplyCommandLine(const CommandLine& options);

// s in the locale's encoding, as the program's one-line messages on the terminal are written.
std::string LocalText(const QString& s);
