-- Step 5: text in a built-in font and in a TrueType font. The built-in
-- fonts are "thin" (the default), "big", "console", "old_console" and
-- "icons"; newfnt renders a TTF once at a pixel height.
local x, y = 76, 41
local coins = 0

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
  if btn("left") then x = x - 1 end
  if btn("right") then x = x + 1 end
  if btn("up") then y = y - 1 end
  if btn("down") then y = y + 1 end
  x, y = mid(0, x, 152), mid(0, y, 82)
  if btnp("jump") then
    sfx("jump")
    coins = coins + 1
  end
  if t() > 3 then stop() end
end

function _draw()
  cls(26)
  spr(flr(t() * 4) % 2, x, y)
  font("big")
  print("COINS " .. coins, 4, 4, 1)  -- a built-in font
  font("sans")
  print("Jump with space", 4, 70, 1) -- the TrueType font
end
