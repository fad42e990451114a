// A seeded random walk through the real window, checked after every step against a small model
// of what its buttons and its list may show.
//
// Each sequence opens the window, takes random steps (clicks on the four buttons, disabled ones
// included; Enter, Space, Tab and Shift+Tab on whatever has the focus; typing and pasting into
// the list; resizing; waits of random length) and ends with a random close request, inside the
// application's own message loop. After the exit processing no worker thread may be left.
//
//   stress_test [--sequences N] [--steps M] [--seed S]
//
// runs N sequences (30 unless told) of M steps (60) with the seeds S, S+1, ... (1, 2, ...); a
// failure prints its seed and its steps, and "--seed <that seed> --sequences 1 --steps M"
// takes the same steps again. It ends with a line that starts PASS or FAIL; an unknown option
// or a value that is not a whole number in range is named, with the usage, and exit code 2.

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include "Form1Flags.h"
#include "SampleForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <stdexcept>

namespace {

// ---- what the window shows

// The numbers in the list, in order. The person's typing holds no digits, so whatever they
// typed falls away here, and so do the lines that hold nothing else.
QStringList Numbers()
{
    QStringList numbers;
    QString digits;
    for (const QChar c : Form1->Memo1->Edit()->toPlainText() + '\n') {
        if (c.isDigit())
            digits += c;
        else if (c == '\n' && !digits.isEmpty()) {
            numbers << digits;
            digits.clear();
        }
    }
    return numbers;
}

TButton* ButtonAt(int i)
{
    TButton* buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4};
    return buttons[i];
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Check(bool ok, const QString& what)
{
    if (!ok)
        throw Failure(what.toStdString());
}

// ---- the model

// What the window's handlers do and what the worker may still do. The flags are what the
// handlers set; a worker that is ending may still apply the rest of its end row, one button at
// a time, and presses land between those changes, so the model keeps the places in the end
// row its next change may be at. Once the worker has gone by itself, its termination handler
// has set the window back to Idle; and whenever no worker is left, the window shows Idle.
class Model {
public:
    enum class Worker { None, Running, Held, Ending };

    // A press, as its handler reacts to it given the flags the person saw.
    void Press(int button, const QString& shown)
    {
        const QStringList numbers = Numbers();
        Sync(shown, numbers);
        if (shown[button] != '1')
            return;  // a disabled button does nothing
        switch (button) {
        case 0:  // Start: a worker still ending is disposed of, and a new run begins
            worker_ = Worker::Running;
            endRow_ = {0};
            endRowLimit_ = 4;
            flags_ = "0110";
            cleared_ = Form1->Memo1->Edit()->document()->isEmpty();
            numbersAtStart_ = numbers;
            seen_ = 0;
            limit_ = -1;
            break;
        case 1:  // Stop
            if (worker_ == Worker::Held)
                Dispose();
            else if (worker_ == Worker::Running)
                worker_ = Worker::Ending;
            if (worker_ == Worker::Ending)
                limit_ = static_cast<int>(numbers.size()) + 1;  // the line under way, no more
            else if (worker_ == Worker::None)
                limit_ = static_cast<int>(numbers.size());
            flags_[0] = '1', flags_[1] = '0', flags_[3] = '0';
            break;
        case 2:  // Pause: a worker told to stop is not held
            if (worker_ == Worker::Running) {
                worker_ = Worker::Held;
                limit_ = static_cast<int>(numbers.size()) + 1;
                // Held at its next change: in its end row, at most the change under way lands.
                endRowLimit_ = numbers.size() == 5001 ? std::min(4, *endRow_.rbegin() + 1) : 0;
            }
            flags_[2] = '0', flags_[3] = '1';
            break;
        case 3:  // Resume
            if (worker_ == Worker::Held) {
                worker_ = Worker::Running;
                limit_ = -1;
                endRowLimit_ = 4;
            }
            flags_[0] = '0', flags_[2] = '1', flags_[3] = '0';
            break;
        }
    }

    // Checks the window after a step; what the worker did meanwhile is inferred from it.
    // Returns how many lines it checked.
    int Observe()
    {
        const QString shown = Flags();
        const QStringList numbers = Numbers();
        const bool alive = Form1->Thread;
        if (!alive && worker_ != Worker::None) {
            // It ended and disposed of itself (the window disposes only of a held worker, and
            // the model sees to those): its count ended on its bound or on its stop, its end
            // row can have landed in full (a held one only if the change under way was its
            // last), and then the termination handler set the buttons back to Idle.
            Check(worker_ == Worker::Ending || numbers.size() == 5001, "the worker ended before its count");
            Check(EndRowMayLand(numbers) && CanReach(4), "the worker went before its end row could have landed");
            Dispose();
            flags_ = "1000";
        }
        Sync(shown, numbers);
        Check(!alive || worker_ != Worker::None, "a disposed worker is still alive");
        Check(alive || shown == "1000", "no worker is left, but the buttons show " + shown);
        CheckLines(numbers);
        return static_cast<int>(numbers.size());
    }

    // A close request: the close query stops an active run, which a disabled Start shows (a
    // worker held or running in its end row after Start was enabled is left alone), and
    // changes no button.
    void Closed(const QString& before)
    {
        Check(Flags() == before, "the close query changed the buttons from " + before + " to " + Flags());
        if (before[0] == '1')
            return;
        if (worker_ == Worker::Held) {
            Check(!Form1->Thread, "the close query left a held worker alive");
            Dispose();
        }
        if (worker_ == Worker::Running)
            worker_ = Worker::Ending;
    }

    // The list became empty: after a Start only the new run's first change empties it.
    void Emptied()
    {
        if (worker_ != Worker::None)
            cleared_ = true;
    }

    Worker worker() const { return worker_; }

private:
    // Whether changes of the end row may land: once the count has ended on its bound or on a
    // stop; a held worker only up to the change that was under way when Pause landed.
    bool EndRowMayLand(const QStringList& numbers) const
    {
        return worker_ == Worker::Ending || (worker_ != Worker::None && numbers.size() == 5001);
    }

    // Whether the end row may have come as far as `place` (how many of its changes landed).
    bool CanReach(int place) const
    {
        const int limit = worker_ == Worker::Held ? endRowLimit_ : 4;
        return !endRow_.empty() && *endRow_.begin() <= place && place <= limit;
    }

    // Brings the flags in line with what is shown, by the end-row changes that may have landed.
    void Sync(const QString& shown, const QStringList& numbers)
    {
        if (!EndRowMayLand(numbers)) {
            Check(shown == flags_, QString("the buttons show %1 where %2 was expected").arg(shown, flags_));
            return;
        }
        std::set<int> possible;
        QString landed = flags_;
        for (int next : endRow_) {
            QString f = flags_;
            for (int j = next; j <= 4 && CanReach(j); ++j) {
                if (j > next)
                    f[j - 1] = j == 1 ? '1' : '0';  // the end row: Start on, then the others off
                if (f == shown) {
                    possible.insert(j);
                    landed = f;
                }
            }
        }
        Check(!possible.empty(), QString("the buttons show %1 where %2 was expected").arg(shown, flags_));
        endRow_ = possible;
        flags_ = landed;
    }

    void Dispose()
    {
        worker_ = Worker::None;
        endRow_ = {};
        endRowLimit_ = 4;
    }

    void CheckLines(const QStringList& numbers)
    {
        if (!cleared_) {
            Check(numbers == numbersAtStart_, "lines changed before the new run emptied the list");
            return;
        }
        for (int i = 0; i < numbers.size(); ++i)
            Check(numbers[i] == QString::number(i),
                  QString("line %1 of the run is '%2' (%3 lines)").arg(i).arg(numbers[i]).arg(numbers.size()));
        Check(numbers.size() <= 5001, "more than 5001 lines");
        Check(numbers.size() >= seen_, "lines went missing");
        seen_ = numbers.size();
        if (limit_ >= 0)
            Check(numbers.size() <= limit_, QString("%1 lines, but at most %2 may land after Pause or Stop")
                                                 .arg(numbers.size()).arg(limit_));
    }

    QString flags_ = "1000";
    Worker worker_ = Worker::None;
    std::set<int> endRow_;  // where the worker's end row may be: 0 none landed .. 4 all
    int endRowLimit_ = 4;   // the furthest a held worker's end row may come
    bool cleared_ = true;   // the latest run has emptied the list (or there has been no run)
    QStringList numbersAtStart_;
    qsizetype seen_ = 0;
    int limit_ = -1;  // the most lines the run may reach, once held or stopped
};

// ---- one sequence

struct Totals {
    long sequences = 0, steps = 0, clicks = 0, keys = 0, edits = 0, resizes = 0, waits = 0, endRowStops = 0, closes = 0;
    long linesChecked = 0;
};

class Sequence {
public:
    Sequence(std::uint64_t seed, int steps, Totals& totals) : random_(seed), steps_(steps), totals_(totals) {}

    // Runs inside the application's message loop; returns what went wrong, if anything.
    QString Run()
    {
        QTextDocument* doc = Form1->Memo1->Edit()->document();
        QObject::connect(doc, &QTextDocument::contentsChanged, doc, [this, doc] {
            if (doc->isEmpty())
                model_.Emptied();
        });
        try {
            for (int i = 0; i < steps_; ++i) {
                Step();
                totals_.linesChecked += model_.Observe();
            }
            Close();
        } catch (const Failure& f) {
            return QString::fromStdString(f.what());
        }
        return {};
    }

    const QStringList& log() const { return log_; }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void Step()
    {
        ++totals_.steps;
        const int kind = Pick(100);
        if (kind < 40)
            Click(Pick(4));
        else if (kind < 55)
            Key();
        else if (kind < 62)
            Edit();
        else if (kind < 66)
            Resize();
        else
            Wait();
    }

    void Click(int button)
    {
        ++totals_.clicks;
        const char* names[] = {"Start", "Stop", "Pause", "Resume"};
        log_ << QString("click %1").arg(names[button]);
        const QString shown = Flags();
        QTest::mouseClick(ButtonAt(button)->Widget(), Qt::LeftButton);
        model_.Press(button, shown);
    }

    void Key()
    {
        ++totals_.keys;
        static const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            bool presses;  // presses the focused button
        } keys[] = {{"Enter", Qt::Key_Return, Qt::NoModifier, true},
                    {"Space", Qt::Key_Space, Qt::NoModifier, true},
                    {"Tab", Qt::Key_Tab, Qt::NoModifier, false},
                    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false},
                    {"Esc", Qt::Key_Escape, Qt::NoModifier, false}};
        const auto& k = keys[Pick(5)];
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : Form1->Window();
        int button = -1;
        for (int i = 0; i < 4; ++i)
            if (focus == ButtonAt(i)->Widget())
                button = i;
        log_ << QString("key %1 on %2").arg(k.name, button >= 0 ? ButtonAt(button)->Name.c_str() : focus->metaObject()->className());
        const QString shown = Flags();
        QTest::keyClick(focus, k.key, k.modifiers);
        if (k.presses && button >= 0)
            model_.Press(button, shown);
    }

    // Typing or pasting letters into the list: never digits, so the run's lines stay readable.
    void Edit()
    {
        ++totals_.edits;
        static const char* words[] = {"abc", "Hello world", "x", "zz top", "typed text"};
        const QString text = words[Pick(5)];
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        if (Pick(2)) {
            log_ << "type '" + text + "'";
            QTest::keyClicks(edit, text);
        } else {
            log_ << "paste '" + text + "'";
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
    }

    void Resize()
    {
        ++totals_.resizes;
        const int w = 60 + Pick(300), h = 60 + Pick(300);
        log_ << QString("resize %1x%2").arg(w).arg(h);
        Form1->Window()->resize(w, h);
        Check(Form1->Memo1->Widget()->geometry() == Described("Memo1").rect, "the list moved on resize");
    }

    void Wait()
    {
        ++totals_.waits;
        const int kind = Pick(5);
        const bool ending = model_.worker() == Model::Worker::Running || model_.worker() == Model::Worker::Ending;
        if (kind == 4 && ending && Form1->Thread) {
            // Into the end row: the worker stops (the tests' gate, not a hold) before one of
            // the four changes of its end row, or, once stopped, before its next change; the
            // steps up to the next wait land there.
            ++totals_.endRowStops;
            const bool stopped = model_.worker() == Model::Worker::Ending;
            const int at = Pick(4);
            log_ << (stopped ? QString("wait until the stopped worker's next change")
                             : QString("wait until end-row change %1").arg(at));
            ThreadProbe::SetGate(Form1->Thread, stopped ? 0 : EndRowChange + at);
            Check(RunUntil([] { return !Form1->Thread || ThreadProbe::AtGate(Form1->Thread); }), "the worker never got there");
            gated_ = true;
            return;
        }
        if (gated_) {
            log_ << "the worker goes on";
            if (Form1->Thread)
                ThreadProbe::SetGate(Form1->Thread, -1);
            gated_ = false;
        }
        if (kind == 0) {
            const int passes = Pick(30);
            log_ << QString("wait %1 passes").arg(passes);
            for (int i = 0; i < passes; ++i)
                QCoreApplication::processEvents();
        } else if (kind == 1 && model_.worker() == Model::Worker::Running) {
            const qsizetype target = Numbers().size() + 1 + Pick(400);
            log_ << QString("wait for %1 lines").arg(target);
            RunUntil([&] { return Form1->Memo1->Edit()->blockCount() >= target || !Form1->Thread; });
        } else if (kind == 2 && model_.worker() == Model::Worker::Held) {
            log_ << "wait until held";
            Check(RunUntil([] { return Form1->Thread && ThreadProbe::Parked(Form1->Thread); }), "the worker was never held");
            ProcessPending();
        } else if (model_.worker() == Model::Worker::Running || model_.worker() == Model::Worker::Ending) {
            log_ << "wait for the worker to end";
            Check(RunUntil([] { return !Form1->Thread; }), "the worker never ended");
        } else {
            log_ << "wait 1 pass";
            QCoreApplication::processEvents();
        }

    }

    // One of the close requests, in whatever state the window is in.
    void Close()
    {
        ++totals_.closes;
        const char* names[] = {"Exit item", "close box", "Close", "end of session"};
        const int which = Pick(4);
        log_ << QString("close by %1").arg(names[which]);
        model_.Observe();
        const QString before = Flags();
        switch (which) {
        case 0: Form1->Exit1->Action()->trigger(); break;
        case 1: Form1->Window()->close(); break;
        case 2: Form1->Close(); break;
        case 3: Application->EndSession(); break;
        }
        model_.Closed(before);
        if (model_.worker() == Model::Worker::Ending)
            Check(Form1->Thread && Form1->Thread->Terminated, "the close query did not tell the running worker to stop");
    }

    std::mt19937_64 random_;
    const int steps_;
    Totals& totals_;
    Model model_;
    QStringList log_;
    bool gated_ = false;  // the worker may be stopped at the tests' gate
};

}  // namespace

int main(int argc, char** argv)
{
    UseTestEnvironment();
    QApplication qt(argc, argv);

    long sequences = 30, steps = 60;
    std::uint64_t seed = 1;
    const auto refuse = [](const std::string& mistake) {
        std::fprintf(stderr, "stress_test: %s\nusage: stress_test [--sequences N] [--steps M] [--seed S]\n",
                     mistake.c_str());
        return 2;
    };
    // A whole number from `least` to `most`, written in decimal digits and nothing else.
    const auto number = [](const char* text, unsigned long long least, unsigned long long most,
                           unsigned long long& value) {
        if (*text < '0' || *text > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        value = std::strtoull(text, &end, 10);
        return errno == 0 && *end == '\0' && value >= least && value <= most;
    };
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag != "--sequences" && flag != "--steps" && flag != "--seed")
            return refuse("unknown option '" + flag + "'");
        if (i + 1 == argc)
            return refuse(flag + " takes a number");
        unsigned long long value = 0;
        if (flag == "--seed") {
            if (!number(argv[i + 1], 0, UINT64_MAX, value))
                return refuse("--seed takes a whole number from 0 up, not '" + std::string(argv[i + 1]) + "'");
            seed = value;
        } else {
            if (!number(argv[i + 1], 1, 1'000'000, value))
                return refuse(flag + " takes a whole number from 1 to 1000000, not '" + std::string(argv[i + 1]) + "'");
            (flag == "--sequences" ? sequences : steps) = static_cast<long>(value);
        }
    }

    Totals totals;
    for (long n = 0; n < sequences; ++n, ++seed) {
        Application = new TApplication;
        Application->CreateForm(&Form1);
        Sequence sequence(seed, static_cast<int>(steps), totals);
        QString failure = "the sequence never ran";
        QTimer::singleShot(0, [&] {
            failure = sequence.Run();
            if (!failure.isEmpty())
                Application->Terminate();
        });
        Application->Run();
        delete Application;  // the exit processing
        Application = nullptr;
        if (failure.isEmpty() && ThreadProbe::RunningCount() != 0)
            failure = QString("%1 worker threads are left after the exit processing").arg(ThreadProbe::RunningCount());
        ++totals.sequences;
        if (!failure.isEmpty()) {
            std::printf("FAIL: seed %llu: %s\nsteps:\n", static_cast<unsigned long long>(seed), qPrintable(failure));
            for (const QString& step : sequence.log())
                std::printf("  %s\n", qPrintable(step));
            std::printf("replay with: --seed %llu --sequences 1 --steps %ld\n", static_cast<unsigned long long>(seed), steps);
            return 1;
        }
    }
    std::printf("PASS: %ld sequences, %ld steps (%ld clicks, %ld keys, %ld typing or pasting, %ld resizes, "
                "%ld waits, %ld of them into the end row), %ld close requests, %ld lines checked\n",
                totals.sequences, totals.steps, totals.clicks, totals.keys, totals.edits, totals.resizes, totals.waits,
                totals.endRowStops, totals.closes, totals.linesChecked);
    return 0;
}
