"""Serves the pagedriver test pages on 127.0.0.1, with two helpers a plain
file server lacks:

  /redirect?n=K&to=ADDRESS   answers 302 K times in a row, then sends the
                             browser to ADDRESS (a chain of server redirects)
  /slow?ms=N&page=NAME       answers with the page NAME after N milliseconds
                             (a navigation that stays in flight for a while)

Prints "Serving HTTP on 127.0.0.1 port PORT" once it listens.
"""

import functools
import http.server
import sys
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        address = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(address.query)
        if address.path == "/redirect":
            left = int(query.get("n", ["1"])[0])
            target = query.get("to", ["/"])[0]
            if left > 1:
                target = "/redirect?" + urllib.parse.urlencode({"n": left - 1, "to": target})
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if address.path == "/slow":
            time.sleep(int(query.get("ms", ["1000"])[0]) / 1000)
            self.path = "/" + query.get("page", ["actions.html"])[0]
        super().do_GET()


def main():
    directory = sys.argv[1]
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=directory))
    server.daemon_threads = True
    print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
