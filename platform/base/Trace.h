#pragma once
// Trace: what each thread does, written as it happens into a file in the Trace Event Format's
// JSON array form (--trace FILE), which trace viewers open. Off by default: a trace point is
// `if (Trace::On()) ...`, one relaxed load. On, any thread records for itself into a buffer of
// its own, which a writer thread of the trace's empties into the file several times a frame;
// recording never waits for that thread or for the disk (a record that finds its buffer full is
// dropped and counted in the file). Open and Close belong to the process's entry.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace Trace {

inline std::atomic<bool> recording{false};
inline bool On()
{
    return recording.load(std::memory_order_relaxed);
}

// Nanoseconds on the steady clock; every record's time is on it, written in microseconds.
std::int64_t Now();

// One of a record's arguments: a key and a whole number, a truth value, a text, or a time on
// the records' clock (Time), written in microseconds as their times are.
struct Arg {
    enum class Kind { Number, Truth, Text, Time };
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Arg(std::string_view k, T value) : key(k), kind(Kind::Number), number(static_cast<std::int64_t>(value))
    {
    }
    Arg(std::string_view k, bool value) : key(k), kind(Kind::Truth), number(value) {}
    Arg(std::string_view k, std::string_view value) : key(k), kind(Kind::Text), text(value) {}
    Arg(std::string_view k, const char* value) : Arg(k, std::string_view(value)) {}
    static Arg Time(std::string_view k, std::int64_t ns)
    {
        Arg arg(k, ns);
        arg.kind = Kind::Time;
        return arg;
    }

    std::string_view key;
    Kind kind;
    std::int64_t number = 0;
    std::string_view text;
};
using Args = std::initializer_list<Arg>;

// Makes the calling thread's buffer now, if the trace is on, so that its first record later,
// perhaps under a lock another thread waits for, allocates nothing. Open does it for its caller.
void Prepare();

// The calling thread's records. A slice begun must be ended on the same thread, with its name
// (viewers match the two by it); slices on one thread nest. `at` is when it happened.
void Begin(std::string_view name, std::string_view category, std::int64_t at = Now());
void End(std::string_view name, std::string_view category, std::int64_t at = Now());
// A whole slice at once, from `from` to `to`, with its arguments.
void Complete(std::string_view name, std::string_view category, std::int64_t from, std::int64_t to, Args args = {});
// A moment on this thread.
void Instant(std::string_view name, std::string_view category, Args args = {}, std::int64_t at = Now());
// A value that viewers plot over time, one series per name, for the whole process.
void Counter(std::string_view name, std::string_view series, std::int64_t value, std::int64_t at = Now());
// An arrow between threads: it leaves the slice under way on this thread at `at`, and enters
// the slice under way on the thread that records FlowEnd with the same id.
void FlowStart(std::uint64_t id, std::int64_t at = Now());
void FlowEnd(std::uint64_t id, std::int64_t at = Now());

// The process's entry, before any other thread records: starts the trace into the file at
// `path` (made anew), or returns why it cannot. The calling thread's track is named as the
// system names it, else after `program`, which names the process too. A write that fails later
// stops the trace; what it says goes to `report` once (by default, a line on standard error
// that begins with `program`), and the program goes on.
std::string Open(const std::string& path, const std::string& program,
                 std::function<void(const std::string&)> report = {});
// The process's entry, once every other thread has stopped recording: writes what is left and
// the array's end, and closes the file. A trace that ends any other way (the process killed)
// lacks only that end and what its buffers held, at most a few milliseconds' worth.
void Close();

// A slice on the calling thread from here to the end of the scope, if the trace is on where it
// begins; it costs nothing more when the trace is off.
class Slice {
public:
    Slice(std::string_view name, std::string_view category) : on_(On())
    {
        if (on_) {
            name_ = name;
            category_ = category;
            Begin(name_, category_);
        }
    }
    ~Slice()
    {
        if (on_)
            End(name_, category_);
    }
    Slice(const Slice&) = delete;
    Slice& operator=(const Slice&) = delete;

private:
    const bool on_;
    std::string name_;
    std::string_view category_;
};

}  // namespace Trace
