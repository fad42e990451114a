#include "Twin.h"

#include "Measure.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>
#include <iostream>

Twin::Twin(const QString& platform, const Options& o, bool screenReader)
    : platform_(platform.toStdString()), name_(screenReader ? "the screen-reader twin" : "the twin on " + platform_)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList args = QStringList{"--twin"} + o.forwarded;
    if (screenReader)
        process_.start(HARNESS_DIR "/with-screen-reader.sh", QStringList{self} + args);
    else
        process_.start(self, args);
    if (ReadLine() != "ready")
        Fail((name_ + " did not start").c_str());
}

Twin::~Twin()
{
    process_.write("quit\n");
    process_.waitForFinished(10000);
}

void Twin::Run(const Figure& f, int rep, Results& into)
{
    process_.write(QByteArray("run ") + f.id + ' ' + QByteArray::number(rep) + '\n');
    for (QByteArray line; (line = ReadLine()) != "done";) {
        const QList<QByteArray> field = line.split('\t');
        if (field.size() != 5 || field[0] != "sample")
            Fail(("the twin said: " + line).constData());
        into.Add({field[1].toStdString(), platform_, field[2].toStdString(), field[3].toStdString(), rep,
                  field[4].toDouble()});
    }
}

QByteArray Twin::ReadLine()
{
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(3600 * 1000))
            Fail((name_ + " stopped answering").c_str());
    return process_.readLine().trimmed();
}

int TwinMain(Bench& b)
{
    std::cout.precision(10);
    WarmUp(b);
    std::cout << "ready" << std::endl;
    const std::vector<Figure> plan = Plan(b.options);
    for (std::string command; std::getline(std::cin, command) && command != "quit";) {
        char id[64] = {};
        int rep = 0;
        if (std::sscanf(command.c_str(), "run %63s %d", id, &rep) != 2)
            Fail(("unknown command " + command).c_str());
        const auto f = std::find_if(plan.begin(), plan.end(), [&](const Figure& f) { return f.id == std::string(id); });
        if (f == plan.end())
            Fail(("unknown figure " + std::string(id)).c_str());
        RunHere(b, *f, rep, [](const Sample& s) {
            std::cout << "sample\t" << s.figure << '\t' << s.contender << '\t' << s.unit << '\t' << s.value << '\n';
        });
        std::cout << "done" << std::endl;
    }
    return 0;
}
