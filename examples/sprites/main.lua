-- Sprites from a packed PNG. "sheet.png" holds four 8 x 8 sprites side by
-- side: a walker in two steps, a coin and a heart. Its black pixels are
-- colour 0, which sprites leave out (transparent). Ends after four seconds.

function _init()
  newwin("sprites", 96, 64, 4)
  -- Load the PNG into a surface named "sheet". Each pixel becomes the
  -- nearest colour of the palette (here the default one, see
  -- docs/palette.png), so install your palette before loading images.
  newsrf("sheet", "sheet.png")
  -- Draw sprites from it, cut into 8 x 8 cells numbered 0, 1, 2, 3 from the
  -- top left, row by row.
  spritesheet("sheet", 8)
end

function _update()
  if t() > 4 then stop() end
end

function _draw()
  cls(26) -- a light blue sky

  -- A row of coins: sprite 2 with its top left corner at (x, 8).
  for i = 0, 5 do
    spr(2, 8 + i * 14, 8)
  end

  -- The walker crosses the screen, changing step four times a second.
  local step = flr(t() * 4) % 2
  spr(step, flr(t() * 24) % 96, 52)

  -- The same sprite mirrored left to right: spr(n, x, y, w, h, flip_x, flip_y).
  spr(0, 20, 36, 1, 1, true, false)

  -- A part of the sheet stretched: the heart (8 x 8 pixels at 24, 0 of the
  -- sheet) drawn three times larger at (70, 20).
  sspr(24, 0, 8, 8, 70, 20, 24, 24)

  -- A coin turning about its centre: aspr(n, x, y, angle in turns).
  aspr(2, 44, 34, t() / 2)
end
