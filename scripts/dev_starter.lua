-- The development starter: scripts/play.sh --dev packs this file alone into
-- data.zlt and leaves the game's own files on disk beside the runtime, where
-- the watch list sees them change (packed files never do). It runs the
-- folder's main.lua from disk, and runs a script of the folder again when it
-- changes, as watch_me() does for one script. Images, sounds and fonts
-- loaded from disk are watched by their loaders.
watch("*.lua", function(path) require(path) end, 0)
require("main")
