// The layer's worker threads: how their changes reach the UI thread, where a hold takes
// effect, and how a thread ends when it is disposed of, fails, or outlives the message loop.

#include "Application.h"
#include "Thread.h"
#include "UiThread.h"
#include "WorkerControl.h"

#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Hands `total` numbered changes to the UI thread, one at a time; each change appends its
// number to `landed`, which nothing else touches while the worker runs.
class Counter : public TThread {
public:
    Counter(int total, std::vector<int>& landed, bool createSuspended = true)
        : TThread(createSuspended), total_(total), landed_(landed)
    {
    }

    std::function<void(int)> beforeChange;  // runs on the worker, before change i
    std::function<void(int)> duringChange;  // runs on the UI thread, inside change i
    std::atomic<bool> started{false};
    std::atomic<bool> reachedEnd{false};
    std::atomic<int> offUiThread{0};  // changes that ran anywhere but on the UI thread
    std::atomic<int> notYetLanded{0};  // Perform calls that returned before their change landed
    std::atomic<int> changesRun{0};

protected:
    void Execute() override
    {
        started = true;
        for (int i = 0; i < total_ && !Terminated; ++i) {
            if (beforeChange)
                beforeChange(i);
            UiThread::Perform([&] {
                if (!UiThread::IsCurrent())
                    ++offUiThread;
                landed_.push_back(i);
                ++changesRun;
                if (duringChange)
                    duringChange(i);
            });
            if (changesRun != i + 1)
                ++notYetLanded;
        }
        reachedEnd = true;
    }

private:
    const int total_;
    std::vector<int>& landed_;
};

// 0, 1, ... n-1 exactly: nothing skipped, repeated or out of order.
bool IsCount(const std::vector<int>& landed, std::size_t n)
{
    if (landed.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (landed[i] != static_cast<int>(i))
            return false;
    return true;
}

}  // namespace

class ThreadTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Application = new TApplication;
    }

    void cleanup()
    {
        WorkerControl::SetPace(std::chrono::nanoseconds(0));
        delete Application;
        Application = nullptr;
        VERIFY_RUNNING_WORKERS(0);  // no worker thread is left behind
    }

    // A worker watches for its change to be carried out for a moment, then sleeps until it
    // is: quick changes and changes that outlast the watch must both be waited for.
    void changesRunOnTheUiThreadOneAtATimeInOrder_data()
    {
        QTest::addColumn<int>("changeMicroseconds");
        QTest::newRow("quick changes") << 0;
        QTest::newRow("changes that take a millisecond") << 1000;
    }
    void changesRunOnTheUiThreadOneAtATimeInOrder()
    {
        QFETCH(int, changeMicroseconds);
        std::vector<int> landed;
        const auto worker = std::make_unique<Counter>(500, landed);  // owned here, not by itself
        worker->duringChange = [changeMicroseconds](int) {
            QElapsedTimer busy;
            busy.start();
            while (busy.nsecsElapsed() < changeMicroseconds * 1000LL) {
            }
        };
        worker->Resume();
        WAIT_FOR(worker->reachedEnd);
        QVERIFY2(IsCount(landed, 500), "every change landed once, in order");
        QCOMPARE(worker->offUiThread.load(), 0);
        QCOMPARE(worker->notYetLanded.load(), 0);  // the worker waited for each change
    }

    void aChangeMadeOnTheUiThreadRunsAtOnce()
    {
        bool ran = false;
        UiThread::Perform([&] { ran = true; });
        QVERIFY(ran);
        UiThread::Close();  // refuses other threads only
        ran = false;
        UiThread::Perform([&] { ran = true; });
        QVERIFY(ran);
    }

    // An event posted while change k runs is handled before change k + 2 lands: the UI thread
    // does not carry out one worker's changes back to back while its own events wait.
    void theUiThreadHandlesItsEventsBetweenTwoChanges()
    {
        class Recorder : public QObject {
        public:
            explicit Recorder(std::vector<int>& log) : log_(log) {}
            bool event(QEvent* e) override
            {
                if (e->type() < QEvent::User)
                    return QObject::event(e);
                log_.push_back(-(e->type() - QEvent::User) - 1);  // the event of change k is -k - 1
                return true;
            }
            std::vector<int>& log_;
        };
        std::vector<int> log, landed;
        Recorder recorder(log);
        auto* worker = new Counter(50, landed);
        worker->duringChange = [&](int k) {
            log.push_back(k);
            QCoreApplication::postEvent(&recorder, new QEvent(QEvent::Type(QEvent::User + k)));
        };
        worker->FreeOnTerminate = true;
        worker->Resume();
        WAIT_FOR(log.size() == 100);
        for (int k = 0; k + 2 < 50; ++k) {
            const auto at = [&](int entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
            QVERIFY2(at(-k - 1) < at(k + 2), qPrintable(QString("the event of change %1 waited past change %2").arg(k).arg(k + 2)));
        }
    }

    void aHeldThreadStopsBeforeItsNextChangeAndGoesOnWithoutGap()
    {
        std::vector<int> landed;
        const int total = 20000;
        TWeak<Counter> worker = new Counter(total, landed);
        worker->FreeOnTerminate = true;
        worker->Resume();
        WAIT_FOR(landed.size() >= 20);

        worker->Suspend();
        const std::size_t atPause = landed.size();
        QVERIFY(worker->Suspended);
        WAIT_FOR(ThreadProbe::Parked(worker));
        ProcessPending();
        QVERIFY2(landed.size() <= atPause + 1, "at most the change under way lands after Suspend");
        QVERIFY(ThreadProbe::Parked(worker));

        worker->Resume();
        QVERIFY(!worker->Suspended);
        WAIT_FOR(!worker);
        QVERIFY2(IsCount(landed, total), "the count went on with the next number, none skipped or repeated");
    }

    void holdsNest()
    {
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(10, landed);  // held once by its creation
        worker->FreeOnTerminate = true;
        worker->Suspend();  // and once more
        worker->Resume();
        WAIT_FOR(ThreadProbe::Parked(worker));
        QVERIFY(worker->Suspended);
        QVERIFY(!worker->started);

        worker->Resume();
        WAIT_FOR(!worker);
        QVERIFY(IsCount(landed, 10));

        // A Resume beyond the last hold changes nothing.
        std::vector<int> more;
        TWeak<Counter> second = new Counter(5, more);
        second->FreeOnTerminate = true;
        second->Resume();
        second->Resume();
        second->Suspend();
        QVERIFY(second->Suspended);
        second->Resume();
        WAIT_FOR(!second);
        QVERIFY(IsCount(more, 5));
    }

    void disposingAHeldThreadEndsItWithoutRunningItAgain_data()
    {
        QTest::addColumn<bool>("resumedFirst");
        QTest::newRow("held since its creation") << false;
        QTest::newRow("suspended while running") << true;
    }
    void disposingAHeldThreadEndsItWithoutRunningItAgain()
    {
        QFETCH(bool, resumedFirst);
        std::vector<int> landed;
        auto* worker = new Counter(1000000, landed);
        if (resumedFirst) {
            worker->Resume();
            WAIT_FOR(landed.size() >= 10);
            worker->Suspend();
        }
        WAIT_FOR(ThreadProbe::Parked(worker));
        const std::size_t atDisposal = landed.size();
        VERIFY_RUNNING_WORKERS(1);
        delete worker;
        VERIFY_RUNNING_WORKERS(0);  // its thread has ended
        ProcessPending();
        QCOMPARE(landed.size(), atDisposal);
    }

    // Disposing of a worker that is not held: it stops at its next change without making it,
    // also when that change is already waiting for the UI thread.
    void disposingARunningThreadEndsIt()
    {
        std::vector<int> landed;
        auto* worker = new Counter(1000000, landed);
        worker->Resume();
        WAIT_FOR(landed.size() >= 10);
        const std::size_t atDisposal = landed.size();
        VERIFY_RUNNING_WORKERS(1);
        delete worker;  // not touching the events: its next change is waiting, or about to
        VERIFY_RUNNING_WORKERS(0);
        ProcessPending();
        QCOMPARE(landed.size(), atDisposal);
    }

    // Deleting a thread that is running between two safe points: it ends before any destructor
    // runs, so Execute never sees its own object half destroyed.
    void deletingARunningThreadEndsItBeforeItsDestructorsRun()
    {
        class Probe : public TThread {
        public:
            Probe(std::atomic<bool>& reached, std::atomic<bool>& destroyed, std::atomic<bool>& sawDestroyed)
                : TThread(true), reached_(reached), destroyed_(destroyed), sawDestroyed_(sawDestroyed)
            {
            }
            ~Probe() override { destroyed_ = true; }

        protected:
            void Execute() override
            {
                UiThread::Perform([] {});
                reached_ = true;
                while (!Terminated) {
                }
                sawDestroyed_ = destroyed_.load();
            }

        private:
            std::atomic<bool>& reached_;
            std::atomic<bool>& destroyed_;
            std::atomic<bool>& sawDestroyed_;
        };
        std::atomic<bool> reached{false}, destroyed{false}, sawDestroyed{false};
        auto* probe = new Probe(reached, destroyed, sawDestroyed);
        probe->Resume();
        WAIT_FOR(reached);
        delete probe;
        QVERIFY(destroyed);
        QVERIFY2(!sawDestroyed, "Execute was still running when the thread's destructor had run");
    }

    void aThreadToldToTerminateIsNotHeld()
    {
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(1000000, landed);
        worker->FreeOnTerminate = true;
        worker->Resume();
        WAIT_FOR(landed.size() >= 10);
        worker->Terminate();
        worker->Suspend();
        QVERIFY(!worker->Suspended);
        WAIT_FOR(!worker);  // it ended instead of waiting for a Resume
    }

    void freeOnTerminateDisposesOfTheThreadAfterOnTerminate()
    {
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(3, landed);
        bool terminatedOnUi = false;
        bool aliveInOnTerminate = false;
        worker->OnTerminate = TNotifyEvent([&](TObject* sender) {
            terminatedOnUi = UiThread::IsCurrent();
            aliveInOnTerminate = sender == worker.get() && worker->FatalException == nullptr;
        });
        worker->FreeOnTerminate = true;
        worker->Resume();
        WAIT_FOR(!worker);
        QVERIFY(terminatedOnUi);
        QVERIFY(aliveInOnTerminate);
        QVERIFY(IsCount(landed, 3));
    }

    void aFailureEscapingExecuteIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("Exception in Execute") << 0 << "The list is full.";
        QTest::newRow("std::bad_alloc in Execute") << 1 << "std::bad_alloc";
        QTest::newRow("Exception in a change, on the UI thread") << 2 << "The text box is gone.";
    }
    void aFailureEscapingExecuteIsShownAndTheProgramGoesOn()
    {
        QFETCH(int, where);
        QFETCH(QString, message);
        MessageBoxWatcher boxes;
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(10, landed);
        if (where == 2)
            worker->duringChange = [](int i) {
                if (i == 3)
                    throw Exception("The text box is gone.");
            };
        else
            worker->beforeChange = [where](int i) {
                if (i == 3)
                    where == 0 ? throw Exception("The list is full.") : throw std::bad_alloc();
            };
        QString fatal;
        worker->OnTerminate = TNotifyEvent([&](TObject* sender) {
            if (const Exception* e = static_cast<TThread*>(sender)->FatalException)
                fatal = QString::fromUtf8(e->Message.c_str());
        });
        worker->FreeOnTerminate = true;
        worker->Resume();

        WAIT_FOR(boxes.boxes.size() == 1);
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(!worker);
        QCOMPARE(fatal, message);
        QCOMPARE(boxes.boxes[0].text, message);
        QCOMPARE(boxes.boxes[0].title, QString::fromUtf8(Application->Title.c_str()));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(landed.size(), std::size_t(where == 2 ? 4 : 3));

        // The program goes on: a new worker runs as usual.
        std::vector<int> next;
        TWeak<Counter> again = new Counter(5, next);
        again->FreeOnTerminate = true;
        again->Resume();
        WAIT_FOR(!again);
        QVERIFY(IsCount(next, 5));
        QCOMPARE(boxes.boxes.size(), 1);
    }

    // Once the message loop has ended, a worker's next change is refused without running, a
    // held worker is released only to end, and the exit processing waits for both.
    void afterTheLoopHasEndedChangesAreRefused()
    {
        std::vector<int> landed, heldLanded;
        auto* running = new Counter(1000000, landed);
        running->FreeOnTerminate = true;
        running->Resume();
        auto* held = new Counter(10, heldLanded);
        held->FreeOnTerminate = true;
        WAIT_FOR(landed.size() >= 10 && ThreadProbe::Parked(held));

        UiThread::Close();
        const std::size_t atClose = landed.size();
        ProcessPending();
        QCOMPARE(landed.size(), atClose);
        VERIFY_RUNNING_WORKERS(2);
        TThread::EndAll();  // joins both and deletes them
        VERIFY_RUNNING_WORKERS(0);
        QCOMPARE(landed.size(), atClose);
        QVERIFY(heldLanded.empty());
    }

    // With a pace, the k-th change of a worker is due k intervals after its first, however
    // late the worker was woken for the ones before: here change 10 is held up on the UI thread
    // for four intervals, and the changes after it keep to the schedule rather than each
    // starting a new interval from its own late start. No change is carried out before it is
    // due. (Where the clock is read it gives lower bounds only, which a busy machine cannot
    // break: how late the worker wakes is the benchmark's figure.)
    void aPaceKeepsASchedule()
    {
        using namespace std::chrono;
        const auto pace = milliseconds(5);
        constexpr int Changes = 30;
        WorkerControl::SetPace(pace);
        std::vector<int> landed;
        std::vector<steady_clock::time_point> due(Changes), carried(Changes);
        TWeak<Counter> worker = new Counter(Changes, landed);
        Counter* counter = worker.get();
        worker->duringChange = [&](int i) {
            carried[i] = steady_clock::now();
            due[i] = ThreadProbe::LastDue(counter);  // the worker waits for this change: it is alive
            while (i == 10 && steady_clock::now() < carried[i] + 4 * pace) {
                // a late change: the UI thread is busy for four intervals
            }
        };
        worker->FreeOnTerminate = true;
        worker->Resume();
        WAIT_FOR(!worker);
        QVERIFY(IsCount(landed, Changes));
        for (int k = 0; k < Changes; ++k) {
            QVERIFY2(due[k] - due[0] == k * pace,
                     qPrintable(QString("change %1 was due %2 us after change 0, not %3 us")
                                    .arg(k).arg(duration_cast<microseconds>(due[k] - due[0]).count())
                                    .arg(duration_cast<microseconds>(k * pace).count())));
            QVERIFY2(carried[k] >= due[k], qPrintable(QString("change %1 was carried out before it was due").arg(k)));
        }
    }

    // After a hold, the schedule starts again from the Resume: the changes go on an interval
    // apart from there, with no burst that makes up for the time held.
    void afterAHoldTheScheduleStartsAgainFromTheResume()
    {
        using namespace std::chrono;
        const auto pace = milliseconds(5);
        constexpr int Changes = 20, HeldBefore = 8;
        WorkerControl::SetPace(pace);
        std::vector<int> landed;
        std::vector<steady_clock::time_point> due(Changes);
        TWeak<Counter> worker = new Counter(Changes, landed);
        Counter* counter = worker.get();
        worker->duringChange = [&](int i) { due[i] = ThreadProbe::LastDue(counter); };
        worker->FreeOnTerminate = true;
        ThreadProbe::SetGate(worker, HeldBefore);
        worker->Resume();
        WAIT_FOR(ThreadProbe::AtGate(worker));
        worker->Suspend();
        ThreadProbe::SetGate(worker, -1);
        WAIT_FOR(ThreadProbe::Parked(worker));
        // Held past the moment the whole run would have been over on its first schedule.
        const steady_clock::time_point firstEnd = due[0] + Changes * pace;
        WAIT_FOR(steady_clock::now() > firstEnd);
        const steady_clock::time_point resumed = steady_clock::now();
        worker->Resume();
        WAIT_FOR(!worker);
        QVERIFY(IsCount(landed, Changes));
        for (int k = 1; k < HeldBefore; ++k)
            QCOMPARE(due[k] - due[0], k * pace);
        QVERIFY2(due[HeldBefore] >= resumed, "the first change after the hold was due before the Resume");
        for (int k = HeldBefore + 1; k < Changes; ++k)
            QVERIFY2(due[k] - due[HeldBefore] == (k - HeldBefore) * pace,
                     qPrintable(QString("change %1 was not due %2 intervals after the Resume").arg(k).arg(k - HeldBefore)));
    }

    // A worker waiting for its next turn, an hour away: a hold, Terminate, disposal or the end
    // of the loop take effect at once, and at most the change under way lands.
    void aWorkerWaitingForItsTurnAnswersAtOnce_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("Suspend") << "Suspend";
        QTest::newRow("Terminate") << "Terminate";
        QTest::newRow("disposal") << "delete";
        QTest::newRow("the end of the loop") << "Close";
    }
    void aWorkerWaitingForItsTurnAnswersAtOnce()
    {
        QFETCH(QString, what);
        WorkerControl::SetPace(std::chrono::hours(1));
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(1000, landed);
        worker->FreeOnTerminate = true;
        worker->Resume();
        WAIT_FOR(landed.size() == 1);  // the first change has no turn to wait for
        if (what == "Suspend") {
            worker->Suspend();
            WAIT_FOR(ThreadProbe::Parked(worker));
            QCOMPARE(landed.size(), std::size_t(1));
            delete worker.get();
        } else if (what == "Terminate") {
            worker->Terminate();
            WAIT_FOR(!worker);  // it ended instead of waiting out its turn
            QVERIFY2(landed.size() <= 2 && IsCount(landed, landed.size()), "at most the change under way landed");
        } else if (what == "delete") {
            delete worker.get();
            QCOMPARE(landed.size(), std::size_t(1));
        } else {
            UiThread::Close();
            TThread::EndAll();
            QCOMPARE(landed.size(), std::size_t(1));
        }
        QVERIFY(!worker);
    }

    // The tests' gate: the worker stops before a given change, exactly there, without being
    // held; a hold, a move of the gate, Terminate and disposal act on it there.
    void aGateStopsAWorkerBeforeAGivenChange_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the gate is removed") << "open";
        QTest::newRow("Terminate, then the gate is removed") << "Terminate";
        QTest::newRow("disposal at the gate") << "delete";
    }
    void aGateStopsAWorkerBeforeAGivenChange()
    {
        QFETCH(QString, then);
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(20, landed);
        worker->FreeOnTerminate = true;
        ThreadProbe::SetGate(worker, 5);
        worker->Resume();
        WAIT_FOR(ThreadProbe::AtGate(worker));
        ProcessPending();
        QVERIFY(IsCount(landed, 5));
        QVERIFY(!worker->Suspended);

        worker->Suspend();  // held there, and back at the gate after Resume
        WAIT_FOR(ThreadProbe::Parked(worker));
        QVERIFY(!ThreadProbe::AtGate(worker));
        worker->Resume();
        WAIT_FOR(ThreadProbe::AtGate(worker));
        ThreadProbe::SetGate(worker, 8);  // moved on: exactly the changes before it land
        WAIT_FOR(landed.size() == 8 && ThreadProbe::AtGate(worker));
        ProcessPending();
        QVERIFY(IsCount(landed, 8));

        if (then == "open") {
            ThreadProbe::SetGate(worker, -1);
            WAIT_FOR(!worker);
            QVERIFY(IsCount(landed, 20));
        } else if (then == "Terminate") {
            worker->Terminate();
            ProcessPending();
            QVERIFY2(ThreadProbe::AtGate(worker), "a worker told to stop passed the gate");
            ThreadProbe::SetGate(worker, -1);
            WAIT_FOR(!worker);
            QVERIFY2(IsCount(landed, 9), "the change it stood at landed, and it ended at its next test of Terminated");
        } else {
            delete worker.get();
            ProcessPending();
            QVERIFY(IsCount(landed, 8));
        }
    }

    void aThreadCreatedRunningStartsOnceItsConstructorHasRun()
    {
        std::vector<int> landed;
        TWeak<Counter> worker = new Counter(4, landed, false);
        worker->FreeOnTerminate = true;
        WAIT_FOR(!worker);
        QVERIFY(IsCount(landed, 4));
    }
};

SAMPLE_TEST_MAIN(ThreadTest)
#include "ThreadTest.moc"
