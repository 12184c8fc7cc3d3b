-- Step 4: a sound. jump.wav plays when the player presses space (or the
-- pad's A): btnp is true only in the frame the button goes down.
state = state or {x = 76, y = 41}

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
  newsfx("jump", "jump.wav")         -- the sound under the name "jump"
end

function _update()
  if btn("left") then state.x = state.x - 1 end
  if btn("right") then state.x = state.x + 1 end
  if btn("up") then state.y = state.y - 1 end
  if btn("down") then state.y = state.y + 1 end
  state.x = mid(0, state.x, 152)
  state.y = mid(0, state.y, 82)
  if btnp("jump") then sfx("jump") end  -- on any free channel
  if t() > 3 then stop() end
end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, state.x, state.y)
end
