#include "Floor.h"

#include "Measure.h"

#include "Unit1.h"

#include <QPlainTextEdit>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

double RoundTrips(int count)
{
    std::mutex lock;
    std::condition_variable changed;
    int asked = -1, answered = -1;
    bool over = false;

    Clock::time_point start, end;
    std::thread worker([&] {
        start = Clock::now();
        for (int i = 0; i < count; ++i) {
            std::unique_lock guard(lock);
            asked = i;
            changed.notify_all();
            changed.wait(guard, [&] { return answered == i; });
        }
        end = Clock::now();
        std::lock_guard guard(lock);
        over = true;
        changed.notify_all();
    });

    {
        std::unique_lock guard(lock);
        while (true) {
            changed.wait(guard, [&] { return asked != answered || over; });
            if (over)
                break;
            answered = asked;
            changed.notify_all();
        }
    }
    worker.join();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double BareAppends(QPlainTextEdit* edit, int count)
{
    edit->clear();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
        edit->appendPlainText(QString::number(i));
    return MillisecondsSince(start);
}

double LayerAppends(int count)
{
    Form1->Memo1->Lines->Clear();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
        Form1->Memo1->Lines->Add(AnsiString(i));
    return MillisecondsSince(start);
}
