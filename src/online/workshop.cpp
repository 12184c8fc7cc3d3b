// Workshop requests, one at a time: idle → creating → updating → idle, or
// straight to updating for an existing item. A result handler ends every
// request and reports it to the request's callback.
#include "online/workshop.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "core/log.h"
#include "files/paths.h"
#include "online/online_settings.h"
#include "online/steam.h"
#include "platform/system_path.h"

namespace {

// Carries one Workshop request from the game to Steam and back. accept_request checks it and makes
// it the single record in progress; a new item is first created, and the create result supplies
// the id for the update that follows, while an existing item goes straight to the update. The
// result handlers run from Steam's frame dispatch, read the shared record, leave a text to be
// taken later and call the request's callback with the item id, or 0 on failure. Separate queries
// list the subscribed items, and an install hook passes on installation notices.
struct WorkshopUpload {
    uint64_t item_id = 0;  // 0 for a new item until Steam has created it
    std::string title;
    std::string description;
    std::string preview_path;    // absolute
    std::string content_folder;  // absolute
};

// Pairs a Steam result code with the text shown to the game; fail_request searches a table of
// these.
struct ResultText {
    int32_t code;
    const char* text;
};

constexpr int file_type_community = 0;
constexpr int visibility_public = 0;
constexpr uint32_t install_folder_size = 256;

// Used only for a failed creation. The same code can mean something else for an update, as 15 and
// 25 do, so the two tables stay separate.
constexpr ResultText create_item_texts[] = {
    {8, "One of the submission fields contains something not being accepted by that field."},
    {9, "The uploaded file could not be found."},
    {14, "The user already has a Steam Workshop item with that name."},
    {15, "There was a problem trying to save the title and description. Access was denied."},
    {16, "The operation took longer than expected. Have the user retry the creation process."},
    {17, "The user doesn't have permission to upload content to this hub because they have an active VAC or Game ban."},
    {20, "The workshop server hosting the content is having issues - have the user retry."},
    {21, "The user is not currently logged into Steam."},
    {24, "The user is currently restricted from uploading content due to a hub ban, account lock, or community ban. "
         "They would need to contact Steam Support."},
    {25, "The user has exceeded their Steam Cloud quota. Have them remove some items and try again."},
    {29, "The file was already successfully uploaded. The user just needs to refresh."},
    {44, "Due to a recent password or email change, the user is not allowed to upload new content. Usually this "
         "restriction will expire in 5 days, but can last up to 30 days if the account has been inactive recently."},
};

constexpr ResultText submit_item_texts[] = {
    {2, "Generic failure."},
    {8, "Either the provided app ID is invalid or doesn't match the consumer app ID of the item or, you have not "
        "enabled ISteamUGC for the provided app ID on the Steam Workshop Configuration App Admin page, or the cover "
        "file is smaller than 16 bytes."},
    {9, "Failed to get the workshop info for the item or failed to read the preview file."},
    {15, "The user doesn't own a license for the provided app ID."},
    {25, "The preview image is too large, it must be less than 1 Megabyte; or there is not enough space available on "
         "the user's Steam Cloud."},
    {33, "Failed to aquire UGC Lock."},
};

// Holds a value exactly while a request is in progress, so its presence is the busy flag that
// accept_request and workshop_is_uploading test.
std::optional<WorkshopUpload> workshop_upload;
// Holds only the latest text: a newer one overwrites it, and workshop_take_message empties it.
std::string workshop_message;
// Belongs to the last accepted request and stays set after it ends, until the next accepted
// request replaces it, even with null.
WorkshopItemCallback workshop_new_item_callback = nullptr;
WorkshopInstallHook workshop_install_hook = nullptr;

// Copies the bytes into a typed record, so the handler needs no cast of the raw buffer. The record
// must be trivially copyable and the buffer at least as large as it.
template <typename Record>
Record read_record(const void* data) {
    Record record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

void report_item(uint64_t item_id) {
    if (workshop_new_item_callback) workshop_new_item_callback(item_id);
}

// Makes the request the one in progress; a request while another runs is
// refused with a text and its callback hears 0 at once.
bool accept_request(WorkshopUpload upload, WorkshopItemCallback callback, const char* refusal) {
    // Without a connection the request is dropped quietly: no text is left and the callback is not
    // called, unlike the refusals below.
    if (!steam_is_initialized()) return false;
    if (workshop_upload) {
        // The refusal ends with an open quote that the running title fills: with the title "Old
        // map" it reads "Cannot process a new item while 'Old map' is still uploading."
        workshop_message = refusal + workshop_upload->title + "' is still uploading.";
        // The refused request's own callback is called here; the stored one still belongs to the
        // running request.
        if (callback) callback(0);
        return false;
    }
    // Steam would read both paths only up to a zero byte: the shorter path
    // would be uploaded in place of the one the game named.
    if (!path_reaches_system_whole(upload.preview_path) || !path_reaches_system_whole(upload.content_folder)) {
        workshop_message =
            "Cannot process '" + upload.title + "': its preview path or content folder holds a zero byte.";
        if (callback) callback(0);
        return false;
    }
    upload.preview_path = make_absolute_path(upload.preview_path);
    upload.content_folder = make_absolute_path(upload.content_folder);
    // Stored only after every check has passed, so a refusal never disturbs the running request or
    // its callback.
    workshop_upload = std::move(upload);
    workshop_new_item_callback = callback;
    return true;
}

// Declared ahead because workshop_submit_update registers it, while its definition needs the
// helpers that come later.
void on_submit_item_update(const void* data, bool io_failure, SteamAPICall_t call);

void workshop_submit_update() {
    if (!workshop_upload) return;
    const SteamClient& steam = steam_client();
    // The id has to be known by now: either the game passed it or on_create_item has just filled
    // it in. The handle returned ties the setters below to this one update.
    const UGCUpdateHandle_t update = steam.StartItemUpdate(steam_app_id(), workshop_upload->item_id);
    steam.SetItemTitle(update, workshop_upload->title.c_str());
    steam.SetItemDescription(update, workshop_upload->description.c_str());
    steam.SetItemContent(update, workshop_upload->content_folder.c_str());
    steam.SetItemPreview(update, workshop_upload->preview_path.c_str());
    steam.SetItemVisibility(update, visibility_public);
    log_info("Updating Steam Workshop item...");
    // Storing the handler after the call is made is in time, because results are handed out only
    // from steam_frame, never from inside this call.
    steam_store_call_result(steam.SubmitItemUpdate(update, nullptr), on_submit_item_update);
}

// The shared start of both result handlers. False when the request ended
// with an input/output failure: the callback then hears 0 before the record
// is released, and nothing else happens.
bool survive_io_failure(bool io_failure, uint8_t needs_legal_agreement) {
    if (io_failure) {
        workshop_message = "IO Failure.";
        // The record is still held while the callback runs, so a request made from it is refused,
        // and that refusal replaces the "IO Failure." text.
        report_item(0);
        workshop_upload.reset();
        return false;
    }
    // Before the result is looked at: on success and on failure alike.
    if (needs_legal_agreement) steam_open_web_page(workshop_legal_agreement_page);
    return true;
}

// A failed request: the code's text (or the message as it was, for a code
// without one) as a warning; the record goes before the callback hears 0.
template <size_t count>
void fail_request(int32_t code, const ResultText (&texts)[count]) {
    const auto known = std::find_if(std::begin(texts), std::end(texts), [&](const ResultText& t) { return t.code == code; });
    if (known != std::end(texts)) workshop_message = known->text;
    log_warning(workshop_message);
    // Released first, so the callback may start a new request at once, for instance a retry; on
    // success the order is the other way round.
    workshop_upload.reset();
    report_item(0);
}

// First half of a new item's request. Success does not end it: the record stays in place and the
// update begins in the same call, so the game's callback is heard only after the update's result.
void on_create_item(const void* data, bool io_failure, SteamAPICall_t) {
    const auto result = read_record<CreateItemResult_t>(data);
    if (!survive_io_failure(io_failure, result.m_bUserNeedsToAcceptWorkshopLegalAgreement)) return;
    if (result.m_eResult == steam_result_ok) {
        // Must happen before workshop_submit_update, which reads the id from the record and would
        // otherwise start an update for item 0.
        if (workshop_upload) workshop_upload->item_id = result.m_nPublishedFileId;
        log_info("Steam Workshop item created with id " + std::to_string(result.m_nPublishedFileId) +
                 ", now updating it.");
        workshop_submit_update();
    } else {
        fail_request(result.m_eResult, create_item_texts);
    }
    steam_client().SteamAPI_ReleaseCurrentThreadMemory();
}

// Ends both kinds of request, since a new item arrives here too once it has been created and
// updated.
void on_submit_item_update(const void* data, bool io_failure, SteamAPICall_t) {
    const auto result = read_record<SubmitItemUpdateResult_t>(data);
    if (!survive_io_failure(io_failure, result.m_bUserNeedsToAcceptWorkshopLegalAgreement)) return;
    if (result.m_eResult == steam_result_ok) {
        // Taken from the record because it holds the id for new and existing items alike; it is
        // used for the page and the callback before the record is released.
        const uint64_t item_id = workshop_upload ? workshop_upload->item_id : 0;
        log_info("Steam Workshop item updated!");
        steam_open_web_page((workshop_item_page_prefix + std::to_string(item_id)).c_str());
        // Still uploading while the callback runs: a request made from it is refused.
        report_item(item_id);
        workshop_upload.reset();
    } else {
        fail_request(result.m_eResult, submit_item_texts);
    }
    steam_client().SteamAPI_ReleaseCurrentThreadMemory();
}

// Asks for the count, makes room for that many ids, then keeps only as many as Steam wrote: with
// room for 5 and 3 written, the list shrinks to 3. The smaller of the two numbers is used, so the
// list never grows by ids that were not filled in.
std::vector<PublishedFileId_t> subscribed_ids() {
    const SteamClient& steam = steam_client();
    std::vector<PublishedFileId_t> ids(steam.GetNumSubscribedItems());
    ids.resize(std::min<size_t>(steam.GetSubscribedItems(ids.data(), uint32_t(ids.size())), ids.size()));
    return ids;
}

}  // namespace

void workshop_create_item(const std::string& title, const std::string& description, const std::string& preview_path,
                          const std::string& content_folder, WorkshopItemCallback callback) {
    // The braces fill WorkshopUpload in the order its fields are declared, so reordering those
    // fields would swap texts without a compile error. The leading 0 marks an item that has no id
    // yet.
    if (!accept_request({0, title, description, preview_path, content_folder}, callback,
                        "Cannot process a new item while '"))
        return;
    log_info("Creating new Steam Workshop item...");
    steam_store_call_result(steam_client().CreateItem(steam_app_id(), file_type_community), on_create_item);
}

void workshop_update_item(uint64_t item_id, const std::string& title, const std::string& description,
                          const std::string& preview_path, const std::string& content_folder,
                          WorkshopItemCallback callback) {
    if (!accept_request({item_id, title, description, preview_path, content_folder}, callback,
                        "Cannot process another item while '"))
        return;
    // The item already exists, so the creation step is skipped and the update is submitted during
    // this call.
    workshop_submit_update();
}

std::string workshop_take_message() {
    if (!steam_is_initialized()) return "";
    // Returns the text and leaves an empty one, so each text is read once; a second call gives ""
    // until something new is written.
    return std::exchange(workshop_message, std::string());
}

bool workshop_is_uploading() { return steam_is_initialized() && workshop_upload.has_value(); }

bool workshop_is_downloading() {
    if (!steam_is_initialized()) return false;
    // The item state is a set of bits, so the downloading bit is tested by itself; one such item
    // is enough to answer true.
    for (const PublishedFileId_t id : subscribed_ids())
        if (steam_client().GetItemState(id) & steam_item_downloading) return true;
    return false;
}

std::vector<std::string> workshop_subscribed_items() {
    std::vector<std::string> folders;
    if (!steam_is_initialized()) return folders;
    const SteamClient& steam = steam_client();
    for (const PublishedFileId_t id : subscribed_ids()) {
        // A subscribed item that is not installed has no folder to list yet, so the result can be
        // shorter than the list of subscriptions.
        if (!(steam.GetItemState(id) & steam_item_installed)) continue;
        char folder[install_folder_size] = {};
        // The two null arguments leave out the size on disk and the time stamp; an item whose
        // folder Steam cannot give is skipped, not listed as empty.
        if (!steam.GetItemInstallInfo(id, nullptr, folder, install_folder_size, nullptr)) continue;
        folder[install_folder_size - 1] = '\0';  // a full buffer may come back without its zero
        folders.emplace_back(folder);
    }
    return folders;
}

// There is one hook: a later call replaces the earlier one, and null turns the notice off.
void workshop_set_install_hook(WorkshopInstallHook hook) { workshop_install_hook = hook; }

// Reached from Steam's callback dispatch for an item-installed message. The hook gets no item id,
// so it has to look up for itself what changed.
void workshop_call_install_hook() {
    if (workshop_install_hook) workshop_install_hook();
}
