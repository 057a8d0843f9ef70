// A static server for the browser build's site, serving it as a static host does: each file
// with its type and a validator (ETag, answered with 304 where it still holds), and gzip-compressed (Content-Encoding: gzip) where the browser accepts it and
// the build left the file's compressed copy, NAME.gz, beside it.
//
//   node tools/serve_site.mjs SITE_DIR [PORT]     (make serve-web)
//
// The page's tests and benchmark serve the site through serveSite, with folders of their own
// beside it and the bytes each path sent counted.
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.rec': 'text/plain', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };

const isFile = (path) => existsSync(path) && statSync(path).isFile();

// Serves the files of `dirs` (the first that has a name wins) on 127.0.0.1:`port` (0: any
// free port). `routes` maps a path ("/name") to a handler(request, response) of its own.
// Resolves with the site's address, the bytes sent for each path (sent[path], the bodies as
// sent, compressed or not) and close().
export async function serveSite({ dirs, port = 0, routes = {} }) {
  const sent = {};
  const server = createServer((request, response) => {
    const pathname = new URL(request.url, 'http://x').pathname;
    if (routes[pathname]) {
      routes[pathname](request, response);
      return;
    }
    const path = normalize(decodeURIComponent(pathname));
    const name = path === '/' ? 'index.html' : path.slice(1);
    const file = name.includes('..') ? undefined : dirs.map((d) => join(d, name)).find(isFile);
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache' };
    let body = file;
    if (isFile(`${file}.gz`)) {
      headers.Vary = 'Accept-Encoding';
      if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        body = `${file}.gz`;
        headers['Content-Encoding'] = 'gzip';
      }
    }
    // A validator, so that a request that asks whether the file changed (the page's service
    // worker's, a browser's revalidation) gets 304 and no body where it did not.
    const stat = statSync(body);
    headers.ETag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    if (request.headers['if-none-match'] === headers.ETag) {
      response.writeHead(304, { ETag: headers.ETag, 'Cache-Control': 'no-cache', ...(headers.Vary ? { Vary: headers.Vary } : {}) }).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    sent[pathname] = (sent[pathname] ?? 0) + headers['Content-Length'];
    createReadStream(body).pipe(response);
  });
  await new Promise((ready) => server.listen(port, '127.0.0.1', ready));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    close: () => { server.closeAllConnections(); server.close(); },
  };
}

if (import.meta.url === pathToFileURL(resolve(process.argv[1] ?? '')).href) {
  const [dir, port = '8000'] = process.argv.slice(2);
  if (!dir || !isFile(join(dir, 'index.html'))) {
    console.error('usage: node tools/serve_site.mjs SITE_DIR [PORT] (SITE_DIR holds index.html)');
    process.exit(2);
  }
  const site = await serveSite({ dirs: [dir], port: Number(port) });
  console.log(`zept: serving ${dir} at ${site.url} (Ctrl+C stops it)`);
}
