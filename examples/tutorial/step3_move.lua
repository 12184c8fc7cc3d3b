-- Step 3: moving the sprite with named buttons. A button is a name bound to
-- inputs: keys ("k:left"), gamepad inputs ("c:dpad:left"), mouse buttons.
-- The game asks for the name; the player's keys or pad do the rest.
local x, y = 76, 41

function _init()
  newwin("tutorial", 160, 90, 4)
  newsrf("sheet", "sheet.png")
  spritesheet("sheet", 8)
  controls([[
left>k:left,c:dpad:left
right>k:right,c:dpad:right
up>k:up,c:dpad:up
down>k:down,c:dpad:down]])
end

function _update()
  if btn("left") then x = x - 1 end
  if btn("right") then x = x + 1 end
  if btn("up") then y = y - 1 end
  if btn("down") then y = y + 1 end
  x, y = mid(0, x, 152), mid(0, y, 82)   -- stay on the screen
  if t() > 3 then stop() end
end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, x, y)        -- two steps, four times a second
end
