// A static file server on the loopback interface for the browser tests and
// the benchmark: each URL prefix maps to a directory; every answer carries
// the given headers (a Content-Security-Policy, say). Only files under the
// mapped directories are served.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.md': 'text/plain; charset=utf-8',
};

// `mounts`: { '/pkg/': '/abs/dir', ... }. Resolves to { url, close }.
export function serve(mounts, headers = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const prefix = Object.keys(mounts).find((p) => url.pathname.startsWith(p));
    let file = null;
    if (prefix !== undefined) {
      const root = path.resolve(mounts[prefix]);
      const candidate = path.resolve(root, decodeURIComponent(url.pathname.slice(prefix.length)));
      if (candidate.startsWith(root + path.sep) && fs.existsSync(candidate) && fs.statSync(candidate).isFile()) {
        file = candidate;
      }
    }
    if (file === null) {
      res.writeHead(404, { 'Content-Type': 'text/plain', ...headers });
      res.end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
      ...headers,
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
