-- Hot reload: the game watches its level files and its own code. Save a
-- change to a file in "levels/" while it runs and its callback gets the
-- file again; fix an error in "game.lua" and save it, and the crashed game
-- comes back. Here the game edits a level itself to show a reload, and ends
-- after two seconds.
local levels = {}

local function read_level(path)
  return file(path) or ""
end

-- Every file matching levels/<*.txt> is handed to the callback with its
-- name: the part of the path between '<' and '>'.
watch("levels/<*.txt>", function(path, name)
  levels[name] = read_level(path)
  log("loaded " .. name .. ": " .. levels[name])
end)

-- The rest of the game lives in game.lua, which watches itself.
require("game")

local edited = false
function _update()
  -- Pretend to be the level designer: change a level a little later...
  if not edited and t() > 0.3 then
    file("levels/one.txt", "a bigger room")
    edited = true
  end
  -- ...and look for changes, as gaining focus would do by itself.
  if edited then watch() end
  if t() > 2 then
    log("level one is now: " .. levels["one.txt"])
    stop()
  end
end

function _draw()
  game_draw(levels)
end
