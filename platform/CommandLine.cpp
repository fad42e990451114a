#include "CommandLine.h"

#include "UiThread.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <iostream>
#include <limits>

#ifndef PROGRAM_VERSION
#define PROGRAM_VERSION "0"
#endif
#ifndef PROGRAM_README
#define PROGRAM_README "README.md"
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

std::string Text(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

std::string Usage(const std::string& program)
{
    return "Usage: " + program + " [options]\n"
           "A window that starts, stops, pauses and resumes a worker thread counting from 0 to 5000.\n"
           "\n"
           "Options:\n"
           "  --pace <N>     Slow motion: each worker makes N changes a second (N from 1 up).\n"
           "  -h, --help     Show this help and exit.\n"
           "  -v, --version  Show the version and exit.\n"
           "Qt's own options (-platform, -style, -display, ...) work as in every Qt program.\n"
           "\n"
           "How the worker and the window share the work: \"How it works\" in\n"
           PROGRAM_README "\n";
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    CommandLine result;
    const std::string program =
        arguments.isEmpty() ? std::string("thread-sample") : Text(QFileInfo(arguments.first()).fileName());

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
    if (!parser.parse(arguments))
        return fail(Text(parser.errorText()));
    if (parser.isSet(help)) {
        out << Usage(program);
        result.exitCode = 0;
        return result;
    }
    if (parser.isSet(version)) {
        out << program << ' ' << PROGRAM_VERSION << '\n';
        result.exitCode = 0;
        return result;
    }
    if (parser.isSet(pace)) {
        const QString value = parser.value(pace);
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (!digits.match(value).hasMatch() || value.count(QLatin1Char('0')) == value.size())
            return fail("--pace takes a whole number of changes a second, from 1 up, not '" + Text(value) + "'");
        bool ok = false;
        result.pace = value.toULongLong(&ok);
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

void ApplyCommandLine(const CommandLine& options)
{
    if (options.pace > 0)  // beyond a billion, no wait at all
        UiThread::SetPace(std::chrono::nanoseconds(std::int64_t(1'000'000'000ULL / options.pace)));
}
