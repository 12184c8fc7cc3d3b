-- Hot reload: the game watches its level files and its own code. Save a
-- change to a file in "levels/" while it runs and its callback gets the
-- file again; save a change to "game.lua" and it runs again, replacing
-- game_draw while the game runs on. An error is not mended this way: it
-- ends the program at the end of its frame, so fix it and start again.
-- Changes are picked up when a window of the game gains focus, or, as
-- here, when the game calls watch().
--
-- Only files on disk are watched: files packed into data.zlt never change.
-- So the levels live on disk beside the game, in "levels/", which the first
-- start writes. Here the game also edits a level itself to show a reload,
-- and ends after two seconds. Run with `scripts/play.sh --dev
-- examples/hot_reload` to edit game.lua or a level while it runs: the game
-- then runs from its own folder, where the levels are written, and stays
-- until you close its window (the development starter sets dev_loop).
local levels = {}

if not isfile("levels/one.txt") then
  mkdir("levels")
  file("levels/one.txt", "a small room")
  file("levels/two.txt", "a long corridor")
end

-- Every file matching levels/<*.txt> is handed to the callback with its
-- name: the part of the path between '<' and '>'.
watch("levels/<*.txt>", function(path, name)
  levels[name] = file(path) or ""
  log("loaded " .. name .. ": " .. levels[name])
end)

-- The rest of the game lives in game.lua, which watches itself.
require("game")

local edited, reported = false, false
function _update()
  -- Pretend to be the level designer: change a level a little later...
  if not edited and t() > 0.3 then
    file("levels/one.txt", "a bigger room")
    edited = true
  end
  -- ...and look for changes, as gaining focus would do by itself.
  if edited then watch() end
  if t() > 2 and not reported then
    log("level one is now: " .. levels["one.txt"])
    reported = true
    if not dev_loop then stop() end
  end
end

function _draw()
  game_draw(levels)
end
