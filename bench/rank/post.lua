-- wrk: score posts from many players, each thread its own names; scores rise, so a quarter of
-- the posts improve an entry and the rest keep the stored best.
local counter = 0
local thread_id = 0
local threads = {}

function setup(thread)
  thread:set("thread_id", #threads)
  table.insert(threads, thread)
end

function request()
  counter = counter + 1
  local player = string.format("t%d-p%d", thread_id, counter % 5000)
  local score = math.floor(counter / 4)
  local body = string.format('{"gameName":"mossbell","playerName":"%s","socre":%d}', player, score)
  return wrk.format("POST", "/vardo/api/rank/uploadScore", {["Content-Type"] = "application/json"}, body)
end
