"""A local HTTP server for the download tests: prints its port, then serves
until its standard input closes. With a folder argument, /files/NAME serves
that folder's file NAME."""
import base64
import http.server
import os
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, status, body, length=True, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/files/") and FOLDER:
            name = os.path.basename(self.path[len("/files/"):])
            try:
                with open(os.path.join(FOLDER, name), "rb") as f:
                    self.send_body(200, f.read())
            except OSError:
                self.send_body(404, b"no such file")
        elif self.path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "5000")
            self.end_headers()
            self.wfile.write(b"GIF89a" + b"x" * 100)
        elif self.path == "/ok":
            self.send_body(200, b"satellite" * 100)
        elif self.path == "/nolength":
            self.close_connection = True
            self.send_body(200, b"no length given", length=False)
        elif self.path == "/missing":
            self.send_body(404, b"<html>not here</html>")
        elif self.path == "/login":
            expected = "Basic " + base64.b64encode(b"me:secret").decode()
            if self.headers.get("Authorization") == expected:
                self.send_body(200, b"welcome")
            else:
                self.send_body(401, b"who are you", headers=[("WWW-Authenticate", 'Basic realm="x"')])
        elif self.path == "/redirect":
            self.send_body(302, b"", headers=[("Location", "/ok")])
        elif self.path == "/loop":
            self.send_body(302, b"", headers=[("Location", "/loop")])
        elif self.path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", "200000000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
        elif self.path == "/growing":
            self.close_connection = True
            self.send_response(200)
            self.end_headers()
            for _ in range(200):
                self.wfile.write(b"y" * 10000)
        elif self.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            time.sleep(4)
            self.wfile.write(b"0123456789")
        elif self.path == "/nothttp":
            self.close_connection = True
            self.wfile.write(b"SSH-2.0-not-a-web-server\r\n")
        elif self.path == "/bigheader":
            self.close_connection = True
            try:
                self.send_response(200)
                self.send_header("X-Padding", "a" * (10 << 20))
                self.end_headers()
            except OSError:
                pass
        elif self.path == "/bigerror":
            # An error page announced at 60 MB and sent slowly: reading it would
            # take far longer than the status needs.
            self.send_response(404)
            self.send_header("Content-Length", str(60 << 20))
            self.end_headers()
            try:
                for _ in range(20):
                    self.wfile.write(b"e" * 1000)
                    self.wfile.flush()
                    time.sleep(0.5)
            except OSError:
                pass
        elif self.path == "/drip":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            try:
                for _ in range(100):
                    self.wfile.write(b"d")
                    self.wfile.flush()
                    time.sleep(3)
            except OSError:
                pass
        else:
            self.send_body(404, b"")


FOLDER = sys.argv[1] if len(sys.argv) > 1 else ""
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
