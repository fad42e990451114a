// bench-reader: the screen reader of the benchmark's screen-reader figure. It asks what a
// screen reader asks over AT-SPI, the desktop's accessibility bus: the enabled state of each
// of a window's four buttons, one GetState call after the other, every 5 ms, and notes when
// each round of four calls began and how long it took to be answered. The first round comes
// at a random moment within the first 5 ms, so that the rounds fall on every part of what the
// application does alike, not always on what it does as it is told to begin.
//
// It talks D-Bus through libdbus's blocking calls on its one thread, with no accessibility
// library and no event loop in between, so that what it measures is the bus and the
// application answering, not a client library's caches or thread hand-offs. To show the
// bus's own share it asks two other parties the same rounds (four Pings each): the bus daemon
// itself, and a bare client on the bus that answers at once (a thread of this process on a
// connection of its own), which is the bus's round trip to an application and back.
//
// Started by the benchmark on the session bus whose accessibility bus the benchmark's
// application is on. It finds the application by name and in it the windows by their titles,
// says "ready", and then takes commands on its standard input, one a line:
//   ask <title>   rounds of questions to that window's buttons, every 5 ms, until stop
//   ask daemon    the same rounds asked of the bus daemon
//   ask bus       the same rounds asked of the bare client
//   stop          prints "answers" and each round's time in ms, "starts" and when each round
//                 began (ms on the system's monotonic clock), "flags" and the buttons' last
//                 states (1 enabled, 0 disabled), and "done"
//   quit          ends it, as the end of its input does
// Usage: bench-reader <application name> <window title>...

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Interval = std::chrono::milliseconds(5);
constexpr int CallTimeoutMs = 10000;

const std::vector<std::string> Captions = {"開始", "中止", "一時停止", "再開"};
const char* const Accessible = "org.a11y.atspi.Accessible";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench-reader: %s\n", what.c_str());
    std::exit(1);
}

struct Object {
    std::string service, path;
};

// A method's reply; the message is released with it.
class Reply {
public:
    explicit Reply(DBusMessage* message) : message_(message) { dbus_message_iter_init(message_, &iter_); }
    ~Reply() { dbus_message_unref(message_); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    DBusMessageIter* Iter() { return &iter_; }

private:
    DBusMessage* message_;
    DBusMessageIter iter_;
};

// A blocking call, with string arguments only.
Reply Call(DBusConnection* bus, const Object& o, const char* interface, const char* method,
           const std::vector<const char*>& arguments = {})
{
    DBusMessage* call = dbus_message_new_method_call(o.service.c_str(), o.path.c_str(), interface, method);
    if (!call)
        Fail("out of memory");
    for (const char* argument : arguments)
        dbus_message_append_args(call, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, CallTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply)
        Fail(std::string(method) + " on " + o.service + o.path + ": " + error.message);
    return Reply(reply);
}

std::string String(DBusMessageIter* iter)
{
    if (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iter, &inner);
        return String(&inner);
    }
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRING)
        Fail("a reply held no text where one was expected");
    const char* text = nullptr;
    dbus_message_iter_get_basic(iter, &text);
    return text;
}

std::vector<Object> Children(DBusConnection* bus, const Object& o)
{
    Reply reply = Call(bus, o, Accessible, "GetChildren");
    std::vector<Object> children;
    DBusMessageIter list, entry;
    dbus_message_iter_recurse(reply.Iter(), &list);
    while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT) {
        dbus_message_iter_recurse(&list, &entry);
        const char *service = nullptr, *path = nullptr;
        dbus_message_iter_get_basic(&entry, &service);
        dbus_message_iter_next(&entry);
        dbus_message_iter_get_basic(&entry, &path);
        children.push_back({service, path});
        dbus_message_iter_next(&list);
    }
    return children;
}

std::string Name(DBusConnection* bus, const Object& o)
{
    Reply reply = Call(bus, o, "org.freedesktop.DBus.Properties", "Get", {Accessible, "Name"});
    return String(reply.Iter());
}

std::string RoleName(DBusConnection* bus, const Object& o)
{
    Reply reply = Call(bus, o, Accessible, "GetRoleName");
    return String(reply.Iter());
}

// Whether the object is enabled: AT-SPI's state set is a bit field in 32-bit words, in which
// ENABLED is bit 8 and SENSITIVE bit 24, both set for a control a person can use.
bool Enabled(DBusConnection* bus, const Object& o)
{
    Reply reply = Call(bus, o, Accessible, "GetState");
    DBusMessageIter words;
    dbus_message_iter_recurse(reply.Iter(), &words);
    if (dbus_message_iter_get_arg_type(&words) != DBUS_TYPE_UINT32)
        Fail("GetState answered no state set");
    dbus_uint32_t word = 0;
    dbus_message_iter_get_basic(&words, &word);
    return (word & (1u << 8)) && (word & (1u << 24));
}

void FindButtons(DBusConnection* bus, const Object& o, std::map<std::string, Object>& found)
{
    for (const Object& child : Children(bus, o)) {
        if (RoleName(bus, child) == "push button")
            found.emplace(Name(bus, child), child);
        FindButtons(bus, child, found);
    }
}

// The application's windows by title, each with its four buttons in caption order; empty
// until the application and all of them are on the bus.
std::map<std::string, std::vector<Object>> FindWindows(DBusConnection* bus, const std::string& application,
                                                       const std::vector<std::string>& titles)
{
    const Object registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    for (const Object& app : Children(bus, registry)) {
        if (Name(bus, app) != application)
            continue;
        std::map<std::string, std::vector<Object>> windows;
        for (const Object& window : Children(bus, app)) {
            const std::string title = Name(bus, window);
            if (std::find(titles.begin(), titles.end(), title) == titles.end())
                continue;
            std::map<std::string, Object> buttons;
            FindButtons(bus, window, buttons);
            for (const std::string& caption : Captions)
                if (buttons.count(caption))
                    windows[title].push_back(buttons[caption]);
        }
        bool complete = true;
        for (const std::string& title : titles)
            complete = complete && windows[title].size() == Captions.size();
        if (complete)
            return windows;
    }
    return {};
}

DBusConnection* AccessibilityBus()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* session = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (!session)
        Fail(std::string("no session bus: ") + error.message);
    Reply reply = Call(session, {"org.a11y.Bus", "/org/a11y/bus"}, "org.a11y.Bus", "GetAddress");
    const std::string address = String(reply.Iter());
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    if (!bus || !dbus_bus_register(bus, &error))
        Fail("could not join the accessibility bus at " + address + ": " + error.message);
    return bus;
}

// Lines from standard input, without waiting for one longer than until.
class Commands {
public:
    // The next whole line, or an empty string if none has come by then.
    std::string Next(Clock::time_point until)
    {
        while (true) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            // To the microsecond: a wait in whole milliseconds would begin rounds early.
            const long long left = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count());
            const timespec timeout{time_t(left / 1000000000), long(left % 1000000000)};
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (ppoll(&in, 1, &timeout, nullptr) <= 0)
                return {};
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0)
                std::exit(0);  // the benchmark has gone
            buffer_.append(chunk, std::size_t(n));
        }
    }

private:
    std::string buffer_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        Fail("usage: bench-reader <application name> <window title>...");
    const std::string application = argv[1];
    const std::vector<std::string> titles(argv + 2, argv + argc);
    DBusConnection* bus = AccessibilityBus();

    // The application joins the bus, and builds its tree, shortly after it has started.
    std::map<std::string, std::vector<Object>> windows;
    for (const auto giveUp = Clock::now() + std::chrono::seconds(30); windows.empty();) {
        if (Clock::now() > giveUp)
            Fail("no application '" + application + "' with its windows and their buttons on the accessibility bus");
        windows = FindWindows(bus, application, titles);
        if (windows.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const Object daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus"};
    // The bare client: libdbus answers Ping itself as it dispatches a connection's messages.
    DBusConnection* bare = AccessibilityBus();
    const Object client{dbus_bus_get_unique_name(bare), "/"};
    std::thread([bare] {
        while (dbus_connection_read_write_dispatch(bare, -1)) {
        }
    }).detach();
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> firstRoundMicroseconds(0, int(std::chrono::microseconds(Interval).count()));
    std::printf("ready\n");
    std::fflush(stdout);

    Commands commands;
    for (std::string command; (command = commands.Next(Clock::now() + std::chrono::hours(1))) != "quit";) {
        if (command.empty())
            continue;
        if (command.rfind("ask ", 0) != 0)
            Fail("unknown command: " + command);
        const std::string target = command.substr(4);
        const bool toBus = target == "daemon" || target == "bus";
        if (!toBus && !windows.count(target))
            Fail("no window " + target);
        const std::vector<Object> buttons =
            toBus ? std::vector<Object>(4, target == "daemon" ? daemon : client) : windows[target];
        std::printf("asking\n");
        std::fflush(stdout);

        std::vector<double> answers, starts;
        std::string flags;
        for (Clock::time_point next = Clock::now() + std::chrono::microseconds(firstRoundMicroseconds(random));;) {
            const std::string line = commands.Next(next);
            if (line == "stop")
                break;
            if (!line.empty())
                Fail("unexpected command while asking: " + line);
            const Clock::time_point start = Clock::now();
            flags.clear();
            for (const Object& button : buttons) {
                if (toBus)
                    Call(bus, button, "org.freedesktop.DBus.Peer", "Ping");
                else
                    flags += Enabled(bus, button) ? '1' : '0';
            }
            const Clock::time_point end = Clock::now();
            answers.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            starts.push_back(std::chrono::duration<double, std::milli>(start.time_since_epoch()).count());
            // Every 5 ms from one round's start to the next; a round answered later than
            // that is followed at once, not by a burst that catches up.
            next = std::max(start + Interval, end);
        }
        std::printf("answers");
        for (double a : answers)
            std::printf(" %.4f", a);
        std::printf("\nstarts");
        for (double s : starts)
            std::printf(" %.4f", s);
        std::printf("\nflags %s\ndone\n", toBus ? "-" : flags.c_str());
        std::fflush(stdout);
    }
    return 0;
}
