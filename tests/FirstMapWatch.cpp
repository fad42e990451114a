// Starts the real program on an X desktop with a window manager and watches its window open
// as a person sees it: every place and size the window manager's frame round it takes, from
// the frame's creation until the window has closed again. The frame must be mapped once, at
// its final place and size, and keep them; it is then closed as a taskbar closes it
// (_NET_CLOSE_WINDOW), and the program must end with exit code 0.
//
// Usage: first_map_watch <WxH+X+Y or -> <program> [arguments...]
// The first argument is the frame's expected place and size, or - for "whatever it is mapped
// at". Runs on the display in DISPLAY (tests/e2e/first_map.sh starts one).

#include <xcb/xcb.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
    std::string Text() const
    {
        return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
    }
};

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "FAIL: %s\n", message.c_str());
    std::exit(1);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    if (!reply)
        Fail(std::string("no atom ") + name);
    return reply->atom;
}

// The process that made a window, as it says in _NET_WM_PID; 0 if it does not say.
pid_t WindowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get())));
}

// What happened to the frame, for the failure message.
struct Step {
    std::string what;
    Geometry geometry;
};

std::string History(const std::vector<Step>& steps)
{
    std::string text;
    for (const Step& step : steps)
        text += "\n  " + step.what + " " + step.geometry.Text();
    return text;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <WxH+X+Y or -> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const std::string expected = argv[1];

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        Fail("cannot connect to the X server");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
    const xcb_atom_t closeAtom = Atom(c, "_NET_CLOSE_WINDOW");

    // Told of every top-level window's creation, reparenting, configuration and mapping from
    // before the program starts (the round trip makes sure the server has taken the mask).
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    pid_t program = 0;
    if (posix_spawn(&program, argv[2], nullptr, nullptr, argv + 2, environ) != 0)
        Fail(std::string("cannot start ") + argv[2]);

    std::map<xcb_window_t, Geometry> geometry;  // of the root's children, as last configured
    xcb_window_t client = XCB_NONE, frame = XCB_NONE;
    bool frameMapped = false, clientMapped = false, closeSent = false, closed = false;
    Geometry mappedAt;
    std::vector<Step> steps;

    // Once the window is on screen, framed and mapped inside its frame, it has had its first
    // Expose and whatever the program does on it comes before the close: a taskbar's close.
    const auto closeWhenShown = [&] {
        if (!frameMapped || !clientMapped || closeSent)
            return;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = client;
        message.type = closeAtom;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2;  // from a pager or taskbar
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        closeSent = true;
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (!closed) {
        // Up to the frame's unmap: what the window manager does with it after that is not shown.
        while (const Reply<xcb_generic_event_t> event{closed ? nullptr : xcb_poll_for_event(c)}) {
            if (event->response_type & 0x80)
                continue;  // sent by a client, not by the server: it shows nothing
            switch (event->response_type) {
            case XCB_CREATE_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
                if (e->parent == root)
                    geometry[e->window] = {e->x, e->y, e->width, e->height};
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
                if (e->event != root)
                    break;
                geometry[e->window] = {e->x, e->y, e->width, e->height};
                if (e->window == frame)
                    steps.push_back({frameMapped ? "configured, shown, at" : "configured at", geometry[frame]});
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event.get());
                if (e->event != root || e->parent == root || frame != XCB_NONE || WindowPid(c, e->window, pidAtom) != program)
                    break;
                client = e->window;
                frame = e->parent;
                steps.push_back({"created at", geometry[frame]});
                // The window's own map inside the frame is told to those who watch the window.
                const uint32_t clientEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, client, XCB_CW_EVENT_MASK, &clientEvents);
                const Reply<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, client), nullptr));
                clientMapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
                if (e->window == frame && e->event == root && !frameMapped) {
                    frameMapped = true;
                    mappedAt = geometry[frame];
                    steps.push_back({"mapped at", mappedAt});
                } else if (e->window == client && e->event == client) {
                    clientMapped = true;
                }
                closeWhenShown();
                break;
            }
            case XCB_UNMAP_NOTIFY:
            case XCB_DESTROY_NOTIFY: {
                // Both start with the event's and the window's ids.
                const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get());
                if (e->window == frame && e->event == root && frameMapped) {
                    steps.push_back({"closed at", geometry[frame]});
                    closed = true;
                }
                break;
            }
            default:
                break;
            }
        }
        if (closed)
            break;
        if (xcb_connection_has_error(c))
            Fail("the connection to the X server broke");
        if (!ended && waitpid(program, &status, WNOHANG) == program)
            ended = true;
        if (ended && !closeSent)
            Fail("the program ended before its window was shown; what the frame did:" + History(steps));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            Fail(std::string(frame == XCB_NONE ? "no window of the program was framed"
                             : !frameMapped    ? "the frame was never mapped"
                             : !closeSent      ? "the window was never mapped inside its frame"
                                               : "the window did not close") +
                 " within 60 s; what the frame did:" + History(steps));
        // Events, or a look at the program every 50 ms to see whether it has ended.
        pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }

    // Every place and size shown after the map is the one the window was mapped at.
    for (const Step& step : steps)
        if (step.what.find("shown") != std::string::npos && !(step.geometry == mappedAt))
            Fail("the window was mapped at " + mappedAt.Text() + ", then shown at " + step.geometry.Text() +
                 "; what the frame did:" + History(steps));
    if (expected != "-" && mappedAt.Text() != expected)
        Fail("the window was mapped at " + mappedAt.Text() + ", expected " + expected + "; what the frame did:" +
             History(steps));

    while (!ended) {
        if (waitpid(program, &status, WNOHANG) == program)
            ended = true;
        else if (std::chrono::steady_clock::now() > deadline)
            Fail("the program was still running 60 s after it was started");
        else
            poll(nullptr, 0, 10);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the program ended with " + std::string(WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                                         : "signal " + std::to_string(WTERMSIG(status))));
    xcb_disconnect(c);
    std::printf("PASS: mapped once at %s, shown at nothing else, closed with exit code 0; what the frame did:%s\n",
                mappedAt.Text().c_str(), History(steps).c_str());
    return 0;
}
