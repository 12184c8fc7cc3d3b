-- Step 5: text in a built-in font and in a TrueType font. The built-in
-- fonts are "thin" (the default), "big", "console", "old_console" and
-- "icons"; newfnt renders a TTF once at a pixel height. Every jump is a
-- coin, counted in the state.
state = state or {x = 76, y = 41, coins = 0}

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
  -- DejaVu Sans from Debian (fonts-dejavu-core), 12 pixels high.
  newfnt("sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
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
  if t() > 3 then stop() end
end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, state.x, state.y)
  font("big")
  print("COINS " .. state.coins, 4, 4, 1)  -- a built-in font
  font("sans")
  print("Jump with space", 4, 70, 1)       -- the TrueType font
end
