// The trace's writer: records from any thread reach the file as the run goes, each whole, in
// the JSON array form that viewers read even without its closing bracket; a file that cannot
// be written stops the trace with one message and nothing else.

#include "ThreadName.h"
#include "Trace.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's records as a viewer reads them: the array's end may be missing, and a comma may
// stand before it. Empty if that is not JSON.
QJsonArray Records(QByteArray text, QString* error = nullptr)
{
    text = text.trimmed();
    if (text.endsWith(','))
        text.chop(1);
    if (!text.endsWith(']'))
        text.append(']');
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    if (error)
        *error = parse.errorString() + " at byte " + QString::number(parse.offset);
    return document.array();
}

QJsonArray Named(const QJsonArray& records, const QString& name)
{
    QJsonArray found;
    for (const QJsonValue& r : records)
        if (r.toObject().value("name").toString() == name)
            found.append(r);
    return found;
}

// What a trace said when it stopped, collected from the writer's thread.
struct Reports {
    std::mutex lock;
    std::vector<std::string> lines;

    std::function<void(const std::string&)> Sink()
    {
        return [this](const std::string& line) {
            std::lock_guard guard(lock);
            lines.push_back(line);
        };
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(lock);
        return lines;
    }
};

}  // namespace

class TraceTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Trace::Close(); }

    void recordsOfEveryThreadAreInTheFileOnTheirThreadsTrack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.json");
        QCOMPARE(Trace::Open(path.toStdString(), "trace-test"), std::string());
        QVERIFY(Trace::On());
        const std::int64_t ui = Trace::Now();
        Trace::Begin("outer", "test");
        Trace::Instant("moment", "test", {{"number", 7}, {"text", "a"}, {"truth", true}, Trace::Arg::Time("at", 1234567)});
        Trace::End("outer", "test");
        Trace::Counter("lines in the list", "lines", 12);

        std::atomic<std::int64_t> workerNamed{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([w, &workerNamed] {
                NameThisThread("TThread");
                for (int i = 0; i < 1000; ++i)
                    Trace::Complete("work " + std::to_string(w), "test", Trace::Now(), Trace::Now(), {{"i", i}});
                Trace::FlowStart(std::uint64_t(w) + 1);
                ++workerNamed;
            });
        for (std::thread& t : workers)
            t.join();
        Trace::FlowEnd(1);
        Trace::Close();
        QVERIFY(!Trace::On());

        const QByteArray text = ReadAll(path);
        QVERIFY2(text.trimmed().endsWith(']'), "a closed trace ends its array");
        QString error;
        const QJsonArray records = Records(text, &error);
        QVERIFY2(!records.isEmpty(), qPrintable(error));
        const QJsonObject process = Named(records, "process_name").at(0).toObject();
        QCOMPARE(process.value("args").toObject().value("name").toString(), QString("trace-test"));
        const qint64 pid = getpid();
        std::set<qint64> tids;
        for (const QJsonValue& r : records) {
            QCOMPARE(r.toObject().value("pid").toInteger(), pid);
            tids.insert(r.toObject().value("tid").toInteger());
        }
        QCOMPARE(int(tids.size()), 4);  // this thread and the three others
        const QJsonArray names = Named(records, "thread_name");
        QCOMPARE(names.size(), 4);
        for (const QJsonValue& n : names) {
            const QString name = n.toObject().value("args").toObject().value("name").toString();
            QVERIFY2(!name.isEmpty(), "every track has a name");
        }
        for (int w = 0; w < 3; ++w) {
            const QJsonArray work = Named(records, QString("work %1").arg(w));
            QCOMPARE(work.size(), 1000);
            for (int i = 0; i < 1000; ++i)  // in the order recorded, on one track
                QCOMPARE(work.at(i).toObject().value("args").toObject().value("i").toInt(), i);
            QCOMPARE(work.at(0).toObject().value("ph").toString(), QString("X"));
        }
        const QJsonObject moment = Named(records, "moment").at(0).toObject();
        QCOMPARE(moment.value("ph").toString(), QString("i"));
        QCOMPARE(moment.value("args").toObject().value("number").toInt(), 7);
        QCOMPARE(moment.value("args").toObject().value("text").toString(), QString("a"));
        QCOMPARE(moment.value("args").toObject().value("truth").toBool(), true);
        QCOMPARE(moment.value("args").toObject().value("at").toDouble(), 1234.567);
        QVERIFY(moment.value("ts").toDouble() >= double(ui / 1000));
        const QJsonArray outer = Named(records, "outer");
        QCOMPARE(outer.size(), 2);
        QCOMPARE(outer.at(0).toObject().value("ph").toString(), QString("B"));
        QCOMPARE(outer.at(1).toObject().value("ph").toString(), QString("E"));
        QCOMPARE(Named(records, "lines in the list").at(0).toObject().value("args").toObject().value("lines").toInt(), 12);
        QCOMPARE(Named(records, "hand-off").size(), 4);  // three starts, one end
        QCOMPARE(Named(records, "trace: records lost").size(), 0);
    }

    // A trace is read while the program runs, or after it was killed: what was recorded is
    // in the file within a few milliseconds, without Close.
    void recordsReachTheFileAsTheRunGoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.json");
        QCOMPARE(Trace::Open(path.toStdString(), "trace-test"), std::string());
        Trace::Begin("still under way", "test");
        WAIT_FOR(Named(Records(ReadAll(path)), "still under way").size() == 1);
        std::thread([] { Trace::Instant("from another thread", "test"); }).join();
        WAIT_FOR(Named(Records(ReadAll(path)), "from another thread").size() == 1);
        QVERIFY2(!ReadAll(path).trimmed().endsWith(']'), "the array is ended only by Close");
    }

    // The file is written in blocks of 4096 bytes that each hold whole records: a file cut at
    // the end of any block, as a full disk or a killed process cuts it, holds whole records.
    void everyBlockOfTheFileEndsOnAWholeRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.json");
        QCOMPARE(Trace::Open(path.toStdString(), "trace-test"), std::string());
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 2000; ++i)
                    Trace::Instant(std::string(std::size_t(i % 97), 'x'), "test", {{"t", t}, {"i", i}});
            });
        for (std::thread& t : threads)
            t.join();
        Trace::Close();
        const QByteArray text = ReadAll(path);
        QVERIFY(text.size() > 100 * 4096);
        const int whole = Records(text).size();
        QCOMPARE(whole, 4000 + 1 + 3 * 2);  // the records, the process's name, each track's two (this one's too)
        for (qsizetype cut = 4096; cut < text.size(); cut += 4096) {
            const char last = text.at(cut - 1);
            QVERIFY2(last == '\n' || last == '}', qPrintable(QString("block %1 ends in a record").arg(cut / 4096)));
            QString error;
            const QJsonArray records = Records(text.left(cut), &error);
            QVERIFY2(!records.isEmpty(), qPrintable(QString("cut at %1: %2").arg(cut).arg(error)));
            QVERIFY(records.size() < whole);
        }
    }

    // Names are the program's texts: any bytes, of any length. The file stays valid JSON in
    // UTF-8, and a long name is cut.
    void namesOfAnyBytesAreValidJson()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.json");
        QCOMPARE(Trace::Open(path.toStdString(), "trace-test"), std::string());
        const std::string names[] = {
            "Add \"5\"",
            "back\\slash and\ttab\nnewline",
            "開始 (Button1)",
            std::string("bad \xC3\x28 and \xFF bytes and a cut \xE3\x81"),
            std::string(500, 'y'),
        };
        for (const std::string& name : names)
            Trace::Instant(name, "test", {{"text", name}});
        Trace::Close();
        const QByteArray text = ReadAll(path);
        QVERIFY2(QString::fromUtf8(text).toUtf8() == text, "the file is valid UTF-8");
        QString error;
        const QJsonArray records = Records(text, &error);
        QVERIFY2(!records.isEmpty(), qPrintable(error));
        QCOMPARE(Named(records, "Add \"5\"").size(), 1);
        QCOMPARE(Named(records, "back\\slash and\ttab\nnewline").size(), 1);
        QCOMPARE(Named(records, "開始 (Button1)").size(), 1);
        QCOMPARE(Named(records, QString::fromUtf8("bad \xEF\xBF\xBD( and \xEF\xBF\xBD bytes and a cut \xEF\xBF\xBD\xEF\xBF\xBD")).size(), 1);
        const QString cut = QString(160, 'y') + QString::fromUtf8("\xE2\x80\xA6");
        QCOMPARE(Named(records, cut).size(), 1);
    }

    void aFileThatCannotBeMadeIsRefusedWithTheReason()
    {
        QTemporaryDir dir;
        QCOMPARE(Trace::Open(dir.filePath("no/such/folder/trace.json").toStdString(), "trace-test"),
                 std::string("No such file or directory"));
        QVERIFY(!Trace::On());
        QCOMPARE(Trace::Open(dir.path().toStdString(), "trace-test"), std::string("Is a directory"));
        QVERIFY(!Trace::On());
    }

    // A full disk, or a reader that has gone: one message, the trace stops, and recording goes
    // on costing nothing.
    void aWriteThatFailsStopsTheTraceWithOneMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a full disk") << "full" << "No space left on device";
#if BROKEN_PIPE_FAILS
        QTest::newRow("a pipe nobody reads") << "pipe" << "Broken pipe";
#endif
    }
    void aWriteThatFailsStopsTheTraceWithOneMessage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        int ends[2] = {-1, -1};
        QString path = "/dev/full";
        if (kind == "pipe") {
            QCOMPARE(pipe(ends), 0);
            close(ends[0]);
            path = QString("/proc/self/fd/%1").arg(ends[1]);
        }
        Reports reports;
        QCOMPARE(Trace::Open(path.toStdString(), "trace-test", reports.Sink()), std::string());
        Trace::Instant("lost", "test");
        WAIT_FOR(!reports.Lines().empty());
        QVERIFY(!Trace::On());
        for (int i = 0; i < 1000; ++i)
            if (Trace::On())
                Trace::Instant("not recorded", "test");
        Trace::Close();
        const std::vector<std::string> lines = reports.Lines();
        QCOMPARE(int(lines.size()), 1);
        QVERIFY2(QString::fromStdString(lines[0]).contains(path) && QString::fromStdString(lines[0]).contains(reason),
                 lines[0].c_str());
        if (ends[1] >= 0)
            close(ends[1]);
    }

    // A disk that fills up mid-run, here a limit on the file's size: what reached the file
    // before stays readable, whole records up to the cut; one message; the trace stops.
    void aFileThatFillsUpMidRunKeepsWhatItHolds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.json");
        constexpr rlim_t Limit = 16 * 4096;
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldSignal = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        rlimit limited = before;
        limited.rlim_cur = Limit;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        Reports reports;
        QCOMPARE(Trace::Open(path.toStdString(), "trace-test", reports.Sink()), std::string());
        Trace::Instant("before the disk is full", "test");
        WAIT_FOR(Named(Records(ReadAll(path)), "before the disk is full").size() == 1);
        for (int i = 0; i < 2000; ++i)  // some 200 KiB: more than the file takes, less than a buffer
            Trace::Instant(std::string(std::size_t(i % 97), 'z'), "test", {{"i", i}});
        WAIT_FOR(!reports.Lines().empty());
        QVERIFY(!Trace::On());
        Trace::Close();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
        signal(SIGXFSZ, oldSignal);
        const std::vector<std::string> lines = reports.Lines();
        QCOMPARE(int(lines.size()), 1);
        QVERIFY2(QString::fromStdString(lines[0]).contains(path) && QString::fromStdString(lines[0]).contains("too large"),
                 lines[0].c_str());
        const QByteArray text = ReadAll(path);
        QCOMPARE(qsizetype(text.size()), qsizetype(Limit));
        QString error;
        const QJsonArray records = Records(text, &error);
        QVERIFY2(!records.isEmpty(), qPrintable(error));
        QCOMPARE(Named(records, "before the disk is full").size(), 1);
    }

    // A second trace in the same process starts afresh: threads that recorded into the first
    // one get tracks in the second.
    void aTraceOpenedAgainStartsAfresh()
    {
        QTemporaryDir dir;
        for (const char* name : {"first.json", "second.json"}) {
            QCOMPARE(Trace::Open(dir.filePath(name).toStdString(), "trace-test"), std::string());
            Trace::Instant(name, "test");
            Trace::Close();
            const QJsonArray records = Records(ReadAll(dir.filePath(name)));
            QCOMPARE(Named(records, name).size(), 1);
            QCOMPARE(Named(records, "thread_name").size(), 1);
        }
    }
};

SAMPLE_TEST_MAIN(TraceTest)
#include "TraceTest.moc"
