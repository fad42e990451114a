#include "Bench.h"

#include "Measure.h"

#include <QCoreApplication>
#include <QGuiApplication>

Options Parse(const QStringList& args)
{
    Options o;
    o.platforms = {QGuiApplication::platformName(), "offscreen"};
    const QString beside = QCoreApplication::applicationDirPath() + "/";
    o.json = beside + "bench-results.json";
    o.table = beside + "bench-table.md";
    o.plot = beside + "performance.png";
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto next = [&] {
            if (i + 1 >= args.size())
                Fail(qPrintable(a + " needs a value"));
            return args[++i];
        };
        const auto number = [&](int least = 1) {
            bool ok = false;
            const QString value = next();
            const int n = value.toInt(&ok);
            if (!ok || n < least)
                Fail(qPrintable(a + " takes a number from " + QString::number(least) + " up, not " + value));
            return n;
        };
        if (a == "--reps")
            o.reps = number(), o.forwarded << a << QString::number(o.reps);
        else if (a == "--long-reps")
            o.longReps = number(), o.forwarded << a << QString::number(o.longReps);
        else if (a == "--paces") {
            const QString list = next();
            o.paces.clear();
            for (const QString& pace : list.split(',', Qt::SkipEmptyParts)) {
                if (pace.toInt() < 1)
                    Fail(qPrintable("--paces takes changes a second from 1 up, not " + pace));
                o.paces.push_back(pace.toInt());
            }
            if (o.paces.empty())
                Fail("--paces needs at least one pace");
            o.forwarded << a << list;
        } else if (a == "--trials")
            o.trials = number(), o.forwarded << a << QString::number(o.trials);
        else if (a == "--lines")
            o.lines = number(5000);
        else if (a == "--runs")
            o.runs = number(10);
        else if (a == "--platforms")
            o.platforms = next().split(',', Qt::SkipEmptyParts);
        else if (a == "--figures")
            o.figures = next().split(',', Qt::SkipEmptyParts);
        else if (a == "--json")
            o.json = next();
        else if (a == "--table")
            o.table = next();
        else if (a == "--plot")
            o.plot = next();
        else if (a == "--twin")
            o.twin = true;
        else if (a == "--smoke") {
            o.smoke = true;
            o.reps = 1, o.longReps = 1, o.trials = 2, o.lines = 5000, o.runs = 10, o.rounds = 50, o.paces = {5000};
            o.forwarded << "--smoke";
        } else
            Fail(qPrintable("unknown option " + a));
    }
    if (o.platforms.isEmpty() || o.platforms[0] != QGuiApplication::platformName())
        o.platforms.prepend(QGuiApplication::platformName());
    o.platforms.removeDuplicates();
    return o;
}
