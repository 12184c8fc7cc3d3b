-- Sound in Zelto: a looping tune and a blip that sweeps from the left
-- speaker to the right, then the tune fades out and the game ends by itself.
--
-- The two files were made with sox:
--   blip.wav: sox -n -r 22050 -c 1 -b 8 -e unsigned-integer blip.wav synth 0.1 square 1320 fade 0 0.1 0.07 vol 0.4
--   tune.ogg: six notes of "synth 0.3 pluck C4" (E4, G4, C5, G4, E4) joined into one file
-- Both are converted to 48000 Hz stereo when they load.
local tune_channel
local blips = 0

function _init()
  -- A name and a path: the sound is registered under the name.
  newsfx("blip", "blip.wav", 0.8)
  newmus("tune", "tune.ogg")
  log("blip lasts " .. sfxlen("blip") .. " s, the tune " .. muslen("tune") .. " s")
  -- Any free channel (nil), looping; the channel it took comes back.
  tune_channel = music("tune", nil, true)
  musvol(0.6)
  log("tune on channel " .. tune_channel)
end

function _update()
  local time = t()
  -- A blip every quarter second, panned from -1 (left) to 1 (right).
  if time > blips * 0.25 and blips < 8 then
    local pan = -1 + blips * 2 / 7
    local channel = sfx("blip", nil, 1, pan)
    log("blip " .. blips .. " on channel " .. channel)
    blips = blips + 1
  end
  -- Fade the tune out over one second (an empty name fades to nothing).
  if blips == 8 and time > 2.2 and tune_channel then
    music("", tune_channel, false, 1)
    log("fading out at " .. flr(chnlprog(tune_channel) * 100) / 100 .. " s into the tune")
    tune_channel = nil
  end
  if time > 3.4 then stop() end
end
