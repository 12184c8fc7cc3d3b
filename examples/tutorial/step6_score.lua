-- Step 6: keeping the best score. pref_path() is the game's own folder for
-- saves (made from the developer and the title it was packed with); the
-- best score is a small text file there, read at the start and written
-- when it is beaten.

-- Everything the game must keep lives in this one global table. Saved
-- during `scripts/play.sh --dev`, this file runs again from its top while
-- the game runs on, and _init does not run again: `state or` keeps the table
-- the game already has, so the walker, the coins and the best score read at
-- the start stay as they were. A top-level `local best = 0` would start
-- over at 0, and the next coin would be saved over the real best score.
state = state or {x = 76, y = 41, coins = 0, best = 0}
local best_file = pref_path() .. "best.txt"

function _init()
  newwin("tutorial", 160, 90, 4)
  newsrf("sheet", "sheet.png")
  spritesheet("sheet", 8)
  controls([[
left>k:left,c:dpad:left
right>k:right,c:dpad:right
up>k:up,c:dpad:up
down>k:down,c:dpad:down
jump>k:space,c:south]])
  newsfx("jump", "jump.wav")
  newfnt("sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
  if isfile(best_file) then state.best = tonum(file(best_file)) or 0 end
  log("best so far: " .. state.best)
end

function _update()
  if btn("left") then state.x = state.x - 1 end
  if btn("right") then state.x = state.x + 1 end
  if btn("up") then state.y = state.y - 1 end
  if btn("down") then state.y = state.y + 1 end
  state.x = mid(0, state.x, 152)
  state.y = mid(0, state.y, 82)
  if btnp("jump") then
    sfx("jump")
    state.coins = state.coins + 1
  end
  if t() > 3 then                    -- instead of a bare stop()
    save_best()
    stop()
  end
end

function save_best()
  if state.coins > state.best then
    state.best = state.coins
    file(best_file, tostr(state.best))
    log("new best: " .. state.best)
  end
end

-- Runs when the player closes the window while the game runs.
function _shutdown() save_best() end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, state.x, state.y)
  font("big")
  print("COINS " .. state.coins .. "  BEST " .. state.best, 4, 4, 1)
  font("sans")
  print("Jump with space", 4, 70, 1)
end
