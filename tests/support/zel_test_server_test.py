#!/usr/bin/env python3
"""The loopback server's request log against what its clients see: a client that has had its
whole answer (or the cut or reset that ends it) may end, and its test read the log, before the
server's thread runs again. So the log must say what the answer was before the byte that lets
the client see it goes out.

The server runs in this process; every send, shutdown and close on a connection first records
what the log says at that moment, so the test sees the log as it was when the client's last
byte left, whatever the scheduler does afterwards."""
import base64
import http.client
import json
import os
import shutil
import socket
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zel_test_server as zts  # noqa: E402


class Recorded:
    """A connection socket that notes the log before each of its sends, shutdowns and closes."""

    def __init__(self, sock, script, actions):
        self._sock = sock
        self._script = script
        self._actions = actions

    def _note(self, action):
        with self._script.lock:
            statuses = [entry["status"] for entry in self._script.log]
            self._actions.append((action, statuses, self._script.inflight))

    def sendall(self, data, *args):
        self._note("send")
        return self._sock.sendall(data, *args)

    def send(self, data, *args):
        self._note("send")
        return self._sock.send(data, *args)

    def sendfile(self, file, offset=0, count=None):
        self._note("send")
        return self._sock.sendfile(file, offset, count)

    def shutdown(self, how):
        self._note("shutdown")
        return self._sock.shutdown(how)

    def close(self):
        self._note("close")
        return self._sock.close()

    def __getattr__(self, name):
        return getattr(self._sock, name)


class RecordingHandler(zts.Handler):
    def setup(self):
        self.request = Recorded(self.request, self.server.script, self.server.actions)
        super().setup()


class Server:
    def __init__(self, root):
        self.script = zts.Script(root)
        self.listener = zts.Listener("http", self.script)
        self.listener.RequestHandlerClass = RecordingHandler
        self.listener.actions = []
        self.script.ports["http"] = self.port = self.listener.server_address[1]
        self.thread = threading.Thread(target=self.listener.serve_forever, kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()

    def stop(self):
        self.listener.shutdown()
        self.listener.server_close()

    def rule(self, path, rule):
        with self.script.lock:
            self.script.rules[path] = rule

    def last_action(self):
        """What the log said at the server's last send, shutdown or close on a connection."""
        return self.listener.actions[-1]


def exchange(port, method, path, headers=None):
    """One request on a connection of its own; returns the status seen (0 when the connection
    broke before an answer), after the whole answer or its end."""
    connection = http.client.HTTPConnection(zts.LOOPBACK, port, timeout=30)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        try:
            response.read()
        except (http.client.IncompleteRead, ConnectionError):
            pass
        return response.status
    except (http.client.RemoteDisconnected, ConnectionError):
        return 0
    finally:
        connection.close()


def connect(port, target, credentials=None):
    """A CONNECT request; returns the status line's code once it has arrived, the tunnel left
    open (the socket is returned too)."""
    sock = socket.create_connection((zts.LOOPBACK, port), timeout=30)
    lines = ["CONNECT %s HTTP/1.1" % target, "Host: %s" % target]
    if credentials:
        lines.append("Proxy-Authorization: Basic " + base64.b64encode(credentials.encode()).decode())
    sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        data = sock.recv(4096)
        if not data:
            break
        head += data
    return int(head.split(b" ", 2)[1]), sock


class AnsweredBeforeTheClientSeesItTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        with open(os.path.join(self.root, "file.bin"), "wb") as f:
            f.write(bytes(range(256)) * 200)
        self.server = Server(self.root)
        self.addCleanup(self.server.stop)
        self.addCleanup(shutil.rmtree, self.root)

    def assert_logged_before_the_end(self, seen, wanted, reset=False):
        action, statuses, inflight = self.server.last_action()
        # A reset may reach the client before it has read the answer's head.
        self.assertIn(seen, (wanted, 0) if reset else (wanted,))
        self.assertEqual([wanted], statuses, "the log when the answer's end went out (%s)" % action)
        self.assertEqual(0, inflight, "requests in flight when the answer's end went out (%s)" % action)

    def test_requests(self):
        # (rule of /x, method, path asked, headers, status answered)
        rows = [
            (None, "GET", "/file.bin", {}, 200),  # a static file, sent by sendfile
            (None, "GET", "/file.bin", {"Range": "bytes=100-"}, 206),
            (None, "GET", "/file.bin", {"Range": "bytes=999999-"}, 416),
            (None, "HEAD", "/file.bin", {}, 200),
            (None, "GET", "/missing", {}, 404),
            ({"body": "hello"}, "GET", "/x", {}, 200),
            ({"status": 201, "body": ""}, "POST", "/x", {}, 201),
            ({"throttle": 400000, "file": "file.bin"}, "GET", "/x", {}, 200),
            ({"redirect": "http://127.0.0.1:{http}/file.bin"}, "GET", "/x", {}, 302),
            ({"no_length": True, "body": "until the end"}, "GET", "/x", {}, 200),
            ({"handler": "morva_auth"}, "POST", "/x", {}, 400),
            ({"cut_after": 10, "file": "file.bin"}, "GET", "/x", {}, 200),
            ({"reset_after": 10, "file": "file.bin"}, "GET", "/x", {}, 200),
            ({"reset_after": 51200, "file": "file.bin"}, "GET", "/x", {}, 200),  # the whole file, then a reset
        ]
        for rule, method, path, headers, wanted in rows:
            with self.subTest(rule=rule, method=method, path=path, headers=headers):
                with self.server.script.lock:
                    self.server.script.log.clear()
                self.server.rule("/x", rule or {})
                seen = exchange(self.server.port, method, path, headers)
                self.assert_logged_before_the_end(seen, wanted, reset=bool(rule and "reset_after" in rule))

    def test_a_reset_before_the_headers_is_logged_as_a_reset(self):
        self.server.rule("/x", {"reset_before_headers": True})
        self.assert_logged_before_the_end(exchange(self.server.port, "GET", "/x"), 0)

    def test_connect(self):
        # The proxy's answer to CONNECT is logged before its status line goes out; a tunnel that
        # opens stays open after it.
        upstream = self.server.port
        rows = [
            ({}, None, 200),
            ({"proxy_credentials": "a:b"}, None, 407),
            ({"proxy_credentials": "a:b"}, "a:b", 200),
            ({"status": 403}, None, 403),
        ]
        for rule, credentials, wanted in rows:
            with self.subTest(rule=rule, credentials=credentials):
                with self.server.script.lock:
                    self.server.script.log.clear()
                self.server.rule("CONNECT", rule)
                seen, sock = connect(self.server.port, "localhost:%d" % upstream, credentials)
                try:
                    self.assert_logged_before_the_end(seen, wanted)
                finally:
                    sock.close()

    def test_the_tunnel_carries_requests_after_its_answer(self):
        seen, sock = connect(self.server.port, "localhost:%d" % self.server.port)
        self.assertEqual(200, seen)
        with sock:
            sock.sendall(b"GET /missing HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            reply = b""
            while True:
                data = sock.recv(4096)
                if not data:
                    break
                reply += data
        self.assertTrue(reply.startswith(b"HTTP/1.1 404"), reply[:100])
        with self.server.script.lock:
            log = json.loads(json.dumps(self.server.script.log))
        self.assertEqual([("CONNECT", 200), ("GET", 404)], [(e["method"], e["status"]) for e in log])


if __name__ == "__main__":
    unittest.main()
