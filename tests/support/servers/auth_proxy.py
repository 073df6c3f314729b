"""A scripted proxy that checks proxy credentials itself, for the client's
sign-in tests: it answers every request that passes with 200 and a short
body of its own (it forwards nothing), and logs one line per request with
the scheme it got and what it decided.

  auth_proxy.py PORT ntlm USER PASS          NTLM; the NTLMv2 response is
                                             checked against PASS
  auth_proxy.py PORT digest-sha256 USER PASS Digest with SHA-256, qop=auth
  auth_proxy.py PORT digest-stale USER PASS  the same, each nonce taken once,
                                             then called stale
  auth_proxy.py PORT multi USER PASS         Negotiate and Basic (both
                                             refused: no realm here, and no
                                             plain passwords taken) and NTLM
                                             in one 407

MD4 comes from the openssl command (its legacy provider), HMAC-MD5 and
SHA-256 from Python's library.
"""
import base64
import hashlib
import hmac
import os
import socketserver
import struct
import subprocess
import sys
import time

PORT, MODE, USER, PASSWORD = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
REALM = "qdtest"
nonces = {}


def log(text):
    with open("requests.log", "a") as f:
        f.write(text + "\n")


def md4(data):
    return subprocess.run(["openssl", "dgst", "-md4", "-provider", "legacy", "-provider",
                           "default", "-binary"], input=data, capture_output=True,
                          check=True).stdout


def utf16(text):
    return text.encode("utf-16-le")


def challenge_message(server_challenge):
    name = utf16("QD")
    info = struct.pack("<HH", 2, len(name)) + name
    info += struct.pack("<HHQ", 7, 8, (int(time.time()) + 11644473600) * 10000000)
    info += struct.pack("<HH", 0, 0)
    flags = 0xE28A8235
    head_len = 56
    msg = b"NTLMSSP\0" + struct.pack("<I", 2)
    msg += struct.pack("<HHI", len(name), len(name), head_len)
    msg += struct.pack("<I", flags) + server_challenge + b"\0" * 8
    msg += struct.pack("<HHI", len(info), len(info), head_len + len(name))
    msg += b"\x06\x01\xb1\x1d\x00\x00\x00\x0f"
    return msg + name + info


def field(msg, at):
    length, _, offset = struct.unpack_from("<HHI", msg, at)
    return msg[offset:offset + length]


def check_ntlm(msg, server_challenge):
    if msg[:8] != b"NTLMSSP\0" or struct.unpack_from("<I", msg, 8)[0] != 3:
        return False, "not an AUTHENTICATE message"
    lm, nt = field(msg, 12), field(msg, 20)
    domain, user = field(msg, 28).decode("utf-16-le"), field(msg, 36).decode("utf-16-le")
    if len(nt) <= 24:
        return False, "NTLMv1 response"
    if lm.strip(b"\0"):
        return False, "LM response sent"
    key = hmac.new(md4(utf16(PASSWORD)), utf16(user.upper() + domain), "md5").digest()
    proof = hmac.new(key, server_challenge + nt[16:], "md5").digest()
    if user != USER or proof != nt[:16]:
        return False, "wrong NTLMv2 response for %s\\%s" % (domain, user)
    return True, "%s\\%s" % (domain, user)


def digest_params(value):
    params = {}
    rest = value
    while rest:
        name, _, rest = rest.partition("=")
        name = name.strip(" ,")
        if rest.startswith('"'):
            end = rest.index('"', 1)
            params[name], rest = rest[1:end], rest[end + 1:]
        else:
            val, _, rest = rest.partition(",")
            params[name] = val.strip()
        rest = rest.lstrip(" ,")
    return params


def check_digest(params, method):
    h = lambda s: hashlib.sha256(s.encode()).hexdigest()
    nonce = params.get("nonce", "")
    if nonce not in nonces:
        return False, "unknown nonce", False
    ha1 = h("%s:%s:%s" % (USER, REALM, PASSWORD))
    ha2 = h("%s:%s" % (method, params.get("uri", "")))
    expected = h(":".join([ha1, nonce, params.get("nc", ""), params.get("cnonce", ""), "auth",
                           ha2]))
    if params.get("username") != USER or params.get("response") != expected:
        return False, "wrong response", False
    if params.get("algorithm") != "SHA-256" or params.get("qop") != "auth":
        return False, "wrong algorithm or qop", False
    nonces[nonce] += 1
    if MODE == "digest-stale" and nonces[nonce] > 1:
        return False, "stale nonce", True
    return True, USER, False


class Handler(socketserver.StreamRequestHandler):
    def read_head(self):
        lines = []
        while True:
            line = self.rfile.readline(65536)
            if not line:
                return None
            line = line.rstrip(b"\r\n").decode("latin-1")
            if not line:
                return lines
            lines.append(line)

    def reply(self, status, headers, body=b""):
        head = "HTTP/1.1 %s\r\n" % status
        for h in headers:
            head += h + "\r\n"
        head += "Content-Length: %d\r\n\r\n" % len(body)
        self.wfile.write(head.encode("latin-1") + body)
        self.wfile.flush()

    def challenges(self, stale=False):
        if MODE == "ntlm":
            return ["Proxy-Authenticate: NTLM"]
        if MODE == "multi":
            return ["Proxy-Authenticate: Negotiate", "Proxy-Authenticate: NTLM",
                    'Proxy-Authenticate: Basic realm="%s"' % REALM]
        nonce = base64.b64encode(os.urandom(18)).decode()
        nonces[nonce] = 0
        return ['Proxy-Authenticate: Digest realm="%s", qop="auth", algorithm=SHA-256, '
                'nonce="%s", opaque="qd-opaque"%s' % (REALM, nonce,
                                                      ", stale=true" if stale else "")]

    def handle(self):
        server_challenge = None
        while True:
            head = self.read_head()
            if not head:
                return
            method = head[0].split(" ")[0]
            auth = ""
            for h in head[1:]:
                name, _, value = h.partition(":")
                if name.strip().lower() == "proxy-authorization":
                    auth = value.strip()
            scheme, _, data = auth.partition(" ")
            ok, note, stale = False, "no credentials", False
            if scheme == "NTLM" and MODE in ("ntlm", "multi"):
                msg = base64.b64decode(data)
                if struct.unpack_from("<I", msg, 8)[0] == 1:
                    server_challenge = os.urandom(8)
                    log("%s NTLM negotiate" % method)
                    self.reply("407 Proxy Authentication Required",
                               ["Proxy-Authenticate: NTLM " +
                                base64.b64encode(challenge_message(server_challenge)).decode()])
                    continue
                ok, note = check_ntlm(msg, server_challenge or b"")
                server_challenge = None
            elif scheme == "Digest" and MODE.startswith("digest"):
                ok, note, stale = check_digest(digest_params(data), method)
            elif scheme == "Basic" and MODE == "multi":
                note = "basic not taken"
            elif scheme == "Negotiate":
                note = "negotiate refused"
            log("%s %s %s %s" % (method, scheme or "-", "ok" if ok else "refused", note))
            if ok:
                self.reply("200 OK", ["Content-Type: text/plain"], b"signed in\n")
            else:
                self.reply("407 Proxy Authentication Required", self.challenges(stale))


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


Server(("127.0.0.1", PORT), Handler).serve_forever()
