// A small X session manager (XSMP, on libSM and libICE) for the session test: programs started
// with its SESSION_MANAGER register with it, and it sends them the session's messages when it
// is told to, as a desktop's session manager does at a checkpoint, a log-off and its end.
//
// Usage: test-session-manager, with ICEAUTHORITY naming a file of the test's own. It writes a
// fresh MIT-MAGIC-COOKIE-1 for its sockets there (it refuses to start without ICEAUTHORITY,
// so that it never touches ~/.ICEauthority), then reports "listening <SESSION_MANAGER>".
//
// Commands on standard input, one a line, each sent to every registered client:
//   save-yourself <local|global|both> <shutdown 0|1> <none|errors|any>
//   shutdown-cancelled | save-complete | die
//   ping                 "pong" once every client has answered an ICE ping, that is once it
//                        has handled every message sent to it before
//   quit                 (or the end of standard input)
// Reports on standard output, one a line, as they happen:
//   listening <ids> | registered <client id> | save-yourself-done <1|0> |
//   interact-request <normal|errors> (granted at once) | interact-done <cancel 1|0> |
//   connection-closed | connection-lost | pong | error <text>
// Exit code 0 after quit, 1 on a failure to start.

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// libICE's transport layer: leaves a kind of socket out of IceListenForConnections.
extern "C" int _IceTransNoListen(const char* protocol);

namespace {

struct Client {
    SmsConn sms = nullptr;
    bool registered = false;
};

std::map<IceConn, Client> clients;  // every open ICE connection, with its XSMP client once set up
int pingsOutstanding = 0;

void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The client's connection goes: its XSMP state first, then the ICE connection.
void Drop(IceConn ice)
{
    const auto it = clients.find(ice);
    if (it == clients.end())
        return;
    if (it->second.sms)
        SmsCleanUp(it->second.sms);
    clients.erase(it);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

Status RegisterClient(SmsConn sms, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(sms);
    if (!id)
        return 0;
    SmsRegisterClientReply(sms, id);
    clients[SmsGetIceConnection(sms)].registered = true;
    Report(std::string("registered ") + id);
    std::free(id);
    return 1;
}

void InteractRequest(SmsConn sms, SmPointer, int dialogType)
{
    Report(std::string("interact-request ") + (dialogType == SmDialogError ? "errors" : "normal"));
    SmsInteract(sms);
}

void InteractDone(SmsConn, SmPointer, Bool cancelShutdown)
{
    Report("interact-done " + std::to_string(cancelShutdown ? 1 : 0));
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
    // A client's own request for a save: this manager only saves when it is told to.
}

void SaveYourselfPhase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);  // no other client waits for phase 1 here
}

void SaveYourselfDone(SmsConn, SmPointer, Bool success)
{
    Report("save-yourself-done " + std::to_string(success ? 1 : 0));
}

void CloseConnection(SmsConn sms, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    Report("connection-closed");
    Drop(SmsGetIceConnection(sms));
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

Status NewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    clients[SmsGetIceConnection(sms)].sms = sms;
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

void PingReply(IceConn, IcePointer)
{
    if (--pingsOutstanding == 0)
        Report("pong");
}

// A lost client is reported by the loop; libICE's default handler would exit the manager.
void IoError(IceConn) {}

// One cookie for every listening socket, for the ICE connection and the XSMP protocol on it,
// in the file the clients read (ICEAUTHORITY) and in the manager's own table.
bool WriteAuthority(int count, IceListenObj* listeners, std::string& error)
{
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listeners[i]);
        ids.emplace_back(id);
        std::free(id);
    }
    char* cookie = IceGenerateMagicCookie(16);
    char cookieName[] = "MIT-MAGIC-COOKIE-1";
    std::vector<IceAuthDataEntry> entries;
    for (std::string& id : ids)
        for (const char* protocol : {"ICE", "XSMP"})
            entries.push_back({const_cast<char*>(protocol), id.data(), cookieName, 16, cookie});

    const char* file = IceAuthFileName();
    if (IceLockAuthFile(file, 10, 2, 600) != IceAuthLockSuccess) {
        error = std::string("cannot lock ") + file;
        std::free(cookie);
        return false;
    }
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);  // the cookie is a secret
    std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    bool written = out != nullptr;
    for (const IceAuthDataEntry& data : entries) {
        IceAuthFileEntry entry{};
        entry.protocol_name = data.protocol_name;
        entry.network_id = data.network_id;
        entry.auth_name = data.auth_name;
        entry.auth_data_length = data.auth_data_length;
        entry.auth_data = data.auth_data;
        written = written && IceWriteAuthFileEntry(out, &entry);
    }
    if (out && std::fclose(out) != 0)
        written = false;
    IceUnlockAuthFile(file);
    if (written)
        IceSetPaAuthData(static_cast<int>(entries.size()), entries.data());  // libICE keeps copies
    else
        error = std::string("cannot write ") + file;
    std::free(cookie);
    return written;
}

void Command(const std::string& line, bool& quit)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::vector<SmsConn> registered;
    for (const auto& [ice, client] : clients)
        if (client.registered)
            registered.push_back(client.sms);

    if (verb == "save-yourself") {
        std::string type, style;
        int shutdown = -1;
        words >> type >> shutdown >> style;
        const std::map<std::string, int> types{{"local", SmSaveLocal}, {"global", SmSaveGlobal}, {"both", SmSaveBoth}};
        const std::map<std::string, int> styles{
            {"none", SmInteractStyleNone}, {"errors", SmInteractStyleErrors}, {"any", SmInteractStyleAny}};
        if (!types.count(type) || !styles.count(style) || (shutdown != 0 && shutdown != 1)) {
            Report("error bad command: " + line);
            return;
        }
        for (SmsConn sms : registered)
            SmsSaveYourself(sms, types.at(type), shutdown, styles.at(style), False);
    } else if (verb == "shutdown-cancelled") {
        for (SmsConn sms : registered)
            SmsShutdownCancelled(sms);
    } else if (verb == "save-complete") {
        for (SmsConn sms : registered)
            SmsSaveComplete(sms);
    } else if (verb == "die") {
        for (SmsConn sms : registered)
            SmsDie(sms);
    } else if (verb == "ping") {
        pingsOutstanding = 0;
        for (const auto& entry : clients)
            if (IcePing(entry.first, PingReply, nullptr))
                ++pingsOutstanding;
        if (pingsOutstanding == 0)
            Report("pong");
    } else if (verb == "quit") {
        quit = true;
    } else if (!verb.empty()) {
        Report("error bad command: " + line);
    }
}

}  // namespace

int main()
{
    if (!std::getenv("ICEAUTHORITY")) {
        std::fprintf(stderr, "test-session-manager: ICEAUTHORITY must name the test's own file\n");
        return 1;
    }
    char error[256] = "";
    if (!SmsInitialize("thread-sample tests", "1.0", NewClient, nullptr, nullptr, sizeof error, error)) {
        std::fprintf(stderr, "test-session-manager: %s\n", error);
        return 1;
    }
    IceSetIOErrorHandler(IoError);
    // Local sockets only, as desktop session managers listen: no TCP port is opened.
    _IceTransNoListen("tcp");
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "test-session-manager: %s\n", error);
        return 1;
    }
    std::string failure;
    if (!WriteAuthority(count, listeners, failure)) {
        std::fprintf(stderr, "test-session-manager: %s\n", failure.c_str());
        return 1;
    }
    std::string ids;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listeners[i]);
        ids += (ids.empty() ? "" : ",") + std::string(id);
        std::free(id);
    }
    Report("listening " + ids);

    std::string input;
    bool quit = false;
    while (!quit) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        std::vector<IceConn> watched;
        for (const auto& entry : clients) {
            fds.push_back({IceConnectionNumber(entry.first), POLLIN, 0});
            watched.push_back(entry.first);
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;

        for (int i = 0; i < count; ++i)
            if (fds[1 + i].revents & POLLIN) {
                IceAcceptStatus status;
                if (IceConn ice = IceAcceptConnection(listeners[i], &status))
                    clients[ice];
            }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (!(fds[1 + count + i].revents & (POLLIN | POLLHUP | POLLERR)) || !clients.count(watched[i]))
                continue;
            IceConn ice = watched[i];
            // A new connection first negotiates ICE itself and then XSMP; both come through here.
            const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
            if (status == IceProcessMessagesIOError) {
                if (clients[ice].registered)
                    Report("connection-lost");
                Drop(ice);
            } else if (status == IceProcessMessagesConnectionClosed) {
                clients.erase(ice);
            } else if (IceConnectionStatus(ice) == IceConnectRejected) {
                Drop(ice);
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; !quit && (end = input.find('\n')) != std::string::npos;) {
                Command(input.substr(0, end), quit);
                input.erase(0, end + 1);
            }
        }
    }
    for (auto it = clients.begin(); it != clients.end(); it = clients.begin())
        Drop(it->first);
    IceFreeListenObjs(count, listeners);
    return 0;
}
