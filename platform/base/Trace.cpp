#include "Trace.h"

#include "TraceSystem.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The file is written in blocks of this size, and no record crosses from one block into the
// next (spaces fill the gap). Linux writes a file a page at a time, and a write cut short, by
// a full disk or by the process being killed in the middle of it, stops at a page's end: the
// file then still ends on a whole record.
constexpr std::size_t Block = 4096;
constexpr std::size_t MaxRecord = 1024;    // a longer record is dropped
constexpr std::size_t MaxText = 160;       // bytes of a name or a text kept; more is cut off
constexpr std::size_t RingBytes = std::size_t(2) << 20;  // each thread's buffer
constexpr std::size_t WriteAt = 256 * 1024;             // the writer writes out at least this often
// How often the writer empties the buffers: several times a frame of a 60 Hz screen, and at
// least once a frame of a 144 Hz one.
constexpr auto WriterTurn = std::chrono::milliseconds(4);

// One thread's records on their way to the writer: a ring of bytes that the thread appends to
// and the writer takes from, each record after its length in two bytes. Neither ever waits for
// the other; a record that does not fit is refused.
class Ring {
public:
    Ring() : bytes_(new char[RingBytes]) {}

    // The recording thread's.
    bool Put(std::string_view record)
    {
        const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
        const std::uint64_t head = head_.load(std::memory_order_acquire);
        if (RingBytes - (tail - head) < record.size() + 2)
            return false;
        const char size[2] = {char(record.size() & 0xff), char(record.size() >> 8)};
        CopyIn(tail, size, 2);
        CopyIn(tail + 2, record.data(), record.size());
        tail_.store(tail + 2 + record.size(), std::memory_order_release);
        return true;
    }

    // The writer's: hands each record to take, oldest first.
    template <class Take>
    void TakeAll(Take take)
    {
        std::uint64_t head = head_.load(std::memory_order_relaxed);
        const std::uint64_t tail = tail_.load(std::memory_order_acquire);
        char record[MaxRecord];
        while (head < tail) {
            unsigned char size[2];
            CopyOut(head, reinterpret_cast<char*>(size), 2);
            const std::size_t length = std::size_t(size[0]) | std::size_t(size[1]) << 8;
            CopyOut(head + 2, record, length);
            head += 2 + length;
            take(std::string_view(record, length));
        }
        head_.store(head, std::memory_order_release);
    }

    bool Empty() const
    {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    void CopyIn(std::uint64_t at, const char* from, std::size_t n)
    {
        const std::size_t offset = std::size_t(at % RingBytes), first = std::min(n, RingBytes - offset);
        std::memcpy(bytes_.get() + offset, from, first);
        std::memcpy(bytes_.get(), from + first, n - first);
    }
    void CopyOut(std::uint64_t at, char* to, std::size_t n) const
    {
        const std::size_t offset = std::size_t(at % RingBytes), first = std::min(n, RingBytes - offset);
        std::memcpy(to, bytes_.get() + offset, first);
        std::memcpy(to + first, bytes_.get(), n - first);
    }

    const std::unique_ptr<char[]> bytes_;
    alignas(64) std::atomic<std::uint64_t> head_{0};  // bytes taken, ever
    alignas(64) std::atomic<std::uint64_t> tail_{0};  // bytes put, ever
};

// What one thread records, and what the writer knows of it.
struct ThreadLog {
    Ring ring;
    std::int64_t pid = 0, tid = 0;
    std::string name;
    int order = 0;                         // its place among the tracks: the opening thread's first
    std::atomic<bool> ended{false};        // the thread has gone: nothing more will come
    std::atomic<std::uint64_t> dropped{0}; // records refused for want of room
    // The writer's own.
    bool announced = false;
    std::uint64_t droppedTold = 0;
};

struct State {
    std::mutex lock;  // guards logs, open, stopping and the counts; never held while writing
    std::condition_variable wake;
    std::vector<std::shared_ptr<ThreadLog>> logs;
    bool open = false;
    bool stopping = false;
    int tracks = 0;
    std::atomic<std::uint64_t> generation{0};  // one more for each Open and each Close
    std::int64_t pid = 0, opener = 0;
    std::string path, program;
    std::function<void(const std::string&)> report;
    std::thread writer;
    // The writer's own while it runs; Open's before and Close's after.
    std::FILE* file = nullptr;
    std::vector<char> out;       // records not yet written
    std::uint64_t length = 0;    // the file's length once `out` has been written
    bool first = true;           // no record yet: the next one needs no comma before it
    bool failed = false;
};

State& S()
{
    static State state;
    return state;
}

// The calling thread's log for the trace that is open, made at its first record.
struct Local {
    std::shared_ptr<ThreadLog> log;
    std::uint64_t generation = 0;
    ~Local()
    {
        if (log)
            log->ended.store(true, std::memory_order_release);
    }
};
thread_local Local local;

ThreadLog* Mine()
{
    State& s = S();
    const std::uint64_t generation = s.generation.load(std::memory_order_acquire);
    if (local.log && local.generation == generation)
        return local.log.get();
    if (local.log) {
        local.log->ended.store(true, std::memory_order_release);
        local.log.reset();
    }
    auto log = std::make_shared<ThreadLog>();
    log->tid = SystemThreadId();
    log->name = SystemThreadName();
    std::lock_guard guard(s.lock);
    if (!s.open || s.generation.load(std::memory_order_relaxed) != generation)
        return nullptr;
    log->pid = s.pid;
    log->order = log->tid == s.opener ? 0 : ++s.tracks;
    if (log->name.empty())
        log->name = log->tid == s.opener ? s.program : "thread " + std::to_string(log->tid);
    s.logs.push_back(log);
    local.log = std::move(log);
    local.generation = generation;
    return local.log.get();
}

// One record's text, as JSON. Too long, it is marked full and not recorded.
class Record {
public:
    Record& Raw(std::string_view s)
    {
        if (s.size() > MaxRecord - size_) {
            full_ = true;
            return *this;
        }
        std::memcpy(text_ + size_, s.data(), s.size());
        size_ += s.size();
        return *this;
    }
    Record& Number(std::int64_t value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return Raw(std::string_view(digits, std::size_t(end - digits)));
    }
    // Nanoseconds, written in microseconds to the nanosecond.
    Record& Micros(std::int64_t ns)
    {
        if (ns < 0)
            ns = 0;
        Number(ns / 1000);
        const int rest = int(ns % 1000);
        const char fraction[4] = {'.', char('0' + rest / 100), char('0' + rest / 10 % 10), char('0' + rest % 10)};
        return Raw(std::string_view(fraction, 4));
    }
    // A JSON string: valid UTF-8 (a byte that is not becomes U+FFFD), cut after MaxText bytes.
    Record& Quoted(std::string_view s)
    {
        Raw("\"");
        std::size_t i = 0;
        while (i < s.size() && !full_) {
            if (i >= MaxText) {
                Raw("\xE2\x80\xA6");  // …
                break;
            }
            std::size_t plain = i;  // a run of bytes that stand as they are, written at once
            while (plain < s.size() && plain < MaxText && Plain(static_cast<unsigned char>(s[plain])))
                ++plain;
            if (plain > i) {
                Raw(s.substr(i, plain - i));
                i = plain;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                const char escaped[2] = {'\\', char(c)};
                Raw(std::string_view(escaped, 2));
                ++i;
            } else if (c < 0x20) {
                const char hex[] = "0123456789abcdef";
                const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                Raw(std::string_view(escaped, 6));
                ++i;
            } else {
                const std::size_t n = Utf8Length(s.substr(i));
                Raw(n ? s.substr(i, n) : std::string_view("\xEF\xBF\xBD"));
                i += n ? n : 1;
            }
        }
        return Raw("\"");
    }
    Record& Head(char phase, std::string_view name, std::string_view category, std::int64_t at, const ThreadLog& log)
    {
        Raw("{\"name\":").Quoted(name);
        if (!category.empty())
            Raw(",\"cat\":").Quoted(category);
        const char ph[] = {',', '"', 'p', 'h', '"', ':', '"', phase, '"'};
        Raw(std::string_view(ph, sizeof ph)).Raw(",\"ts\":").Micros(at);
        return Raw(",\"pid\":").Number(log.pid).Raw(",\"tid\":").Number(log.tid);
    }
    Record& Arguments(Trace::Args args)
    {
        if (args.size() == 0)
            return *this;
        const char* comma = ",\"args\":{";
        for (const Trace::Arg& arg : args) {
            Raw(comma).Quoted(arg.key).Raw(":");
            comma = ",";
            if (arg.kind == Trace::Arg::Kind::Number)
                Number(arg.number);
            else if (arg.kind == Trace::Arg::Kind::Truth)
                Raw(arg.number ? "true" : "false");
            else if (arg.kind == Trace::Arg::Kind::Time)
                Micros(arg.number);
            else
                Quoted(arg.text);
        }
        return Raw("}");
    }
    Record& Close() { return Raw("}"); }

    bool Full() const { return full_; }
    std::string_view Text() const { return std::string_view(text_, size_); }

private:
    static bool Plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }
    // The length of the well-formed UTF-8 sequence at the start of s, or 0.
    static std::size_t Utf8Length(std::string_view s)
    {
        const unsigned char c = static_cast<unsigned char>(s[0]);
        const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (n == 0 || s.size() < n)
            return 0;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80)
                return 0;
        const unsigned char d = static_cast<unsigned char>(s[1]);
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
            return 0;  // overlong, a surrogate, or beyond U+10FFFF
        return n;
    }

    char text_[MaxRecord];
    std::size_t size_ = 0;
    bool full_ = false;
};

void Keep(ThreadLog& log, const Record& record)
{
    if (record.Full() || !log.ring.Put(record.Text()))
        log.dropped.fetch_add(1, std::memory_order_relaxed);
}

// ---- The writer

void Failed(State& s, int error)
{
    s.failed = true;
    Trace::recording.store(false, std::memory_order_relaxed);
    s.out.clear();
    s.report("could not write the trace to " + s.path + ": " + std::strerror(error) +
             "; the trace stops here, and the program goes on");
}

void WriteOut(State& s)
{
    if (s.failed || s.out.empty())
        return;
    errno = 0;
    if (std::fwrite(s.out.data(), 1, s.out.size(), s.file) != s.out.size())
        return Failed(s, errno ? errno : EIO);
    s.out.clear();
}

// Appends a record to what is to be written, behind a comma, within one block of the file.
void Put(State& s, std::string_view record)
{
    if (s.failed)
        return;
    const std::size_t separator = s.first ? 0 : 2;
    const std::size_t used = std::size_t(s.length % Block);
    if (used + separator + record.size() > Block) {
        s.out.insert(s.out.end(), Block - used - 1, ' ');
        s.out.push_back('\n');
        s.length += Block - used;
    }
    if (!s.first)
        s.out.insert(s.out.end(), {',', '\n'});
    s.out.insert(s.out.end(), record.begin(), record.end());
    s.length += separator + record.size();
    s.first = false;
    if (s.out.size() >= WriteAt)
        WriteOut(s);
}

void Metadata(State& s, const ThreadLog& log, std::string_view what, std::string_view key, const Trace::Arg& value)
{
    Record r;
    r.Raw("{\"name\":").Quoted(what).Raw(",\"ph\":\"M\",\"pid\":").Number(log.pid).Raw(",\"tid\":").Number(log.tid);
    r.Raw(",\"args\":{").Quoted(key).Raw(":");
    if (value.kind == Trace::Arg::Kind::Text)
        r.Quoted(value.text);
    else
        r.Number(value.number);
    Put(s, r.Raw("}}").Text());
}

void TakeFrom(State& s, ThreadLog& log)
{
    if (!log.announced) {
        Metadata(s, log, "thread_name", "name", Trace::Arg("name", std::string_view(log.name)));
        Metadata(s, log, "thread_sort_index", "sort_index", Trace::Arg("sort_index", log.order));
        log.announced = true;
    }
    log.ring.TakeAll([&](std::string_view record) { Put(s, record); });
    const std::uint64_t dropped = log.dropped.load(std::memory_order_relaxed);
    if (dropped != log.droppedTold) {
        Record r;
        r.Head('i', "trace: records lost", "trace", Trace::Now(), log).Raw(",\"s\":\"t\"");
        Put(s, r.Arguments({{"count", dropped - log.droppedTold}}).Close().Text());
        log.droppedTold = dropped;
    }
}

void Writer()
{
    State& s = S();
    FailBrokenPipeWrites();
    std::unique_lock guard(s.lock);
    for (;;) {
        const bool last = s.wake.wait_for(guard, WriterTurn, [&] { return s.stopping; });
        const std::vector<std::shared_ptr<ThreadLog>> logs = s.logs;
        guard.unlock();
        for (const auto& log : logs)
            TakeFrom(s, *log);
        WriteOut(s);
        guard.lock();
        std::erase_if(s.logs, [](const std::shared_ptr<ThreadLog>& log) {
            return log->ended.load(std::memory_order_acquire) && log->ring.Empty() &&
                   log->dropped.load(std::memory_order_relaxed) == log->droppedTold;
        });
        if (last)
            return;
    }
}

}  // namespace

namespace Trace {

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Prepare()
{
    if (On())
        Mine();
}

void Begin(std::string_view name, std::string_view category, std::int64_t at)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        Keep(*log, r.Head('B', name, category, at, *log).Close());
    }
}

void End(std::string_view name, std::string_view category, std::int64_t at)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        Keep(*log, r.Head('E', name, category, at, *log).Close());
    }
}

void Complete(std::string_view name, std::string_view category, std::int64_t from, std::int64_t to, Args args)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        r.Head('X', name, category, from, *log).Raw(",\"dur\":").Micros(std::max<std::int64_t>(to - from, 0));
        Keep(*log, r.Arguments(args).Close());
    }
}

void Instant(std::string_view name, std::string_view category, Args args, std::int64_t at)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        r.Head('i', name, category, at, *log).Raw(",\"s\":\"t\"");
        Keep(*log, r.Arguments(args).Close());
    }
}

void Counter(std::string_view name, std::string_view series, std::int64_t value, std::int64_t at)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        r.Head('C', name, {}, at, *log);
        Keep(*log, r.Arguments({{series, value}}).Close());
    }
}

void FlowStart(std::uint64_t id, std::int64_t at)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        r.Head('s', "hand-off", "hand-off", at, *log).Raw(",\"id\":").Number(std::int64_t(id));
        Keep(*log, r.Close());
    }
}

void FlowEnd(std::uint64_t id, std::int64_t at)
{
    if (ThreadLog* log = Mine()) {
        Record r;
        r.Head('f', "hand-off", "hand-off", at, *log).Raw(",\"bp\":\"e\",\"id\":").Number(std::int64_t(id));
        Keep(*log, r.Close());
    }
}

std::string Open(const std::string& path, const std::string& program, std::function<void(const std::string&)> report)
{
    State& s = S();
    if (s.file)
        return "a trace is being written already";
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno ? errno : EIO);
    std::setvbuf(file, nullptr, _IONBF, 0);  // each write goes to the file as it is made

    s.file = file;
    s.path = path;
    s.program = program;
    s.report = report ? std::move(report)
                      : [program](const std::string& message) {
                            std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
                        };
    s.pid = SystemProcessId();
    s.opener = SystemThreadId();
    s.out.assign({'[', '\n'});
    s.length = 2;
    s.first = true;
    s.failed = false;
    ThreadLog process;
    process.pid = s.pid;
    process.tid = s.opener;
    Metadata(s, process, "process_name", "name", Arg("name", std::string_view(program)));
    {
        std::lock_guard guard(s.lock);
        s.open = true;
        s.stopping = false;
        s.tracks = 0;
        s.generation.fetch_add(1, std::memory_order_release);
    }
    s.writer = std::thread(Writer);
    recording.store(true, std::memory_order_release);
    Prepare();
    return {};
}

void Close()
{
    State& s = S();
    if (!s.file)
        return;
    recording.store(false, std::memory_order_relaxed);
    {
        std::lock_guard guard(s.lock);
        s.stopping = true;
    }
    s.wake.notify_all();
    s.writer.join();
    {
        std::lock_guard guard(s.lock);
        s.open = false;
        s.logs.clear();
        s.generation.fetch_add(1, std::memory_order_release);
    }
    if (!s.failed) {
        s.out.insert(s.out.end(), {'\n', ']', '\n'});
        WriteOut(s);
    }
    const int closed = std::fclose(s.file);
    const int error = errno;
    s.file = nullptr;
    if (closed != 0 && !s.failed)
        Failed(s, error);
    s.report = nullptr;
}

}  // namespace Trace
