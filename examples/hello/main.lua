-- A first Zelto game: it opens a window, draws a ball bouncing over
-- scrolling colour stripes with cls and pset, and ends by itself after
-- three seconds.
local frames = 0
local x, y, dx, dy = 30, 20, 1.5, 1

function _init()
  log("Hello from Zelto!")
  -- A 160 x 90 screen shown three times larger.
  newwin("hello", 160, 90, 3)
end

-- A filled disc of radius r, one pixel at a time.
local function disc(cx, cy, r, c)
  for py = -r, r do
    for px = -r, r do
      if px * px + py * py <= r * r then pset(cx + px, cy + py, c) end
    end
  end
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
  for py = 70, 89 do
    for px = 0, 159 do
      pset(px, py, 1 + flr((px + py + frames) / 8) % 32)
    end
  end
  disc(flr(x), flr(y), 5, 33)
end
