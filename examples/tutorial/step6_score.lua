-- Step 6: keeping the best score. pref_path() is the game's own folder for
-- saves (made from the developer and the title it was packed with); the
-- best score is a small text file there, read at the start and written at
-- the end when it was beaten.
local x, y = 76, 41
local coins = 0
local best_file = pref_path() .. "best.txt"
local best = 0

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
  if isfile(best_file) then best = tonum(file(best_file)) or 0 end
  log("best so far: " .. best)
end

function _update()
  if btn("left") then x = x - 1 end
  if btn("right") then x = x + 1 end
  if btn("up") then y = y - 1 end
  if btn("down") then y = y + 1 end
  x, y = mid(0, x, 152), mid(0, y, 82)
  if btnp("jump") then
    sfx("jump")
    coins = coins + 1
  end
  if t() > 3 then
    save_best()
    stop()
  end
end

function save_best()
  if coins > best then
    file(best_file, tostr(coins))
    log("new best: " .. coins)
  end
end

-- Runs when the player closes the window while the game runs.
function _shutdown() save_best() end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, x, y)
  font("big")
  print("COINS " .. coins .. "  BEST " .. best, 4, 4, 1)
  font("sans")
  print("Jump with space", 4, 70, 1)
end
