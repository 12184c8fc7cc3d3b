-- Surfaces, palettes and a blend table: a night scene drawn once into a
-- surface of its own, copied to the screen every frame, two houses in
-- different colours through a palette map, and lights that brighten
-- whatever they cover. Ends after four seconds.

-- What a light makes of each colour of the "pico8" palette: dark blue (1)
-- becomes lavender (13), dark green (3) green (11), and so on.
local lighter = { [0] = 1, 13, 8, 11, 9, 6, 7, 7, 14, 10, 7, 7, 6, 12, 15, 7 }

local function draw_house(x, y)
  rectfill(x, y, x + 15, y + 11, 4)         -- brown walls
  trifill(x - 2, y, x + 17, y, x + 8, y - 8, 8) -- red roof
  rectfill(x + 6, y + 5, x + 9, y + 11, 0)  -- black door
end

function _init()
  -- A preset palette of 16 colours: 0 black, 1 dark blue, 3 dark green,
  -- 4 brown, 7 white, 8 red, 10 yellow, 12 blue ...
  palette("pico8")
  newwin("surfaces", 128, 96, 4)

  -- An off-screen surface of the screen's size. New surfaces are not
  -- cleared, so clear it first.
  newsrf("scene", 128, 96)
  target("scene") -- draw into it instead of the screen
  cls(1)          -- dark blue sky
  rectfill(0, 70, 127, 95, 3) -- dark green grass
  for i = 0, 9 do
    pset(7 + i * 12, 10 + (i * 7) % 40, 6) -- grey stars
  end
  target()        -- back to the window's screen

  -- The blend table: drawing white (7) over colour c stores lighter[c].
  for c = 0, 15 do
    blend(7, c, lighter[c])
  end
end

function _update()
  if t() > 4 then stop() end
end

function _draw()
  -- Copy the whole scene: sprites may come from any surface. palt(0, false)
  -- would keep black; the scene has none.
  spritesheet("scene")
  sspr(0, 0, 128, 96, 0, 0)

  -- Two houses: the second through the draw palette map, which draws red
  -- (8) as blue (12) and brown (4) as dark grey (5) until pal() resets it.
  draw_house(20, 62)
  pal(8, 12)
  pal(4, 5)
  draw_house(90, 62)
  pal()

  -- A street lamp whose light brightens the grass below it, and a moving
  -- light in the sky: both are white (7), blended with what is below.
  line(60, 58, 60, 80, 5)
  circfill(60, 80, 10, 7)
  circfill(64 + cos(t() / 4) * 44, 30, 12, 7)
end
