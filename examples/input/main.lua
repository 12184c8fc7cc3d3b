-- Input: move a ball with the arrow keys, a gamepad's d-pad or left stick,
-- or send it where the mouse clicks; the prompt below names the inputs of
-- the controller in use. Escape (or the gamepad's back button) ends it, and
-- so do five seconds in which nobody touches anything.
local x, y = 80, 45
local prompt = ""
local last_touch = 0

function _init()
  newwin("input", 160, 90, 3)
  -- One virtual button per action, each bound to keys, mouse and pad inputs.
  controls([[
left>k:left,c:dpad:left,c:lstick:left
right>k:right,c:dpad:right,c:lstick:right
up>k:up,c:dpad:up,c:lstick:up
down>k:down,c:dpad:down,c:lstick:down
jump>k:space,c:south
click>m:lb
aimx>m:x
aimy>m:y
quit>k:escape,c:back]])
end

-- Tells which controller arrived (and what kind of pad it is).
function _ctrlr_connect(id, kind)
  log("Controller " .. id .. " connected: " .. tostr(kind))
end

function _update()
  -- btnv is 1 for a key and the stick's deflection for an axis.
  x = mid(4, x + (btnv("right") - btnv("left")) * 2, 155)
  y = mid(4, y + (btnv("down") - btnv("up")) * 2, 80)
  if btn("click") then x, y = btnv("aimx"), btnv("aimy") end
  for action in all({"left", "right", "up", "down", "jump", "click"}) do
    if btn(action) then last_touch = t() end
  end
  -- The labels follow whatever the player pressed last: [space] or (A).
  local now = btnlbl("jump") .. " jump, " .. btnlbl("left", 0, 0) .. " left"
  if now ~= prompt then
    prompt = now
    log("Prompt: " .. prompt)
  end
  if btnp("quit") or t() - last_touch > 5 then
    log("Ball at " .. flr(x) .. ", " .. flr(y))
    stop()
  end
end

function _draw()
  cls(1)
  circfill(flr(x), flr(y), 4, btn("jump") and 10 or 8)
  -- Printing needs the text globals; without them the prompt is only logged.
  if newfnt then print(prompt, 2, 82, 7) end
end
