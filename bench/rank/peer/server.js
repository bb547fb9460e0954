// The peer the rank service is measured against: the same two endpoints in Fastify, with
// each game's best scores in a Redis sorted set. One process (Node's event loop); run it
// under `node --max-old-space-size` defaults. Environment: PORT, REDIS_URL.
'use strict';
const fastify = require('fastify')({ logger: false, bodyLimit: 4096 });
const { createClient } = require('redis');

const redis = createClient({ url: process.env.REDIS_URL || 'redis://127.0.0.1:6379' });
const GAME = 'mossbell';
const MAX_SCORE = 2147483647;

fastify.post('/vardo/api/rank/uploadScore', async (req, reply) => {
  const b = req.body;
  if (!b || typeof b !== 'object') return reply.code(400).send({ error: 'body is not a JSON object' });
  const { gameName, playerName, socre } = b;
  if (typeof gameName !== 'string') return reply.code(400).send({ error: 'gameName is not a string' });
  if (typeof playerName !== 'string' || playerName.length === 0 || Buffer.byteLength(playerName) > 64 ||
      /[\u0000-\u001f\u007f-\u009f]/.test(playerName))
    return reply.code(400).send({ error: 'bad playerName' });
  if (!Number.isInteger(socre) || socre < 0 || socre > MAX_SCORE)
    return reply.code(400).send({ error: 'bad socre' });
  if (gameName !== GAME) return reply.code(404).send({ error: 'unknown game' });
  const key = 'rank:' + gameName;
  // GT keeps the best score. Ties rank by member name here, not by who came first: a sorted
  // set has no second key, which is one of the differences from our service.
  const [, rank] = await redis.multi().zAdd(key, { score: socre, value: playerName }, { GT: true })
    .zRevRank(key, playerName).exec();
  return { rank: rank + 1 };
});

fastify.get('/vardo/api/rank/:game/:count', async (req, reply) => {
  const n = Number(req.params.count);
  if (!Number.isInteger(n) || n < 1 || n > 200) return reply.code(400).send({ error: 'count must be 1 to 200' });
  if (req.params.game !== GAME) return reply.code(404).send({ error: 'unknown game' });
  const rows = await redis.zRangeWithScores('rank:' + GAME, 0, n - 1, { REV: true });
  return { responseCode: '00', socreRank: rows.map((r) => ({ username: r.value, socre: r.score })) };
});

(async () => {
  await redis.connect();
  await fastify.listen({ port: Number(process.env.PORT || 53780), host: '127.0.0.1' });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
