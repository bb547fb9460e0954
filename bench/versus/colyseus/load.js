// The versus benchmark's load against the Colyseus peer: MATCHES rooms of two; once every room
// is full (and, with GO_FILE, once that file exists) each player sends its score RATE times a
// second, and the rival measures how many arrive per second and how long each took (the same
// figures versus_load prints, over the same window: a second to settle, then SECONDS).
//   node load.js PORT MATCHES SECONDS RATE [GO_FILE]
const fs = require("fs");
const { Client } = require("colyseus.js");

const [port, matches, seconds, rate] = process.argv.slice(2, 6).map(Number);
// With several load processes: none sends before this file exists, so every process loads the
// peer over the whole of every other's window.
const goFile = process.argv[6];
const endpoint = `ws://127.0.0.1:${port}`;
// Rooms are shared by every load process, so a rival may be another process's player: the
// ids say whose a score is, and the send time travels in the score (as in versus_load).
const tag = `${process.pid}.`;
const t0 = process.hrtime.bigint();
const nowUs = () => Number((process.hrtime.bigint() - t0) / 1000n);
let relayed = 0;
let offered = 0;
let full = 0;
let measuring = false;
const latencies = [];
const begins = [];
const senders = [];
const intervalUs = 1e6 / rate;

// The process's clock, as versus_load's: every millisecond, each player sends what is due.
// Scores keep to their schedule (a timer per player would drift later under load, offering
// less than asked); far behind, a player skips rather than bursts.
function tick() {
  const now = nowUs();
  for (const s of senders) {
    while (s.next <= now) {
      offered++;
      s.room.send("point", { id: s.id, t: nowUs() });
      s.next += intervalUs;
      if (now - s.next > 100000) s.next = now + intervalUs;
    }
  }
}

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
  const id = `${tag}${index}`;
  let seated = false;
  // Each player at a random phase of the interval, as versus_load's are: players that start
  // together must not send in lockstep.
  begins.push(() => seated && senders.push({ room, id, next: nowUs() + Math.random() * intervalUs }));
  room.onMessage("start", () => {
    if (!seated) full++;
    seated = true;
  });
  room.onMessage("ping", () => {});
  room.onMessage("point", (m) => {
    relayed++;
    if (!measuring || typeof m.id !== "string" || !m.id.startsWith(tag)) return;
    latencies.push(nowUs() - m.t);
  });
  return room;
}

(async () => {
  // A few joins at a time: one by one takes minutes, all at once makes the matchmaker drop
  // seats. Every room fills, as the players come in even numbers.
  const rooms = [];
  for (let i = 0; i < 2 * matches; i += 16) {
    const batch = [];
    for (let j = i; j < Math.min(2 * matches, i + 16); j++) batch.push(player(j));
    rooms.push(...(await Promise.all(batch)));
  }
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  for (let i = 0; i < 600 && full < 2 * matches; i++) await wait(100);
  console.log(`connections ${rooms.length}, players in a match ${full} of ${2 * matches}`);
  if (goFile) while (!fs.existsSync(goFile)) await wait(10);
  for (const b of begins) b();
  setInterval(tick, 1);
  // A second to settle, then the measured window.
  await wait(1000);
  const before = relayed;
  const offeredBefore = offered;
  measuring = true;
  const from = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  await wait(seconds * 1000);
  measuring = false;
  const elapsed = Number(process.hrtime.bigint() - from) / 1e9;
  const used = process.cpuUsage(cpu);
  // A load process near 100 % is itself a limit on what the peer is offered.
  console.log(`load busy ${Math.round((used.user + used.system) / 1e4 / elapsed)} % of a core`);
  // When this process's window ran, in wall-clock ms, so the script can check that the
  // processes' windows overlapped.
  const endMs = Date.now();
  console.log(`window ms ${Math.round(endMs - elapsed * 1000)} ${endMs}`);
  console.log(`offered ${Math.round((offered - offeredBefore) / elapsed)} scores/s`);
  latencies.sort((a, b) => a - b);
  const pct = (p) => (latencies.length ? Math.round(latencies[Math.min(latencies.length - 1, Math.floor(p * latencies.length))]) : 0);
  console.log(
    `relayed ${Math.round((relayed - before) / elapsed)} frames/s over ${elapsed.toFixed(1)} s; latency us p50 ${pct(0.5)} p99 ${pct(0.99)} p99.9 ${pct(0.999)} max ${pct(1)} (${latencies.length} samples)`
  );
  process.exit(0);
})();
