#include "Growth.h"

#include "Measure.h"

#include "Thread.h"
#include "Unit1.h"

#include <QTimer>

#include <algorithm>

namespace {

// Like RunThread, but it counts to `total` and notes the moment each line has landed.
class LongCount : public TThread {
public:
    explicit LongCount(int total) : TThread(true), landed(std::size_t(total)) {}

    std::vector<Clock::time_point> landed;  // written by the worker, read once it has gone

protected:
    void Execute() override
    {
        Form1->Memo1->Lines->Clear();
        for (std::size_t i = 0; i < landed.size() && !Terminated; ++i) {
            Form1->Memo1->Lines->Add(AnsiString(int(i)));
            landed[i] = Clock::now();
        }
    }
};

// The lines averaged over for one length: the 4,000 before it (four fifths of it for shorter
// lists), enough to span several frames of the screen.
int WindowFor(int length)
{
    return std::min(4000, length * 4 / 5);
}

// Runs a count to its end; the moments its lines landed.
std::vector<Clock::time_point> Count(int lines)
{
    auto* worker = new LongCount(lines);
    std::vector<Clock::time_point> landed;
    worker->OnTerminate = TNotifyEvent([&](TObject*) { landed = std::move(worker->landed); });
    worker->FreeOnTerminate = true;
    TWeak<LongCount> alive = worker;
    worker->Resume();
    RunUntil([&] { return !alive; }, "the long count did not end", 3600 * 1000);
    return landed;
}

}  // namespace

long MostResidentDuringCount(int lines)
{
    long most = ResidentKiB();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { most = std::max(most, ResidentKiB()); });
    look.start(20);
    Count(lines);
    return std::max(most, ResidentKiB());
}

std::vector<double> PerLineCosts(int lines, const std::vector<int>& lengths)
{
    const std::vector<Clock::time_point> landed = Count(lines);

    std::vector<double> costs;
    for (int length : lengths) {
        const int window = WindowFor(length);
        const std::size_t last = std::size_t(length - 1), first = last - std::size_t(window);
        costs.push_back(Microseconds(landed[last] - landed[first]) / window);
    }
    return costs;
}
