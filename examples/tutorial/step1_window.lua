-- Step 1: a window. _init runs once at the start; _draw runs every frame.
function _init()
  -- A 160 x 90 screen, shown four times larger.
  newwin("tutorial", 160, 90, 4)
end

function _draw()
  cls(1)                             -- clear to colour 1, a dark purple
  rectfill(10, 10, 40, 30, 21)       -- a yellow box from (10, 10) to (40, 30)
  print("Hello!", 50, 16, 33)        -- white text in the default font
end

-- The tutorial's steps end by themselves after a few seconds; delete this
-- to keep the window open until you close it.
function _update() if t() > 3 then stop() end end
