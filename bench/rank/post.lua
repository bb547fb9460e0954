-- wrk: score posts, each from a player not seen before (every thread its own names, a tag per
-- run so that runs against one store do not repeat each other), with scores spread over the
-- preloaded range: every post adds a player and moves the ranks of those below it.
--   wrk ... -s post.lua URL -- TAG
local counter = 0
local tag = ""
local threads = {}

function setup(thread)
  thread:set("thread_id", #threads)
  table.insert(threads, thread)
end

function init(args)
  tag = args[1] or tostring(os.time())
end

function request()
  counter = counter + 1
  -- thread_id is the global setup() gave this thread; a local of the same name would hide it.
  local player = string.format("%s-t%d-p%d", tag, thread_id, counter)
  local score = (counter * 7919 + thread_id * 104729) % 10000000
  local body = string.format('{"gameName":"mossbell","playerName":"%s","socre":%d}', player, score)
  return wrk.format("POST", "/vardo/api/rank/uploadScore", {["Content-Type"] = "application/json"}, body)
end
