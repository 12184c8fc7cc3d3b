// The Steam Workshop: creating or updating one item at a time (title,
// description, preview image, content folder), the install folders of the
// player's subscribed items, and the hook Steam's install notifications reach.
// The end of every request goes to its callback with the item's id, 0 when it
// failed; the text of a refusal or failure waits for workshop_take_message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using WorkshopItemCallback = void (*)(uint64_t item_id);
using WorkshopInstallHook = void (*)();

void workshop_create_item(const std::string& title, const std::string& description, const std::string& preview_path,
                          const std::string& content_folder, WorkshopItemCallback callback);
void workshop_update_item(uint64_t item_id, const std::string& title, const std::string& description,
                          const std::string& preview_path, const std::string& content_folder,
                          WorkshopItemCallback callback);

std::string workshop_take_message();
bool workshop_is_uploading();
bool workshop_is_downloading();
std::vector<std::string> workshop_subscribed_items();

void workshop_set_install_hook(WorkshopInstallHook hook);
void workshop_call_install_hook();
