-- Step 2: a sprite. sheet.png holds 8 x 8 sprites side by side: a walker in
-- two steps (0 and 1), a coin (2) and a heart (3).
function _init()
  newwin("tutorial", 160, 90, 4)
  newsrf("sheet", "sheet.png")       -- the PNG into a surface named "sheet"
  spritesheet("sheet", 8)            -- cut into 8 x 8 sprites
end

function _draw()
  cls(26)                            -- a light blue sky
  spr(0, 76, 41)                     -- the walker, top left at (76, 41)
end

function _update() if t() > 3 then stop() end end
