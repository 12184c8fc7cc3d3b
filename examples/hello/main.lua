-- A first Zelto game: it opens a window, bounces a ball over scrolling
-- colour stripes under a row of turning triangles and its title, and ends
-- by itself after three seconds.
local frames = 0
local x, y, dx, dy = 30, 20, 1.5, 1

function _init()
  log("Hello from Zelto!")
  -- A 160 x 90 screen shown three times larger.
  newwin("hello", 160, 90, 3)
end

function _update()
  frames = frames + 1
  x, y = x + dx, y + dy
  if x < 6 or x > 153 then dx = -dx end
  if y < 6 or y > 83 then dy = -dy end
  if t() > 3 then
    log("Ran " .. frames .. " frames.")
    stop()
  end
end

function _draw()
  cls(0)
  -- Diagonal stripes in the palette's 32 hues, moving one pixel a frame.
  for i = -3, 24 do
    local sx = i * 8 - frames % 8
    trifill(sx, 89, sx + 8, 89, sx + 28, 70, 1 + (i + flr(frames / 8)) % 32)
    trifill(sx + 8, 89, sx + 28, 70, sx + 36, 70, 1 + (i + flr(frames / 8)) % 32)
  end
  -- Three triangles turning a quarter turn a second.
  for k = 0, 2 do
    local cx, cy, a = 30 + k * 50, 30, t() / 4 + k / 3
    tri(cx + cos(a) * 12, cy + sin(a) * 12, cx + cos(a + 1 / 3) * 12, cy + sin(a + 1 / 3) * 12,
        cx + cos(a + 2 / 3) * 12, cy + sin(a + 2 / 3) * 12, 2 + k * 8)
  end
  -- The title in the built-in "big" font, centred, with a one-pixel shadow.
  local title = "Hello, Zelto!"
  font("big")
  local tx = 80 - flr(strwidth(title) / 2)
  print(title, tx + 1, 51, 0)
  print(title, tx, 50, 33)
  rect(0, 0, 159, 89, 7)
  circfill(flr(x), flr(y), 5, 33)
  circ(flr(x), flr(y), 5, 7)
end
