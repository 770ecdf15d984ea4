#!/usr/bin/env python3
"""A proxy between the sync and a real CalDAV server that plants faults on demand.

  fault_proxy.py UPSTREAM_PORT

Listens on two free loopback ports and prints "ports PROXY FOREIGN" on stdout: PROXY
forwards to 127.0.0.1:UPSTREAM_PORT, FOREIGN is "another server" that only counts the
requests reaching it and whether they carried credentials.

Commands, one a line on stdin, each answered by one line on stdout:
  rules JSON   the faults from now on (a list, see below); answers "ok"
  report       answers "report foreign=N foreign_auth=N stalls=N"
A stalled request prints "stalled METHOD PATH" when it starts to stall.

A rule: {"method": "PUT" or "*", "path": substring of the path, or "exact": the path,
"times": n (-1: always),
"action": one of
  "status"   answer "status" with "body" of "type"
  "drop"     forward, then send the headers and half the body and close the connection
             (the server did the request: only its answer is lost)
  "stall"    answer nothing until the client closes the connection
  "redirect" answer "status" (default 301) with Location "location"
}
"""
import http.client
import http.server
import json
import select
import socket
import sys
import threading

upstream_port = int(sys.argv[1])
lock = threading.Lock()
rules = []
counts = {"foreign": 0, "foreign_auth": 0, "stalls": 0}
out_lock = threading.Lock()


def say(line):
    with out_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def rule_for(method, path):
    with lock:
        for rule in rules:
            if rule.get("times", -1) == 0:
                continue
            if rule.get("method", "*") not in ("*", method):
                continue
            if rule.get("path", "") not in path:
                continue
            if "exact" in rule and rule["exact"] != path:
                continue
            if rule.get("times", -1) > 0:
                rule["times"] -= 1
            return dict(rule)
    return None


HOP_BY_HOP = {"connection", "keep-alive", "transfer-encoding", "proxy-connection", "upgrade", "te"}


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", content_type=None, headers=()):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        rule = rule_for(self.command, self.path)
        action = rule["action"] if rule else None
        if action == "status":
            self.answer(rule["status"], rule.get("body", "").encode(), rule.get("type"))
            return
        if action == "redirect":
            self.answer(rule.get("status", 301), b"", None, [("Location", rule["location"])])
            return
        if action == "stall":
            with lock:
                counts["stalls"] += 1
            say("stalled %s %s" % (self.command, self.path))
            # Until the client gives up (its timeout, or it was killed).
            while True:
                readable, _, _ = select.select([self.connection], [], [])
                if readable and not self.connection.recv(65536):
                    break
            self.close_connection = True
            return
        connection = http.client.HTTPConnection("127.0.0.1", upstream_port)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
        connection.request(self.command, self.path, body=body, headers=headers)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        self.send_response(response.status, response.reason)
        for name, value in response.getheaders():
            if name.lower() not in HOP_BY_HOP and name.lower() != "content-length":
                self.send_header(name, value)
        # A dropped answer promises more than it sends, also when it has no body.
        self.send_header("Content-Length", str(len(data) + (64 if action == "drop" else 0)))
        self.end_headers()
        if action == "drop":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        self.wfile.write(data)

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


class Foreign(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        with lock:
            counts["foreign"] += 1
            if self.headers.get("Authorization"):
                counts["foreign_auth"] += 1
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


proxy = Server(("127.0.0.1", 0), Proxy)
foreign = Server(("127.0.0.1", 0), Foreign)
for server in (proxy, foreign):
    threading.Thread(target=server.serve_forever, daemon=True).start()
say("ports %d %d" % (proxy.server_address[1], foreign.server_address[1]))

for line in sys.stdin:
    command, _, argument = line.strip().partition(" ")
    if command == "rules":
        with lock:
            rules = json.loads(argument)
        say("ok")
    elif command == "report":
        with lock:
            say("report foreign=%d foreign_auth=%d stalls=%d"
                % (counts["foreign"], counts["foreign_auth"], counts["stalls"]))
    else:
        say("unknown " + command)
