#include "CommandLine.h"

#include "threads/WorkerControl.h"

#include <QCommandLineParser>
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
// the command line themselves. They are known here only so that they are not taken for
// mistakes; Qt reads them once it starts.
const char* const QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name", "style",
    "stylesheet", "qmljsdebugger", "dialogs", "fontengine", "visual", "ncols", "cmap", "im",
    "inputstyle",
};
const char* const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// The ones whose value Qt also takes after '=' (-style=Fusion).
const char* const QtOptionsWithValueAfterEquals[] = {"style", "stylesheet", "qmljsdebugger"};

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
           "  --pace <N>     Slow motion: each worker makes N changes a second (N from 1 up).\n"
           "  -h, --help     Show this help and exit.\n"
           "  -v, --version  Show the version and exit.\n"
           "Qt's own options (-platform, -style, -display, ...) work as in every Qt program, with\n"
           "their values after a space (-platform xcb, not --platform=xcb), but\n"
           "-geometry and -qwindowgeometry only place the window: its size is always the form's.\n"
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

    QCommandLineParser parser;
    // -platform is one option, as Qt reads it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption pace(QStringList{"pace"}, "", "N");
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOptions({pace, help, version});
    for (const char* name : QtOptionsWithValue)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), "", "value"));
    for (const char* name : QtFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    const auto fail = [&](const std::string& message) {
        err << program << ": " << message << '\n';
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
    if (!parser.parse(arguments))
        return fail(LocalText(parser.errorText()));
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (!argument.startsWith(QLatin1Char('-')) || equals < 0)
            continue;
        QString name = argument.left(equals);
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        const auto named = [&](const char* option) { return name == QLatin1String(option); };
        if (std::any_of(std::begin(QtOptionsWithValue), std::end(QtOptionsWithValue), named) &&
            std::none_of(std::begin(QtOptionsWithValueAfterEquals), std::end(QtOptionsWithValueAfterEquals), named))
            return fail("Qt takes the value of its option -" + LocalText(name) + " after a space, as in '-" +
                        LocalText(name) + " " + LocalText(argument.mid(equals + 1)) + "', not '" + LocalText(argument) +
                        "'");
    }
    if (parser.isSet(help))
        return answer(Usage(program, DesignDocument(arguments.value(0))), "help");
    if (parser.isSet(version))
        return answer(program + ' ' + PROGRAM_VERSION + '\n', "version");
    if (parser.isSet(pace)) {
        const QString value = parser.value(pace);
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (!digits.match(value).hasMatch() || value.count(QLatin1Char('0')) == value.size())
            return fail("--pace takes a whole number of changes a second, from 1 up, not '" + LocalText(value) + "'");
        bool ok = false;
        result.pace = value.toULongLong(&ok);
        if (!ok)  // more than any machine can make: no limit to speak of
            result.pace = std::numeric_limits<std::uint64_t>::max();
    }
    result.platform = parser.value(QStringLiteral("platform"));
    result.display = parser.value(QStringLiteral("display"));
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
