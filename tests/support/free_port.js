// A loopback port nobody listens on now, for a DevTools endpoint the test then hands out.
"use strict";
const net = require("node:net");

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

module.exports = { freePort };
