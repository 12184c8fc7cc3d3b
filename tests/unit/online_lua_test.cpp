// The online globals against the fake clients: arguments as the game passes
// them, results as it reads them, and the game's workshop callbacks.
#include "current_test_folder.h"
#include "online_fixture.h"

namespace {

using OnlineGlobalsTest = OnlineTest;

}  // namespace

// Runs short Lua scripts against the online globals and checks both ends: the calls the fake
// clients recorded and the values the scripts left in Lua globals. Steam's results arrive later,
// so a test runs a script, completes the recorded call, dispatches it with frame() and runs
// another script to read the outcome. Values needed after a script ends are kept in globals,
// because a Lua local ends with its chunk. A script has to finish without a Lua error, since run()
// asserts that; refused arguments show up as log lines or neutral results instead.
TEST_F(OnlineGlobalsTest, SteamActionsReachTheConnectionAndStatistics) {
    steam->persona_name = "Zed";
    // Above 2147483647, the largest signed 32-bit value, so the time must stay unsigned on its way
    // to Lua.
    steam->server_time = 4000000000u;
    steam->int_stats = {{"kills", 3}};
    steam->float_stats = {{"speed", 0}};
    steam->achievements = {{"WIN", true}};
    // The id is 4294967776.9, which is cut to 4294967776 and, less 2^32, leaves 480.
    run("before = steam()\n"
        "ok = steam('init', 2^32 + 480.9)\n"  // truncated, the low 32 bits kept
        "after = steam()\n"
        "name, time = steam('username'), steam('time')\n"
        "steam('url', 'https://example.com/')\n"
        "steam('url', {})\n"
        "steam('set_stat_float', 'speed', 0.1)\n"
        "steam('set_stat_int', 'kills', -7.9)\n"
        "kills, speed = steam('get_stat_int', 'kills'), steam('get_stat_float', 'speed')\n"
        "win = steam('get_achievement', 'WIN')\n"
        "missing = steam('get_stat_int')\n"
        "nothing = steam('bogus')");
    EXPECT_EQ(global_text("before"), "false");
    EXPECT_EQ(global_text("ok"), "true");
    EXPECT_EQ(steam_app_id(), 480u);
    EXPECT_EQ(global_text("after"), "true");
    EXPECT_EQ(global_text("name"), "Zed");
    EXPECT_EQ(global_text("time"), "4000000000");
    // Two url actions ran but one overlay call was made: the table argument opens nothing.
    EXPECT_EQ(steam->calls_of("Activate"), std::vector<std::string>{"ActivateGameOverlayToWebPage(https://example.com/,0)"});
    // -7.9 becomes -7, cut toward zero and not rounded down to -8. The six decimals shown for 0.1
    // hide the float rounding, which is checked on its own below.
    EXPECT_EQ(steam->calls_of("SetStat"), (std::vector<std::string>{"SetStat(speed,0.100000)", "SetStat(kills,-7)"}));
    EXPECT_EQ(global_text("kills"), "-7");
    // The float statistic holds 0.1 rounded to a 32-bit float.
    lua_getglobal(L, "speed");
    EXPECT_EQ(lua_tonumber(L, -1), double(0.1f));
    lua_pop(L, 1);
    EXPECT_EQ(global_text("win"), "true");
    // Without a statistic name the result is 0, while an unknown action gives nil.
    EXPECT_EQ(global_text("missing"), "0");
    EXPECT_EQ(global_text("nothing"), "nil");
    EXPECT_EQ(logged([&] { run("steam('bogus', 1)"); }),
              std::vector<std::string>{" !! 'bogus' is not a known steam API action."});
    // An explicit nil counts as an action and is reported as an empty name, whereas steam() with
    // no argument asks for the connection state.
    EXPECT_EQ(logged([&] { run("steam(nil)"); }), std::vector<std::string>{" !! '' is not a known steam API action."});
}

TEST_F(OnlineGlobalsTest, InitWithoutAnIdUsesApplicationZero) {
    // The first number of CreateItem is the application id, so the workshop request shows that the
    // 0 is also what later calls use.
    run("steam('init')\n"
        "steamws('new', 'T', 'D', 'p', 'c')");
    EXPECT_EQ(steam_app_id(), 0u);
    EXPECT_EQ(steam->calls_of("CreateItem"), std::vector<std::string>{"CreateItem(0,0)"});
}

TEST_F(OnlineGlobalsTest, LeaderboardsFromFindToRetrievedEntries) {
    const std::string name = board("Lua");
    steam->own_id = 9;
    steam->friend_names = {{9, "Me"}, {10, "Bo"}};
    steam->downloaded[300] = {LeaderboardEntry_t{10, 1, 50}, LeaderboardEntry_t{9, 2, 40}};
    steam->entry_counts[77] = 2;
    init_steam();
    // The board name is built without quotes or backslashes, so it can be placed in a Lua string
    // as it is. The final 1 counts as true and asks for descending order.
    run("b = '" + name + "'\n"
        "steamlb('init', b, 'msec', 1)\n"
        "ready, rank = steamlb('ready', b), steamlb('rank', b)");
    EXPECT_EQ(steam->calls, std::vector<std::string>{"FindOrCreateLeaderboard(" + name + ",2,3)"});
    EXPECT_EQ(global_text("ready"), "false");
    // The module's -1 for no rank reaches Lua as nil.
    EXPECT_EQ(global_text("rank"), "nil");
    fake_steam_complete(steam->last_call, LeaderboardFindResult_t{77, 1});
    frame();
    // Fractions are cut: the score 99.7 is sent as 99 and the first rank 1.9 as 1.
    run("ready, rank, size = steamlb('ready', b), steamlb('rank', b), steamlb('size', b)\n"
        "steamlb('submit', b, 99.7)\n"
        "id = steamlb('request', b, 'friends', 1.9, 5)");
    EXPECT_EQ(global_text("ready"), "true");
    EXPECT_EQ(global_text("rank"), "nil") << "no upload has succeeded";
    EXPECT_EQ(global_text("size"), "2");
    EXPECT_EQ(steam->calls_of("Upload"), std::vector<std::string>{"UploadLeaderboardScore(77,1,99,0)"});
    EXPECT_EQ(steam->calls_of("Download"), std::vector<std::string>{"DownloadLeaderboardEntries(77,2,1,5)"});
    // A request that isn't finished gives nil, and asking doesn't use it up: the same id is
    // retrieved again after the answer.
    run("early = steamlb('retrieve', id)");
    EXPECT_EQ(global_text("early"), "nil");
    // Two calls are outstanding, so last_call would only reach the download. The issued list holds
    // the find at 0, the upload at 1 and the download at 2.
    fake_steam_complete(steam->issued[1], LeaderboardScoreUploaded_t{1, 12});
    fake_steam_complete(steam->issued[2], LeaderboardScoresDownloaded_t{300, 2});
    frame();
    // A missing list would make ipairs raise an error and fail the run. Each entry becomes name,
    // score, rank and own flag, so {10, 1, 50} gives "Bo:50:1:false".
    run("rank = steamlb('rank', b)\n"
        "local list = steamlb('retrieve', id)\n"
        "text = ''\n"
        "for i, e in ipairs(list) do text = text .. e.username .. ':' .. e.score .. ':' .. e.rank .. ':' .. tostr(e.you) .. ' ' end\n"
        "again = steamlb('retrieve', id)");
    EXPECT_EQ(global_text("rank"), "12");
    EXPECT_EQ(global_text("text"), "Bo:50:1:false Me:40:2:true ");
    EXPECT_EQ(global_text("again"), "nil");
    EXPECT_EQ(logged([&] { run("steamlb()"); }), std::vector<std::string>{" !! '' is not a valid parameter for steamlb."});
    EXPECT_EQ(logged([&] { run("steamlb('top', b)"); }),
              std::vector<std::string>{" !! 'top' is not a valid parameter for steamlb."});
}

TEST_F(OnlineGlobalsTest, WorkshopCallbacksReachTheGamesFunctions) {
    init_steam(480);
    // The callback records the type because joining text would hide it: a number and a string look
    // the same once concatenated. Ids arrive as strings, and a refused request passes "0".
    run("heard = ''\n"
        "function note(id) heard = heard .. type(id) .. ':' .. id .. ' ' end\n"
        "steamws('new', 'Level', 'Desc', 'p.png', 'dir', note)\n"
        "updating = steamws('updating')\n"
        "steamws('update', '17', 'Other', '', '', '', note)");  // refused at once, inside the call
    EXPECT_EQ(global_text("updating"), "true");
    EXPECT_EQ(global_text("heard"), "string:0 ");
    fake_steam_complete(steam->last_call, CreateItemResult_t{1, 31337, 0});
    frame();
    // The submit call exists only after the frame that handled the creation result, so the two
    // answers can't be given together; last_call has moved on to the submit.
    fake_steam_complete(steam->last_call, SubmitItemUpdateResult_t{1, 0});
    frame();
    EXPECT_EQ(global_text("heard"), "string:0 string:31337 ");
    // The message belongs to the refused update. It is still there to be read after the first
    // upload has ended well.
    run("message = steamws('error')\n"
        "updating = steamws('updating')");
    EXPECT_EQ(global_text("message"), "Cannot process another item while 'Level' is still uploading.");
    EXPECT_EQ(global_text("updating"), "false");

    // Without a function the reserved global goes back to nil and nothing is called.
    run("steamws('new', 'Quiet', '', '', '', 'not a function')\n"
        "kept = type(__steamws_new)");
    EXPECT_EQ(global_text("kept"), "nil");
    // The creation fails, so the request ends with a warning. The text in heard must stay as it
    // was, since this request has no function.
    fake_steam_complete(steam->last_call, CreateItemResult_t{21, 0, 0});
    EXPECT_EQ(frame(), std::vector<std::string>{" !! The user is not currently logged into Steam."});
    EXPECT_EQ(global_text("heard"), "string:0 string:31337 ");
}

TEST_F(OnlineGlobalsTest, AFailingWorkshopCallbackIsReportedAndTheRequestStillEnds) {
    // Has to exist before the frame that writes the crash log and last until the check for the
    // file at the end.
    const CurrentTestFolder folder;  // for the crash log
    init_steam();
    resume_program();
    // Level 0 keeps Lua from putting the script position in front of the message, so the logged
    // line can be compared from its start.
    run("steamws('update', '  +8x', 'T', 'D', 'p', 'c', function(id) error('bad ' .. id, 0) end)");
    EXPECT_EQ(steam->calls.front(), "StartItemUpdate(480,8)") << "blanks, sign, and digits up to the first other character";
    fake_steam_complete(steam->last_call, SubmitItemUpdateResult_t{1, 0});
    const std::vector<std::string> lines = frame();
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // Compares just the nine characters of "ERR bad 8" and leaves open what follows the message.
    EXPECT_EQ(lines.back().substr(0, 9), "ERR bad 8");
    EXPECT_FALSE(workshop_is_uploading()) << "the handler finished its steps";
    bool crashed = false;
    // The flag starts false and is filled in by this call, so both results come from the failing
    // callback's run status.
    EXPECT_FALSE(lua_run_status(&crashed));
    EXPECT_TRUE(crashed);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "crash_log_000.txt"));
}

// Steam would read a path only up to its first zero byte and upload the
// shorter one: a request naming such a path is refused like a busy one.
TEST_F(OnlineGlobalsTest, WorkshopRequestsWithAPathHoldingAZeroByteAreRefused) {
    init_steam(480);
    // The doubled backslash leaves \0 for Lua to read, which makes a zero byte followed by "x".
    // Both path arguments are tried with both actions.
    const char* requests[] = {
        "steamws('new', 'Level', 'D', 'p.png\\0x', 'dir', note)",
        "steamws('new', 'Level', 'D', 'p.png', 'dir\\0x', note)",
        "steamws('update', '17', 'Level', 'D', 'p.png\\0x', 'dir', note)",
        "steamws('update', '17', 'Level', 'D', 'p.png', 'dir\\0x', note)",
    };
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        steam->calls.clear();
        const std::vector<std::string> lines = logged([&] {
            // The counter and the callback are defined anew for each request, so a call from an
            // earlier pass can't satisfy the check.
            run(std::string("heard = ''\n"
                            "function note(id) heard = heard .. id .. ' ' end\n") +
                request +
                "\nupdating = steamws('updating')\n"
                "message = steamws('error')");
        });
        // This refusal writes no log line; the script learns of it through the callback and
        // steamws('error').
        EXPECT_TRUE(lines.empty());
        // The streamed front() is evaluated only when the expectation fails, which means the list
        // has an element then.
        EXPECT_TRUE(steam->calls.empty()) << steam->calls.front();
        // No frame has run, so the callback with id 0 was called inside the request itself.
        EXPECT_EQ(global_text("heard"), "0 ");
        EXPECT_EQ(global_text("updating"), "false");
        EXPECT_EQ(global_text("message"),
                  "Cannot process 'Level': its preview path or content folder holds a zero byte.");
    }
}

TEST_F(OnlineGlobalsTest, WorkshopIdsAreReadAsDecimalText) {
    init_steam();
    // A number in exponent form is read up to its first non-digit.
    run("steamws('update', 1e20, 'T', '', '', '')");
    EXPECT_EQ(steam->calls.front(), "StartItemUpdate(480,1)");
    // The update has to end first, or the requests below would be refused for being busy and not
    // for their ids.
    fake_steam_complete(steam->last_call, SubmitItemUpdateResult_t{1, 0});
    frame();
    steam->calls.clear();
    // No digits, no text at all, and a number above 18446744073709551615, the largest 64-bit id:
    // each is refused with one warning.
    for (const char* bad : {"'abc'", "''", "'99999999999999999999'"}) {
        EXPECT_EQ(logged([&] { run(std::string("steamws('update', ") + bad + ", 'T', '', '', '')"); }).size(), 1u)
            << bad;
    }
    EXPECT_EQ(logged([&] { run("steamws('update', 'abc')"); }),
              std::vector<std::string>{" !! 'abc' is not a valid Steam Workshop item id."});
    EXPECT_TRUE(steam->calls.empty());
    // Unlike steam and steamlb, steamws stays silent when the action is missing or unknown.
    EXPECT_TRUE(logged([&] { run("steamws() steamws('nothing')"); }).empty());
}

TEST_F(OnlineGlobalsTest, SubscribedFoldersInstallHookAndDownloads) {
    steam->subscribed = {1, 2};
    // Item 1 is installed and has a folder, so it alone is listed. Item 2 is still on its way and
    // makes the downloading query true.
    steam->item_states = {{1, steam_item_installed}, {2, steam_item_downloading}};
    steam->install_folders = {{1, "/items/1"}};
    init_steam();
    run("installs = 0\n"
        "steamws('on_install', function() installs = installs + 1 end)\n"
        "local list = steamws('subbed')\n"
        "subbed = #list .. ':' .. list[1]\n"
        "downloading = steamws('downloading')");
    EXPECT_EQ(global_text("subbed"), "1:/items/1");
    EXPECT_EQ(global_text("downloading"), "true");
    // Posting only queues the callback; the hook runs when the frame dispatches it.
    fake_steam_post(steam_callback_item_installed, "");
    frame();
    EXPECT_EQ(global_text("installs"), "1");
    // Leaving out the function removes the hook, so the second posted install must leave the count
    // at 1.
    run("steamws('on_install')");
    EXPECT_EQ(global_text("__steamws_install"), "nil");
    fake_steam_post(steam_callback_item_installed, "");
    frame();
    EXPECT_EQ(global_text("installs"), "1");
}

TEST_F(OnlineGlobalsTest, DiscordInitAndActivityTables) {
    // The id is given as text because a Lua number is a double and is exact only up to 2^53, about
    // 9.007e15; this id would be rounded.
    run("before = discord()\n"
        "ok = discord('init', '1234567890123456789')\n"
        "after = discord()");
    EXPECT_EQ(global_text("before"), "false");
    EXPECT_EQ(global_text("ok"), "true");
    EXPECT_EQ(global_text("after"), "true");
    EXPECT_EQ(discord->created_with_id, 1234567890123456789);
    EXPECT_EQ(discord->created_with_flags, DiscordCreateFlags_NoRequireDiscord) << "two arguments: not required";

    EXPECT_TRUE(logged([&] { run("discord('activity', {})"); }).empty());
    EXPECT_TRUE(discord->sent.empty()) << "an empty table sends nothing";
    EXPECT_EQ(logged([&] { run("discord('activity', {colour = 'red'})"); }),
              std::vector<std::string>{" !! 'colour' is not a known parameter for Discord activity."});
    EXPECT_EQ(discord->sent.size(), 1u) << "an unknown key still sends the activity";
    // Ten pairs after the one update above make 11. Lua visits pairs in no fixed order, so only
    // the last record is sure to hold all the values. The number 42 is stored as text.
    run("discord('activity', {name = 'Zelto', details = 42, type = 'Playing', appid = '-77', start = true,"
        " largeimg = 'l', largetxt = 'L', smallimg = 's', smalltxt = 'S', state = 'In menu'})");
    EXPECT_EQ(discord->sent.size(), 11u) << "one update per pair";
    // Refers to an element of the sent list. The refused id below is followed by a fresh back()
    // instead of this reference.
    const DiscordActivity& a = discord->sent.back();
    EXPECT_STREQ(a.name, "Zelto");
    EXPECT_STREQ(a.details, "42");
    EXPECT_STREQ(a.state, "In menu");
    EXPECT_STREQ(a.assets.large_text, "L");
    EXPECT_STREQ(a.assets.small_image, "s");
    EXPECT_EQ(a.application_id, -77);
    EXPECT_NE(a.timestamps.start, 0);
    EXPECT_EQ(logged([&] { run("discord('activity', 'name')"); }),
              std::vector<std::string>{" !! discord activity modifier should be a table."});
    EXPECT_EQ(logged([&] { run("discord('activity', {appid = 'none'})"); }),
              std::vector<std::string>{" !! 'none' is not a valid Discord application id."});
    EXPECT_EQ(discord->sent.back().application_id, -77);
    EXPECT_EQ(logged([&] { run("discord('presence')"); }),
              std::vector<std::string>{" !! 'presence' is not a known discord API action."});
}

TEST_F(OnlineGlobalsTest, DiscordInitReadsRequireAndRefusesIdsWithoutDigits) {
    // A missing id is read as empty text and refused before a client is created, so the count of
    // creates stays 0.
    EXPECT_EQ(logged([&] { run("bad = discord('init')"); }),
              std::vector<std::string>{" !! '' is not a valid Discord application id."});
    EXPECT_EQ(global_text("bad"), "false");
    EXPECT_EQ(discord->creates, 0);
    run("ok = discord('init', 55, nil)");  // a third argument: its truth decides
    EXPECT_EQ(discord->created_with_flags, DiscordCreateFlags_NoRequireDiscord);
    // Init is refused while a connection exists, so without this shutdown the next checks would
    // see the first connection's id and flags.
    logged([] { discord_shutdown(); });
    // The leading blank is skipped, and a true third argument now makes the running Discord client
    // required.
    run("ok = discord('init', ' 55', 1)");
    EXPECT_EQ(discord->created_with_id, 55);
    EXPECT_EQ(discord->created_with_flags, DiscordCreateFlags_Default);
}
