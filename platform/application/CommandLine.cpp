#include "CommandLine.h"

#include "threads/WorkerControl.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>

#ifndef PROGRAM_VERSION
#define PROGRAM_VERSION "0"
#endif
#ifndef PROGRAM_DOCS
#define PROGRAM_DOCS "../share/doc/thread-sample"
#endif
#ifndef PROGRAM_DESIGN
#define PROGRAM_DESIGN "docs/how-it-works.md"
#endif

namespace {

// The options that QGuiApplication, QApplication and Qt's X11 and Wayland plugins take out of
// the command line themselves, after one dash or two. They are known here so that they are
// not taken for mistakes, and so that the ones Qt would pass by are named; Qt reads them once
// it starts.
const char* const QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name", "style",
    "stylesheet", "qmljsdebugger", "dialogs", "fontengine", "visual", "ncols", "cmap", "im",
    "inputstyle",
};
const char* const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// The ones whose value Qt also takes after '=' (-style=Fusion).
const char* const QtOptionsWithValueAfterEquals[] = {"style", "stylesheet", "qmljsdebugger"};
// The ones whose value Qt reads as a file: a style sheet, the windows' icon. Of Qt's others,
// none reads a file of the user's: -platformpluginpath, -plugin, -platformtheme, -style and
// -testability load Qt's plugins, the rest are names, places and settings.
const char* const QtOptionsReadingAFile[] = {"stylesheet", "qwindowicon", "icon"};
// Larger than any style sheet or window icon; a style sheet of 16 MiB already holds the window
// back for seconds.
constexpr qint64 MaxFileRead = 1024 * 1024;

// The program's own options, after one dash or two, before a "--": each option's names, the
// long one last, and for one that takes a value, after a space or '=', an example of it.
enum class Own { Pace, Trace, Help, Version };
struct OwnOption {
    Own option;
    const char* names[2];
    const char* example;
};
const OwnOption OwnOptions[] = {
    {Own::Pace, {"pace", nullptr}, "500"},
    {Own::Trace, {"trace", nullptr}, "run.json"},
    {Own::Help, {"h", "help"}, nullptr},
    {Own::Version, {"v", "version"}, nullptr},
};

template <std::size_t N>
bool Among(const QString& name, const char* const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return n && name == QLatin1String(n); });
}

// Why Qt should not read the file, if it should not.
std::optional<std::string> Unreadable(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return "not there";
    if (!file.isFile())
        return "not a regular file";
    if (file.size() > MaxFileRead)
        return std::to_string(file.size()) + " bytes long";
    return std::nullopt;
}

// The design document where it is installed beside this program (PROGRAM_DOCS, relative to
// the program's directory), whatever prefix it was installed into; elsewhere (a build tree)
// where it is in the source.
std::string DesignDocument(const QString& argument0)
{
    QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        program = argument0.contains(QLatin1Char('/')) ? QFileInfo(argument0).canonicalFilePath()
                                                       : QStandardPaths::findExecutable(argument0);
    if (!program.isEmpty()) {
        const QString installed = QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/" PROGRAM_DOCS "/" PROGRAM_DESIGN));
        if (QFileInfo(installed).isFile())
            return LocalText(installed);
    }
    return PROGRAM_DESIGN " in the source";
}

std::string Usage(const std::string& program, const std::string& design)
{
    return "Usage: " + program + " [options]\n"
           "A window that starts, stops, pauses and resumes a worker thread counting from 0 to 5000.\n"
           "\n"
           "Options:\n"
           "  --pace <N>      Slow motion: each worker makes N changes a second (N from 1 up).\n"
           "  --trace <FILE>  Write what each thread does into FILE as it happens: a trace in\n"
           "                  the Trace Event Format (JSON), which trace viewers open.\n"
           "  -h, --help      Show this help and exit.\n"
           "  -v, --version   Show the version and exit.\n"
           "Qt's own options (-platform, -style, -display, ...) work as in every Qt program, with\n"
           "their values after a space (-platform xcb, not --platform=xcb), but\n"
           "-geometry and -qwindowgeometry only place the window: its size is always the form's.\n"
           "-stylesheet and -qwindowicon take a regular file of at most 1 MiB.\n"
           "An unknown option, or one of Qt's that Qt would pass by, is named on standard error\n"
           "and changes nothing, as other arguments do: the window opens all the same.\n"
           "\n"
           "How the worker and the window share the work:\n" +
           design + "\n";
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    CommandLine result;
    const std::string program =
        arguments.isEmpty() ? std::string("thread-sample") : LocalText(QFileInfo(arguments.first()).fileName());
    result.program = program;

    const auto say = [&](const std::string& message) { err << program << ": " << message << '\n'; };
    const auto fail = [&](const std::string& message) {
        say(message);
        result.exitCode = 1;
        return result;
    };
    // What --help and --version write, as a command-line tool writes it: a write that fails (a
    // full disk, a closed standard output) is a failure, not a success.
    const auto answer = [&](const std::string& text, const char* what) {
        errno = 0;
        out << text;
        out.flush();
        if (!out) {
            const int error = errno;
            return fail(std::string("could not write the ") + what + " to standard output" +
                        (error ? std::string(": ") + std::strerror(error) : std::string()));
        }
        result.exitCode = 0;
        return result;
    };

    bool help = false, version = false, ownOptionsEnded = false;
    std::optional<QString> pace, trace;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--") && !ownOptionsEnded) {
            ownOptionsEnded = true;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
            continue;  // an argument, not an option
        const QString body = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = body.left(equals);
        const std::optional<QString> attached =
            equals < 0 ? std::nullopt : std::optional<QString>(body.mid(equals + 1));
        const auto next = [&]() -> std::optional<QString> {
            return i + 1 < arguments.size() ? std::optional<QString>(arguments[++i]) : std::nullopt;
        };

        // Qt reads its own options wherever they are, a "--" before them or not.
        if (Among(name, QtOptionsWithValue)) {
            std::optional<QString> value;
            if (!attached)
                value = next();
            else if (Among(name, QtOptionsWithValueAfterEquals))
                value = attached;
            if (!value) {
                say("'" + LocalText(argument) + "' changes nothing: Qt takes the value of -" + LocalText(name) +
                    " from the argument after it, as in '-" + LocalText(name) + " " +
                    LocalText(attached.value_or(QStringLiteral("<value>"))) + "'");
                continue;
            }
            if (Among(name, QtOptionsReadingAFile))
                if (const std::optional<std::string> why = Unreadable(*value))
                    return fail("-" + LocalText(name) + " takes a regular file of at most 1 MiB, and '" + LocalText(*value) +
                                "' is " + *why);
            if (name == QLatin1String("platform"))
                result.platform = value;
            else if (name == QLatin1String("platformpluginpath"))
                result.platformPluginPath = value;
            else if (name == QLatin1String("display"))
                result.display = value;
            continue;
        }
        if (Among(name, QtFlags)) {
            if (attached)
                say("'" + LocalText(argument) + "' changes nothing: Qt's -" + LocalText(name) + " takes no value; write '-" +
                    LocalText(name) + "'");
            continue;
        }
        if (ownOptionsEnded)
            continue;  // an argument that begins with a dash
        const auto own = std::find_if(std::begin(OwnOptions), std::end(OwnOptions),
                                      [&](const OwnOption& o) { return Among(name, o.names); });
        if (own == std::end(OwnOptions)) {
            say("'" + LocalText(argument) + "' is no option of " + program + "'s and changes nothing; " + program +
                " --help lists them");
            continue;
        }
        const std::string written = "--" + std::string(own->names[1] ? own->names[1] : own->names[0]);
        std::optional<QString> value = attached;
        if (own->example && !value && !(value = next()))
            return fail(written + " takes a value after it, as in '" + written + " " + own->example + "'");
        if (!own->example && value)
            return fail(written + " takes no value, not '" + LocalText(argument) + "'");
        switch (own->option) {
        case Own::Pace: pace = value; break;
        case Own::Trace: trace = value; break;
        case Own::Help: help = true; break;
        case Own::Version: version = true; break;
        }
    }

    if (help)
        return answer(Usage(program, DesignDocument(arguments.value(0))), "help");
    if (version)
        return answer(program + ' ' + PROGRAM_VERSION + '\n', "version");
    if (trace) {
        if (trace->isEmpty())
            return fail("--trace takes the file to write the trace into, as in '--trace run.json'");
        result.trace = LocalText(*trace);
    }
    if (pace) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (!digits.match(*pace).hasMatch() || pace->count(QLatin1Char('0')) == pace->size())
            return fail("--pace takes a whole number of changes a second, from 1 up, not '" + LocalText(*pace) + "'");
        bool ok = false;
        result.pace = pace->toULongLong(&ok);
        if (!ok)  // more than any machine can make: no limit to speak of
            result.pace = std::numeric_limits<std::uint64_t>::max();
    }
    return result;
}

CommandLine ReadCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return ReadCommandLine(arguments, std::cout, std::cerr);
}

std::string LocalText(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

void ApplyCommandLine(const CommandLine& options)
{
    if (options.pace > 0)  // beyond a billion, no wait at all
        WorkerControl::SetPace(std::chrono::nanoseconds(std::int64_t(1'000'000'000ULL / options.pace)));
}
