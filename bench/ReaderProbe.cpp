#include "ReaderProbe.h"

#include "Measure.h"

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

std::vector<double> ReaderProbe::Stop(QString* flags)
{
    reader_.write("stop\n");
    const QList<QByteArray> answers = ReadLine("the screen reader did not stop").split(' ');
    const QList<QByteArray> last = ReadLine("the screen reader did not stop").split(' ');
    if (answers.value(0) != "answers" || last.value(0) != "flags" || ReadLine("the screen reader did not stop") != "done")
        Fail("the screen reader's answer was garbled");
    std::vector<double> times;
    for (qsizetype i = 1; i < answers.size(); ++i)
        times.push_back(answers[i].toDouble());
    if (flags)
        *flags = QString::fromUtf8(last.value(1));
    return times;
}

QByteArray ReaderProbe::ReadLine(const char* what)
{
    RunUntil([this] { return reader_.canReadLine() || reader_.state() == QProcess::NotRunning; }, what);
    if (!reader_.canReadLine())
        Fail(what);
    return reader_.readLine().trimmed();
}
