-- Step 3: moving the sprite with named buttons. A button is a name bound to
-- inputs: keys ("k:left"), gamepad inputs ("c:dpad:left"), mouse buttons.
-- The game asks for the name; the player's keys or pad do the rest.

-- What the game keeps from frame to frame lives in one global table (the
-- development loop at the end of the tutorial says why).
state = state or {x = 76, y = 41}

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
  if btn("left") then state.x = state.x - 1 end
  if btn("right") then state.x = state.x + 1 end
  if btn("up") then state.y = state.y - 1 end
  if btn("down") then state.y = state.y + 1 end
  state.x = mid(0, state.x, 152)     -- stay on the screen
  state.y = mid(0, state.y, 82)
  if t() > 3 then stop() end
end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, state.x, state.y)  -- two steps, four times a second
end
