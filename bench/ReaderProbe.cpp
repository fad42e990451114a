#include "ReaderProbe.h"

#include <QCoreApplication>

ReaderProbe::ReaderProbe(const QStringList& titles)
{
    reader_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader_.start(QCoreApplication::applicationDirPath() + "/bench-reader",
                  QStringList{QCoreApplication::applicationName()} + titles);
    if (ReadLine("the screen reader did not find the windows") != "ready")
        Fail("the screen reader did not start");
}

ReaderProbe::~ReaderProbe()
{
    reader_.write("quit\n");
    if (!reader_.waitForFinished(5000))
        reader_.kill();
}

void ReaderProbe::Start(const QString& title)
{
    reader_.write(("ask " + title + "\n").toUtf8());
    if (ReadLine("the screen reader did not begin to ask") != "asking")
        Fail("the screen reader did not begin to ask");
}

ReaderProbe::Rounds ReaderProbe::Stop()
{
    reader_.write("stop\n");
    const char* garbled = "the screen reader's answer was garbled";
    const QList<QByteArray> answers = ReadLine(garbled).split(' ');
    const QList<QByteArray> starts = ReadLine(garbled).split(' ');
    const QList<QByteArray> last = ReadLine(garbled).split(' ');
    if (answers.value(0) != "answers" || starts.value(0) != "starts" || starts.size() != answers.size() ||
        last.value(0) != "flags" || ReadLine(garbled) != "done")
        Fail(garbled);
    Rounds rounds;
    for (qsizetype i = 1; i < answers.size(); ++i) {
        rounds.ms.push_back(answers[i].toDouble());
        // The reader's clock is the system's monotonic clock, as the benchmark's.
        rounds.at.push_back(Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(starts[i].toDouble()))));
    }
    rounds.flags = QString::fromUtf8(last.value(1));
    return rounds;
}

QByteArray ReaderProbe::ReadLine(const char* what)
{
    RunUntil([this] { return reader_.canReadLine() || reader_.state() == QProcess::NotRunning; }, what);
    if (!reader_.canReadLine())
        Fail(what);
    return reader_.readLine().trimmed();
}
