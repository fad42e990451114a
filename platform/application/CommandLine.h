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
    std::string trace;            // the file to write the trace into (--trace), if any
    std::string program;          // the program's file name, for messages
    // Qt's -platform, -platformpluginpath and -display, as Qt will read them, if given.
    std::optional<QString> platform, platformPluginPath, display;
};

// Reads the arguments, the program's own path first; prints the help, the version, a mistake
// or a notice on out or err, one line each, in the form "program: what".
// - The program's options, before a "--": an unknown one changes nothing and is named on err;
//   a bad value of one is named on err with exit code 1.
// - Qt's own options (-platform, -style, -display, ...), anywhere, as Qt reads them: most with
//   their value as the next argument only (-platform xcb). One that Qt would pass by (written
//   with '=', --platform=xcb, or given no value) changes nothing and is named on err with what
//   to write instead. A file that Qt would read (-stylesheet, -qwindowicon, -icon) must be a
//   regular file of at most 1 MiB, else exit code 1: a device or a pipe would never end.
// - Other arguments change nothing.
// --help and --version end the program with 0, or with 1 and a line on err if out could not
// take them.
CommandLine ReadCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err);
CommandLine ReadCommandLine(int argc, char* argv[]);

// Puts the options into effect: the pace of every worker.
void ApplyCommandLine(const CommandLine& options);

// s in the locale's encoding, as the program's one-line messages on the terminal are written.
std::string LocalText(const QString& s);
