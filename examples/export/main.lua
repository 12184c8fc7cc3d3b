-- Export: making packages of a project for Windows, macOS and Linux.
--
-- export(target, ...) packs every file the project's export list marks
-- "include" into a fresh data.zlt and writes, per target, a zip archive
-- and a staging folder into "<package>_exports". Targets: "win" (or
-- "windows"), "win_sl", "mac", "mac_sl", "linux", "linux_sl" (the "_sl"
-- ones leave the Steam library out), or "all" first for all six. With no
-- target, export makes the Windows package.
--
-- The list is the text file "main_export_info" beside this script (named
-- after the main script): lines "> key: value" give the title, developer,
-- package name and icon; the other lines say what to do with each file.
--
-- A shipped game reads its package name from nowhere, so in the runtime
-- export always stops with "Can't export without a package name in export
-- info.": exporting is the authoring side's job, and the error stops the
-- game. This game shows its export list, and tries to export only when the
-- player presses E; otherwise it ends by itself after three seconds.
local list = {}

function _init()
  newwin("export", 200, 90, 3)
  controls("export>k:e")
  for line in all(split(file("main_export_info") or "", "\n")) do
    if line ~= "" then add(list, line) end
  end
  log("The export list has " .. #list .. " lines.")
end

function _update()
  if btnp("export") then
    log("Exporting for Linux and Windows...")
    export("linux", "win")
    log("not reached: the error above stops the game")
  end
  if t() > 3 then stop() end
end

function _draw()
  cls(1)
  print("E exports (and stops here)", 4, 4, 33)
  for i, line in ipairs(list) do print(line, 4, 8 + i * 9, 30) end
end
