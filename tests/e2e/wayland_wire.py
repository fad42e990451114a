#!/usr/bin/python3
# What a Wayland program says to its compositor and hears back, read off the wire: a proxy
# between the two that passes every byte and file descriptor through unchanged and writes
# each message, decoded by the protocols' own descriptions (the XML files of libwayland-dev
# and wayland-protocols), one a line, in a layout of its own:
#
#   -> xdg_toplevel@23.set_app_id("org.example.thread_sample")    a request of the program
#   <- wl_callback@41.done(123456)                                an event of the compositor
#
# Arguments: numbers in decimal, fixed-point numbers as decimals, strings quoted, objects as
# interface@id (nil for none), new objects as "new id interface@id", arrays as array[bytes],
# file descriptors as fd. Messages of interfaces that no installed description knows are left
# out. The end of the connection is a line of its own, "== closed by the program" (or "by the
# compositor"): a client need not send its last requests before it ends (it may end with the
# requests that destroy its window still unsent), and the compositor then takes the end of
# the connection as the end of its objects. The lines of a second connection, if the program
# opens one, begin with "[2] ".
#
# Unlike the library's debug log (WAYLAND_DEBUG), whose layout changes between releases, this
# is read from the protocol itself.
#
# Usage: wayland_wire.py [--delay MS] <log> <command...>
# runs the command as a Wayland client of the compositor named by WAYLAND_DISPLAY, through the
# proxy, and exits with the command's exit code (128 + N when signal N ended it). The
# compositor sees the proxy's process as the client; SIGTERM and SIGINT are passed on. With
# --delay, every message of the compositor's reaches the program MS milliseconds late, in
# order, as from a slow compositor, and is written down when it is passed on; what the program
# never got because it had gone is not written down.

import glob
import os
import selectors
import signal
import socket
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

DESCRIPTIONS = ["/usr/share/wayland/wayland.xml"] + sorted(glob.glob("/usr/share/wayland-protocols/**/*.xml", recursive=True))
MAX_FDS = 253  # the most a Unix socket passes in one message


def load_protocols():
    """interface name -> {"requests": [(name, [(type, interface)])], "events": [...]}"""
    interfaces = {}
    if not os.path.exists(DESCRIPTIONS[0]):
        sys.exit(f"wayland_wire.py: {DESCRIPTIONS[0]} is missing (libwayland-dev)")
    for path in DESCRIPTIONS:
        for interface in ElementTree.parse(path).getroot().iter("interface"):
            messages = {}
            for kind in ("request", "event"):
                messages[kind + "s"] = [
                    (m.get("name"), [(a.get("type"), a.get("interface")) for a in m.iter("arg")])
                    for m in interface.iter(kind)]
            # The first description of a name holds: stable/ comes before staging/ and
            # unstable/, whose old drafts use some of the same names (xdg_surface).
            interfaces.setdefault(interface.get("name"), messages)
    return interfaces


class Connection:
    """One client's connection: the objects it has (id -> interface) and what is still
    undecoded in each direction."""

    def __init__(self, number, client, server, interfaces, log):
        self.prefix = "" if number == 1 else f"[{number}] "
        self.client, self.server = client, server
        self.interfaces, self.log = interfaces, log
        self.objects = {1: "wl_display"}
        self.pending = {"->": b"", "<-": b""}

    def passed(self, direction, data):
        self.pending[direction] += data
        buffer = self.pending[direction]
        while len(buffer) >= 8:
            sender, word = struct.unpack_from("=II", buffer)
            size, opcode = word >> 16, word & 0xFFFF
            if size < 8 or len(buffer) < size:
                break
            try:
                self.message(direction, sender, opcode, buffer[8:size])
            except (struct.error, UnicodeDecodeError):
                # Not what the description says: written down as such, and passed on all the same.
                self.write(f"{direction} {self.objects.get(sender)}@{sender}.#{opcode} undecoded ({size - 8} bytes)")
            buffer = buffer[size:]
        self.pending[direction] = buffer

    def message(self, direction, sender, opcode, body):
        interface = self.objects.get(sender)
        kinds = self.interfaces.get(interface)
        messages = kinds and kinds["requests" if direction == "->" else "events"]
        if not messages or opcode >= len(messages):
            return
        name, arguments = messages[opcode]
        words, offset = [], 0

        def u32():
            nonlocal offset
            value = struct.unpack_from("=I", body, offset)[0]
            offset += 4
            return value

        def blob():
            nonlocal offset
            length = u32()
            data = body[offset:offset + length]
            offset += (length + 3) & ~3
            return data

        for kind, of in arguments:
            if kind == "int":
                words.append(str(struct.unpack("=i", struct.pack("=I", u32()))[0]))
            elif kind == "uint":
                words.append(str(u32()))
            elif kind == "fixed":
                words.append(f"{struct.unpack('=i', struct.pack('=I', u32()))[0] / 256:g}")
            elif kind == "string":
                data = blob()
                words.append("nil" if not data else '"' + data[:-1].decode("utf-8", "replace") + '"')
            elif kind == "array":
                words.append(f"array[{len(blob())}]")
            elif kind == "fd":
                words.append("fd")
            elif kind == "object":
                target = u32()
                words.append(f"{self.objects.get(target, '?')}@{target}" if target else "nil")
            elif kind == "new_id":
                if of is None:  # wl_registry.bind: the interface comes with the id
                    of = blob()[:-1].decode()
                    words.append(f'"{of}"')
                    words.append(str(u32()))
                target = u32()
                self.objects[target] = of
                words.append(f"new id {of}@{target}")
        if interface == "wl_display" and name == "delete_id":
            self.objects.pop(int(words[0]), None)
        self.write(f"{direction} {interface}@{sender}.{name}({', '.join(words)})")

    def write(self, line):
        self.log.write(f"{self.prefix}{line}\n")
        self.log.flush()


def receive(source):
    """What source has sent, and the descriptors with it; (None, []) once it has closed."""
    data, ancillary, _, _ = source.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * 4))
    fds = []
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.extend(struct.unpack(f"={len(payload) // 4}i", payload[:len(payload) // 4 * 4]))
    return (data or None), fds


def send(target, data, fds):
    try:
        sent = target.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack(f"={len(fds)}i", *fds))] if fds else [])
        while sent < len(data):
            sent += target.send(data[sent:])
    finally:
        for fd in fds:
            os.close(fd)


def main():
    arguments = sys.argv[1:]
    delay = 0.0
    if arguments[:1] == ["--delay"]:
        delay, arguments = float(arguments[1]) / 1000, arguments[2:]
    if len(arguments) < 2:
        sys.exit("usage: wayland_wire.py [--delay MS] <log> <command...>")
    log = open(arguments[0], "w", encoding="utf-8")
    interfaces = load_protocols()
    runtime = os.environ["XDG_RUNTIME_DIR"]
    display = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
    compositor = display if display.startswith("/") else os.path.join(runtime, display)
    ours = f"wire-{os.getpid()}"
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(runtime, ours))
    listener.listen()
    child = subprocess.Popen(arguments[1:], env=dict(os.environ, WAYLAND_DISPLAY=ours))
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda n, _: child.send_signal(n))

    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    connections, open_connections = 0, set()
    held = []  # the compositor's messages not yet passed on: (when, connection, data, fds)

    def close(connection, by):
        connection.write(f"== closed by the {by}")
        for end in (connection.client, connection.server):
            selector.unregister(end)
            end.close()
        open_connections.discard(connection)
        for _, c, _, fds in [h for h in held if h[1] is connection]:
            for fd in fds:
                os.close(fd)
        held[:] = [h for h in held if h[1] is not connection]

    try:
        # Until the command has ended and the compositor has had the last of what it sent,
        # which the kernel hands over before it closes the command's end of the connection.
        while child.poll() is None or open_connections:
            now = time.monotonic()
            while held and held[0][0] <= now:
                _, connection, data, fds = held.pop(0)
                try:
                    send(connection.client, data, fds)
                except OSError:
                    close(connection, "program")
                    continue
                connection.passed("<-", data)
            wait = min(0.05, max(0.0, held[0][0] - now)) if held else 0.05
            for key, _ in selector.select(timeout=wait):
                if key.fileobj is listener:
                    client, _ = listener.accept()
                    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    server.connect(compositor)
                    connections += 1
                    connection = Connection(connections, client, server, interfaces, log)
                    open_connections.add(connection)
                    selector.register(client, selectors.EVENT_READ, (connection, "->"))
                    selector.register(server, selectors.EVENT_READ, (connection, "<-"))
                    continue
                connection, direction = key.data
                if connection not in open_connections:
                    continue  # closed by the other direction in this same round
                source = connection.client if direction == "->" else connection.server
                try:
                    data, fds = receive(source)
                except OSError:
                    data, fds = None, []
                if data is None:  # one side has gone: so has the connection
                    close(connection, "program" if direction == "->" else "compositor")
                    continue
                if direction == "<-" and delay:
                    held.append((time.monotonic() + delay, connection, data, fds))
                    continue
                try:
                    send(connection.server if direction == "->" else connection.client, data, fds)
                except OSError:
                    close(connection, "compositor" if direction == "->" else "program")
                    continue
                connection.passed(direction, data)
    finally:
        os.unlink(os.path.join(runtime, ours))
    code = child.wait()
    sys.exit(128 - code if code < 0 else code)


if __name__ == "__main__":
    main()
