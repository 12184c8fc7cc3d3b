-- Steam and Discord, used the way a game should: start them once, go on
-- without them when they are not there, and hand results over a frame later.
-- Run from a shipped build without Steam or Discord, it plays offline and ends
-- by itself after two seconds.
local online = steam("init", 480)  -- 480: the application id Steam gives for tests
local presence = discord("init", "123456789012345678")  -- ids this long go as text

local score, request = 0, 0

function _init()
  newwin("online", 160, 90, 3)
  if online then
    -- Find the board, or create it sorted high to low with plain numbers.
    steamlb("init", "High scores", "numeric", true)
    log("Hello, " .. steam("username") .. "!")
  else
    log("Playing offline: no achievements, scores or presence this time.")
  end
  if presence then
    -- Each pair sends the whole activity; "start" shows the time played.
    discord("activity", {details = "In the example", state = "Counting", start = true})
  end
end

function _update()
  score = score + 1
  if online and score == 60 then
    steam("set_achievement", "FIRST_SECOND")
    -- A score submitted before the board is found waits for it.
    steamlb("submit", "High scores", score)
    request = steamlb("request", "High scores", "relative", -2, 2)
  end
  if request > 0 then
    -- The entries arrive some frames later; until then retrieve gives nil.
    local entries = steamlb("retrieve", request)
    if entries then
      for _, e in ipairs(entries) do log(e.rank .. ". " .. e.username .. " " .. e.score) end
      request = 0
    end
  end
  if t() > 2 then stop() end
end

function _draw()
  cls(1)
  rectfill(10, 40, 10 + score % 140, 50, online and 11 or 8)
end

-- The Steam overlay opening ("true") or closing (nil).
function _overlay(active)
  log(active and "Overlay open: pausing." or "Overlay closed.")
end
