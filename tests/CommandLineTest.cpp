// The program's command line: the layer's options, Qt's own let through, and mistakes named
// on one line with exit code 1.

#include "CommandLine.h"
#include "WorkerControl.h"

#include <QTest>

#include <algorithm>
#include <sstream>
#include <streambuf>

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the program goes on
        QTest::addColumn<quint64>("pace");
        QTest::addColumn<QString>("error");  // the whole of standard error, if anything

        QTest::newRow("nothing") << QStringList{} << -1 << quint64(0) << "";
        QTest::newRow("--pace 500") << QStringList{"--pace", "500"} << -1 << quint64(500) << "";
        QTest::newRow("--pace=1") << QStringList{"--pace=1"} << -1 << quint64(1) << "";
        QTest::newRow("a pace beyond 64 bits is no limit to speak of")
            << QStringList{"--pace", "99999999999999999999999"} << -1 << quint64(UINT64_MAX) << "";
        QTest::newRow("Qt's options") << QStringList{"-platform", "offscreen", "-style=Fusion", "-reverse", "-session", "x"}
                                      << -1 << quint64(0) << "";
        QTest::newRow("other arguments change nothing") << QStringList{"42", "file.txt"} << -1 << quint64(0) << "";
        QTest::newRow("--pace 0") << QStringList{"--pace", "0"} << 1 << quint64(0)
                                  << "thread-sample: --pace takes a whole number of changes a second, from 1 up, not '0'\n";
        QTest::newRow("--pace -5") << QStringList{"--pace", "-5"} << 1 << quint64(0)
                                   << "thread-sample: --pace takes a whole number of changes a second, from 1 up, not '-5'\n";
        QTest::newRow("--pace 2.5") << QStringList{"--pace", "2.5"} << 1 << quint64(0)
                                    << "thread-sample: --pace takes a whole number of changes a second, from 1 up, not '2.5'\n";
        QTest::newRow("--pace without a value") << QStringList{"--pace"} << 1 << quint64(0)
                                                << "thread-sample: Missing value after '--pace'.\n";
        QTest::newRow("an unknown option") << QStringList{"--fast"} << 1 << quint64(0)
                                           << "thread-sample: Unknown option 'fast'.\n";
        QTest::newRow("a letter that is no option") << QStringList{"-x"} << 1 << quint64(0)
                                                    << "thread-sample: Unknown option 'x'.\n";
        // Qt reads the value of most of its options only as the next argument.
        QTest::newRow("--platform=offscreen")
            << QStringList{"--platform=offscreen"} << 1 << quint64(0)
            << "thread-sample: Qt takes the value of its option -platform after a space, as in '-platform offscreen', "
               "not '--platform=offscreen'\n";
        QTest::newRow("-display=:9") << QStringList{"-display=:9"} << 1 << quint64(0)
                                     << "thread-sample: Qt takes the value of its option -display after a space, as "
                                        "in '-display :9', not '-display=:9'\n";
        QTest::newRow("--geometry=400x300") << QStringList{"--geometry=400x300"} << 1 << quint64(0)
                                            << "thread-sample: Qt takes the value of its option -geometry after a "
                                               "space, as in '-geometry 400x300', not '--geometry=400x300'\n";
        QTest::newRow("but Qt takes -style= and -stylesheet=")
            << QStringList{"--style=Fusion", "-stylesheet=a.qss", "--platform", "offscreen"} << -1 << quint64(0) << "";
        QTest::newRow("'=' in an argument that is no option") << QStringList{"a=b", "--", "-platform=x"} << -1
                                                              << quint64(0) << "";
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(quint64, pace);
        QFETCH(QString, error);
        std::ostringstream out, err;
        const CommandLine options = ReadCommandLine(QStringList{"/usr/bin/thread-sample"} + arguments, out, err);
        QCOMPARE(options.exitCode.value_or(-1), exitCode);
        QCOMPARE(quint64(options.pace), pace);
        QCOMPARE(QString::fromStdString(err.str()), error);
        QCOMPARE(QString::fromStdString(out.str()), QString());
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
