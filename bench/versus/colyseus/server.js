// The peer for the versus benchmark: a Colyseus room of two that relays each player's score to
// the other, the job the versus server's match does. Not part of the product.
//   node server.js PORT
const { Server, Room } = require("@colyseus/core");
const { WebSocketTransport } = require("@colyseus/ws-transport");

class RelayRoom extends Room {
  onCreate() {
    this.maxClients = 2;
    this.onMessage("point", (client, message) => {
      this.broadcast("point", message, { except: client });
    });
    this.onMessage("ping", (client) => client.send("ping", 0));
  }
  onJoin() {
    if (this.clients.length === 2) this.broadcast("start", 0);
  }
}

const port = Number(process.argv[2] || 2567);
const server = new Server({ transport: new WebSocketTransport() });
server.define("relay", RelayRoom);
server.listen(port).then(() => console.error(`colyseus relay listening on ${port}`));
