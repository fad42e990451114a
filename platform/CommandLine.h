#pragma once
// The program's command line, read before Qt starts. The layer's own options:
//
//   --pace <N>     each worker makes N changes to the window a second (N from 1 up), so that
//                  a person can watch a run and act on it; no limit without it
//   -h, --help     the usage, on standard output
//   -v, --version  the version, on standard output
//
// Qt's own options (-platform, -style, -display, ...) are let through for Qt to take, and
// other arguments change nothing. Qt reads the value of most of its options only as the next
// argument (-platform xcb); one written after '=' (--platform=xcb) is refused, since Qt would
// pass it by. An unknown option or a bad value is one line on standard error that names it,
// and exit code 1; --help and --version end the program with 0, or with 1 and a line on
// standard error if standard output could not take them.
//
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
// mistake on out or err.
CommandLine ReadCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err);
CommandLine ReadCommandLine(int argc, char* argv[]);

// Puts the options into effect: the pace of every worker.
void ApplyCommandLine(const CommandLine& options);
