// The versus benchmark's load against the Colyseus peer: --matches rooms of two, each player
// sends its score --rate times a second once its room is full, and the rival measures how
// many arrive per second and how long each took (the same figures versus_load prints).
//   node load.js PORT MATCHES SECONDS RATE [GO_FILE]
const { Client } = require("colyseus.js");

const [port, matches, seconds, rate] = process.argv.slice(2, 6).map(Number);
// With several load processes: each measures once this file exists, so their windows agree.
const goFile = process.argv[6];
const endpoint = `ws://127.0.0.1:${port}`;
let relayed = 0;
let started = 0;
let measuring = false;
const latencies = [];
const sent = new Map(); // player id -> send times by seq (ring)

async function player(index) {
  const client = new Client(endpoint);
  // Several load processes join at once; the matchmaker may drop a request under that burst.
  let room;
  for (let attempt = 1; !room; attempt++) {
    try {
      room = await client.joinOrCreate("relay");
    } catch (e) {
      if (attempt >= 20) throw e;
      await new Promise((r) => setTimeout(r, 100 * attempt));
    }
  }
  const id = `p${index}`;
  const ring = new Array(4096);
  sent.set(id, ring);
  let seq = 0;
  let timer = null;
  const begin = () => {
    if (timer) return;
    started++;
    // Each player at a random phase of the interval, as versus_load's are: rooms that filled
    // together must not send in lockstep.
    timer = setTimeout(() => {
      timer = setInterval(() => {
        seq++;
        ring[seq % ring.length] = process.hrtime.bigint();
        room.send("point", { id, seq });
      }, 1000 / rate);
    }, Math.random() * (1000 / rate));
  };
  room.onMessage("start", begin);
  room.onMessage("ping", () => {});
  room.onMessage("point", (m) => {
    relayed++;
    if (!measuring) return;
    const at = sent.get(m.id)[m.seq % 4096];
    if (at) latencies.push(Number(process.hrtime.bigint() - at) / 1000);
  });
  return room;
}

(async () => {
  const rooms = [];
  // Joined in pairs so every room fills.
  for (let i = 0; i < 2 * matches; i++) rooms.push(await player(i));
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  for (let i = 0; i < 600 && started < 2 * matches; i++) await wait(100);
  console.log(`connections ${rooms.length}, players in a match ${started} of ${2 * matches}`);
  if (goFile) while (!require("fs").existsSync(goFile)) await wait(50);
  await wait(1000);
  const before = relayed;
  measuring = true;
  const t0 = process.hrtime.bigint();
  await wait(seconds * 1000);
  measuring = false;
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  latencies.sort((a, b) => a - b);
  const pct = (p) => (latencies.length ? Math.round(latencies[Math.min(latencies.length - 1, Math.floor(p * latencies.length))]) : 0);
  console.log(
    `relayed ${Math.round((relayed - before) / elapsed)} frames/s over ${elapsed.toFixed(1)} s; latency us p50 ${pct(0.5)} p99 ${pct(0.99)} p99.9 ${pct(0.999)} max ${pct(1)} (${latencies.length} samples)`
  );
  process.exit(0);
})();
