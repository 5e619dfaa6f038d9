#!/usr/bin/env python3
"""Loopback HTTP(S) server for the tests and the demo.

Listens on 127.0.0.1 only, on six ephemeral ports:
  http           plain HTTP, also the control interface (/_ctl/...)
  http2          plain HTTP on another port ("another host" for redirect and cookie tests)
  https          TLS with a server certificate from the test CA
  https_bad      TLS with a server certificate from a second, untrusted CA
  https_expired  TLS with a certificate from the test CA for the right names that has expired
  https_other    TLS with a valid certificate from the test CA for another host's name only

Once listening it prints one JSON line with the ports on standard output, e.g.
  {"http": 40001, "http2": 40002, "https": 40003, "https_bad": 40004, "https_expired": 40005,
   "https_other": 40006}

Without any rule every port serves the files below --root (GET, HEAD and POST), with Range
support (206, and 416 past the end). A test scripts behaviour per path through the control
interface; see README.md beside this file.
"""

import argparse
import base64
import fcntl
import select
import json
import os
import posixpath
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOOPBACK = "127.0.0.1"
TEST_HOST_NAMES = ["localhost", "patch.test", "cdn.test"]
# The one name of the "https_other" listener's certificate: a host no test connects to.
OTHER_HOST_NAME = "elsewhere.test"


# --------------------------------------------------------------------------------------------
# Certificates: a test CA with its server certificate, and a second CA with its own.
# --------------------------------------------------------------------------------------------

def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def _make_ca(folder, name, subject):
    key = os.path.join(folder, name + "-key.pem")
    cert = os.path.join(folder, name + ".pem")
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", key, "-out", cert, "-days", "30", "-subj", subject,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def _make_server_cert(folder, name, ca_key, ca_cert, hosts=None, expired=False):
    key = os.path.join(folder, name + "-key.pem")
    csr = os.path.join(folder, name + ".csr")
    cert = os.path.join(folder, name + ".pem")
    ext = os.path.join(folder, name + ".ext")
    if hosts is None:
        san = ",".join(["DNS:" + h for h in TEST_HOST_NAMES] + ["IP:" + LOOPBACK])
    else:
        san = ",".join("DNS:" + h for h in hosts)
    with open(ext, "w") as f:
        f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n" % san)
    subject = "/CN=" + (hosts[0] if hosts else "localhost")
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", csr, "-subj", subject)
    if not expired:
        _openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
                 "-CAcreateserial", "-out", cert, "-days", "30", "-extfile", ext)
        return key, cert
    # A validity that ended years ago needs the CA command's explicit dates.
    config = os.path.join(folder, name + "-ca.cnf")
    with open(config, "w") as f:
        f.write(SERVER_CA_CONFIG % {"folder": folder, "name": name})
    open(os.path.join(folder, name + "-index.txt"), "w").close()
    with open(os.path.join(folder, name + "-serial.txt"), "w") as f:
        f.write("2000\n")
    _openssl("ca", "-batch", "-config", config, "-cert", ca_cert, "-keyfile", ca_key,
             "-in", csr, "-out", cert, "-notext", "-startdate", "20200101000000Z",
             "-enddate", "20210101000000Z", "-extfile", ext)
    return key, cert


SERVER_CA_CONFIG = """[ca]
default_ca = test_ca
[test_ca]
database = %(folder)s/%(name)s-index.txt
new_certs_dir = %(folder)s
serial = %(folder)s/%(name)s-serial.txt
default_md = sha256
policy = any_name
unique_subject = no
[any_name]
commonName = supplied
"""


# Code signing: a test root, signer certificates issued by it (the maker's name, another
# company, one for servers only, one that expired) and a signer issued by an untrusted root.
CODE_SIGNING_NAME = "Morva Studios Inc."
CODE_SIGNING_CA_CONFIG = """[ca]
default_ca = test_ca
[test_ca]
database = %(folder)s/codesign-index.txt
new_certs_dir = %(folder)s
serial = %(folder)s/codesign-serial.txt
default_md = sha256
policy = any_name
unique_subject = no
[any_name]
commonName = supplied
organizationName = optional
"""


def _make_code_signing(folder):
    def rsa_ca(name, subject):
        key = os.path.join(folder, name + "-key.pem")
        cert = os.path.join(folder, name + ".pem")
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                 "-days", "30", "-subj", subject,
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        return key, cert

    def extensions(usage):
        ext = os.path.join(folder, "codesign-%s.ext" % usage)
        with open(ext, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=%s\n" % usage)
        return ext

    def request(name, common_name):
        key = os.path.join(folder, name + "-key.pem")
        csr = os.path.join(folder, name + ".csr")
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                 "-subj", "/O=%s/CN=%s" % (common_name, common_name))
        return csr

    def issue(name, csr, ca, usage):
        ca_key, ca_cert = ca
        _openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
                 "-CAcreateserial", "-out", os.path.join(folder, name + ".pem"), "-days", "30",
                 "-extfile", extensions(usage))

    root = rsa_ca("codesign-ca", "/CN=Vesk Test Code Signing Root")
    untrusted = rsa_ca("codesign-untrusted-ca", "/CN=Untrusted Code Signing Root")
    morva = request("codesign-morva", CODE_SIGNING_NAME)
    issue("codesign-morva", morva, root, "codeSigning")
    issue("codesign-other", request("codesign-other", "Other Company Ltd."), root, "codeSigning")
    issue("codesign-untrusted", request("codesign-untrusted", CODE_SIGNING_NAME), untrusted,
          "codeSigning")
    issue("codesign-wrong-usage", request("codesign-wrong-usage", CODE_SIGNING_NAME), root,
          "serverAuth")
    # A validity that ended years ago needs the CA command's explicit dates.
    request("codesign-expired", CODE_SIGNING_NAME)
    config = os.path.join(folder, "codesign-ca.cnf")
    with open(config, "w") as f:
        f.write(CODE_SIGNING_CA_CONFIG % {"folder": folder})
    open(os.path.join(folder, "codesign-index.txt"), "w").close()
    with open(os.path.join(folder, "codesign-serial.txt"), "w") as f:
        f.write("1000\n")
    _openssl("ca", "-batch", "-config", config, "-cert", root[1], "-keyfile", root[0],
             "-in", os.path.join(folder, "codesign-expired.csr"),
             "-out", os.path.join(folder, "codesign-expired.pem"), "-notext",
             "-startdate", "20200101000000Z", "-enddate", "20210101000000Z",
             "-extfile", extensions("codeSigning"))


def ensure_certificates(folder):
    """Creates the certificates once per folder (renewed after a day); servers started in
    parallel wait for the first one to finish and then share them."""
    os.makedirs(folder, exist_ok=True)
    done = os.path.join(folder, "complete-3")
    with open(os.path.join(folder, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(done) and time.time() - os.path.getmtime(done) < 86400:
            return
        ca_key, ca_cert = _make_ca(folder, "ca", "/CN=Vesk Test CA")
        _make_server_cert(folder, "server", ca_key, ca_cert)
        _make_server_cert(folder, "expired-server", ca_key, ca_cert, expired=True)
        _make_server_cert(folder, "other-server", ca_key, ca_cert, hosts=[OTHER_HOST_NAME])
        wrong_key, wrong_cert = _make_ca(folder, "wrong-ca", "/CN=Untrusted Test CA")
        _make_server_cert(folder, "wrong-server", wrong_key, wrong_cert)
        _make_code_signing(folder)
        open(done, "w").close()


# --------------------------------------------------------------------------------------------
# Scripted state shared by all listeners.
# --------------------------------------------------------------------------------------------

class Script:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.lock = threading.Lock()
        self.rules = {}      # path -> rule dict
        self.attempts = {}   # path -> number of requests seen
        self.log = []
        self.ports = {}
        self.inflight = 0    # requests being answered right now, over every listener
        self.connections = 0  # connections accepted so far, over every listener (numbers them)
        self.gates = {}      # group size -> barrier of the "gate" rule
        self.held = []       # [path, threading.Event] of requests waiting for a release
        self.max_held = 0    # the most requests held at one time since the last clear
        self.guests = {}     # accounts made at the stand-in commerce server: name -> account
        self.social = {}     # what the stand-in social networks issued (see _social_state)

    def next_rule(self, path):
        with self.lock:
            n = self.attempts.get(path, 0) + 1
            self.attempts[path] = n
            rule = dict(self.rules.get(path, self.prefix_rule(path)))
        per_attempt = rule.pop("attempts", None)
        if per_attempt and n <= len(per_attempt):
            merged = dict(rule)
            merged.update(per_attempt[n - 1] or {})
            rule = merged
        return n, rule

    def prefix_rule(self, path):
        # A rule whose path ends in "*" serves every path that begins with the rest (the
        # longest such prefix wins) unless the path has a rule of its own.
        best = None
        for key in self.rules:
            if key.endswith("*") and path.startswith(key[:-1]) and (best is None or len(key) > len(best)):
                best = key
        return self.rules[best] if best is not None else {}

    def next_connection(self):
        with self.lock:
            self.connections += 1
            return self.connections

    def record(self, entry):
        with self.lock:
            self.inflight += 1
            entry["inflight"] = self.inflight
            self.log.append(entry)

    def answer(self, entry, status):
        """Logs the status of an answer before the answer goes out."""
        with self.lock:
            entry["status"] = status

    def done(self, entry):
        """Logs an exchange as answered (no longer counted in flight)."""
        with self.lock:
            self.inflight -= 1

    def gate(self, size):
        with self.lock:
            barrier = self.gates.get(size)
            if barrier is None:
                barrier = self.gates[size] = threading.Barrier(size, timeout=60)
        return barrier

    def hold(self, path, entry, seconds):
        """Keeps a request waiting (logged with "held": true) until a release names it or
        the time runs out."""
        event = threading.Event()
        with self.lock:
            entry["held"] = True
            self.held.append([path, event])
            self.max_held = max(self.max_held, len(self.held))
        event.wait(seconds)
        with self.lock:
            entry["held"] = False
            self.held = [h for h in self.held if h[1] is not event]

    def release(self, path=None, count=None):
        """Lets held requests go on, oldest first: those of a path (all paths when None), at
        most count of them (all when None). Returns how many."""
        with self.lock:
            chosen = [h for h in self.held if path is None or h[0] == path]
            if count is not None:
                chosen = chosen[:count]
            self.held = [h for h in self.held if h not in chosen]
        for _, event in chosen:
            event.set()
        return len(chosen)

    def expand(self, text):
        for name, port in self.ports.items():
            text = text.replace("{%s}" % name, str(port))
        return text


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ZelTestServer/1"
    # Each write goes out at once: with Nagle's algorithm a short write after another (a body
    # after its headers, the last byte of an answer) waits for the client's delayed ACK, 40 ms
    # on loopback.
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    def setup(self):
        # Every request of the log names the connection it came on: a client that keeps its
        # connections alive shows as few numbers for many requests.
        self.connection_number = self.server.script.next_connection()
        self.entry = None  # the log entry of the request being answered, until it is answered
        super().setup()

    # -- the log entry of the answer ------------------------------------------------------------
    # A client may see its answer, end, and have its test read the log at once, while this
    # thread has not been scheduled again: whatever the entry says about the answer is written
    # before the bytes that let the client see it.
    def send_response(self, code, message=None):
        if self.entry is not None:
            self.server.script.answer(self.entry, code)
        super().send_response(code, message)

    def _answered(self):
        """Logs the request as answered; called before the byte that completes the answer (or
        the cut or reset that ends it) goes out."""
        entry, self.entry = self.entry, None
        if entry is not None:
            self.server.script.done(entry)

    def _end_headers(self, body_follows=False):
        # An answer without a body is complete with its headers.
        if not body_follows:
            self._answered()
        self.end_headers()

    # -- control interface ------------------------------------------------------------------
    def _control(self, path, body):
        script = self.server.script
        if path == "/_ctl/rule":
            req = json.loads(body or b"{}")
            with script.lock:
                script.rules[req["path"]] = req.get("rule", {})
                script.attempts.pop(req["path"], None)
            return self._send_json({"ok": True})
        if path == "/_ctl/clear":
            with script.lock:
                script.rules.clear()
                script.attempts.clear()
                script.log.clear()
                script.guests.clear()
                script.social.clear()
            script.release()
            with script.lock:
                script.max_held = 0
            return self._send_json({"ok": True})
        if path == "/_ctl/release":
            req = json.loads(body or b"{}")
            released = script.release(req.get("path"), req.get("count"))
            return self._send_json({"ok": True, "released": released})
        if path == "/_ctl/log":
            with script.lock:
                data = json.dumps(script.log)
            return self._send_raw_json(data)
        if path == "/_ctl/stats":
            with script.lock:
                return self._send_json({"held": len(script.held), "max_held": script.max_held})
        if path == "/_ctl/ports":
            return self._send_json(script.ports)
        self.send_error(404)

    def _send_json(self, value):
        self._send_raw_json(json.dumps(value))

    def _send_raw_json(self, text):
        data = text.encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    # -- request handling -------------------------------------------------------------------
    def do_GET(self):
        self._handle("GET")

    def do_HEAD(self):
        self._handle("HEAD")

    def do_POST(self):
        self._handle("POST")

    def do_PUT(self):
        self._handle("PUT")

    # -- proxy: CONNECT tunnels to this server's own listeners --------------------------------
    def do_CONNECT(self):
        """A forward proxy for TLS: scripted by the rule of the path "CONNECT". With
        "proxy_credentials" ("user:password") a request without the matching Basic
        Proxy-Authorization is answered 407; a "status" of its own is answered as is; otherwise
        the tunnel opens, always to 127.0.0.1 at the port asked for, never anywhere else."""
        script = self.server.script
        attempt, rule = script.next_rule("CONNECT")
        entry = {
            "method": "CONNECT", "path": self.path, "raw_path": self.path, "query": "",
            "listener": self.server.name, "port": self.server.server_address[1],
            "tls": self.server.tls, "attempt": attempt, "range": None, "cookie": None,
            "authorization": None,
            "proxy_authorization": self.headers.get("Proxy-Authorization"),
            "user_agent": self.headers.get("User-Agent"), "host": self.headers.get("Host"),
            "headers": {k: v for k, v in self.headers.items()}, "body": "", "status": None,
            "connection": self.connection_number,
        }
        script.record(entry)
        self.entry = entry
        try:
            self._tunnel(rule)
        finally:
            self._answered()

    def _tunnel(self, rule):
        # The CONNECT request is answered once its status line is out; the requests that then
        # go through the tunnel are logged by the listener they reach.
        expected = rule.get("proxy_credentials")
        if expected is not None:
            wanted = "Basic " + base64.b64encode(expected.encode()).decode()
            if self.headers.get("Proxy-Authorization") != wanted:
                self.send_response(407)
                self.send_header("Proxy-Authenticate", 'Basic realm="zel-test"')
                self.send_header("Content-Length", "0")
                self._end_headers()
                return
        if "status" in rule:
            self.send_response(int(rule["status"]))
            self.send_header("Content-Length", "0")
            self._end_headers()
            return
        _, _, port = self.path.rpartition(":")
        try:
            upstream = socket.create_connection((LOOPBACK, int(port)), timeout=10)
        except (OSError, ValueError):
            self.send_response(502)
            self.send_header("Content-Length", "0")
            self._end_headers()
            return
        self.send_response(200, "Connection established")
        self._end_headers()
        self.wfile.flush()
        self.close_connection = True
        client = self.connection
        upstream.settimeout(None)
        try:
            while True:
                ready, _, _ = select.select([client, upstream], [], [], 60)
                if not ready:
                    break
                for source in ready:
                    data = source.recv(65536)
                    if not data:
                        return
                    (upstream if source is client else client).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _handle(self, method):
        self.entry = None
        parsed = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parsed.path)
        body = self._read_body() if method in ("POST", "PUT") else b""
        if parsed.path.startswith("/_ctl/") and self.server.name == "http":
            return self._control(parsed.path, body)

        script = self.server.script
        attempt, rule = script.next_rule(path)
        entry = {
            "method": method, "path": path, "raw_path": parsed.path, "query": parsed.query,
            "listener": self.server.name, "port": self.server.server_address[1],
            "tls": self.server.tls, "attempt": attempt,
            "range": self.headers.get("Range"), "cookie": self.headers.get("Cookie"),
            "authorization": self.headers.get("Authorization"),
            "proxy_authorization": self.headers.get("Proxy-Authorization"),
            "user_agent": self.headers.get("User-Agent"),
            "host": self.headers.get("Host"),
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
            "connection": self.connection_number,
        }
        # Logged on arrival, so that a request still stalled shows in the log; the status
        # is filled in as the answer goes out.
        entry["status"] = None
        entry["held"] = False
        script.record(entry)
        self.entry = entry
        if rule.get("hold"):
            script.hold(path, entry, float(rule["hold"]) if rule["hold"] is not True else 60.0)
        try:
            self._respond(method, path, rule, body)
        except Exception:
            # The answer did not get out (a connection gone before the headers): logged as a
            # reset.
            script.answer(entry, 0)
            raise
        finally:
            self._answered()

    def _local_file(self, rel):
        rel = posixpath.normpath("/" + rel.lstrip("/"))
        if "/../" in rel + "/" or rel.startswith("/.."):
            return None
        full = os.path.join(self.server.script.root, rel.lstrip("/"))
        return full if os.path.isfile(full) else None

    def _respond(self, method, path, rule, body=b""):
        if rule.get("gate"):
            # Held until `gate` requests wait here together; each group of that many goes on.
            try:
                self.server.script.gate(int(rule["gate"])).wait()
            except threading.BrokenBarrierError:
                rule = dict(rule, status=503)  # the group never formed
        if rule.get("delay"):
            time.sleep(float(rule["delay"]))
        if rule.get("reset_before_headers"):
            self.server.script.answer(self.entry, 0)
            self._answered()
            self._reset()
            return
        if rule.get("handler"):
            # A stand-in service computes the answer from the request; the rule's own
            # "status", "body" and headers still win.
            # Handlers find the request line under rule["request"].
            handler = HANDLERS[rule["handler"]]
            request = {"method": method, "path": path, "raw_path": urllib.parse.urlsplit(self.path).path,
                       "query": urllib.parse.urlsplit(self.path).query, "host": self.headers.get("Host", ""),
                       "tls": self.server.tls}
            status, header_list, text = handler(self.server.script, dict(rule, request=request), self.headers, body)
            rule = dict(rule)
            rule.setdefault("status", status)
            rule.setdefault("body", text)
            rule["header_list"] = list(header_list) + list(rule.get("header_list", []))

        extra = dict(rule.get("headers", {}))
        if "redirect" in rule:
            status = int(rule.get("status", 302))
            self.send_response(status)
            self.send_header("Location", self.server.script.expand(rule["redirect"]))
            self.send_header("Content-Length", "0")
            for k, v in extra.items():
                self.send_header(k, v)
            self._end_headers()
            return

        # The body: an explicit text, a file named by the rule, or the file at the path. An upload
        # (PUT) is taken and answered 201 Created with an empty body unless the rule says more.
        data = None
        filename = None
        if method == "PUT" and "body" not in rule and int(rule.get("status", 201)) < 300:
            data = b""
            rule = dict(rule, status=rule.get("status", 201))
        elif "body" in rule:
            data = rule["body"].encode("latin-1")
        elif int(rule.get("status", 200)) < 300:
            filename = self._local_file(rule.get("file", path))
        status = int(rule.get("status", 200 if (data is not None or filename) else 404))

        if data is None and filename is None:
            data = b"" if rule.get("empty_error") else (
                b"<html><body>%d</body></html>" % status)

        size = len(data) if data is not None else os.path.getsize(filename)
        start, end = 0, size  # half-open
        range_header = self.headers.get("Range")
        if status == 200 and range_header and not rule.get("ignore_range"):
            parsed = self._parse_range(range_header, size)
            if parsed is None:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self._end_headers()
                return
            start, end = parsed
            if "range_start" in rule:
                # A server that answers another range than the one asked for, and says so.
                start, end = int(rule["range_start"]), min(size, int(rule["range_start"]) + end - start)
            status = 206
            extra["Content-Range"] = "bytes %d-%d/%d" % (start, end - 1, size)

        self.send_response(status)
        no_length = bool(rule.get("no_length"))
        if no_length:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(end - start))
        given = {k.lower() for k in extra} | {k.lower() for k, _ in rule.get("header_list", [])}
        if "content-type" not in given:  # a rule or stand-in may name its own type
            self.send_header("Content-Type", rule.get("content_type", "application/octet-stream"))
        for k, v in extra.items():
            self.send_header(k, v)
        for k, v in rule.get("header_list", []):
            self.send_header(k, v)
        body_follows = method != "HEAD" and end > start
        self._end_headers(body_follows)
        if body_follows:
            self._send_body(data, filename, start, end, rule)

    @staticmethod
    def _parse_range(header, size):
        if not header.startswith("bytes=") or "," in header:
            return None
        first, _, last = header[6:].partition("-")
        try:
            if first == "":
                n = int(last)
                return (max(0, size - n), size) if n > 0 and size > 0 else None
            a = int(first)
            b = int(last) if last else size - 1
        except ValueError:
            return None
        if a >= size or b < a:
            return None
        return a, min(b, size - 1) + 1

    def _reset(self):
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass

    def _send_body(self, data, filename, start, end, rule):
        total = end - start
        # Fault injection: stop after a number of body bytes.
        limit = total
        fault = None
        for key in ("cut_after", "reset_after", "stall_after"):
            if key in rule:
                limit = min(total, int(rule[key]))
                fault = key
                break
        throttle = int(rule.get("throttle", 0))
        sent = 0
        began = time.monotonic()
        f = open(filename, "rb") if filename else None

        def send_until(stop):
            nonlocal sent
            if f and not throttle and not self.server.tls:
                # Fast path for plain static files.
                self.wfile.flush()
                while sent < stop:
                    n = self.connection.sendfile(f, start + sent, stop - sent)
                    if n == 0:
                        break
                    sent += n
                return
            chunk = 65536
            if throttle:
                chunk = max(1, min(chunk, throttle // 20 or 1))
            while sent < stop:
                n = min(chunk, stop - sent)
                if f:
                    f.seek(start + sent)
                    piece = f.read(n)
                else:
                    piece = data[start + sent:start + sent + n]
                self.wfile.write(piece)
                sent += len(piece)
                if throttle:
                    due = began + sent / throttle
                    delay = due - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
            self.wfile.flush()

        try:
            # The client sees the answer complete with its last byte, or sees it end with the
            # fault after the bytes sent: the log says it was answered before either.
            whole = limit == total
            send_until(limit - 1 if whole else limit)
            self._answered()
            send_until(limit)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True
            return
        finally:
            if f:
                f.close()

        if fault == "cut_after" and limit < total:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif fault == "reset_after":
            self._reset()
        elif fault == "stall_after":
            time.sleep(float(rule.get("stall", 60)))
            self.close_connection = True
        elif rule.get("no_length"):
            self.close_connection = True


# --------------------------------------------------------------------------------------------
# Stand-in account services: handlers named by a rule's "handler" key. Each gets the shared
# script state, the rule, the request headers and body, and returns (status, [(header,
# value), ...], body text).
# --------------------------------------------------------------------------------------------

def _form(body):
    return dict(urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True))


def _xml_text(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def morva_auth(script, rule, headers, body):
    """The maker's account server, "/auth". rule["accounts"]: name -> {"password",
    optional "token" (the second-factor code that must come with it), "mobile_key" (the account
    has one: a sign-in without the code is told so), "expires" (ticket expiry, ISO 8601),
    "cookies" (values of X-morvastudios-patch-cookie lines), "error" ([status, error value or
    null])}. Guests made by morva_commerce sign in too. An unknown name or a wrong password is
    401 LOGIN_FAILED."""
    form = _form(body)
    if "sendPatchURL" not in form or form.get("channel") != "1":
        return 400, [("X-morvastudios-error", "CLIENT_ERROR")], "bad request"
    name = form.get("username", "")
    with script.lock:
        account = dict(rule.get("accounts", {}).get(name) or script.guests.get(name) or {})
    if not account or account.get("password") != form.get("password"):
        return 401, [("X-morvastudios-error", "LOGIN_FAILED")], "login failed"
    if "error" in account:
        status, value = account["error"]
        return status, ([("X-morvastudios-error", value)] if value is not None else []), "error"
    ticket = 'expirationDate="%s"' % account.get("expires", "2030-01-01T00:00:00Z")
    if account.get("token") or account.get("mobile_key"):
        ticket += ' mobileKeyAvailable="true"'
        if "token" in form:
            if form["token"] != account.get("token"):
                return 401, [("X-morvastudios-error", "LOGIN_FAILED")], "login failed"
            ticket += ' authenticatedWithMobileKey="true"'
    cookies = [("X-morvastudios-patch-cookie", c) for c in account.get("cookies", [])]
    return 200, cookies, "OK\n<authInfo><ticket %s/><user name=\"%s\"/></authInfo>" % (
        ticket, _xml_text(name))


def morva_commerce(script, rule, headers, body):
    """The commerce server of guest accounts. Makes the account of an accountCreateRequest
    (Content-Type application/binary) and answers "Created"; rule["error"] = [type, code]
    answers that error instead; an address made before answers account/emailAddress_duplicate.
    rule["raw"] answers that text as it is."""
    import xml.etree.ElementTree as ElementTree
    if "raw" in rule:
        return 200, [], rule["raw"]
    if headers.get("Content-Type") != "application/binary":
        return 415, [], "unsupported"
    try:
        root = ElementTree.fromstring(body.decode("utf-8"))
        account = root.find("account")
        email = account.findtext("emailAddress")
        password = account.findtext("password")
    except (ElementTree.ParseError, AttributeError, UnicodeDecodeError):
        return 400, [], "bad request"
    if root.tag != "accountCreateRequest" or root.get("version") != "1.2" or not email or not password:
        return 400, [], "bad request"
    error = rule.get("error")
    with script.lock:
        if error is None and email in script.guests:
            error = ["account", "emailAddress_duplicate"]
        if error is None:
            script.guests[email] = {"password": password}
    head = '<?xml version="1.0"?>\n<accountCreateResponse><account>'
    if error is not None:
        return 200, [], head + '<errors><error type="%s" code="%s"/></errors></account></accountCreateResponse>' % (
            _xml_text(error[0]), _xml_text(error[1]))
    return 200, [], head + "<status>Created</status></account></accountCreateResponse>"


def kpx_auth(script, rule, headers, body):
    """The KPX account service, "/api". rule["constant"]: the signing constant; the
    signature is recomputed over the decoded fields and a mismatch is answered 403.
    rule["accounts"]: name -> {"password", "code" (default 0), "expires" (expirationDate, none
    when absent), "omit" (element names left out)}. An unknown name or a wrong digest is code 2."""
    import hashlib
    form = _form(body)
    fields = [form.get(k, "") for k in ("username", "password", "user_ip", "date")]
    expected = hashlib.sha256((fields[0] + fields[1] + fields[2] + rule.get("constant", "") +
                               fields[3]).encode("latin-1")).hexdigest()
    if form.get("request") != "auth" or form.get("signature") != expected:
        return 403, [], "bad signature"
    account = rule.get("accounts", {}).get(fields[0])
    code = 2
    if account and hashlib.md5(account["password"].encode()).hexdigest() == fields[1]:
        code = account.get("code", 0)
    account = account or {}
    omit = account.get("omit", [])
    items = [("userid", "1001"), ("username", fields[0]), ("token", "kpx-token-1"), ("code", str(code))]
    if "expires" in account:
        items.append(("expirationDate", account["expires"]))
    xml = "".join("<%s>%s</%s>" % (k, _xml_text(v), k) for k, v in items if k not in omit)
    return 200, [], "<authResponse>%s</authResponse>" % xml


def tolva_auth(script, rule, headers, body):
    """The Tolva account service, posted to at the address as configured. rule["constant"]:
    the signing constant; the password digest and the signature are recomputed over the decoded
    fields. rule["accounts"]: name -> {"password", "code" (optional second-factor code),
    "result" (default 0; a text goes out as it is), "result_str", "user_id" (default the name),
    "expiration_date" (left out when absent)}; rule["prefix"]: text before the document
    (default an XML declaration). Results: a bad signature or a date more than 5 minutes off
    -13, a missing field -1, an unknown name -2, a wrong password -3, a wrong code -5."""
    import calendar
    import hashlib
    form = _form(body)
    fields = [form.get(k) for k in ("user_id", "user_pwd", "date", "signature", "auth_code")]
    reply = {"result": -1, "result_str": "bad request"}
    if None not in fields and form.get("request") == "auth":
        name, digest, date, signature, code = fields
        expected = hashlib.sha256((name + digest + rule.get("constant", "") + date).encode()).hexdigest()
        try:
            skew = abs(time.time() - calendar.timegm(time.strptime(date, "%Y-%m-%dT%H:%M:%S")))
        except ValueError:
            skew = None
        account = rule.get("accounts", {}).get(name)
        if signature != expected or skew is None or skew > 300:
            reply = {"result": -13, "result_str": "signature"}
        elif account is None:
            reply = {"result": -2, "result_str": "unknown user"}
        elif hashlib.md5(account["password"].encode()).hexdigest() != digest:
            reply = {"result": -3, "result_str": "wrong password"}
        elif "code" in account and account["code"] != code:
            reply = {"result": -5, "result_str": "wrong code"}
        else:
            reply = {"user_id": account.get("user_id", name), "result": account.get("result", 0),
                     "result_str": account.get("result_str", "ok")}
            if "expiration_date" in account:
                reply["expiration_date"] = account["expiration_date"]
    xml = "".join("<%s>%s</%s>" % (k, _xml_text(str(reply[k])), k)
                  for k in ("user_id", "result", "result_str", "expiration_date") if k in reply)
    return 200, [], rule.get("prefix", '<?xml version="1.0" encoding="UTF-8"?>\n') + (
        "<authResponse>%s</authResponse>" % xml)


# --------------------------------------------------------------------------------------------
# Stand-in social networks. Rules name them by "handler"; what they issued (tokens, codes,
# verifiers) lives in script.social, so a later request of the same test finds it. Pages carry
# forms a test submits by script (buttons with ids "allow" and "cancel"/"deny").
# --------------------------------------------------------------------------------------------

def _social_state(script):
    with script.lock:
        return script.social.setdefault("state", {"serial": 0, "request_tokens": {}, "access_tokens": {},
                                                  "codes": {}, "google_tokens": {}, "facebook_tokens": {}})


def _social_serial(script):
    with script.lock:
        state = script.social["state"]
        state["serial"] += 1
        return state["serial"]


def _query(rule):
    return dict(urllib.parse.parse_qsl(rule["request"]["query"], keep_blank_values=True))


def _json(value, status=200):
    return status, [("Content-Type", "application/json")], json.dumps(value, separators=(",", ":"))


def _page(title, inner):
    return 200, [("Content-Type", "text/html; charset=utf-8")], (
        "<html><head><title>%s</title></head><body>%s</body></html>" % (_xml_text(title), inner))


def _redirect(location, extra=()):
    return 302, [("Location", location)] + list(extra), ""


def _with_query(address, items, fragment=False):
    return address + ("#" if fragment else "?") + urllib.parse.urlencode(items)


def _hidden(form):
    return "".join('<input type="hidden" name="%s" value="%s">' % (_xml_text(k), _xml_text(v))
                   for k, v in form.items())


# The script dialogs of a page: they must stay silent, confirm and prompt answering false/null,
# and the title tells what the page saw.
_DIALOGS = ("<script>alert('hello'); var c = confirm('sure?'); var p = prompt('name?', 'x');"
            "document.title = document.title + ' c=' + c + ' p=' + p;</script>")


def _oauth1_check(script, rule, headers, token_secret):
    """The parameters of a valid OAuth 1.0a "Authorization" header (HMAC-SHA1 recomputed over
    the request line with rule["consumer_secret"] and token_secret), else None."""
    import hashlib
    import hmac
    auth = headers.get("Authorization") or ""
    if not auth.startswith("OAuth "):
        return None
    params = {}
    for item in auth[6:].split(","):
        key, _, value = item.strip().partition("=")
        params[key] = urllib.parse.unquote(value.strip('"'))
    if params.get("oauth_consumer_key") != rule.get("consumer_key", ""):
        return None
    req = rule["request"]
    enc = lambda text: urllib.parse.quote(text, safe="~-_.")
    url = "%s://%s%s" % ("https" if req["tls"] else "http", req["host"], req["raw_path"])
    items = sorted((enc(k), enc(v)) for k, v in params.items() if k != "oauth_signature")
    items += sorted((enc(k), enc(v)) for k, v in urllib.parse.parse_qsl(req["query"], keep_blank_values=True))
    items.sort()
    base = "&".join([req["method"], enc(url), enc("&".join("%s=%s" % kv for kv in items))])
    key = enc(rule.get("consumer_secret", "")) + "&" + enc(token_secret)
    expected = base64.b64encode(hmac.new(key.encode(), base.encode(), hashlib.sha1).digest()).decode()
    return params if hmac.compare_digest(expected, params.get("oauth_signature", "")) else None


def oauth1_request_token(script, rule, headers, body):
    """Temporary credentials (Twitter, Tumblr): a signed POST with "oauth_callback"."""
    state = _social_state(script)
    params = _oauth1_check(script, rule, headers, "")
    if params is None or "oauth_callback" not in params:
        return 401, [], "bad signature"
    n = _social_serial(script)
    token, secret = "req%d" % n, "reqsecret%d" % n
    with script.lock:
        state["request_tokens"][token] = {"secret": secret, "callback": params["oauth_callback"], "verifier": None}
    return 200, [], "oauth_token=%s&oauth_token_secret=%s&oauth_callback_confirmed=true" % (token, secret)


def oauth1_authorize(script, rule, headers, body):
    """The authorisation page (GET ?oauth_token=) and its form (POST). rule["login"]: the path
    of the login page a visitor without the "session" cookie is sent to first;
    rule["cancel_key"]: the cancelling button's name (default "cancel"); rule["callback_token"]:
    the oauth_token the callback carries instead of the right one."""
    state = _social_state(script)
    req = rule["request"]
    cancel_key = rule.get("cancel_key", "cancel")
    if req["method"] == "GET":
        token = _query(rule).get("oauth_token", "")
        login = rule.get("login")
        if login and "session=ok" not in (headers.get("Cookie") or ""):
            back = req["raw_path"] + "?" + req["query"]
            return _redirect(login + "?" + urllib.parse.urlencode({"redirect_to": back}))
        return _page("Authorize", (
            '<form method="post" action="%s">%s'
            '<p><a id="help" href="https://localhost/help">Help</a> <a id="mail" href="mailto:help@localhost">Mail</a></p>'
            '<input type="text" name="session[username_or_email]" value="player">'
            '<input type="checkbox" name="remember_me" value="1" id="remember">'
            '<input type="submit" name="allow" value="Authorize app" id="allow">'
            '<input type="submit" name="%s" value="Cancel" id="%s"></form>%s') % (
                _xml_text(req["raw_path"]), _hidden({"oauth_token": token}), cancel_key, cancel_key, _DIALOGS))
    form = _form(body)
    if cancel_key in form:
        return _page("Cancelled", "<p>You did not authorise the application.</p>")
    token = form.get("oauth_token", "")
    with script.lock:
        issued = state["request_tokens"].get(token)
        if issued is not None:
            issued["verifier"] = "verifier%d" % (state["serial"] + 1)
            state["serial"] += 1
    if issued is None:
        return 400, [], "unknown token"
    return _redirect(_with_query(issued["callback"], [("oauth_token", rule.get("callback_token", token)),
                                                      ("oauth_verifier", issued["verifier"])]))


def oauth1_login(script, rule, headers, body):
    """A login page (GET) whose form (POST) sets the "session" cookie and goes back to
    "redirect_to"."""
    req = rule["request"]
    if req["method"] == "GET":
        back = _query(rule).get("redirect_to", "/")
        return _page("Log in", ('<form method="post" action="%s">%s<input type="text" name="user" value="player">'
                                '<input type="password" name="password" value="secret">'
                                '<input type="submit" name="login" value="Log in" id="allow"></form>') % (
            _xml_text(req["raw_path"]), _hidden({"redirect_to": back})))
    return _redirect(_form(body).get("redirect_to", "/"), [("Set-Cookie", "session=ok; Path=/; Secure; HttpOnly")])


def oauth1_access_token(script, rule, headers, body):
    """The token exchange: signed with the temporary credentials and the verifier given at
    the authorisation. rule["screen_name"] (Twitter) is added to the reply."""
    state = _social_state(script)
    auth = headers.get("Authorization") or ""
    token = urllib.parse.unquote(auth.split('oauth_token="', 1)[1].split('"', 1)[0]) if 'oauth_token="' in auth else ""
    with script.lock:
        issued = state["request_tokens"].get(token)
    params = _oauth1_check(script, rule, headers, issued["secret"]) if issued else None
    if params is None or params.get("oauth_verifier") != issued["verifier"]:
        return 401, [], "bad signature or verifier"
    n = _social_serial(script)
    access, secret = "acc%d" % n, "accsecret%d" % n
    with script.lock:
        del state["request_tokens"][token]
        state["access_tokens"][access] = secret
    reply = "oauth_token=%s&oauth_token_secret=%s&user_id=%d" % (access, secret, n)
    if "screen_name" in rule:
        reply += "&screen_name=" + urllib.parse.quote(rule["screen_name"])
    return 200, [], reply


def _oauth1_account(script, rule, headers):
    """The access token of a signed API request, or None. Tokens the stand-in issued and those of
    rule["valid_tokens"] (token -> secret) are known."""
    state = _social_state(script)
    auth = headers.get("Authorization") or ""
    token = urllib.parse.unquote(auth.split('oauth_token="', 1)[1].split('"', 1)[0]) if 'oauth_token="' in auth else ""
    with script.lock:
        secret = state["access_tokens"].get(token, rule.get("valid_tokens", {}).get(token))
    if secret is None or _oauth1_check(script, rule, headers, secret) is None:
        return None
    return token


def twitter_verify_credentials(script, rule, headers, body):
    """"/1/account/verify_credentials.json": the user of a valid signed request, else the
    network's rejection."""
    if _oauth1_account(script, rule, headers) is None:
        return _json({"errors": [{"message": "Invalid or expired token", "code": 89}]}, 401)
    return _json({"id": 1, "screen_name": rule.get("screen_name", "player")})


def tumblr_user_info(script, rule, headers, body):
    """"/v2/user/info": the user with rule["blogs"] (default one primary blog "vesk-blog"), or
    the network's 401."""
    if _oauth1_account(script, rule, headers) is None:
        return _json({"meta": {"status": 401, "msg": "Not Authorized"}, "response": []}, 401)
    blogs = rule.get("blogs", [{"name": "vesk-blog", "primary": True}])
    return _json({"meta": {"status": 200, "msg": "OK"},
                  "response": {"user": {"name": "player", "blogs": blogs}}})


def facebook_dialog(script, rule, headers, body):
    """The implicit-grant dialog (GET) and its form (POST): "allow" redirects with
    #access_token=...&expires_in=...&state=..., "cancel" with ?error=access_denied.
    rule["client_id"] must match; rule["error"] redirects with that error; rule["state"]
    returns another state."""
    state = _social_state(script)
    req = rule["request"]
    if req["method"] == "GET":
        query = _query(rule)
        if query.get("client_id") != rule.get("client_id") or query.get("response_type") != "token":
            return _page("Error", "<p>Invalid application.</p>")
        keep = {"redirect_uri": query.get("redirect_uri", ""), "state": query.get("state", "")}
        return _page("Log in to Facebook", (
            '<form method="post" action="%s">%s<input type="text" name="email" value="player@localhost">'
            '<input type="submit" name="allow" value="Allow" id="allow">'
            '<input type="submit" name="cancel" value="Cancel" id="cancel"></form>%s') % (
                _xml_text(req["raw_path"]), _hidden(keep), _DIALOGS))
    form = _form(body)
    target, returned = form.get("redirect_uri", ""), rule.get("state", form.get("state", ""))
    if "cancel" in form:
        return _redirect(_with_query(target, [("error", "access_denied"), ("error_reason", "user_denied"),
                                              ("state", returned)]))
    if "error" in rule:
        return _redirect(_with_query(target, [("error", rule["error"]), ("state", returned)]))
    token = rule.get("token", "fbtoken%d" % _social_serial(script))
    with script.lock:
        state["facebook_tokens"][token] = True
    return _redirect(target + "#access_token=%s&expires_in=5183999&state=%s" % (token, urllib.parse.quote(returned)))


def facebook_me(script, rule, headers, body):
    """Graph "/me?access_token=": rule["name"] for a token the dialog issued or one of
    rule["valid_tokens"], else the network's OAuthException."""
    state = _social_state(script)
    token = _query(rule).get("access_token", "")
    with script.lock:
        known = token in state["facebook_tokens"] or token in rule.get("valid_tokens", [])
    if not known:
        return _json({"error": {"message": "Invalid OAuth access token.", "type": "OAuthException", "code": 190}}, 400)
    return _json({"id": "1001", "name": rule.get("name", "Fay Player")})


def google_auth(script, rule, headers, body):
    """The authorisation page (GET) and its form (POST): "allow" redirects with ?code=...&state=...,
    "deny" with ?error=access_denied. rule["client_id"] must match; rule["error"] and
    rule["state"] as for facebook_dialog."""
    state = _social_state(script)
    req = rule["request"]
    if req["method"] == "GET":
        query = _query(rule)
        if query.get("client_id") != rule.get("client_id") or query.get("response_type") != "code":
            return _page("Error", "<p>invalid_client</p>")
        keep = {"redirect_uri": query.get("redirect_uri", ""), "state": query.get("state", "")}
        return _page("Sign in - Google Accounts", (
            '<form method="post" action="%s">%s<input type="text" name="Email" value="player@localhost">'
            '<input type="checkbox" name="PersistentCookie" value="yes" id="remember">'
            '<input type="submit" name="submit_access" value="Allow access" id="allow">'
            '<input type="submit" name="deny" value="No thanks" id="deny"></form>') % (
                _xml_text(req["raw_path"]), _hidden(keep)))
    form = _form(body)
    target, returned = form.get("redirect_uri", ""), rule.get("state", form.get("state", ""))
    if "deny" in form:
        return _redirect(_with_query(target, [("error", "access_denied"), ("state", returned)]))
    if "error" in rule:
        return _redirect(_with_query(target, [("error", rule["error"]), ("state", returned)]))
    code = "code%d" % _social_serial(script)
    with script.lock:
        state["codes"][code] = target
    return _redirect(_with_query(target, [("code", code), ("state", returned)]))


def google_token(script, rule, headers, body):
    """The code exchange: the code issued for the same redirect_uri, rule["client_id"] and
    rule["client_secret"]; answers access and refresh token (rule["omit"]: members left out)."""
    state = _social_state(script)
    form = _form(body)
    with script.lock:
        target = state["codes"].pop(form.get("code", ""), None)
    if (target is None or target != form.get("redirect_uri") or form.get("grant_type") != "authorization_code"
            or form.get("client_id") != rule.get("client_id") or form.get("client_secret") != rule.get("client_secret")):
        return _json({"error": "invalid_grant"}, 400)
    n = _social_serial(script)
    reply = {"access_token": "ya%d" % n, "token_type": "Bearer", "expires_in": 3600, "refresh_token": "rt%d" % n}
    with script.lock:
        state["google_tokens"][reply["access_token"]] = True
    for member in rule.get("omit", []):
        reply.pop(member, None)
    return _json(reply)


def google_tokeninfo(script, rule, headers, body):
    """"/oauth2/v1/tokeninfo?access_token=": issued tokens and rule["valid_tokens"] are valid."""
    state = _social_state(script)
    token = _query(rule).get("access_token", "")
    with script.lock:
        known = token in state["google_tokens"] or token in rule.get("valid_tokens", [])
    if not known:
        return _json({"error": "invalid_token", "error_description": "Invalid Value"}, 400)
    return _json({"audience": "client", "scope": "https://gdata.youtube.com", "expires_in": 3000})


def gdata_user(script, rule, headers, body):
    """GData "/feeds/api/users/default?access_token=": an entry with rule["username"]."""
    state = _social_state(script)
    token = _query(rule).get("access_token", "")
    with script.lock:
        known = token in state["google_tokens"]
    if not known:
        return 401, [], "<errors><error><code>InvalidToken</code></error></errors>"
    return 200, [("Content-Type", "application/atom+xml")], (
        "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom' "
        "xmlns:yt='http://gdata.youtube.com/schemas/2007'><title>player</title>"
        "<yt:username>%s</yt:username></entry>" % _xml_text(rule.get("username", "vesktuber")))


HANDLERS = {
    "facebook_dialog": facebook_dialog,
    "facebook_me": facebook_me,
    "gdata_user": gdata_user,
    "google_auth": google_auth,
    "google_token": google_token,
    "google_tokeninfo": google_tokeninfo,
    "kpx_auth": kpx_auth,
    "morva_auth": morva_auth,
    "morva_commerce": morva_commerce,
    "oauth1_access_token": oauth1_access_token,
    "oauth1_authorize": oauth1_authorize,
    "oauth1_login": oauth1_login,
    "oauth1_request_token": oauth1_request_token,
    "tolva_auth": tolva_auth,
    "tumblr_user_info": tumblr_user_info,
    "twitter_verify_credentials": twitter_verify_credentials,
}


class Listener(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, name, script, tls_context=None, port=0):
        super().__init__((LOOPBACK, port), Handler)
        self.name = name
        self.script = script
        self.tls_context = tls_context
        self.tls = tls_context is not None

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a client that rejects
        # the certificate cannot hold up the accept loop.
        if self.tls_context is not None:
            try:
                request = self.tls_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


def tls_context(folder, name):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(folder, name + ".pem"),
                        os.path.join(folder, name + "-key.pem"))
    return ctx


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=".", help="folder served as static files")
    parser.add_argument("--certs", required=True,
                        help="folder holding (or receiving) the test certificates")
    parser.add_argument("--port", type=int, default=0,
                        help="fixed port of the plain HTTP listener (default: ephemeral)")
    parser.add_argument("--forever", action="store_true",
                        help="serve until interrupted (default: until standard input closes)")
    parser.add_argument("--certs-only", action="store_true",
                        help="make the certificates when needed and end without serving")
    args = parser.parse_args()

    ensure_certificates(args.certs)
    if args.certs_only:
        return
    script = Script(args.root)
    listeners = [Listener("http", script, port=args.port)]
    listeners.append(Listener("http2", script))
    listeners.append(Listener("https", script, tls_context(args.certs, "server")))
    listeners.append(Listener("https_bad", script, tls_context(args.certs, "wrong-server")))
    listeners.append(Listener("https_expired", script, tls_context(args.certs, "expired-server")))
    listeners.append(Listener("https_other", script, tls_context(args.certs, "other-server")))
    for listener in listeners:
        script.ports[listener.name] = listener.server_address[1]

    for listener in listeners:
        threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()
    sys.stdout.write(json.dumps(script.ports) + "\n")
    sys.stdout.flush()
    try:
        if args.forever:
            threading.Event().wait()
        # A test's server ends with its parent: the parent holds our standard input open.
        while sys.stdin.buffer.read(4096):
            pass
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
