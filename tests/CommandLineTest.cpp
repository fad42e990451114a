// The program's command line: the layer's options, Qt's own let through, what changes nothing
// named in one line, and mistakes named in one line with exit code 1.

#include "CommandLine.h"
#include "WorkerControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sstream>
#include <streambuf>

#include <sys/stat.h>

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Each line on standard error is the program's own, "thread-sample: what", with no full
    // stop; only a bad value of the program's own options ends it.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the program goes on
        QTest::addColumn<quint64>("pace");
        QTest::addColumn<QString>("platform");  // as Qt will read it; "-" if not given
        QTest::addColumn<QString>("error");     // the whole of standard error, if anything

        QTest::newRow("nothing") << QStringList{} << -1 << quint64(0) << "-" << "";
        QTest::newRow("--pace 500") << QStringList{"--pace", "500"} << -1 << quint64(500) << "-" << "";
        QTest::newRow("--pace=1") << QStringList{"--pace=1"} << -1 << quint64(1) << "-" << "";
        QTest::newRow("-pace 7") << QStringList{"-pace", "7"} << -1 << quint64(7) << "-" << "";
        QTest::newRow("a pace beyond 64 bits is no limit to speak of")
            << QStringList{"--pace", "99999999999999999999999"} << -1 << quint64(UINT64_MAX) << "-" << "";
        QTest::newRow("Qt's options") << QStringList{"-platform", "offscreen", "-style=Fusion", "-reverse", "-session", "x"}
                                      << -1 << quint64(0) << "offscreen" << "";
        QTest::newRow("Qt's options after two dashes")
            << QStringList{"--platform", "xcb", "--display", ":3"} << -1 << quint64(0) << "xcb" << "";
        QTest::newRow("other arguments change nothing") << QStringList{"42", "file.txt", "-"} << -1 << quint64(0) << "-"
                                                        << "";
        QTest::newRow("--pace 0") << QStringList{"--pace", "0"} << 1 << quint64(0) << "-"
                                  << "thread-sample: --pace takes a whole number of changes a second, from 1 up, not '0'\n";
        QTest::newRow("--pace -5") << QStringList{"--pace", "-5"} << 1 << quint64(0) << "-"
                                   << "thread-sample: --pace takes a whole number of changes a second, from 1 up, not '-5'\n";
        QTest::newRow("--pace 2.5") << QStringList{"--pace", "2.5"} << 1 << quint64(0) << "-"
                                    << "thread-sample: --pace takes a whole number of changes a second, from 1 up, not '2.5'\n";
        QTest::newRow("--pace without a value") << QStringList{"--pace"} << 1 << quint64(0) << "-"
                                                << "thread-sample: --pace takes a value after it, as in '--pace 500'\n";
        QTest::newRow("--help with a value") << QStringList{"--help=all"} << 1 << quint64(0) << "-"
                                             << "thread-sample: --help takes no value, not '--help=all'\n";
        // Unknown options change nothing: the window opens as without them.
        QTest::newRow("an unknown option")
            << QStringList{"--fast", "--pace", "3"} << -1 << quint64(3) << "-"
            << "thread-sample: '--fast' is no option of thread-sample's and changes nothing; thread-sample --help lists them\n";
        QTest::newRow("a letter that is no option")
            << QStringList{"-x"} << -1 << quint64(0) << "-"
            << "thread-sample: '-x' is no option of thread-sample's and changes nothing; thread-sample --help lists them\n";
        // Qt reads the value of most of its options only as the next argument, and passes by
        // one written after '=', or none.
        QTest::newRow("--platform=offscreen")
            << QStringList{"--platform=offscreen"} << -1 << quint64(0) << "-"
            << "thread-sample: '--platform=offscreen' changes nothing: Qt takes the value of -platform from the argument "
               "after it, as in '-platform offscreen'\n";
        QTest::newRow("-display=:9 and --geometry=400x300")
            << QStringList{"-display=:9", "--geometry=400x300", "-platform", "xcb"} << -1 << quint64(0) << "xcb"
            << "thread-sample: '-display=:9' changes nothing: Qt takes the value of -display from the argument after it, "
               "as in '-display :9'\n"
               "thread-sample: '--geometry=400x300' changes nothing: Qt takes the value of -geometry from the argument "
               "after it, as in '-geometry 400x300'\n";
        QTest::newRow("-platform with nothing after it")
            << QStringList{"-platform"} << -1 << quint64(0) << "-"
            << "thread-sample: '-platform' changes nothing: Qt takes the value of -platform from the argument after it, "
               "as in '-platform <value>'\n";
        QTest::newRow("-reverse=1") << QStringList{"-reverse=1"} << -1 << quint64(0) << "-"
                                    << "thread-sample: '-reverse=1' changes nothing: Qt's -reverse takes no value; "
                                       "write '-reverse'\n";
        QTest::newRow("but Qt takes -style= and -qmljsdebugger=")
            << QStringList{"--style=Fusion", "-qmljsdebugger=port:1234", "--platform", "offscreen"} << -1 << quint64(0)
            << "offscreen" << "";
        QTest::newRow("the value of a Qt option is the next argument, whatever it is")
            << QStringList{"-platform", "--pace"} << -1 << quint64(0) << "--pace" << "";
        // After "--" the arguments are no options of the program's, but Qt still reads its own.
        QTest::newRow("after --") << QStringList{"a=b", "--", "--pace", "0", "--fast", "-platform", "vnc"} << -1
                                  << quint64(0) << "vnc" << "";
        QTest::newRow("after --, a Qt option that Qt passes by")
            << QStringList{"--", "-platform=x"} << -1 << quint64(0) << "-"
            << "thread-sample: '-platform=x' changes nothing: Qt takes the value of -platform from the argument after "
               "it, as in '-platform x'\n";
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(quint64, pace);
        QFETCH(QString, platform);
        QFETCH(QString, error);
        std::ostringstream out, err;
        const CommandLine options = ReadCommandLine(QStringList{"/usr/bin/thread-sample"} + arguments, out, err);
        QCOMPARE(options.exitCode.value_or(-1), exitCode);
        QCOMPARE(quint64(options.pace), pace);
        if (exitCode < 0)
            QCOMPARE(options.platform.value_or("-"), platform);
        QCOMPARE(QString::fromStdString(err.str()), error);
        QCOMPARE(QString::fromStdString(out.str()), QString());
    }

    // --trace FILE names the file the trace is written into; the program makes it as it
    // starts (tests/e2e/trace.sh).
    void theTraceFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the program goes on
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QString>("error");

        QTest::newRow("no --trace") << QStringList{"--pace", "5"} << -1 << "" << "";
        QTest::newRow("--trace run.json") << QStringList{"--trace", "run.json"} << -1 << "run.json" << "";
        QTest::newRow("--trace=/tmp/a b.json") << QStringList{"--trace=/tmp/a b.json"} << -1 << "/tmp/a b.json" << "";
        QTest::newRow("the last one counts") << QStringList{"--trace", "a.json", "-trace", "b.json"} << -1 << "b.json"
                                             << "";
        QTest::newRow("--trace without a value") << QStringList{"--trace"} << 1 << ""
                                                 << "thread-sample: --trace takes a value after it, as in '--trace run.json'\n";
        QTest::newRow("--trace=") << QStringList{"--trace="} << 1 << ""
                                  << "thread-sample: --trace takes the file to write the trace into, as in '--trace run.json'\n";
    }
    void theTraceFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, trace);
        QFETCH(QString, error);
        std::ostringstream out, err;
        const CommandLine options = ReadCommandLine(QStringList{"/usr/bin/thread-sample"} + arguments, out, err);
        QCOMPARE(options.exitCode.value_or(-1), exitCode);
        QCOMPARE(QString::fromStdString(options.trace), trace);
        QCOMPARE(QString::fromStdString(err.str()), error);
    }

    // The files that Qt would read for its options are regular ones of at most 1 MiB: a device
    // or a pipe would be read for ever, or never. Anything else ends the program with one line.
    void aFileThatQtWouldReadIsARegularOneOfAtMost1MiB_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("file");  // one the test makes: regular, large, pipe, folder; or a path
        QTest::addColumn<QString>("why");   // empty: taken

        for (const char* option : {"-stylesheet", "-qwindowicon", "-icon"}) {
            QTest::addRow("%s a regular file", option) << option << "regular" << "";
            QTest::addRow("%s a file of 1 MiB", option) << option << "1 MiB" << "";
            QTest::addRow("%s a file larger than 1 MiB", option) << option << "1 MiB and a byte"
                                                                 << "1048577 bytes long";
            QTest::addRow("%s /dev/zero", option) << option << "/dev/zero" << "not a regular file";
            QTest::addRow("%s a pipe", option) << option << "pipe" << "not a regular file";
            QTest::addRow("%s a folder", option) << option << "folder" << "not a regular file";
            QTest::addRow("%s a file that is not there", option) << option << "missing" << "not there";
        }
        QTest::newRow("-stylesheet=/dev/zero") << "-stylesheet=" << "/dev/zero" << "not a regular file";
    }
    void aFileThatQtWouldReadIsARegularOneOfAtMost1MiB()
    {
        QFETCH(QString, option);
        QFETCH(QString, file);
        QFETCH(QString, why);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QString path = file.startsWith('/') ? file : scratch.filePath(file);
        const auto make = [&](qint64 size) {
            QFile made(path);
            return made.open(QIODevice::WriteOnly) && made.resize(size);
        };
        if (file == "regular")
            QVERIFY(make(100));
        else if (file == "1 MiB")
            QVERIFY(make(1024 * 1024));
        else if (file == "1 MiB and a byte")
            QVERIFY(make(1024 * 1024 + 1));
        else if (file == "pipe")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (file == "folder")
            QVERIFY(QDir(scratch.path()).mkdir(file));
        const QStringList arguments = option.endsWith('=') ? QStringList{option + path} : QStringList{option, path};
        std::ostringstream out, err;
        const CommandLine options = ReadCommandLine(QStringList{"thread-sample"} + arguments, out, err);
        if (why.isEmpty()) {
            QCOMPARE(options.exitCode.value_or(-1), -1);
            QCOMPARE(QString::fromStdString(err.str()), QString());
            return;
        }
        QCOMPARE(options.exitCode.value_or(-1), 1);
        const QString name = option.chopped(option.endsWith('=') ? 1 : 0);
        QCOMPARE(QString::fromStdString(err.str()),
                 QString("thread-sample: %1 takes a regular file of at most 1 MiB, and '%2' is %3\n").arg(name, path, why));
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("-h") << "-h";
        QTest::newRow("--help") << "--help";
        QTest::newRow("-v") << "-v";
        QTest::newRow("--version") << "--version";
    }
    void helpAndVersion()
    {
        QFETCH(QString, argument);
        std::ostringstream out, err;
        const CommandLine options = ReadCommandLine({"thread-sample", "--pace", "5", argument}, out, err);
        QCOMPARE(options.exitCode.value_or(-1), 0);
        QCOMPARE(QString::fromStdString(err.str()), QString());
        const QString text = QString::fromStdString(out.str());
        if (argument.contains('v')) {
            QCOMPARE(text, QString("thread-sample %1\n").arg(PROGRAM_VERSION));
            return;
        }
        QVERIFY2(text.startsWith("Usage: thread-sample [options]\n"), qPrintable(text));
        for (const char* line : {"\n  --pace <N> ", "\n  -h, --help ", "\n  -v, --version "})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
        // What Qt's geometry options do here, where the window keeps the form's size.
        QVERIFY(text.contains("-geometry and -qwindowgeometry only place the window: its size is always the form's."));
        QVERIFY(text.contains("-stylesheet and -qwindowicon take a regular file of at most 1 MiB."));
        QVERIFY(text.contains("and changes nothing, as other arguments do: the window opens all the same."));
        // Not installed beside this test, the design document is named where it is in the source.
        QVERIFY2(text.endsWith("\nHow the worker and the window share the work:\ndocs/how-it-works.md in the source\n"),
                 qPrintable(text));
    }

    // A help or a version that standard output does not take is a failure, named on standard
    // error, with exit code 1.
    void aHelpOrVersionThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("error");
        QTest::newRow("--help") << "--help" << "thread-sample: could not write the help to standard output";
        QTest::newRow("-v") << "-v" << "thread-sample: could not write the version to standard output";
    }
    void aHelpOrVersionThatCannotBeWrittenFails()
    {
        QFETCH(QString, argument);
        QFETCH(QString, error);
        struct Full : std::streambuf {
            int_type overflow(int_type) override { return traits_type::eof(); }
        } full;
        std::ostream out(&full);
        std::ostringstream err;
        const CommandLine options = ReadCommandLine({"thread-sample", argument}, out, err);
        QCOMPARE(options.exitCode.value_or(-1), 1);
        const std::string said = err.str();
        QVERIFY2(QString::fromStdString(said).startsWith(error), said.c_str());
        QVERIFY2(said.back() == '\n' && std::count(said.begin(), said.end(), '\n') == 1, said.c_str());
    }

    void thePaceIsEachWorkersIntervalBetweenTwoChanges()
    {
        using namespace std::chrono;
        CommandLine options;
        options.pace = 500;
        ApplyCommandLine(options);
        QCOMPARE(WorkerControl::Pace(), nanoseconds(milliseconds(2)));
        options.pace = UINT64_MAX;
        ApplyCommandLine(options);
        QCOMPARE(WorkerControl::Pace(), nanoseconds(0));
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
