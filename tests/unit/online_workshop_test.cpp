// The Steam Workshop: one request at a time through creating and updating,
// refusals and failures reported to the callback and the message, the
// subscribed items' folders.
#include <filesystem>

#include "current_test_folder.h"
#include "files/paths.h"
#include "online/online_settings.h"
#include "online_fixture.h"

namespace {

// What the request callbacks heard, and whether an upload still ran then.
struct Report {
    uint64_t item_id;
    // Taken inside the callback, because after the frame nobody could tell whether the request was
    // released before or after the callback ran.
    bool uploading;
};
std::vector<Report> reports;

void remember_report(uint64_t item_id) { reports.push_back({item_id, workshop_is_uploading()}); }

class WorkshopTest : public OnlineTest {
protected:
    void SetUp() override {
        // The base class sets up the fake that the helpers below use, so it goes first. The
        // reports live outside the fixture and would otherwise carry over from the previous test.
        OnlineTest::SetUp();
        reports.clear();
    }
    // Answers the latest call made to Steam, so it must come straight after the request it belongs
    // to. Once a frame has handled a successful create, last_call is the submit's, and
    // answer_submit is the one to use.
    void answer_create(int32_t result, PublishedFileId_t id, bool legal = false, bool io_failure = false) {
        fake_steam_complete(steam->last_call, CreateItemResult_t{result, id, uint8_t(legal)}, io_failure);
    }
    void answer_submit(int32_t result, bool legal = false, bool io_failure = false) {
        fake_steam_complete(steam->last_call, SubmitItemUpdateResult_t{result, uint8_t(legal)}, io_failure);
    }
    // The preview and content paths are relative, which lets the first test see what folder they
    // are resolved against.
    void create(WorkshopItemCallback callback = remember_report) {
        workshop_create_item("My Level", "A level.", "preview.png", "content", callback);
    }
};

struct FailureCase {
    // Picks the step that fails: the create itself, or the submit that follows a create that went
    // well.
    bool at_create;
    int32_t code;
    std::string message;  // "" for a code without a text: the message stays as it was
};

}  // namespace

TEST_F(WorkshopTest, ACreatedItemIsUpdatedAndThenReported) {
    init_steam(480);
    const std::string folder = current_dir_to_restore();
    set_current_dir("/games/zelto");
    EXPECT_EQ(logged([&] { create(); }), std::vector<std::string>{"  . Creating new Steam Workshop item..."});
    // The folder is put back before Steam answers, yet the update below still names /games/zelto.
    // The paths are thus made absolute when the request is made, not when they are handed to
    // Steam.
    set_current_dir(folder);
    const std::string preview = "/games/zelto/preview.png";
    const std::string content = "/games/zelto/content";
    EXPECT_EQ(steam->calls, std::vector<std::string>{"CreateItem(480,0)"});
    EXPECT_TRUE(workshop_is_uploading());

    steam->calls.clear();
    answer_create(steam_result_ok, 98765);
    // One frame handles the create's answer and starts the update as well, so both lines appear
    // together.
    EXPECT_EQ(frame(), (std::vector<std::string>{"  . Steam Workshop item created with id 98765, now updating it.",
                                                 "  . Updating Steam Workshop item..."}));
    // The whole order is fixed: start, fill in the fields, submit. The second argument of
    // SubmitItemUpdate is the change note, here null.
    EXPECT_EQ(steam->calls,
              (std::vector<std::string>{"StartItemUpdate(480,98765)", "SetItemTitle(My Level)",
                                        "SetItemDescription(A level.)", "SetItemContent(" + content + ")",
                                        "SetItemPreview(" + preview + ")", "SetItemVisibility(0)",
                                        "SubmitItemUpdate(99265,(null))", "ReleaseCurrentThreadMemory()"}));
    EXPECT_TRUE(reports.empty()) << "the callback waits for the update";

    steam->calls.clear();
    // The legal flag makes the agreement page open before the item's own page; the next test
    // leaves it unset.
    answer_submit(steam_result_ok, true);
    EXPECT_EQ(frame(), std::vector<std::string>{"  . Steam Workshop item updated!"});
    EXPECT_EQ(steam->calls,
              (std::vector<std::string>{
                  std::string("ActivateGameOverlayToWebPage(") + workshop_legal_agreement_page + ",0)",
                  std::string("ActivateGameOverlayToWebPage(") + workshop_item_page_prefix + "98765,0)",
                  "ReleaseCurrentThreadMemory()"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].item_id, 98765u);
    // A success runs the callback before the request is released. The refusals tested further down
    // do it the other way round.
    EXPECT_TRUE(reports[0].uploading) << "still uploading while the callback runs";
    EXPECT_FALSE(workshop_is_uploading());
    EXPECT_EQ(workshop_take_message(), "");
}

TEST_F(WorkshopTest, AnUpdateGoesStraightToSubmitting) {
    init_steam(7);
    workshop_update_item(555, "T", "D", "/abs/p.png", "/abs/c", remember_report);
    // As the first call in the list, it shows that no CreateItem came before it, and that the app
    // id 7 given to init_steam is used.
    EXPECT_EQ(steam->calls.front(), "StartItemUpdate(7,555)");
    EXPECT_EQ(steam->calls_of("SetItemPreview"), std::vector<std::string>{"SetItemPreview(/abs/p.png)"});
    answer_submit(steam_result_ok);
    frame();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].item_id, 555u);
}

TEST_F(WorkshopTest, ASecondRequestIsRefusedAtOnceWithoutALogLine) {
    init_steam();
    create();
    steam->calls.clear();
    EXPECT_TRUE(logged([] {
                    // 'My Level' gets no answer from Steam in this test, so it stays in progress
                    // and these three are turned away. The third has a null callback, which must
                    // be tolerated and adds no report.
                    workshop_create_item("Other", "", "", "", remember_report);
                    workshop_update_item(5, "Third", "", "", "", remember_report);
                    workshop_create_item("Fourth", "", "", "", nullptr);
                }).empty());
    EXPECT_TRUE(steam->calls.empty());
    // Two reports without a frame in between: a refusal calls back at once, inside the request.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].item_id, 0u);
    // Each refusal replaces the message, so one text is left after three. A create says "a new
    // item" and an update "another item", and both quote the title of the item in progress.
    EXPECT_EQ(workshop_take_message(), "Cannot process a new item while 'My Level' is still uploading.");
    EXPECT_EQ(workshop_take_message(), "") << "read once";
    workshop_update_item(5, "Third", "", "", "", nullptr);
    EXPECT_EQ(workshop_take_message(), "Cannot process another item while 'My Level' is still uploading.");
    EXPECT_TRUE(workshop_is_uploading()) << "the item in progress goes on";
}

TEST_F(WorkshopTest, FailuresReportTheirTextAndReleaseBeforeTheCallback) {
    // The order of the rows matters, since a code without a text repeats the message before it.
    // Code 2 has a text at submit but none at create, so the fifth row logs " !! Generic failure."
    // left by the fourth, and the sixth repeats it again.
    const FailureCase cases[] = {
        {true, 9, "The uploaded file could not be found."},
        {true, 44, "Due to a recent password or email change, the user is not allowed to upload new content. Usually "
                   "this restriction will expire in 5 days, but can last up to 30 days if the account has been "
                   "inactive recently."},
        {false, 33, "Failed to aquire UGC Lock."},
        {false, 2, "Generic failure."},
        {true, 2, ""},    // not a create code: the message stays
        {false, 14, ""},  // not a submit code
    };
    init_steam();
    std::string message = workshop_take_message();
    for (const FailureCase& c : cases) {
        reports.clear();
        create();
        // A submit can fail only after an item exists, so the create is answered first and a frame
        // turns it into an update.
        if (!c.at_create) {
            answer_create(steam_result_ok, 4242);
            frame();
        }
        if (c.at_create) answer_create(c.code, 0);
        else answer_submit(c.code);
        const std::string expected = c.message.empty() ? message : c.message;
        EXPECT_EQ(frame(), std::vector<std::string>{" !! " + expected}) << c.code;
        ASSERT_EQ(reports.size(), 1u) << c.code;
        EXPECT_EQ(reports[0].item_id, 0u);
        EXPECT_FALSE(reports[0].uploading) << "released before the callback";
        EXPECT_EQ(steam->calls.back(), "ReleaseCurrentThreadMemory()");
        message = expected;
    }
    // Read here and not inside the loop: reading empties the message, and the rows without a text
    // would have nothing left to repeat.
    EXPECT_EQ(workshop_take_message(), message);
}

TEST_F(WorkshopTest, AnInputOutputFailureReportsBeforeReleasing) {
    init_steam();
    for (const bool at_create : {true, false}) {
        reports.clear();
        create();
        if (!at_create) {
            answer_create(steam_result_ok, 77);
            frame();
        }
        steam->calls.clear();
        // The record carries an id and the legal flag, but with an input/output failure neither is
        // used: the report has id 0 and no page opens.
        if (at_create) answer_create(1, 77, true, true);
        else answer_submit(1, true, true);
        EXPECT_TRUE(frame().empty());
        EXPECT_TRUE(steam->calls_of("Activate").empty()) << "the legal agreement is not looked at";
        // An ordinary failure calls ReleaseCurrentThreadMemory; this path does not, and the
        // callback still sees the upload as running.
        EXPECT_TRUE(steam->calls_of("Release").empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].item_id, 0u);
        EXPECT_TRUE(reports[0].uploading);
        EXPECT_FALSE(workshop_is_uploading());
        EXPECT_EQ(workshop_take_message(), "IO Failure.");
    }
}

TEST_F(WorkshopTest, WithoutSteamRequestsDoNothingAtAll) {
    init_steam();
    workshop_update_item(1, "Kept", "", "", "", nullptr);
    workshop_update_item(2, "x", "", "", "", nullptr);  // a message waits
    ASSERT_TRUE(workshop_is_uploading());
    steam->init_result = 1;
    // The failed start takes Steam down while 'Kept' is in progress and a message waits. Neither
    // is lost, as the last check shows.
    logged([] { EXPECT_FALSE(steam_init(0)); });
    steam->calls.clear();
    create();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(steam->calls.empty());
    // False because Steam is down, although the item itself is still remembered.
    EXPECT_FALSE(workshop_is_uploading());
    EXPECT_FALSE(workshop_is_downloading());
    EXPECT_TRUE(workshop_subscribed_items().empty());
    EXPECT_EQ(workshop_take_message(), "") << "kept, not read";
    init_steam();
    EXPECT_EQ(workshop_take_message(), "Cannot process another item while 'Kept' is still uploading.");
}

TEST_F(WorkshopTest, SubscribedItemsListTheFoldersOfInstalledOnes) {
    steam->subscribed = {11, 12, 13, 14, 15};
    // Item 14 has both flags: it is listed as installed and also counts as downloading. Item 13 is
    // installed but has no entry among the folders below.
    steam->item_states = {{11, steam_item_installed}, {12, steam_item_downloading}, {13, steam_item_installed},
                          {14, steam_item_installed | steam_item_downloading}, {15, steam_item_installed}};
    steam->install_folders = {{11, "/w/11"}, {12, "/w/12"}, {14, "/w/14"}, {15, std::string(300, 'x')}};
    init_steam();
    // Item 15's folder has 300 characters and comes back cut to 255; it is still listed.
    const std::vector<std::string> folders = workshop_subscribed_items();
    // 12 is not installed, 13's information cannot be read, 15's fills the whole buffer.
    EXPECT_EQ(folders, (std::vector<std::string>{"/w/11", "/w/14", std::string(255, 'x')}));
    EXPECT_TRUE(workshop_is_downloading());
    // Items 12 and 14 both carry the downloading flag, so both must lose it before the answer
    // turns false.
    steam->item_states[12] = 0;
    steam->item_states[14] = steam_item_installed;
    EXPECT_FALSE(workshop_is_downloading());
}
